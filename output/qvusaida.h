#pragma once
// What a save or export writes, chosen by the extension of the target and the wizard
// page through the export formats (qvuformatosexportacao.h): on the grid page (8) the
// result's rows through the kind's grid writer; on the report pages (10, 12) the laid-out
// report through the engine of its kind. The task runner and the save menus call the same
// function and get back the files written.
#include "output/qvuformatosexportacao.h"

#include <QString>
#include <QStringList>

class TMensageiro;
// True when this page writes files of that extension.
bool ExportacaoDisponivel(int Pagina, const QString &Extensao, const TFonteExportacao &Fonte,
                          const TRegistroFormatos &Formatos = FormatosExportacao());

// Writes the export of the kind Caminho's extension names; the files written (the run's
// file list, for the task runner and the e-mail of its output), or none with Erro set.
QStringList ExporteArquivos(int Pagina, const QString &Caminho, const TFonteExportacao &Fonte, QString *Erro = nullptr,
                            const TRegistroFormatos &Formatos = FormatosExportacao());
// The same for a kind given by its code ("HTM"): written under Caminho whatever its
// extension ("pedidos.html" gets the web page).
QStringList ExporteArquivosDoTipo(int Pagina, const QString &Codigo, const QString &Caminho, const TFonteExportacao &Fonte,
                                  QString *Erro = nullptr, const TRegistroFormatos &Formatos = FormatosExportacao());

// The extensions a kind writes under: its own code, and ".HTML" for HTM, ".JPG" for
// JPEG, ".CSV" for the semicolon text (TXT).
QStringList ExtensoesDoTipo(const TFormatoExportacao &Formato);
// The file that a save dialog's answer Caminho names for an item of kind Codigo: a name
// without extension gets "." + Codigo, and so does, for the analysis ("QVF"), a name
// whose ending names no kind of the registry: "Vendas v1.2" is "Vendas v1.2.QVF".
QString AlvoDoDialogo(const QString &Codigo, const QString &Caminho,
                      const TRegistroFormatos &Formatos = FormatosExportacao());
// The kind that a save started from an item of kind Codigo writes to Caminho: the item's
// kind, for a name without extension or with one of ExtensoesDoTipo. Only the analysis
// item ("QVF", whose save dialog lists every kind of the page) takes the kind that the
// typed extension names. Any other typed extension ("c6.xlsx" for Excel, ".html" for
// Texto, or another kind's) is refused, naming the kind's extensions: empty, with Erro set.
QString TipoDoAlvo(const QString &Codigo, const QString &Caminho, QString *Erro = nullptr,
                   const TRegistroFormatos &Formatos = FormatosExportacao());

// The result into a local table file (".DAT"). A failure is shown as an error
// ("Não foi possível gerar o arquivo:", CR LF and the reason) and answers false.
bool GraveResultadoTabela(ombrix::dataset::Dataset &Resultado, const QString &Caminho, TMensageiro &Mensageiro);
