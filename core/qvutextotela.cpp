/*
 * Caps screen texts at MaximoTextoTela characters, ending a cut text with an ellipsis.
 */
#include "core/qvutextotela.h"

QString TextoDeTela(const QString &Texto)
{
    if (Texto.size() <= MaximoTextoTela)
        return Texto;
    return Texto.left(MaximoTextoTela - 1) + QChar(0x2026);
}
