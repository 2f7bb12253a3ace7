#pragma once
// Readers of the values stored in saved formats, with the formats' own rules (never the
// locale's): decimal comma, no thousands grouping, dates "dd/mm/yyyy" with ":" in times.
//
//  - strict integer: optional leading blanks, optional sign, decimal digits and nothing
//    after; anything else (empty, "1 ", "1,0", "abc", out of the 32-bit range) raises
//    ErroConversao. "  3" is 3 (some integers are written right-aligned with blanks).
//  - integer with default: the same rules, the default instead of the error.
//  - decimal: optional blanks, sign, digits with an optional decimal comma and optional
//    exponent ("12,5", "-1,5E3", ",5"); a point is not a decimal separator and group
//    separators are not accepted ("12.5" and "1.234" are no numbers).
//  - flags: "S" means yes; for flags read as "not N", everything but "N" means yes.
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

int LeInteiroEstrito(const QString &texto);
int LeInteiroPadrao(const QString &texto, int padrao);
std::optional<int> LeInteiro(const QString &texto);

std::optional<double> LeDecimal(const QString &texto);
double LeDecimalPadrao(const QString &texto, double padrao);
// A stored number that must be one (a rule's value): the decimal form above, finite;
// anything else ("abc", "NaN", "1e309", empty) raises ErroConversao naming the text.
// The analysis reader and the package reader both read rule values through it.
double LeDecimalEstrito(const QString &texto);

inline bool LeFlagS(const QString &texto) { return texto == QLatin1String("S"); }
inline bool LeFlagNaoN(const QString &texto) { return texto != QLatin1String("N"); }

// "dd/mm/yyyy", optionally followed by a blank and "hh:nn", "hh:nn:ss" or "hh:nn:ss.zzz"
// (day and month may have one digit). Without a time the time is midnight. False (outputs
// untouched) when the text is no such date or names a day that does not exist.
bool LeDataHora(const QString &texto, QDate *data, QTime *hora = nullptr);

// Splits the lines of the sequential format: from the 1-based position up to the next ";"
// (the position then moves past it), or the rest of the line (the position then becomes
// the line length + 1). A position past the end gives the empty text; a position below 1
// starts again at 1. Never fails.
void LeLinhaFormato(const QString &Linha, int &Posicao, QString &Saida);
