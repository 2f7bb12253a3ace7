/*
 * Converts between Qt dates and times and day serials: whole days counted from a fixed base day,
 * plus the time as a fraction of a day. It also writes a serial through a date pattern with
 * Portuguese day and month names. decode splits a serial into Parts. DateWriter then walks the
 * pattern token by token, writing padded numbers, names, separators and quoted literals. Composite
 * tokens expand into the header's date and time formats by calling append again, with nesting held
 * to two levels. Output stops growing once MaxOutput characters are reached, checked before each
 * token.
 */
#include "platform/fmt/formatfloat.h"

#include <cmath>

namespace ombrix::fmt {

namespace {

constexpr qint64 MSecsPerDay = 86400000;
constexpr int MaxOutput = 65536;

// The day of serial 0; days before it have negative serials.
const QDate &serialBase()
{
    static const QDate base(1899, 12, 30);
    return base;
}

// Each table is indexed by a Sunday-first day number minus 1 (or a month minus 1).
const char16_t *const longDays[7] = {u"domingo", u"segunda-feira", u"terça-feira", u"quarta-feira",
                                     u"quinta-feira", u"sexta-feira", u"sábado"};
const char16_t *const shortDays[7] = {u"dom", u"seg", u"ter", u"qua", u"qui", u"sex", u"sáb"};
const char16_t *const longMonths[12] = {u"janeiro", u"fevereiro", u"março",    u"abril",
                                        u"maio",    u"junho",     u"julho",    u"agosto",
                                        u"setembro", u"outubro",  u"novembro", u"dezembro"};
const char16_t *const shortMonths[12] = {u"jan", u"fev", u"mar", u"abr", u"mai", u"jun",
                                         u"jul", u"ago", u"set", u"out", u"nov", u"dez"};

// dow runs from 1 for Sunday to 7 for Saturday, as DayOfWeekSundayFirst returns it.
struct Parts {
    int year = 0, month = 0, day = 0, dow = 0;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// Splits a serial the way the original platform does: the milliseconds are
// rounded, the day is the whole part toward zero and the time is the absolute
// fraction (dates before 1899 carry a negative day and a positive time).
bool decode(double serial, Parts &p)
{
    // Infinities, NaN and serials beyond three million days either way are refused before the
    // multiply into milliseconds.
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6)
        return false;
    // Rounding happens before the split, so 0.9999999999 becomes 86400000 ms, which is day 1 at
    // 00:00. Worked example: -1.25 gives -108000000 ms, so days is -1 (truncation) and time is
    // 21600000, which is 06:00.
    const qint64 ms = std::llround(serial * double(MSecsPerDay));
    const qint64 days = ms / MSecsPerDay;
    qint64 time = ms % MSecsPerDay;
    if (time < 0)
        time = -time;
    const QDate date = serialBase().addDays(days);
    // Only years 1 to 9999 are formatted.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return false;
    p.year = date.year();
    p.month = date.month();
    p.day = date.day();
    p.dow = DayOfWeekSundayFirst(date);
    p.hour = int(time / 3600000);
    p.minute = int(time / 60000 % 60);
    p.second = int(time / 1000 % 60);
    p.msec = int(time % 1000);
    return true;
}

// False when fewer than what.size() characters remain after at.
bool startsWithCi(const QString &s, int at, QLatin1StringView what)
{
    if (at + what.size() > s.size())
        return false;
    return QStringView(s).mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Keeps a reference to the Parts, which must outlive the writer.
class DateWriter
{
public:
    explicit DateWriter(const Parts &p) : m_p(p) {}

    void append(const QString &format)
    {
        // The pattern given is level 1 and one expansion is level 2. A composite token met inside
        // an expansion writes nothing, which bounds the recursion.
        if (m_level >= 2)
            return;
        ++m_level;
        // An M that follows an H as the last letter means minutes: in "hh:mm" the colon is no
        // letter, so "mm" is minutes, while in "dd/mm" it is the month.
        QChar lastToken = u' ';
        bool use12Hour = false;
        const int n = int(format.size());
        int i = 0;
        while (i < n && m_out.size() < MaxOutput) {
            const QChar starter = format[i++];
            QChar token = starter.toUpper();
            // ASCII letters are matched without case. Non-ASCII characters become token 0 and are
            // copied as they are, while ASCII punctuation keeps its own case label.
            if (starter.unicode() < 128 && token >= u'A' && token <= u'Z') {
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            } else if (starter.unicode() >= 128) {
                token = QChar(0);
            }
            // Consumes the run of the very same character, case included, and returns its length
            // with the starter: "yyyy" gives 4, "Mm" gives two runs of 1.
            auto count = [&]() {
                const int start = i;
                while (i < n && format[i] == starter)
                    ++i;
                return i - start + 1;
            };
            switch (token.unicode()) {
            case u'Y': {
                // One or two Ys give the last two digits and more give four: year 305 gives "05"
                // or "0305".
                const int c = count();
                if (c <= 2)
                    number(m_p.year % 100, 2);
                else
                    number(m_p.year, 4);
                break;
            }
            case u'M': {
                // "m" is unpadded, "mm" is padded to two, "mmm" is the short name and longer runs
                // are the long name.
                const int c = count();
                if (c <= 2)
                    number(m_p.month, c);
                else if (c == 3)
                    m_out += ShortMonthName(m_p.month);
                else
                    m_out += LongMonthName(m_p.month);
                break;
            }
            case u'D': {
                // Five Ds expand ShortDateFormat, six or more expand LongDateFormat.
                const int c = count();
                if (c <= 2)
                    number(m_p.day, c);
                else if (c == 3)
                    m_out += ShortDayName(m_p.dow);
                else if (c == 4)
                    m_out += LongDayName(m_p.dow);
                else if (c == 5)
                    append(QString::fromLatin1(ShortDateFormat));
                else
                    append(QString::fromLatin1(LongDateFormat));
                break;
            }
            case u'H': {
                int c = count();
                // A 12-hour clock when an am/pm marker follows before the next hour.
                bool quoted = false;
                // Scans ahead, skipping quoted text, up to the next a or h. Once use12Hour is set,
                // it holds for every later hour in this call.
                for (int k = i; k < n; ++k) {
                    const QChar ch = format[k];
                    if ((ch == u'a' || ch == u'A') && !quoted) {
                        if (startsWithCi(format, k, QLatin1StringView("AM/PM"))
                            || startsWithCi(format, k, QLatin1StringView("A/P"))
                            || startsWithCi(format, k, QLatin1StringView("AMPM")))
                            use12Hour = true;
                        break;
                    }
                    if (ch == u'h' || ch == u'H')
                        break;
                    if (ch == u'\'' || ch == u'"')
                        quoted = !quoted;
                }
                int h = m_p.hour;
                // A 12-hour clock shows hour 0 as 12 and hour 13 as 1; hour 12 stays 12.
                if (use12Hour) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                number(h, c > 2 ? 2 : c);
                break;
            }
            case u'N': {
                const int c = count();
                number(m_p.minute, c > 2 ? 2 : c);
                break;
            }
            case u'S': {
                const int c = count();
                number(m_p.second, c > 2 ? 2 : c);
                break;
            }
            case u'Z': {
                const int c = count();
                // "zzz" pads 7 ms to "007"; a single z gives "7".
                number(m_p.msec, c > 3 ? 3 : c);
                break;
            }
            case u'T': {
                const int c = count();
                append(QString::fromLatin1(c == 1 ? ShortTimeFormat : LongTimeFormat));
                break;
            }
            // The long time is added only when hour, minute or second is nonzero; milliseconds
            // alone do not count.
            case u'C': {
                count();
                append(QString::fromLatin1(ShortDateFormat));
                if (m_p.hour != 0 || m_p.minute != 0 || m_p.second != 0) {
                    m_out += u' ';
                    append(QString::fromLatin1(LongTimeFormat));
                }
                break;
            }
            case u'A': {
                const int at = i - 1;
                // "AM/PM" and "A/P" copy the pattern's own letters, so "am/pm" at hour 15 writes
                // "pm". "AMPM" always writes upper case. i is moved past the marker, since count()
                // is not used here.
                if (startsWithCi(format, at, QLatin1StringView("AM/PM"))) {
                    m_out += format.mid(m_p.hour >= 12 ? at + 3 : at, 2);
                    i = at + 5;
                    use12Hour = true;
                } else if (startsWithCi(format, at, QLatin1StringView("A/P"))) {
                    m_out += format.mid(m_p.hour >= 12 ? at + 2 : at, 1);
                    i = at + 3;
                    use12Hour = true;
                } else if (startsWithCi(format, at, QLatin1StringView("AMPM"))) {
                    m_out += m_p.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
                    i = at + 4;
                    use12Hour = true;
                } else if (startsWithCi(format, at, QLatin1StringView("AAAA"))) {
                    m_out += LongDayName(m_p.dow);
                    i = at + 4;
                } else if (startsWithCi(format, at, QLatin1StringView("AAA"))) {
                    m_out += ShortDayName(m_p.dow);
                    i = at + 3;
                } else {
                    m_out += starter;
                }
                break;
            }
            case u'/':
                m_out += DateSeparator;
                break;
            case u':':
                m_out += TimeSeparator;
                break;
            case u'\'':
            // Quoted text is copied without its quotes; an unclosed quote copies to the end of the
            // pattern.
            case u'"': {
                const int start = i;
                while (i < n && format[i] != starter)
                    ++i;
                m_out += QStringView(format).mid(start, i - start);
                if (i < n)
                    ++i;
                break;
            }
            default:
                m_out += starter;
                break;
            }
        }
        // Restored, so a later composite token at this level can still expand.
        --m_level;
    }

    QString result() const { return m_out; }

private:
    // Pads with zeros but never cuts: minute 7 with one digit is "7", with two it is "07".
    void number(int value, int digits) { m_out += QString::number(value).rightJustified(digits, u'0'); }

    const Parts &m_p;
    QString m_out;
    int m_level = 0;
};

} // namespace

QString LongDayName(int dayOfWeek)
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? QString::fromUtf16(longDays[dayOfWeek - 1]) : QString();
}

QString ShortDayName(int dayOfWeek)
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? QString::fromUtf16(shortDays[dayOfWeek - 1]) : QString();
}

QString LongMonthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf16(longMonths[month - 1]) : QString();
}

QString ShortMonthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf16(shortMonths[month - 1]) : QString();
}

int DayOfWeekSundayFirst(const QDate &date)
{
    // Sunday's 7 % 7 gives 0, so Sunday is 1, Monday 2 and Saturday 7.
    return date.dayOfWeek() % 7 + 1;  // Qt: Monday 1 .. Sunday 7
}

double DateToSerial(const QDate &date)
{
    return double(serialBase().daysTo(date));
}

double TimeToSerial(const QTime &time)
{
    // An invalid time counts as midnight.
    return time.isValid() ? double(time.msecsSinceStartOfDay()) / double(MSecsPerDay) : 0.0;
}

double DateTimeToSerial(const QDateTime &value)
{
    const double days = DateToSerial(value.date());
    const double t = TimeToSerial(value.time());
    // Before the base day the time is subtracted, so its fraction keeps the time's size: day -1 at
    // 06:00 gives -1.25, which decode splits back the same way.
    return days < 0 ? days - t : days + t;
}

QDate SerialToDate(double serial)
{
    Parts p;
    if (!decode(serial, p))
        return QDate();
    return QDate(p.year, p.month, p.day);
}

QTime SerialToTime(double serial)
{
    Parts p;
    if (!decode(serial, p))
        return QTime();
    return QTime(p.hour, p.minute, p.second, p.msec);
}

QDateTime SerialToDateTime(double serial)
{
    Parts p;
    if (!decode(serial, p))
        return QDateTime();
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
}

QString FormatDateTime(const QString &pattern, double serial)
{
    Parts p;
    if (!decode(serial, p))
        return QString();
    DateWriter w(p);
    // An empty pattern is written as "c".
    if (pattern.isEmpty())
        w.append(QStringLiteral("c"));
    else
        w.append(pattern);
    return w.result();
}

QString FormatDateTime(const QString &pattern, const QDateTime &value)
{
    // Empty only when the date is invalid too; a valid date with an invalid time formats at
    // midnight.
    if (!value.isValid() && !value.date().isValid())
        return QString();
    return FormatDateTime(pattern, DateTimeToSerial(value));
}

} // namespace ombrix::fmt
