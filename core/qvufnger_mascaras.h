#pragma once
// Numeric masks of the dictionary's field types, colour names and the hatched image.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

// The edit picture (EditPicture true) or the display format for a number field with
// Decimais decimals of the dictionary type TipoCampo ("I" and "S" hold 5 digits, the
// others 22). MontaMascaraNumerica(false, 2, "F") is "###,###,###,###,###,##0.00".
QString MontaMascaraNumerica(bool EditPicture, int Decimais, const QString &TipoCampo);

// The Portuguese name of a colour value ($BBGGRR, red in the low byte); "" for others.
QString NomeCor(int Cor);

// An image of the rectangle's size filled with Fundo and crossed by diagonal lines in
// Linha, from (0, 8k) to (8k, 0) for k = 1, 2, ... while 8k <= width + 8.
QImage CriaImagemHachurada(const QRect &Retangulo, const QColor &Linha, const QColor &Fundo);
