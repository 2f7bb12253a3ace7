// The Qt font of a format's font text, apart from the reader of qvfv1.cpp: the programs
// without windows read formats and do not load the Qt Gui library.
#include "formats/qvfv1.h"

QFont FonteFormato::fonte() const
{
    QFont f(nome);
    if (tamanho > 0)
        f.setPointSize(tamanho);
    else if (tamanho < 0)
        f.setPixelSize(-tamanho);
    f.setBold(negrito);
    f.setItalic(italico);
    f.setUnderline(sublinhado);
    f.setStrikeOut(tachado);
    return f;
}
