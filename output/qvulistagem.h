#pragma once
// The grid listing: the report laid out anew from the result grid each time it is
// previewed or printed (header with logo, filter and comment texts, break levels with
// subtotals, detail, grand totals, legend, page footer), over the band layer. Also the
// small rules around it: the break levels from the sort columns and unique keys, their
// pruning, the comment wrapping, the paper list and the preview zoom steps.
#include "output/qvubandas.h"
#include "output/qvuregras.h"

#include <QPageSize>
#include <functional>
#include <optional>

namespace ombrix::relatorio {

// One visible column of the grid, in grid order.
struct TColunaListagem {
    int Campo = -1;        // field of the rows
    QString Nome;          // field name in the result
    QString Rotulo;        // display name; "~" breaks title lines
    int Largura = 64;      // width in the grid, pixels
    QString Qualificado;   // CODTAB.CAMPO ("" for an expression or virtual column)
    QString CodTab;
    bool Dado = true;      // a table field (name begins with the column prefix)
    bool Proporcao = false;
    bool Memo = false;     // memo field or a string of 256 characters or more
    bool Rico = false;     // a memo field: its value is read as rich text (RTF) and prints as plain text
    bool TemAlinhamento = false;
    Qt::Alignment Alinhamento = Qt::AlignLeft;
    QString Mascara;
    // The grid's footer value: no value, no totals. "Não Calculado" has no number.
    std::optional<QString> Rodape;
    std::optional<double> TotalGrid;
    int CampoSoma = -1;    // the summed field (the proportion twin when there is one)
    // Column properties.
    bool TemPropriedades = false;
    QColor CorFonte, CorFundo;
    bool Italico = false, Negrito = false;
};

// One break level: its text (CODTAB.CAMPO, or a key level) and the columns it took.
struct TNivelListagem {
    QString Texto;
    bool Chave = false;
    QString NomeTabela;            // key level: the table's name for "Total de"
    std::vector<int> Colunas;      // indices into the column list
};

enum class TPosicaoTitulo { Pagina = 0, Classificacao = 1, Vertical = 2, Ficha = 3 };

struct TOpcoesListagem {
    bool Paisagem = false;
    int Papel = -1;       // index of the paper list; -1: "A4"
    int Colunas = 1;      // page columns, 5 mm apart
    TPosicaoTitulo PosicaoTitulo = TPosicaoTitulo::Pagina;
    bool MostrarPercentual = false;
    QColor CorQuebra = QColor(192, 192, 192);
    TFonteRelatorio Fonte;                       // the report font
    TFonteRelatorio FonteGrid;                   // the grid's font (scale factor)
    bool MostrarLegenda = false;
    bool MostrarComentario = false;
};

struct TEntradaListagem {
    std::vector<TColunaListagem> Colunas;
    std::vector<TNivelListagem> Niveis;
    TOpcoesListagem Opcoes;
    QString Empresa, Titulo, Comentario, Versao, DataHora;
    QString Logotipo;          // image file named by the dictionary
    QStringList Filtros;       // lines of the filter description
    QString Legenda;           // LegendaRegras
    bool Zebrado = false;
    QColor CorZebra;
    // The colours of the rules for a value (row of the rows, column index); false: none.
    std::function<bool(qint64 Linha, int Coluna, QColor &Fonte, QColor &Fundo, bool &Italico, bool &Negrito)>
        EstiloRegra;
    // The background of a whole-row rule, invalid for none.
    std::function<QColor(qint64 Linha)> FundoLinha;
    // The structure tree: a group header printed (level, key, page).
    std::function<void(int Nivel, const QString &Chave, int Pagina)> AoImprimirGrupo;
};

struct TListagem {
    TLayoutRelatorio Layout;
    QStringList Avisos;   // also lands in the document
    QStringList Log;      // lines for the log file
    QString Erro;         // a message given as an error (the listing is still built)
};

TListagem MonteLayoutListagem(const TEntradaListagem &Entrada);
TDocumentoRelatorio MontaListagem(const TEntradaListagem &Entrada, const ombrix::dataset::Rows &Linhas,
                                  TListagem *Detalhes = nullptr);

// ---- rules around the listing ------------------------------------------------------------

// The comment wrapped: a text up to 120 characters stays whole; a longer one is cut at the
// first blank at or after character 120 of what remains (the blank is dropped).
QStringList QuebreComentario(const QString &Comentario);

// The preview zoom steps (round half to even): 77 gives 80 and 70.
int ZoomMais(int Zoom);
int ZoomMenos(int Zoom);
constexpr int ZoomInicial = 75;
inline bool ZoomValido(int Zoom) { return Zoom >= 2 && Zoom <= 2000; }

// The 28 paper names of the options, in order (the index is the paper size).
const QStringList &NomesPapel();
// The paper size for an index of the list; a negative index gives 0 ("Default").
int TipoPapel(int Indice);
// The page size of a paper size ("Default" and "Custom": A4).
QPageSize TamanhoPapel(int Tipo);

// The subtotal text: with the percentage (and a grand total other than 0), the group's
// share in parentheses with two decimals, "%", two blanks, then the formatted sum.
QString TextoSubtotal(double Soma, const QString &Mascara, bool Percentual, std::optional<double> TotalGeral,
                      const QString &Exata = QString());

// The total levels the options offer, each a caption and the ID of its column: the grid's
// own sort levels (Dinamicos) when it has any; otherwise the query's sort columns, the rows
// of the order work table (fields CAPTION, NOMTAB, ID) in their order, as
// CAPTION + "(" + NOMTAB + ")". DoBanco tells which of the two it took.
QList<QPair<QString, int>> NiveisTotalizar(const QList<QPair<QString, int>> &Dinamicos,
                                           const ombrix::dataset::Rows *Ordem, bool *DoBanco = nullptr);

// One sort column that may make a break level.
struct TColunaNivel {
    QString CodTab, Campo;
};
// The break levels from the chosen sort columns: simple levels CODTAB.CAMPO, or key levels
// CODTAB + "..ID..," + FIRSTKEY + "..." + KEY once a unique key of the table (IdUnico gives
// the table's key text, one key line per line) is covered.
QStringList NiveisQuebra(const std::vector<TColunaNivel> &Colunas,
                         const std::function<QString(const QString &CodTab)> &IdUnico);
// The fields of a level (the parts of its text): "A.X" gives {"A.X"}; a key level its key's
// qualified fields.
QStringList CamposNivel(const QString &Nivel);
// Pruning: how many levels stay so that some data column (qualified names) is left for
// the detail.
int NiveisMantidos(const QStringList &Niveis, const QStringList &ColunasDados);

// The legend of the rules; Rotulo gives a field's caption.
QString LegendaRegras(const TListaRegras &Regras, const std::function<QString(const QString &Campo)> &Rotulo);

} // namespace ombrix::relatorio
