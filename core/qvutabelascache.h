#pragma once
// The local tables of the metadata cache (dictionary, layouts, groups, domains, value
// lists, identification), the column work table OX_COL with its filtered views and their
// handlers, and the local-store helpers the cache uses (local queries, batch move, a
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
    ombrix::dataset::LocalTable *tb_TodosCampos, *tb_OrdemOrigem, *tb_OrdemDestino, *tb_GrupoOrigem,
        *tb_GrupoDestino, *tb_ABCOrigem, *tb_ABCDestino, *tb_PropriedadeColuna;
    ombrix::dataset::DatasetModel *ds_PropriedadeColuna;
    // The eight tables of OX_COL, tb_TodosCampos first.
    QList<ombrix::dataset::LocalTable *> TabelasColunas() const;
    // The ABC page offers columns: its move buttons follow the views too.
    bool ColunasABC = false;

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
    void tb_OrdemOrigemAfterPost();
    bool tb_TodosCamposBeforePost(ombrix::dataset::LocalTable &DataSet);
    bool tb_PropriedadeColunaBeforePost(ombrix::dataset::LocalTable &DataSet);

signals:
    // A move button of the order, synthesis or ABC page ("OrdIncluiUm", "GrpExcluiTodos",
    // ...) is enabled or disabled as its view has rows or not.
    void HabiliteBotao(const QString &Botao, bool Habilitado);

private:
    ombrix::dataset::LocalTable *tabela(const QString &Nome, const QString &Filtro = {});
    const TDadosSessao &m_sessao;
};
