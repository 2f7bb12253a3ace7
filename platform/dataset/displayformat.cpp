#include "platform/dataset/displayformat.h"

#include <QLocale>
#include <cmath>

#if defined(OMBRIX_HAVE_FMT)
#include "platform/fmt/formatfloat.h"
#endif

namespace ombrix::dataset {

QString formatNumber(const QString &mask, double value)
{
#if defined(OMBRIX_HAVE_FMT)
    return ombrix::fmt::FormatFloat(mask, value);
#else
    return fallback::formatFloat(mask, value);
#endif
}

QString plainNumber(double value)
{
    QString s = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (s.contains(u'e') || s.contains(u'E')) {
        s = QString::number(value, 'f', 10);
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    s.replace(u'.', u',');
    return s;
}

QString plainDate(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
QString plainTime(const QTime &t) { return t.toString(QStringLiteral("HH:mm:ss")); }

QString plainDateTime(const QDate &d, const QTime &t)
{
    if (!t.isValid() || t.msecsSinceStartOfDay() == 0) return plainDate(d);
    return plainDate(d) + u' ' + plainTime(t);
}

namespace fallback {
// A small form of the Delphi number mask: sections "pos;neg;zero", '0' digit,
// '#' optional digit, '.' decimal point, ',' thousands, quoted or other text literal.
QString formatFloat(const QString &maskIn, double value)
{
    if (maskIn.isEmpty()) return plainNumber(value);
    QStringList sections;
    {
        QString cur;
        QChar quote;
        for (QChar c : maskIn) {
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                cur += c;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
                cur += c;
            } else if (c == u';') {
                sections << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        sections << cur;
    }
    QString mask = sections[0];
    bool negSection = false;
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        mask = sections[1];
        negSection = true;
    }
    // locate the digit placeholders
    int first = -1, last = -1, point = -1, zerosBefore = 0, zerosAfter = 0, digitsAfter = 0;
    bool thousands = false;
    QChar quote;
    for (int i = 0; i < mask.size(); ++i) {
        QChar c = mask[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') { quote = c; continue; }
        if (c == u'0' || c == u'#') {
            if (first < 0) first = i;
            last = i;
            if (point < 0) { if (c == u'0') ++zerosBefore; }
            else { ++digitsAfter; if (c == u'0') zerosAfter = digitsAfter; }
        } else if (c == u'.' && point < 0 && first >= 0) {
            point = i;
            last = i;
        } else if (c == u'.' && point < 0) {
            point = i;
            if (first < 0) first = i;
            last = i;
        } else if (c == u',' && first >= 0 && point < 0) {
            thousands = true;
            last = std::max(last, i);
        }
    }
    double av = std::fabs(value);
    QString number;
    if (first >= 0) {
        QString fixed = QString::number(av, 'f', digitsAfter);
        QString ip = fixed.section(u'.', 0, 0), fp = digitsAfter > 0 ? fixed.section(u'.', 1, 1) : QString();
        while (fp.size() > zerosAfter && fp.endsWith(u'0')) fp.chop(1);
        if (ip == u"0" && zerosBefore == 0) ip.clear();
        while (ip.size() < zerosBefore) ip.prepend(u'0');
        if (thousands) {
            for (int k = ip.size() - 3; k > 0; k -= 3) ip.insert(k, u'.');
        }
        number = ip;
        if (!fp.isEmpty()) number += u',' + fp;
        bool isZero = QString(number).remove(u'0').remove(u'.').remove(u',').isEmpty();
        if (value < 0 && !negSection && !isZero) number.prepend(u'-');
    }
    // literals around the number
    QString out;
    quote = QChar();
    for (int i = 0; i < mask.size(); ++i) {
        QChar c = mask[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') { quote = c; continue; }
        if (first >= 0 && i == first) out += number;
        if (first >= 0 && i >= first && i <= last) continue;
        out += c;
    }
    return out;
}
} // namespace fallback

QString formatDateTime(const QString &mask, const QDate &d, const QTime &t)
{
    if (mask.isEmpty()) return plainDateTime(d, t);
    QString out;
    int i = 0;
    bool afterHour = false;
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < mask.size() && mask[i + n].toLower() == c) ++n;
        return n;
    };
    while (i < mask.size()) {
        QChar c = mask[i].toLower();
        if (mask[i] == u'"' || mask[i] == u'\'') {
            QChar q = mask[i++];
            while (i < mask.size() && mask[i] != q) out += mask[i++];
            ++i;
            continue;
        }
        int n = run(c);
        if (c == u'd' && n > 0) {
            out += n >= 2 ? QString::asprintf("%02d", d.day()) : QString::number(d.day());
            afterHour = false;
        } else if (c == u'm' && n > 0) {
            if (afterHour) out += n >= 2 ? QString::asprintf("%02d", t.minute()) : QString::number(t.minute());
            else out += n >= 2 ? QString::asprintf("%02d", d.month()) : QString::number(d.month());
            afterHour = false;
        } else if (c == u'y' && n > 0) {
            out += n >= 3 ? QString::asprintf("%04d", d.year()) : QString::asprintf("%02d", d.year() % 100);
        } else if (c == u'h' && n > 0) {
            out += n >= 2 ? QString::asprintf("%02d", t.hour()) : QString::number(t.hour());
            afterHour = true;
        } else if (c == u'n' && n > 0) {
            out += n >= 2 ? QString::asprintf("%02d", t.minute()) : QString::number(t.minute());
        } else if (c == u's' && n > 0) {
            out += n >= 2 ? QString::asprintf("%02d", t.second()) : QString::number(t.second());
        } else {
            out += mask[i];
            n = 1;
        }
        i += n;
    }
    return out;
}

} // namespace ombrix::dataset
