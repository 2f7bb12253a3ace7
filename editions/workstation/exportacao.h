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

class QAction;
class QWidget;
class TAnalise;
class TAnalisesAbertas;
class TfrmLogoAppForm;
struct TExtensoesForm;

// Adds the menus' set-up as a step of the main form's creation. The report of a page that
// the report kinds export is the extensions' Documentos; the save routine the items call,
// their GravaFormato (without one the items export what the page writes directly).
void AcrescenteExportacoes(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises);

// The handler of the export items.
void pmGeralClick(TfrmLogoAppForm &Form, TAnalise &Analise, QAction *Item);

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
