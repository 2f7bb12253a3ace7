#pragma once
// What the task runner does with the cube of the main form: the saved cube of the task's
// analysis, the saved views a cube action writes, the view restored before each pass, the
// cube page's own export (the pivot grid as a spreadsheet); and the query record of the
// run for the run log.
class TServicosShell;
struct TAcoesExecucao;
class TAnalise;

// Completes the runner's actions of the form (after its page, save and print actions are
// set: the cube ones go through them).
void CompleteAcoesCubo(TServicosShell &Form, TAnalise &Analise, TAcoesExecucao &Acoes);
