#include "platform/fmt/formatfloat.h"

#include <QByteArray>
#include <QList>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ombrix::fmt {

namespace {

constexpr int MaxOutput = 65536;  // bound for pathological masks
constexpr int MaxPrecision = 18;

// A value as decimal digits: 0.d1d2d3... x 10^exponent. `digits` has no
// trailing zeros; an empty `digits` is zero.
struct Decimal {
    bool negative = false;
    int exponent = 0;
    QByteArray digits;
};

// Rounds |value| to `precision` significant digits and to at most `decimals`
// digits after the decimal point, halves away from zero, working on the 18
// significant digits of the value's exact binary expansion.
Decimal toDecimal(double value, int precision, long long decimals)
{
    Decimal r;
    r.negative = std::signbit(value);
    if (value == 0.0 || !std::isfinite(value))
        return r;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    QByteArray digs;
    digs.append(buf[0]);
    int i = 2;
    while (buf[i] >= '0' && buf[i] <= '9')
        digs.append(buf[i++]);
    // buf[i] is 'e'
    r.exponent = std::atoi(buf + i + 1) + 1;

    if (precision < 1)
        precision = 1;
    if (precision > MaxPrecision)
        precision = MaxPrecision;
    long long n = r.exponent + decimals;
    if (n > precision)
        n = precision;
    if (n < 0) {
        r.exponent = 0;
        return r;
    }
    if (n < digs.size()) {
        const bool up = digs[int(n)] >= '5';
        digs.truncate(int(n));
        if (up) {
            int k = int(n) - 1;
            while (k >= 0 && digs[k] == '9') {
                digs[k] = '0';
                --k;
            }
            if (k < 0) {
                digs.prepend('1');
                ++r.exponent;
            } else {
                digs[k] = char(digs[k] + 1);
            }
        }
    }
    while (!digs.isEmpty() && digs.back() == '0')
        digs.chop(1);
    r.digits = digs;
    if (r.digits.isEmpty())
        r.exponent = 0;
    return r;
}

QString specialText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

struct Range {
    int begin;
    int end;
    bool empty() const { return begin >= end; }
};

QList<Range> splitSections(const QString &mask)
{
    QList<Range> out;
    int start = 0;
    const int n = int(mask.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = mask[i];
        if (c == u'\'' || c == u'"') {
            int j = i + 1;
            while (j < n && mask[j] != c)
                ++j;
            i = j;  // on the closing quote, or past the end
        } else if (c == u';') {
            out.append({start, i});
            start = i + 1;
        }
    }
    out.append({start, n});
    return out;
}

struct Layout {
    int digitCount = 0;
    int decimalIndex = -1;
    int firstDigit = 32767;
    int lastDigit = 0;
    bool thousands = false;
    bool scientific = false;
};

Layout scanSection(const QString &mask, Range s)
{
    Layout l;
    for (int i = s.begin; i < s.end; ++i) {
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
            if (i + 1 < s.end && (mask[i + 1] == u'+' || mask[i + 1] == u'-')) {
                l.scientific = true;
                i += 2;
                while (i < s.end && mask[i] == u'0')
                    ++i;
                --i;
            }
            break;
        case u'\'':
        case u'"': {
            int j = i + 1;
            while (j < s.end && mask[j] != c)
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
    return l;
}

// Lays the digits of `d` into the section, placeholder by placeholder.
class Writer
{
public:
    Writer(const QString &mask, Range s, const Layout &l, const Decimal &d, bool writeSign)
        : m_mask(mask), m_s(s), m_l(l), m_d(d), m_writeSign(writeSign)
    {
    }

    QString run()
    {
        if (m_writeSign)
            m_out += u'-';
        if (m_l.scientific) {
            m_digitPlace = m_l.decimalIndex;
            m_digitDelta = 0;
        } else {
            m_digitDelta = m_d.exponent - m_l.decimalIndex;
            m_digitPlace = m_digitDelta > 0 ? m_d.exponent : m_l.decimalIndex;
        }
        for (int i = m_s.begin; i < m_s.end && m_out.size() < MaxOutput; ++i) {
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
                while (j < m_s.end && m_mask[j] != c)
                    ++j;
                m_out += QStringView(m_mask).mid(i + 1, j - i - 1);
                i = j;
                break;
            }
            case u'e':
            case u'E':
                if (i + 1 < m_s.end && (m_mask[i + 1] == u'+' || m_mask[i + 1] == u'-')) {
                    const QChar sign = m_mask[i + 1];
                    i += 2;
                    int zeros = 0;
                    while (i < m_s.end && m_mask[i] == u'0') {
                        ++zeros;
                        ++i;
                    }
                    --i;
                    putExponent(c, sign, zeros);
                } else {
                    m_out += c;
                }
                break;
            default:
                m_out += c;
                break;
            }
        }
        return m_out;
    }

private:
    void writeDigit(char digit)
    {
        if (m_digitPlace == 0) {
            m_out += DecimalSeparator;
            m_out += QLatin1Char(digit);
            --m_digitPlace;
        } else {
            m_out += QLatin1Char(digit);
            --m_digitPlace;
            if (m_l.thousands && m_digitPlace > 1 && m_digitPlace % 3 == 0)
                m_out += ThousandSeparator;
        }
    }

    void addDigit()
    {
        if (m_digitIndex < m_d.digits.size()) {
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
        int exponent = m_d.digits.isEmpty() ? 0 : m_d.exponent - m_l.decimalIndex;
        m_out += e;
        if (exponent < 0) {
            m_out += u'-';
            exponent = -exponent;
        } else if (sign == u'+') {
            m_out += u'+';
        }
        if (zeros > 4)
            zeros = 4;
        m_out += QString::number(exponent).rightJustified(zeros, u'0');
    }

    const QString &m_mask;
    Range m_s;
    const Layout &m_l;
    const Decimal &m_d;
    bool m_writeSign;
    QString m_out;
    int m_digitPlace = 0;
    int m_digitDelta = 0;
    int m_digitIndex = 0;
};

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
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += u'-';
    const QString digits = QString::fromLatin1(d.digits);
    const int e = d.exponent;
    if (e <= precision && e >= -3) {
        if (e <= 0) {
            out += u'0';
            out += DecimalSeparator;
            out += QString(-e, u'0');
            out += digits;
        } else if (digits.size() <= e) {
            out += digits;
            out += QString(e - int(digits.size()), u'0');
        } else {
            out += digits.left(e);
            out += DecimalSeparator;
            out += digits.mid(e);
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += DecimalSeparator;
            out += digits.mid(1);
        }
        out += u'E';
        int x = e - 1;
        if (x < 0) {
            out += u'-';
            x = -x;
        }
        out += QString::number(x);
    }
    return out;
}

QString FormatFloat(const QString &mask, double value)
{
    if (!std::isfinite(value))
        return specialText(value);
    const QList<Range> sections = splitSections(mask);
    if (sections.isEmpty() || sections[0].empty())
        return FloatToStrGeneral(value, 15);

    int index = value == 0.0 ? 2 : (value < 0 ? 1 : 0);
    if (index >= sections.size() || sections[index].empty())
        index = 0;

    Layout layout = scanSection(mask, sections[index]);
    Decimal d;
    if (layout.scientific) {
        d = toDecimal(value, layout.digitCount, 9999);
    } else {
        d = toDecimal(value, MaxPrecision, layout.digitCount - layout.decimalIndex);
        if (d.exponent > MaxPrecision)
            return FloatToStrGeneral(value, 15);
    }
    if (d.digits.isEmpty()) {
        // Rounded (or exactly) zero: no minus sign, and the zero section when there is one.
        d.negative = false;
        if (index != 2 && sections.size() > 2 && !sections[2].empty()) {
            index = 2;
            layout = scanSection(mask, sections[index]);
        }
    }
    Writer w(mask, sections[index], layout, d, d.negative && index == 0);
    return w.run();
}

} // namespace ombrix::fmt
