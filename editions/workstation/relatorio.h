#pragma once
// The grid report of the workstation: the listing built from the result grid, its preview
// page and printing (the one entry Imprima).
#include <QString>

class QObject;
class TfrmLogoAppForm;
class TPagina;
class TPaginaGrid;

// On the result page: the options dialog (OmbrixBI) or its show step (Dravik), then the
// listing into the preview page. On the preview page: prints what it shows, on the
// printer named (Dravik, with Copias copies) or through the printer set-up (OmbrixBI).
void Imprima(TfrmLogoAppForm &Form, QObject *Sender, const QString &Impressora, int Copias);

// Hooks "Imprimir" of the grid page to Imprima.
void InstalaRelatorio(TfrmLogoAppForm &Form, TPaginaGrid &Grid);
TPagina *CriaPaginaPreview(TfrmLogoAppForm &Form);
