#pragma once
// The cube report: the pivot of a layout model laid out into report pages. The pivot is
// first copied into a text matrix with the grid's geometry (fixed row-label columns and
// column-header rows included), each cell a kind character followed by its text; then the
// matrix is cut into vertical strips that fit the page width ("A", "B", ...), each strip
// into tiles of rows, one tile a page labelled "n/X". The report header sits on the first
// tile and on the chart page. Positions are report pixels (1/96 inch) inside the 10 mm
// margins, turned into millimetres for the page primitives.
//
// No widgets here: the workstation hands in the grid's column widths, the cell font and
// the chart image.
#include "output/qvubandas.h"
#include "output/qvurelpagina.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace ombrix::cube {
class TGridInfo;
}

namespace ombrix::relatorio {

// Kinds of the matrix cells (the first character of a filled cell).
namespace TipoCelulaCubo {
constexpr QChar LegendaColuna = u'1';     // caption of a column dimension
constexpr QChar LegendaLinha = u'2';      // caption of a row dimension
constexpr QChar LegendaEsquerda = u'[';   // left half of a two-column row caption
constexpr QChar LegendaDireita = u']';    // its right half (no text)
constexpr QChar RotuloColuna = u'3';
constexpr QChar RotuloLinha = u'4';
constexpr QChar LegendaDados = u'5';      // summary, function or sub-function caption
constexpr QChar Valor = u'6';
constexpr QChar ValorTotal = u'7';
} // namespace TipoCelulaCubo

// The pivot as text cells, [column][row].
struct TMatrizCubo {
    int Colunas = 0, Linhas = 0;
    int Fc = 1;  // fixed (row-label) columns
    int Fr = 1;  // fixed (column-header) rows
    std::vector<QString> Celulas;
    QStringList Log;  // diagnostic lines of the build

    QString &Celula(int Coluna, int Linha) { return Celulas[size_t(Coluna) * size_t(Linhas) + size_t(Linha)]; }
    const QString &Celula(int Coluna, int Linha) const
    {
        return Celulas[size_t(Coluna) * size_t(Linhas) + size_t(Linha)];
    }
    bool Vazia(int Coluna, int Linha) const
    {
        return Coluna < 0 || Linha < 0 || Coluna >= Colunas || Linha >= Linhas || Celula(Coluna, Linha).isEmpty();
    }
};

// Copies the pivot of Modelo into a matrix. Every label level is written; a value cell
// without value holds the mask applied to 0.
TMatrizCubo MontaMatrizCubo(ombrix::cube::TGridInfo &Modelo);

// What one cube report prints.
struct TOpcoesRelatorioCubo {
    bool Paisagem = false;
    int Papel = -1;                      // index of the paper list; -1: "A4"
    bool EscondeCabecalhoFuncoes = false;
    int Modo = 0;                        // 0 grid, 1 grid then chart, 2 chart only
    QString Versao, Filtro, Titulo, Cabecalho;
    QString DataHora;                    // the printing time as shown
    TFonteRelatorio FonteCelula;
    // Width in screen pixels of a matrix column (the grid's column); null or 0: 120 for a
    // row-label column, 96 for a data column.
    std::function<int(int Coluna)> LarguraColuna;
    // The chart drawn at a size in report pixels; null (or a null image): no chart band.
    std::function<QImage(QSize)> Grafico;
};

// The page geometry of a build, in report pixels.
struct TGeometriaCubo {
    double Razao = 1, Extra = 0.2;
    int P = 16;   // row height
    int U = 0;    // usable width
    int H = 0;    // row area height
    int Comprimento = 0;  // usable length (page length less the margins)
};
// Razao from the width of the A–Z a–z sample in the report form's font ("MS Sans Serif",
// 11 pixels) over its width in the cell font, both at 96 dots per inch.
TGeometriaCubo GeometriaCubo(const TOpcoesRelatorioCubo &Opcoes);
TGeometriaCubo GeometriaCubo(double Razao, const QSizeF &PaginaMm);

// The report laid out. Log gets the diagnostic lines; the document's notices say what was
// left out (no values, no chart).
TDocumentoRelatorio MontaRelatorioCubo(ombrix::cube::TGridInfo &Modelo, const TOpcoesRelatorioCubo &Opcoes,
                                       QStringList *Log = nullptr);
// The same from a matrix already built (tests, benchmarks).
TDocumentoRelatorio MontaRelatorioCubo(TMatrizCubo Matriz, const TOpcoesRelatorioCubo &Opcoes,
                                       const TGeometriaCubo &Geometria);

// The filter text with a line per dimension that hides members: " " + the dimension's
// caption (Legenda of its field name) + " Exceto: " + the hidden captions joined by ", ";
// lines joined by carriage returns, after two carriage returns when the filter is not empty.
QString AdicioneExcecoesFiltro(ombrix::cube::TGridInfo &Modelo, const QString &Filtro,
                               const std::function<QString(const QString &Campo)> &Legenda);

} // namespace ombrix::relatorio
