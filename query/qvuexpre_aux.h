#pragma once
// Small conversions used by the evaluator's functions.
//
// ArredondaDec, TruncaDec and PosicaoOcorrencia are private copies of the
// general helpers of the same names (core); they go away when the evaluator
// links the shared ones.

#include <QDate>
#include <QString>

namespace ombrix::query::aux {

// Int(x) + N(Frac(x) * 10^n) / 10^n, N rounding halves to the even neighbour.
// Throws TPSEvFloatError when Frac(x) * 10^n leaves the 64-bit integer range.
double ArredondaDec(double x, int n);
// Int(x) + Int(Frac(x) * 10^n) / 10^n.
double TruncaDec(double x, int n);
// Position (1-based) of the n-th occurrence of sub in text, overlapping
// occurrences counted; start > 0 searches forward from start, start <= 0
// backward from length(text) - length(sub) + 2 + start. 0 when not found,
// when n <= 0 or when sub is empty.
int PosicaoOcorrencia(const QString &text, const QString &sub, int start, int n);

// Texts of dates and times under the workstation's fixed regional formats
// (short date dd/mm/yyyy with "/", long time hh:nn:ss with ":"). Each returns
// false for a text that does not convert. `today` fixes the year of a date
// without one and the century window of two-digit years.
bool TextToDate(const QString &text, const QDate &today, double &serial);
bool TextToTime(const QString &text, double &serial);
bool TextToDateTime(const QString &text, const QDate &today, double &serial);
// A number with "," as decimal separator: [sign] digits [, digits] [E [sign] digits],
// blanks around it allowed, no thousands separators.
bool TextToFloat(const QString &text, double &value);

} // namespace ombrix::query::aux
