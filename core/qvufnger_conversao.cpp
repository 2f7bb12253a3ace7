#include "core/qvufnger_conversao.h"

#include "core/qvufnger_textos.h"
#include "platform/fmt/formatfloat.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Reads 1 to maxDig decimal digits at i; false when there is none.
bool leInteiro(const QString &s, qsizetype &i, int maxDig, int &valor, int *qtd = nullptr)
{
    int lidos = 0;
    valor = 0;
    while (i < s.size() && EhDigito(s.at(i)) && lidos < maxDig) {
        valor = valor * 10 + (s.at(i).unicode() - '0');
        ++i;
        ++lidos;
    }
    if (qtd)
        *qtd = lidos;
    return lidos > 0;
}

bool leHora(const QString &s, qsizetype &i, QTime &hora)
{
    int h = 0, m = 0, seg = 0, ms = 0;
    if (!leInteiro(s, i, 2, h))
        return false;
    if (i >= s.size() || s.at(i) != QLatin1Char(':'))
        return false;
    ++i;
    if (!leInteiro(s, i, 2, m))
        return false;
    if (i < s.size() && s.at(i) == QLatin1Char(':')) {
        ++i;
        if (!leInteiro(s, i, 2, seg))
            return false;
        if (i < s.size() && s.at(i) == QLatin1Char('.')) {
            ++i;
            int dig = 0;
            if (!leInteiro(s, i, 3, ms, &dig))
                return false;
            for (; dig < 3; ++dig)
                ms *= 10;
        }
    }
    hora = QTime(h, m, seg, ms);
    return hora.isValid();
}

QDateTime montaDataHora(const QDate &data, const QTime &hora)
{
    QDateTime dt(data, hora);
    if (!dt.isValid())
        dt = QDateTime(data, hora, Qt::UTC); // a local time inside a summer-time gap
    return dt;
}

[[noreturn]] void erroDataHora(const QString &Texto)
{
    throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(Texto));
}

} // namespace

QDateTime TextoParaDataHora(const QString &Texto)
{
    const QString s = AparaBrancos(Texto);
    qsizetype i = 0;
    QTime hora(0, 0);
    // A time alone: digits followed by ":".
    {
        qsizetype k = 0;
        while (k < s.size() && EhDigito(s.at(k)))
            ++k;
        if (k < s.size() && s.at(k) == QLatin1Char(':')) {
            if (!leHora(s, i, hora) || i != s.size())
                erroDataHora(Texto);
            return montaDataHora(QDate(1899, 12, 30), hora);
        }
    }
    int d = 0, m = 0, a = 0, digAno = 0;
    if (!leInteiro(s, i, 2, d) || i >= s.size() || s.at(i) != QLatin1Char('/'))
        erroDataHora(Texto);
    ++i;
    if (!leInteiro(s, i, 2, m) || i >= s.size() || s.at(i) != QLatin1Char('/'))
        erroDataHora(Texto);
    ++i;
    if (!leInteiro(s, i, 4, a, &digAno))
        erroDataHora(Texto);
    if (digAno <= 2) {
        const int limite = QDate::currentDate().year() - 50;
        a += limite / 100 * 100;
        if (a < limite)
            a += 100;
    }
    const QDate data(a, m, d);
    if (!data.isValid() || a < 1)
        erroDataHora(Texto);
    if (i < s.size()) {
        if (s.at(i).unicode() > ' ')
            erroDataHora(Texto);
        while (i < s.size() && s.at(i).unicode() <= ' ')
            ++i;
        if (!leHora(s, i, hora) || i != s.size())
            erroDataHora(Texto);
    }
    return montaDataHora(data, hora);
}

QString DataHoraParaTexto(const QDateTime &Valor)
{
    const QDate d = Valor.date();
    const QTime t = Valor.time();
    QString r = d.toString(QStringLiteral("dd/MM/yyyy"));
    if (t.isValid() && t != QTime(0, 0))
        r += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    return r;
}

QString DataHoraParaTexto(const QDate &Valor) { return Valor.toString(QStringLiteral("dd/MM/yyyy")); }

double TextoParaNumero(const QString &Texto)
{
    const QString s = AparaBrancos(Texto);
    if (s.isEmpty())
        return 0.0;
    const auto erro = [&Texto]() {
        return EConvertError(QStringLiteral("'%1' não é um número válido").arg(Texto));
    };
    std::string ascii;
    ascii.reserve(size_t(s.size()));
    qsizetype i = 0;
    if (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')) {
        if (s.at(i) == QLatin1Char('-'))
            ascii += '-';
        ++i;
    }
    int digitos = 0;
    while (i < s.size() && EhDigito(s.at(i))) {
        ascii += char(s.at(i).unicode());
        ++i;
        ++digitos;
    }
    if (i < s.size() && s.at(i) == QLatin1Char(',')) {
        ascii += '.';
        ++i;
        while (i < s.size() && EhDigito(s.at(i))) {
            ascii += char(s.at(i).unicode());
            ++i;
            ++digitos;
        }
    }
    if (digitos == 0)
        throw erro();
    if (i < s.size() && (s.at(i) == QLatin1Char('E') || s.at(i) == QLatin1Char('e'))) {
        ascii += 'e';
        ++i;
        if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
            ascii += char(s.at(i).unicode());
            ++i;
        }
        int expDig = 0;
        while (i < s.size() && EhDigito(s.at(i))) {
            ascii += char(s.at(i).unicode());
            ++i;
            ++expDig;
        }
        if (expDig == 0)
            throw erro();
    }
    if (i != s.size())
        throw erro();
    double valor = 0.0;
    const char *ini = ascii.data();
    const char *fim = ini + ascii.size();
    const auto [ptr, ec] = std::from_chars(ini, fim, valor);
    if (ec == std::errc::result_out_of_range) {
        // Too small reads as zero, too large is an error. The magnitude is the place of
        // the first significant digit relative to the decimal point, plus the exponent.
        const size_t posE = ascii.find('e');
        const std::string mant = ascii.substr(0, posE);
        const long exp = posE == std::string::npos ? 0 : std::strtol(ascii.c_str() + posE + 1, nullptr, 10);
        const size_t ponto = std::min(mant.find('.'), mant.size());
        const size_t primeiro = mant.find_first_of("123456789");
        const long lugar = long(ponto) - long(primeiro); // > 0: in the integer part
        if (lugar + exp > 0)
            throw erro();
        return ascii.front() == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || ptr != fim || !std::isfinite(valor))
        throw erro();
    return valor;
}

QString NumeroParaTexto(double Valor)
{
    return ombrix::fmt::FloatToStrGeneral(Valor, 15);
}

int TextoParaInteiro(const QString &Texto)
{
    const QString s = AparaBrancos(Texto);
    if (s.isEmpty())
        return 0;
    qsizetype i = 0;
    bool negativo = false;
    if (s.at(0) == QLatin1Char('+') || s.at(0) == QLatin1Char('-')) {
        negativo = s.at(0) == QLatin1Char('-');
        ++i;
    }
    if (i >= s.size())
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(Texto));
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (!EhDigito(s.at(i)))
            throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(Texto));
        v = v * 10 + (s.at(i).unicode() - '0');
        if (v > 2147483648LL)
            throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(Texto));
    }
    if (negativo)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(Texto));
    return int(v);
}

namespace {

// Scaling by 10^n leaves the double range for |n| beyond about 308: 10^n becomes infinite
// (or zero) and the formula gives NaN. Past the point where the scaled fraction is already
// a whole number the double has no digit left to drop, so the value is kept as it is; a
// scale that underflows to zero drops the whole fraction, as every negative count does.
constexpr double inteiroExato = 9007199254740992.0; // 2^53

bool semDigitoADescartar(double fracaoEscalada)
{
    return !std::isfinite(fracaoEscalada) || std::abs(fracaoEscalada) >= inteiroExato;
}

} // namespace

double ArredondaDec(double Valor, int Decimais)
{
    const double inteiro = std::trunc(Valor);
    const double escala = std::pow(10.0, Decimais);
    if (escala == 0.0)
        return inteiro;
    const double fracao = (Valor - inteiro) * escala;
    if (semDigitoADescartar(fracao))
        return Valor;
    // A half goes to the even neighbour of the whole value. With decimals, the last digit
    // kept belongs to the fraction, so rounding the scaled fraction decides it; without,
    // the integer part decides, and rounding the fraction alone would send 3.5 to 3.
    if (Decimais == 0 && std::abs(fracao) == 0.5)
        return std::nearbyint(Valor);
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return inteiro + std::nearbyint(fracao) / escala;
}

double TruncaDec(double Valor, int Decimais)
{
    const double inteiro = std::trunc(Valor);
    const double escala = std::pow(10.0, Decimais);
    if (escala == 0.0)
        return inteiro;
    const double fracao = (Valor - inteiro) * escala;
    if (semDigitoADescartar(fracao))
        return Valor;
    return inteiro + std::trunc(fracao) / escala;
}
