#include "tools/qvuscript.h"

#include "platform/erro.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

struct Secao {
    const char *Tabela;
    const char *Chave;
    const char *Ordem;
    const char *Colunas;       // the INSERT's column list line
    QStringList Numericas;     // the columns written as bare numbers
    bool QuebraLinha;          // a line break and seven blanks before each further value
};

const QList<Secao> &secoes()
{
    static const QList<Secao> s{
        {"OX_ARQ", "CODTAB", "CODTAB",
         "(CODTAB,UNICO,CODFIS,NOMTAB,PATH,GERAL,FILBAS,APELID,DESCRI,PRIMAR,SECUN1,SECUN2,PALETA,FORMUL,OBSERV,ID_UNI,"
         "PARAME,EXPQUO,SUBSQL,PERSON)",
         {QStringLiteral("UNICO")}, true},
        {"OX_GRU", "CODTAB", "CODGRU", "(CODTAB, CODGRU, DESGRU)", {}, false},
        {"OX_SQL", "CODORI", "NUMSEQ", "(NUMSEQ,CODDES,CODORI,RELDES,RELORI,RELNXN,FILTRO,REL_ON,PROPOR,RELON_DES)",
         {QStringLiteral("NUMSEQ")}, true},
        {"OX_LAY", "CODTAB", "SEQUEN, NOMCPO",
         "(CODTAB,CODGRU,SEQUEN,TAMCPO,NOMCPO,TIPCPO,ARQLIS,NUMDEC,CODIGO,ORIGEM,OLDSEQ,NUMDOM,CLAFIL,DESLIS,TIPFIL,"
         "VELHO,TOTALIZADO,TIPDAD,QUORVI,NOMUSU,DESCPO,CODLIS,EXPRES,OUJOIN,TIP_LGPD,USOCPO)",
         {QStringLiteral("SEQUEN"), QStringLiteral("TAMCPO"), QStringLiteral("NUMDEC"), QStringLiteral("CODIGO"),
          QStringLiteral("OLDSEQ"), QStringLiteral("NUMDOM")},
         true},
        {"OX_DOM", "CODARQ", "NOMCPO, CODINT, CODCHR, CODSTR", "(CODARQ, NOMCPO, CODINT, CODCHR, DESDOM, SEQUEN, CODSTR, ESTREL)",
         {QStringLiteral("CODINT"), QStringLiteral("SEQUEN")}, true},
        // The installation's own columns of the table.
        {"TP_LAY", "CODTAB", "CODGRU, SEQUEN, NOMCPO",
         "(CODTAB,CODGRU,SEQUEN,NOMUSU,TAMCPO,NOMCPO,TIPCPO,NUMDEC,TIPFIL,OMBRIX,TIPDAD,PODNUL,DESCPO)",
         {QStringLiteral("SEQUEN"), QStringLiteral("TAMCPO"), QStringLiteral("NUMDEC")}, true},
    };
    return s;
}

QStringList colunasDe(const Secao &s)
{
    QString l = QString::fromLatin1(s.Colunas);
    l.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char(' '));
    return l.split(QLatin1Char(','));
}

// The literal of a missing number: the script's own form on Oracle; MySQL takes a bare
// NULL (a 0 would give a value where there was none); PostgreSQL and Firebird need a typed
// null for the UNION's column type.
QString numeroNulo(TCodigoDialeto d)
{
    switch (d) {
    case TCodigoDialeto::MySQL: return QStringLiteral("NULL");
    case TCodigoDialeto::PostgreSQL: return QStringLiteral("CAST(NULL AS NUMERIC)");
    case TCodigoDialeto::InterBase: return QStringLiteral("CAST(NULL AS NUMERIC(18,4))");
    default: return QStringLiteral("TO_NUMBER(null)");
    }
}

// The database writes every literal: each value passes through TRATACARACTER and the
// statement builds, per row, the whole "SELECT ... FROM DUAL" text. A quote inside a value
// is doubled by the statement itself, so the literal stands whatever the value holds.
QString junta(TCodigoDialeto d, const QStringList &partes)
{
    if (d == TCodigoDialeto::MySQL)
        return QStringLiteral("CONCAT(") + partes.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (d == TCodigoDialeto::SQLServer)
        return partes.join(QStringLiteral(" + "));
    return partes.join(QStringLiteral(" || "));
}

QString trata(const QString &x) { return QStringLiteral("TRATACARACTER(") + x + QLatin1Char(')'); }

// The value between quotes, its quotes doubled.
QString entreAspas(TCodigoDialeto d, const QString &x)
{
    const QString aspa = QStringLiteral("''''");
    return junta(d, {aspa, QStringLiteral("REPLACE(") + x + QStringLiteral(", '''', '''''')"), aspa});
}

// The literal of a text column. A missing text is written '' as the script's own form has
// it (on Oracle that is null again); PostgreSQL, Firebird and MySQL tell '' from null (and
// would pad it to a blank in CHAR columns), so there it stays a null. On Firebird a literal
// is a CHAR whose length is its own, and a UNION of CHARs pads the shorter ones with
// blanks: a VARCHAR keeps them as they are.
QString literalTexto(TCodigoDialeto d, const QString &c)
{
    const QString valor = entreAspas(d, trata(c));
    switch (d) {
    case TCodigoDialeto::PostgreSQL:
        return QStringLiteral("CASE WHEN %1 IS NULL THEN 'CAST(NULL AS VARCHAR)' ELSE %2 END").arg(c, valor);
    case TCodigoDialeto::MySQL: return QStringLiteral("CASE WHEN %1 IS NULL THEN 'NULL' ELSE %2 END").arg(c, valor);
    case TCodigoDialeto::InterBase:
        return QStringLiteral("CASE WHEN %1 IS NULL THEN 'CAST(NULL AS VARCHAR(1))' WHEN CHAR_LENGTH(%1) > 8000 THEN %2 "
                              "ELSE %3 END")
            .arg(c, valor,
                 junta(d, {QStringLiteral("'CAST('"), valor, QStringLiteral("' AS VARCHAR('"),
                           QStringLiteral("CAST(MAXVALUE(1, CHAR_LENGTH(%1)) AS VARCHAR(10))").arg(c), QStringLiteral("'))'")}));
    case TCodigoDialeto::SQLServer: return QStringLiteral("CASE WHEN %1 IS NULL THEN '''''' ELSE %2 END").arg(c, valor);
    default: return valor;  // Oracle: a null gives ''
    }
}

// The literal of a numeric column: the number as the database writes it.
QString literalNumero(TCodigoDialeto d, const QString &c)
{
    const QString texto = d == TCodigoDialeto::Oracle ? trata(QStringLiteral("TO_CHAR(") + c + QLatin1Char(')')) : trata(c);
    return QStringLiteral("CASE WHEN %1 IS NULL THEN %2 ELSE %3 END").arg(c, LiteralTextoSQL(numeroNulo(d)), texto);
}

const Secao *secao(const QString &Tabela)
{
    for (const Secao &s : secoes())
        if (Tabela == QLatin1String(s.Tabela))
            return &s;
    return nullptr;
}

} // namespace

QString SqlLinhasScript(const QString &Tabela, const QString &Prefixo, TCodigoDialeto Dialeto)
{
    const Secao *s = secao(Tabela);
    if (!s)
        return {};
    const QStringList colunas = colunasDe(*s);
    // Between two values a comma and, except in OX_GRU, a line break and seven blanks.
    const QString separador = s->QuebraLinha ? QStringLiteral("',\n       '") : QStringLiteral("','");
    QStringList partes{QStringLiteral("'SELECT '")};
    for (int i = 0; i < colunas.size(); ++i) {
        if (i > 0)
            partes << separador;
        partes << (s->Numericas.contains(colunas[i]) ? literalNumero(Dialeto, colunas[i]) : literalTexto(Dialeto, colunas[i]));
    }
    partes << QStringLiteral("' FROM DUAL'");
    return QStringLiteral("SELECT ") + junta(Dialeto, partes) + QStringLiteral(" AS LINHA\nFROM ") + Prefixo + Tabela +
           QStringLiteral("\nWHERE ") + QLatin1String(s->Chave) + QStringLiteral(" = ?\nORDER BY ") + QLatin1String(s->Ordem);
}

QStringList GeraScript(QSqlDatabase Db, const QString &Prefixo, TCodigoDialeto Dialeto, const QString &Codigo)
{
    QString saida;
    const QString codigo = Codigo.trimmed();
    for (const Secao &s : secoes()) {
        QSqlQuery q(Db);
        q.setForwardOnly(true);
        q.prepare(SqlLinhasScript(QLatin1String(s.Tabela), Prefixo, Dialeto));
        q.addBindValue(codigo);
        if (!q.exec())
            throw ombrix::Erro(q.lastError().text());
        QStringList linhas;
        while (q.next())
            linhas << q.value(0).toString();
        if (linhas.isEmpty())
            continue;
        // Firebird takes no parentheses around the SELECT of an INSERT.
        const bool parenteses = Dialeto != TCodigoDialeto::InterBase;
        saida += QStringLiteral("/*-- SEQ 0001 --*/\nINSERT INTO ") + QLatin1String(s.Tabela) + QLatin1Char('\n') +
                 QLatin1String(s.Colunas) + (parenteses ? QStringLiteral("\n(\n") : QStringLiteral("\n")) +
                 linhas.join(QStringLiteral("\nUNION ALL\n")) +
                 (parenteses ? QStringLiteral("\n);\n") : QStringLiteral("\n;\n"));
        // The relations keep their numbers; on PostgreSQL the numbering then continues
        // after the highest one, so a relation added later gets a free number (MariaDB's
        // counter follows by itself; Mendrel checks the counter before it adds one).
        if (Dialeto == TCodigoDialeto::PostgreSQL && QLatin1String(s.Tabela) == QLatin1String("OX_SQL"))
            saida += QStringLiteral("SELECT setval(pg_get_serial_sequence('ox_sql', 'numseq'),\n"
                                    "(SELECT MAX(NUMSEQ) FROM OX_SQL)\n);\n");
    }
    // Blank lines go only between statements: one inside a quoted value belongs to the
    // value. A quote inside a value stands doubled, so each quote toggles the state.
    QStringList r;
    bool dentroDeTexto = false;
    for (const QString &l : saida.split(QLatin1Char('\n'))) {
        if (dentroDeTexto || !l.trimmed().isEmpty())
            r << l;
        if (l.count(QLatin1Char('\'')) % 2 != 0)
            dentroDeTexto = !dentroDeTexto;
    }
    return r;
}

void SalvaScript(const QStringList &Linhas, const QString &Arquivo)
{
    QFile f(Arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ombrix::Erro(f.errorString());
    QByteArray b;
    for (const QString &l : Linhas)
        b += l.toUtf8() + '\n';
    if (f.write(b) != b.size() || !f.flush())
        throw ombrix::Erro(f.errorString());
}

QStringList GeraScriptTodas(QSqlDatabase Db, const QString &Prefixo, TCodigoDialeto Dialeto, const QString &Pasta)
{
    QSqlQuery q(Db);
    if (!q.exec(QStringLiteral("select codtab\nfrom %1OX_ARQ").arg(Prefixo)))
        throw ombrix::Erro(q.lastError().text());
    QStringList codigos;
    while (q.next())
        codigos << q.value(0).toString().trimmed();
    QStringList arquivos;
    static const QRegularExpression proibidos(QStringLiteral("[^A-Za-z0-9_]"));
    for (const QString &c : codigos) {
        const QString arquivo =
            QDir(Pasta).filePath(QStringLiteral("MD") + QString(c).remove(proibidos) + QStringLiteral(".sql"));
        SalvaScript(GeraScript(Db, Prefixo, Dialeto, c), arquivo);
        arquivos << arquivo;
    }
    return arquivos;
}
