#pragma once
// The local tables of the metadata cache (dictionary, layouts, groups, domains, value
// lists, identification), the column work table OX_COL and its handlers, and the local-store helpers the cache uses (local queries, batch move, a
// scratch table). Their folders are set by the cache (core/qvucache.h). Every component
// carries its name as objectName.
#include "platform/dataset/batchmove.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/localtable.h"
#include "core/qvucache_local.h"

#include <QList>
#include <QObject>
#include <QString>

class TDadosSessao;

// The batch move of the local table store: copies a dataset's view into a table
// (import, append).
struct TBatchMove {
    ombrix::dataset::Dataset *Source = nullptr;
    ombrix::dataset::LocalTable *Destination = nullptr;
    int Execute();
};

class TTabelasCache : public QObject
{
    Q_OBJECT
public:
    // Messages of the handlers go to the session's sink.
    explicit TTabelasCache(const TDadosSessao &Sessao, QObject *parent = nullptr);

    // --- Column work table OX_COL ----------------------------------------------------------
    // All rows, and the rows with their display properties. The order, synthesis and ABC
    // lists are read from the rows by the query's model (query/qvuordem.h).
    ombrix::dataset::LocalTable *tb_TodosCampos, *tb_PropriedadeColuna;
    ombrix::dataset::DatasetModel *ds_PropriedadeColuna;
    // The two tables of OX_COL, tb_TodosCampos first.
    QList<ombrix::dataset::LocalTable *> TabelasColunas() const;

    // --- Metadata cache ----------------------------------------------------------------------
    ombrix::dataset::LocalTable *tb_Tabelas, *tb_Relaciona, *tb_LayOut, *tb_Grupos, *tb_Dominios,
        *tb_ListaVariavel, *tb_IDF;
    // The open analysis comes from a viewer package: its columns and tables are in OX_COL.
    bool PacoteVisualizador = false;
    // The column table and the table list of the current analysis.
    ombrix::dataset::LocalTable *TabelaLayoutAtual() const;
    ombrix::dataset::LocalTable *TabelaArquivosAtual() const;

    // --- Local store helpers -----------------------------------------------------------------
    ombrix::dataset::LocalTable *tb_Temp;
    TConsultaLocal qr_UsoGeral;
    TConsultaLocal qr_SqlTDB;
    TBatchMove BatchMove;
    ombrix::dataset::LocalTable *tb_BatchMove;

    // --- Handlers ------------------------------------------------------------------------------
    // After a post of a table of OX_COL: the other one reads the rows anew.
    void tb_OrdemOrigemAfterPost();
    bool tb_TodosCamposBeforePost(ombrix::dataset::LocalTable &DataSet);
    bool tb_PropriedadeColunaBeforePost(ombrix::dataset::LocalTable &DataSet);

private:
    ombrix::dataset::LocalTable *tabela(const QString &Nome, const QString &Filtro = {});
    const TDadosSessao &m_sessao;
};
