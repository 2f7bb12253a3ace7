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

// Writes the export; the files written (the run's file list, for the task runner and the
// e-mail of its output), or none with Erro set.
QStringList ExporteArquivos(int Pagina, const QString &Caminho, const TFonteExportacao &Fonte, QString *Erro = nullptr,
                            const TRegistroFormatos &Formatos = FormatosExportacao());

// The result into a local table file (".DAT"). A failure is shown as an error
// ("Não foi possível gerar o arquivo:", CR LF and the reason) and answers false.
bool GraveResultadoTabela(ombrix::dataset::Dataset &Resultado, const QString &Caminho, TMensageiro &Mensageiro);
