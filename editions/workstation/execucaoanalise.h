#pragma once
// A saved analysis run for the task runner without driving the wizard: the run without
// windows builds the analysis' query in the workstation's own query and column work
// table, and its result goes onto the grid page, where the task's outputs (exports,
// report, cube, printing) take it as they take the result of any run.
class QString;
class TAnalise;
class TServicosShell;

// False, with the reason in *Erro, when the file is refused or the run gave no rows. Aviso,
// when given, gets what the run warned of though it ran (the virtual columns that failed).
bool ExecuteAnaliseNaEstacao(TServicosShell &Form, TAnalise &Analise, const QString &Formato, QString *Erro,
                             QString *Aviso = nullptr);
