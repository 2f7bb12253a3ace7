#pragma once
// Display texts of field values, through the workstation's formatter (platform/fmt):
// number masks ("###,###,##0.00") and date masks ("dd/mm/yyyy hh:nn") with the fixed
// Brazilian separators, and the plain texts a field shows without a mask.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace ombrix::dataset {

QString formatNumber(const QString &mask, double value);
QString formatDateTime(const QString &mask, const QDate &d, const QTime &t);
QString plainNumber(double value);                      // general format, decimal comma
QString plainDate(const QDate &d);                      // dd/mm/yyyy
QString plainTime(const QTime &t);                      // hh:mm:ss
QString plainDateTime(const QDate &d, const QTime &t);  // date, and the time unless midnight

} // namespace ombrix::dataset
