#pragma once
// The run of a saved analysis, one for every door: the window (its run page and the last
// wizard step of an opened analysis), Dravik's tasks, the packer and the command-line query.
// Its steps, each the one home of what it does:
//   - LeiaAnaliseExecucao: the document is read (its tables checked against the dictionary);
//   - ApliqueAnaliseNaConsulta: the document's tables become the sources of a query, its
//     columns are ticked, its filter rows read as a saved format's run reads them, its
//     order, synthesis, counter and ABC choices fill the column work table;
//   - ExecuteConsultaDaAnalise: the one run of a query (query/qvuexecucaofinal.h) builds the
//     statement, asks the ABC total, runs it and chooses the ABC classes, the saved column
//     properties going on the columns before the rows are asked; then the analysis applies
//     to the rows: its virtual columns, column properties and colouring rules, the dressing
//     of the fields, the sort and the record filter the grid kept ("F").
// ExecuteAnalise chains them. The window runs its wizard's query through
// ExecuteConsultaDaAnalise too (with the open analysis, or none) and only shows the
// result and answers the questions.
//
// Nothing of the run is left in the process: the column registry and the query's display
// settings that the statement builder fills are the run's own unless the caller gives its
// own (the window), so two runs in one process each get their own result.
#include "core/qvucontexto.h"
#include "core/qvupropcol.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_estado.h"
#include "output/qvugrid.h"
#include "query/qvuexecucao.h"
#include "query/qvufiltroresultado.h"
#include "query/qvufiltros.h"
#include "query/qvumontaconsulta.h"
#include "query/qvuordem.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TAssistenteConsulta;
class TDicionario;
namespace ombrix::dataset {
class Dataset;
class LocalTable;
}
namespace ombrix::query {
class TColunasVirtuais;
struct TFieldVirtual;
QString TextoColunasVirtuaisComErro(const QStringList &Descricoes);
}

// The column work table OX_COL of one run, in a folder of its own that goes with it.
class TTabelaColunasExecucao
{
public:
    TTabelaColunasExecucao();  // throws ombrix::Erro when the folder or table cannot be made
    ~TTabelaColunasExecucao();
    TTabelaColunasExecucao(const TTabelaColunasExecucao &) = delete;
    TTabelaColunasExecucao &operator=(const TTabelaColunasExecucao &) = delete;
    const TTabelasColunas &Tabelas() const { return m_tabelas; }

private:
    struct Dados;
    std::unique_ptr<Dados> m;
    TTabelasColunas m_tabelas;
};

struct TAnaliseExecutada;

struct TEntradaExecucaoAnalise {
    // The session: dialect, prefixes, flags and the sink that receives the builder's
    // questions (a run without a person answers them) and the run's messages.
    const TContextoSessao *Contexto = nullptr;
    // The dictionary the document's tables and columns are looked up in.
    const TDicionario *Dicionario = nullptr;
    // How the statement runs (qvuexecucao.h): the connection (not valid: the statement is
    // built and not run), the query-log name, the waiting. The run sets its Contexto,
    // Resultado, Sql and CamposIgnorados.
    TExecucaoConsulta Execucao;
    // Values that replace the saved ones of filter and parameter rows, by
    // "CODTAB.NOMCPO" in upper case.
    QHash<QString, TFiltroAnalise> Valores;
    // The query and the column work table to build in: the workstation's, whose pages
    // then show the run's query (started anew first by the caller). None: the run's own.
    // Their hooks are the caller's again when the run ends.
    TAssistenteConsulta *Assistente = nullptr;
    TOrdemConsulta *Ordem = nullptr;
    // Where the rows go and what they are shown with: the workstation's result set (with
    // its own open hooks), its column registry and the virtual columns of its expression
    // editor. None: the run's own, which the result then holds.
    ombrix::dataset::Dataset *Resultado = nullptr;
    TRegistroPropColuna *Registro = nullptr;
    ombrix::query::TColunasVirtuais *Virtuais = nullptr;
    // The record filter the analysis keeps is set on the rows by the run; off: the caller
    // sets TAnaliseExecutada::FiltroSalvo through its own grid (the window).
    bool AplicaFiltroSalvo = true;
    // The caller's part: once the statement is built and its ABC total bound, before the
    // rows are asked (Preparada); with the rows, once the analysis applied to them, before
    // the run's closing log line (Mostra: the window shows the result).
    std::function<void(const TConsultaMontada &Consulta)> Preparada;
    std::function<void(const TConsultaMontada &Consulta, TAnaliseExecutada &Resultado)> Mostra;
};

// What a run gives: the rows and everything the outputs need to show them.
struct TAnaliseExecutada {
    // Ok: the statement ran and returned rows. Otherwise Erro says why (empty when a
    // question was answered no), Cancelado after a cancel.
    bool Ok = false;
    bool Montada = false;      // the statement was built (Consulta holds it)
    bool Executada = false;    // the statement was sent to the server
    bool Aberto = false;       // its rows opened (maybe none)
    bool Cancelado = false;
    QString Erro;

    std::optional<TConsultaMontada> Consulta;
    QString SqlLiteral;        // the statement as shown and logged

    // The result rows, dressed: captions, widths, alignments, masks, visibility and order
    // of Plano on the fields; the virtual columns as calculated fields.
    std::shared_ptr<ombrix::dataset::Dataset> Dados;
    // The column registry of the result (keyed by field name) with the saved properties
    // applied, and the query's display settings.
    std::shared_ptr<TRegistroPropColuna> Propriedades;
    TPropriedadesConsulta PropriedadesConsulta;
    // The base paths of the run's temporary files (the ABC's table), for
    // ApagaArquivosExtraidos once the result is no longer read.
    QStringList ArquivosTemporarios;
    // The colouring rules, their column names turned into field names.
    QList<TRegraAnalise> Regras;
    TPlanoColunas Plano;
    TTotaisGrid Totais;
    // Whether a saved column carries a result filter, and the filter the columns' kept
    // filters make on the rows (set on the rows unless the caller sets it; Escolheu false:
    // none filters).
    bool FiltroDinamico = false;
    TFiltroResultado FiltroSalvo;
    // The condition of that filter over calculated columns, evaluated by the rows' record
    // filter as long as they live.
    std::shared_ptr<TCondicaoCalculadas> CondicaoFiltro;

    // What the outputs show beside the rows.
    QString Titulo;            // above the grid
    QStringList DescricaoFiltros;
    QString Selecionados;      // "Selecionados <n> em <hh:mm:ss>"
    QString DiaMesAno;         // captions of the date-part columns (cSQLDiaMesAno)
    QString GroupBy = QStringLiteral(" ");
    bool ABC = false;          // the rows are the chosen ABC classes
    QString CampoValorABC, CampoAnalisadoABC;
    // The items of the print options' total levels ("Totalizar até"), the last one
    // "Não Totalizar".
    QStringList NiveisTotal;
    // The sources: codes and display texts, in order.
    QStringList CodigosFontes, TextosFontes;
    // A copy of the column work table of the run (the package carries it).
    std::shared_ptr<ombrix::dataset::Dataset> Colunas;
    // The virtual columns of the rows (they live as long as the rows).
    std::shared_ptr<ombrix::query::TColunasVirtuais> Virtuais;
};

// ---- the steps ------------------------------------------------------------------------------

// Reads the analysis at Caminho; its dictionary tables must be in Dicionario (when given).
// False with the reader's refusal in *Erro.
bool LeiaAnaliseExecucao(const QString &Caminho, const TDicionario *Dicionario, TDocumentoAnalise &Doc, QString *Erro);

// The document in the query A and its column work table O: sources, ticked columns, filter
// rows (the values of Entrada.Valores first), the query's display settings, the order,
// synthesis, counter and ABC choices. The sources' codes and texts go into r. Throws
// ombrix::Erro when the document cannot be run as written (a table the dictionary lacks, a
// filter that cannot apply, a query that cannot be built).
void ApliqueAnaliseNaConsulta(const TDocumentoAnalise &Doc, const TEntradaExecucaoAnalise &Entrada, TAssistenteConsulta &A,
                              TOrdemConsulta &O, TAnaliseExecutada &r);

// The parts of applying the document to a query that the window's opening of an analysis
// into its wizard shares (with filter rows of its own: a run's, or an edit's). The document's
// tables become the sources of A, each through its hooks (their filter rows from the
// document); columns the dictionary no longer has are told through the session's sink. The
// code of a table that could not become a source (the query said why), empty when all did.
QString IncluaFontesDaAnalise(const TDocumentoAnalise &Doc, TAssistenteConsulta &A, const TContextoSessao &Contexto);
// The document's columns ticked in the sources (a ticked function's parameters enabled with
// it), the unique searches as saved, the query's cartesian-product and outer-join settings.
void MarqueColunasDaAnalise(const TDocumentoAnalise &Doc, TAssistenteConsulta &A);

// Builds and runs the query of A and O, and applies the analysis Doc to its rows (none: a
// query of the wizard that no analysis file holds; the rows stay as they came). Never throws:
// a fault ends the run with its message in r.Erro, given once through the session's sink.
void ExecuteConsultaDaAnalise(const TDocumentoAnalise *Doc, const TEntradaExecucaoAnalise &Entrada,
                              TAssistenteConsulta &A, TOrdemConsulta &O, TAnaliseExecutada &r);

// The saved virtual columns of Doc made on the rows in Colunas (their work-table rows in
// OxCol, their properties in Registro); the text naming those that could not be built goes
// through the session's sink. The viewer's package opening uses it too.
void ApliqueColunasVirtuaisSalvas(const TDocumentoAnalise &Doc, const TContextoSessao &Contexto,
                                  ombrix::query::TColunasVirtuais &Colunas, ombrix::dataset::Dataset &Dados,
                                  ombrix::dataset::LocalTable *OxCol, TRegistroPropColuna &Registro);

// Every step: the analysis run into the result. Never throws: a fault of the document or of
// the server ends the run with its message in Erro, given once through the session's sink
// too.
TAnaliseExecutada ExecuteAnalise(const TDocumentoAnalise &Doc, const TEntradaExecucaoAnalise &Entrada);

// The filter row of the column saved in the analysis: the first FILTROSQL of its COLUNA,
// else the PARAMETRO of that name (a parameter of a function column); none without one.
std::optional<TFiltroAnalise> FiltroAnalise(const TDocumentoAnalise &Doc, const QString &CodTab, const QString &NomCpo);
// The filter a row of the column starts from, its values handed over whole.
std::optional<TFiltroSalvo> FiltroDaColuna(const std::optional<TFiltroAnalise> &Filtro, const TColunaDicionario &Coluna);

// The columns of the analysis that the query's sources do not offer (see
// ColunasDesconhecidasAnalise): the window and the run without windows tell them alike.
class TModeloConsulta;
QStringList ColunasDesconhecidasConsulta(const TDocumentoAnalise &Doc, const TModeloConsulta &Modelo);

// The saved column properties of the analysis on a registry; a version-1 width that is no
// number is an error message through the session's sink, and the columns keep what they had.
struct TAplicacaoAnalise;
void AplicaPropriedadesSalvas(const TDocumentoAnalise &Doc, TRegistroPropColuna &Registro, TAplicacaoAnalise &Op,
                              const TContextoSessao &Contexto);

// The result's columns and virtual columns as expressions name them (the columns by their
// qualified names in the query's registry).
QList<TCampoExpressao> CamposExpressaoResultado(const TRegistroPropColuna &Registro, const TPrefixosColuna &Prefixos,
                                                const ombrix::dataset::Dataset &Dados);

// A saved virtual column as the column editor adds it, its expression naming the result's
// columns (Campos).
ombrix::query::TFieldVirtual CampoVirtualSalvo(const TColunaVirtualAnalise &Coluna, const QList<TCampoExpressao> &Campos);
using ombrix::query::TextoColunasVirtuaisComErro;

// The rules as the result grid and the package hold them.
struct TRegras;
TRegras RegraDaAnalise(const TRegraAnalise &Regra);
