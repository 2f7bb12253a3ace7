#pragma once
// Display texts of field values: number masks ("###,###,##0.00") and date masks
// ("dd/mm/yyyy hh:nn"), with the fixed Brazilian separators (decimal comma,
// thousands point). Number masks go through ombrix::fmt::FormatFloat when that
// formatter is part of the build; otherwise through a small fallback here.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace ombrix::dataset {

QString formatNumber(const QString &mask, double value);
QString formatDateTime(const QString &mask, const QDate &d, const QTime &t);
// Plain texts as the dataset shows a value without a mask.
QString plainNumber(double value);                   // shortest text, decimal comma
QString plainDate(const QDate &d);                   // dd/mm/yyyy
QString plainTime(const QTime &t);                   // hh:mm:ss
QString plainDateTime(const QDate &d, const QTime &t);  // date, and the time unless midnight

namespace fallback {
QString formatFloat(const QString &mask, double value);
} // namespace fallback

} // namespace ombrix::dataset
