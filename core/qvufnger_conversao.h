#pragma once
// Number and date conversions with fixed formats (decimal comma, "dd/mm/yyyy", whatever
// the regional settings). They are pure functions: they never touch a process-wide
// locale, so they are safe on the query worker thread too.
#include <QDate>
#include <QDateTime>
#include <QString>

#include "platform/xml/erros.h"

// Raised by the conversions on a text they cannot read. The message is meant for the user.
// It is the same conversion error the saved-format readers raise, so one handler serves both.
class EConvertError : public ombrix::ErroConversao
{
public:
    using ombrix::ErroConversao::ErroConversao;
};

// Reads "dd/mm/yyyy" with an optional time "hh:mm[:ss[.zzz]]" after a blank, or a time
// alone (on 30/12/1899, the zero date). Days, months and hours may have one digit; a
// year of one or two digits is placed in the 100 years around the present (50 back).
// Raises EConvertError on anything else. The value is local time; a local time that
// does not exist (a summer-time gap) keeps its date and time as UTC.
QDateTime TextoParaDataHora(const QString &Texto);
// "dd/mm/yyyy", followed by a blank and "hh:mm:ss" when the time is not midnight.
QString DataHoraParaTexto(const QDateTime &Valor);
QString DataHoraParaTexto(const QDate &Valor);

// A plain decimal number with "," as the decimal separator: optional sign, digits, an
// optional "," and decimals, an optional exponent; blanks around are allowed. No
// thousands separators. An empty text gives 0; anything else raises EConvertError.
double TextoParaNumero(const QString &Texto);
// The general format with 15 significant digits and "," as the decimal separator:
// trailing zeros dropped, no grouping, scientific ("1,5E20", "1E-5") when the exponent
// is above 14 or below -4.
QString NumeroParaTexto(double Valor);
// An optional sign and decimal digits (blanks around allowed), within the 32-bit range.
// An empty text gives 0; anything else raises EConvertError.
int TextoParaInteiro(const QString &Texto);

// Int(x) + N(Frac(x) * 10^n) / 10^n, N the nearest integer; a half goes to the even
// neighbour of the whole value (2.5 -> 2, 3.5 -> 4, 7.125 -> 7.12 with 2 decimals).
double ArredondaDec(double Valor, int Decimais);
// Int(x) + Int(Frac(x) * 10^n) / 10^n.
// Both keep the value when n asks for more digits than a double holds, and give Int(x)
// when 10^n underflows to zero; neither returns NaN for a finite value.
double TruncaDec(double Valor, int Decimais);

inline int MesDaData(const QDate &Data) { return Data.month(); }
inline int MesDaData(const QDateTime &Data) { return Data.date().month(); }
inline int AnoDaData(const QDate &Data) { return Data.year(); }
inline int AnoDaData(const QDateTime &Data) { return Data.date().year(); }
