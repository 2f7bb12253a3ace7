#pragma once
// Writes a viewer package from a saved analysis without a person at the screen: logs in
// as the command line says (USU=, PAS=), runs the analysis without windows and writes its
// result as the package.
//   ombrix_empacota ANALISE.QVF PACOTE.QVD USU=<user> [PAS=<password>|PAS=-]
// The password may also come from OMBRIX_SENHA, or from standard input with "PAS=-": on
// the command line it shows in the process list.
// The program's configuration and connection key are the client edition's files, under
// the program's own name. Exit code 0 when the package was written, 1 when a step failed
// (its message on standard error, with the system's reason for a write refused), 2 on
// wrong arguments. A package that may not be written where it is asked (a device such as
// /dev/full, the analysis itself under any of its names) is refused before the login.
int ExecutaEmpacotamento(int argc, char *argv[]);

#include <QStringList>
#include <functional>

// The program's arguments split into the two files and the login arguments (USU=, PAS=
// ...), the password taken from standard input for "PAS=-" (LeEntrada) or from
// OMBRIX_SENHA when no PAS= is given.
struct TArgumentosEmpacota {
    QStringList Arquivos;
    QStringList Login;
};
TArgumentosEmpacota LeArgumentosEmpacota(const QStringList &Argumentos, const std::function<QString()> &LeEntrada);
