#pragma once
// Exact decimal numbers of the expression evaluator: a signed coefficient of at most
// 38 digits and a count of decimal places, the value being Coef / 10^Scale.
//
// The evaluator computes "+", "-", "*" and "/" of integers, decimal columns and decimal
// literals in these numbers, so that a difference of products (v * 1.15 - v) keeps every
// digit a server's NUMERIC arithmetic keeps. Sums, differences and products are exact
// up to MaxScale places (a product with more places is rounded there, half to even);
// a product whose integer part leaves less room in 38 digits keeps as many places as
// fit. A quotient is carried to MaxScale places, fewer when its integer part leaves less
// room in 38 digits (whatever the places of its operands), the last one rounded half to
// even. An operation whose result does not fit (an
// integer part beyond 38 digits) answers false, and the evaluator then computes in double.

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace ombrix::query {

struct TPSEvDecimal {
    __int128 Coef = 0;
    int Scale = 0;  // 0 .. MaxScale

    static constexpr int MaxScale = 24;
    static constexpr int MaxDigits = 38;

    static TPSEvDecimal FromInt(qint64 v)
    {
        TPSEvDecimal d;
        d.Coef = v;
        return d;
    }
    // `units` at `scale` places (a stored decimal cell); false beyond MaxScale places
    // that are not zeros.
    static bool FromUnits(qint64 units, int scale, TPSEvDecimal &out);
    // "-123.450", "1.5E2", "0,25" (either mark), at the places of the text (fewer where
    // 38 digits do not hold them; beyond MaxScale only zeros); false when the text is no
    // number, does not fit or has an exponent beyond 1000.
    static bool FromText(QStringView text, TPSEvDecimal &out);
    // The shortest decimal that reads back as this double (what the grid shows at full
    // precision); false for infinities and NaN, or beyond the range.
    static bool FromDouble(double v, TPSEvDecimal &out);

    // The nearest double (correctly rounded).
    double ToDouble() const;
    // "-123.45": "." mark, no grouping, every place of the scale.
    QString ToText() const;
    bool IsZero() const { return Coef == 0; }
    int Sign() const { return Coef < 0 ? -1 : Coef > 0 ? 1 : 0; }
};

enum class TArredondamento { MeioParaPar, MeioLongeDoZero, Trunca };

// r = a op b; false when the result does not fit (r is then undefined).
bool SomaDecimal(const TPSEvDecimal &a, const TPSEvDecimal &b, TPSEvDecimal &r);
bool SubtraiDecimal(const TPSEvDecimal &a, const TPSEvDecimal &b, TPSEvDecimal &r);
bool MultiplicaDecimal(const TPSEvDecimal &a, const TPSEvDecimal &b, TPSEvDecimal &r);
// b must not be zero.
bool DivideDecimal(const TPSEvDecimal &a, const TPSEvDecimal &b, TPSEvDecimal &r);
// -1, 0 or 1.
int ComparaDecimal(const TPSEvDecimal &a, const TPSEvDecimal &b);
inline TPSEvDecimal NegaDecimal(TPSEvDecimal a)
{
    a.Coef = -a.Coef;
    return a;
}
// `a` at `places` places (0 or more) by the rule given; unchanged when it has no more.
TPSEvDecimal ArredondaDecimal(const TPSEvDecimal &a, int places, TArredondamento modo);

} // namespace ombrix::query
