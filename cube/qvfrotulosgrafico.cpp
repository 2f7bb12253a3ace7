/*
 * Places and paints the chart's value labels. Defina stores the labels, and paint asks Posicoes
 * for one box per label and draws each non-empty box, either level or rotated. Posicoes tries each
 * label's candidate boxes in order and keeps the first one that lies inside the widened plot area
 * and overlaps no box already taken, so earlier labels win over later ones. Boxes are worked out
 * again on every paint from the chart's current mapping, so a resize or an axis change only needs
 * the repaint that the plotAreaChanged connection asks for.
 */
#include "cube/qvfrotulosgrafico.h"

#include <QChart>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

TRotulosGrafico::TRotulosGrafico(QChart *Chart) : QGraphicsItem(Chart), m_chart(Chart)
{
    // Drawn above the series and the chart's own items, so bars do not hide the labels.
    setZValue(1000);
    m_fonte.setPointSizeF(8);
    QObject::connect(Chart, &QChart::plotAreaChanged, Chart, [this] { update(); });
}

void TRotulosGrafico::Defina(std::vector<TRotulo> Rotulos)
{
    // Must come before the change so the scene drops its cached geometry for the old labels.
    prepareGeometryChange();
    m_rotulos = std::move(Rotulos);
    update();
}

// Covers the whole chart, so every candidate box is repainted wherever it lands.
QRectF TRotulosGrafico::boundingRect() const { return m_chart->rect(); }

std::vector<QRectF> TRotulosGrafico::Posicoes(std::vector<bool> *Verticais) const
{
    std::vector<QRectF> r;
    r.reserve(m_rotulos.size());
    if (Verticais)
        Verticais->assign(m_rotulos.size(), false);
    const QFontMetricsF fm(m_fonte);
    // The plot area grown by 2 pixels on each side and by one text height more at the top, so a
    // label above the tallest bar still fits.
    const QRectF area = m_chart->plotArea().adjusted(-2, -fm.height() - 2, 2, 2);
    std::vector<QRectF> ocupados;
    for (size_t i = 0; i < m_rotulos.size(); ++i) {
        const TRotulo &l = m_rotulos[i];
        // A label without a series or text keeps its slot as an empty rectangle, so indexes stay
        // aligned with Rotulos().
        if (!l.Serie || l.Texto.isEmpty()) {
            r.emplace_back();
            continue;
        }
        const QPointF p = m_chart->mapToPosition(l.Ponto, l.Serie);
        const double w = fm.horizontalAdvance(l.Texto) + 2, h = fm.height();
        // Where it may go, best first: beyond the end of its bar (or above its point);
        // for a vertical value also turned upright, which fits over narrow bars; then
        // inside the bar's end.
        struct TLugar {
            QRectF Caixa;
            bool Vertical = false;
        };
        std::vector<TLugar> lugares;
        if (l.Horizontal) {
            // For a horizontal value, the box beyond the bar's end is tried first, then the box
            // just inside it. For example, a 40-pixel text at x=100 with a positive value tries x
            // 103..143 first, then 57..97.
            lugares.push_back({QRectF(l.Negativo ? p.x() - 3 - w : p.x() + 3, p.y() - h / 2, w, h)});
            lugares.push_back({QRectF(l.Negativo ? p.x() + 3 : p.x() - 3 - w, p.y() - h / 2, w, h)});
        } else {
            // For a vertical value the order is: level above the end, upright above the end, level
            // inside the end, upright inside the end. Upright boxes are one text height wide and
            // one text width tall. Negative values mirror this below the end.
            lugares.push_back({QRectF(p.x() - w / 2, l.Negativo ? p.y() + 2 : p.y() - 2 - h, w, h)});
            lugares.push_back({QRectF(p.x() - h / 2, l.Negativo ? p.y() + 2 : p.y() - 2 - w, h, w), true});
            lugares.push_back({QRectF(p.x() - w / 2, l.Negativo ? p.y() - 2 - h : p.y() + 2, w, h)});
            lugares.push_back({QRectF(p.x() - h / 2, l.Negativo ? p.y() - 2 - w : p.y() + 2, h, w), true});
        }
        QRectF escolhida;
        for (const TLugar &lugar : lugares) {
            const bool cabe = area.contains(lugar.Caixa) &&
                              std::none_of(ocupados.begin(), ocupados.end(),
                                           [&](const QRectF &o) { return o.intersects(lugar.Caixa); });
            if (cabe) {
                escolhida = lugar.Caixa;
                if (Verticais)
                    (*Verticais)[i] = lugar.Vertical;
                break;
            }
        }
        // A label that is left out keeps an empty box and takes no room, so later labels may use
        // its place.
        if (!escolhida.isEmpty())
            ocupados.push_back(escolhida);
        r.push_back(escolhida);
    }
    return r;
}

void TRotulosGrafico::paint(QPainter *Painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_rotulos.empty())
        return;
    std::vector<bool> verticais;
    const std::vector<QRectF> pos = Posicoes(&verticais);
    Painter->setFont(m_fonte);
    Painter->setPen(QColor(32, 32, 32));
    for (size_t i = 0; i < pos.size(); ++i) {
        if (pos[i].isEmpty())
            continue;
        if (!verticais[i]) {
            Painter->drawText(pos[i], Qt::AlignCenter, m_rotulos[i].Texto);
            continue;
        }
        // Upright: read from the bottom up.
        Painter->save();
        Painter->translate(pos[i].center());
        Painter->rotate(-90);
        // After the -90 degree turn the axes swap, so the text is laid out in a box centred on the
        // origin whose width and height are the upright slot's height and width.
        const QRectF caixa(-pos[i].height() / 2, -pos[i].width() / 2, pos[i].height(), pos[i].width());
        Painter->drawText(caixa, Qt::AlignCenter, m_rotulos[i].Texto);
        Painter->restore();
    }
}
