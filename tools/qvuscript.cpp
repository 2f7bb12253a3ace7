#include "tools/qvuscript.h"

#include "platform/erro.h"
#include "platform/gravacao.h"

#include <QDir>
#include <QFile>
#include <QHash>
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

// The expression of a carriage return in the script's dialect. A CR is never written as
// it is: a server's command-line client takes a CR before a line break for the end of a
// Windows line and drops it (mariadb does), so the script spells it out.
QString retornoCarro(TCodigoDialeto d)
{
    switch (d) {
    case TCodigoDialeto::MySQL: return QStringLiteral("CHAR(13 USING utf8mb4)");
    case TCodigoDialeto::InterBase: return QStringLiteral("ASCII_CHAR(13)");
    case TCodigoDialeto::SQLServer: return QStringLiteral("CHAR(13)");
    default: return QStringLiteral("chr(13)");
    }
}

// The value between quotes, its quotes doubled and each CR written as an expression joined
// to the pieces around it: "||" (SQL Server "+"); on MySQL, whose parser nests a chain of
// "||" as deep as it is long, the pieces are the arguments of one CONCAT.
QString entreAspas(TCodigoDialeto d, const QString &x)
{
    const QString aspa = QStringLiteral("''''");
    const QString cr = retornoCarro(d);
    const QString liga = d == TCodigoDialeto::SQLServer ? QStringLiteral(" + ")
                         : d == TCodigoDialeto::MySQL   ? QStringLiteral(", ")
                                                        : QStringLiteral(" || ");
    const QString semAspas = QStringLiteral("REPLACE(") + x + QStringLiteral(", '''', '''''')");
    const QString semCr = QStringLiteral("REPLACE(") + semAspas + QStringLiteral(", ") + cr + QStringLiteral(", ") +
                          LiteralTextoSQL(QLatin1Char('\'') + liga + cr + liga + QLatin1Char('\'')) + QLatin1Char(')');
    if (d != TCodigoDialeto::MySQL)
        return junta(d, {aspa, semCr, aspa});
    const QString temCr = QStringLiteral("INSTR(") + x + QStringLiteral(", ") + cr + QStringLiteral(") > 0");
    return junta(d, {QStringLiteral("CASE WHEN %1 THEN 'CONCAT(''' ELSE '''' END").arg(temCr), semCr,
                     QStringLiteral("CASE WHEN %1 THEN ''')' ELSE '''' END").arg(temCr)});
}

// The literal of a text column. A missing text is written '' as the script's own form has
// it (on Oracle that is null again); PostgreSQL, Firebird and MySQL tell '' from null (and
// would pad it to a blank in CHAR columns), so there it stays a null. On Firebird a literal
// is a CHAR whose length is its own, and a UNION of CHARs pads the shorter ones with
// blanks: a VARCHAR keeps them as they are. Firebird's TRATACARACTER takes a VARCHAR(8000):
// a longer text goes into its literal whole, without passing through it.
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
            .arg(c, entreAspas(d, c),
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
        // A statement that fails, or a read that fails halfway (not a section without
        // rows), names the dictionary table and the code.
        const auto falha = [&] {
            return ombrix::Erro(QStringLiteral("Erro ao ler as linhas de %1 da tabela %2 para o script: %3")
                                    .arg(QLatin1String(s.Tabela), codigo, q.lastError().text()));
        };
        if (!q.exec())
            throw falha();
        QStringList linhas;
        while (q.next())
            linhas << q.value(0).toString();
        if (q.lastError().isValid())
            throw falha();
        if (linhas.isEmpty())
            continue;
        if (saida.isEmpty())
            for (const QString &l : CabecalhoScript(Dialeto))
                saida += l + QLatin1Char('\n');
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

QStringList CabecalhoScript(TCodigoDialeto Dialeto)
{
    switch (Dialeto) {
    case TCodigoDialeto::MySQL: {
        // The client reads the script as the suite's sessions do: a backslash is a
        // character.
        QStringList l{QStringLiteral("SET NAMES utf8mb4;")};
        for (const QString &c : ComandosSessao(Dialeto))
            l << c + QLatin1Char(';');
        return l;
    }
    case TCodigoDialeto::PostgreSQL: return {QStringLiteral("SET client_encoding TO 'UTF8';")};
    case TCodigoDialeto::InterBase:
        // isql sets the connection's character set before it reads the script (-ch): a script
        // read in another one stops at its first statement, before any row is written (an
        // accented text would otherwise fail half way, after the rows before it).
        return {QStringLiteral("SET BAIL ON;"),
                QStringLiteral("SELECT CAST('O script precisa de uma conexao em UTF8: rode o isql-fb com -ch UTF8' AS DATE)"),
                QStringLiteral("FROM RDB$DATABASE"),
                QStringLiteral("WHERE (SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS C"),
                QStringLiteral("       ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID"),
                QStringLiteral("       WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION) IS DISTINCT FROM 'UTF8';")};
    default: return {};
    }
}

QString NomeArquivoScript(const QString &Codigo)
{
    // Letters, digits, "-" and "_" stand as they are; any other character (a path
    // separator, a dot, a blank) as "~" and the hexadecimal digits of its UTF-8 bytes, so
    // that no two codes give one name.
    QString nome = QStringLiteral("MD");
    for (const QChar ch : Codigo.trimmed()) {
        const char16_t u = ch.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_')
            nome += ch;
        else
            for (const char b : QString(ch).toUtf8())
                nome += QStringLiteral("~%1").arg(uchar(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return nome + QStringLiteral(".sql");
}

void SalvaScript(const QStringList &Linhas, const QString &Arquivo)
{
    QByteArray b;
    for (const QString &l : Linhas)
        b += l.toUtf8() + '\n';
    if (QString erro; !ombrix::GraveArquivo(Arquivo, b, &erro))
        throw ombrix::Erro(erro);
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
    // Two codes that differ only in the letters' case would be one file on some disks:
    // refused before any file is written.
    QHash<QString, QString> usados;  // file name, folded to lower case -> code
    for (const QString &c : std::as_const(codigos)) {
        const QString chave = NomeArquivoScript(c).toLower();
        if (usados.contains(chave))
            throw ombrix::Erro(QStringLiteral("As tabelas %1 e %2 dariam o mesmo arquivo de script (%3). Nenhum arquivo "
                                              "foi gravado.")
                                   .arg(usados.value(chave), c, NomeArquivoScript(c)));
        usados.insert(chave, c);
    }
    for (const QString &c : std::as_const(codigos)) {
        const QString arquivo = QDir(Pasta).filePath(NomeArquivoScript(c));
        SalvaScript(GeraScript(Db, Prefixo, Dialeto, c), arquivo);
        arquivos << arquivo;
    }
    return arquivos;
}
