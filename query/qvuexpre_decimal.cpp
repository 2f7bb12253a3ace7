#include "query/qvuexpre_decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace ombrix::query {

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

struct Potencias {
    u128 v[40];
    constexpr Potencias() : v()
    {
        u128 p = 1;
        for (int i = 0; i < 40; ++i) {
            v[i] = p;
            p *= 10;
        }
    }
};
constexpr Potencias kP10;
constexpr u128 kLimite = kP10.v[TPSEvDecimal::MaxDigits];  // coefficients stay below 10^38

inline u128 modulo(i128 v)
{
    return v < 0 ? u128(0) - u128(v) : u128(v);
}

inline bool monte(bool negativo, u128 m, int escala, TPSEvDecimal &r)
{
    if (m >= kLimite)
        return false;
    r.Coef = negativo ? -i128(m) : i128(m);
    r.Scale = escala;
    return true;
}

int digitos(u128 m)
{
    int n = 1;
    while (n < 39 && m >= kP10.v[n])
        ++n;
    return n;
}

// Whether the dropped part (`resto` of `divisor`) sends the kept part `q` up.
inline bool sobe(u128 q, u128 resto, u128 divisor, TArredondamento modo)
{
    if (resto == 0)
        return false;
    const u128 falta = divisor - resto;  // resto > falta: above the half
    switch (modo) {
    case TArredondamento::Trunca: return false;
    case TArredondamento::MeioLongeDoZero: return resto >= falta;
    case TArredondamento::MeioParaPar: return resto > falta || (resto == falta && (q & 1));
    }
    return false;
}

// m / 10^k rounded by the rule.
u128 dividaPotencia(u128 m, int k, TArredondamento modo)
{
    if (k <= 0)
        return m;
    if (k > 38)
        return 0;  // m < 10^39, far below half of 10^k
    const u128 p = kP10.v[k];
    const u128 q = m / p;
    return q + (sobe(q, m % p, p, modo) ? 1 : 0);
}

// Both coefficients at the larger scale; false when one does not fit.
bool alinhe(const TPSEvDecimal &a, const TPSEvDecimal &b, i128 &x, i128 &y, int &escala)
{
    escala = std::max(a.Scale, b.Scale);
    x = a.Coef;
    y = b.Coef;
    if (a.Scale < escala && __builtin_mul_overflow(x, i128(kP10.v[escala - a.Scale]), &x))
        return false;
    if (b.Scale < escala && __builtin_mul_overflow(y, i128(kP10.v[escala - b.Scale]), &y))
        return false;
    return true;
}

// An unsigned number of 256 bits, four 64-bit words from the least significant: the
// product of two coefficients before its places are cut to fit.
struct U256 {
    quint64 w[4] = {0, 0, 0, 0};

    static U256 Produto(u128 a, u128 b)
    {
        const quint64 a0 = quint64(a), a1 = quint64(a >> 64), b0 = quint64(b), b1 = quint64(b >> 64);
        U256 r;
        const u128 p00 = u128(a0) * b0, p01 = u128(a0) * b1, p10 = u128(a1) * b0, p11 = u128(a1) * b1;
        r.w[0] = quint64(p00);
        u128 meio = (p00 >> 64) + quint64(p01) + quint64(p10);
        r.w[1] = quint64(meio);
        u128 alto = (meio >> 64) + (p01 >> 64) + (p10 >> 64) + quint64(p11);
        r.w[2] = quint64(alto);
        r.w[3] = quint64((alto >> 64) + (p11 >> 64));
        return r;
    }
    // Divides by 10, returning the remainder.
    int DividaPor10()
    {
        u128 resto = 0;
        for (int i = 3; i >= 0; --i) {
            const u128 atual = (resto << 64) | w[i];
            w[i] = quint64(atual / 10);
            resto = atual % 10;
        }
        return int(resto);
    }
    bool Cabe128() const { return w[2] == 0 && w[3] == 0; }
    u128 Baixo() const { return (u128(w[1]) << 64) | w[0]; }
};

// The digits of a magnitude, most significant first, into `buf` (at least 40 chars).
int escrevaDigitos(u128 m, char *buf)
{
    constexpr quint64 bloco = 10000000000000000000ull;  // 10^19
    quint64 partes[3];
    int n = 0;
    do {
        partes[n++] = quint64(m % bloco);
        m /= bloco;
    } while (m != 0 && n < 3);
    char *p = std::to_chars(buf, buf + 20, partes[n - 1]).ptr;
    for (int i = n - 2; i >= 0; --i) {
        char tmp[20];
        char *fim = std::to_chars(tmp, tmp + 20, partes[i]).ptr;
        const int len = int(fim - tmp);
        std::memset(p, '0', size_t(19 - len));
        std::memcpy(p + (19 - len), tmp, size_t(len));
        p += 19;
    }
    return int(p - buf);
}

// floor(ma·10^t / mb) into `q` and the remainder into `resto` (mb > 0); false when the
// quotient reaches 10^38. The digits come a few at a time, as many as keep the
// remainder times a power of ten within 128 bits.
bool quocienteDigitos(u128 ma, u128 mb, int t, u128 &q, u128 &resto)
{
    if (digitos(ma) + t <= TPSEvDecimal::MaxDigits) {
        const u128 n = ma * kP10.v[t];
        q = n / mb;
        resto = n % mb;
        return true;
    }
    q = ma / mb;
    resto = ma % mb;
    const int folga = TPSEvDecimal::MaxDigits - digitos(mb);  // resto·10^folga < 10^38
    while (t > 0) {
        const int j = std::min(t, std::max(folga, 1));
        if (q >= kP10.v[TPSEvDecimal::MaxDigits - j])
            return false;
        u128 novos = 0;
        if (folga >= j) {
            const u128 n = resto * kP10.v[j];
            novos = n / mb;
            resto = n % mb;
        } else {
            // A divisor of 38 digits: ten times the remainder may pass 128 bits, so the
            // digit is counted over ten additions modulo the divisor.
            u128 soma = 0;
            for (int k = 0; k < 10; ++k) {
                const u128 falta = mb - soma;
                if (resto >= falta) {
                    soma = resto - falta;
                    ++novos;
                } else {
                    soma += resto;
                }
            }
            resto = soma;
        }
        q = q * kP10.v[j] + novos;
        t -= j;
    }
    return true;
}

} // namespace

bool TPSEvDecimal::FromUnits(qint64 units, int scale, TPSEvDecimal &out)
{
    if (scale < 0) {
        if (scale < -MaxDigits)
            return false;
        i128 c = units;
        if (__builtin_mul_overflow(c, i128(kP10.v[-scale]), &c) || modulo(c) >= kLimite)
            return false;
        out.Coef = c;
        out.Scale = 0;
        return true;
    }
    i128 c = units;
    while (scale > MaxScale) {
        if (c % 10 != 0)
            return false;
        c /= 10;
        --scale;
    }
    out.Coef = c;
    out.Scale = scale;
    return true;
}

bool TPSEvDecimal::FromText(QStringView s, TPSEvDecimal &out)
{
    s = s.trimmed();
    qsizetype i = 0;
    bool negativo = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negativo = s[i++] == u'-';
    // The digits read make m·10^zeros: the zeros after the last other digit are counted
    // apart, so that they pass 38 digits only where the number needs them.
    u128 m = 0;
    int significativos = 0, casas = 0, lidos = 0, zeros = 0;
    bool marca = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') {
            ++lidos;
            if (marca)
                ++casas;
            if (c == u'0') {
                zeros += m != 0;
                continue;
            }
            significativos += zeros + 1;
            if (significativos > MaxDigits)
                return false;
            m = m * kP10.v[zeros + 1] + u128(c.unicode() - u'0');
            zeros = 0;
        } else if ((c == u'.' || c == u',') && !marca) {
            marca = true;
        } else {
            break;
        }
    }
    if (lidos == 0)
        return false;
    int expoente = 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool negExp = false;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            negExp = s[i++] == u'-';
        int d = 0;
        for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i, ++d) {
            expoente = expoente * 10 + (s[i].unicode() - u'0');
            if (expoente > 1000)
                return false;
        }
        if (d == 0)
            return false;
        if (negExp)
            expoente = -expoente;
    }
    if (i != s.size())
        return false;
    // The places of the text, at most MaxScale (those beyond must be zeros), fewer where
    // 38 digits do not hold them.
    const int escala = casas - expoente;
    const int alvo = std::clamp(escala, 0, MaxScale);
    if (m == 0) {
        out = TPSEvDecimal();
        out.Scale = alvo;
        return true;
    }
    const int proprias = escala - zeros;  // the places of m itself
    if (proprias > MaxScale)
        return false;
    const int livres = MaxDigits - digitos(m);
    if (-proprias > livres)
        return false;
    const int acrescidas = std::min(alvo - proprias, livres);
    return monte(negativo, m * kP10.v[acrescidas], proprias + acrescidas, out);
}

bool TPSEvDecimal::FromDouble(double v, TPSEvDecimal &out)
{
    if (!std::isfinite(v))
        return false;
    char buf[40];
    // Scientific form: the plain one writes a large integer's every digit, not the shortest.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    if (r.ec != std::errc())
        return false;
    return FromText(QString::fromLatin1(buf, r.ptr - buf), out);
}

double TPSEvDecimal::ToDouble() const
{
    const u128 m = modulo(Coef);
    constexpr u128 exato = u128(1) << 53;
    // Coefficient and power of ten both exact as doubles: one division, rounded once.
    if (m <= exato && Scale <= 22) {
        constexpr double p10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const double d = double(m) / p10[Scale];
        return Coef < 0 ? -d : d;
    }
    char buf[64];
    int n = 0;
    if (Coef < 0)
        buf[n++] = '-';
    n += escrevaDigitos(m, buf + n);
    buf[n++] = 'e';
    n = int(std::to_chars(buf + n, buf + sizeof buf, -Scale).ptr - buf);
    double d = 0.0;
    std::from_chars(buf, buf + n, d);
    return d;
}

QString TPSEvDecimal::ToText() const
{
    char buf[48];
    const int n = escrevaDigitos(modulo(Coef), buf);
    QString digitos = QString::fromLatin1(buf, n);
    if (Scale > 0) {
        if (digitos.size() <= Scale)
            digitos.prepend(QString(Scale - digitos.size() + 1, u'0'));
        digitos.insert(digitos.size() - Scale, u'.');
    }
    return Coef < 0 ? u'-' + digitos : digitos;
}

bool SomaDecimal(const TPSEvDecimal &a, const TPSEvDecimal &b, TPSEvDecimal &r)
{
    // The magnitudes at the larger scale: only the one of fewer places grows, and when it
    // passes 128 bits (3.4·10^38) no sum with the other (below 10^38) fits.
    const int escala = std::max(a.Scale, b.Scale);
    u128 x = modulo(a.Coef), y = modulo(b.Coef);
    if (__builtin_mul_overflow(x, kP10.v[escala - a.Scale], &x) || __builtin_mul_overflow(y, kP10.v[escala - b.Scale], &y))
        return false;
    const bool nx = a.Coef < 0, ny = b.Coef < 0;
    if (nx == ny) {
        u128 z;
        return !__builtin_add_overflow(x, y, &z) && monte(nx, z, escala, r);
    }
    return x >= y ? monte(nx, x - y, escala, r) : monte(ny, y - x, escala, r);
}

bool SubtraiDecimal(const TPSEvDecimal &a, const TPSEvDecimal &b, TPSEvDecimal &r)
{
    return SomaDecimal(a, NegaDecimal(b), r);  // a coefficient below 10^38 negates exactly
}

bool MultiplicaDecimal(const TPSEvDecimal &a, const TPSEvDecimal &b, TPSEvDecimal &r)
{
    const bool negativo = (a.Coef < 0) != (b.Coef < 0);
    int escala = a.Scale + b.Scale;
    i128 z;
    if (!__builtin_mul_overflow(a.Coef, b.Coef, &z)) {
        u128 m = modulo(z);
        if (escala > TPSEvDecimal::MaxScale) {
            m = dividaPotencia(m, escala - TPSEvDecimal::MaxScale, TArredondamento::MeioParaPar);
            escala = TPSEvDecimal::MaxScale;
        }
        if (m < kLimite)
            return monte(negativo && m != 0, m, escala, r);
    }
    // More than 38 digits: the places are cut (half to even) until the rest fits.
    U256 p = U256::Produto(modulo(a.Coef), modulo(b.Coef));
    int ultimo = 0;
    bool resto = false;
    while (escala > 0 && (escala > TPSEvDecimal::MaxScale || !p.Cabe128() || p.Baixo() >= kLimite)) {
        resto = resto || ultimo != 0;
        ultimo = p.DividaPor10();
        --escala;
    }
    if (!p.Cabe128())
        return false;
    u128 m = p.Baixo();
    if (ultimo > 5 || (ultimo == 5 && (resto || (m & 1))))
        ++m;
    if (m == kLimite && escala > 0) {  // rounded up to 10^38: one place fewer holds it exactly
        m = kP10.v[TPSEvDecimal::MaxDigits - 1];
        --escala;
    }
    return monte(negativo && m != 0, m, escala, r);
}

bool DivideDecimal(const TPSEvDecimal &a, const TPSEvDecimal &b, TPSEvDecimal &r)
{
    const u128 ma = modulo(a.Coef), mb = modulo(b.Coef);
    if (mb == 0)
        return false;
    if (ma == 0) {
        r = TPSEvDecimal();
        return true;
    }
    const bool negativo = (a.Coef < 0) != (b.Coef < 0);
    // MaxScale places, fewer where the quotient's integer part leaves less room in 38
    // digits, whatever the places of the divisor (a divisor that is a rounded quotient
    // itself costs the result no places). The integer part has D or D + 1 digits: start
    // at the places D leaves and take one fewer while the quotient does not fit.
    const int d = (digitos(ma) - a.Scale) - (digitos(mb) - b.Scale);
    for (int casas = std::min(TPSEvDecimal::MaxScale, TPSEvDecimal::MaxDigits - std::max(d, 0)); casas >= 0; --casas) {
        const int t = casas - a.Scale + b.Scale;
        u128 q = 0, resto = 0, divisor = mb;
        if (t >= 0) {
            if (!quocienteDigitos(ma, mb, t, q, resto))
                continue;
        } else if (!__builtin_mul_overflow(mb, kP10.v[-t], &divisor)) {
            q = ma / divisor;
            resto = ma % divisor;
        } else {
            // A divisor past 128 bits is above twice the numerator: the quotient is 0.
            return monte(negativo, 0, casas, r);
        }
        if (sobe(q, resto, divisor, TArredondamento::MeioParaPar))
            ++q;
        if (q >= kLimite)
            continue;
        return monte(negativo, q, casas, r);
    }
    return false;
}

int ComparaDecimal(const TPSEvDecimal &a, const TPSEvDecimal &b)
{
    const int sa = a.Sign(), sb = b.Sign();
    if (sa != sb)
        return sa < sb ? -1 : 1;
    i128 x, y;
    int escala;
    if (!alinhe(a, b, x, y, escala)) {
        // Too far apart to align: the one with the larger integer part is the larger.
        const double da = a.ToDouble(), db = b.ToDouble();
        return da < db ? -1 : da > db ? 1 : 0;
    }
    return x < y ? -1 : x > y ? 1 : 0;
}

TPSEvDecimal ArredondaDecimal(const TPSEvDecimal &a, int places, TArredondamento modo)
{
    if (places < 0 || places >= a.Scale)
        return a;
    TPSEvDecimal r;
    const u128 m = dividaPotencia(modulo(a.Coef), a.Scale - places, modo);
    r.Coef = a.Coef < 0 ? -i128(m) : i128(m);
    r.Scale = places;
    return r;
}

} // namespace ombrix::query
