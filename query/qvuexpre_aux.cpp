/*
 * Converts date, time and date-time texts into day serials. scanDate reads up to three numbers
 * joined by the date separator as day, month and optional year; scanTime reads hours, minutes,
 * optional seconds with a fraction, and an optional am/pm marker, giving a fraction of a day. Both
 * advance a shared cursor `i`. Each public function then requires atEnd, so trailing text other
 * than blanks fails. TextToDateTime accepts an optional time after the date.
 */
#include "query/qvuexpre_aux.h"

#include "platform/fmt/formatfloat.h"

#include <QList>

namespace ombrix::query::aux {

namespace {

// Reads an unsigned decimal number at text[i]; false when there is none.
bool readNumber(QStringView text, int &i, int &value, int &length)
{
    const int start = i;
    qint64 v = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        v = v * 10 + (text[i].unicode() - u'0');
        // Any run above 1000000 fails the whole conversion; the cap also keeps `v` inside int
        // range before the cast.
        if (v > 1000000)
            return false;
        ++i;
    }
    length = i - start;
    value = int(v);
    return length > 0;
}

void skipBlanks(QStringView text, int &i)
{
    while (i < text.size() && text[i] == u' ')
        ++i;
}

bool scanDate(QStringView text, int &i, const QDate &today, QDate &date)
{
    QList<int> values;
    QList<int> lengths;
    skipBlanks(text, i);
    for (;;) {
        int v = 0;
        int len = 0;
        if (!readNumber(text, i, v, len))
            return false;
        values.append(v);
        lengths.append(len);
        if (values.size() == 3 || i >= text.size() || text[i] != fmt::DateSeparator)
            break;
        ++i;
    }
    if (values.size() < 2)
        return false;
    int year = today.year();
    if (values.size() == 3) {
        year = values[2];
        if (lengths[2] <= 2) {
            // Two-digit years fall in the hundred years starting fifty before today: with today in
            // 2025, base is 1975, so "24" becomes 1924 and is raised to 2024, while "80" stays
            // 1980. A year typed with three or more digits is kept as written.
            const int base = today.year() - 50;
            year += base / 100 * 100;
            if (year < base)
                year += 100;
        }
    }
    // The first number is the day and the second the month; an impossible date such as 31/2 is
    // rejected through isValid.
    date = QDate(year, values[1], values[0]);
    return date.isValid();
}

bool scanTime(QStringView text, int &i, double &serial)
{
    skipBlanks(text, i);
    int parts[3] = {0, 0, 0};
    int count = 0;
    int msec = 0;
    for (;;) {
        int v = 0;
        int len = 0;
        if (!readNumber(text, i, v, len))
            return false;
        parts[count++] = v;
        if (count == 3 || i >= text.size() || text[i] != fmt::TimeSeparator)
            break;
        ++i;
    }
    if (count < 2)
        return false;
    if (count == 3 && i < text.size() && (text[i] == u'.' || text[i] == u',')) {
        ++i;
        int len = 0;
        // The fraction's digits are taken as a millisecond count, at most 999.
        if (!readNumber(text, i, msec, len) || msec > 999)
            return false;
    }
    skipBlanks(text, i);
    int hour = parts[0];
    if (i < text.size()) {
        const QStringView rest = text.mid(i);
        bool pm = false;
        int used = 0;
        if (rest.startsWith(QLatin1StringView("AM"), Qt::CaseInsensitive)) {
            used = 2;
        } else if (rest.startsWith(QLatin1StringView("PM"), Qt::CaseInsensitive)) {
            used = 2;
            pm = true;
        } else if (rest.startsWith(u'A', Qt::CaseInsensitive)) {
            used = 1;
        } else if (rest.startsWith(u'P', Qt::CaseInsensitive)) {
            used = 1;
            pm = true;
        }
        if (used) {
            if (hour < 1 || hour > 12)
                return false;
            // The marker maps 12 AM to hour 0 and 12 PM to 12; 1 PM becomes 13.
            if (hour == 12)
                hour = 0;
            if (pm)
                hour += 12;
            i += used;
        }
    }
    if (hour > 23 || parts[1] > 59 || parts[2] > 59)
        return false;
    // Milliseconds since midnight over a day's 86400000: 6:00 gives 21600000 / 86400000 = 0.25.
    serial = (hour * 3600000.0 + parts[1] * 60000.0 + parts[2] * 1000.0 + msec) / 86400000.0;
    return true;
}

bool atEnd(QStringView text, int i)
{
    // `i` is a copy, so the caller's cursor is not moved.
    skipBlanks(text, i);
    return i == text.size();
}

} // namespace

bool TextToDate(const QString &text, const QDate &today, double &serial)
{
    int i = 0;
    QDate d;
    if (!scanDate(text, i, today, d) || !atEnd(text, i))
        return false;
    serial = fmt::DateToSerial(d);
    return true;
}

bool TextToTime(const QString &text, double &serial)
{
    int i = 0;
    return scanTime(text, i, serial) && atEnd(text, i);
}

bool TextToDateTime(const QString &text, const QDate &today, double &serial)
{
    int i = 0;
    QDate d;
    if (!scanDate(text, i, today, d))
        return false;
    double date = fmt::DateToSerial(d);
    double time = 0.0;
    if (!atEnd(text, i)) {
        if (!scanTime(text, i, time) || !atEnd(text, i))
            return false;
    }
    // A negative date serial takes the time away from it: date -2 with time 0.25 gives -2.25, not
    // -1.75.
    serial = date < 0 ? date - time : date + time;
    return true;
}

} // namespace ombrix::query::aux
