#include "platform/fmt/formatfloat.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace ombrix::fmt {

namespace {

constexpr int MaxOutput = 65536;  // bound for pathological masks
constexpr int MaxPrecision = 18;
// An exact decimal text keeps up to 38 significant digits (a server's NUMERIC of 38 digits,
// a calculated column's exact decimal): a double has 18 at most.
constexpr int MaxDecimalDigits = 38;

// A value as decimal digits: 0.d1d2d3... x 10^exponent. `digits` has no
// trailing zeros; no digits is zero.
struct Decimal {
    bool negative = false;
    int exponent = 0;
    int count = 0;                       // digits in use
    char digits[MaxDecimalDigits + 4] = {};  // at most 38 (18 of a double), one more after a carry
    bool empty() const { return count == 0; }
};

// Rounds the `n` digits already in r (r.exponent set) to `precision` significant
// digits (at most `cap`) and to at most `decimals` digits after the decimal point, halves
// away from zero.
Decimal roundDigits(Decimal r, int n, int precision, long long decimals, int cap = MaxPrecision)
{
    char *digs = r.digits;
    if (precision < 1)
        precision = 1;
    if (precision > cap)
        precision = cap;
    long long corte = r.exponent + decimals;
    if (corte > precision)
        corte = precision;
    if (corte < 0) {
        r.exponent = 0;
        return r;
    }
    if (corte < n) {
        const bool up = digs[corte] >= '5';
        n = int(corte);
        if (up) {
            int k = n - 1;
            while (k >= 0 && digs[k] == '9') {
                digs[k] = '0';
                --k;
            }
            if (k < 0) {
                std::memmove(digs + 1, digs, size_t(n));
                digs[0] = '1';
                ++n;
                ++r.exponent;
            } else {
                digs[k] = char(digs[k] + 1);
            }
        }
    }
    while (n > 0 && digs[n - 1] == '0')
        --n;
    r.count = n;
    if (n == 0)
        r.exponent = 0;
    return r;
}

// The 18 significant digits of value's exact binary expansion, unrounded into r (its sign
// and exponent set); their count, none for zero (and for what is no number).
int binaryDigits(double value, Decimal &r)
{
    r = Decimal();
    r.negative = std::signbit(value);
    if (value == 0.0 || !std::isfinite(value))
        return 0;
    // "d.ddddddddddddddddde+xx": the exact expansion rounded to 18 digits, as "%.17e" prints it
    char buf[64];
    const char *fim = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17).ptr;
    char *digs = r.digits;
    int n = 0;
    digs[n++] = buf[0];
    const char *p = buf + 2;
    while (p < fim && *p >= '0' && *p <= '9')
        digs[n++] = *p++;
    // *p is 'e'
    ++p;
    const bool expNegativo = p < fim && *p == '-';
    if (p < fim && (*p == '-' || *p == '+'))
        ++p;
    int e = 0;
    for (; p < fim; ++p)
        e = e * 10 + (*p - '0');
    r.exponent = (expNegativo ? -e : e) + 1;
    return n;
}

// Rounds |value| as roundDigits does, working on the 18 significant digits of the
// value's exact binary expansion.
Decimal toDecimal(double value, int precision, long long decimals)
{
    Decimal r;
    const int n = binaryDigits(value, r);
    return n ? roundDigits(r, n, precision, decimals) : r;
}

// The digits of an exact decimal text ("-826.905", "0,10"; sign, digits, one point or
// comma): its first 39 significant digits, enough to round at the 38th exactly. False
// for anything else.
bool textDigits(QStringView text, Decimal &r, int &n)
{
    r = Decimal();
    n = 0;
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        r.negative = text[i++] == u'-';
    bool point = false, any = false;
    int intDigits = 0, leadingFractionZeros = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.' || c == u',') {
            if (point)
                return false;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        any = true;
        if (n == 0 && c == u'0') {
            if (point)
                ++leadingFractionZeros;
            continue;
        }
        if (!point)
            ++intDigits;
        if (n < MaxDecimalDigits + 1)
            r.digits[n++] = char(c);
    }
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (!any || i != text.size())
        return false;
    r.exponent = intDigits > 0 ? intDigits : -leadingFractionZeros;
    if (n == 0)
        r.exponent = 0;
    return true;
}

QString specialText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

using Section = NumberMask::Section;

// The sections of a mask split at ";" outside quotes: the first three in `out`, and
// how many there are (counted up to three).
int splitSections(const QString &mask, Section out[3])
{
    int count = 0;
    int start = 0;
    const int n = int(mask.size());
    auto add = [&](int end) {
        if (count < 3) {
            out[count].begin = start;
            out[count].end = end;
            ++count;
        }
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = mask[i];
        if (c == u'\'' || c == u'"') {
            int j = i + 1;
            while (j < n && mask[j] != c)
                ++j;
            i = j;  // on the closing quote, or past the end
        } else if (c == u';') {
            add(i);
            start = i + 1;
        }
    }
    add(n);
    return count;
}

void scanSection(const QString &mask, Section &l)
{
    for (int i = l.begin; i < l.end; ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        case u'#':
            ++l.digitCount;
            break;
        case u'0':
            if (l.digitCount < l.firstDigit)
                l.firstDigit = l.digitCount;
            ++l.digitCount;
            l.lastDigit = l.digitCount;
            break;
        case u'.':
            if (l.decimalIndex == -1)
                l.decimalIndex = l.digitCount;
            break;
        case u',':
            l.thousands = true;
            break;
        case u'e':
        case u'E':
            if (i + 1 < l.end && (mask[i + 1] == u'+' || mask[i + 1] == u'-')) {
                l.scientific = true;
                i += 2;
                while (i < l.end && mask[i] == u'0')
                    ++i;
                --i;
            }
            break;
        case u'\'':
        case u'"': {
            int j = i + 1;
            while (j < l.end && mask[j] != c)
                ++j;
            i = j;
            break;
        }
        default:
            break;
        }
    }
    if (l.decimalIndex == -1)
        l.decimalIndex = l.digitCount;
    l.lastDigit = l.decimalIndex - l.lastDigit;
    if (l.lastDigit > 0)
        l.lastDigit = 0;
    l.firstDigit = l.decimalIndex - l.firstDigit;
    if (l.firstDigit < 0)
        l.firstDigit = 0;
}

// Lays the digits of `d` into the section, placeholder by placeholder.
class Writer
{
public:
    Writer(const QString &mask, const Section &l, const Decimal &d, bool writeSign)
        : m_mask(mask), m_l(l), m_d(d), m_writeSign(writeSign)
    {
    }

    QString run()
    {
        if (m_writeSign)
            put(u'-');
        if (m_l.scientific) {
            m_digitPlace = m_l.decimalIndex;
            m_digitDelta = 0;
        } else {
            m_digitDelta = m_d.exponent - m_l.decimalIndex;
            m_digitPlace = m_digitDelta > 0 ? m_d.exponent : m_l.decimalIndex;
        }
        for (int i = m_l.begin; i < m_l.end && m_out.size() < MaxOutput; ++i) {
            const QChar c = m_mask[i];
            switch (c.unicode()) {
            case u'#':
            case u'0':
                putFmtDigit();
                break;
            case u'.':
            case u',':
                break;
            case u'\'':
            case u'"': {
                int j = i + 1;
                while (j < m_l.end && m_mask[j] != c)
                    ++j;
                m_out.append(reinterpret_cast<const char16_t *>(m_mask.constData()) + i + 1, j - i - 1);
                i = j;
                break;
            }
            case u'e':
            case u'E':
                if (i + 1 < m_l.end && (m_mask[i + 1] == u'+' || m_mask[i + 1] == u'-')) {
                    const QChar sign = m_mask[i + 1];
                    i += 2;
                    int zeros = 0;
                    while (i < m_l.end && m_mask[i] == u'0') {
                        ++zeros;
                        ++i;
                    }
                    --i;
                    putExponent(c, sign, zeros);
                } else {
                    put(c.unicode());
                }
                break;
            default:
                put(c.unicode());
                break;
            }
        }
        return QString(reinterpret_cast<const QChar *>(m_out.constData()), m_out.size());
    }

private:
    void put(char16_t c) { m_out.append(c); }

    void writeDigit(char digit)
    {
        if (m_digitPlace == 0) {
            put(DecimalSeparator.unicode());
            put(char16_t(digit));
            --m_digitPlace;
        } else {
            put(char16_t(digit));
            --m_digitPlace;
            if (m_l.thousands && m_digitPlace > 1 && m_digitPlace % 3 == 0)
                put(ThousandSeparator.unicode());
        }
    }

    void addDigit()
    {
        if (m_digitIndex < m_d.count) {
            writeDigit(m_d.digits[m_digitIndex++]);
        } else if (m_digitPlace <= m_l.lastDigit) {
            --m_digitPlace;
        } else {
            writeDigit('0');
        }
    }

    void putFmtDigit()
    {
        if (m_digitDelta < 0) {
            ++m_digitDelta;
            if (m_digitPlace <= m_l.firstDigit)
                writeDigit('0');
            else
                --m_digitPlace;
        } else {
            while (m_digitDelta > 0 && m_out.size() < MaxOutput) {
                addDigit();
                --m_digitDelta;
            }
            addDigit();
        }
    }

    void putExponent(QChar e, QChar sign, int zeros)
    {
        int exponent = m_d.empty() ? 0 : m_d.exponent - m_l.decimalIndex;
        put(e.unicode());
        if (exponent < 0) {
            put(u'-');
            exponent = -exponent;
        } else if (sign == u'+') {
            put(u'+');
        }
        if (zeros > 4)
            zeros = 4;
        char t[16];
        const int n = int(std::to_chars(t, t + sizeof t, exponent).ptr - t);
        for (int k = n; k < zeros; ++k)
            put(u'0');
        for (int k = 0; k < n; ++k)
            put(char16_t(t[k]));
    }

    const QString &m_mask;
    const Section &m_l;
    const Decimal &m_d;
    bool m_writeSign;
    QVarLengthArray<char16_t, 64> m_out;
    int m_digitPlace = 0;
    int m_digitDelta = 0;
    int m_digitIndex = 0;
};

// The unrounded digits of a value (n of them, none for zero) laid out by a mask's
// sections: the section of the value's sign, rounded to it, to at most `precision`
// significant digits. Approx stands for the value where the general format takes over (an
// empty mask, too many integer digits).
QString layDigits(const QString &mask, const Section *sections, int count, Decimal digits, int n, double approx,
                  int precision)
{
    if (sections[0].empty())
        return FloatToStrGeneral(approx, 15);

    int index = n == 0 ? 2 : (digits.negative ? 1 : 0);
    if (index >= count || sections[index].empty())
        index = 0;

    Decimal d;
    const Section *layout = &sections[index];
    if (layout->scientific) {
        d = roundDigits(digits, n, layout->digitCount, 9999, precision);
    } else {
        d = roundDigits(digits, n, precision, layout->digitCount - layout->decimalIndex, precision);
        if (d.exponent > precision)
            return FloatToStrGeneral(approx, 15);
    }
    if (d.empty()) {
        // Rounded (or exactly) zero: no minus sign, and the zero section when there is one.
        d.negative = false;
        if (index != 2 && count > 2 && !sections[2].empty()) {
            index = 2;
            layout = &sections[index];
        }
    }
    Writer w(mask, *layout, d, d.negative && index == 0);
    return w.run();
}

} // namespace

QString FloatToStrGeneral(double value, int precision)
{
    if (!std::isfinite(value))
        return specialText(value);
    if (precision < 1)
        precision = 1;
    if (precision > MaxPrecision)
        precision = MaxPrecision;
    const Decimal d = toDecimal(value, precision, 9999);
    if (d.empty())
        return QStringLiteral("0");
    // at most a sign, "0," and three zeros before 18 digits, or 18 digits and zeros up
    // to the precision, or one digit, "," 17 digits, "E-" and three
    char out[64];
    int n = 0;
    if (d.negative)
        out[n++] = '-';
    const char *digits = d.digits;
    const int count = d.count;
    const int e = d.exponent;
    if (e <= precision && e >= -3) {
        if (e <= 0) {
            out[n++] = '0';
            out[n++] = char(DecimalSeparator.unicode());
            for (int k = 0; k < -e; ++k)
                out[n++] = '0';
            std::memcpy(out + n, digits, size_t(count));
            n += count;
        } else if (count <= e) {
            std::memcpy(out + n, digits, size_t(count));
            n += count;
            for (int k = count; k < e; ++k)
                out[n++] = '0';
        } else {
            std::memcpy(out + n, digits, size_t(e));
            n += e;
            out[n++] = char(DecimalSeparator.unicode());
            std::memcpy(out + n, digits + e, size_t(count - e));
            n += count - e;
        }
    } else {
        out[n++] = digits[0];
        if (count > 1) {
            out[n++] = char(DecimalSeparator.unicode());
            std::memcpy(out + n, digits + 1, size_t(count - 1));
            n += count - 1;
        }
        out[n++] = 'E';
        int x = e - 1;
        if (x < 0) {
            out[n++] = '-';
            x = -x;
        }
        n = int(std::to_chars(out + n, out + sizeof out, x).ptr - out);
    }
    return QString::fromLatin1(out, n);
}

NumberMask::NumberMask(const QString &mask) : m_mask(mask)
{
    m_count = splitSections(m_mask, m_sections);
    for (int i = 0; i < m_count; ++i)
        scanSection(m_mask, m_sections[i]);
}

QString NumberMask::format(double value) const
{
    if (!std::isfinite(value))
        return specialText(value);
    Decimal digits;
    const int n = binaryDigits(value, digits);
    return layDigits(m_mask, m_sections, m_count, digits, n, value, MaxPrecision);
}

QString NumberMask::formatDecimal(QStringView text) const
{
    Decimal digits;
    int n = 0;
    const double approx = text.toString().replace(u',', u'.').toDouble();
    if (!textDigits(text, digits, n))
        return format(approx);
    return layDigits(m_mask, m_sections, m_count, digits, n, approx, MaxDecimalDigits);
}

QString FormatDecimal(const QString &mask, QStringView decimalText)
{
    return NumberMask(mask).formatDecimal(decimalText);
}

QString FormatFloat(const QString &mask, double value)
{
    return NumberMask(mask).format(value);
}

namespace {

// Rounds the decimal digits d[0..n) to their first `keep` digits, halves away from zero;
// a carry out of the first digit makes the result "1" and raises the exponent by one.
// Returns the number of digits kept (0 when none is left).
int roundDigits(char *d, int n, int keep, int &exponent)
{
    if (keep >= n)
        return n;
    if (keep < 0)
        return 0;
    const bool up = d[keep] >= '5';
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d[i] == '9')
            d[i--] = '0';
        if (i >= 0) {
            ++d[i];
        } else {
            d[0] = '1';
            ++exponent;
            keep = 1;  // the rest are zeros
        }
    }
    return keep;
}

} // namespace

// Rounds on the value taken to 15 significant digits, as spreadsheets take it (not on the
// shortest digits that read back): 794.15 * 0.3 gives 238.25, 1698.3 / 20 gives 84.92, and
// digits past the 15th are dropped even when `decimals` reaches them (0.1 + 0.2 is 0.3).
double RoundDecimals(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0.0 || decimals < 0)
        return value;
    // The shortest digits that read back as this double: d.ddd...e±x.
    char buf[64];
    const char *fim = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific).ptr;
    const char *e = std::find(static_cast<const char *>(buf), fim, 'e');
    int expoente = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), fim, expoente);
    char digitos[32];
    int n = 0;
    for (const char *p = buf; p < e && n < int(sizeof digitos); ++p)
        if (*p >= '0' && *p <= '9')
            digitos[n++] = *p;
    // The value as a decimal of 15 significant digits, as spreadsheets take it: a result
    // of decimal arithmetic carried out in binary lies within a few units of its 17th
    // digit, so 794.15 * 0.3 (238.24499999999998) is 238.245.
    n = roundDigits(digitos, n, 15, expoente);
    // The first digit stands at 10^expoente; the digits kept reach 10^-decimals.
    const long long manter = (long long)expoente + 1 + decimals;
    if (manter < 0)
        return 0.0;
    const int k = manter >= n ? n : roundDigits(digitos, n, int(manter), expoente);
    if (k == 0)
        return 0.0;
    // The digits kept are an integer times 10^(expoente - k + 1).
    char texto[48];
    std::memcpy(texto, digitos, size_t(k));
    texto[k] = 'e';
    const char *fimTexto = std::to_chars(texto + k + 1, texto + sizeof texto, expoente - k + 1).ptr;
    double r = 0.0;
    std::from_chars(texto, fimTexto, r);
    return value < 0 ? -r : r;
}

} // namespace ombrix::fmt
