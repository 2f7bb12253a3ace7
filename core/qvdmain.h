#pragma once
// The main data module of the workstation: the server connection, the result set that the
// grid, report, cube and exports show, the server queries of the login, the cache and the
// task list, the local tables of the metadata cache and of the column work table OX_COL,
// and their event handlers. Created first at start-up; every component carries its name
// as objectName.
//
// Server queries (TQueryServidor) hold a statement and run it on the connection named
// NomeConexao; a "provider pair" da_X -> qr_X is a server query whose rows land in the
// in-memory dataset qr_X. Local tables are LocalTable objects of the local table store;
// their folders are set by the cache (core/qvucache.h).
//
// The handlers reach the main form only through Ligacoes (buttons, grid, pages, rules),
// which the main form fills; an empty link does nothing.
#include "platform/dataset/batchmove.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/localtable.h"
#include "core/qvucache_local.h"
#include "core/qvucontexto.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>

class TdmLogoAppForm;

// A statement run on the server connection of the data module.
class TQueryServidor : public QObject
{
    Q_OBJECT
public:
    TQueryServidor(const QString &Nome, TdmLogoAppForm *Modulo, ombrix::dataset::Dataset *Destino = nullptr);

    QString SQL;                     // the statement (lines joined by CR LF)
    QVariantList Parametros;         // bound values of its "?" marks
    std::function<void()> BeforeOpen;

    // The dataset that receives the rows: the provider's client dataset, or the query's own.
    ombrix::dataset::Dataset &Dados() { return m_destino ? *m_destino : m_proprio; }
    // Runs BeforeOpen and the statement, and opens the dataset with its rows. Throws
    // ombrix::dataset::DatasetError with the server's message.
    void Abre();
    void Fecha();
    bool Ativa() { return Dados().isActive(); }
    // Runs a statement without rows; the number of rows changed.
    int ExecSQL();
    QSqlDatabase Conexao() const;

private:
    TdmLogoAppForm *m_modulo;
    ombrix::dataset::Dataset *m_destino;
    ombrix::dataset::Dataset m_proprio;
};

// The batch move of the local table store: copies a dataset's view into a table
// (import, append).
struct TBatchMove {
    ombrix::dataset::Dataset *Source = nullptr;
    ombrix::dataset::LocalTable *Destination = nullptr;
    int Execute();
};

// A memo column of the result set: shown beside the grid in a viewer of its own, named
// Nome, that follows the current row.
struct TColunaMemo {
    int Indice = -1;   // position of the field
    QString Campo;     // field name
    QString Nome;      // the viewer's name ("RichParaGrid" and the position)
    QString Titulo;    // the field's label, "~" read as blank
};

// The points where the handlers reach the main form.
struct TLigacoesDataModule {
    std::function<void(bool)> HabilitaSalvar;     // tbSalvar
    std::function<void()> LimpaColunasGrid;       // the grid takes its columns from the result
    std::function<int()> ColunasGrid;             // columns the grid shows
    std::function<int()> PaginaAtual;
    std::function<void(int)> MudaPagina;
    std::function<bool()> OcultaProporcoes;       // cb_MostraProporcao shows "Não Apresentar"
    std::function<void()> TrataColunas;
    std::function<bool(const ombrix::dataset::Dataset &, int Linha)> RegistroComRegra;
    std::function<bool(const ombrix::dataset::Dataset &, int Linha)> CheckFiltroVirtual;
    std::function<void(const QString &Botao, bool Habilitado)> HabilitaBotao;
    std::function<bool()> TemColunasABC;          // cb_AnalisarABC has items
};

class TdmLogoAppForm : public QObject
{
    Q_OBJECT
public:
    explicit TdmLogoAppForm(QObject *parent = nullptr);
    ~TdmLogoAppForm() override;

    // --- Connection ------------------------------------------------------------------
    // The connection is the session's (opened by the login under this name).
    QString NomeConexao = QStringLiteral("ombrix_principal");
    QSqlDatabase SQLConnection() const;
    // The session of the connection (the main form's context, set with the connection):
    // its dialect, schema and result-column prefixes. Null: a context of no dialect.
    const TContextoSessao *Contexto = nullptr;
    const TContextoSessao &contexto() const;
    // Runs after every connection of SQLConnection: reads the session id on SQL Server.
    void DBGeralAfterConnect();
    QString IdSessao;  // SQL Server session number (used by the query cancel)

    // --- Result set --------------------------------------------------------------------
    TQueryServidor *qr_SqlEXP;  // the final statement
    ombrix::dataset::Dataset *qr_SQLGrid;
    ombrix::dataset::DatasetModel *ds_SQLGrid;

    // --- Server reads through providers ----------------------------------------------------
    ombrix::dataset::Dataset *qr_BaseOrigem, *qr_Busca, *qr_Agenda;
    TQueryServidor *da_BaseOrigem, *da_Busca, *da_Agenda;
    ombrix::dataset::DatasetModel *ds_BaseOrigem, *ds_Busca, *ds_Agenda;
    // --- Other server queries ------------------------------------------------------------
    TQueryServidor *da_ListaVariavel, *qr_Select, *qr_Atualizacao;

    // --- Column work table OX_COL ----------------------------------------------------------
    ombrix::dataset::LocalTable *tb_TodosCampos, *tb_OrdemOrigem, *tb_OrdemDestino, *tb_GrupoOrigem,
        *tb_GrupoDestino, *tb_ABCOrigem, *tb_ABCDestino, *tb_PropriedadeColuna;
    ombrix::dataset::DatasetModel *ds_OrdemOrigem, *ds_OrdemDestino, *ds_GrupoOrigem, *ds_GrupoDestino,
        *ds_ABCOrigem, *ds_ABCDestino, *ds_PropriedadeColuna;
    // The eight tables of OX_COL, tb_TodosCampos first.
    QList<ombrix::dataset::LocalTable *> TabelasColunas() const;

    // --- Metadata cache ----------------------------------------------------------------------
    ombrix::dataset::LocalTable *tb_Tabelas, *tb_Relaciona, *tb_LayOut, *tb_Grupos, *tb_Dominios,
        *tb_ListaVariavel, *tb_IDF;
    ombrix::dataset::DatasetModel *ds_Tabelas, *ds_Relaciona, *ds_Grupos, *ds_Dominios;

    // --- Other local components ----------------------------------------------------------------
    ombrix::dataset::LocalTable *tb_Temp;
    TConsultaLocal qr_UsoGeral;
    TConsultaLocal qr_SqlTDB;
    TBatchMove BatchMove;
    ombrix::dataset::LocalTable *tb_BatchMove;

    // --- Shared state --------------------------------------------------------------------------
    bool PacoteVisualizador = false;      // the open analysis comes from a viewer package
    QList<TColunaMemo> ColunasMemo;       // memo columns of the open result
    QStringList EditoresCelula;           // cell editors of the result set
    TLigacoesDataModule Ligacoes;

    // --- Handlers ------------------------------------------------------------------------------
    void qr_SQLGridBeforeOpen(ombrix::dataset::Dataset &DataSet);
    void qr_SQLGridAfterOpen(ombrix::dataset::Dataset &DataSet);
    // The calculated (virtual) columns: each field's calculator is its expression field.
    // Fields are computed in order and again in reverse order; a failure gives 0, marks
    // the field (tag ombrix::dataset::kCalcFailureTag) and ends the pass; a marked field
    // gives 0 from then on. (The dataset's standard pass, kept as qr_SQLGrid's handler.)
    bool qr_SQLGridFilterRecord(const ombrix::dataset::Dataset &DataSet, int Linha) const;
    void tb_OrdemOrigemAfterPost();
    bool tb_TodosCamposBeforePost(ombrix::dataset::LocalTable &DataSet);
    bool tb_PropriedadeColunaBeforePost(ombrix::dataset::LocalTable &DataSet);
    void da_AgendaBeforeOpen();

    // The column table and the table list of the current analysis.
    ombrix::dataset::LocalTable *TabelaLayoutAtual() const;
    ombrix::dataset::LocalTable *TabelaArquivosAtual() const;

signals:
    // The result set opened with these memo columns (its viewers are made on the window
    // side, core/qvfvisoresmemo.h), before the grid takes its columns.
    void MemosAbertos(const QList<TColunaMemo> &Colunas, ombrix::dataset::Dataset *Dados);

private:
    ombrix::dataset::LocalTable *tabela(const QString &Nome, const QString &Filtro = {});
    ombrix::dataset::DatasetModel *fonte(const QString &Nome, ombrix::dataset::Dataset *Dados);
    ombrix::dataset::Dataset *dados(const QString &Nome);
};

// The data module of the running program (null before it exists).
extern TdmLogoAppForm *dmLogoAppForm;

// What the result set gets when it opens, here and in a run without the data module:
// the maintained sums "Agg_" + name of its numeric result columns (of the proportion
// companion when there is one), and only the result and virtual columns visible
// (proportion columns too unless OcultaProporcoes).
void DefineSomasResultado(ombrix::dataset::Dataset &DataSet, const TPrefixosColuna &Prefixos);
void MostraColunasResultado(ombrix::dataset::Dataset &DataSet, const TPrefixosColuna &Prefixos, bool OcultaProporcoes);
