#pragma once
// The grid page of the workstation: the result grid joined to the colouring rules, the
// properties dialog and the status bar, and shown with a new result.
class TAnalise;
class TfrmLogoAppForm;
class TServicosShell;
class TPaginaGrid;
struct TConsultaMontada;

// Makes the grid page of a main form, with its rules and dialogs connected. It takes the
// form itself: the page follows the form's signals (virtual-column totals, the result left).
TPaginaGrid *CriaPaginaGrid(TfrmLogoAppForm &Form, TAnalise &Analise);
// Dresses the grid page for a result just opened: its grouping, the description of its
// filters and the result's "Selecionados" text.
void MostreResultado(TServicosShell &Form, TAnalise &Analise, const TConsultaMontada &Consulta);
