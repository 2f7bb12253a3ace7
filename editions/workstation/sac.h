#pragma once
// The customer-service export in the workstation: the "Exportar para SAC" command of the
// grid page and its handler pmSACClick (also the task runner's way in).
#include <memory>

class TAnalise;
class TAnalisesAbertas;
class TServicosShell;
struct TExtensoesForm;

// Exports the grid's result to OY_SAC: in OmbrixBI after the key dialog, in Dravik with
// the stored keys and the query title.
void pmSACClick(TServicosShell &Form, TAnalise &Analise);
// Puts the command on the grid page of the main form (a creation step).
void AcrescenteExportacaoSAC(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises);
