#pragma once
// Saved analyses in the workstation: the "Ombrix BI Formato" item of the save menu writes
// the open query, its column properties and rules to a ".QVF" file; the format library
// (and "Abrir") open such a file into the wizard; after each run the opened analysis's
// column properties and rules are applied to the result.
#include "editions/workstation/analiseaberta.h"
#include "formats/qvuanalise.h"

#include <QObject>
#include <QString>
#include <optional>

class TfrmLogoAppForm;
class TServicosShell;
class TResultadoAnalise;
class TAssistenteConsulta;
class TPaginaAbreFormato;

// The library page opens saved analyses into Analise; the save items write it. It takes
// the form itself: it adds items to the form's save menu and follows its "Salvar" signal.
void InstalaAnalisesSalvas(TfrmLogoAppForm &Form, TAnalise &Analise, TPaginaAbreFormato &Biblioteca);
// After a run that showed its rows: what the run of the open analysis gave them (virtual
// columns, rules, the ABC chart's settings, the record filter kept) shown on the grid page.
struct TAnaliseExecutada;
void MostreAnaliseAberta(TServicosShell &Form, TAnalise &Analise, const TAnaliseExecutada &Execucao);
// The open query as an analysis, for the save routine (what the screens do not hold comes
// from the file it was opened from).
TDocumentoAnalise AnaliseAtual(TServicosShell &Form, TAnalise &Analise);
