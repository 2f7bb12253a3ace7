/*
 * Converts between Windows-1252 bytes and Qt characters. One 32-entry table covers bytes 0x80 to
 * 0x9F, and every other byte has the character of the same value. Encoding looks each character up
 * in reverse, and a whole text fails at the first character that has no byte.
 */
#include "platform/xml/cp1252.h"

namespace {

// 0x80 to 0x9F.
constexpr char16_t Tabela80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

int ByteCp1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // This is a linear search over the 32 entries: a character found at index k is byte 0x80 + k.
    // Characters from 0x100 up that are not in the table give -1.
    for (int k = 0; k < 32; ++k)
        if (Tabela80[k] == u)
            return 0x80 + k;
    return -1;
}

QChar CaractereCp1252(uchar b)
{
    return (b >= 0x80 && b <= 0x9F) ? QChar(Tabela80[b - 0x80]) : QChar(b);
}

QString DecodeCp1252(QByteArrayView bytes)
{
    QString s(bytes.size(), Qt::Uninitialized);
    QChar *d = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = CaractereCp1252(uchar(bytes[i]));
    return s;
}

std::optional<QByteArray> CodifiqueCp1252(const QString &texto)
{
    QByteArray saida;
    saida.reserve(texto.size());
    for (const QChar c : texto) {
        const int b = ByteCp1252(c);
        if (b < 0)
            return std::nullopt;
        saida.append(char(b));
    }
    return saida;
}
