#pragma once
// The task runner of the server edition in the main form: its timer pass, the run tree,
// the gauge, and the actions that the workstation can carry out so far.
#include <QString>
#include <memory>

class QObject;
class TAnalise;
class TAnalisesAbertas;
class TServicosShell;
struct TExtensoesForm;

// The task runner's creation step of the main form (the server edition's timer pass; the
// client edition's task editor on the library page).
void AcrescenteExecutorTarefas(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises);

// The Wizard button's jump (the main form's IrParaPagina), with the steps the task runner
// uses: 0 the grid, 1 its report in the preview, 2 the cube, 3 the cube's chart, 4 the
// cube's report in the preview. It stops at the first step that does not get there.
void SalteParaPagina(TServicosShell &Form, TAnalise &Analise, int Destino);

// Exit statuses of the server edition's command-line run (EXT): 0 when every due task ran
// without a fault, 1 when one failed (or the database failed the pass), and another
// instance of the same user holding the lock: nothing ran.
inline constexpr int CodigoSaidaFalhaTarefa = 1;
inline constexpr int CodigoSaidaOutraInstancia = 2;
// What the run that found the lock held says on standard error.
QString MensagemOutraInstanciaServidor();
// The status the command-line run of the form ends with (0 until a pass found a fault).
int CodigoSaidaTarefas(const QObject &Form);
