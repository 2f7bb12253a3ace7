#pragma once
// The result of the open analysis, which the analysis owns: the final statement
// (qr_SqlEXP), the result set its rows land in (qr_SQLGrid) and its table model
// (ds_SQLGrid), which the grid, report, cube and exports show, with what opening a result
// sets up: the maintained sums, the visible columns, the memo columns and their cell
// editors. Every component carries its name as objectName.
//
// The result reaches the windows only through its signals; the grid page, the memo
// viewers and the save button follow them.
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvuprefixos.h"
#include "core/qvupropcol.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TDadosSessao;
class TQueryServidor;

// A memo column of the result set: shown beside the grid in a viewer of its own, named
// Nome, that follows the current row.
struct TColunaMemo {
    int Indice = -1;   // position of the field
    QString Campo;     // field name
    QString Nome;      // the viewer's name ("RichParaGrid" and the position)
    QString Titulo;    // the field's label, "~" read as blank
};

class TResultadoAnalise : public QObject
{
    Q_OBJECT
public:
    // The statement runs on the session's connection; the column prefixes are the session's.
    explicit TResultadoAnalise(const TDadosSessao &Sessao, QObject *parent = nullptr);
    // The session the result is read in: its column prefixes and message sink.
    const TContextoSessao &Contexto() const;

    TQueryServidor *qr_SqlEXP;  // the final statement
    ombrix::dataset::Dataset *qr_SQLGrid;
    ombrix::dataset::DatasetModel *ds_SQLGrid;

    // The display properties of the result's columns and the query's display settings:
    // what the grid, the report, the cube and the exports show the result with.
    TPropriedadesResultado Propriedades;

    QList<TColunaMemo> ColunasMemo;  // memo columns of the open result
    QStringList EditoresCelula;      // cell editors of the result set
    // Proportion columns are hidden when a result opens (the synthesis page's
    // "Proporcionalidade" shows "Não Apresentar").
    bool OcultaProporcoes = false;
    // The outcome of the last run with rows, "Selecionados <n> em <hh:mm:ss>" (a package's:
    // "Selecionados <n> registro(s)"), which the grid page shows under the rows.
    QString Selecionados;
    // The base paths of the temporary files made for the result (an ABC's table), for
    // ApagaArquivosExtraidos: when the result starts over, or else when the form closes
    // (the shell hands them to its closing).
    QStringList ArquivosExtraidos;

    // A new analysis starts: the result holds nothing of the last one (no statement, no
    // rows, the display properties of a new query, no "Selecionados" text; its temporary
    // files removed, the rows that read them being closed) and what the windows show of
    // it is dressed and filtered anew (NovoResultado).
    void Recomece();

    void qr_SQLGridBeforeOpen(ombrix::dataset::Dataset &DataSet);
    void qr_SQLGridAfterOpen(ombrix::dataset::Dataset &DataSet);

signals:
    // A result is about to open: there is something to save.
    void Abrindo();
    // A new result opened, or a new analysis started: what the grid dressed and filtered
    // for the last one goes.
    void NovoResultado();
    // The result set opened with these memo columns (their viewers are made on the window
    // side, core/qvfvisoresmemo.h), before the grid takes its columns.
    void MemosAbertos(const QList<TColunaMemo> &Colunas, ombrix::dataset::Dataset *Dados);
    // The result's visible columns are set: the grid dresses them.
    void ColunasProntas();

private:
    const TDadosSessao &m_sessao;
};

// What the result set gets when it opens, here and in a run without the data module:
// the maintained sums "Agg_" + name of its numeric result columns (of the proportion
// companion when there is one), and only the result and virtual columns visible
// (proportion columns too unless OcultaProporcoes).
void DefineSomasResultado(ombrix::dataset::Dataset &DataSet, const TPrefixosColuna &Prefixos);
void MostraColunasResultado(ombrix::dataset::Dataset &DataSet, const TPrefixosColuna &Prefixos, bool OcultaProporcoes);
