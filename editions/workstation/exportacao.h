#pragma once
// The save and e-mail menus of the workstation: their items per page and the exports the
// items write (the grid's kinds from the result, the report kinds from the report that
// the page in front offers).
#include "core/qvfpagina.h"
#include "output/qvurelpagina.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The property of the save menu that holds the analysis' own item ("Ombrix BI Formato"),
// which the export menus keep as the item of its kind.
inline constexpr char ItemAnaliseMenuSalvar[] = "itemAnalise";

class QAction;
class QWidget;
class TAnalise;
class TAnalisesAbertas;
class TfrmLogoAppForm;
class TServicosShell;
struct TExtensoesForm;

// Adds the menus' set-up as a step of the main form's creation. The report of a page that
// the report kinds export is the extensions' Documentos; the save routine the items call,
// their GravaFormato.
void AcrescenteExportacoes(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises);

// The handler of the export items. The export functions take the form itself: they reach
// the edition's hooks of the form (the pages' report documents, the save and mail steps).
void pmGeralClick(TfrmLogoAppForm &Form, QAction *Item);

// The one writer of a page's export: what page Pagina shows (the grid's rows, or the report
// the page offers) as the kind Tipo, a code of the export-format registry ("XLS", "HTM"),
// to Caminho. The files written, or none with Erro set. The data-access check
// (AcessoDadosLiberado) is the caller's, before.
QStringList ExportePagina(TfrmLogoAppForm &Form, const TAnalise &Analise, TIdPagina Pagina, const QString &Tipo, const QString &Caminho,
                          QString *Erro);

// Writes the page in front to Caminho, as the save menu does without asking: the files
// written, or none with Erro set (the task runner's save). The kind is Tipo ("HTM"), or
// without one the kind Caminho's extension names.
QStringList ExportePaginaAtual(TfrmLogoAppForm &Form, const TAnalise &Analise, const QString &Caminho, QString *Erro,
                               const QString &Tipo = QString());

// The dBase export runs the data-access check first and goes on only on "Ok"; the check's
// other texts are shown as an error titled "Ombrix BI" (the help window already told an
// empty one). True for every other kind of file. The kind as for ExportePaginaAtual.
bool AcessoDadosLiberado(QWidget *Pai, const QString &Caminho, const QString &Tipo = QString());

// The file name (without extension) of a file mailed from an analysis never saved: its
// title, with the characters a file name cannot hold as "_"; "Resultado" without a title.
QString NomeAnexoEmail(const QString &Titulo);
