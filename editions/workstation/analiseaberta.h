#pragma once
// The analysis open in a main form: what the screens of the workstation read of it, apart
// from the routines that open, save and run it (editions/workstation/analise.h).
#include "formats/qvuanalise.h"
#include "output/qvuexportagrade.h"
#include "output/qvuopcoesimpressao.h"
#include "output/qvuregras.h"
#include "query/qvucamposexpr.h"

#include <QObject>
#include <QString>
#include <optional>

class TfrmLogoAppForm;
class TResultadoAnalise;

// The analysis open in a main form, one object per analysis (a child of the form named
// "Analise"): the file it came from or was last saved to, and its document as read or
// written then. "Novo" and every opening replace it by a fresh one, and with it clear
// what the previous analysis left in the screens' shared state (column properties,
// rules, virtual columns, cube lists and chart settings, key columns, change flags), so
// that nothing carries over, and the result of the last analysis is shown unfiltered. The
// text-export options alone pass on to the fresh analysis: they last for the program's
// life unless an opened analysis brings its own.
class TAnalise : public QObject
{
public:
    explicit TAnalise(QObject *parent = nullptr) : QObject(parent) {}
    QString Caminho;
    std::optional<TDocumentoAnalise> Documento;
    // The analysis's result: its statement, its rows and what the grid shows of them
    // (the workstation's data holds it; null without one).
    TResultadoAnalise *Resultado = nullptr;
    // The rule list of the open query (colours and marks of the grid, the listing and the
    // record filter), and its form compiled for the result: the pages that show the result
    // ask it here.
    TListaRegras Regras;
    TAplicaRegras RegrasAplicadas{Regras};
    // The virtual columns of the open query (calculated columns of its result).
    ombrix::query::TColunasVirtuais ColunasVirtuais;
    // The virtual columns were rebuilt on a result of this analysis: its writer then takes
    // them from the editor, else from the file.
    bool VirtuaisAplicadas = false;
    // The key columns of the e-mail export (SAC): qualified names joined by ";" (empty:
    // none).
    QString ChavesSAC;
    // Header row and line numbers of the text exports, as the options dialog or the
    // opened analysis left them; the exports of the form write by them.
    TOpcoesExportacaoTexto OpcoesTexto;
    // The layout options of the grid listing and the cube report (the print options
    // dialog edits them; a new query starts from their defaults).
    TOpcoesImpressao Impressao;
};
// The analysis open in the form (made when none is).
TAnalise &AnaliseDoForm(TfrmLogoAppForm &Form);
