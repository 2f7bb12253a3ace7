#pragma once
// Number and date-time formatting with the fixed conventions of the workstation:
// decimal separator ",", thousands separator ".", date separator "/", time
// separator ":", short date "dd/mm/yyyy", Portuguese day and month names.
// The results never depend on the machine's locale.
//
// Masks follow the classic display-mask syntax of the original platform:
//   numbers  "0" "#" "." "," "E+" "E-" ";" sections, quoted literals
//   dates    d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss
//            z zzz am/pm a/p ampm c t tt "/" ":" quoted literals
// Any mask is accepted: unknown characters are copied, nothing throws, and
// the output length is bounded.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace ombrix::fmt {

inline constexpr QChar DecimalSeparator = u',';
inline constexpr QChar ThousandSeparator = u'.';
inline constexpr QChar DateSeparator = u'/';
inline constexpr QChar TimeSeparator = u':';
inline constexpr const char *ShortDateFormat = "dd/mm/yyyy";
inline constexpr const char *LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
inline constexpr const char *ShortTimeFormat = "hh:nn";
inline constexpr const char *LongTimeFormat = "hh:nn:ss";

// Formats value by a numeric display mask, e.g. "###,###,##0.00" gives
// "1.234.567,89" for 1234567.891. Halves are rounded away from zero on the
// value's 18 significant decimal digits. An empty mask (or an empty positive
// section) gives the general format of FloatToStrGeneral.
QString FormatFloat(const QString &mask, double value);
// The same for an exact decimal given as text ("826.905", "-0,5"): rounded on its own
// digits (up to 38 significant ones), never through a double, so "826.905" gives "826,91"
// with "#0.00".
QString FormatDecimal(const QString &mask, QStringView decimalText);

// value rounded to `decimals` places, halves away from zero on the value taken to 15
// significant digits (as a spreadsheet takes it), never on its binary expansion:
// 794.15 * 0.3 gives 238.25, 1503.135 (3006.27 / 2) gives 1503.14. The result is the
// double nearest to the rounded decimal; NaN and infinities are returned as given.
double RoundDecimals(double value, int decimals);

// A numeric display mask read once, for the many values of a column: format()
// gives the texts of FormatFloat(mask, value).
class NumberMask
{
public:
    explicit NumberMask(const QString &mask);
    QString format(double value) const;
    // An exact decimal text, as FormatDecimal.
    QString formatDecimal(QStringView decimalText) const;

    // The shape of one section of the mask: where its digits and point are.
    struct Section {
        int begin = 0, end = 0;  // the section's characters in the mask
        int digitCount = 0;
        int decimalIndex = -1;
        int firstDigit = 32767;
        int lastDigit = 0;
        bool thousands = false;
        bool scientific = false;
        bool empty() const { return begin >= end; }
    };

private:
    QString m_mask;
    Section m_sections[3];  // positive, negative, zero; only these are ever used
    int m_count = 0;        // sections of the mask, at most 3 counted
};

// The general number format: up to `precision` significant digits, trailing
// zeros dropped, "," as decimal mark, scientific notation ("1,5E-6", "1E20")
// when the integer part has more than `precision` digits or the value is
// below 0,0001 ("1E-5"). 1234.5 gives "1234,5".
QString FloatToStrGeneral(double value, int precision = 15);

// Formats a date-time by a date pattern.
QString FormatDateTime(const QString &pattern, const QDateTime &value);
// The same for a date-time serial (days since 30/12/1899, the fraction being
// the time of day), the way dates travel through numeric values.
QString FormatDateTime(const QString &pattern, double serial);

// Date-time serials (days since 30/12/1899; the fraction is the time of day).
double DateToSerial(const QDate &date);
double DateTimeToSerial(const QDateTime &value);
double TimeToSerial(const QTime &time);
QDate SerialToDate(double serial);
QTime SerialToTime(double serial);
QDateTime SerialToDateTime(double serial);

// Portuguese names. dayOfWeek is 1 for Sunday to 7 for Saturday; month 1 to 12.
// Out-of-range arguments give an empty text.
QString LongDayName(int dayOfWeek);
QString ShortDayName(int dayOfWeek);
QString LongMonthName(int month);
QString ShortMonthName(int month);
// 1 for Sunday to 7 for Saturday.
int DayOfWeekSundayFirst(const QDate &date);

} // namespace ombrix::fmt
