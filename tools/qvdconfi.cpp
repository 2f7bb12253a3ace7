/*
 * Data module of the dictionary editor over OX_ARQ, OX_LAY, OX_GRU, OX_SQL and OX_DOM: it builds
 * per-dialect read, insert, modify, delete and lock-check statements, opens five cached row sets
 * for one table code, and writes their pending changes in one transaction. A save runs in a fixed
 * order: domains, a temporary SEQUEN shift, tables, groups, relation renumbering when needed,
 * relations, columns, SEQUEN truncated back, metadata version raised. Deleting and duplicating a
 * table run their own statements in their own transactions. Each server statement runs watched
 * through vigiaPasso, and any failure rolls the whole change back.
 */
#include "tools/qvdconfi.h"

#include "core/qvudicionariosql.h"
#include "core/qvuesperabanco.h"
#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "tools/qvusenha.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString NL = QStringLiteral("\n");

// A modify statement: "  X = :X," for each field, then the last line (without comma) and
// the lines after "where".
QString modifica(const QString &tabela, const QStringList &campos, const QString &ultimo, const QString &onde)
{
    // For table OX_GRU, fields {A, B} and ultimo "  C = :C" the text is "update <SCHEMA>OX_GRU",
    // "set", "  A = :A,", "  B = :B,", "  C = :C", "where", then onde; ultimo has no comma, so it
    // must be the last assignment.
    QString r = QStringLiteral("update <SCHEMA>") + tabela + NL + QStringLiteral("set") + NL;
    for (const QString &c : campos)
        r += QStringLiteral("  ") + c + QStringLiteral(" = :") + c + QStringLiteral(",") + NL;
    return r + ultimo + NL + QStringLiteral("where") + NL + onde;
}

QString listaInsert(const QString &tabela, const QStringList &campos)
{
    // The column list and the placeholder list come from the same list, so names and parameters
    // always pair: {A, B} gives "(A, B)" and "(:A, :B)".
    return QStringLiteral("insert into <SCHEMA>") + tabela + NL + QStringLiteral("  (") + campos.join(QStringLiteral(", ")) +
           QStringLiteral(")") + NL + QStringLiteral("values") + NL + QStringLiteral("  (:") +
           campos.join(QStringLiteral(", :")) + QStringLiteral(")");
}

// These lists name the columns a save writes to OX_ARQ, OX_LAY and OX_SQL. Each table's last
// written column (PARAME, TIP_LGPD, RELON_DES) is added by its statement builder, because modifica
// needs it as the comma-less line.
const QStringList CAMPOS_ARQ{"CODTAB", "UNICO",  "CODFIS", "NOMTAB", "PATH",   "GERAL",  "FILBAS", "APELID", "DESCRI",
                             "PRIMAR", "SECUN1", "SECUN2", "PALETA", "FORMUL", "OBSERV", "ID_UNI", "EXPQUO"};
const QStringList CAMPOS_LAY{"CODTAB", "CODGRU", "SEQUEN", "NOMUSU",     "OLDSEQ", "NOMCPO", "TIPDAD", "TIPFIL",
                             "CLAFIL", "TIPCPO", "TAMCPO", "NUMDEC",     "DESCPO", "ORIGEM", "TOTALIZADO", "CODIGO",
                             "NUMDOM", "ARQLIS", "CODLIS", "DESLIS",     "VELHO",  "QUORVI", "EXPRES", "OUJOIN"};
const QStringList CAMPOS_SQL{"NUMSEQ", "CODORI", "RELORI", "CODDES", "RELDES", "RELNXN", "REL_ON", "FILTRO", "PROPOR"};

// The stored row for the check before a change: the columns a save writes.
QString leitura(const QString &tabela, const QStringList &campos, const QString &onde)
{
    return QStringLiteral("select ") + campos.join(QStringLiteral(", ")) + QStringLiteral(" from <SCHEMA>") + tabela + NL +
           QStringLiteral("where") + NL + onde;
}

// The check's read locks the row until the save ends: nobody writes between it and the save.
ombrix::dataset::CachedRows::Statements bloqueia(ombrix::dataset::CachedRows::Statements s, TCodigoDialeto d)
{
    // Only the read statement changes; insert, modify and delete are returned as given.
    s.readSql += SufixoBloqueioLinhas(d);
    return s;
}

// A step of a change on the server, watched (core/qvuesperabanco.h): a row that someone
// else holds locked is waited for within the program's limit, and not past the program's
// end (the statement is cancelled on the server); a cut step fails the change, which is
// rolled back: nothing is written. Once the end was asked no step starts.
template <typename F>
void vigiaPasso(const QSqlDatabase &db, F &&Passo)
{
    ombrix::vigiado(db, [&] { Passo(); },
                    {.SeEncerrado = QStringLiteral("O programa foi encerrado antes do fim da gravação. Nada foi gravado.")});
}

// A bound text in a SELECT list: the servers must know its type there.
QString parametroTexto(TCodigoDialeto d, int tamanho)
{
    // MySQL's CAST takes CHAR but not VARCHAR as a target type, hence the split;
    // ComandosDuplicacao asks for width 4.
    if (d == TCodigoDialeto::MySQL)
        return QStringLiteral("CAST(? AS CHAR(%1))").arg(tamanho);
    return QStringLiteral("CAST(? AS VARCHAR(%1))").arg(tamanho);
}
} // namespace

// Only a reference to the session is kept, so the session must outlive this module; defaults()
// wires the new-row hooks of the child sets.
TdmQVConfig::TdmQVConfig(TSessaoFerramenta &Sessao) : m_sessao(Sessao) { defaults(); }

// Connection, prefix and dialect are read from the session on every call, so they follow whatever
// the session holds at that moment.
QSqlDatabase TdmQVConfig::Conexao() const { return m_sessao.Conexao(); }
QString TdmQVConfig::Prefixo() const { return m_sessao.Schema(); }
TCodigoDialeto TdmQVConfig::Dialeto() const { return m_sessao.Dialeto(); }

// ---------------------------------------------------------------------------
// Statements

TdmQVConfig::Statements TdmQVConfig::AtualizeSCHEMA(Statements s, const QString &Prefixo)
{
    // Replaces every "<SCHEMA>" in all four texts: with prefix "DIC." the text "update
    // <SCHEMA>OX_ARQ" becomes "update DIC.OX_ARQ".
    for (QString *t : {&s.insertSql, &s.modifySql, &s.deleteSql, &s.readSql})
        t->replace(QStringLiteral("<SCHEMA>"), Prefixo);
    return s;
}

TdmQVConfig::Statements TdmQVConfig::UpdArq()
{
    Statements s;
    // The row is found by OLD_CODTAB, the code as it was loaded, so a changed CODTAB renames the
    // row in place. PERSON and SUBSQL are read by SqlArq but written by none of these statements.
    s.modifySql = modifica(QStringLiteral("OX_ARQ"), CAMPOS_ARQ, QStringLiteral("  PARAME = :PARAME"),
                           QStringLiteral("  CODTAB = :OLD_CODTAB "));
    s.insertSql = listaInsert(QStringLiteral("OX_ARQ"), CAMPOS_ARQ + QStringList{QStringLiteral("PARAME")});
    s.deleteSql = QStringLiteral("delete from <SCHEMA>OX_ARQ") + NL + QStringLiteral("where") + NL +
                  QStringLiteral("  CODTAB = :OLD_CODTAB");
    s.readSql = leitura(QStringLiteral("OX_ARQ"), CAMPOS_ARQ + QStringList{QStringLiteral("PARAME")},
                        QStringLiteral("  CODTAB = :OLD_CODTAB"));
    return s;
}

TdmQVConfig::Statements TdmQVConfig::UpdLay(TCodigoDialeto Dialeto)
{
    Statements s;
    // A column is found by its table and its loaded field name; group and position may change.
    s.modifySql = modifica(QStringLiteral("OX_LAY"), CAMPOS_LAY, QStringLiteral("  TIP_LGPD = :TIP_LGPD"),
                           QStringLiteral("  CODTAB = :OLD_CODTAB and") + NL + QStringLiteral("  NOMCPO = :OLD_NOMCPO"));
    s.insertSql = listaInsert(QStringLiteral("OX_LAY"), CAMPOS_LAY + QStringList{QStringLiteral("TIP_LGPD")});
    // The delete finds the row by table, group and position. Salva has added 0.01 to every stored
    // SEQUEN beforehand, so the cast brings it back to the loaded integer, e.g. a stored 5.01
    // casts to 5 and meets OLD_SEQUEN 5; MySQL needs SIGNED as the cast target.
    if (Dialeto == TCodigoDialeto::MySQL)
        s.deleteSql = QStringLiteral("DELETE FROM <SCHEMA>OX_LAY WHERE CODTAB = :OLD_CODTAB AND CODGRU = :OLD_CODGRU AND "
                                     "CAST(SEQUEN AS SIGNED) = :OLD_SEQUEN");
    else
        s.deleteSql = QStringLiteral("delete from <SCHEMA>OX_LAY") + NL + QStringLiteral("where") + NL +
                      QStringLiteral("  CODTAB = :OLD_CODTAB and") + NL + QStringLiteral("  CODGRU = :OLD_CODGRU and") +
                      NL + QStringLiteral("  cast(SEQUEN as INTEGER) = :OLD_SEQUEN");
    // SEQUEN carries the save's fraction meanwhile: the order is the grid's to change.
    QStringList lidos = CAMPOS_LAY + QStringList{QStringLiteral("TIP_LGPD")};
    lidos.removeAll(QStringLiteral("SEQUEN"));
    s.readSql = leitura(QStringLiteral("OX_LAY"), lidos,
                        QStringLiteral("  CODTAB = :OLD_CODTAB and") + NL + QStringLiteral("  NOMCPO = :OLD_NOMCPO"));
    return s;
}

TdmQVConfig::Statements TdmQVConfig::UpdGru()
{
    Statements s;
    // Both key columns may be edited: the old pair finds the row and the new pair is written.
    s.modifySql = QStringLiteral("update <SCHEMA>OX_GRU\nset\n  CODTAB = :CODTAB,\n  CODGRU = :CODGRU,\n  DESGRU = :DESGRU\n"
                                 "where\n  CODTAB = :OLD_CODTAB and\n  CODGRU = :OLD_CODGRU ");
    s.insertSql = QStringLiteral("insert into <SCHEMA>OX_GRU\n  (CODTAB, CODGRU, DESGRU)\nvalues\n  (:CODTAB, :CODGRU, :DESGRU)");
    s.deleteSql = QStringLiteral("delete from <SCHEMA>OX_GRU\nwhere\n  CODTAB = :OLD_CODTAB and\n  CODGRU = :OLD_CODGRU ");
    s.readSql = leitura(QStringLiteral("OX_GRU"), {QStringLiteral("CODTAB"), QStringLiteral("CODGRU"), QStringLiteral("DESGRU")},
                        QStringLiteral("  CODTAB = :OLD_CODTAB and\n  CODGRU = :OLD_CODGRU "));
    return s;
}

TdmQVConfig::Statements TdmQVConfig::UpdSql()
{
    Statements s;
    // NUMSEQ may be written by modify, but the insert leaves it out, so new relations take their
    // number from the server; ajustaNumeracaoRelacoes keeps that counter above the stored numbers.
    s.modifySql = modifica(QStringLiteral("OX_SQL"), CAMPOS_SQL, QStringLiteral("  RELON_DES =:RELON_DES"),
                           QStringLiteral("  NUMSEQ = :OLD_NUMSEQ"));
    s.insertSql = QStringLiteral("insert into <SCHEMA>OX_SQL\n"
                                 "  (CODORI, RELORI, CODDES, RELDES, RELNXN, REL_ON, FILTRO, PROPOR, RELON_DES)\n"
                                 "values\n"
                                 "  (:CODORI, :RELORI, :CODDES, :RELDES, :RELNXN, :REL_ON, :FILTRO, :PROPOR, :RELON_DES)");
    s.deleteSql = QStringLiteral("delete from <SCHEMA>OX_SQL\nwhere\n  NUMSEQ = :OLD_NUMSEQ");
    s.readSql = leitura(QStringLiteral("OX_SQL"), CAMPOS_SQL + QStringList{QStringLiteral("RELON_DES")},
                        QStringLiteral("  NUMSEQ = :OLD_NUMSEQ"));
    return s;
}

TdmQVConfig::Statements TdmQVConfig::UpdDom(const QString &Prefixo, TCodigoDialeto Dialeto)
{
    // The table name is built from Prefixo directly, not from "<SCHEMA>", so this result needs no
    // AtualizeSCHEMA.
    const bool oracle = Dialeto == TCodigoDialeto::Oracle;
    Statements s;
    // On Oracle an empty string is NULL, so empty CODCHR and CODSTR are stored as one space
    // through NVL, and the WHERE compares the old values the same way. A domain row is keyed by
    // all five of CODARQ, NOMCPO, CODINT, CODCHR and CODSTR.
    s.insertSql = QStringLiteral("INSERT INTO ") + Prefixo + QStringLiteral("OX_DOM ") + NL +
                  QStringLiteral("(CODARQ, NOMCPO, CODINT, CODCHR, CODSTR, DESDOM, SEQUEN) ") + NL +
                  QStringLiteral("VALUES ") + NL +
                  (oracle ? QStringLiteral("(:CODARQ, :NOMCPO, :CODINT, NVL(:CODCHR,' '), NVL(:CODSTR,' '), :DESDOM, :SEQUEN)")
                          : QStringLiteral("(:CODARQ, :NOMCPO, :CODINT, :CODCHR, :CODSTR, :DESDOM, :SEQUEN)"));
    const QString ondeFim = oracle ? QStringLiteral("CODCHR = NVL(:OLD_CODCHR,' ') AND ") + NL +
                                         QStringLiteral("CODSTR = NVL(:OLD_CODSTR,' ')")
                                   : QStringLiteral("CODCHR = :OLD_CODCHR AND ") + NL + QStringLiteral("CODSTR = :OLD_CODSTR");
    const QString onde = QStringLiteral("WHERE ") + NL + QStringLiteral("CODARQ = :OLD_CODARQ AND ") + NL +
                         QStringLiteral("NOMCPO = :OLD_NOMCPO AND ") + NL + QStringLiteral("CODINT = :OLD_CODINT AND ") + NL +
                         ondeFim;
    s.modifySql = QStringLiteral("UPDATE ") + Prefixo + QStringLiteral("OX_DOM SET ") + NL +
                  QStringLiteral("CODARQ = :CODARQ,\nNOMCPO = :NOMCPO,\nCODINT = :CODINT,\nDESDOM = :DESDOM,\nSEQUEN = :SEQUEN,") +
                  NL +
                  (oracle ? QStringLiteral("CODCHR = nvl(:CODCHR,' '),\nCODSTR = nvl(:CODSTR,' ') ")
                          : QStringLiteral("CODCHR = :CODCHR,\nCODSTR = :CODSTR ")) +
                  NL + onde;
    s.deleteSql = QStringLiteral("DELETE FROM ") + Prefixo + QStringLiteral("OX_DOM ") + NL + onde;
    s.readSql = QStringLiteral("SELECT CODARQ, NOMCPO, CODINT, CODCHR, CODSTR, DESDOM, SEQUEN FROM ") + Prefixo +
                QStringLiteral("OX_DOM ") + NL + onde;
    return s;
}

QString TdmQVConfig::TrateCaracter(const QString &x, bool Trata)
{
    // With Trata, OBSERV becomes "TRATACARACTER(OBSERV)"; without it the name stands bare. Callers
    // add the bare name as alias so the field name is the same either way.
    return Trata ? QStringLiteral("TRATACARACTER(") + x + QStringLiteral(")") : x;
}

QString TdmQVConfig::SqlArq(const QString &Prefixo, bool Trata)
{
    // One item per line, joined by newlines. The four long text columns go through TrateCaracter
    // with an alias; EXPQUO, added last, carries no comma before FROM. The single ? is the table
    // code.
    QStringList l{"SELECT CODTAB,", "UNICO,", "CODFIS,", "NOMTAB,", "PATH,", "GERAL,", "FILBAS,", "APELID,", "DESCRI,",
                  "PRIMAR,", "SECUN1,", "SECUN2,", "PALETA,", "FORMUL,"};
    for (const char *c : {"OBSERV", "ID_UNI", "PARAME", "SUBSQL"})
        l << TrateCaracter(QLatin1String(c), Trata) + QStringLiteral(" AS ") + QLatin1String(c) + QStringLiteral(",");
    l << QStringLiteral("PERSON,") << QStringLiteral("EXPQUO") << QStringLiteral("  FROM ") + Prefixo + QStringLiteral("OX_ARQ")
      << QStringLiteral(" WHERE CODTAB = ?");
    return l.join(NL);
}

QString TdmQVConfig::SqlLay(const QString &Prefixo, bool Trata)
{
    QStringList l{QStringLiteral("SELECT GRU.DESGRU,")};
    // Each call appends "x[ AS alias],"; LAY.TIP_LGPD is added after them without a comma and
    // closes the select list.
    const auto campo = [&](const QString &x, bool trata = false, const QString &alias = {}) {
        l << (trata ? TrateCaracter(x, Trata) : x) + (alias.isEmpty() ? QString() : QStringLiteral(" AS ") + alias) +
                 QStringLiteral(",");
    };
    campo(QStringLiteral("LAY.CODTAB"));
    campo(QStringLiteral("LAY.CODGRU"));
    campo(QStringLiteral("LAY.SEQUEN"));
    campo(QStringLiteral("LAY.ARQLIS"));
    campo(QStringLiteral("LAY.CLAFIL"), true, QStringLiteral("CLAFIL"));
    campo(QStringLiteral("LAY.CODIGO"));
    campo(QStringLiteral("LAY.CODLIS"), false, QStringLiteral("CODLIS"));
    campo(QStringLiteral("LAY.DESCPO"), true, QStringLiteral("DESCPO"));
    campo(QStringLiteral("LAY.DESLIS"), false, QStringLiteral("DESLIS"));
    for (const char *c : {"EXPRES", "QUORVI", "NOMCPO", "NOMUSU", "NUMDEC", "NUMDOM", "OLDSEQ", "ORIGEM", "OUJOIN",
                          "TAMCPO", "TIPCPO", "TIPDAD", "TIPFIL", "TOTALIZADO", "VELHO", "USOCPO"})
        campo(QStringLiteral("LAY.") + QLatin1String(c));
    // OX_LAY is joined to OX_GRU on table and group, so a column whose group has no OX_GRU row is
    // not read; rows come ordered by group, then position.
    l << QStringLiteral("LAY.TIP_LGPD") << QStringLiteral("  FROM") << Prefixo + QStringLiteral("OX_GRU GRU,")
      << Prefixo + QStringLiteral("OX_LAY LAY") << QStringLiteral("WHERE LAY.CODGRU = GRU.CODGRU")
      << QStringLiteral("  AND LAY.CODTAB = GRU.CODTAB") << QStringLiteral("  AND LAY.CODTAB = ?")
      << QStringLiteral("  ORDER BY LAY.CODGRU, LAY.SEQUEN");
    return l.join(NL);
}

QString TdmQVConfig::SqlGru(const QString &Prefixo)
{
    return QStringLiteral("SELECT * FROM ") + Prefixo + QStringLiteral("OX_GRU WHERE CODTAB = ?");
}

QString TdmQVConfig::SqlSql(const QString &Prefixo, bool Trata)
{
    QStringList l{"SELECT NUMSEQ,", "CODORI,", "RELORI,", "CODDES,", "RELDES,", "RELNXN,"};
    const QStringList longos{"REL_ON", "FILTRO", "PROPOR", "RELON_DES"};
    // The comma is left off only after RELON_DES, the last item before FROM.
    for (const QString &c : longos)
        l << TrateCaracter(c, Trata) + QStringLiteral(" AS ") + c + (c == longos.last() ? QString() : QStringLiteral(","));
    l << QStringLiteral("  FROM") << Prefixo + QStringLiteral("OX_SQL") << QStringLiteral(" WHERE CODORI = ?");
    return l.join(NL);
}

QString TdmQVConfig::SqlDom(const QString &Prefixo)
{
    return QStringLiteral("SELECT * FROM ") + Prefixo + QStringLiteral("OX_DOM WHERE CODARQ = ?");
}

QString TdmQVConfig::GetFuncaoLENGTH(TCodigoDialeto Dialeto, const QString &x)
{
    switch (Dialeto) {
    // Firebird 3 has no STRLEN: its own CHAR_LENGTH counts the same characters.
    case TCodigoDialeto::InterBase: return QStringLiteral("CHAR_LENGTH(") + x + QStringLiteral(")");
    case TCodigoDialeto::SQLServer: return QStringLiteral("LEN(") + x + QStringLiteral(")");
    default: return QStringLiteral("LENGTH(") + x + QStringLiteral(")");
    }
}

QString TdmQVConfig::GetFuncaoINTEIRO(TCodigoDialeto Dialeto, const QString &x)
{
    switch (Dialeto) {
    // Salva uses this to take the 0.01 back off SEQUEN: Oracle truncates, MySQL casts to SIGNED,
    // the others cast to INTEGER; e.g. 7.01 becomes 7 in each.
    case TCodigoDialeto::Oracle: return QStringLiteral("TRUNC(") + x + QStringLiteral(")");
    case TCodigoDialeto::MySQL: return QStringLiteral("CAST(") + x + QStringLiteral(" AS SIGNED INTEGER)");
    default: return QStringLiteral("CAST(") + x + QStringLiteral(" AS INTEGER)");
    }
}

QList<TdmQVConfig::Comando> TdmQVConfig::ComandosDuplicacao(const QString &P, TCodigoDialeto D, const QString &Origem,
                                                            const QString &Destino)
{
    // On Oracle the SELECT after the column list is wrapped in parentheses; abre and fecha are
    // empty for the other dialects. The new code enters each SELECT list as a typed bound text,
    // novo, since a bare parameter there has no type.
    const bool oracle = D == TCodigoDialeto::Oracle;
    const QString abre = oracle ? QStringLiteral("(") + NL : QString();
    const QString fecha = oracle ? NL + QStringLiteral(")") : QString();
    const QString novo = parametroTexto(D, 4);
    const QString pontoO = Origem + QLatin1Char('.'), pontoD = Destino + QLatin1Char('.');
    QList<Comando> r;
    // Rewrites references in the copied texts: for every destination row, each "Origem." in the
    // column becomes "Destino.". E.g. Origem CLI and Destino CLI2 turn "CLI.NOME" into
    // "CLI2.NOME"; bound values follow the ? order: old text, new text, key.
    const auto troca = [&](const QString &tabela, const QString &campo, const QString &chave) {
        r << Comando{QStringLiteral("UPDATE ") + P + tabela + QStringLiteral(" SET ") + campo + QStringLiteral(" = replace(") +
                         campo + QStringLiteral(",?,?) WHERE ") + chave + QStringLiteral(" = ?"),
                     {pontoO, pontoD, Destino}};
    };
    // The OX_ARQ copy takes Destino as both CODTAB and CODFIS; its values follow the ? order:
    // Destino, Destino, then Origem for the WHERE.
    r << Comando{QStringLiteral("INSERT INTO ") + P + QStringLiteral("OX_ARQ") + NL +
                     QStringLiteral("(CODTAB,UNICO,CODFIS,NOMTAB,PATH,GERAL,FILBAS,APELID,") + NL +
                     QStringLiteral(" DESCRI,PRIMAR,SECUN1,SECUN2,PALETA,FORMUL,ID_UNI,PARAME,OBSERV,") + NL +
                     QStringLiteral(" EXPQUO,SUBSQL,PERSON)") + NL + abre +
                     QStringLiteral("SELECT ") + novo + QStringLiteral(",UNICO,") + novo + QStringLiteral(",") + NL +
                     QStringLiteral(" NOMTAB,PATH,GERAL,FILBAS,APELID,") + NL +
                     QStringLiteral(" DESCRI,PRIMAR,SECUN1,SECUN2,PALETA,FORMUL,ID_UNI,PARAME,OBSERV,") + NL +
                     QStringLiteral(" EXPQUO,SUBSQL,PERSON") + NL +
                     QStringLiteral("FROM ") + P + QStringLiteral("OX_ARQ") + NL + QStringLiteral("WHERE CODTAB=?") + fecha,
                 {Destino, Destino, Origem}};
    // Each troca comes after the insert it edits, since it finds the new rows by Destino.
    troca(QStringLiteral("OX_ARQ"), QStringLiteral("ID_UNI"), QStringLiteral("CODTAB"));
    troca(QStringLiteral("OX_ARQ"), QStringLiteral("FILBAS"), QStringLiteral("CODTAB"));
    // Relations are copied only where the source table is the origin (CODORI); NUMSEQ is not
    // listed, so the server numbers the copies.
    r << Comando{QStringLiteral("INSERT INTO ") + P + QStringLiteral("OX_SQL") + NL +
                     QStringLiteral("(CODORI,RELORI,CODDES,RELDES,RELNXN,FILTRO,PROPOR,REL_ON,RELON_DES)") + NL + abre +
                     QStringLiteral("SELECT ") + novo +
                     QStringLiteral(",RELORI,CODDES,RELDES,RELNXN,FILTRO,PROPOR,REL_ON,RELON_DES") + NL +
                     QStringLiteral("FROM ") + P + QStringLiteral("OX_SQL") + NL + QStringLiteral("WHERE CODORI = ?") + fecha,
                 {Destino, Origem}};
    for (const char *c : {"REL_ON", "RELON_DES", "FILTRO", "PROPOR"})
        troca(QStringLiteral("OX_SQL"), QLatin1String(c), QStringLiteral("CODORI"));
    r << Comando{QStringLiteral("INSERT INTO ") + P + QStringLiteral("OX_GRU") + NL + QStringLiteral("(CODTAB,CODGRU,DESGRU)") +
                     NL + abre + QStringLiteral("SELECT ") + novo + QStringLiteral(",CODGRU,DESGRU") + NL +
                     QStringLiteral("FROM ") + P + QStringLiteral("OX_GRU") + NL + QStringLiteral("WHERE CODTAB=?") + fecha,
                 {Destino, Origem}};
    // Every column of the definition, its personal-data class, outer-join flag and use too.
    r << Comando{QStringLiteral("INSERT INTO ") + P + QStringLiteral("OX_LAY") + NL +
                     QStringLiteral("(CODTAB,SEQUEN,CODGRU,NOMUSU,OLDSEQ,NOMCPO,TIPDAD,TIPFIL,CLAFIL,") + NL +
                     QStringLiteral(" TIPCPO,TAMCPO,NUMDEC,DESCPO,ORIGEM,TOTALIZADO,CODIGO,NUMDOM,") + NL +
                     QStringLiteral(" ARQLIS,CODLIS,DESLIS,VELHO,QUORVI,EXPRES,OUJOIN,TIP_LGPD,USOCPO)") + NL + abre +
                     QStringLiteral(" SELECT ") + novo + QStringLiteral(",SEQUEN,CODGRU,NOMUSU,OLDSEQ,NOMCPO,TIPDAD,TIPFIL,CLAFIL,") +
                     NL + QStringLiteral(" TIPCPO,TAMCPO,NUMDEC,DESCPO,ORIGEM,TOTALIZADO,CODIGO,NUMDOM,") + NL +
                     QStringLiteral(" ARQLIS,CODLIS,DESLIS,VELHO,QUORVI,EXPRES,OUJOIN,TIP_LGPD,USOCPO FROM ") + P +
                     QStringLiteral("OX_LAY") + NL + QStringLiteral(" WHERE CODTAB=?") + fecha,
                 {Destino, Origem}};
    troca(QStringLiteral("OX_LAY"), QStringLiteral("EXPRES"), QStringLiteral("CODTAB"));
    troca(QStringLiteral("OX_LAY"), QStringLiteral("CODLIS"), QStringLiteral("CODTAB"));
    r << Comando{QStringLiteral("INSERT INTO ") + P + QStringLiteral("OX_DOM") + NL +
                     QStringLiteral("(CODARQ,NOMCPO,CODINT,CODCHR,CODSTR,DESDOM,SEQUEN,ESTREL)") + NL + abre +
                     QStringLiteral("SELECT ") + novo + QStringLiteral(",NOMCPO,CODINT,CODCHR,CODSTR,DESDOM,SEQUEN,ESTREL") + NL +
                     QStringLiteral("FROM ") + P + QStringLiteral("OX_DOM") + NL + QStringLiteral("WHERE CODARQ = ?") + fecha,
                 {Destino, Origem}};
    // The installation's own columns of the table, so the copy reads as its source does.
    r << Comando{QStringLiteral("INSERT INTO ") + P + QStringLiteral("TP_LAY") + NL +
                     QStringLiteral("(CODTAB,CODGRU,SEQUEN,NOMUSU,TAMCPO,NOMCPO,TIPCPO,NUMDEC,TIPFIL,OMBRIX,TIPDAD,PODNUL,DESCPO)") +
                     NL + abre + QStringLiteral("SELECT ") + novo +
                     QStringLiteral(",CODGRU,SEQUEN,NOMUSU,TAMCPO,NOMCPO,TIPCPO,NUMDEC,TIPFIL,OMBRIX,TIPDAD,PODNUL,DESCPO") + NL +
                     QStringLiteral("FROM ") + P + QStringLiteral("TP_LAY") + NL + QStringLiteral("WHERE CODTAB = ?") + fecha,
                 {Destino, Origem}};
    return r;
}

// Returns the query that pairs a table's foreign-key columns with the parent columns, each as
// "TABLE.COLUMN". The PostgreSQL text differs from the Oracle one in the child alias, the
// lower-case constraint type and the table parameter's name, which ValoresPais supplies.
QString TdmQVConfig::SqlPais(TCodigoDialeto Dialeto)
{
    switch (Dialeto) {
    case TCodigoDialeto::Oracle:
    case TCodigoDialeto::PostgreSQL: {
        // PostgreSQL reads the same catalogue views (created with the dictionary).
        const bool pg = Dialeto == TCodigoDialeto::PostgreSQL;
        return QStringList{
            QStringLiteral("SELECT CAST(Upper(PAI_TAB.TABLE_NAME  ||'.'|| PAI_COL.COLUMN_NAME) AS CHARACTER(71)) AS COLUNA_PAI,"),
            QStringLiteral("       CAST(Upper(FILHO_TAB.TABLE_NAME||'.'|| FILHO_COL.COLUMN_NAME) AS CHARACTER(71)) AS ") +
                (pg ? QStringLiteral("COLUNA_FILHA") : QStringLiteral("COLUNA_FILHO")),
            QStringLiteral("  FROM all_CONS_COLUMNS FILHO_COL,"),
            QStringLiteral("       all_CONS_COLUMNS PAI_COL,"),
            QStringLiteral("       all_CONSTRAINTS PAI_TAB,"),
            QStringLiteral("       all_CONSTRAINTS FILHO_TAB"),
            QStringLiteral(" WHERE FILHO_TAB.R_CONSTRAINT_NAME = PAI_TAB.CONSTRAINT_NAME"),
            QStringLiteral("   AND PAI_TAB.CONSTRAINT_NAME = PAI_COL.CONSTRAINT_NAME"),
            QStringLiteral("   AND FILHO_TAB.CONSTRAINT_NAME = FILHO_COL.CONSTRAINT_NAME"),
            QStringLiteral("   AND PAI_COL.POSITION = FILHO_COL.POSITION"),
            pg ? QStringLiteral("   AND FILHO_TAB.CONSTRAINT_TYPE = 'r'") : QStringLiteral("   AND FILHO_TAB.CONSTRAINT_TYPE = 'R'"),
            pg ? QStringLiteral("   AND FILHO_TAB.TABLE_NAME = :TabelaPai")
               : QStringLiteral("   AND FILHO_TAB.TABLE_NAME = :TabelaFilha"),
            QStringLiteral("   and FILHO_COL.owner = :Owner"),
            QStringLiteral("   and PAI_COL.owner = :Owner"),
            QStringLiteral("   and PAI_TAB.owner = :Owner"),
            QStringLiteral("   and FILHO_TAB.owner = :Owner")}
            .join(NL);
    }
    case TCodigoDialeto::InterBase:
        // Firebird 3 has no RTRIM of its own (it came from a function library); the
        // catalogue's names are blank-padded CHARs, trimmed as the other servers give them.
        return QStringList{QStringLiteral("SELECT TRIM(TRAILING FROM TAB_FIL.RDB$RELATION_NAME)||'.'||TRIM(TRAILING FROM COL_FIL.RDB$FIELD_NAME) COLUNA_FILHO,"),
                           QStringLiteral("       TRIM(TRAILING FROM REL_PAI.RDB$RELATION_NAME)||'.'||TRIM(TRAILING FROM COL_PAI.RDB$FIELD_NAME) COLUNA_PAI"),
                           QStringLiteral("  FROM RDB$RELATION_CONSTRAINTS TAB_FIL,"),
                           QStringLiteral("       RDB$INDEX_SEGMENTS       COL_FIL,"),
                           QStringLiteral("       RDB$INDICES              REL_FIL,"),
                           QStringLiteral("       RDB$INDICES              REL_PAI,"),
                           QStringLiteral("       RDB$INDEX_SEGMENTS       COL_PAI"),
                           QStringLiteral(" WHERE RDB$CONSTRAINT_TYPE         = 'FOREIGN KEY'"),
                           QStringLiteral("   AND TAB_FIL.RDB$RELATION_NAME   = :TABELAFILHA"),
                           QStringLiteral("   AND TAB_FIL.RDB$INDEX_NAME      = COL_FIL.RDB$INDEX_NAME"),
                           QStringLiteral("   AND TAB_FIL.RDB$INDEX_NAME      = REL_FIL.RDB$INDEX_NAME"),
                           QStringLiteral("   AND REL_FIL.RDB$FOREIGN_KEY     = REL_PAI.RDB$INDEX_NAME"),
                           QStringLiteral("   AND REL_PAI.RDB$INDEX_NAME      = COL_PAI.RDB$INDEX_NAME"),
                           QStringLiteral("   AND COL_FIL.RDB$FIELD_POSITION  = COL_PAI.RDB$FIELD_POSITION"),
                           QStringLiteral(" ORDER BY REL_PAI.RDB$RELATION_NAME, COL_PAI.RDB$FIELD_POSITION")}
            .join(NL);
    // Any other dialect gets an empty text.
    default: return {};
    }
}

QVariantMap TdmQVConfig::ValoresPais(TCodigoDialeto Dialeto, const QString &Tabela, const QString &Dono)
{
    // Values for SqlPais's parameters. InterBase keeps unquoted names in upper case, so the table
    // name is upper-cased there; on PostgreSQL table and owner are lower-cased. Other dialects get
    // no values.
    switch (Dialeto) {
    case TCodigoDialeto::Oracle: return {{QStringLiteral("TABELAFILHA"), Tabela}, {QStringLiteral("OWNER"), Dono}};
    case TCodigoDialeto::InterBase: return {{QStringLiteral("TABELAFILHA"), Tabela.toUpper()}};
    // Unquoted names fold to lower case in PostgreSQL's catalogue.
    case TCodigoDialeto::PostgreSQL:
        return {{QStringLiteral("TABELAPAI"), Tabela.toLower()}, {QStringLiteral("OWNER"), Dono.toLower()}};
    default: return {};
    }
}

// Values for SqlFilhas's parameters, cased as in ValoresPais; PostgreSQL binds the table as
// RELNAME and the owner as NSPNAME.
QVariantMap TdmQVConfig::ValoresFilhas(TCodigoDialeto Dialeto, const QString &Tabela, const QString &Dono)
{
    switch (Dialeto) {
    case TCodigoDialeto::Oracle: return {{QStringLiteral("TABELAPAI"), Tabela}, {QStringLiteral("OWNER"), Dono}};
    case TCodigoDialeto::InterBase: return {{QStringLiteral("TABELAPAI"), Tabela.toUpper()}};
    case TCodigoDialeto::PostgreSQL:
        return {{QStringLiteral("RELNAME"), Tabela.toLower()}, {QStringLiteral("NSPNAME"), Dono.toLower()}};
    default: return {};
    }
}

// Returns the query listing the child columns that reference a table's primary or unique keys,
// each paired with the referenced column.
QString TdmQVConfig::SqlFilhas(TCodigoDialeto Dialeto)
{
    switch (Dialeto) {
    case TCodigoDialeto::Oracle:
        return QStringList{
            QStringLiteral("SELECT CAST(Upper(FKCON.TABLE_NAME ||'.'|| FKCOL.COLUMN_NAME) AS CHARACTER(71)) AS COLUNA_FILHA,"),
            QStringLiteral("       CAST(Upper(PKCOL.TABLE_NAME ||'.'|| FKCOL.COLUMN_NAME) AS CHARACTER(71)) AS COLUNA_PAI"),
            QStringLiteral("  FROM ALL_CONS_COLUMNS PKCOL,"),
            QStringLiteral("       ALL_CONS_COLUMNS FKCOL,"),
            QStringLiteral("       ALL_CONSTRAINTS FKCON"),
            QStringLiteral(" WHERE FKCON.CONSTRAINT_TYPE = 'R'"),
            QStringLiteral("   AND FKCON.R_CONSTRAINT_NAME IN (SELECT CONSTRAINT_NAME"),
            QStringLiteral("                                    FROM all_CONSTRAINTS"),
            QStringLiteral("                                   WHERE CONSTRAINT_TYPE IN ('P','U')"),
            QStringLiteral("                                     and owner = :owner"),
            QStringLiteral("                                     AND TABLE_NAME  = :TabelaPai)"),
            QStringLiteral("   AND FKCOL.CONSTRAINT_NAME = FKCON.CONSTRAINT_NAME"),
            QStringLiteral("   AND PKCOL.CONSTRAINT_NAME = FKCON.R_CONSTRAINT_NAME"),
            QStringLiteral("   AND PKCOL.POSITION        = FKCOL.POSITION"),
            QStringLiteral("   and PKCOL.owner = :owner"),
            QStringLiteral("   and FKCOL.owner = :owner"),
            QStringLiteral("   and FKCON.owner = :owner"),
            QStringLiteral("ORDER BY  FKCON.TABLE_NAME,FKCON.CONSTRAINT_NAME,FKCOL.POSITION")}
            .join(NL);
    case TCodigoDialeto::InterBase: {
        // Reuses SqlPais's InterBase text, swapping the two selected columns, the filter from the
        // child table to the parent table, and the ordering. Each searched text must match SqlPais
        // character for character; a mismatch leaves that part unchanged without any error.
        QString s = SqlPais(Dialeto);
        s.replace(QStringLiteral("SELECT TRIM(TRAILING FROM TAB_FIL.RDB$RELATION_NAME)||'.'||TRIM(TRAILING FROM COL_FIL.RDB$FIELD_NAME) COLUNA_FILHO,\n"
                                 "       TRIM(TRAILING FROM REL_PAI.RDB$RELATION_NAME)||'.'||TRIM(TRAILING FROM COL_PAI.RDB$FIELD_NAME) COLUNA_PAI"),
                  QStringLiteral("SELECT TRIM(TRAILING FROM REL_PAI.RDB$RELATION_NAME)||'.'||TRIM(TRAILING FROM COL_PAI.RDB$FIELD_NAME) COLUNA_PAI,\n"
                                 "       TRIM(TRAILING FROM TAB_FIL.RDB$RELATION_NAME)||'.'||TRIM(TRAILING FROM COL_FIL.RDB$FIELD_NAME) COLUNA_FILHO"));
        s.replace(QStringLiteral("   AND TAB_FIL.RDB$RELATION_NAME   = :TABELAFILHA"),
                  QStringLiteral("   AND REL_PAI.RDB$RELATION_NAME   = :TABELAPAI"));
        s.replace(QStringLiteral(" ORDER BY REL_PAI.RDB$RELATION_NAME, COL_PAI.RDB$FIELD_POSITION"),
                  QStringLiteral(" ORDER BY TAB_FIL.RDB$RELATION_NAME, COL_FIL.RDB$FIELD_POSITION"));
        return s;
    }
    case TCodigoDialeto::PostgreSQL:
        // Each foreign-key column is paired with the referenced column at the same key position
        // through array_find on both key arrays, and only tables the user may select are listed.
        return QStringList{
            QStringLiteral("SELECT cast(upper(tab.relname||'.'||col.attname) As varchar(71))as COLUNA_FILHA,"),
            QStringLiteral("       cast(upper(Rtab.relname||'.'||rcol.attname) As varchar(71))as COLUNA_PAI"),
            QStringLiteral("  FROM pg_constraint c"),
            QStringLiteral("       inner join pg_class tab      ON (tab.oid  = c.conrelid)"),
            QStringLiteral("       inner join pg_namespace scm  ON (scm.oid  = tab.relnamespace)"),
            QStringLiteral("       inner join pg_attribute col  ON (col.attrelid = c.conrelid  and col.attnum = any(c.conkey))"),
            QStringLiteral("       inner join pg_class rtab     ON (rtab.oid = c.confrelid)"),
            QStringLiteral("       inner join pg_attribute rcol ON (rcol.attrelid = rtab.oid)"),
            QStringLiteral("       inner join pg_constraint rc  ON (rc.conrelid = c.confrelid and rc.conkey = c.confkey and "
                           "c.contype = 'f' and rc.contype in ('p','u'))"),
            QStringLiteral(" WHERE has_table_privilege(tab.oid, 'select')"),
            QStringLiteral("   and scm.nspname = :nspname"),
            QStringLiteral("   and rtab.relname = :relname"),
            QStringLiteral("   and c.contype = 'f'"),
            QStringLiteral("   and array_find(c.conkey, col.attnum)=array_find(rc.conkey, rcol.attnum)")}
            .join(NL);
    default: return {};
    }
}

// ---------------------------------------------------------------------------
// Editing

void TdmQVConfig::defaults()
{
    // New rows in the child sets take the open table's code from qrArq's row 0, so rows added
    // after opening or creating a table belong to it.
    qrLay.onNewRow = [this](int pos) { qrLay.setValue(pos, QStringLiteral("CODTAB"), CodigoAberto()); };
    qrGRU.onNewRow = [this](int pos) { qrGRU.setValue(pos, QStringLiteral("CODTAB"), CodigoAberto()); };
    qrSQL.onNewRow = [this](int pos) { qrSQL.setValue(pos, QStringLiteral("CODORI"), CodigoAberto()); };
    // Blank CODCHR and CODSTR match the one-space values that UpdDom stores on Oracle; CODINT
    // starts at 0.
    qrDom.onNewRow = [this](int pos) {
        qrDom.setValue(pos, QStringLiteral("CODARQ"), CodigoAberto());
        // The current column is the one whose domain values the set is filtered to.
        if (qrDom.filterField() == QLatin1String("NOMCPO"))
            qrDom.setValue(pos, QStringLiteral("NOMCPO"), m_nomcpoFiltro);
        qrDom.setValue(pos, QStringLiteral("CODCHR"), QStringLiteral(" "));
        qrDom.setValue(pos, QStringLiteral("CODSTR"), QStringLiteral(" "));
        qrDom.setValue(pos, QStringLiteral("CODINT"), 0);
    };
}

void TdmQVConfig::abre(Rows &r, const QString &sql, const QVariantList &valores)
{
    // Each opening is logged with the set's object name and its SQL.
    GravaLog(QStringLiteral("Abrindo ") + r.objectName() + QStringLiteral(": ") + sql, false);
    r.open(Conexao(), sql, valores);
}

void TdmQVConfig::AbreTabela(const QString &Codigo)
{
    // The code is trimmed and upper-cased, so " cli " opens CLI. GeracaoNova() decides whether the
    // long text columns are read through TRATACARACTER. All five sets are closed before any is
    // reopened.
    const QString c = Codigo.trimmed().toUpper();
    const QString p = Prefixo();
    const bool trata = m_sessao.GeracaoNova();
    Fecha();
    abre(qrLay, SqlLay(p, trata), {c});
    abre(qrGRU, SqlGru(p), {c});
    abre(qrArq, SqlArq(p, trata), {c});
    abre(qrSQL, SqlSql(p, trata), {c});
    abre(qrDom, SqlDom(p), {c});
}

void TdmQVConfig::AbraTabelaVazia()
{
    const QString p = Prefixo();
    Fecha();
    // Each set is opened filtered on a null key, which brings its columns without keyed rows. The
    // one appended OX_ARQ row is the row whose CODTAB the other sets' new rows copy; GERAL starts
    // as "F".
    abre(qrLay, QStringLiteral("SELECT * FROM ") + p + QStringLiteral("OX_LAY WHERE CODTAB IS NULL"));
    abre(qrGRU, QStringLiteral("SELECT * FROM ") + p + QStringLiteral("OX_GRU WHERE CODTAB IS NULL"));
    abre(qrArq, QStringLiteral("SELECT * FROM ") + p + QStringLiteral("OX_ARQ WHERE CODTAB IS NULL"));
    abre(qrSQL, QStringLiteral("SELECT * FROM ") + p + QStringLiteral("OX_SQL WHERE CODORI IS NULL"));
    abre(qrDom, QStringLiteral("SELECT * FROM ") + p + QStringLiteral("OX_DOM WHERE CODARQ IS NULL"));
    const int pos = qrArq.append();
    qrArq.setValue(pos, QStringLiteral("GERAL"), QStringLiteral("F"));
    // A table made here travels with the exported dictionary unless the administrator
    // clears "Exportar".
    qrArq.setValue(pos, QStringLiteral("EXPQUO"), QStringLiteral("T"));
}

QString TdmQVConfig::SqlSobeVersao(const QString &Prefixo)
{
    // Adds 0.0001 to VERMET on every OX_IDF row, a null counting as 0: 1.0003 becomes 1.0004.
    // Save, delete and duplicate each run it inside their transaction.
    return QStringLiteral("UPDATE ") + Prefixo + QStringLiteral("OX_IDF SET VERMET = COALESCE(VERMET, 0) + 0.0001");
}

void TdmQVConfig::FiltraDominios(const QString &Nomcpo)
{
    // The trimmed name is kept so that onNewRow and the refilter after a save use the same value.
    m_nomcpoFiltro = Nomcpo.trimmed();
    qrDom.setFilter(QStringLiteral("NOMCPO"), m_nomcpoFiltro);
}

void TdmQVConfig::Fecha()
{
    for (Rows *r : {&qrArq, &qrLay, &qrGRU, &qrSQL, &qrDom})
        r->close();
}

bool TdmQVConfig::Modificado() const
{
    // True when any of the five sets holds a change not yet saved.
    for (const Rows *r : {&qrArq, &qrLay, &qrGRU, &qrSQL, &qrDom})
        if (r->hasPendingUpdates())
            return true;
    return false;
}

// One table is open at a time, held in qrArq's row 0.
QString TdmQVConfig::CodigoAberto() const { return qrArq.text(0, QStringLiteral("CODTAB")).trimmed(); }

int TdmQVConfig::executa(const QString &sql, const QVariantList &valores)
{
    GravaLog(sql, false);
    QSqlQuery q(Conexao());
    vigiaPasso(Conexao(), [&] {
        if (!ombrix::dataset::execBound(q, sql, valores))
            throw ombrix::Erro(q.lastError().text(), ombrix::TipoErro::Banco);
    });
    return q.numRowsAffected();
}

void TdmQVConfig::AjustaNumDom(int Pos)
{
    // For filter kinds D and E, NUMDOM becomes the length of the longest DESDOM across the whole
    // OX_DOM, not only this table's; a failed query, a null or 0 gives 30. E.g. a longest
    // description of 42 characters sets 42.
    const QString tipfil = qrLay.text(Pos, QStringLiteral("TIPFIL")).trimmed();
    if (tipfil == QLatin1String("D") || tipfil == QLatin1String("E")) {
        QSqlQuery q(Conexao());
        const QString sql = QStringLiteral("SELECT MAX(") + GetFuncaoLENGTH(Dialeto(), QStringLiteral("DESDOM")) +
                            QStringLiteral(") AS TAMMAX FROM ") + Prefixo() + QStringLiteral("OX_DOM");
        GravaLog(QStringLiteral("Abrindo qrNumDom: ") + sql, false);
        int tam = 0;
        if (q.exec(sql) && q.next())
            tam = q.value(0).toInt();
        qrLay.setValue(Pos, QStringLiteral("NUMDOM"), tam == 0 ? 30 : tam);
    }
    // On MySQL a null NUMDOM is stored as 0.
    if (Dialeto() == TCodigoDialeto::MySQL && qrLay.value(Pos, QStringLiteral("NUMDOM")).isNull())
        qrLay.setValue(Pos, QStringLiteral("NUMDOM"), 0);
}

void TdmQVConfig::Salva()
{
    // Columns: empty texts are stored as NULL; the domain width follows the filter kind.
    for (int i = 0; i < qrLay.count(); ++i) {
        for (const QString &f : qrLay.fields())
            if (!qrLay.value(i, f).isNull() && qrLay.value(i, f).toString().isEmpty())
                qrLay.setValue(i, f, QVariant());
        // Only rows that are not Unchanged get NUMDOM recomputed; unchanged rows keep what was
        // loaded.
        if (qrLay.state(i) != Rows::RowState::Unchanged)
            AjustaNumDom(i);
    }
    const QString codigo = CodigoAberto();
    const QString p = Prefixo();
    const TCodigoDialeto d = Dialeto();
    QSqlDatabase db = Conexao();
    // Everything below shares this transaction. A throw anywhere rolls back all the writes, and
    // the sets accept their cached changes only after the server commit succeeds.
    if (!db.transaction())
        throw ombrix::Erro(db.lastError().text(), ombrix::TipoErro::Banco);
    try {
        if (qrDom.isOpen()) {
            // qrDom may be filtered to one column's domain values; the filter is cleared so every
            // pending domain row is written, and Refiltra's destructor puts the filter back
            // whether the step ends normally or throws.
            const QString campo = qrDom.filterField();
            qrDom.clearFilter();
            struct Refiltra {
                Rows &r;
                QString campo, valor;
                ~Refiltra()
                {
                    if (!campo.isEmpty())
                        r.setFilter(campo, valor);
                }
            } refiltra{qrDom, campo, m_nomcpoFiltro};
            vigiaPasso(db, [&] { qrDom.applyUpdates(db, bloqueia(UpdDom(p, d), d)); });
        }
        // Before the columns are written, every stored SEQUEN of the table gets 0.01, so a
        // position the grid writes as an integer cannot equal a shifted stored one: a stored 3
        // becomes 3.01 while a moved column is saved as 3. The delete statement casts to find
        // shifted rows, and a later step truncates all positions back.
        const QString sobe = QStringLiteral("UPDATE ") + p + QStringLiteral("OX_LAY SET SEQUEN = SEQUEN + 0.01") + NL +
                             QStringLiteral("WHERE CODTAB = ?");
        executa(sobe, {codigo});
        vigiaPasso(db, [&] { qrArq.applyUpdates(db, bloqueia(AtualizeSCHEMA(UpdArq(), p), d)); });
        vigiaPasso(db, [&] { qrGRU.applyUpdates(db, bloqueia(AtualizeSCHEMA(UpdGru(), p), d)); });
        // The counter of relation numbers is adjusted only when qrSQL has at least one inserted
        // row, and before the relations are written, so new rows take numbers above every stored
        // one.
        bool relacaoNova = false;
        for (int i = 0; i < qrSQL.count(); ++i)
            relacaoNova = relacaoNova || qrSQL.state(i) == Rows::RowState::Inserted;
        if (relacaoNova)
            vigiaPasso(db, [&] { ajustaNumeracaoRelacoes(); });
        vigiaPasso(db, [&] { qrSQL.applyUpdates(db, bloqueia(AtualizeSCHEMA(UpdSql(), p), d)); });
        vigiaPasso(db, [&] { qrLay.applyUpdates(db, bloqueia(AtualizeSCHEMA(UpdLay(d), p), d)); });
        // Truncates SEQUEN back to integers for every column of the table, e.g. 3.01 to 3, rows
        // the save did not touch included.
        executa(QStringLiteral("UPDATE ") + p + QStringLiteral("OX_LAY SET SEQUEN = ") +
                    GetFuncaoINTEIRO(d, QStringLiteral("SEQUEN")) + NL + QStringLiteral("WHERE CODTAB = ?"),
                {codigo});
        executa(SqlSobeVersao(p));
        // The commit also runs through vigiaPasso; a failed commit throws into the rollback below.
        vigiaPasso(db, [&] {
            if (!db.commit())
                throw ombrix::Erro(db.lastError().text(), ombrix::TipoErro::Banco);
        });
    } catch (...) {
        // commitUpdates is never reached on this path, so the sets' changes are not marked as
        // saved.
        db.rollback();
        throw;
    }
    // Only after a successful server commit do the sets accept their cached changes.
    for (Rows *r : {&qrArq, &qrLay, &qrGRU, &qrSQL, &qrDom})
        r->commitUpdates();
}

// Collects one message for each SQL text in the OX_ARQ, OX_SQL and OX_LAY rows that
// RecusaTextoSQLDicionario rejects; an empty list means every text passed. A filtered set is
// unfiltered for the check, so hidden rows count too, and then filtered again.
QStringList TdmQVConfig::TextosSqlRecusados()
{
    QStringList r;
    const auto confere = [&r, this](Rows &rows, const QString &tabela) {
        if (!rows.isOpen())
            return;
        const QString campo = rows.filterField(), valor = rows.filterValue();
        if (!campo.isEmpty())
            rows.clearFilter();
        for (int i = 0; i < rows.count(); ++i) {
            // The row is named from its fields; a field the set lacks reads as empty text.
            const QString linha = LinhaDicionario(tabela, [&](const QString &c) {
                return rows.fieldIndex(c) < 0 ? QString() : rows.text(i, c);
            });
            for (const QString &c : ColunasSQLDicionario(tabela))
                // SUBSQL is shown, never written, by the editor
                if (c != u"SUBSQL" && rows.fieldIndex(c) >= 0)
                    if (const QString m = RecusaTextoSQLDicionario(tabela, linha, c, rows.text(i, c), Dialeto()); !m.isEmpty())
                        r << m;
        }
        if (!campo.isEmpty())
            rows.setFilter(campo, valor);
    };
    confere(qrArq, QStringLiteral("OX_ARQ"));
    confere(qrSQL, QStringLiteral("OX_SQL"));
    confere(qrLay, QStringLiteral("OX_LAY"));
    return r;
}

void TdmQVConfig::ajustaNumeracaoRelacoes()
{
    const QString p = Prefixo();
    QSqlDatabase db = Conexao();
    switch (Dialeto()) {
    case TCodigoDialeto::PostgreSQL: {
        // Never lowered: the next number is the greater of the counter's and the highest
        // stored one plus one (a number may be skipped).
        const QString tabela = (p + QStringLiteral("ox_sql")).toLower();
        // The third setval argument false makes the given value the next one handed out. E.g. last
        // counter value 10 and stored maximum 14: nextval gives 11, GREATEST gives 15, and the
        // next relation gets 15. The sequence is looked up by the lower-cased table name.
        executa(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'numseq'), GREATEST(nextval(pg_get_serial_sequence(?, "
                               "'numseq')), (SELECT COALESCE(MAX(NUMSEQ), 0) + 1 FROM ") +
                    p + QStringLiteral("OX_SQL)), false)"),
                {tabela, tabela});
        break;
    }
    case TCodigoDialeto::InterBase: {
        QSqlQuery q(db);
        // RDB$GENERATOR_NAME is filled only for identity columns.
        if (!q.exec(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                                   "'OX_SQL' AND RDB$FIELD_NAME = 'NUMSEQ'")) ||
            !q.next() || q.value(0).toString().isEmpty())
            return;  // not an identity column: the database's own rule numbers the rows
        const QString gerador = q.value(0).toString();
        q.finish();
        // GEN_ID with step 0 reads the counter without moving it; the same row also brings the
        // highest stored NUMSEQ.
        if (!q.exec(QStringLiteral("SELECT GEN_ID(\"%1\", 0), (SELECT COALESCE(MAX(NUMSEQ), 0) FROM OX_SQL) FROM "
                                   "RDB$DATABASE")
                        .arg(gerador)) ||
            !q.next())
            throw ombrix::Erro(q.lastError().text(), ombrix::TipoErro::Banco);
        const qint64 atual = q.value(0).toLongLong(), maior = q.value(1).toLongLong();
        q.finish();
        // The identity restarts only when stored numbers run past the counter; it is never
        // lowered.
        if (maior > atual)
            executa(QStringLiteral("ALTER TABLE OX_SQL ALTER NUMSEQ RESTART WITH %1").arg(maior));
        break;
    }
    default:
        break;  // MariaDB's counter follows the stored numbers; Oracle and SQL Server number by their own rules
    }
}

void TdmQVConfig::Desfaz()
{
    // Drops the pending changes of all five sets; nothing is sent to the server.
    for (Rows *r : {&qrArq, &qrLay, &qrGRU, &qrSQL, &qrDom})
        r->cancelUpdates();
}

void TdmQVConfig::ExcluiTabela(const QString &Codigo)
{
    // The code is trimmed but, unlike in AbreTabela, not upper-cased.
    const QString c = Codigo.trimmed();
    const QString p = Prefixo();
    QSqlDatabase db = Conexao();
    // The columns of other tables whose variable list is this table would name a missing
    // table: they are named and nothing is deleted.
    {
        QSqlQuery q(db);
        // This check runs before the transaction starts; any column naming the table as its
        // variable list makes it throw with one "CODTAB.NOMCPO" per line, and nothing is deleted.
        const QString sql = QStringLiteral("SELECT CODTAB, NOMCPO FROM ") + p +
                            QStringLiteral("OX_LAY WHERE ARQLIS = ? AND CODTAB <> ? ORDER BY CODTAB, NOMCPO");
        GravaLog(sql, false);
        if (!ombrix::dataset::execBound(q, sql, {c, c}))
            throw ombrix::Erro(q.lastError().text(), ombrix::TipoErro::Banco);
        QStringList colunas;
        while (q.next())
            colunas << q.value(0).toString().trimmed() + QLatin1Char('.') + q.value(1).toString().trimmed();
        if (!colunas.isEmpty())
            throw ombrix::Erro(QStringLiteral("\r\nA tabela %1 é a lista variável das colunas abaixo; mude essas colunas "
                                              "antes de excluí-la:\r\n")
                                   .arg(c) +
                               colunas.join(QStringLiteral("\r\n")));
    }
    if (!db.transaction())
        throw ombrix::Erro(db.lastError().text(), ombrix::TipoErro::Banco);
    try {
        // Child rows are deleted before OX_ARQ. The OX_ARQ delete must hit exactly one row: 0
        // rows, as when someone else deleted the table meanwhile, throws and rolls back every
        // delete before it.
        executa(QStringLiteral("DELETE FROM ") + p + QStringLiteral("OX_DOM WHERE CODARQ = ?"), {c});
        // Every relation that needs the table: from it, to it and through it (N x N).
        executa(QStringLiteral("DELETE FROM ") + p + QStringLiteral("OX_SQL WHERE CODORI = ? OR CODDES = ? OR RELNXN = ?"),
                {c, c, c});
        executa(QStringLiteral("DELETE FROM ") + p + QStringLiteral("OX_LAY WHERE CODTAB = ?"), {c});
        executa(QStringLiteral("DELETE FROM ") + p + QStringLiteral("TP_LAY WHERE CODTAB = ?"), {c});
        executa(QStringLiteral("DELETE FROM ") + p + QStringLiteral("OX_GRU WHERE CODTAB = ?"), {c});
        if (executa(QStringLiteral("DELETE FROM ") + p + QStringLiteral("OX_ARQ WHERE CODTAB = ?"), {c}) != 1)
            throw ombrix::Erro(QStringLiteral("\r\nA tabela %1 não foi encontrada: ela pode ter sido excluída por outra "
                                              "pessoa. Nada foi excluído.")
                                   .arg(c),
                               ombrix::TipoErro::Banco);
        // The metadata version rises only when the table row was found.
        executa(SqlSobeVersao(p));
        if (!db.commit())
            throw ombrix::Erro(db.lastError().text(), ombrix::TipoErro::Banco);
    } catch (...) {
        db.rollback();
        throw;
    }
}

void TdmQVConfig::Duplica(const QString &Origem, const QString &Destino)
{
    // The new code stands in the copies' texts as their qualifier: it is checked as the
    // editor's OK checks a code.
    if (const QString m = RecusaTextoSQLDicionario(QStringLiteral("OX_ARQ"), QStringLiteral("tabela ") + Destino.trimmed(),
                                                   QStringLiteral("CODTAB"), Destino.trimmed(), Dialeto());
        !m.isEmpty())
        throw ombrix::Erro(TituloRecusasSQLDicionario() + QStringLiteral("\r\n") + m);
    QSqlDatabase db = Conexao();
    if (!db.transaction())
        throw ombrix::Erro(db.lastError().text(), ombrix::TipoErro::Banco);
    try {
        // The commands run in list order inside one transaction, each insert before the troca that
        // edits its rows; Origem and Destino are trimmed but keep their case.
        for (const Comando &c : ComandosDuplicacao(Prefixo(), Dialeto(), Origem.trimmed(), Destino.trimmed()))
            executa(c.Sql, c.Valores);
        executa(SqlSobeVersao(Prefixo()));
        if (!db.commit())
            throw ombrix::Erro(db.lastError().text(), ombrix::TipoErro::Banco);
    } catch (...) {
        db.rollback();
        throw;
    }
}
