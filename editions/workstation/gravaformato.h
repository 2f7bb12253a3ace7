#pragma once
// The workstation's one save routine behind "Salvar..." and the items of the save-as and
// e-mail menus: it asks for the target (the save dialog with the page's kinds, or a file
// in the private temporary folder in e-mail mode), then either exports what the page shows
// (the grid's rows, the report, the cube) or writes the analysis (".QVF", or ".QVD" as a
// viewer package), and ends with "Arquivo Gerado: ..." or by handing the file to the
// e-mail form.
#include <QString>

class TfrmLogoAppForm;
class TServicosShell;
class TAnalise;

// Descricao: the caption of the kind (the save dialog's entry off the grid, report and cube
// pages); Extensao: the kind's extension without its dot ("QVF", "XLS", ...).
// It takes the form itself: the mail step and the exports are the edition's hooks of the form.
void GravaFormato(TfrmLogoAppForm &Form, TAnalise &Analise, const QString &Descricao, const QString &Extensao,
                  bool ParaEmail);
