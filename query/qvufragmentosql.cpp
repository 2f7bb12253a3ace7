/*
 * Holds SQL text with its values kept apart: each value sits in the text as a marker, two
 * private-use characters around its index in Valores. Appending renumbers the other fragment's
 * markers after this one's values. Comando turns markers into "?" with the values in the same
 * order, refusing a marker inside quotes, a stray "?" or a ":NAME" left in the text, while Literal
 * writes the values in as literals of the dialect. SubstituiParametros puts fragments in place of
 * ":NAME" tokens outside quotes, and LeiaFragmento and DefineConsulta hand the built command on.
 */
#include "query/qvufragmentosql.h"

#include "platform/dataset/sqlfill.h"
#include "platform/erro.h"

#include <QHash>
#include <QSqlError>

using ombrix::Erro;
using ombrix::TipoErro;

namespace {

// Private-use code points, so that a marker is told apart from the characters of the SQL around
// it.
constexpr QChar AbreMarca(u'\uE000');
constexpr QChar FechaMarca(u'\uE001');

// Index 3 gives AbreMarca, "3", FechaMarca.
QString marca(qsizetype Indice) { return AbreMarca + QString::number(Indice) + FechaMarca; }

// A marker that names no value (a broken one copied from elsewhere stays broken).
const QString MarcaQuebrada = QString(AbreMarca) + FechaMarca;

// Name characters of a placeholder, as Qt reads them: ASCII letters, digits and "_".
bool letraDeNome(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// For each position of the text: whether it lies inside quotes ('...', "...", `...`,
// [...], the quote characters included), as Qt's placeholder scan reads it. A doubled
// quote closes and opens again, which comes to the same.
QList<bool> dentroDeAspas(const QString &t)
{
    QList<bool> r(t.size(), false);
    // The quote that closes the current run; a null character means the scan is outside quotes.
    QChar fecha;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!fecha.isNull()) {
            r[i] = true;
            if (c == fecha) {
                // Inside brackets, "]]" stands for one "]": both positions are marked and the
                // bracket stays open, so all of "[a]]b]" lies inside quotes.
                if (fecha == QLatin1Char(']') && i + 1 < t.size() && t[i + 1] == fecha)
                    r[++i] = true;
                else
                    fecha = QChar();
            }
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            fecha = c;
            r[i] = true;
        } else if (c == QLatin1Char('[')) {
            fecha = QLatin1Char(']');
            r[i] = true;
        }
    }
    return r;
}

struct Token {
    qsizetype Posicao;
    qsizetype Tamanho; // with the ":"
};

// The ":NAME" tokens outside quotes.
QList<Token> tokensParametro(const QString &t)
{
    const QList<bool> aspas = dentroDeAspas(t);
    QList<Token> r;
    // The scan stops one short of the end because a token needs a name character after its ":".
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        // A ":" after another ":" is skipped, and the first ":" of "::" has no name character
        // after it, so a cast such as "x::int" gives no token.
        if (aspas[i] || t[i] != QLatin1Char(':') || (i > 0 && t[i - 1] == QLatin1Char(':')) || !letraDeNome(t[i + 1]))
            continue;
        qsizetype fim = i + 1;
        while (fim < t.size() && letraDeNome(t[fim]))
            ++fim;
        r.append({i, fim - i});
        // Resumes after the name, so its letters are not scanned again.
        i = fim - 1;
    }
    return r;
}

// Walks the text: `texto` gets the runs between markers, `valor` each marker's index (-1
// for a broken one), its position and its whole text.
template <class FTexto, class FValor>
void percorreMarcas(const QString &t, FTexto &&texto, FValor &&valor)
{
    qsizetype inicio = 0;
    qsizetype i = t.indexOf(AbreMarca);
    while (i >= 0) {
        if (i > inicio)
            texto(QStringView(t).mid(inicio, i - inicio));
        qsizetype fim = i + 1;
        while (fim < t.size() && t[fim].unicode() >= '0' && t[fim].unicode() <= '9')
            ++fim;
        qsizetype indice = -1;
        // Without a closing character right after the digits, the marker's text is only the
        // opening character and its digits, and its index stays -1.
        if (fim < t.size() && t[fim] == FechaMarca) {
            bool ok = false;
            // A marker with no digits fails to parse, so MarcaQuebrada always reads as index -1.
            const qsizetype n = QStringView(t).mid(i + 1, fim - i - 1).toLongLong(&ok);
            if (ok)
                indice = n;
            ++fim;
        }
        valor(indice, i, QStringView(t).mid(i, fim - i));
        inicio = fim;
        i = t.indexOf(AbreMarca, inicio);
    }
    if (inicio < t.size())
        texto(QStringView(t).mid(inicio));
}

[[noreturn]] void recusa(const QString &Motivo) { throw Erro(Motivo, TipoErro::Banco); }

} // namespace

TFragmentoSQL TFragmentoSQL::Valor(const QVariant &Valor)
{
    TFragmentoSQL f;
    f.Texto = marca(0);
    f.Valores = {Valor};
    return f;
}

TFragmentoSQL &TFragmentoSQL::operator+=(const TFragmentoSQL &Outro)
{
    // Appending a fragment to itself would walk a text while it grows, so a copy is appended
    // instead.
    if (&Outro == this) // the walk below reads the text it appends to
        return *this += TFragmentoSQL(Outro);
    // Without values or markers the text is appended unchanged.
    if (Outro.Valores.isEmpty() && !Outro.Texto.contains(AbreMarca)) {
        Texto += Outro.Texto;
        return *this;
    }
    // With 2 values here, the other fragment's marker 0 becomes marker 2 and marker 1 becomes 3.
    const qsizetype base = Valores.size();
    percorreMarcas(
        Outro.Texto, [&](QStringView s) { Texto += s; },
        [&](qsizetype i, qsizetype, QStringView) {
            // An index outside the other fragment's values becomes a broken marker, so it cannot
            // point at one of this fragment's values.
            Texto += i >= 0 && i < Outro.Valores.size() ? marca(base + i) : MarcaQuebrada;
        });
    Valores += Outro.Valores;
    return *this;
}

TComandoSQL TFragmentoSQL::Comando() const
{
    // Quote positions are taken on Texto, which is also where the walk reports each marker's
    // position.
    const QList<bool> aspas = dentroDeAspas(Texto);
    TComandoSQL c;
    c.Texto.reserve(Texto.size());
    percorreMarcas(
        Texto,
        [&](QStringView s) { c.Texto += s; },
        [&](qsizetype i, qsizetype posicao, QStringView) {
            if (i < 0 || i >= Valores.size())
                recusa(QStringLiteral("Comando SQL com um valor inválido."));
            // A marker inside quotes would put its "?" into a string, where it binds nothing.
            if (aspas[posicao])
                recusa(QStringLiteral("Comando SQL com um valor entre aspas."));
            c.Texto += QLatin1Char('?');
            // An exact number goes as its text (the statement casts it, NumeroExatoSQL).
            const QVariant &v = Valores[i];
            // Parameters are appended in marker order, which is the order of the "?" in the
            // command.
            c.Parametros.append(v.metaType() == QMetaType::fromType<TNumeroSQL>() ? QVariant(v.value<TNumeroSQL>().Texto)
                                                                                  : v);
        });
    // Markers hold no "?", so any "?" outside quotes in Texto would take a bound value of its own.
    for (qsizetype i = 0; i < Texto.size(); ++i)
        if (Texto[i] == QLatin1Char('?') && !aspas[i])
            recusa(QStringLiteral("O comando SQL contém um \"?\" fora de aspas."));
    // A ":NAME" outside quotes that was never substituted would become a named placeholder with no
    // value.
    const QStringList parametros = ParametrosNoTexto(Texto);
    if (!parametros.isEmpty())
        recusa(QStringLiteral("O parâmetro %1 não foi substituído no comando SQL.").arg(parametros.first()));
    return c;
}

QString TFragmentoSQL::Literal(const TDialetoSQL &Dialeto, const QString &FormatoData) const
{
    QString r;
    r.reserve(Texto.size());
    percorreMarcas(
        Texto, [&](QStringView s) { r += s; },
        [&](qsizetype i, qsizetype, QStringView) {
            // A broken or out-of-range marker is dropped from the literal text.
            if (i >= 0 && i < Valores.size())
                r += LiteralSQL(Dialeto, Valores[i], FormatoData);
        });
    return r;
}

QString TFragmentoSQL::Literal(const TContextoSessao &Contexto) const
{
    return Literal(Contexto.dialeto(), Contexto.FormatoData);
}

TFragmentoSQL EnvolveValores(const TFragmentoSQL &Fragmento, const std::function<QString(const QVariant &)> &Molde)
{
    TFragmentoSQL r;
    r.Valores = Fragmento.Valores;
    percorreMarcas(
        Fragmento.Texto, [&](QStringView s) { r.Texto += s; },
        [&](qsizetype i, qsizetype, QStringView marcaTexto) {
            // Molde gives a pattern with "%1" for the marker, such as "CAST(%1 AS DATE)"; an empty
            // pattern keeps the bare marker. Values and indices stay as they were.
            const QString molde = i >= 0 && i < Fragmento.Valores.size() ? Molde(Fragmento.Valores[i]) : QString();
            if (molde.isEmpty())
                r.Texto += marcaTexto;
            else
                r.Texto += QString(molde).replace(QStringLiteral("%1"), marcaTexto.toString());
        });
    return r;
}

QStringList ParametrosNoTexto(const QString &Sql)
{
    QStringList r;
    for (const Token &t : tokensParametro(Sql))
        r << Sql.mid(t.Posicao, t.Tamanho);
    return r;
}

TFragmentoSQL SubstituiParametros(const TFragmentoSQL &Texto, const QList<TSubstituicao> &Lista)
{
    QHash<QString, const TFragmentoSQL *> valores;
    for (const TSubstituicao &s : Lista) {
        // Names are matched trimmed and without a leading ":"; for a repeated name the first entry
        // is kept.
        QString nome = s.Nome.trimmed();
        if (nome.startsWith(QLatin1Char(':')))
            nome.remove(0, 1);
        if (!nome.isEmpty() && !valores.contains(nome))
            valores.insert(nome, &s.Valor);
    }
    // The text keeps its own values; each replacement is appended (and renumbered) after them.
    TFragmentoSQL r;
    r.Valores = Texto.Valores;
    const QString &t = Texto.Texto;
    qsizetype copiado = 0;
    for (const Token &k : tokensParametro(t)) {
        // The lookup uses the token without its ":"; a token with no replacement stays in the text
        // as it is.
        const auto achado = valores.constFind(t.mid(k.Posicao + 1, k.Tamanho - 1));
        if (achado == valores.constEnd())
            continue;
        r.Texto += QStringView(t).mid(copiado, k.Posicao - copiado);
        // Appending renumbers the replacement's markers after the values already in r.
        r += **achado;
        copiado = k.Posicao + k.Tamanho;
    }
    r.Texto += QStringView(t).mid(copiado);
    return r;
}

void LeiaFragmento(ombrix::dataset::Dataset &Dados, const QSqlDatabase &Conexao, const TFragmentoSQL &Fragmento,
                   const ombrix::dataset::RowBatches *Lotes)
{
    const TComandoSQL c = Fragmento.Comando();
    try {
        ombrix::dataset::openQuery(Dados, Conexao, c.Texto, c.Parametros, false, nullptr, Lotes);
    } catch (const Erro &e) {
        // A database error with an empty message is given a general one, so the error never
        // reaches the caller without words.
        recusa(e.mensagem().trimmed().isEmpty() ? QStringLiteral("Erro ao executar o comando SQL.") : e.mensagem());
    }
}

void DefineConsulta(TPedidoConsulta &Pedido, const TFragmentoSQL &Fragmento)
{
    const TComandoSQL c = Fragmento.Comando();
    Pedido.Sql = c.Texto;
    Pedido.Parametros = c.Parametros;
}
