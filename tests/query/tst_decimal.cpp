// The evaluator's exact decimals against GMP's exact integers and fractions: every
// operation over a table of chosen edges and over a sweep of operands from a fixed seed,
// each answer compared with the exact result taken by the rules the decimals keep:
// - a sum or difference is exact at the larger scale; it fits when its coefficient has at
//   most 38 digits;
// - a product is exact up to 24 places (the sum of the operands' scales, at most 24),
//   rounded half to even there; when that has more than 38 digits, it keeps the most
//   places that leave 38 digits (rounded half to even from the exact product);
// - a quotient has 24 places, fewer when its integer part leaves less room in 38 digits
//   (the most places that leave 38 digits), rounded half to even;
// - an operation answers false only when no such result fits (and never a wrong value);
// - FromText keeps the places of the text (at most 24: further places must be zeros),
//   fewer only where its coefficient would pass 38 digits; an exponent beyond 1000 is
//   refused (the work on a stranger's text stays bounded);
// - FromDouble is the shortest decimal that reads back as the double; ToDouble is the
//   nearest double.
// The sweep is reproducible: the same seed draws the same operands on every machine.

#include "query/qvuexpre_decimal.h"

#include <QElapsedTimer>
#include <QTest>

#include <gmpxx.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace ombrix::query;

namespace {

using i128 = __int128;
using u128 = unsigned __int128;
// The most places a decimal keeps, read from the type itself so every expectation below follows
// it; the table rows are written for 24.
constexpr int kMaxScale = TPSEvDecimal::MaxScale;

// Exact 10^k. The exponent is cast to unsigned, so callers pass only k ≥ 0; a negative k would
// turn into a huge exponent.
mpz_class p10(int k)
{
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 10, unsigned(k));
    return r;
}

// The exclusive bound on a coefficient's magnitude: a coefficient fits when |c| < 10^MaxDigits,
// that is, when it has at most MaxDigits digits. It is built once, on first use, as a
// function-local static.
const mpz_class &limite()
{
    static const mpz_class l = p10(TPSEvDecimal::MaxDigits);
    return l;
}

mpz_class paraZ(i128 v)
{
    // The magnitude is taken in unsigned arithmetic so that the most negative value, -2^127,
    // becomes 2^127 without signed overflow. The high 64 bits are then shifted into place and the
    // low 64 bits added.
    const u128 m = v < 0 ? u128(0) - u128(v) : u128(v);
    mpz_class r = mpz_class(static_cast<unsigned long>(m >> 64));
    r <<= 64;
    r += static_cast<unsigned long>(quint64(m));
    return v < 0 ? mpz_class(-r) : r;
}

i128 deZ(const mpz_class &z)  // |z| < 2^127
{
    // The inverse of paraZ, built from the magnitude's high and low 64-bit halves. Any coefficient
    // of at most 38 digits is below 10^38, which is below 2^127, so such values meet the
    // precondition.
    const mpz_class a = abs(z);
    const u128 m = (u128(mpz_class(a >> 64).get_ui()) << 64) | u128(mpz_class(a & mpz_class(~0ul)).get_ui());
    return z < 0 ? -i128(m) : i128(m);
}

TPSEvDecimal monta(const mpz_class &coef, int scale)
{
    // Sets coefficient and scale directly, with no normalising, so a test can build a decimal at
    // any scale, including scales an operation would never choose.
    TPSEvDecimal d;
    d.Coef = deZ(coef);
    d.Scale = scale;
    return d;
}

mpq_class valor(const mpz_class &coef, int scale)
{
    // The exact value coef/10^scale. Building an mpq from two integers does not reduce the
    // fraction, and equality and denominator tests need canonical form. For example, 12340 at
    // scale 3 becomes 617/50.
    mpq_class q(coef, p10(scale));
    q.canonicalize();
    return q;
}

mpq_class valor(const TPSEvDecimal &d)
{
    return valor(paraZ(d.Coef), d.Scale);
}

// "-12.340": the coefficient's digits with the point `scale` places from the right.
QString texto(const mpz_class &coef, int scale)
{
    QString s = QString::fromStdString(mpz_class(abs(coef)).get_str());
    if (scale > 0) {
        // For 5 at scale 3 the digit string "5" is no longer than the scale, so three zeros are
        // prepended to give "0005"; the point then goes before the last three digits, giving
        // "0.005".
        if (s.size() <= scale)
            s.prepend(QString(scale - s.size() + 1, u'0'));
        s.insert(s.size() - scale, u'.');
    }
    // The sign is added after the digits and only for a negative coefficient, so a zero never
    // prints as "-0", at any scale.
    return coef < 0 ? u'-' + s : s;
}

QString mostra(const TPSEvDecimal &d)
{
    // The reference text form of a decimal: trailing zeros of the scale are kept, there is a
    // leading zero before the point, and there is no exponent. sozinho holds ToText to exactly
    // this form.
    return texto(paraZ(d.Coef), d.Scale);
}

// A table's operand: "-12.340" is coefficient -12340 at scale 3.
TPSEvDecimal leiaOperando(const char *s)
{
    QString t = QString::fromLatin1(s);
    const qsizetype ponto = t.indexOf(u'.');
    int scale = 0;
    if (ponto >= 0) {
        // The places are the characters after the point. For "-12.340" the point is at index 3 of
        // 7 characters, giving scale 3, and removing the point leaves "-12340", which GMP reads
        // with its sign.
        scale = int(t.size() - ponto - 1);
        t.remove(ponto, 1);
    }
    return monta(mpz_class(t.toStdString(), 10), scale);
}

QString mostraDouble(double v)
{
    // Seventeen significant digits always tell two different doubles apart, so a mismatch never
    // prints as two equal numbers.
    return QString::number(v, 'g', 17);
}

// The nearest double to `v`, ties to even, subnormals and overflow included.
double maisProximo(const mpq_class &v)
{
    if (v == 0)
        return 0.0;
    // The plan is to find q and e with 2^52 ≤ q < 2^53 and |v| ≈ q·2^e, so that q is the 53-bit
    // significand, and then round q using the remainder.
    const mpz_class n = abs(v.get_num()), d = v.get_den();
    const mpz_class baixo = mpz_class(1) << 52, alto = mpz_class(1) << 53;
    // This is an estimate from the bit lengths and can be off by one. The two loops below correct
    // it. For v = 3: 2 - 1 - 52 gives e = -51, and q = 3·2^51, which already lies in range.
    long e = long(mpz_sizeinbase(n.get_mpz_t(), 2)) - long(mpz_sizeinbase(d.get_mpz_t(), 2)) - 52;
    mpz_class q, r, div;
    const auto divida = [&](long exp) {
        mpz_class nn = n;
        div = d;
        if (exp >= 0)
            div <<= exp;
        else
            nn <<= -exp;
        // q = floor(n / (d·2^exp)). For a negative exp the numerator is shifted instead, so the
        // division stays exact in integers.
        mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), nn.get_mpz_t(), div.get_mpz_t());
    };
    divida(e);
    while (q >= alto)
        divida(++e);
    while (q < baixo)
        divida(--e);
    // Below 2^-1074 a double has no more bits. Dividing at that exponent leaves q below 2^52,
    // which is the significand of a subnormal, and the rounding below then works on the
    // subnormal's last place.
    if (e < -1074)
        divida(e = -1074);
    // Rounds half to even: twice the remainder above the divisor rounds up, and exactly equal
    // rounds up only when q is odd. If q reaches 2^53, q·2^e is still the exact power of two.
    const int c = cmp(mpz_class(2 * r), div);
    if (c > 0 || (c == 0 && mpz_odd_p(q.get_mpz_t())))
        ++q;
    // Clamping keeps the long-to-int conversion in range. ldexp gives infinity once q·2^e passes
    // the largest double, which is how overflow comes out.
    const double m = std::ldexp(q.get_d(), int(std::max(-2000l, std::min(e, 2000l))));
    return v < 0 ? -m : m;
}

// v·10^k rounded to an integer by the rule (halves by magnitude, as the decimals do).
mpz_class arredonde(const mpq_class &v, int k, TArredondamento modo)
{
    // Rounds the magnitude and restores the sign afterwards, so -2.345 rounds exactly as 2.345
    // does. For 2.345 = 469/200 at k = 2: 46900 / 200 gives q = 234, r = 100, and 2r equals d, a
    // tie.
    const mpz_class n = v.get_num() * p10(k), d = v.get_den();
    const mpz_class an = abs(n);
    mpz_class q, r;
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), an.get_mpz_t(), d.get_mpz_t());
    const int c = cmp(mpz_class(2 * r), d);
    bool sobe = false;
    switch (modo) {
    case TArredondamento::Trunca: break;
    // A tie or more rounds away from zero, so in the 2.345 example q becomes 235 (2.35). A zero
    // remainder never rounds up.
    case TArredondamento::MeioLongeDoZero: sobe = r != 0 && c >= 0; break;
    // A tie goes to the even neighbour: in the 2.345 example q = 234 is even and stays, giving
    // 2.34, while 2.355 gives q = 235, which is odd and becomes 236.
    case TArredondamento::MeioParaPar: sobe = c > 0 || (c == 0 && mpz_odd_p(q.get_mpz_t())); break;
    }
    if (sobe)
        ++q;
    return n < 0 ? mpz_class(-q) : q;
}

struct Esperado {
    // False means no decimal fits, so the operation must answer false. When it is true, coef and
    // scale are the one right answer.
    bool cabe = false;
    mpz_class coef;
    int scale = 0;
    bool zeroEmQualquerEscala = false;  // a zero at any scale is right too
};

Esperado cabe(const mpz_class &coef, int scale)
{
    Esperado e;
    // Only the digit count is checked here. The callers choose the scale, and every scale they
    // pass is within 0..kMaxScale.
    e.cabe = abs(coef) < limite();
    e.coef = coef;
    e.scale = scale;
    return e;
}

// `v` rounded half to even at the most places up to `teto` that leave 38 digits.
Esperado arredondadoQueCabe(const mpq_class &v, int teto)
{
    // Tries the most places first and gives up one place at a time. For 9999999999999999999.3 ×
    // 1000000000000000000.07 (ceiling 3), three and two places need 40 and 39 digits. One place
    // rounds .951 up to a coefficient of exactly 10^38, which does not fit. Zero places gives
    // 10^37.
    for (int k = teto; k >= 0; --k) {
        const mpz_class c = arredonde(v, k, TArredondamento::MeioParaPar);
        if (abs(c) < limite())
            return cabe(c, k);
    }
    // Even with no places the integer part passes 38 digits, so no result exists.
    return {};
}

// `v` exactly, at the most places up to `teto` that leave 38 digits.
Esperado exatoQueCabe(const mpq_class &v, int teto)
{
    for (int k = teto; k >= 0; --k) {
        // An integer t means v has no nonzero digit past k places. Because the fraction is
        // canonical, its denominator is 1 exactly then.
        const mpq_class t = v * p10(k);
        if (t.get_den() != 1)
            return {};  // places beyond `teto` that are not zeros
        if (abs(t.get_num()) < limite())
            return cabe(t.get_num(), k);
    }
    return {};
}

// The shortest decimal m·10^e (m without trailing zeros) that reads back as `v`; of two
// of that length, the nearer, ties to the even one.
void maisCurto(double v, mpz_class &m, int &e)
{
    // The search finds the decade l of |v|, then tries 1 to 17 significant digits. At each length
    // it keeps whichever of floor(s) and floor(s)+1 reads back. For 0.1: l = -1, and with one
    // digit s is just above 1, so the candidate 1·10^-1 reads back and m = 1, e = -1.
    const mpq_class x(v);
    const mpq_class ax = abs(x);
    const auto potencia = [](int k) { return k >= 0 ? mpq_class(p10(k)) : mpq_class(1, p10(-k)); };
    // log10 of a double can land one decade off near powers of ten. The exact comparisons in the
    // two loops below settle it.
    int l = int(std::floor(std::log10(std::fabs(v))));  // 10^l <= |v| < 10^(l+1)
    while (ax < potencia(l))
        --l;
    while (ax >= potencia(l + 1))
        ++l;
    for (int n = 1; n <= 17; ++n) {
        const int e10 = l - (n - 1);
        const mpq_class s = ax / potencia(e10);
        const mpz_class piso = s.get_num() / s.get_den();
        const mpz_class candidatos[2] = {piso, piso + 1};
        bool achou = false;
        mpz_class melhor;
        mpq_class melhorDist;
        for (const mpz_class &c : candidatos) {
            // The magnitude is checked here and the sign is applied once at the end, so both signs
            // share one search.
            if (maisProximo(mpq_class(c) * potencia(e10)) != std::fabs(v))
                continue;
            const mpq_class dist = abs(mpq_class(c) - s);
            if (!achou || dist < melhorDist || (dist == melhorDist && mpz_even_p(c.get_mpz_t()))) {
                melhor = c;
                melhorDist = dist;
                achou = true;
            }
        }
        if (achou) {
            e = e10;
            // Trailing zeros move into the exponent, so the scale taken from e is the fewest
            // places the number needs.
            while (melhor % 10 == 0) {
                melhor /= 10;
                ++e;
            }
            m = v < 0 ? mpz_class(-melhor) : melhor;
            return;
        }
    }
    QFAIL("no decimal of 17 digits reads back");
}

Esperado esperadoDeDouble(double v)
{
    // Infinities and NaN have no decimal form. Both zeros map to 0 at scale 0, since -0.0 == 0.
    if (!std::isfinite(v))
        return {};
    if (v == 0)
        return cabe(0, 0);
    mpz_class m;
    int e = 0;
    maisCurto(v, m, e);
    // A negative exponent gives that many places, and a non-negative exponent gives none. For
    // 1.5e-24, m = 15 and e = -25, so 25 places are needed, one more than allowed, and no result
    // exists.
    const int scale = std::max(0, -e);
    if (scale > kMaxScale)
        return {};
    // For e ≥ 0 the coefficient is m·10^e at scale 0, as with 1e23 giving 10^23. For e < 0 it is m
    // itself. The result is never rounded to fewer places.
    return cabe(m * p10(e + scale), scale);
}

// The reading of a number text by the grammar the decimals take: blanks around, a sign,
// digits with one mark ("." or ","), an exponent.
struct Leitura {
    bool valido = false;
    // Computed only when the exponent is at most 100000 in magnitude; otherwise it stays zero. The
    // callers refuse such texts before they read it.
    mpq_class v;
    long casas = 0;  // places of the text: digits after the mark less the exponent
    long expoente = 0;
};

Leitura leiaTexto(const QString &texto0)
{
    Leitura r;
    // trimmed removes whitespace at both ends, including tabs, so " 42 " reads as 42. Blanks
    // inside the text still end the number and make it invalid.
    const QString s = texto0.trimmed();
    qsizetype i = 0;
    bool negativo = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negativo = s[i++] == u'-';
    std::string digitos;
    long casas = 0;
    bool marca = false;
    for (; i < s.size(); ++i) {
        // Only ASCII digits count. Other Unicode digits or fractions end the run, and the text is
        // refused.
        if (s[i] >= u'0' && s[i] <= u'9') {
            digitos += char(s[i].unicode());
            // A bool adds 1, so only digits after the mark are counted as places. "123.450" gives
            // three.
            casas += marca;
        } else if ((s[i] == u'.' || s[i] == u',') && !marca) {
            // A second mark, as in "1.2.3" or "1,234.5", ends the digit run. The check that the
            // whole text was read then refuses it.
            marca = true;
        } else {
            break;
        }
    }
    // At least one digit is needed somewhere, so ".", "-" and "e5" are refused while "5." and
    // "+.5" are accepted.
    if (digitos.empty())
        return r;
    long expoente = 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool neg = false;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            neg = s[i++] == u'-';
        int n = 0;
        for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i, ++n)
            expoente = std::min(expoente * 10 + (s[i].unicode() - u'0'), 1000000000l);
        // An 'e' with no digits after it, as in "1e" or "1e+", is refused.
        if (n == 0)
            return r;
        if (neg)
            expoente = -expoente;
    }
    if (i != s.size())
        return r;
    r.valido = true;
    r.expoente = expoente;
    // The exponent shifts the point. For "1.5E2", 1 - 2 gives -1 places, so the value is 15·10 =
    // 150. For "1,5e-3", 1 + 3 gives 4 places, so the value is 15/10^4.
    r.casas = casas - expoente;
    if (std::labs(expoente) <= 100000) {
        const mpz_class m(digitos, 10);
        r.v = r.casas >= 0 ? mpq_class(m, p10(int(r.casas))) : mpq_class(m * p10(int(-r.casas)));
        r.v.canonicalize();
        if (negativo)
            r.v = -r.v;
    }
    return r;
}

Esperado esperadoDeTexto(const QString &s)
{
    const Leitura l = leiaTexto(s);
    // Beyond an exponent of 1000 the text is refused whatever its digits, so "0e5000" answers
    // false even though it is zero.
    if (!l.valido || std::labs(l.expoente) > 1000)
        return {};
    // The ceiling is the text's own places clamped to 0..24. "1e38" has -38 places, so the ceiling
    // is 0, and 10^38 does not fit. "0.0000000000000000000000001" has 25 places, and at 24 it is
    // not an integer.
    return exatoQueCabe(l.v, int(std::clamp(l.casas, 0l, long(kMaxScale))));
}

Esperado esperadoDeUnidades(qint64 unidades, int scale)
{
    // Going through text builds the exact integer from any qint64, the minimum included, whatever
    // the width of long.
    const mpz_class u(QString::number(unidades).toStdString(), 10);
    const mpq_class v = scale >= 0 ? mpq_class(u, p10(scale)) : mpq_class(mpz_class(u * p10(-scale)));
    mpq_class c = v;
    // The fraction built from a numerator and a power of ten is not reduced, and exatoQueCabe
    // relies on the denominator being 1 for integers.
    c.canonicalize();
    // For 1230 at scale 25 the value is 123/10^24, an integer at 24 places, so it fits. For 1231
    // at scale 25 it is not an integer at 24 places, so there is no result.
    return exatoQueCabe(c, std::clamp(scale, 0, kMaxScale));
}

Esperado esperadoDeConta(char op, const TPSEvDecimal &a, const TPSEvDecimal &b)
{
    const mpz_class A = paraZ(a.Coef), B = paraZ(b.Coef);
    switch (op) {
    case '+':
    case '-': {
        const int s = std::max(a.Scale, b.Scale);
        // Aligning to the larger scale makes the sum exact. Here GMP has no width limit, so an
        // aligned operand past 128 bits is still right, as in the table's 17100… row.
        const mpz_class x = A * p10(s - a.Scale), y = B * p10(s - b.Scale);
        return cabe(op == '+' ? mpz_class(x + y) : mpz_class(x - y), s);
    }
    case '*':
        // The ceiling is the sum of the scales, capped at 24. For 1.15 × 4970.10: 115 × 497010 =
        // 57156150 at four places, which is 5715.6150.
        return arredondadoQueCabe(valor(A * B, a.Scale + b.Scale), std::min(a.Scale + b.Scale, kMaxScale));
    default: {
        // The exact quotient is rounded half to even at up to 24 places. conta never calls this
        // with a zero divisor.
        Esperado e = arredondadoQueCabe(valor(a) / valor(b), kMaxScale);
        e.zeroEmQualquerEscala = A == 0;  // 0 / b answers a plain 0
        return e;
    }
    }
}

const char *nomeModo(TArredondamento m)
{
    switch (m) {
    case TArredondamento::MeioParaPar: return "half-even";
    case TArredondamento::MeioLongeDoZero: return "half-away";
    case TArredondamento::Trunca: return "truncate";
    }
    // Reached only for a value outside the three named modes.
    return "?";
}

// The faults found, each with its case; the first few are printed.
class Relato
{
public:
    // Counts every check made, passing or not, for the summary.
    int casos = 0;

    void falha(const QString &caso, const QString &obtido, const QString &certo)
    {
        // Every mismatch is counted, but only the first 40 are printed, so a broken build does not
        // flood the log.
        if (m_falhas++ < 40)
            qWarning().noquote() << QStringLiteral("%1: got %2, want %3").arg(caso, obtido, certo);
    }
    void confere(const QString &caso, bool ok, const TPSEvDecimal &r, const Esperado &e)
    {
        ++casos;
        const QString certo = e.cabe ? texto(e.coef, e.scale) : QStringLiteral("false");
        // When the operation answers false, its output decimal is never looked at.
        if (!ok) {
            if (e.cabe)
                falha(caso, QStringLiteral("false"), certo);
            return;
        }
        // A result where none should exist is a mismatch. So is a wrong coefficient, a wrong scale
        // (zero excepted when any scale is allowed), or a scale outside 0..kMaxScale.
        if (!e.cabe)
            falha(caso, mostra(r), certo);
        else if (paraZ(r.Coef) != e.coef || (r.Scale != e.scale && !(e.zeroEmQualquerEscala && r.Coef == 0))
                 || r.Scale < 0 || r.Scale > kMaxScale)
            falha(caso, mostra(r) + QStringLiteral(" (scale %1)").arg(r.Scale),
                  certo + QStringLiteral(" (scale %1)").arg(e.scale));
    }
    void confereDouble(const QString &caso, double obtido, double certo)
    {
        ++casos;
        // The doubles are compared by their bits, so a NaN equals itself and a wrong sign is
        // caught. The one exception is that +0 and -0 are taken as equal.
        if (std::memcmp(&obtido, &certo, sizeof obtido) != 0 && !(obtido == 0 && certo == 0))
            falha(caso, mostraDouble(obtido), mostraDouble(certo));
    }
    void confereInt(const QString &caso, int obtido, int certo)
    {
        ++casos;
        if (obtido != certo)
            falha(caso, QString::number(obtido), QString::number(certo));
    }
    void confereTexto(const QString &caso, const QString &obtido, const QString &certo)
    {
        ++casos;
        if (obtido != certo)
            falha(caso, obtido, certo);
    }
    bool limpo() const { return m_falhas == 0; }
    QByteArray resumo() const
    {
        // The text is the message QVERIFY2 prints when a slot ends with mismatches.
        return QStringLiteral("%1 of %2 cases wrong (the first ones above)").arg(m_falhas).arg(casos).toUtf8();
    }

    // Every check of one pair of operands.
    void conta(char op, const TPSEvDecimal &a, const TPSEvDecimal &b)
    {
        const QString caso = QStringLiteral("%1 %2 %3").arg(mostra(a), QChar::fromLatin1(op), mostra(b));
        TPSEvDecimal r;
        bool ok = false;
        switch (op) {
        case '+': ok = SomaDecimal(a, b, r); break;
        case '-': ok = SubtraiDecimal(a, b, r); break;
        case '*': ok = MultiplicaDecimal(a, b, r); break;
        case '/':
            // There is no expected result for a zero divisor, so such pairs are skipped rather
            // than checked.
            if (b.Coef == 0)
                return;
            ok = DivideDecimal(a, b, r);
            break;
        }
        confere(caso, ok, r, esperadoDeConta(op, a, b));
    }
    void compara(const TPSEvDecimal &a, const TPSEvDecimal &b)
    {
        // The expected value is exactly -1, 0 or 1, so ComparaDecimal must return one of these
        // values and not just any value of the right sign.
        confereInt(QStringLiteral("compare %1 with %2").arg(mostra(a), mostra(b)), ComparaDecimal(a, b),
                   cmp(valor(a), valor(b)) < 0 ? -1 : cmp(valor(a), valor(b)) > 0 ? 1 : 0);
    }
    void arredonda(const TPSEvDecimal &a, int casas, TArredondamento modo)
    {
        // A negative place count, or one at or above the scale, must return the decimal unchanged,
        // with the same coefficient and the same scale. Otherwise the expected result is the exact
        // value rounded at that many places by the given rule.
        const Esperado e = casas < 0 || casas >= a.Scale ? cabe(paraZ(a.Coef), a.Scale)
                                                         : cabe(arredonde(valor(a), casas, modo), casas);
        // ArredondaDecimal has no failure answer, so the check is made as if it had succeeded.
        confere(QStringLiteral("round %1 to %2 places %3").arg(mostra(a)).arg(casas).arg(QLatin1String(nomeModo(modo))),
                true, ArredondaDecimal(a, casas, modo), e);
    }
    void deTexto(const QString &s)
    {
        TPSEvDecimal r;
        const bool ok = TPSEvDecimal::FromText(s, r);
        confere(QStringLiteral("FromText \"%1\"").arg(s), ok, r, esperadoDeTexto(s));
    }
    void deUnidades(qint64 u, int scale)
    {
        TPSEvDecimal r;
        const bool ok = TPSEvDecimal::FromUnits(u, scale, r);
        confere(QStringLiteral("FromUnits %1 at scale %2").arg(u).arg(scale), ok, r, esperadoDeUnidades(u, scale));
    }
    void deDouble(double v)
    {
        TPSEvDecimal r;
        const bool ok = TPSEvDecimal::FromDouble(v, r);
        const Esperado e = esperadoDeDouble(v);
        confere(QStringLiteral("FromDouble %1").arg(mostraDouble(v)), ok, r, e);
        // The round trip back to double is checked only when a decimal exists, and it must give
        // back the very same bits.
        if (ok && e.cabe)
            confereDouble(QStringLiteral("ToDouble(FromDouble(%1))").arg(mostraDouble(v)), r.ToDouble(), v);
    }
    // What one decimal answers alone: its text, its double, its comparison with itself
    // written at other scales.
    void sozinho(const TPSEvDecimal &a)
    {
        confereTexto(QStringLiteral("ToText %1 (scale %2)").arg(mostra(a)).arg(a.Scale), a.ToText(), mostra(a));
        confereDouble(QStringLiteral("ToDouble %1").arg(mostra(a)), a.ToDouble(), maisProximo(valor(a)));
    }

private:
    // Counts all mismatches, including those past the printed 40.
    int m_falhas = 0;
};

// Fixed-seed operands, leaning to the edges: 38 digits, scale 0 and 24, runs of nines,
// powers of ten, halves.
class Gerador
{
public:
    // Draws straight from the engine, whose sequence the standard fixes for a given seed, rather
    // than through library distributions. n must be positive.
    int ate(int n) { return int(m_g() % quint64(n)); }
    bool chance(int pct) { return ate(100) < pct; }
    quint64 bruto() { return m_g(); }

    // Returns exactly n digits (n ≥ 1), with the first digit never zero.
    mpz_class digitos(int n)
    {
        std::string s;
        switch (ate(10)) {
        case 0: s.assign(size_t(n), '9'); break;
        case 1: s = '1' + std::string(size_t(n - 1), '0'); break;
        case 2:
            s = '1' + std::string(size_t(n - 1), '0');
            // For three digits or fewer the modulus is 1, so nothing is added and 10^(n-1) keeps n
            // digits; 10 + 999, for instance, would grow to three digits.
            return mpz_class(s, 10) + ate(1000) % (n > 3 ? 1000 : 1);
        case 3:
            s.assign(size_t(n), '9');
            return mpz_class(s, 10) - ate(1000) % (n > 3 ? 1000 : 1);
        case 4:
            for (int i = 0; i < n; ++i)
                s += char('0' + (i == 0 ? 1 + ate(9) : i < n / 2 ? ate(10) : i == n / 2 ? 5 : 0));
            break;
        default:
            for (int i = 0; i < n; ++i)
                s += char('0' + (i == 0 ? 1 + ate(9) : ate(10)));
        }
        return mpz_class(s, 10);
    }
    int qualquerEscala()
    {
        const int r = ate(10);
        // The draw gives 24 in 20% of cases, 0 in 20%, one to four in 20%, and any scale in the
        // remaining 40%.
        return r < 2 ? kMaxScale : r < 4 ? 0 : r < 6 ? 1 + ate(4) : ate(kMaxScale + 1);
    }
    int quantosDigitos()
    {
        const int r = ate(10);
        // The draw gives the full 38 digits in 30% of cases, 37 in 10%, any length in 30%, and a
        // short one of up to 12 in 30%.
        return r < 3 ? 38 : r < 4 ? 37 : r < 7 ? 1 + ate(38) : 1 + ate(12);
    }
    TPSEvDecimal decimal(int n = 0, int scale = -1)
    {
        if (scale < 0)
            scale = qualquerEscala();
        // A zero at a random scale 3% of the time, so that zero's scale rules get exercised.
        if (chance(3))
            return monta(0, scale);
        const mpz_class m = digitos(n > 0 ? n : quantosDigitos());
        return monta(chance(50) ? mpz_class(-m) : m, scale);
    }
    // Near -a at another scale: differences that cancel most digits.
    TPSEvDecimal quaseOposto(const TPSEvDecimal &a)
    {
        const int scale = qualquerEscala();
        // -a is cut to the new scale and moved by up to 1000 in its last place, so a + b cancels
        // most digits and a - b doubles them. A value too long to fit falls back to a fresh
        // decimal.
        const mpz_class c = arredonde(-valor(a), scale, TArredondamento::Trunca) + (ate(2001) - 1000);
        return abs(c) < limite() ? monta(c, scale) : decimal();
    }
    // A double: any bits, one near a decimal, near a power of two, near the ends of the range.
    double duplo()
    {
        double v = 0;
        switch (ate(6)) {
        case 0: {
            // Any 64-bit pattern, which includes NaN, the infinities, subnormals and zeros.
            const quint64 bits = bruto();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        // A 53-bit integer scaled by 2^-140 to 2^79.
        case 1: v = std::ldexp(double(bruto() >> 11), ate(220) - 140); break;
        // The shift by an odd amount of at least 1 leaves a non-negative value of varying width.
        // Dividing by a power of ten lands it near a short decimal.
        case 2: v = double(qint64(bruto() >> (ate(64) | 1))) / std::pow(10.0, ate(30)); break;
        // The neighbour just below or just above a power of two between 2^-85 and 2^54.
        case 3: v = std::nextafter(std::ldexp(1.0, ate(140) - 85), ate(2) ? 0.0 : 1e300); break;
        // The neighbour of 10^-26 to 10^37, next to the decade edges and the 38-digit bound.
        case 4: v = std::nextafter(std::pow(10.0, ate(64) - 26), ate(2) ? 0.0 : 1e300); break;
        // A 53-bit significand over the whole exponent range, so it also reaches overflow to
        // infinity and underflow.
        default: v = std::ldexp(double(bruto() >> 11), ate(2200) - 1100); break;
        }
        return chance(50) ? -v : v;
    }
    // A number text: a sign, digits (long runs of zeros), a mark, an exponent, blanks, junk.
    QString textoNumero()
    {
        QString s;
        if (chance(10))
            s += u' ';
        // An optional sign. Only one is ever written, so doubled signs come only from the junk
        // character below.
        if (chance(30))
            s += chance(50) ? u'-' : u'+';
        const auto corrida = [this, &s](int n) {
            for (int i = 0; i < n; ++i)
                s += QChar(u'0' + (chance(40) ? 0 : ate(10)));
        };
        corrida(ate(10) < 2 ? ate(45) : ate(15));
        if (chance(70))
            s += chance(50) ? u'.' : u',';
        corrida(ate(10) < 2 ? ate(45) : ate(26));
        if (chance(30))
            s += QString(ate(30), u'0');
        if (chance(30)) {
            s += chance(50) ? u'e' : u'E';
            if (chance(50))
                s += chance(50) ? u'-' : u'+';
            // Exponents mostly below 45, sometimes up to 2999, so texts fall on both sides of the
            // 1000 bound.
            s += QString::number(chance(90) ? ate(45) : ate(3000));
        }
        if (chance(3))
            s += QStringView(u".,e-x 1").mid(ate(7), 1);
        if (chance(10))
            s += u'\t';
        return s;
    }

private:
    // A fixed seed, so every run draws the same operands.
    std::mt19937_64 m_g{20261216};
};

} // namespace

// Each slot gathers its checks in its own Relato and fails once at the end, so one run reports
// every mismatch in the slot rather than stopping at the first.
class TestDecimal : public QObject
{
    Q_OBJECT
private slots:
    void operacoes();
    void arredondamentos();
    void textos();
    void unidades();
    void doubles();
    void varredura();
};

// Sums, differences, products, quotients and comparisons at the edges. A third column
// holds the right answer written out where a fault was found or the case explains itself;
// every row is checked against the exact result as well.
void TestDecimal::operacoes()
{
    // A null answer means the row is checked only against the exact result, with no written text.
    struct Caso {
        char op;
        const char *a, *b, *certo;
    };
    const Caso casos[] = {
        // 38 digits and 24 places.
        {'+', "99999999999999999999999999999999999999", "0", "99999999999999999999999999999999999999"},
        {'+', "99999999999999999999999999999999999999", "1", "false"},
        {'-', "-99999999999999999999999999999999999999", "1", "false"},
        {'+', "99999999999999.999999999999999999999999", "0.000000000000000000000001", "false"},
        {'+', "0.1", "0.000000000000000000000002", "0.100000000000000000000002"},
        {'-', "-5", "-5.00", "0.00"},
        // A number of 38 digits brought to one more place passes the range of 128 bits,
        // while the sum with a number of the other sign still fits.
        {'-', "17100000000000000000000000000000000000", "9000000000000000000000000000000000000.0",
         "8100000000000000000000000000000000000.0"},
        {'+', "-17100000000000000000000000000000000000", "9000000000000000000000000000000000000.0",
         "-8100000000000000000000000000000000000.0"},
        {'-', "1", "0.000000000000000000000001", "0.999999999999999999999999"},
        // Products: exact, halves at the 24th place to even, overflow refused.
        {'*', "1.15", "4970.10", "5715.6150"},
        {'*', "794.15", "0.3", "238.245"},
        {'*', "0.000000000001", "0.0000000000005", "0.000000000000000000000000"},
        {'*', "0.000000000003", "0.0000000000005", "0.000000000000000000000002"},
        {'*', "-0.000000000003", "0.0000000000005", "-0.000000000000000000000002"},
        {'*', "0.0000000000015", "0.00000000001", "0.000000000000000000000015"},
        {'*', "99999999999999999999999999999999999999", "99999999999999999999999999999999999999", "false"},
        {'*', "10000000000000000000", "10000000000000000000", "false"},
        {'*', "9999999999999999999", "10000000000000000000", "99999999999999999990000000000000000000"},
        {'*', "-13043817825332782212", "-13043817825332782212", "false"},
        {'*', "13043817825332782212.0", "0.7", nullptr},
        {'*', "12345678901234567890.12", "1234567890.1234567890", nullptr},
        {'*', "1.00000000000000000000001", "1.00000000000000000000001", "1.000000000000000000000020"},
        // The product 9999999999999999999999999999999999999.951: at one place it rounds to
        // 10^38, so it has none.
        {'*', "9999999999999999999.3", "1000000000000000000.07", "10000000000000000000000000000000000000"},
        // Quotients: 24 places, or what the integer part leaves of 38 digits.
        {'/', "1", "3", "0.333333333333333333333333"},
        {'/', "2", "3", "0.666666666666666666666667"},
        {'/', "-7", "2", "-3.500000000000000000000000"},
        {'/', "0.000000000000000000000005", "2", "0.000000000000000000000002"},
        {'/', "0.000000000000000000000007", "2", "0.000000000000000000000004"},
        {'/', "1", "2000000000000000000000000", "0.000000000000000000000000"},
        {'/', "3", "2000000000000000000000000", "0.000000000000000000000002"},
        {'/', "1", "99999999999999999999999999999999999999", "0.000000000000000000000000"},
        {'/', "10000000000000000000000000000000000000", "3", "3333333333333333333333333333333333333.3"},
        {'/', "10000000000000000000000000000000000000", "0.5", "20000000000000000000000000000000000000"},
        {'/', "10000000000000000000000000000000000000", "10.00", "1000000000000000000000000000000000000.0"},
        {'/', "1000000000000000", "7", "142857142857142.85714285714285714285714"},
        // A divisor of many places costs the quotient none: 1234567890123.45 / (7 / 3).
        {'/', "1234567890123.45", "2.333333333333333333333333", "529100524338.621428571428647014360620"},
        {'/', "12345678901234.56", "1.15", "10735372957595.269565217391304347826087"},
        {'/', "99999999999999999999999999999999999999", "0.1", "false"},
        {'/', "99999999999999999999999999999999999999", "1", "99999999999999999999999999999999999999"},
        {'/', "99999999999999999999999999999999999999", "99999999999999999999999999999999999998", "1.000000000000000000000000"},
        {'/', "0.000000000000000000000001", "99999999999999999999999999999999999999", "0.000000000000000000000000"},
        {'/', "9999999999999999999999999999999999999.9", "0.99999999999999999999999999999999999999", nullptr},
        {'/', "0", "5", "0"},
        {'/', "1000000000000000000000000000000000000", "2000000000000000000000000000000000000", "0.500000000000000000000000"},
        // Comparisons ("c"): -1, 0 or 1.
        {'c', "1.0", "1", "0"},
        {'c', "17100000000000000000000000000000000000", "9000000000000000000000000000000000000.0", "1"},
        {'c', "-0.000000000000000000000001", "0", "-1"},
        {'c', "99999999999999999999999999999999999999", "99999999999999.999999999999999999999999", "1"},
        {'c', "-99999999999999999999999999999999999999", "-99999999999999.999999999999999999999999", "-1"},
        {'c', "0.000000000000000000000002", "0.000000000000000000000001", "1"},
    };
    Relato relato;
    for (const Caso &c : casos) {
        const TPSEvDecimal a = leiaOperando(c.a), b = leiaOperando(c.b);
        if (c.op == 'c') {
            relato.confereInt(QStringLiteral("compare %1 with %2 (table)").arg(mostra(a), mostra(b)),
                              ComparaDecimal(a, b), QByteArray(c.certo).toInt());
            // Both orders are checked against the exact comparison, so the answers must also be
            // antisymmetric.
            relato.compara(a, b);
            relato.compara(b, a);
            continue;
        }
        // Every row is first checked against the exact model.
        relato.conta(c.op, a, b);
        if (!c.certo)
            continue;
        TPSEvDecimal r;
        // Any operator other than '+', '-' or '*' divides. The table has no zero divisor.
        const bool ok = c.op == '+'   ? SomaDecimal(a, b, r)
                        : c.op == '-' ? SubtraiDecimal(a, b, r)
                        : c.op == '*' ? MultiplicaDecimal(a, b, r)
                                      : DivideDecimal(a, b, r);
        relato.confereTexto(QStringLiteral("%1 %2 %3 (table)").arg(mostra(a), QChar::fromLatin1(c.op), mostra(b)),
                            ok ? mostra(r) : QStringLiteral("false"), QString::fromLatin1(c.certo));
    }
    QVERIFY2(relato.limpo(), relato.resumo().constData());
}

void TestDecimal::arredondamentos()
{
    struct Caso {
        const char *a;
        int casas;
        TArredondamento modo;
        const char *certo;
    };
    using enum TArredondamento;
    const Caso casos[] = {
        {"2.345", 2, MeioParaPar, "2.34"},
        {"2.345", 2, MeioLongeDoZero, "2.35"},
        {"2.349", 2, Trunca, "2.34"},
        {"2.355", 2, MeioParaPar, "2.36"},
        {"-2.345", 2, MeioParaPar, "-2.34"},
        {"-2.345", 2, MeioLongeDoZero, "-2.35"},
        {"-2.349", 2, Trunca, "-2.34"},
        {"0.5", 0, MeioParaPar, "0"},
        {"1.5", 0, MeioParaPar, "2"},
        {"-0.5", 0, MeioLongeDoZero, "-1"},
        {"-0.4", 0, MeioLongeDoZero, "0"},
        {"2.3", 5, MeioLongeDoZero, "2.3"},
        {"2.3", -1, MeioLongeDoZero, "2.3"},
        {"99999999999999999999999999999999999.999", 0, MeioLongeDoZero, "100000000000000000000000000000000000"},
        {"99999999999999999999999999999999999.999", 2, Trunca, "99999999999999999999999999999999999.99"},
        {"0.000000000000000000000005", 23, MeioParaPar, "0.00000000000000000000000"},
        {"0.000000000000000000000005", 23, MeioLongeDoZero, "0.00000000000000000000001"},
        {"0.000000000000000000000015", 23, MeioParaPar, "0.00000000000000000000002"},
        {"-12345678901234.123456789012345678901234", 0, MeioLongeDoZero, "-12345678901234"},
        {"0.499999999999999999999999", 0, MeioLongeDoZero, "0"},
        {"0.500000000000000000000000", 0, MeioLongeDoZero, "1"},
    };
    Relato relato;
    for (const Caso &c : casos) {
        const TPSEvDecimal a = leiaOperando(c.a);
        // Each row is checked against the exact rounding and then against its written answer.
        relato.arredonda(a, c.casas, c.modo);
        relato.confereTexto(
            QStringLiteral("round %1 to %2 places %3 (table)").arg(mostra(a)).arg(c.casas).arg(QLatin1String(nomeModo(c.modo))),
            mostra(ArredondaDecimal(a, c.casas, c.modo)), QString::fromLatin1(c.certo));
    }
    // Texts, at their scale, and the nearest doubles.
    for (const char *s : {"0", "0.00", "-0.05", "123", "-12345678901234.123456789012345678901234",
                          "99999999999999999999999999999999999999", "0.000000000000000000000001", "0.1",
                          "9007199254740993", "9007199254740995", "18014398509481985", "0.30000000000000004",
                          "1.7976931348623157", "0.000000000000000000000003"}) {
        relato.sozinho(leiaOperando(s));
        // The negation of each text must also print and convert correctly, and a negated zero must
        // still print "0".
        relato.sozinho(NegaDecimal(leiaOperando(s)));
    }
    relato.confereDouble(QStringLiteral("ToDouble of 38 nines"),
                         leiaOperando("99999999999999999999999999999999999999").ToDouble(), 1e38);
    QVERIFY2(relato.limpo(), relato.resumo().constData());
}

void TestDecimal::textos()
{
    const struct {
        const char *texto, *certo;
    } casos[] = {
        {"-123.450", "-123.450"},
        {"1.5E2", "150"},
        {"0,25", "0.25"},
        {"1,5e-3", "0.0015"},
        {" 42 ", "42"},
        {"+.5", "0.5"},
        {"5.", "5"},
        {"-0", "0"},
        {"0.000", "0.000"},
        {"1e37", "10000000000000000000000000000000000000"},
        {"1e38", "false"},
        {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
        {"999999999999999999999999999999999999999", "false"},
        {"0000000000000000000000000000000000000000001", "1"},
        {"0.0000000000000000000000001", "false"},
        {"0.0000000000000000000000010", "0.000000000000000000000001"},
        {"0.00000000000000000000000000000", "0.000000000000000000000000"},
        // More than 38 digits whose last are zeros: the number fits.
        {"123456789012345678901234567890123456780e-1", "12345678901234567890123456789012345678"},
        {"12345678901234.0000000000000000000000000", "12345678901234.000000000000000000000000"},
        {"12345678901234567890123456789012345678.0", "12345678901234567890123456789012345678"},
        {"1234567890123456789012345678901234567800", "false"},
        {"1.00000000000000000000000000000000000000000000", "1.000000000000000000000000"},
        {"0.5e-23", "0.000000000000000000000005"},
        {"0.5e-24", "false"},
        {"12.5e-1", "1.25"},
        {"1e1001", "false"},
        {"0e5000", "false"},
        {"1E+02", "100"},
        {"1.2.3", "false"},
        {"1,2.3", "false"},
        {"1,234.5", "false"},
        {"", "false"},
        {".", "false"},
        {"-", "false"},
        {"e5", "false"},
        {"1e", "false"},
        {"1e+", "false"},
        {"--1", "false"},
        {"1 5", "false"},
        {"0x10", "false"},
        {"1.5x", "false"},
        {"inf", "false"},
        {"nan", "false"},
    };
    Relato relato;
    for (const auto &c : casos) {
        const QString s = QString::fromLatin1(c.texto);
        // Each text is checked both against the model of the grammar and against the written
        // answer.
        relato.deTexto(s);
        TPSEvDecimal r;
        const bool ok = TPSEvDecimal::FromText(s, r);
        relato.confereTexto(QStringLiteral("FromText \"%1\" (table)").arg(s), ok ? mostra(r) : QStringLiteral("false"),
                            QString::fromLatin1(c.certo));
    }
    relato.deTexto(QStringLiteral("\u0661"));  // an Arabic-Indic one
    // Like the line above, this character is not an ASCII digit, so both the model and FromText
    // must refuse it.
    relato.deTexto(QStringLiteral("\u00bd"));
    QVERIFY2(relato.limpo(), relato.resumo().constData());
}

void TestDecimal::unidades()
{
    const struct {
        qint64 unidades;
        int escala;
        const char *certo;
    } casos[] = {
        {12345, 2, "123.45"},
        {-5, 0, "-5"},
        {std::numeric_limits<qint64>::min(), 0, "-9223372036854775808"},
        {std::numeric_limits<qint64>::max(), 24, "0.000009223372036854775807"},
        {std::numeric_limits<qint64>::min(), 24, "-0.000009223372036854775808"},
        {1230, 25, "0.000000000000000000000123"},
        {1231, 25, "false"},
        {0, 1000000, "0.000000000000000000000000"},
        {5, -37, "50000000000000000000000000000000000000"},
        {10, -37, "false"},
        {std::numeric_limits<qint64>::max(), -20, "false"},
        {-9, -37, "-90000000000000000000000000000000000000"},
    };
    Relato relato;
    for (const auto &c : casos) {
        // Both the model and the written answer are checked for each pair of units and scale.
        relato.deUnidades(c.unidades, c.escala);
        TPSEvDecimal r;
        const bool ok = TPSEvDecimal::FromUnits(c.unidades, c.escala, r);
        relato.confereTexto(QStringLiteral("FromUnits %1 at scale %2 (table)").arg(c.unidades).arg(c.escala),
                            ok ? mostra(r) : QStringLiteral("false"), QString::fromLatin1(c.certo));
    }
    QVERIFY2(relato.limpo(), relato.resumo().constData());
}

void TestDecimal::doubles()
{
    const struct {
        double v;
        const char *certo;
    } casos[] = {
        {0.1, "0.1"},
        {-0.0, "0"},
        {1e22, "10000000000000000000000"},
        {1e23, "100000000000000000000000"},
        {0.30000000000000004, "0.30000000000000004"},
        {9007199254740992.0, "9007199254740992"},
        {9007199254740994.0, "9007199254740994"},
        {std::ldexp(1.0, 70), "1180591620717411300000"},
        {1.2345678901234568e20, "123456789012345680000"},
        {1e-24, "0.000000000000000000000001"},
        {1e-25, "false"},
        {1.5e-24, "false"},
        {9.99999999999999e37, "99999999999999900000000000000000000000"},
        {1e38, "false"},
        {5e-324, "false"},
        {DBL_MIN, "false"},
        {DBL_MAX, "false"},
        {std::numeric_limits<double>::infinity(), "false"},
        {std::numeric_limits<double>::quiet_NaN(), "false"},
        {2.5, "2.5"},
        {4970.1, "4970.1"},
    };
    Relato relato;
    for (const auto &c : casos) {
        // Both signs are checked against the model, so a negative result must mirror a positive
        // one.
        relato.deDouble(c.v);
        relato.deDouble(-c.v);
        TPSEvDecimal r;
        const bool ok = TPSEvDecimal::FromDouble(c.v, r);
        relato.confereTexto(QStringLiteral("FromDouble %1 (table)").arg(mostraDouble(c.v)),
                            ok ? mostra(r) : QStringLiteral("false"), QString::fromLatin1(c.certo));
    }
    for (double v : {9007199254740991.0, 9007199254740993.0, 4503599627370496.5, 0.1 + 0.2, 1.0 / 3, 2.0 / 3,
                     123456.789, 1e15 + 0.3, 1e16, 1e21, 1.7e38, 1e-23, 9.5e-24, 5e-5, 1e-7})
        for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)}) {
            relato.deDouble(w);
            relato.deDouble(-w);
        }
    QVERIFY2(relato.limpo(), relato.resumo().constData());
}

void TestDecimal::varredura()
{
    Gerador g;
    Relato relato;
    QElapsedTimer relogio;
    relogio.start();
    constexpr int kRodadas = 20000;
    for (int i = 0; i < kRodadas; ++i) {
        // Each round draws a and b. A quarter of the time b is nearly -a, so sums cancel.
        const TPSEvDecimal a = g.decimal();
        const TPSEvDecimal b = g.chance(25) ? g.quaseOposto(a) : g.decimal();
        relato.conta('+', a, b);
        relato.conta('-', a, b);
        relato.compara(a, b);
        relato.conta('/', a, b);
        relato.conta('/', b, a);

        // Products about 38 digits long, with 20 to 30 places between them.
        const int na = 1 + g.ate(38);
        // Half the time the digit counts add up to 36 to 42, close to the 38-digit bound.
        const int nb = g.chance(50) ? std::clamp(36 + g.ate(7) - na, 1, 38) : 1 + g.ate(38);
        const int sa = g.ate(kMaxScale + 1);
        // Half the time the scales add up to 20 to 30, around the 24-place ceiling.
        const int sb = g.chance(50) ? std::clamp(20 + g.ate(11) - sa, 0, kMaxScale) : g.ate(kMaxScale + 1);
        relato.conta('*', g.decimal(na, sa), g.decimal(nb, sb));
        relato.conta('*', a, b);

        // Quotients exactly halfway at the 24th place.
        {
            const int j = g.ate(kMaxScale + 1), sq = g.ate(4);
            // 2·(x/2)+1 makes the numerator odd: 999 stays 999, and 1000 becomes 1001.
            const mpz_class impar = 2 * (g.digitos(1 + g.ate(12)) / 2) + 1;
            // The dividend, impar at scale 24-j, divided by the value 2·10^j gives
            // impar/(2·10^24), which has an odd numerator and so is always a tie at the 24th
            // place. For j = 0 and impar = 3 the quotient 1.5·10^-24 must round to 2·10^-24.
            relato.conta('/', monta(impar, kMaxScale - j), monta(mpz_class(2 * p10(j + sq)), sq));
        }

        // Exact quotients of a divisor of 38 digits: tenths of it.
        {
            // A 37-digit value times 10 gives 38 digits ending in zero, which is the most the
            // bound allows.
            const mpz_class d = g.digitos(37) * 10;
            const int sd = g.ate(kMaxScale + 1);
            // The dividend is d·t/10 with t between 1 and 9, so before scaling the quotient is
            // exactly t/10. For example, 369 / 1230 = 0.3. The scales then only move the point.
            relato.conta('/', monta(mpz_class(d / 10 * (1 + g.ate(9))), g.ate(kMaxScale + 1)), monta(d, sd));
        }

        // Rounding, with a half at the first place dropped now and then.
        TPSEvDecimal c = a;
        // Draws from -1 to 25 places, which covers both places that leave the value unchanged and
        // places that round it.
        const int casas = g.ate(kMaxScale + 3) - 1;
        if (casas >= 0 && casas < c.Scale && g.chance(40)) {
            const mpz_class passo = p10(c.Scale - casas);
            // The digits below the kept places are replaced with exactly half a step, which makes
            // a tie for every mode. For 2.349 at two places the step is 10, and 234·10 + 5 gives
            // 2.345.
            const mpz_class m = (abs(paraZ(c.Coef)) / passo) * passo + passo / 2;
            if (m < limite())
                c = monta(c.Coef < 0 ? mpz_class(-m) : m, c.Scale);
        }
        for (TArredondamento modo : {TArredondamento::MeioParaPar, TArredondamento::MeioLongeDoZero, TArredondamento::Trunca})
            relato.arredonda(c, casas, modo);

        relato.sozinho(a);
        // The same value at more places compares equal.
        const int mais = g.ate(kMaxScale + 1 - a.Scale);
        if (abs(paraZ(a.Coef) * p10(mais)) < limite())
            relato.compara(a, monta(paraZ(a.Coef) * p10(mais), a.Scale + mais));

        // Texts: the decimal written out (either mark, an exponent), and any text.
        QString t = mostra(a);
        if (g.chance(50))
            t.replace(u'.', u',');
        relato.deTexto(t);
        const int deslocado = g.ate(60) - 30;
        // The text shows the coefficient at the shifted scale s' = max(0, s + shift) and appends
        // the exponent s' - s, which restores the value. For 1234 at scale 2 with a shift of 3,
        // this gives "0.01234e3", which is 12.34.
        relato.deTexto(mostra(monta(paraZ(a.Coef), std::max(0, a.Scale + deslocado)))
                       + QStringLiteral("e%1").arg(std::max(0, a.Scale + deslocado) - a.Scale));
        relato.deTexto(g.textoNumero());

        // An arithmetic shift of 0 to 63 keeps the sign and varies the magnitude from a few bits
        // to the full 64.
        const qint64 unidades = qint64(g.bruto()) >> g.ate(64);
        // Scales run from -38 to 41. Values cut to whole thousands carry trailing zeros, which can
        // let places beyond 24 still fit exactly.
        relato.deUnidades(g.chance(20) ? unidades / 1000 * 1000 : unidades, g.ate(80) - 38);

        relato.deDouble(g.duplo());
    }
    // The number of cases and the time taken are printed whether the slot passes or not.
    qInfo("%d cases in %lld ms", relato.casos, qint64(relogio.elapsed()));
    QVERIFY2(relato.limpo(), relato.resumo().constData());
}

// A main with no GUI application object. The moc include is needed because a Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
