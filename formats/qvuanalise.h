#pragma once
// A saved analysis ("formato", ".QVF") as plain values: the query with its tables,
// columns and filters, the presentation of the result (column properties, colouring
// rules, virtual columns), the order, synthesis and ABC choices, the print and export
// settings, and the cube with its views and charts.
//
// LeiaAnaliseXml reads the XML format into it with the format's reading rules (defaults,
// version quirks, strict integers); EscrevaAnaliseXml (qvuanalise_grava.h) writes it
// back in the element order of the format. Values that the readers take "as they are"
// are kept as texts, so that a file read and written again keeps them unchanged; values
// the format reads as flags are kept as flags and written back as "S"/"N".
//
// Lists that a section may leave out are std::optional: nullopt means the element is
// absent (and is not written), an empty value means the element is there and empty.
#include "formats/qvfv1.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TListaCamposCubo;

namespace ombrix::xml {
class XNode;
}

// The editions that write formats, with the module name each writes into CABECALHO.
enum class TEdicaoFormato { Dravik, Lumera, Selvane };
QString NomeModuloFormato(TEdicaoFormato Edicao);

// Element name and text, in document order: the settings whose meaning belongs to an
// engine (chart look, export engines) and that the format only carries.
using TValoresXml = QList<QPair<QString, QString>>;
// The text of the first pair of that name, or the empty text.
QString ValorDe(const TValoresXml &Valores, const QString &Nome);

struct TCabecalhoAnalise {
    int Versao = 4;          // the version read (0 when it could not be told); written as "4"
    QString Data;            // date and time of saving
    QString Usuario;
    QString Modulo;          // "Dravik", "Lumera", "Selvane"
    QString ModuloVersao = QStringLiteral("3.3");
    QString ModuloRelease = QStringLiteral("a - R3");
};

struct TPropConsultaAnalise {
    QString Titulo;
    QString Comentario;
    bool Zebrado = false;
    qint32 CorZebrado = 0;
    quint8 ColunasCongeladas = 0;
    bool MostrarOrigem = false;
    bool BloquearCartesiano = true;
    bool DominioOuterJoin = false;
    QString MsgCartesiano;
    QString Wizard;
    bool MembrosSelecionados = false;
};

struct TConfiguracaoAnalise {
    int MostrarProporcao = 0;
    bool PlanoPorRegra = false;
    bool ExportaCab = true;
    bool ExportaNro = true;
    std::optional<QString> Cone;                 // search-start table
    std::optional<QString> ApresentarQuebraAte;  // Oracle break level
};

struct TFonteAnalise {
    QString Nome;
    QString Tamanho = QStringLiteral("10");
    bool Negrito = false, Italico = false, Sublinhado = false, Tachado = false;
    QString Cor = QStringLiteral("0");
};

struct TImpressaoAnalise {
    QString Orientacao = QStringLiteral("0");
    QString QtdColuna = QStringLiteral("  1");
    QString Folha = QStringLiteral("A4");
    QString PosicaoTitulo = QStringLiteral("0");
    QString PosicaoTotal = QStringLiteral("0");
    QString TotalizarAte = QStringLiteral("0");
    bool MostrarPercentual = false;
    qint32 CorQuebra = 12632256;
    bool HideFuncoesCab = false;
    std::optional<TFonteAnalise> Fonte;
    // OPCOESEXPORTACAO: one entry per engine (HTML, PDF, ...), its children in order.
    QList<QPair<QString, TValoresXml>> Exportacao;
};

// A filter row (FILTROSQL, FILTRODIN) or a parameter row (PARAMETRO, with its NOME).
struct TFiltroAnalise {
    QString Nome;              // parameters only
    QString Filtro;            // operator index
    QString De;
    std::optional<QString> Ate; // absent for a single value
    bool operator==(const TFiltroAnalise &) const = default;
};

// The display properties of a ticked column, as the texts of their elements; 5.113's
// rules turn them into the grid's properties (AplicaPropriedadesAnalise).
struct TPropriedadesAnalise {
    QString Descricao;
    QString Alinhamento;
    std::optional<QString> Cor;      // FONTE|COR
    QString Negrito, Italico;        // FONTE|NEGRITO, FONTE|ITALICO
    std::optional<QString> CorFundo;
    QString Posicao, Largura, NumDec;
    QString Totalizavel, Visivel, TipFil;
    QString OrdemPosicao, OrdemDirecao;
    std::optional<TFiltroAnalise> FiltroDin;
};

struct TColunaAnalise {
    QString Nome;
    std::optional<TPropriedadesAnalise> Propriedades;
    QList<TFiltroAnalise> Filtros;                    // FILTROSQL, in order
    std::optional<QList<TFiltroAnalise>> Parametros;  // PARAMETROS
    bool SoFiltro = false;
    QString AlinhamentoFiltro;                        // ALINHAMENTO after SOFILTRO
};

// A percent-of-break column (table "_PER", Oracle).
struct TColunaPercentualAnalise {
    QString NomeOrigem, Descricao, Alinhamento;
    std::optional<QString> Cor, CorFundo;
    QString Negrito, Italico, Largura, NumDec, Totalizavel, Visivel, TipFil;
};

struct TColunaVirtualAnalise {
    QString Nome;        // save name (EXPSAVE...)
    QString Descricao;
    QString Expressao;
    QString Alinhamento = QStringLiteral("E");
    QString Decimal = QStringLiteral("0");
    std::optional<QString> Cor;
    QString Negrito = QStringLiteral("F"), Italico = QStringLiteral("F");
    std::optional<QString> CorFundo;
    QString Posicao = QStringLiteral("0"), Largura = QStringLiteral("0");
    QString Totalizavel = QStringLiteral("N"), Visivel = QStringLiteral("S"), TipFil;
    QString OrdemPosicao = QStringLiteral("0"), OrdemDirecao = QStringLiteral("C");
    std::optional<TFiltroAnalise> FiltroDin;
};

struct TTabelaAnalise {
    QString Nome;        // table code, "_CON", "_PER" or "VIRTUAL"
    bool BuscaUnica = false;
    QList<TColunaAnalise> Colunas;                      // real tables and "_CON"
    QList<TColunaPercentualAnalise> Percentuais;        // "_PER"
    QList<TColunaVirtualAnalise> Virtuais;              // "VIRTUAL"
};

struct TRegraAnalise {
    QString Coluna, Operador, ValCol = QStringLiteral("V");
    double Valor = 0;
    QString VcColuna, AcaoColuna = QStringLiteral("Todos");
    std::optional<qint32> CorFonte, CorFundo;
    QString Italico = QStringLiteral("F"), Negrito = QStringLiteral("F"), Tachado = QStringLiteral("F");
    // A rule of a version-1 line, which gives two: its number in the log, 2k+1 or 2k+2 for
    // line k (0: its place in the list).
    int NumeroV1 = 0;
};

// A row of the order, synthesis or ABC lists.
struct TColunaListaAnalise {
    QString Nome;        // table code "." field
    QString Posicao;
    QString Direcao;     // order only
};

struct TAbcAnalise {
    QString FaixaA = QStringLiteral("70"), FaixaB = QStringLiteral("20"), FaixaC = QStringLiteral("10");
    bool FiltroA = false, FiltroB = false, FiltroC = false;
    bool OrdenarPorAbc = false;
    std::optional<QString> Sumario;                 // SUMARIO|COLUNA
    std::optional<QList<TColunaListaAnalise>> Colunas;
    std::optional<QPair<QString, QString>> Ranking; // COMBO, RANKING
    std::optional<TValoresXml> GraficoSerie, GraficoGeral;
    bool TemGrafico = false;                        // GRAFICO written
    // Band i (0 A, 1 B, 2 C) as every door takes it: a percentage in the format's own form,
    // the decimal comma ("55,5"). A band the file does not give (no element, or no text)
    // is its class's default, 70, 20 or 10; one that is no number in that form ("55.5", a
    // letter) throws ombrix::Erro naming it, never taking a default (the rows would be
    // classed by other bands than saved).
    QString Faixa(int i) const;
};

struct TGrupoCuboAnalise {
    QString Nome;
    bool Visivel = true;
    QStringList Membros;
    std::optional<QStringList> MembrosInvisiveis;
};

// A COLUNA of a cube view: a dimension (TIPO "COLUNA", "LINHA", "PAGINA") or a summary
// ("SUMARIO").
struct TColunaCuboAnalise {
    QString Nome, Tipo;
    std::optional<bool> VerTotal;
    std::optional<QString> Ordem;
    std::optional<QStringList> MembrosVisiveis, MembrosInvisiveis;
    std::optional<QList<TGrupoCuboAnalise>> Grupos;
    QString Funcao, SubFuncao;   // summaries
};

struct TExpressaoCuboAnalise {
    QString Nome, Expressao;
    std::optional<QString> Mascara;
};

struct TVisaoAnalise {
    QString Nome;
    QList<TColunaCuboAnalise> Colunas;
    QString LarguraColunas, DimColunasAberta, DimLinhasAberta;
    std::optional<QList<TExpressaoCuboAnalise>> Expressoes;
    std::optional<TValoresXml> GraficoSerie;
    std::optional<TValoresXml> GraficoGeral;   // SUMARIOS excluded
    std::optional<bool> MultSumarios;
    QList<TValoresXml> Sumarios;               // GERAL|SUMARIOS|SUMARIO
};

struct TCuboAnalise {
    QString OrdenacaoID, OrdenacaoFuncao, OrdenacaoSubFuncao, OrdenacaoTipo;
    QString VisaoSelecionada;
    QList<TVisaoAnalise> Visoes;
};

struct TDocumentoAnalise {
    TCabecalhoAnalise Cabecalho;
    TPropConsultaAnalise Consulta;
    TConfiguracaoAnalise Configuracao;
    TImpressaoAnalise Impressao;
    QList<TTabelaAnalise> Tabelas;
    QList<TRegraAnalise> Regras;
    std::optional<QList<TColunaListaAnalise>> Ordem;
    std::optional<QStringList> Contadores;                 // SINTEZE|CONTADORES
    std::optional<QList<TColunaListaAnalise>> Sinteze;
    TAbcAnalise Abc;
    std::optional<TCuboAnalise> Cubo;
    QStringList ChavesSac;
    // Read from the version-1 format: its result columns by field name (record 81) and their
    // widths in the old grid's units (record 85), applied to the registry after a run.
    bool DoFormatoV1 = false;
    QStringList CamposV1, LargurasV1;

    // The dictionary tables of the query (every table but "_CON", "_PER", "VIRTUAL").
    QStringList TabelasDicionario() const;
    const TTabelaAnalise *Tabela(const QString &Nome) const;
    TTabelaAnalise &TabelaOuNova(const QString &Nome);
    // The key-column text of the customer-service export ("a;b").
    QString TextoChavesSac() const { return ChavesSac.join(QLatin1Char(';')); }
};

// A new analysis as an edition writes it before anything is chosen: the "_CON" and
// "VIRTUAL" tables, the default export-engine settings (HTML's SINGLEFILE only outside
// Dravik).
TDocumentoAnalise NovaAnalise(TEdicaoFormato Edicao);

struct OpcoesLeituraAnalise {
    QString caminho;        // named in the load-failure message
    bool doPacote = false;  // dictionary tables and configuration are skipped
    std::function<bool(const QString &codigo)> tabelaExiste; // unset: every table exists
    std::function<void(const QString &)> log;
};

enum class ResultadoAnalise { Ok, Recusado };

// Reads the bytes of an XML format. Refused (with the message, and `saida` untouched):
// a file that does not load ("Não foi possível abrir o arquivo:"), a newer version, a
// dictionary table that no longer exists, and a strict integer that is none ("Arquivo
// danificado:" with the conversion error).
ResultadoAnalise LeiaAnaliseXml(const QByteArray &bytes, const OpcoesLeituraAnalise &opcoes, TDocumentoAnalise &saida,
                                QString *mensagem = nullptr);

// Either format, told by the first five characters ("<?xml"): the version-1 format is
// read by LeiaFormatoV1 and carried over into the same document.
ResultadoAnalise LeiaAnalise(const QByteArray &bytes, const OpcoesLeituraAnalise &opcoes, TDocumentoAnalise &saida,
                             QString *mensagem = nullptr);
ResultadoAnalise LeiaArquivoAnalise(const QString &caminho, const OpcoesLeituraAnalise &opcoes, TDocumentoAnalise &saida,
                                    QString *mensagem = nullptr);

// The version-1 format as an analysis (tables, columns, filters, lists, ABC, print).
TDocumentoAnalise AnaliseDeV1(const FormatoV1 &v1);

// The cube views into the cube field lists and the visible-summary list, with the member
// ranges of the reader (views appended after those the lists already hold).
void PreenchaListaCamposCubo(const TCuboAnalise &Cubo, TListaCamposCubo &Lista, QStringList &SumariosVisiveis);

// Caption patch texts ("{01:~:b}"): the difference between the dictionary caption and
// the user's, and its application to the current caption. A text that is not a
// well-formed run of groups is a caption of its own.
QString CalculaDiferencasTexto(const QString &Dicionario, const QString &Usuario);
QString AplicaDiferencasTexto(const QString &Salvo, const QString &Atual);

// Chart options with every child the format names, in its order (integers "0", flags
// "N", texts empty): the ABC chart's and the cube chart's series and general options
// (the cube's general options without their SUMARIOS).
TValoresXml OpcoesSerieAbcPadrao();
TValoresXml OpcoesGeraisAbcPadrao();
TValoresXml OpcoesSerieCuboPadrao();
TValoresXml OpcoesGeraisCuboPadrao();

// The refusal texts.
QString TextoNaoFoiPossivelAbrir(const QString &caminho, const QString &erro);
QString TextoTabelaExcluidaXml(const QString &codigo);

// The columns of a saved analysis (its tables' columns, its order, synthesis and ABC lists,
// as "TAB.COLUNA", each once) that the query cannot offer: Existe(table, column) false for
// a column of a table the query has. Counters, calculated and percent columns are not
// asked about. And the text that tells the user they were left out (empty for none).
QStringList ColunasDesconhecidasAnalise(const TDocumentoAnalise &Doc,
                                        const std::function<bool(const QString &, const QString &)> &Existe);
QString TextoColunasDesconhecidas(const QStringList &Colunas);
