#pragma once
// The task runner of the server edition in the main form: its timer pass, the run tree,
// the gauge, and the actions that the workstation can carry out so far.
class QString;
class TfrmLogoAppForm;

void RegistraExecutorTarefas();

// Opens a saved analysis in run mode and runs it into the result grid, without asking
// anything: false with the reason in *Erro when it did not reach the grid.
bool AbraExecuteFormato(TfrmLogoAppForm &Form, const QString &Formato, QString *Erro);
