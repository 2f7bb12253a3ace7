#pragma once
// The cube report of the workstation: "Imprimir" on the cube page (and its menu items
// "Planilha", "Gráfico", "Ambos") builds the report of the pivot into the preview page; the
// cube page's save menu writes the same report.
#include <QString>
#include <memory>

class QObject;
class TAnalise;
class TAnalisesAbertas;
class TServicosShell;
class TPagina;
struct TExtensoesForm;

// The cube branch of the print command: the options dialog (OmbrixBI) or its show step
// (Dravik), then the report into the preview page, printed at once after "&Imprime".
// Nothing happens without a dimension on rows or columns, unless SemDimensoes (a task
// writing a saved view that places none: the report of the totals).
void ImprimaCubo(TServicosShell &Form, TAnalise &Analise, QObject *Sender, const QString &Impressora, int Copias,
                 bool SemDimensoes = false);

// Whether the preview page shows the cube report (the last one the print command made),
// not the grid's listing.
bool PreviewMostraRelatorioCubo(TServicosShell &Form, TAnalise &Analise);

// The print menu's cube items (a step of the main form's creation), the cube page's
// print routine and the report its save menu writes.
void AcrescenteRelatorioCubo(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises);
// The cube page, its "Imprimir" printing the cube report.
TPagina *CriaPaginaDecisor(TServicosShell &Form, TAnalise &Analise);
