#pragma once
// The run of a saved analysis without windows: the document and the session in, the
// result out. The document's tables become the sources of a query of their own, its
// columns are ticked, its filter rows read as a saved format's run reads them, its
// order, synthesis, counter and ABC choices fill a column work table of the run's own;
// then the one run of a query (query/qvuexecucaofinal.h) builds and runs it and chooses
// the ABC classes, the saved column properties going on the columns before the run, and
// the virtual columns and colouring rules are applied to the result.
//
// Nothing of the run is left in the process: the column registry and the query's
// display settings that the statement builder fills are the run's own (the process's are
// put back when it ends), so two runs in one process each get their own result. The task
// runner, the packer and the command-line query call it; the windows only show a result.
#include "core/qvucontexto.h"
#include "core/qvupropcol.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_estado.h"
#include "output/qvugrid.h"
#include "query/qvuexecucao.h"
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
    // The virtual columns computed on the result (off: a caller that computes them on its
    // own copy of the rows).
    bool ColunasVirtuais = true;
    // The query and the column work table to build in: the workstation's, whose pages
    // then show the run's query (started anew first by the caller). None: the run's own.
    // Their hooks are the caller's again when the run ends.
    TAssistenteConsulta *Assistente = nullptr;
    TOrdemConsulta *Ordem = nullptr;
};

// What a run gives: the rows and everything the outputs need to show them.
struct TAnaliseExecutada {
    // Ok: the statement ran and returned rows. Otherwise Erro says why (empty when a
    // question was answered no), Cancelado after a cancel.
    bool Ok = false;
    bool Montada = false;      // the statement was built (Consulta holds it)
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
    // Whether a saved column carries a result filter (the grid applies it).
    bool FiltroDinamico = false;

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

// Runs the analysis. Never throws: a fault of the document or of the server ends the
// run with its message in Erro, given once through the session's sink too.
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
// The same on the registry of the analysis' built query, before the run (the virtual
// columns, made on the rows, take theirs once made): a column the file gives no position
// keeps its place in the statement.
void AplicaAnaliseAntesDaExecucao(const TDocumentoAnalise &Doc, const TConsultaMontada &Consulta,
                                  TRegistroPropColuna &Registro, TAplicacaoAnalise &Op, const TContextoSessao &Contexto);

// The result's columns and virtual columns as expressions name them (the columns by their
// qualified names in the query's registry).
QList<TCampoExpressao> CamposExpressaoResultado(const TRegistroPropColuna &Registro, const TPrefixosColuna &Prefixos,
                                                const ombrix::dataset::Dataset &Dados);

// A saved virtual column as the column editor adds it, its expression naming the result's
// columns (Campos).
ombrix::query::TFieldVirtual CampoVirtualSalvo(const TColunaVirtualAnalise &Coluna, const QList<TCampoExpressao> &Campos);
// Adds the saved virtual columns of the document to the editor's columns, in order (each
// logged through Log when given). A column whose expression cannot be built (a syntax
// error, a number that does not convert) is added all the same, in error, so that it can
// be corrected; the result is the one message that names them all, empty when every
// column was built.
QString AdicioneColunasVirtuaisSalvas(ombrix::query::TColunasVirtuais &Colunas, const TDocumentoAnalise &Doc,
                                      const QList<TCampoExpressao> &Campos,
                                      const std::function<void()> &Log = nullptr);
using ombrix::query::TextoColunasVirtuaisComErro;

// The rules as the result grid and the package hold them.
struct TRegras;
TRegras RegraDaAnalise(const TRegraAnalise &Regra);

// ---- the package of a result ------------------------------------------------------------------

namespace ombrix::pacote {
struct TConteudoPacote;
}

// The dictionary tables of the local cache whose rows a package carries (subsets for
// the query's tables).
struct TTabelasPacote {
    ombrix::dataset::LocalTable *Relaciona = nullptr;     // OX_SQL
    ombrix::dataset::LocalTable *ListaVariavel = nullptr; // OX_LIS
    ombrix::dataset::LocalTable *Dominios = nullptr;      // OX_DOM
};

// A copy of the records of a table whose field (any of Campos) holds one of the codes.
std::shared_ptr<ombrix::dataset::Dataset> SubconjuntoTabela(ombrix::dataset::LocalTable *Tabela,
                                                            const QStringList &Campos, const QStringList &Codigos);
// The value lists that the filters of the work table use: the part of CAMPO between its
// first and second ";" of the rows whose filter kind's second letter is "V".
QStringList ListasDeValoresColunas(const ombrix::dataset::Dataset *OxCol);
// One row of REGRAS of a rule.
QStringList LinhaRegraPacote(const TRegras &Regra);

// What a package of the run holds: the metadata subsets, the work table, the column
// properties and rules, the named lists the viewer restores, the rows and the document.
// NomeEmpresa is the company the package is made for; NiveisTotal the items of the print
// options' total levels.
ombrix::pacote::TConteudoPacote ConteudoPacoteAnalise(const TDocumentoAnalise &Doc, const TAnaliseExecutada &Execucao,
                                                      const TTabelasPacote &Tabelas, const QString &NomeEmpresa);
