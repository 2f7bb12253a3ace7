#pragma once
// Value labels drawn over a chart, each text already formatted with the mask of its
// column: Qt's own labels round to six digits and put light text inside bars too narrow
// for it. A label sits beyond the end of its bar or above its point (left or below for
// negative values), in dark text, turned upright or inside the bar's end when it does not
// fit there; a label that fits nowhere without falling on one already drawn, or outside
// the plot area, is left out.
#include <QFont>
#include <QGraphicsItem>
#include <QPointF>
#include <QString>
#include <vector>

QT_BEGIN_NAMESPACE
class QAbstractSeries;
class QChart;
QT_END_NAMESPACE

class TRotulosGrafico : public QGraphicsItem
{
public:
    struct TRotulo {
        QAbstractSeries *Serie = nullptr;  // whose axes place the point
        QPointF Ponto;                     // in the series' values
        QString Texto;
        bool Horizontal = false;           // the value runs along x
        bool Negativo = false;
    };

    explicit TRotulosGrafico(QChart *Chart);

    void Defina(std::vector<TRotulo> Rotulos);
    void Limpe() { Defina({}); }
    const std::vector<TRotulo> &Rotulos() const { return m_rotulos; }

    // Where each label is drawn now (chart coordinates); empty rectangles for those left
    // out. Verticais (when given) tells the labels turned upright to fit a narrow bar.
    std::vector<QRectF> Posicoes(std::vector<bool> *Verticais = nullptr) const;

    QRectF boundingRect() const override;
    void paint(QPainter *Painter, const QStyleOptionGraphicsItem *Opcao, QWidget *Widget) override;

private:
    QChart *m_chart;
    std::vector<TRotulo> m_rotulos;
    QFont m_fonte;
};
