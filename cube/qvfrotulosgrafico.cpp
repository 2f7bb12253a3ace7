#include "cube/qvfrotulosgrafico.h"

#include <QChart>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

TRotulosGrafico::TRotulosGrafico(QChart *Chart) : QGraphicsItem(Chart), m_chart(Chart)
{
    setZValue(1000);
    m_fonte.setPointSizeF(8);
    QObject::connect(Chart, &QChart::plotAreaChanged, Chart, [this] { update(); });
}

void TRotulosGrafico::Defina(std::vector<TRotulo> Rotulos)
{
    prepareGeometryChange();
    m_rotulos = std::move(Rotulos);
    update();
}

QRectF TRotulosGrafico::boundingRect() const { return m_chart->rect(); }

std::vector<QRectF> TRotulosGrafico::Posicoes() const
{
    std::vector<QRectF> r;
    r.reserve(m_rotulos.size());
    const QFontMetricsF fm(m_fonte);
    const QRectF area = m_chart->plotArea().adjusted(-2, -fm.height() - 2, 2, 2);
    std::vector<QRectF> ocupados;
    for (const TRotulo &l : m_rotulos) {
        if (!l.Serie || l.Texto.isEmpty()) {
            r.emplace_back();
            continue;
        }
        const QPointF p = m_chart->mapToPosition(l.Ponto, l.Serie);
        const QSizeF t(fm.horizontalAdvance(l.Texto) + 2, fm.height());
        QRectF caixa;
        if (l.Horizontal)
            caixa = QRectF(l.Negativo ? p.x() - 3 - t.width() : p.x() + 3, p.y() - t.height() / 2, t.width(), t.height());
        else
            caixa = QRectF(p.x() - t.width() / 2, l.Negativo ? p.y() + 2 : p.y() - 2 - t.height(), t.width(), t.height());
        const bool cabe = area.contains(caixa) &&
                          std::none_of(ocupados.begin(), ocupados.end(), [&](const QRectF &o) { return o.intersects(caixa); });
        if (cabe)
            ocupados.push_back(caixa);
        r.push_back(cabe ? caixa : QRectF());
    }
    return r;
}

void TRotulosGrafico::paint(QPainter *Painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_rotulos.empty())
        return;
    const std::vector<QRectF> pos = Posicoes();
    Painter->setFont(m_fonte);
    Painter->setPen(QColor(32, 32, 32));
    for (size_t i = 0; i < pos.size(); ++i)
        if (!pos[i].isEmpty())
            Painter->drawText(pos[i], Qt::AlignCenter, m_rotulos[i].Texto);
}
