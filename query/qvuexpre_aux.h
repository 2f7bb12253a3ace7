#pragma once
// Date and time texts under the regional formats that the evaluator's
// functions read (the workstation fixes them: short date "dd/mm/yyyy" with
// "/", long time "hh:nn:ss" with ":"), in the lenient manner of the
// platform's date conversions: "5/2" is the 5th of February of this year,
// "5/2/24" places the year in the hundred years around today, and a time may
// carry seconds, milliseconds and an am/pm marker.

#include <QDate>
#include <QString>

namespace ombrix::query::aux {

// Each returns false for a text that does not convert. `today` fixes the year
// of a date without one and the century window of two-digit years.
bool TextToDate(const QString &text, const QDate &today, double &serial);
bool TextToTime(const QString &text, double &serial);
bool TextToDateTime(const QString &text, const QDate &today, double &serial);

} // namespace ombrix::query::aux
