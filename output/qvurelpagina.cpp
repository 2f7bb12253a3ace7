/*
 * Draws a report page, whose primitives are placed in millimetres, onto any QPainter at a given
 * resolution in dots per inch. DesenhePagina converts each primitive's rectangle to device units
 * with resolution / 25.4 plus an origin, then draws text, lines, rectangles or images.
 * ImagemPagina renders a whole page into a white image of the page's size at that resolution.
 * LayoutTextoQuebrado is the wrapped-text layout used when drawing, returning the height the lines
 * take.
 */
#include "output/qvurelpagina.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>

namespace ombrix::relatorio {

namespace {
constexpr double mmPorPolegada = 25.4;

// At 254 dpi the scale is 10 px per mm, so a rectangle 20 mm wide at x 5 mm becomes 200 px wide at
// origin.x + 50.
QRectF paraDispositivo(const QRectF &r, double escala, QPointF origem)
{
    return QRectF(origem.x() + r.x() * escala, origem.y() + r.y() * escala, r.width() * escala,
                  r.height() * escala);
}

QPen caneta(const QColor &cor, double espessuraMm, double escala)
{
    QPen p(cor);
    // Never thinner than one device pixel, so a 0.1 mm line at 96 dpi (about 0.38 px) still shows.
    p.setWidthF(std::max(1.0, espessuraMm * escala));
    p.setCapStyle(Qt::FlatCap);
    return p;
}

void desenheTexto(QPainter &p, const TPrimitivo &t, const QRectF &r, double escala, double resolucao)
{
    // The background goes first so the text and the border are drawn over it.
    if (t.CorFundo.isValid())
        p.fillRect(r, t.CorFundo);
    if (!t.Texto.isEmpty()) {
        // A wrapped text is laid out at the resolution it was measured at and scaled to the
        // device: at the whole-pixel font size of a coarser device (the preview at a small
        // zoom) its lines are a little taller, and the last ones would fall out of the
        // height that was measured for them.
        const double escalaTexto = t.QuebraLinha && resolucao < ResolucaoMedidaTexto ? resolucao / ResolucaoMedidaTexto : 1.0;
        QFont f(t.Fonte);
        // Point sizes are set in device pixels so that every device (screen at any zoom,
        // printer, PDF, image) gets the same proportions.
        f.setPixelSize(std::max(1, int(std::lround(t.TamanhoFonte / 72.0 * resolucao / escalaTexto))));
        f.setBold(t.Negrito);
        f.setItalic(t.Italico);
        f.setUnderline(t.Sublinhado);
        p.save();
        // Clipping keeps text that overflows its rectangle off the neighbouring cells.
        p.setClipRect(r, Qt::IntersectClip);
        p.setFont(f);
        p.setPen(t.CorTexto);
        if (t.QuebraLinha) {
            p.translate(r.topLeft());
            p.scale(escalaTexto, escalaTexto);
            // The box is expressed in the scaled-down coordinates, hence the division of both
            // sides by the text scale.
            const QSizeF caixa(r.width() / escalaTexto, r.height() / escalaTexto);
            QTextLayout layout;
            const double altura = LayoutTextoQuebrado(layout, t.Texto, f, caixa.width(), t.Alinhamento);
            double y = 0;
            // Vertical alignment is done here because the layout only aligns horizontally; a text
            // taller than its box gets a negative y and is clipped.
            if (t.Alinhamento & Qt::AlignBottom)
                y = caixa.height() - altura;
            else if (t.Alinhamento & Qt::AlignVCenter)
                y = (caixa.height() - altura) / 2;
            layout.draw(&p, QPointF(0, y));
        } else {
            QTextOption op(t.Alinhamento);
            op.setWrapMode(QTextOption::NoWrap);
            p.drawText(r, t.Texto, op);
        }
        p.restore();
    }
    // The border is drawn after restore, so it is not clipped and uses the page scale rather than
    // the text scale.
    const TMoldura &m = t.Moldura;
    if (m.Alguma()) {
        p.setPen(caneta(m.Cor, m.Espessura, escala));
        if (m.Topo)
            p.drawLine(r.topLeft(), r.topRight());
        if (m.Base)
            p.drawLine(r.bottomLeft(), r.bottomRight());
        if (m.Esquerda)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (m.Direita)
            p.drawLine(r.topRight(), r.bottomRight());
    }
}
} // namespace

double LayoutTextoQuebrado(QTextLayout &Layout, const QString &Texto, const QFont &Fonte, double Largura,
                           Qt::Alignment Alinhamento)
{
    QString texto = Texto;
    // CRLF is folded first so a Windows break becomes one line separator, not two.
    texto.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    // Line separators break lines inside a single paragraph of the layout.
    texto.replace(QLatin1Char('\n'), QChar::LineSeparator);
    Layout.setText(texto);
    Layout.setFont(Fonte);
    QTextOption op(Alinhamento & Qt::AlignHorizontal_Mask);
    op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Layout.setTextOption(op);
    double altura = 0;
    Layout.beginLayout();
    for (QTextLine l = Layout.createLine(); l.isValid(); l = Layout.createLine()) {
        // Width is at least 1 so a zero or negative width still yields lines; each line sits at
        // the running height.
        l.setLineWidth(std::max(1.0, Largura));
        l.setPosition(QPointF(0, altura));
        altura += l.height();
    }
    Layout.endLayout();
    return altura;
}

void DesenhePagina(QPainter &Painter, const TPagina &Pagina, double Resolucao, QPointF Origem)
{
    const double escala = Resolucao / mmPorPolegada;
    Painter.save();
    // Shapes are drawn without antialiasing and text with it.
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const TPrimitivo &t : Pagina.Itens) {
        const QRectF r = paraDispositivo(t.Ret, escala, Origem);
        switch (t.Tipo) {
        case TTipoPrimitivo::Texto:
            desenheTexto(Painter, t, r, escala, Resolucao);
            break;
        case TTipoPrimitivo::Linha:
            Painter.setPen(caneta(t.CorLinha, t.EspessuraLinha, escala));
            Painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case TTipoPrimitivo::Retangulo:
            Painter.setPen(caneta(t.CorLinha, t.EspessuraLinha, escala));
            Painter.setBrush(t.CorFundo.isValid() ? QBrush(t.CorFundo) : QBrush(Qt::NoBrush));
            Painter.drawRect(r);
            // The brush is reset so later shapes on the same painter are not filled.
            Painter.setBrush(Qt::NoBrush);
            break;
        case TTipoPrimitivo::Imagem:
            if (!t.Imagem.isNull()) {
                // The image is scaled to fit the rectangle keeping its aspect ratio, anchored at
                // the top left.
                QSizeF s = QSizeF(t.Imagem.size()).scaled(r.size(), Qt::KeepAspectRatio);
                Painter.drawImage(QRectF(r.topLeft(), s), t.Imagem);
            }
            break;
        }
    }
    Painter.restore();
}

QImage ImagemPagina(const TPagina &Pagina, double Resolucao, QImage::Format Formato)
{
    const double escala = Resolucao / mmPorPolegada;
    // At least one pixel each way; an A4 width of 210 mm at 96 dpi gives 793.7, rounded to 794 px.
    QImage img(std::max(1, int(std::lround(Pagina.Tamanho.width() * escala))),
               std::max(1, int(std::lround(Pagina.Tamanho.height() * escala))), QImage::Format_RGB32);
    // Dots per metre are dpi / 0.0254, so 96 dpi gives 3780.
    img.setDotsPerMeterX(int(std::lround(Resolucao / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(Resolucao / 0.0254)));
    img.fill(Qt::white);
    {
        // The painter is scoped so it ends before the image is converted or returned.
        QPainter p(&img);
        DesenhePagina(p, Pagina, Resolucao);
    }
    // The page is always painted in RGB32 and converted only when another format is asked.
    return Formato == QImage::Format_RGB32 ? img : img.convertToFormat(Formato);
}

} // namespace ombrix::relatorio
