#pragma once
// Saved analyses in the workstation: the "Ombrix BI Formato" item of the save menu writes
// the open query, its column properties and rules to a ".QVF" file; the format library
// (and "Abrir") open such a file into the wizard; after each run the opened analysis's
// column properties and rules are applied to the result.
#include "formats/qvuanalise.h"

#include <QObject>
#include <QString>
#include <optional>

class TfrmLogoAppForm;
class TResultadoAnalise;
class TAssistenteConsulta;
class TPaginaAbreFormato;

// The analysis open in a main form, one object per analysis (a child of the form named
// "Analise"): the file it came from or was last saved to, and its document as read or
// written then. "Novo" and every opening replace it by a fresh one, and with it clear
// what the previous analysis left in the screens' shared state (column properties,
// rules, virtual columns, cube lists and chart settings, key columns, text-export
// options, change flags), so that nothing carries over, and the result of the last
// analysis is shown unfiltered.
class TAnalise : public QObject
{
public:
    explicit TAnalise(QObject *parent = nullptr) : QObject(parent) {}
    QString Caminho;
    std::optional<TDocumentoAnalise> Documento;
    // The analysis's result: its statement, its rows and what the grid shows of them
    // (the workstation's data holds it; null without one).
    TResultadoAnalise *Resultado = nullptr;
};
// The analysis open in the form (made when none is).
TAnalise &AnaliseDoForm(TfrmLogoAppForm &Form);
// A fresh analysis for the form, as "Novo" and an opening start one.
TAnalise &RecomeceAnalise(TfrmLogoAppForm &Form);

void InstalaAnalisesSalvas(TfrmLogoAppForm &Form, TAssistenteConsulta &A, TPaginaAbreFormato &Biblioteca);
// After a run that showed its rows.
void AplicaAnaliseAberta(TfrmLogoAppForm &Form);
// The open query as an analysis, for the save routine (what the screens do not hold comes
// from the file it was opened from), and the file just written becoming the open analysis.
TDocumentoAnalise AnaliseAtual(TfrmLogoAppForm &Form, const TAssistenteConsulta &A);
void AnaliseGravada(TfrmLogoAppForm &Form, const QString &Caminho, const TDocumentoAnalise &Doc);
