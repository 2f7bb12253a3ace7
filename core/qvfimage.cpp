/*
 * Builds the program's image lists from small vector drawings, each made for a 16 x 16 box. A
 * TFigura pairs a drawing with an optional icon-theme name and an optional QStyle standard pixmap.
 * pinta tries the theme first, then the style, then the drawing, and rejects any ready icon that
 * paints no visible pixel. The constructor of TfrmImage walks the three figure tables, the
 * sort-level images and the wizard scenes to fill its lists once. Instancia keeps that one object
 * alive as a child of the application object. Botao, Icone and ImagemBarra read from those lists
 * and add selected or disabled pixmaps as needed.
 */
#include "core/qvfimage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <memory>

namespace {
// Drawings work in a 16 x 16 box; the caller places and scales the painter.
using TDesenho = std::function<void(QPainter &)>;

// The shared palette. Outlines and shading come from darker() or lighter() variants of these
// colours, not from separate constants.
const QColor Azul(0x2f, 0x6d, 0xb5);
const QColor Verde(0x3c, 0x8d, 0x40);
const QColor Laranja(0xe0, 0x8a, 0x1e);
const QColor Vermelho(0xc6, 0x28, 0x28);
const QColor Amarelo(0xf2, 0xc2, 0x30);
const QColor Cinza(0x60, 0x70, 0x80);
const QColor Contorno(0x40, 0x40, 0x40);

QPen caneta(const QColor &c, qreal largura = 1.0)
{
    return QPen(c, largura, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// --- the pictures, in a 16 x 16 box ---

void pasta(QPainter &p, bool aberta)
{
    // The back panel with its tab is drawn first, then the lighter front panel over it. The open
    // folder's front is a quadrilateral slanted to the right; the closed one is a plain rectangle.
    p.setPen(caneta(QColor(0x9a, 0x74, 0x10)));
    p.setBrush(QColor(0xe8, 0xb8, 0x3a));
    QPainterPath fundo;
    fundo.moveTo(1.5, 3.5);
    fundo.lineTo(6, 3.5);
    fundo.lineTo(7.5, 5);
    fundo.lineTo(14.5, 5);
    fundo.lineTo(14.5, 13.5);
    fundo.lineTo(1.5, 13.5);
    fundo.closeSubpath();
    p.drawPath(fundo);
    p.setBrush(QColor(0xf7, 0xd8, 0x6a));
    if (aberta)
        p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}}));
    else
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

void folha(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{3.5, 1.5}, {10, 1.5}, {12.5, 4}, {12.5, 14.5}, {3.5, 14.5}}));
    // The polyline draws the folded top-right corner over the sheet's outline.
    p.drawPolyline(QPolygonF({{10, 1.5}, {10, 4}, {12.5, 4}}));
}

// A sheet with a coloured tag bearing a letter (the kinds of saved format).
void documento(QPainter &p, const QString &letra, const QColor &cor)
{
    folha(p);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    // The tag is drawn after the sheet and starts at x = 1, so it sticks out past the sheet's left
    // edge at 3.5.
    p.drawRoundedRect(QRectF(1, 7, 10, 8), 1.5, 1.5);
    QFont f = p.font();
    // A pixel size rather than a point size, so the letter scales with the painter's transform and
    // fits the 8-unit-high tag at any screen resolution.
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 7, 10, 8), Qt::AlignCenter, letra);
}

void seta(QPainter &p, qreal angulo, const QColor &cor)
{
    // save and restore keep the rotation from leaking to the caller. Rotation is about the box
    // centre in Qt's y-down coordinates: 0 points right, 90 points down, -90 up and 180 left.
    p.save();
    p.translate(8, 8);
    p.rotate(angulo); // 0 points right
    p.setPen(caneta(cor.darker(130)));
    p.setBrush(cor);
    // The arrow spans -6 to 6.5 in x, so once translated it covers about 2 to 14.5 of the box.
    p.drawPolygon(QPolygonF({{-6, -2}, {0, -2}, {0, -6}, {6.5, 0}, {0, 6}, {0, 2}, {-6, 2}}));
    p.restore();
}

void setaDupla(QPainter &p, const QColor &cor)
{
    p.setPen(caneta(cor.darker(130)));
    p.setBrush(cor);
    // Two triangles side by side, the second starting where the first ends at x = 8.
    p.drawPolygon(QPolygonF({{1.5, 3}, {8, 8}, {1.5, 13}}));
    p.drawPolygon(QPolygonF({{8, 3}, {14.5, 8}, {8, 13}}));
}

// A filled disc or rounded square with a white sign on it.
void sinal(QPainter &p, const QString &texto, const QColor &cor, bool disco = true)
{
    p.setPen(caneta(cor.darker(140)));
    p.setBrush(cor);
    if (disco)
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    else
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont f = p.font();
    // Text longer than one character (such as "<>") shrinks to 7 px so it fits inside the 13-unit
    // disc; a single sign gets 11 px.
    f.setPixelSize(texto.size() > 1 ? 7 : 11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, texto);
}

void cruz(QPainter &p, const QColor &cor)
{
    p.setPen(caneta(cor, 3));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void mais(QPainter &p, const QColor &cor)
{
    p.setPen(caneta(cor.darker(130)));
    p.setBrush(cor);
    // A plus sign as one 12-point polygon with arms 4 units wide, so the fill and outline stay
    // continuous.
    p.drawPolygon(QPolygonF({{6, 2}, {10, 2}, {10, 6}, {14, 6}, {14, 10}, {10, 10}, {10, 14}, {6, 14}, {6, 10}, {2, 10},
                             {2, 6}, {6, 6}}));
}

void menos(QPainter &p, const QColor &cor)
{
    p.setPen(caneta(cor.darker(130)));
    p.setBrush(cor);
    p.drawRect(QRectF(2, 6, 12, 4));
}

void visto(QPainter &p)
{
    p.setPen(caneta(Verde, 2.5));
    p.drawPolyline(QPolygonF({{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}));
}

void relogio(QPainter &p)
{
    p.setPen(caneta(Azul.darker(130)));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(caneta(Contorno, 1.5));
    // The hands of the clock: from 12 o'clock down to the centre, then out toward roughly 4
    // o'clock.
    p.drawPolyline(QPolygonF({{8, 4}, {8, 8}, {11, 10}}));
}

void envelope(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.drawPolyline(QPolygonF({{1.5, 3.5}, {8, 9}, {14.5, 3.5}}));
}

void impressora(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.setBrush(Qt::white);
    // Paper tray, then the grey body over its lower edge, then the output sheet over the body.
    // Changing the order changes which part hides which.
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(Cinza);
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
}

void disquete(QPainter &p)
{
    p.setPen(caneta(Azul.darker(150)));
    p.setBrush(Azul);
    // The top-right corner of the disk is clipped. The label and the shutter are white rectangles
    // drawn on top.
    p.drawPolygon(QPolygonF({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
}

void casa(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.setBrush(Vermelho);
    // Roof first; the wall starts at the roof's base line (y = 8) and covers it, and the door is
    // drawn last.
    p.drawPolygon(QPolygonF({{1, 8}, {8, 1.5}, {15, 8}}));
    p.setBrush(QColor(0xf0, 0xe6, 0xd0));
    p.drawRect(QRectF(3.5, 8, 9, 6.5));
    p.setBrush(QColor(0x8b, 0x5a, 0x2b));
    p.drawRect(QRectF(7, 10.5, 3, 4));
}

void varinha(QPainter &p)
{
    p.setPen(caneta(Contorno, 2));
    p.drawLine(QPointF(2, 14), QPointF(10, 6));
    p.setPen(caneta(Amarelo.darker(130)));
    p.setBrush(Amarelo);
    QPolygonF estrela;
    // Builds a five-pointed star from 10 vertices, 36 degrees apart, alternating between an outer
    // radius of 4.2 and an inner one of 1.6 around (11.5, 4.5). The start at -90 degrees puts the
    // first point straight up. For example, i = 0 gives (11.5, 0.3), and i = 1 (-54 degrees,
    // inner) gives about (12.44, 3.21).
    for (int i = 0; i < 10; ++i) {
        const qreal raio = i % 2 ? 1.6 : 4.2;
        const qreal a = (i * 36 - 90) * M_PI / 180;
        estrela << QPointF(11.5 + raio * std::cos(a), 4.5 + raio * std::sin(a));
    }
    p.drawPolygon(estrela);
}

void tomada(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.setBrush(Cinza);
    p.drawRoundedRect(QRectF(4.5, 5.5, 7, 6), 1.5, 1.5);
    p.setPen(caneta(Contorno, 1.5));
    p.drawLine(QPointF(6.5, 5.5), QPointF(6.5, 2));
    p.drawLine(QPointF(9.5, 5.5), QPointF(9.5, 2));
    p.drawLine(QPointF(8, 11.5), QPointF(8, 15));
}

void pessoa(QPainter &p)
{
    p.setPen(caneta(Azul.darker(140)));
    p.setBrush(Azul);
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    // drawChord takes angles in sixteenths of a degree. 0 to 180 degrees is the upper half of a
    // circle centred at y = 14.5, which gives the shoulders from y = 8.5 down.
    p.drawChord(QRectF(2, 8.5, 12, 12), 0, 180 * 16);
}

void lupa(QPainter &p)
{
    p.setPen(caneta(Contorno, 2));
    // The handle is drawn before the lens so the lens ellipse covers its inner end.
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    p.setPen(caneta(Contorno, 1.5));
    p.setBrush(QColor(0xd8, 0xe8, 0xf8));
    p.drawEllipse(QRectF(1.5, 1.5, 10, 10));
}

void binoculos(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRoundedRect(QRectF(1.5, 3.5, 5, 8), 1.5, 1.5);
    p.drawRoundedRect(QRectF(9.5, 3.5, 5, 8), 1.5, 1.5);
    p.drawRect(QRectF(6.5, 5.5, 3, 3));
    p.setBrush(QColor(0x9c, 0xc8, 0xf0));
    // The lenses are drawn after the bodies so they overlap the bodies' lower ends.
    p.drawEllipse(QRectF(1, 9, 6, 6));
    p.drawEllipse(QRectF(9, 9, 6, 6));
}

void chave(QPainter &p)
{
    p.setPen(caneta(Amarelo.darker(160)));
    p.setBrush(Amarelo);
    p.drawEllipse(QRectF(1.5, 4.5, 7, 7));
    p.drawPolygon(QPolygonF({{8, 7}, {15, 7}, {15, 9}, {14, 9}, {14, 11}, {12.5, 11}, {12.5, 9}, {8, 9}}));
    p.setBrush(Qt::white);
    // A white disc over the key's bow leaves the hole.
    p.drawEllipse(QRectF(3.5, 6.5, 3, 3));
}

void lapis(QPainter &p)
{
    p.save();
    p.translate(8, 8);
    // Rotating by -45 degrees sends the point (at negative x) toward the lower left, around (2.7,
    // 13.3), and the red eraser end toward the upper right.
    p.rotate(-45);
    p.setPen(caneta(Contorno));
    p.setBrush(Amarelo);
    p.drawRect(QRectF(-4, -2, 9, 4));
    p.setBrush(QColor(0xf0, 0xd0, 0xa0));
    p.drawPolygon(QPolygonF({{-4, -2}, {-7.5, 0}, {-4, 2}}));
    p.setBrush(Vermelho);
    p.drawRect(QRectF(5, -2, 2, 4));
    p.restore();
}

void barras(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.drawPolyline(QPolygonF({{1.5, 1.5}, {1.5, 14.5}, {14.5, 14.5}}));
    // Each bar stands on the axis at y = 14.5, so its top is 14.5 - altura. For example, the green
    // bar spans y 4.5 to 14.5.
    const struct { qreal x, altura; QColor cor; } b[] = {{3.5, 6, Azul}, {7, 10, Verde}, {10.5, 8, Laranja}};
    for (const auto &c : b) {
        p.setBrush(c.cor);
        p.drawRect(QRectF(c.x, 14.5 - c.altura, 2.5, c.altura));
    }
}

void pizza(QPainter &p)
{
    p.setPen(caneta(Contorno));
    const QRectF r(1.5, 1.5, 13, 13);
    p.setBrush(Azul);
    // Pie angles are in sixteenths of a degree, counter-clockwise from 3 o'clock. Blue covers 90
    // to 240, green 240 to 360 and orange 0 to 90, which together make the full circle.
    p.drawPie(r, 90 * 16, 150 * 16);
    p.setBrush(Verde);
    p.drawPie(r, 240 * 16, 120 * 16);
    p.setBrush(Laranja);
    p.drawPie(r, 0, 90 * 16);
}

void tabela(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setBrush(Azul);
    // The header row is filled blue. The grid lines after it ignore the brush, so leaving it set
    // to blue doesn't matter.
    p.drawRect(QRectF(1.5, 2.5, 13, 3));
    p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
    p.drawLine(QPointF(6, 5.5), QPointF(6, 13.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(10.5, 13.5));
}

void coluna(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Verde);
    p.drawRect(QRectF(6, 1.5, 4, 13));
}

void funil(QPainter &p)
{
    p.setPen(caneta(Azul.darker(150)));
    p.setBrush(Azul);
    p.drawPolygon(QPolygonF({{1.5, 2}, {14.5, 2}, {9.5, 8.5}, {9.5, 14}, {6.5, 12.5}, {6.5, 8.5}}));
}

void ordem(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Azul);
    // Four bars growing in width (3, 5.5, 8, 10.5) with a green arrow pointing down over their
    // middle.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(1.5, 2 + i * 3.5, 3 + i * 2.5, 2));
    seta(p, 90, Verde);
}

void sigma(QPainter &p, const QColor &cor)
{
    p.setPen(caneta(cor, 2));
    p.drawPolyline(QPolygonF({{13, 4}, {13, 2}, {3, 2}, {8.5, 8}, {3, 14}, {13, 14}, {13, 12}}));
}

void curvaABC(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.setBrush(Azul);
    // Five bars falling in height, 2.6 apart and 2.2 wide, with a red rising curve over them.
    const qreal alturas[] = {11, 6, 3.5, 2, 1};
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(1.5 + i * 2.6, 14.5 - alturas[i], 2.2, alturas[i]));
    p.setPen(caneta(Vermelho, 1.5));
    p.drawPolyline(QPolygonF({{2.5, 4}, {5, 2.5}, {8, 1.8}, {14.5, 1.5}}));
}

void cubo(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.setBrush(Azul.lighter(130));
    // The top, left and right faces get lighter, base and darker shades of one blue to suggest
    // light from above.
    p.drawPolygon(QPolygonF({{2, 5}, {8, 2}, {14, 5}, {8, 8}}));
    p.setBrush(Azul);
    p.drawPolygon(QPolygonF({{2, 5}, {8, 8}, {8, 15}, {2, 12}}));
    p.setBrush(Azul.darker(130));
    p.drawPolygon(QPolygonF({{8, 8}, {14, 5}, {14, 12}, {8, 15}}));
}

void borracha(QPainter &p)
{
    p.save();
    p.translate(8, 8);
    p.rotate(-35);
    p.setPen(caneta(Contorno));
    p.setBrush(QColor(0xf0, 0x80, 0x90));
    p.drawRoundedRect(QRectF(-6, -3, 7, 6), 1, 1);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1, -3, 5, 6), 1, 1);
    p.restore();
}

void lixeira(QPainter &p)
{
    p.setPen(caneta(Contorno));
    p.setBrush(Cinza.lighter(150));
    p.drawRect(QRectF(3.5, 4.5, 9, 10));
    p.drawLine(QPointF(2, 3), QPointF(14, 3));
    p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
}

void atualiza(QPainter &p)
{
    p.setPen(caneta(Verde, 2));
    p.setBrush(Qt::NoBrush);
    // The arc runs 280 degrees from 30 degrees to 310 degrees, leaving a gap around 3 o'clock. The
    // filled triangle at the upper right is the arrowhead.
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 280 * 16);
    p.setBrush(Verde);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({{10, 1}, {15, 4}, {10, 7}}));
}

// A grid title's sort image: an arrow up (ascending) or down, and the order level.
void nivelOrdem(QPainter &p, int nivel, bool crescente)
{
    p.setPen(caneta(Azul.darker(130)));
    p.setBrush(Azul);
    // Only the left half carries the triangle; the right half, x 8 to 16, holds the level digit.
    if (crescente)
        p.drawPolygon(QPolygonF({{1, 11}, {4.5, 4}, {8, 11}}));
    else
        p.drawPolygon(QPolygonF({{1, 5}, {4.5, 12}, {8, 5}}));
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Contorno);
    // The constructor passes levels 1 to 9 only, so the number is always one digit and fits the
    // 8-unit half box.
    p.drawText(QRectF(8, 0, 8, 16), Qt::AlignCenter, QString::number(nivel));
}

// --- where a picture comes from ---

struct TFigura {
    // Null means no theme lookup is tried.
    const char *Tema = nullptr; // freedesktop icon name, when one fits
    // -1 means no style lookup is tried; the value is cast to QStyle::StandardPixmap before use.
    int Padrao = -1;            // QStyle::StandardPixmap, when one fits
    // Called with a painter already translated to the box's top-left corner.
    TDesenho Desenho;           // the drawing, always there
};

bool transparente(const QPixmap &px)
{
    // Converting to ARGB32 lets each scan line be read as QRgb values with alpha. The scan returns
    // at the first pixel with any alpha. An empty (0 x 0) pixmap counts as transparent.
    const QImage img = px.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto *linha = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(linha[x]) != 0)
                return false;
    }
    return true;
}

QPixmap vazio(const QSize &tamanho)
{
    QPixmap px(tamanho);
    // The QPixmap constructor leaves its pixels undefined, so it is cleared to fully transparent
    // before anything is painted on it.
    px.fill(Qt::transparent);
    return px;
}

// The picture in a pixmap of that size, its 16 x 16 box centred. An icon of the theme or
// the style that paints nothing counts as missing.
QPixmap pinta(const TFigura &f, const QSize &tamanho)
{
    // Centres the 16 x 16 box. For 32 x 16 this gives x = 8 and y = 0; for 16 x 16 it gives the
    // origin.
    const QRect caixa(QPoint((tamanho.width() - 16) / 2, (tamanho.height() - 16) / 2), QSize(16, 16));
    QIcon pronto;
    if (f.Tema)
        pronto = QIcon::fromTheme(QString::fromLatin1(f.Tema));
    // The style is used only when the application object is a QApplication, because
    // QApplication::style needs widgets. In a QCoreApplication the cast yields null and the
    // drawing is used instead.
    if (pronto.isNull() && f.Padrao >= 0 && qobject_cast<QApplication *>(QCoreApplication::instance()))
        pronto = QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(f.Padrao));
    if (!pronto.isNull()) {
        QPixmap px = vazio(tamanho);
        {
            QPainter p(&px);
            pronto.paint(&p, caixa);
        }
        if (!transparente(px))
            return px;
    }
    // A fresh pixmap, so nothing from a rejected ready icon stays under the drawing.
    QPixmap px = vazio(tamanho);
    QPainter p(&px);
    // The half-pixel geometry and the letters both rely on antialiasing to look right at 16 px.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(caixa.topLeft());
    f.Desenho(p);
    return px;
}

QIcon icone(const TFigura &f, const QSize &tamanho = QSize(16, 16))
{
    // A single-pixmap icon; Qt scales it when a different size is asked for.
    return QIcon(pinta(f, tamanho));
}

// The disabled look: grey, and half as opaque.
QPixmap acinzentado(const QPixmap &px)
{
    QImage img = px.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *linha = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Maps grey level 0 to 96 and 255 to 255 (96 + 255 * 5 / 8 = 255), so the dark parts
            // turn mid grey. Alpha is halved: 255 becomes 127, and transparent pixels stay at 0.
            const int cinza = 96 + qGray(linha[x]) * 5 / 8;
            linha[x] = qRgba(cinza, cinza, cinza, qAlpha(linha[x]) / 2);
        }
    }
    return QPixmap::fromImage(img);
}

using S = QStyle;

QList<TFigura> figurasAtivas()
{
    // Starts with Quantidade (37) empty entries and fills each slot by number. Every index from 0
    // to 36 is set exactly once below, so no entry is left without a drawing.
    QList<TFigura> l(ImagemAtiva::Quantidade);
    auto poe = [&l](int i, TFigura f) { l[i] = std::move(f); };
    using namespace ImagemAtiva;
    poe(Conexao, {"network-wired", S::SP_DriveNetIcon, tomada});
    poe(Novo, {"document-new", S::SP_FileIcon, folha});
    poe(Editar, {"document-open", S::SP_DialogOpenButton, [](QPainter &p) { pasta(p, true); }});
    poe(Salvar, {"document-save", S::SP_DialogSaveButton, disquete});
    poe(Email, {"mail-send", -1, envelope});
    poe(Iniciar, {"go-home", S::SP_DirHomeIcon, casa});
    poe(Voltar, {"go-previous", S::SP_ArrowLeft, [](QPainter &p) { seta(p, 180, Verde); }});
    poe(Wizard, {"tools-wizard", -1, varinha});
    poe(Avancar, {"go-next", S::SP_ArrowRight, [](QPainter &p) { seta(p, 0, Verde); }});
    poe(Imprimir, {"document-print", -1, impressora});
    // Slots 10 to 20, 23, 30 to 33 and 35 have no constant in ImagemAtiva, so they are set by
    // number.
    poe(10, {"application-exit", S::SP_DialogCloseButton, [](QPainter &p) { cruz(p, Vermelho); }});
    poe(11, {"help-about", -1, [](QPainter &p) { sinal(p, QStringLiteral("i"), Verde, false); }});
    poe(12, {"dialog-ok", S::SP_DialogOkButton, visto});
    poe(13, {"help-contents", S::SP_DialogHelpButton, [](QPainter &p) { sinal(p, QStringLiteral("?"), Verde); }});
    poe(14, {"edit-find", -1, lupa});
    poe(15, {"view-refresh", S::SP_BrowserReload, atualiza});
    poe(16, {"process-stop", S::SP_BrowserStop, [](QPainter &p) { sinal(p, QStringLiteral("■"), Vermelho); }});
    poe(17, {"edit-delete", S::SP_TrashIcon, lixeira});
    poe(18, {"list-add", -1, [](QPainter &p) { mais(p, Verde); }});
    poe(19, {"list-remove", -1, [](QPainter &p) { menos(p, Vermelho); }});
    poe(20, {"document-edit", -1, lapis});
    poe(Logon, {"system-users", -1, pessoa});
    // With no theme name and no standard pixmap, the drawing is always used.
    poe(FalhaTarefa, {nullptr, -1, [](QPainter &p) { sinal(p, QStringLiteral("×"), Vermelho); }});
    poe(23, {nullptr, -1, visto});
    poe(ColunaNr, {nullptr, -1, [](QPainter &p) { sinal(p, QStringLiteral("#"), Cinza, false); }});
    poe(ErroAviso, {"dialog-error", S::SP_MessageBoxCritical, [](QPainter &p) { sinal(p, QStringLiteral("!"), Vermelho); }});
    poe(Informacao, {"dialog-information", S::SP_MessageBoxInformation,
                     [](QPainter &p) { sinal(p, QStringLiteral("i"), Azul); }});
    poe(Pergunta, {"dialog-question", S::SP_MessageBoxQuestion, [](QPainter &p) { sinal(p, QStringLiteral("?"), Azul); }});
    poe(Tarefa, {nullptr, -1, relogio});
    // An e-mail the run tree queued: the mail button's envelope, with the green mark of
    // a message waiting in the queue.
    poe(EmailEnfileirado, {nullptr, -1, [](QPainter &p) {
                               envelope(p);
                               p.setPen(caneta(Verde.darker(130)));
                               p.setBrush(Verde);
                               // A green dot over the envelope's lower-right corner.
                               p.drawEllipse(QRectF(9.5, 8.5, 6, 6));
                           }});
    poe(30, {nullptr, -1, ordem});
    poe(31, {nullptr, -1, barras});
    poe(32, {nullptr, -1, tabela});
    poe(33, {nullptr, -1, coluna});
    poe(RemoveBuscas, {"edit-clear", -1, borracha});
    poe(35, {nullptr, -1, [](QPainter &p) { sigma(p, Azul); }});
    poe(ColunaComparacao, {nullptr, -1, [](QPainter &p) { sinal(p, QStringLiteral("<>"), Laranja, false); }});
    return l;
}

QList<TFigura> figurasIcones()
{
    // All 16 slots from Pasta to Usuario are filled.
    QList<TFigura> l(ImagemIcone::Quantidade);
    auto poe = [&l](int i, TFigura f) { l[i] = std::move(f); };
    using namespace ImagemIcone;
    // The library's own pictures are always drawn: they must tell the kinds apart.
    poe(Pasta, {nullptr, -1, [](QPainter &p) { pasta(p, false); }});
    poe(PastaAberta, {nullptr, -1, [](QPainter &p) { pasta(p, true); }});
    poe(FormatoQVM, {nullptr, -1, [](QPainter &p) { documento(p, QStringLiteral("M"), Laranja); }});
    poe(FormatoQVF, {nullptr, -1, [](QPainter &p) { documento(p, QStringLiteral("F"), Azul); }});
    poe(PacoteQVD, {nullptr, -1, [](QPainter &p) { documento(p, QStringLiteral("D"), Verde); }});
    poe(Tarefas, {nullptr, -1, relogio});
    poe(Tabela, {nullptr, -1, tabela});
    poe(Campo, {nullptr, -1, coluna});
    poe(Filtro, {nullptr, -1, funil});
    poe(Ordem, {nullptr, -1, ordem});
    poe(Sintese, {nullptr, -1, [](QPainter &p) { sigma(p, Azul); }});
    poe(CurvaABC, {nullptr, -1, curvaABC});
    poe(Grafico, {nullptr, -1, barras});
    // Relatorio and Usuario are the two entries here that may take an icon from the theme.
    poe(Relatorio, {"document-print-preview", -1, impressora});
    poe(Cubo, {nullptr, -1, cubo});
    poe(Usuario, {"system-users", -1, pessoa});
    return l;
}

// In the order of TfrmImage::NomesBotoes.
QList<TFigura> figurasBotoes()
{
    // Tied to NomesBotoes by position only: 15 entries for 15 names, so an insertion in one list
    // must be matched in the other. Each becomes a 32 x 16 icon.
    return {{"document-open", S::SP_DialogOpenButton, [](QPainter &p) { pasta(p, true); }},
            {"list-add", -1, [](QPainter &p) { mais(p, Verde); }},
            {"document-save", S::SP_DialogSaveButton, disquete},
            {"document-new", S::SP_FileIcon, folha},
            {"go-last", S::SP_MediaSkipForward, [](QPainter &p) { setaDupla(p, Verde); }},
            {"go-previous", S::SP_ArrowLeft, [](QPainter &p) { seta(p, 180, Azul); }},
            {"go-next", S::SP_ArrowRight, [](QPainter &p) { seta(p, 0, Azul); }},
            {"go-up", S::SP_ArrowUp, [](QPainter &p) { seta(p, -90, Azul); }},
            {"go-down", S::SP_ArrowDown, [](QPainter &p) { seta(p, 90, Azul); }},
            {nullptr, -1, barras},
            {nullptr, -1, pizza},
            {"go-first", S::SP_MediaSkipBackward, casa},
            {"dialog-password", -1, chave},
            {nullptr, -1, binoculos},
            {"document-edit", -1, lapis}};
}

// --- the wizard pictures, 137 x 118 ---

void fundoAssistente(QPainter &p, const QColor &cor)
{
    // A vertical gradient over the full 118-pixel height, from a pale tint of the colour at the
    // top to white at the bottom.
    QLinearGradient g(0, 0, 0, 118);
    g.setColorAt(0, cor.lighter(185));
    g.setColorAt(1, Qt::white);
    p.setPen(caneta(cor.lighter(140)));
    p.setBrush(g);
    // The 0.5 offset and the 136 x 117 size put the 1-wide border inside the 137 x 118 pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, 136, 117), 8, 8);
}

// A 16 x 16 drawing scaled up and placed at (x, y).
void grande(QPainter &p, qreal x, qreal y, qreal escala, const TDesenho &d)
{
    // save and restore keep the translation and scale local. For example, tabela at (10, 14) with
    // a scale of 3 fills 10 to 58 across and 14 to 62 down.
    p.save();
    p.translate(x, y);
    p.scale(escala, escala);
    d(p);
    p.restore();
}

void assistenteTabelas(QPainter &p)
{
    fundoAssistente(p, Azul);
    p.setPen(caneta(Cinza, 2));
    // The links are drawn before the tables so the tables cover the line ends.
    p.drawLine(QPointF(38, 40), QPointF(98, 40));
    p.drawLine(QPointF(38, 40), QPointF(68, 84));
    grande(p, 10, 14, 3, tabela);
    grande(p, 79, 14, 3, tabela);
    grande(p, 44, 64, 3, tabela);
}

void assistenteCampos(QPainter &p)
{
    fundoAssistente(p, Verde);
    for (int i = 0; i < 5; ++i) {
        // Five rows at y = 14, 33, 52, 71 and 90. Rows 1 and 3 stay unticked.
        const qreal y = 14 + i * 19;
        p.setPen(caneta(Contorno));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(18.5, y + 0.5, 13, 13));
        if (i != 1 && i != 3) {
            p.setPen(caneta(Verde, 2.5));
            p.drawPolyline(QPolygonF({{21, y + 7}, {24, y + 10.5}, {29, y + 3}}));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(i % 2 ? Cinza.lighter(150) : Azul);
        // The bar widths vary as 50 + (i * 23) % 40, giving 50, 73, 56, 79 and 62.
        p.drawRoundedRect(QRectF(40, y + 3, 50 + (i * 23) % 40, 8), 3, 3);
    }
}

void assistenteFiltros(QPainter &p)
{
    fundoAssistente(p, Laranja);
    const QColor cores[] = {Azul, Verde, Vermelho, Laranja, Cinza, Azul, Verde};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        p.setBrush(cores[i]);
        // Seven coloured dots on two alternating heights (8 and 16) above the funnel.
        p.drawEllipse(QRectF(22 + i * 13, 8 + (i % 2) * 8, 9, 9));
    }
    // At a scale of 4.5 the funnel spans about 72 units, roughly from x 39 to 97.
    grande(p, 32, 26, 4.5, funil);
    p.setBrush(Verde);
    // One dot below the funnel's spout, as the item that passes the filter.
    p.drawEllipse(QRectF(64, 100, 9, 9));
}

void assistenteOrdem(QPainter &p)
{
    fundoAssistente(p, Azul);
    const QColor cores[] = {Azul, Verde, Laranja, Vermelho, Azul.darker(120)};
    p.setPen(caneta(Contorno));
    for (int i = 0; i < 5; ++i) {
        p.setBrush(cores[i]);
        // Bars growing from 16 to 72 wide, each 19 units below the last.
        p.drawRect(QRectF(14.5, 12.5 + i * 19, 16 + i * 14, 13));
    }
    // Two downward arrows at a scale of 1.8, to the right of the bars.
    grande(p, 100, 22, 1.8, [](QPainter &q) { seta(q, 90, Verde); });
    grande(p, 100, 66, 1.8, [](QPainter &q) { seta(q, 90, Verde); });
}

void assistenteSintese(QPainter &p)
{
    fundoAssistente(p, Verde);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(i % 2 ? Cinza.lighter(150) : Cinza.lighter(120));
        // Six alternating grey rows as the source data, an arrow to the sum sign, and one blue
        // result row.
        p.drawRect(QRectF(10, 14 + i * 15, 48, 10));
    }
    grande(p, 58, 44, 1.6, [](QPainter &q) { seta(q, 0, Verde); });
    grande(p, 86, 28, 2.8, [](QPainter &q) { sigma(q, Azul); });
    p.setBrush(Azul);
    p.drawRect(QRectF(84, 84, 42, 12));
}

void assistenteABC(QPainter &p)
{
    fundoAssistente(p, Vermelho);
    p.setPen(caneta(Contorno));
    p.drawPolyline(QPolygonF({{14.5, 10}, {14.5, 104.5}, {128, 104.5}}));
    const qreal alturas[] = {78, 46, 28, 18, 12, 8, 6, 4};
    const QColor cores[] = {Vermelho, Vermelho, Laranja, Laranja, Laranja, Verde, Verde, Verde};
    for (int i = 0; i < 8; ++i) {
        p.setBrush(cores[i]);
        // Each bar stands on the axis at y = 104.5. The heights fall from 78 to 4, coloured by
        // class.
        p.drawRect(QRectF(18.5 + i * 13.5, 104.5 - alturas[i], 10, alturas[i]));
    }
    // The running total of the bars (the curve that gives the classes their limits).
    QPainterPath curva;
    // total = 78 + 46 + 28 + 18 + 12 + 8 + 6 + 4 = 200. Each point takes the running sum scaled to
    // 90 units, at the right edge of its bar. For example, after the first bar the point is (28.5,
    // 104.5 - 90 * 78 / 200) = (28.5, 69.4), and the last is (123, 14.5).
    qreal total = 0;
    for (qreal a : alturas)
        total += a;
    qreal soma = 0;
    curva.moveTo(18.5, 104.5);
    for (int i = 0; i < 8; ++i) {
        soma += alturas[i];
        curva.lineTo(28.5 + i * 13.5, 104.5 - 90 * soma / total);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(caneta(Azul, 2));
    p.drawPath(curva);
}

QPixmap assistente(void (*desenho)(QPainter &))
{
    // Every wizard scene is drawn on a transparent 137 x 118 canvas.
    QPixmap px = vazio(QSize(137, 118));
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    desenho(p);
    return px;
}

// The holder of the images, a child of the application object: the pixmaps go before the
// application does, and a new application object builds its own.
class TDonoImagens : public QObject
{
public:
    // The images are deleted with the holder, which the application object deletes among its
    // children.
    std::unique_ptr<const TfrmImage> Imagens;
};

// The object name by which Instancia finds the holder among the application's direct children.
const QString NomeDonoImagens = QStringLiteral("ombrix_imagens");
} // namespace

const TfrmImage &TfrmImage::Instancia()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Searches only direct children, and dynamic_cast rejects another object that happens to have
    // the same name. The application object must exist, since app is dereferenced.
    auto *dono = dynamic_cast<TDonoImagens *>(app->findChild<QObject *>(NomeDonoImagens, Qt::FindDirectChildrenOnly));
    if (!dono) {
        dono = new TDonoImagens;
        dono->setObjectName(NomeDonoImagens);
        // The images are built here, on the first call, before the holder is parented. Later calls
        // return the same object for as long as this application object lives.
        dono->Imagens.reset(new TfrmImage);
        dono->setParent(app);
    }
    return *dono->Imagens;
}

QStringList TfrmImage::NomesBotoes()
{
    // This order defines the indices of il_Botoes.
    return {QStringLiteral("ABRE"),     QStringLiteral("MAIS"),     QStringLiteral("SALVA"),   QStringLiteral("NOVO"),
            QStringLiteral("AVANCA"),   QStringLiteral("ESQUERDA"), QStringLiteral("DIREITA"), QStringLiteral("ACIMA"),
            QStringLiteral("ABAIXO"),   QStringLiteral("GRAFICO1"), QStringLiteral("GRAFICO2"), QStringLiteral("INICIO"),
            QStringLiteral("CHAVE"),    QStringLiteral("BINOCULOS"), QStringLiteral("EDITA")};
}

// An unknown or differently cased name gives indexOf -1, and value(-1) returns an empty QIcon.
QIcon TfrmImage::Botao(const QString &Nome) const { return il_Botoes.value(NomesBotoes().indexOf(Nome)); }

QIcon TfrmImage::Icone(int Imagem, int Selecionada) const
{
    // value gives an empty icon when Imagem is out of range. The selected picture is added only
    // when it differs from the normal one and is a valid index. For example, Icone(Pasta,
    // PastaAberta) shows a closed folder, and an open one while the item is selected.
    QIcon i = il_Icones.value(Imagem);
    if (!i.isNull() && Selecionada != Imagem && Selecionada >= 0 && Selecionada < il_Icones.size())
        i.addPixmap(il_Icones.at(Selecionada).pixmap(16, 16), QIcon::Selected);
    return i;
}

QIcon TfrmImage::ImagemBarra(int Indice) const
{
    // Every entry of il_ImagensAtivas is non-null, so a non-null result means Indice is in range.
    // The two lists have equal lengths, so at() on the disabled list is in range too.
    QIcon i = il_ImagensAtivas.value(Indice);
    if (!i.isNull())
        i.addPixmap(il_ImagesInativas.at(Indice).pixmap(16, 16), QIcon::Disabled);
    return i;
}

QPixmap TfrmImage::FundoSobre(const QSize &Tamanho)
{
    QPixmap px(Tamanho);
    px.fill(Qt::white);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    // A diagonal gradient from the top-left corner to the bottom-right.
    QLinearGradient g(0, 0, Tamanho.width(), Tamanho.height());
    g.setColorAt(0, Azul.lighter(190));
    g.setColorAt(1, Qt::white);
    p.fillRect(px.rect(), g);
    // A faint chart in the lower right corner, under the labels' text.
    const qreal base = Tamanho.height() - 12;
    const qreal alturas[] = {40, 64, 52, 88, 76, 110};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        QColor c = i % 2 ? Verde : Azul;
        c.setAlpha(45);
        p.setBrush(c);
        // Six bars 28 apart and 20 wide, from width - 190 to width - 30, standing 12 px above the
        // bottom. An alpha of 45 out of 255 keeps them faint.
        p.drawRect(QRectF(Tamanho.width() - 190 + i * 28, base - alturas[i], 20, alturas[i]));
    }
    return px;
}

TfrmImage::TfrmImage()
{
    // The active and inactive lists grow in the same loop, so index i matches in both. The grey
    // version is made from whatever pixmap won, whether from the theme, the style or the drawing.
    for (const TFigura &f : figurasAtivas()) {
        const QPixmap px = pinta(f, QSize(16, 16));
        il_ImagensAtivas << QIcon(px);
        il_ImagesInativas << QIcon(acinzentado(px));
    }
    for (const TFigura &f : figurasIcones())
        il_Icones << icone(f);
    for (const TFigura &f : figurasBotoes())
        il_Botoes << icone(f, QSize(32, 16));
    // Ascending levels 1 to 9 become indices 0 to 8, then descending ones 9 to 17. The lambda
    // captures nivel and crescente by value, so each icon keeps its own pair.
    for (bool crescente : {true, false})
        for (int nivel = 1; nivel <= 9; ++nivel)
            il_TituloGrid << icone({nullptr, -1, [nivel, crescente](QPainter &p) { nivelOrdem(p, nivel, crescente); }});
    // The order of the scenes is the order of il_ImageListWizard, which the help sheets rely on.
    for (auto desenho : {assistenteTabelas, assistenteCampos, assistenteFiltros, assistenteOrdem, assistenteSintese,
                         assistenteABC})
        il_ImageListWizard << assistente(desenho);
}

void ColocaImagensBarra(const QList<QAbstractButton *> &Botoes)
{
    const TfrmImage &imagens = TfrmImage::Instancia();
    // Only the first ten buttons (ImagemAtiva 0 to 9) get images; any later entries are ignored.
    for (int i = 0; i < Botoes.size() && i <= ImagemAtiva::Imprimir; ++i) {
        QAbstractButton *botao = Botoes.at(i);
        if (!botao)
            continue;
        botao->setIcon(imagens.ImagemBarra(i));
        botao->setIconSize(QSize(16, 16));
        // A text-only tool button would hide the new icon, so it switches to text beside icon.
        // Other styles are left as they are.
        if (auto *t = qobject_cast<QToolButton *>(botao); t && t->toolButtonStyle() == Qt::ToolButtonTextOnly)
            t->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}
