// The hatched image, apart from the masks: it draws with QPainter, and the programs
// without windows that use the masks do not load the Qt Gui library.
#include "core/qvufnger_mascaras.h"

#include <QPainter>

QImage CriaImagemHachurada(const QRect &Retangulo, const QColor &Linha, const QColor &Fundo)
{
    const int w = Retangulo.width();
    const int h = Retangulo.height();
    if (w <= 0 || h <= 0)
        return {};
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Fundo);
    QPainter p(&img);
    p.setPen(QPen(Linha, 0));
    for (int k = 1; 8 * k <= w + 8; ++k)
        p.drawLine(0, 8 * k, 8 * k, 0);
    p.end();
    return img;
}
