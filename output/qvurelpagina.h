#pragma once
// Pages of a laid-out report. The bands of a report (the grid listing, the cube report) are
// laid out once into pages of simple primitives; the preview, the printer, the PDF and
// image files draw them through one QPainter renderer, and the other document writers
// (HTML, RTF, spreadsheet, metafiles) read the same primitives.
//
// Geometry is in millimetres from the top-left corner of the page.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;
class QFont;
class QTextLayout;

namespace ombrix::relatorio {

// Texts are measured (widths, line breaks, heights of wrapped texts) at this resolution in
// dots per inch, so that rounding to whole pixels costs little.
constexpr double ResolucaoMedidaTexto = 720;

// Lays out a word-wrapped text in lines `Largura` pixels wide (its "\r\n" and "\n" kept as
// line breaks), one line under the other from y = 0; returns the height of the lines. The
// report measures and draws wrapped texts through it, so both see the same lines.
double LayoutTextoQuebrado(QTextLayout &Layout, const QString &Texto, const QFont &Fonte, double Largura,
                           Qt::Alignment Alinhamento = Qt::AlignLeft);

enum class TTipoPrimitivo { Texto, Linha, Retangulo, Imagem };

// Which band made a primitive: writers that rebuild a table from the page (spreadsheet,
// text) and tests use it; the renderer ignores it.
enum class TTipoBanda {
    Nenhuma,
    CabecalhoPagina,
    Titulo,
    CabecalhoColunas,
    CabecalhoGrupo,
    Detalhe,
    RodapeGrupo,
    Sumario,
    RodapePagina,
    Filha,
    Grafico
};

struct TMoldura {
    bool Esquerda = false, Topo = false, Direita = false, Base = false;
    QColor Cor = Qt::black;
    double Espessura = 0.2;  // mm
    bool Alguma() const { return Esquerda || Topo || Direita || Base; }
};

struct TPrimitivo {
    TTipoPrimitivo Tipo = TTipoPrimitivo::Texto;
    QRectF Ret;  // mm; a line goes from Ret.topLeft() to Ret.bottomRight()
    TTipoBanda Banda = TTipoBanda::Nenhuma;

    // Text box.
    QString Texto;
    QString Fonte = QStringLiteral("Arial");
    double TamanhoFonte = 8;  // points
    bool Negrito = false, Italico = false, Sublinhado = false;
    QColor CorTexto = Qt::black;
    QColor CorFundo;  // invalid: transparent
    Qt::Alignment Alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
    bool QuebraLinha = false;  // word-wrapped inside Ret (memo texts)
    TMoldura Moldura;

    // Line and rectangle (a rectangle also takes CorFundo as its fill).
    QColor CorLinha = Qt::black;
    double EspessuraLinha = 0.2;  // mm

    // Image, scaled into Ret keeping its proportions.
    QImage Imagem;
};

struct TPagina {
    int Numero = 0;       // from 1
    QSizeF Tamanho;       // mm, as the page is drawn (landscape already applied)
    std::vector<TPrimitivo> Itens;
};

// A report laid out: every page is complete once the layout returns.
struct TDocumentoRelatorio {
    QString Titulo;
    QSizeF TamanhoPapel{210, 297};  // mm, portrait
    bool Paisagem = false;
    std::vector<TPagina> Paginas;
    // What the layout left out or cut (a column wider than the page, a logo that is not an
    // image...): shown to the user once the report is ready.
    QStringList Avisos;
};

// Draws one page with Painter, whose device has Resolucao dots per inch; Origem is the
// page's top-left corner in device pixels.
void DesenhePagina(QPainter &Painter, const TPagina &Pagina, double Resolucao, QPointF Origem = {});

// One page as an image of Resolucao dots per inch on a white background.
QImage ImagemPagina(const TPagina &Pagina, double Resolucao, QImage::Format Formato = QImage::Format_RGB32);

} // namespace ombrix::relatorio
