#pragma once
// The run of a saved analysis, one for every door: the window (its run page and the last
// wizard step of an opened analysis), Dravik's tasks, the packer and the command-line query.
// Its steps, each the one home of what it does:
//   - LeiaAnaliseExecucao: the document is read (its tables checked against the dictionary);
//   - EscolhasDaAnalise: the document's order, synthesis, counter, break and ABC choices and
//     its query options, read once (an ABC band no door can read refuses the analysis);
//   - ApliqueAnaliseNaConsulta: the document's tables become the sources of a query, its
//     columns are ticked, its filter rows read as a saved format's run reads them, its
//     choices fill the column work table; the window's opening of an analysis (to run or
//     to edit) takes this step too and keeps only its pages and print options;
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

// Where ApliqueAnaliseNaConsulta puts the document.
enum class TDestinoAnalise {
    // A run without a person (Dravik's tasks, the packer, ombrix_consulta --analise):
    // every saved choice is checked at once and the first that cannot apply refuses the
    // run, which never widens to rows the analysis did not ask for.
    Execucao,
    // The window's run page: its filter rows are checked when the analyst goes on, and a
    // unique search saved on is offered for its records to be chosen again.
    JanelaExecucao,
    // The window's wizard, to edit: the filter rows editable, the unique searches off; a
    // query the lists cannot be built for is completed by the pages later.
    JanelaEdicao,
};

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
    // Where the document goes (ApliqueAnaliseNaConsulta).
    TDestinoAnalise Destino = TDestinoAnalise::Execucao;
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
    // The text naming the virtual columns that could not be built or whose calculation
    // failed on some records (their cells empty), as the session's sink got it; empty when
    // none.
    QString AvisoColunas;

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

// The order, synthesis, counter, break and ABC choices of a saved analysis and its query
// options, as every door takes them.
struct TEscolhasAnalise {
    // The ABC page's choices (the bands with the format's decimal comma) and the query
    // options: search by rule, proportion, the search's start table.
    TOpcoesABC Opcoes;
    // "Analisar por:" as saved: the column's value (TAB.COLUNA), or its caption.
    QString ColunaABC;
    QStringList Contadores;  // the counters chosen (table codes, "_CON" the general one)
    QString Quebra;          // the break level chosen (Oracle)
    // The order, synthesis and ABC lists, each column "CODTAB.CAMPO" in the order of its
    // saved position (the file's order among equal ones); the order's with its direction,
    // "DESC" for one that begins with "D", else "ASC".
    QList<QPair<QString, QString>> Ordem, Sintese, ABC;
    // Oracle: the saved properties of the percent columns.
    QList<TPropriedadesColunaQuebra> Quebras;
};
// The choices of Doc. Throws ombrix::Erro naming the first value no door can read: an ABC
// band that is no number in the format's own form (a decimal point, a letter; a band the
// file does not give is its class's default, 70, 20 or 10), a damaged percent column.
TEscolhasAnalise EscolhasDaAnalise(const TDocumentoAnalise &Doc, const TContextoSessao &Contexto);

// The document in the query A and its column work table O: sources, ticked columns, filter
// rows (the values of Entrada.Valores first), the unique searches, the order, synthesis,
// counter and ABC choices (EscolhasDaAnalise), as Entrada.Destino asks. The sources' codes
// and texts go into r; columns the dictionary no longer has are told through the session's
// sink. Throws ombrix::Erro when the document cannot be taken as written (an unreadable
// choice; without a person also a table the dictionary lacks, a filter that cannot apply,
// a unique search whose records the file does not keep, a query that cannot be built).
// False when the window's query could not take the tables or its lists (the query said
// why): to run, the analysis is not opened; to edit, the pages complete it later.
bool ApliqueAnaliseNaConsulta(const TDocumentoAnalise &Doc, const TEntradaExecucaoAnalise &Entrada, TAssistenteConsulta &A,
                              TOrdemConsulta &O, TAnaliseExecutada &r);

// Builds and runs the query of A and O, and applies the analysis Doc to its rows (none: a
// query of the wizard that no analysis file holds; the rows stay as they came). Never throws:
// a fault ends the run with its message in r.Erro, given once through the session's sink.
void ExecuteConsultaDaAnalise(const TDocumentoAnalise *Doc, const TEntradaExecucaoAnalise &Entrada,
                              TAssistenteConsulta &A, TOrdemConsulta &O, TAnaliseExecutada &r);

// The saved virtual columns of Doc made on the rows in Colunas (their work-table rows in
// OxCol, their properties in Registro); the text naming those that could not be built or
// whose calculation failed on some records goes through the session's sink, and is
// answered (empty: none). The viewer's package opening uses it too.
QString ApliqueColunasVirtuaisSalvas(const TDocumentoAnalise &Doc, const TContextoSessao &Contexto,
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
