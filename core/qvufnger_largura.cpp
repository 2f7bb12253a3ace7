// The width of a text on the screen, apart from the other text functions: it measures
// with the fonts of Qt Gui, which the programs without windows do not load.
#include "core/qvufnger_textos.h"

#include <QFontMetrics>

int LarguraTexto(const QFont &Fonte, const QString &Texto)
{
    return QFontMetrics(Fonte).horizontalAdvance(Texto);
}
