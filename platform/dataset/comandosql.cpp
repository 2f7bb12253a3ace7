#include "platform/dataset/comandosql.h"

#include "platform/dataset/field.h"

#include <QSqlDriver>

namespace ombrix::dataset {

namespace {

bool letraDeNome(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The end of a "$tag$" quote that opens at i, or -1 when none opens there.
qsizetype fimDolar(const QString &t, qsizetype i, bool *aberta)
{
    const qsizetype n = t.size();
    if (i > 0 && letraDeNome(t[i - 1]))
        return -1;
    qsizetype j = i + 1;
    if (j < n && t[j].isDigit())
        return -1;  // $1: a parameter
    while (j < n && letraDeNome(t[j]))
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

} // namespace

TVarreduraSQL VarreSQL(const QString &t, RegrasSQL Regras)
{
    TVarreduraSQL v;
    const bool pg = Regras == RegrasSQL::PostgreSQL;
    const qsizetype n = t.size();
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
        if (c == u'#' && !pg) {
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
                if (pg && a == u'/' && b == u'*') {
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
        if (c == u'\'' || c == u'"' || (c == u'`' && !pg)) {
            const bool barra = (Regras == RegrasSQL::BarraInvertida && c != u'`') ||
                               (pg && c == u'\'' && i > 0 && (t[i - 1] == u'E' || t[i - 1] == u'e') &&
                                (i < 2 || !letraDeNome(t[i - 2])));
            bool fechou = false;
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
                    ++i;
                    fechou = true;
                    break;
                }
                ++i;
            }
            if (!fechou)
                v.AspasAbertas = true;
            continue;
        }
        if (pg && c == u'$') {
            if (const qsizetype fim = fimDolar(t, i, &v.AspasAbertas); fim >= 0) {
                i = fim;
                continue;
            }
        }
        ++i;
    }
    return v;
}

QString ProblemaFragmentoSQL(const QString &Texto)
{
    for (const RegrasSQL r : {RegrasSQL::Padrao, RegrasSQL::BarraInvertida}) {
        const TVarreduraSQL v = VarreSQL(Texto, r);
        // the first of them in the text
        if (v.Separador >= 0 && (v.Comentario < 0 || v.Separador < v.Comentario))
            return QStringLiteral("um separador de comandos (;) fora de aspas");
        if (v.Comentario >= 0)
            return QStringLiteral("uma marca de comentário (%1) fora de aspas").arg(v.MarcaComentario);
        if (v.AspasAbertas)
            return r == RegrasSQL::Padrao ? QStringLiteral("aspas abertas e não fechadas")
                                          : QStringLiteral("aspas que uma barra invertida (\\) deixa abertas");
    }
    return {};
}

void ExigeUmComando(const QSqlDriver *Driver, const QString &Sql)
{
    if (!Driver || Driver->dbmsType() != QSqlDriver::PostgreSQL)
        return;
    if (VarreSQL(Sql, RegrasSQL::PostgreSQL).ComandoAposSeparador)
        throw DatasetError(QStringLiteral("O texto enviado ao banco tem mais de um comando SQL (separados por \";\"); "
                                          "nada foi executado."));
}

} // namespace ombrix::dataset
