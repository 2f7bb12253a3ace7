/*
 * Scrambles text into upper-case hexadecimal and back. Criptograr reads characters two at a time
 * as Windows-1252 codes through codigoAnsi, and bloco packs each pair into three hexadecimal
 * bytes. Descriptograr checks the text's shape, undoes the pair order and the permutation, and
 * rebuilds the characters with caractereAnsi. The forms that take Ok report a failure as an empty
 * result, and the one-argument forms wrap them and throw ECriptografia.
 */
#include "core/qvufnger_cripto.h"

#include "platform/xml/cp1252.h"

#include <array>

namespace {

// The two fixed rearrangements. Every program of the suite uses these same values and the
// stored scrambled texts depend on them: never change them.
//   Permutacao1[k]: which of the six decimal digits goes to position k.
//   OrdemPares[k]:  which of the three two-digit pairs is emitted k-th.
constexpr std::array<int, 6> Permutacao1{3, 0, 5, 1, 4, 2};
constexpr std::array<int, 3> OrdemPares{2, 0, 1};

const char *const DigitosHex = "0123456789ABCDEF";

// Worked example: codes 65 and 66 give the digits 0,6,5,0,6,6. The permutation turns them into
// 0,0,6,6,6,5, so the pairs are 00, 66 and 65. They are emitted in the order pair 2, pair 0, pair
// 1, which gives "410042". A pair never exceeds 99, so two hexadecimal digits always hold it.
QString bloco(int primeiro, int segundo, bool unico)
{
    // Six decimal digits: the two codes, or "000" and the single code.
    std::array<int, 6> d{};
    const int a = unico ? 0 : primeiro;
    const int b = unico ? primeiro : segundo;
    d[0] = a / 100, d[1] = a / 10 % 10, d[2] = a % 10;
    d[3] = b / 100, d[4] = b / 10 % 10, d[5] = b % 10;
    std::array<int, 6> p{};
    for (int k = 0; k < 6; ++k)
        p[size_t(k)] = d[size_t(Permutacao1[size_t(k)])];
    QString out;
    for (int k = 0; k < 3; ++k) {
        const int par = OrdemPares[size_t(k)];
        const int valor = p[size_t(2 * par)] * 10 + p[size_t(2 * par + 1)];
        out += QLatin1Char(DigitosHex[valor / 16]);
        out += QLatin1Char(DigitosHex[valor % 16]);
    }
    return out;
}

} // namespace

namespace ombrix::texto {

int codigoAnsi(QChar c)
{
    // A character with no Windows-1252 code becomes 0, and Criptograr refuses 0, so one test
    // covers both cases.
    const int b = ByteCp1252(c);
    return b < 0 ? 0 : b;
}

QChar caractereAnsi(int codigo)
{
    // Only the low byte counts, so 256 gives the same character as 0.
    return CaractereCp1252(uchar(codigo & 0xFF));
}

} // namespace ombrix::texto

ECriptografia::ECriptografia(const QString &mensagem)
    : ombrix::Erro(mensagem, ombrix::TipoErro::Criptografia)
{
}

int HexParaInteiro(const QString &Texto)
{
    auto valor = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return int(u - '0');
        if (u >= 'A' && u <= 'F')
            return int(u - 'A' + 10);
        return 0;
    };
    // A one-character text reads as its digit times 16, and an empty text reads as 0.
    if (Texto.size() < 2)
        return Texto.isEmpty() ? 0 : valor(Texto[0]) * 16;
    return valor(Texto[0]) * 16 + valor(Texto[1]);
}

QString Criptograr(const QString &Texto, bool *Ok)
{
    if (Ok)
        *Ok = false;
    QString out;
    // Each pair of characters, and a last single character, becomes six output characters.
    out.reserve((Texto.size() + 1) / 2 * 6);
    for (qsizetype i = 0; i < Texto.size(); i += 2) {
        const int a = ombrix::texto::codigoAnsi(Texto[i]);
        // Code 0 cannot round-trip. Descriptograr reads a first code of 0 as the mark of a single
        // last character and rejects a second code of 0.
        if (a == 0)
            return {};
        if (i + 1 < Texto.size()) {
            const int b = ombrix::texto::codigoAnsi(Texto[i + 1]);
            if (b == 0)
                return {};
            out += bloco(a, b, false);
        } else {
            out += bloco(a, 0, true);
        }
    }
    if (Ok)
        *Ok = true;
    return out;
}

QString Descriptograr(const QString &Texto, bool *Ok)
{
    if (Ok)
        *Ok = false;
    // An empty text passes these checks and decodes to an empty result with Ok true. Lower-case
    // digits fail the check below, so HexParaInteiro never meets them here.
    if (Texto.size() % 6 != 0)
        return {};
    for (QChar c : Texto) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return {};
    }
    QString out;
    for (qsizetype i = 0; i < Texto.size(); i += 6) {
        // Undo the pair order, then the permutation.
        std::array<int, 6> p{};
        for (int k = 0; k < 3; ++k) {
            const int valor = HexParaInteiro(Texto.mid(i + 2 * k, 2));
            // Two decimal digits never exceed 99, so a larger pair cannot come from bloco.
            if (valor > 99)
                return {};
            const int par = OrdemPares[size_t(k)];
            p[size_t(2 * par)] = valor / 10;
            p[size_t(2 * par + 1)] = valor % 10;
        }
        std::array<int, 6> d{};
        for (int k = 0; k < 6; ++k)
            d[size_t(Permutacao1[size_t(k)])] = p[size_t(k)];
        const int a = d[0] * 100 + d[1] * 10 + d[2];
        const int b = d[3] * 100 + d[4] * 10 + d[5];
        // A lone character is packed as "000" plus its code, so a first code of 0 marks it.
        if (a > 255 || b > 255 || b == 0)
            return {};
        if (a != 0) {
            out += ombrix::texto::caractereAnsi(a);
            out += ombrix::texto::caractereAnsi(b);
        } else {
            // A single character stands only at the end.
            if (i + 6 != Texto.size())
                return {};
            out += ombrix::texto::caractereAnsi(b);
        }
    }
    if (Ok)
        *Ok = true;
    return out;
}

QString Criptograr(const QString &Texto)
{
    bool ok = false;
    QString r = Criptograr(Texto, &ok);
    if (!ok)
        throw ECriptografia(QStringLiteral("O texto contém um caractere que não pode ser criptografado."));
    return r;
}

QString Descriptograr(const QString &Texto)
{
    bool ok = false;
    QString r = Descriptograr(Texto, &ok);
    if (!ok)
        throw ECriptografia(QStringLiteral("Texto criptografado inválido."));
    return r;
}
