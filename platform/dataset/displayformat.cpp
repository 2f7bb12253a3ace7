/*
 * Turns field values into display texts: masked numbers and dates go to the workstation formatter,
 * and unmasked values get fixed dd/MM/yyyy and HH:mm:ss texts.
 */
#include "platform/dataset/displayformat.h"

#include "platform/fmt/formatfloat.h"

namespace ombrix::dataset {

QString formatNumber(const QString &mask, double value)
{
    return ombrix::fmt::FormatFloat(mask, value);
}

QString formatDateTime(const QString &mask, const QDate &d, const QTime &t)
{
    // With an empty mask the plain text is used; otherwise an invalid time is formatted as
    // midnight.
    if (mask.isEmpty()) return plainDateTime(d, t);
    // UTC only so that no local summer-time gap moves a stored wall-clock time
    return ombrix::fmt::FormatDateTime(mask, QDateTime(d, t.isValid() ? t : QTime(0, 0), Qt::UTC));
}

QString plainNumber(double value)
{
    return ombrix::fmt::FloatToStrGeneral(value);
}

QString plainDate(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
QString plainTime(const QTime &t) { return t.toString(QStringLiteral("HH:mm:ss")); }

QString plainDateTime(const QDate &d, const QTime &t)
{
    // An invalid time, or a time at exactly midnight, shows the date alone.
    if (!t.isValid() || t.msecsSinceStartOfDay() == 0) return plainDate(d);
    return plainDate(d) + u' ' + plainTime(t);
}

} // namespace ombrix::dataset
