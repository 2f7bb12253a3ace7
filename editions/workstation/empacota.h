#pragma once
// Writes a viewer package from a saved analysis without a person at the screen: logs in
// as the command line says (USU=, PAS=), runs the analysis without windows and writes its
// result as the package.
//   ombrix_empacota ANALISE.QVF PACOTE.QVD USU=<user> PAS=<password>
// The program's configuration and connection key are the client edition's files, under
// the program's own name. Exit code 0 when the package was written, 1 when a step failed
// (its message on standard error), 2 on wrong arguments.
int ExecutaEmpacotamento(int argc, char *argv[]);
