#pragma once
// Saved analyses in the workstation: the "Ombrix BI Formato" item of the save menu writes
// the open query, its column properties and rules to a ".QVF" file; the format library
// (and "Abrir") open such a file into the wizard; after each run the opened analysis's
// column properties and rules are applied to the result.
class TfrmLogoAppForm;
class TAssistenteConsulta;
class TPaginaAbreFormato;

void InstalaAnalisesSalvas(TfrmLogoAppForm &Form, TAssistenteConsulta &A, TPaginaAbreFormato &Biblioteca);
// After a run that showed its rows.
void AplicaAnaliseAberta(TfrmLogoAppForm &Form);
