/*
 * Builds the text masks for number fields and names colour values. MontaMascaraNumerica takes the
 * integer digit count from the field type's size minus the decimals. It then writes either an edit
 * picture made of numbered digit groups or a display format. NomeCor maps a fixed set of $BBGGRR
 * values to names.
 */
#include "core/qvufnger_mascaras.h"

QString MontaMascaraNumerica(bool EditPicture, int Decimais, const QString &TipoCampo)
{
    const int total = (TipoCampo == QLatin1String("I") || TipoCampo == QLatin1String("S")) ? 5 : 22;
    const int n = Decimais;
    // One digit position is kept for the decimal separator when there are decimals.
    int g = total - n;
    if (n > 0)
        --g;

    // Replaces a closing "," by "}"; when nothing was listed the group is closed as is.
    const auto fechaGrupo = [](QString &r) {
        if (r.endsWith(QLatin1Char(',')))
            r.chop(1);
        r += QLatin1Char('}');
    };

    QString r;
    // With EditPicture true, Decimais 2 and type "I", g = 5 - 2 - 1 = 2, which gives
    // "{[+,-]*2#,*1#}[;,{*2#,*1#}]".
    if (EditPicture) {
        r = QStringLiteral("{[+,-]");
        for (int k = g; k >= 1; --k)
            r += QLatin1Char('*') + QString::number(k) + QLatin1String("#,");
        fechaGrupo(r);
        if (n > 0) {
            r += QLatin1String("[;,{");
            for (int j = n; j >= 1; --j)
                r += QLatin1Char('*') + QString::number(j) + QLatin1String("#,");
            fechaGrupo(r);
            r += QLatin1Char(']');
        }
        return r;
    }

    const int q = g / 3;
    const int p = q % 3;
    if (p >= 1)
        r = QString(p, QLatin1Char('#')) + QLatin1Char(',');
    for (int k = 0; k < q; ++k)
        r += QLatin1String("###,");
    r.chop(2);
    r += QLatin1Char('0');
    // The decimals are all written as fixed zeros after a point.
    if (n > 0)
        r += QLatin1Char('.') + QString(n, QLatin1Char('0'));
    return r;
}

QString NomeCor(int Cor)
{
    // An unknown value, including any with bits above the low 24, falls to the default empty name.
    switch (Cor) {
    case 0x000000: return QStringLiteral("Preto");
    case 0x000080: return QStringLiteral("Marron");
    case 0x008000: return QStringLiteral("Verde");
    case 0x008080: return QStringLiteral("Verde Oliva");
    case 0x800000: return QStringLiteral("Azul Escuro");
    case 0x800080: return QStringLiteral("Roxo");
    case 0x808000: return QStringLiteral("Verde Mar");
    case 0x808080: return QStringLiteral("Cinza Escuro");
    case 0xC0C0C0: return QStringLiteral("Cinza Claro");
    case 0xA4A0A0: return QStringLiteral("Cinza Médio");
    case 0x0000FF: return QStringLiteral("Vermelho");
    case 0x00FF00: return QStringLiteral("Verde Limão");
    case 0x00FFFF: return QStringLiteral("Amarelo");
    case 0xFF0000: return QStringLiteral("Azul");
    case 0xFF00FF: return QStringLiteral("Rosa");
    case 0xFFFF00: return QStringLiteral("Azul-Piscina");
    case 0xFFFFFF: return QStringLiteral("Branco");
    case 0xC0DCC0: return QStringLiteral("Verde Dinheiro");
    case 0xF0CAA6: return QStringLiteral("Azul-Céu");
    case 0xF0FBFF: return QStringLiteral("Creme");
    default: return {};
    }
}
