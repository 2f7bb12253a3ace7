#include "platform/dataset/comandosql.h"

#include "platform/dataset/field.h"

#include <QSqlDriver>

#include <algorithm>
#include <cctype>

namespace ombrix::dataset {

namespace {

bool letraDeNome(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// PostgreSQL's names and dollar tags: ASCII letters, "_", digits (not first) and "$" (not
// in a tag), and every character beyond ASCII, whatever it is (the server reads the bytes
// of a multi-byte character as letters).
bool letraPg(QChar c, bool Digitos = true)
{
    const char16_t u = c.unicode();
    return u >= 0x80 || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' ||
           (Digitos && ((u >= u'0' && u <= u'9') || u == u'$'));
}

// The end of a "$tag$" quote that opens at i, or -1 when none opens there.
qsizetype fimDolar(const QString &t, qsizetype i, bool *aberta)
{
    const qsizetype n = t.size();
    if (i > 0 && letraPg(t[i - 1]))
        return -1;  // part of a name (A$B$)
    qsizetype j = i + 1;
    if (j < n && t[j] != u'$' && !letraPg(t[j], false))
        return -1;  // $1: a parameter
    while (j < n && t[j] != u'$' && letraPg(t[j]))
        ++j;
    if (j >= n || t[j] != u'$')
        return -1;
    const QString marca = t.mid(i, j - i + 1);
    const qsizetype fim = t.indexOf(marca, j + 1);
    if (fim < 0) {
        *aberta = true;
        return n;
    }
    return fim + marca.size();
}

// The closing mark of Oracle's q'c...c' quote opened by c.
QChar fechoQ(QChar c)
{
    switch (c.unicode()) {
    case u'[': return u']';
    case u'{': return u'}';
    case u'(': return u')';
    case u'<': return u'>';
    default: return c;
    }
}

// Where a word that begins with a digit stops being a number: after its digits, point and
// exponent, or after a hexadecimal or binary literal (0x1F, 0b101). What follows at once
// (letters) is a word of its own for some servers ("1UNION").
qsizetype fimNumero(const QString &t, qsizetype i, qsizetype fim)
{
    if (i + 1 < fim && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X' || t[i + 1] == u'b' || t[i + 1] == u'B')) {
        const bool hexa = t[i + 1] == u'x' || t[i + 1] == u'X';
        qsizetype j = i + 2;
        while (j < fim && (hexa ? isxdigit(t[j].toLatin1()) && t[j].unicode() < 128 : t[j] == u'0' || t[j] == u'1'))
            ++j;
        return j;
    }
    qsizetype j = i;
    while (j < fim && t[j].isDigit())
        ++j;
    if (j + 1 < fim && (t[j] == u'e' || t[j] == u'E') &&
        (t[j + 1].isDigit() || ((t[j + 1] == u'+' || t[j + 1] == u'-') && j + 2 < fim && t[j + 2].isDigit()))) {
        j += 2;
        while (j < fim && t[j].isDigit())
            ++j;
    }
    return j;
}

} // namespace

TVarreduraSQL VarreSQL(const QString &t, RegrasSQL Regras)
{
    TVarreduraSQL v;
    const bool pg = Regras == RegrasSQL::PostgreSQL;
    const bool mariadb = Regras == RegrasSQL::BarraInvertida;
    const bool sqlserver = Regras == RegrasSQL::SQLServer;
    // "#" starts a comment and `...` is a name only for MariaDB (read by the plain rules too).
    const bool cerquilha = Regras == RegrasSQL::Padrao || mariadb;
    const bool crase = cerquilha;
    // q'c...c' quotes: Oracle and Firebird.
    const bool aspasQ = Regras == RegrasSQL::Oracle || Regras == RegrasSQL::Firebird;
    // Comments inside comments: PostgreSQL and SQL Server.
    const bool aninhados = pg || sqlserver;
    // The characters of a name: PostgreSQL and MariaDB take any character beyond ASCII.
    const auto nome = [pg, mariadb](QChar c) { return pg || mariadb ? letraPg(c) : letraDeNome(c); };
    const qsizetype n = t.size();
    int profundidade = 0;
    auto comentario = [&v](qsizetype i, const char *marca) {
        if (v.Comentario < 0) {
            v.Comentario = i;
            v.MarcaComentario = QString::fromLatin1(marca);
        }
    };
    auto fimDaLinha = [&t, n](qsizetype i) {
        while (i < n && t[i] != u'\n')
            ++i;
        return i;
    };
    // Whether a "(" follows position i, after blanks.
    auto parenteseEm = [&t, n](qsizetype i) {
        while (i < n && t[i].isSpace())
            ++i;
        return i < n && t[i] == u'(';
    };
    auto palavra = [&](const QString &texto, qsizetype pos, qsizetype fim, bool citada) {
        v.Palavras.append({texto, pos, profundidade, citada, parenteseEm(fim)});
    };
    // The end of a quote of mark c opened at i (i at the mark): the quote doubled stands
    // for itself; with Barra a backslash takes the next character.
    auto fimAspas = [&](qsizetype i, QChar c, bool barra, bool *fechou) {
        ++i;
        while (i < n) {
            if (barra && t[i] == u'\\') {
                i += 2;
                continue;
            }
            if (t[i] == c) {
                if (i + 1 < n && t[i + 1] == c) {
                    i += 2;
                    continue;
                }
                *fechou = true;
                return i + 1;
            }
            ++i;
        }
        *fechou = false;
        return n;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = t[i];
        const QChar prox = i + 1 < n ? t[i + 1] : QChar();
        if (c == u';') {
            if (v.Separador < 0)
                v.Separador = i;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'-' && prox == u'-') {
            comentario(i, "--");
            i = fimDaLinha(i);
            continue;
        }
        if (c == u'#' && cerquilha) {
            comentario(i, "#");
            i = fimDaLinha(i);
            continue;
        }
        if (c == u'/' && prox == u'*') {
            comentario(i, "/*");
            int nivel = 1;
            i += 2;
            while (i < n && nivel > 0) {
                const QChar a = t[i];
                const QChar b = i + 1 < n ? t[i + 1] : QChar();
                if (aninhados && a == u'/' && b == u'*') {
                    ++nivel;
                    i += 2;
                } else if (a == u'*' && b == u'/') {
                    --nivel;
                    i += 2;
                } else {
                    ++i;
                }
            }
            if (nivel > 0)
                v.ComentarioAberto = true;
            continue;
        }
        // Something that counts: after a separator it is a second statement.
        if (v.Separador >= 0)
            v.ComandoAposSeparador = true;
        if (c == u'(') {
            ++profundidade;
            ++i;
            continue;
        }
        if (c == u')') {
            --profundidade;
            v.ProfundidadeMinima = std::min(v.ProfundidadeMinima, profundidade);
            ++i;
            continue;
        }
        // Oracle's and Firebird's q'c...c'
        if (aspasQ && (c == u'q' || c == u'Q') && prox == u'\'' && (i == 0 || !letraDeNome(t[i - 1]) ||
                                                                    ((t[i - 1] == u'n' || t[i - 1] == u'N') &&
                                                                     (i < 2 || !letraDeNome(t[i - 2]))))) {
            if (i + 2 >= n) {
                v.AspasAbertas = true;
                break;
            }
            const QChar fecho = fechoQ(t[i + 2]);
            qsizetype j = i + 3;
            while (j + 1 < n && !(t[j] == fecho && t[j + 1] == u'\''))
                ++j;
            if (j + 1 >= n) {
                v.AspasAbertas = true;
                break;
            }
            i = j + 2;
            continue;
        }
        if (c == u'\'' || (c == u'"' && mariadb)) {
            const bool barra = mariadb || (pg && c == u'\'' && i > 0 && (t[i - 1] == u'E' || t[i - 1] == u'e') &&
                                           (i < 2 || !letraPg(t[i - 2])));
            bool fechou = false;
            i = fimAspas(i, c, barra, &fechou);
            if (!fechou)
                v.AspasAbertas = true;
            continue;
        }
        if (c == u'"' || (c == u'`' && crase) || (c == u'[' && sqlserver)) {
            // PostgreSQL's U&"..." names a thing by escapes.
            if (pg && i >= 2 && t[i - 1] == u'&' && (t[i - 2] == u'U' || t[i - 2] == u'u') &&
                (i < 3 || !letraPg(t[i - 3])))
                v.NomeComEscapes = true;
            bool fechou = false;
            const qsizetype inicio = i;
            const QChar fecho = c == u'[' ? QChar(u']') : c;
            i = fimAspas(i, fecho, false, &fechou);
            if (!fechou) {
                v.AspasAbertas = true;
                continue;
            }
            QString citado = t.mid(inicio + 1, i - inicio - 2);
            citado.replace(QString(2, fecho), QString(fecho));
            palavra(citado, inicio, i, true);
            continue;
        }
        if (pg && c == u'$') {
            if (const qsizetype fim = fimDolar(t, i, &v.AspasAbertas); fim >= 0) {
                i = fim;
                continue;
            }
        }
        if (nome(c) && c != u'$') {
            qsizetype fim = i;
            while (fim < n && nome(t[fim]))
                ++fim;
            qsizetype inicio = i;
            // A number glued to a word is two words for some servers ("1UNION").
            if (c.isDigit())
                inicio = fimNumero(t, i, fim);
            if (inicio < fim)
                palavra(t.mid(inicio, fim - inicio), inicio, fim, false);
            i = fim;
            continue;
        }
        ++i;
    }
    v.ProfundidadeFinal = profundidade;
    return v;
}

QString ProximoValorDeSequencia(const TVarreduraSQL &v, const QStringList &Funcoes)
{
    const auto solta = [&v](qsizetype j, QLatin1StringView w) {
        return j < v.Palavras.size() && !v.Palavras[j].Citada && v.Palavras[j].Texto.compare(w, Qt::CaseInsensitive) == 0;
    };
    for (qsizetype i = 0; i < v.Palavras.size(); ++i) {
        const TPalavraSQL &p = v.Palavras[i];
        if (p.Citada)
            continue;
        if (solta(i, QLatin1StringView("NEXT")) && solta(i + 1, QLatin1StringView("VALUE")) && solta(i + 2, QLatin1StringView("FOR")))
            return QStringLiteral("NEXT VALUE FOR");
        if (solta(i, QLatin1StringView("NEXTVAL")) || (p.AntesDeParentese && Funcoes.contains(p.Texto.toUpper())))
            return p.Texto;
    }
    return {};
}

const QList<RegrasSQL> &TodasRegrasSQL()
{
    static const QList<RegrasSQL> r{RegrasSQL::Padrao,  RegrasSQL::BarraInvertida, RegrasSQL::PostgreSQL,
                                    RegrasSQL::Oracle,  RegrasSQL::Firebird,       RegrasSQL::SQLServer};
    return r;
}

QString ProblemaFragmentoSQL(const QString &Texto, const QList<RegrasSQL> &Regras)
{
    for (const RegrasSQL r : Regras) {
        const TVarreduraSQL v = VarreSQL(Texto, r);
        // the first of them in the text
        if (v.Separador >= 0 && (v.Comentario < 0 || v.Separador < v.Comentario))
            return QStringLiteral("um separador de comandos (;) fora de aspas");
        if (v.Comentario >= 0)
            return QStringLiteral("uma marca de comentário (%1) fora de aspas").arg(v.MarcaComentario);
        if (v.AspasAbertas)
            return r == RegrasSQL::BarraInvertida ? QStringLiteral("aspas que uma barra invertida (\\) deixa abertas")
                   : r == RegrasSQL::PostgreSQL   ? QStringLiteral("aspas abertas e não fechadas (lidas como o PostgreSQL "
                                                                   "lê: $marca$, E'...')")
                   : r == RegrasSQL::Oracle       ? QStringLiteral("aspas abertas e não fechadas (lidas como o Oracle "
                                                                   "lê: q'...')")
                   : r == RegrasSQL::Firebird     ? QStringLiteral("aspas abertas e não fechadas (lidas como o Firebird "
                                                                   "lê: q'...')")
                   : r == RegrasSQL::SQLServer    ? QStringLiteral("aspas abertas e não fechadas (lidas como o SQL Server "
                                                                   "lê: [...])")
                                                  : QStringLiteral("aspas abertas e não fechadas");
    }
    return {};
}

} // namespace ombrix::dataset
