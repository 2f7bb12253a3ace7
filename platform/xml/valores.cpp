/*
 * Reads the numbers, dates and field splits of saved formats by hand or with anchored regular
 * expressions, so the locale never takes part. The optional readers return nullopt on bad text.
 * The strict readers raise ErroConversao naming the text, and the default readers return the given
 * value instead.
 */
#include "platform/xml/valores.h"

#include "platform/xml/erros.h"

#include <QRegularExpression>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>

std::optional<int> LeInteiro(const QString &texto)
{
    int i = 0;
    const int n = int(texto.size());
    // Only leading blanks are skipped. A trailing blank fails the digit check below.
    while (i < n && texto[i] == QLatin1Char(' '))
        ++i;
    bool negativo = false;
    if (i < n && (texto[i] == QLatin1Char('-') || texto[i] == QLatin1Char('+')))
        negativo = texto[i++] == QLatin1Char('-');
    // A text of blanks only, or a lone sign, has no digits and is refused.
    if (i >= n)
        return std::nullopt;
    qint64 valor = 0;
    for (; i < n; ++i) {
        const QChar c = texto[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        valor = valor * 10 + (c.unicode() - '0');
        // Stopping at INT_MAX + 1 keeps the accumulator from growing without bound and still lets
        // -2147483648 through. The range check after the sign then refuses +2147483648.
        if (valor > qint64(INT_MAX) + 1)
            return std::nullopt;
    }
    if (negativo)
        valor = -valor;
    if (valor > INT_MAX || valor < INT_MIN)
        return std::nullopt;
    return int(valor);
}

int LeInteiroEstrito(const QString &texto)
{
    if (const auto v = LeInteiro(texto))
        return *v;
    throw ombrix::ErroConversao(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
}

int LeInteiroPadrao(const QString &texto, int padrao)
{
    return LeInteiro(texto).value_or(padrao);
}

std::optional<double> LeDecimal(const QString &texto)
{
    static const QRegularExpression forma(
        QStringLiteral("^ *([+-]?(?:[0-9]+(?:,[0-9]*)?|,[0-9]+)(?:[eE][+-]?[0-9]+)?) *$"));
    const auto m = forma.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern admits only ASCII, so the Latin-1 conversion loses nothing. The comma becomes a
    // point for strtod.
    QByteArray c = m.captured(1).toLatin1();
    c.replace(',', '.');
    errno = 0;
    char *fim = nullptr;
    const double v = std::strtod(c.constData(), &fim);
    // An overflow is refused. An underflow, which also sets ERANGE, gives a value between -1 and 1
    // and is kept.
    if (errno == ERANGE && (v > 1.0 || v < -1.0))
        return std::nullopt;
    return v;
}

double LeDecimalPadrao(const QString &texto, double padrao)
{
    return LeDecimal(texto).value_or(padrao);
}

double LeDecimalEstrito(const QString &texto)
{
    if (const auto v = LeDecimal(texto); v && std::isfinite(*v))
        return *v;
    throw ombrix::ErroConversao(QStringLiteral("'%1' não é um número válido").arg(texto));
}

bool LeDataHora(const QString &texto, QDate *data, QTime *hora)
{
    static const QRegularExpression forma(QStringLiteral(
        "^ *([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})(?: +([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2})(?:[.,]([0-9]{1,3}))?)?)? *$"));
    const auto m = forma.match(texto);
    if (!m.hasMatch())
        return false;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return false;
    QTime t(0, 0);
    if (m.hasCaptured(4)) {
        int ms = 0;
        if (m.hasCaptured(7)) {
            const QString z = m.captured(7);
            // The fraction is scaled by its digit count: ",5" gives 500 ms, ",05" gives 50 and
            // ",123" gives 123.
            ms = z.toInt() * (z.size() == 1 ? 100 : z.size() == 2 ? 10 : 1);
        }
        // An hour of 24 or a minute of 60 makes the time invalid, and the whole text is refused.
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
        if (!t.isValid())
            return false;
    }
    // The outputs are written only after every check has passed.
    if (data)
        *data = d;
    if (hora)
        *hora = t;
    return true;
}

void LeLinhaFormato(const QString &Linha, int &Posicao, QString &Saida)
{
    if (Posicao < 1)
        Posicao = 1;
    const int n = int(Linha.size());
    if (Posicao > n) {
        Saida.clear();
        return;
    }
    // For "ab;cd" from position 1, p is 2, so Saida is "ab" and Posicao becomes 4. The next call
    // finds no ";" and gives "cd" with Posicao 6.
    const int p = int(Linha.indexOf(QLatin1Char(';'), Posicao - 1));
    if (p < 0) {
        Saida = Linha.mid(Posicao - 1);
        Posicao = n + 1;
    } else {
        Saida = Linha.mid(Posicao - 1, p - (Posicao - 1));
        Posicao = p + 2;
    }
}
