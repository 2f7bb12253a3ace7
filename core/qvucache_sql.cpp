/*
 * Builds the statement texts that fill and maintain the local metadata cache and that the main
 * data module runs, shaped per dialect through the DialetoSQL helpers. TabelasCache names the
 * cached tables with their indexes, and the copy, layout and trim texts are built from the schema
 * prefix alone. Value lists flow from SQLListasVariaveis rows into MontaSelectDominios. It checks
 * each list through ChaveListaVariavel and ProblemaTextoSQLDicionario, and keeps a part per list
 * or records it in Ignoradas. UneSelectDominios then joins the parts into one list union and one
 * count union. Other builders cover the Oracle star-model domains, the task schedule and the SQL
 * Server session id.
 */
#include "core/qvucache_sql.h"

#include "core/qvudicionariosql.h"
#include "core/qvufnger_dialeto.h"

namespace {

// Separator between the lines of every multi-line statement built here.
const QString CRLF = QStringLiteral("\r\n");

// Removes every occurrence of Alvo, ignoring case.
QString removeSemCaixa(QString Texto, const QString &Alvo)
{
    // An empty target would be found at position 0 forever while removing nothing, so the text is
    // returned unchanged instead.
    if (Alvo.isEmpty())
        return Texto;
    qsizetype p;
    // The search restarts from the beginning after each removal, so a match formed by the pieces
    // around a removed one also goes: Alvo "ab" in "aabb" leaves "ab" after the first pass, then
    // "".
    while ((p = Texto.indexOf(Alvo, 0, Qt::CaseInsensitive)) >= 0)
        Texto.remove(p, Alvo.size());
    return Texto;
}

// Drops trailing whitespace only and keeps leading blanks, unlike trimmed(); an all-blank text
// becomes empty.
QString rtrim(const QString &t)
{
    qsizetype n = t.size();
    while (n > 0 && t[n - 1].isSpace())
        --n;
    return t.left(n);
}

// The OX_LAY columns SQLLayout selects, in output order. Every dialect's branch walks this same
// list, so the halves of each UNION ALL line up column by column.
const char *const kColunasLayout[] = {
    "CODTAB", "CODGRU", "SEQUEN", "NOMUSU", "OUJOIN", "TAMCPO", "NOMCPO", "TIPCPO", "ARQLIS",
    "NUMDEC", "CODIGO", "ORIGEM", "OLDSEQ", "NUMDOM", "CLAFIL", "DESLIS", "TIPFIL", "VELHO",
    "TOTALIZADO", "TIPDAD", "QUORVI", "DESCPO", "CODLIS", "EXPRES",
};

// The column of TP_LAY for a column of OX_LAY: itself, or the stand-in for a column that
// TP_LAY lacks (Oracle: blank or zero; PostgreSQL: NULL).
QString colunaTpLay(const QString &c, bool Nulos)
{
    static const QStringList brancos = {QStringLiteral("OUJOIN"), QStringLiteral("ARQLIS"), QStringLiteral("ORIGEM"),
                                        QStringLiteral("CLAFIL"), QStringLiteral("DESLIS"), QStringLiteral("VELHO"),
                                        QStringLiteral("TOTALIZADO"), QStringLiteral("QUORVI"), QStringLiteral("CODLIS")};
    static const QStringList zeros = {QStringLiteral("CODIGO"), QStringLiteral("OLDSEQ"), QStringLiteral("NUMDOM")};
    // PostgreSQL gets NULL instead, because its outer SELECT casts every one of these columns to a
    // fixed type anyway. For example, ORIGEM gives "' ' AS ORIGEM" on Oracle and "NULL AS ORIGEM"
    // on PostgreSQL.
    if (brancos.contains(c))
        return (Nulos ? QStringLiteral("NULL") : QStringLiteral("' '")) + QStringLiteral(" AS ") + c;
    if (zeros.contains(c))
        return (Nulos ? QStringLiteral("NULL") : QStringLiteral("0")) + QStringLiteral(" AS ") + c;
    // Empty means TP_LAY has the column, and the caller selects it by name. EXPRES also lands
    // here, but both callers handle it before looking at this result.
    return {};
}

} // namespace

// Built once, on the first call, as a function-local static. Where a table has indexes, only its
// first one is unique; OX_IDF has none, and the fields are separated by ";".
const QList<TTabelaCache> &TabelasCache()
{
    static const QList<TTabelaCache> tabelas = {
        {"OX_ARQ", {{"OX_ARQ_CODTAB", "CODTAB", true}, {"OX_ARQ_NOMTAB", "NOMTAB", false}}},
        {"OX_SQL", {{"OX_SQL_NUMSEQ", "NUMSEQ", true}, {"OX_SQL_CODDES", "CODDES;CODORI", false},
                    {"OX_SQL_CODORI", "CODORI;CODDES", false}}},
        {"OX_LAY", {{"OX_LAY_PRIMAR", "CODTAB;CODGRU;SEQUEN;NOMUSU", true},
                    {"OX_LAY_CODTAB_NOMCPO", "CODTAB;NOMCPO", false},
                    {"OX_LAY_IS_FUNCAO", "CODTAB;IS_FUNCAO", false},
                    {"OX_LAY_CODTAB_TIPFIL", "CODTAB;TIPFIL", false}}},
        {"OX_GRU", {{"OX_GRU_PRIMAR", "CODTAB;CODGRU", true}}},
        {"OX_DOM", {{"OX_DOM_PRIMAR", "CODARQ;NOMCPO;CODINT;CODCHR;CODSTR", true}}},
        {"OX_IDF", {}},
        {"OX_LIS", {{"OX_LIS_PRIMAR", "ARQUIVO;NOME;CODIGO", true}}},
    };
    return tabelas;
}

const TTabelaCache *TabelaCache(const QString &Nome)
{
    // Linear, case-insensitive match on Nome. The pointer refers into the static list and so stays
    // valid for the program's lifetime; it is null when no table matches.
    for (const TTabelaCache &t : TabelasCache())
        if (Nome.compare(QLatin1String(t.Nome), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList ComandosRTrimCache()
{
    // Right-trims the code columns of the copied cache tables, so values that arrive with trailing
    // blanks compare equal to unpadded codes in later lookups and joins.
    return {QStringLiteral("UPDATE OX_ARQ SET CODTAB=RTrim(CODTAB), CODFIS=RTrim(CODFIS)"),
            QStringLiteral("UPDATE OX_DOM SET CODARQ=RTrim(CODARQ)"),
            QStringLiteral("UPDATE OX_GRU SET CODTAB=RTrim(CODTAB)"),
            QStringLiteral("UPDATE OX_LAY SET CODTAB=RTrim(CODTAB), ARQLIS=RTrim(ARQLIS)"),
            QStringLiteral("UPDATE OX_SQL SET CODORI=RTrim(CODORI), CODDES=RTrim(CODDES)"),
            QStringLiteral("UPDATE OX_SQL SET RELNXN=RTrim(RELNXN)")};
}

QString ComandoRTrimListas() { return QStringLiteral("UPDATE OX_LIS SET ARQUIVO=RTrim(ARQUIVO)"); }

QString SQLVersaoServidor(const QString &Prefixo, bool Digesto)
{
    QStringList l;
    // With Digesto, the logo path comes from the branch row of TD_FIL matched by IDF.CODLOJ. The
    // join is a left join, so a missing branch gives a null path rather than no row; otherwise the
    // path is CFG.IMGFIL.
    if (Digesto) {
        l << QStringLiteral("SELECT IDF.VERMET, CFG.NOMEMP, IDF.DATCAR, DFIL.IMGFIL")
          << QStringLiteral("  FROM ") + Prefixo + QStringLiteral("OX_IDF IDF ")
          << QStringLiteral("  LEFT JOIN ") + Prefixo + QStringLiteral("TD_FIL DFIL ON (IDF.CODLOJ = DFIL.CODFIL)");
    } else {
        l << QStringLiteral("SELECT IDF.VERMET, CFG.NOMEMP, IDF.DATCAR, CFG.IMGFIL")
          << QStringLiteral("  FROM ") + Prefixo + QStringLiteral("OX_IDF IDF ");
    }
    // OX_CFG joins as a comma cross join after the FROM list, so each OX_IDF row pairs with each
    // OX_CFG row.
    l << QStringLiteral("       ,") + Prefixo + QStringLiteral("OX_CFG CFG");
    return l.join(CRLF);
}

QString SQLVersaoRelida(const QString &Prefixo)
{
    return QStringLiteral("SELECT IDF.VERMET, CFG.NOMEMP FROM ") + Prefixo + QStringLiteral("OX_IDF IDF, ") + Prefixo
           + QStringLiteral("OX_CFG CFG");
}

QString SQLCopiaIdf(const QString &Prefixo)
{
    // The same cross join as SQLVersaoRelida, with the load date DATCAR added.
    return QStringLiteral("SELECT IDF.VERMET, CFG.NOMEMP, IDF.DATCAR FROM ") + Prefixo + QStringLiteral("OX_IDF IDF, ")
           + Prefixo + QStringLiteral("OX_CFG CFG");
}

QString SQLCopiaTabela(const QString &Prefixo, const QString &Tabela)
{
    // Nothing separates prefix and table: the prefix carries its own dot ("X.") or is empty, so
    // "X." and "OX_GRU" give "SELECT * FROM X.OX_GRU".
    return QStringLiteral("SELECT * FROM ") + Prefixo + Tabela;
}

QString SQLCopiaDominios(const QString &Prefixo)
{
    // The columns are named explicitly. The first five follow the key of OX_DOM_PRIMAR, and DESDOM
    // and SEQUEN come after them.
    return QStringLiteral("SELECT CODARQ,NOMCPO,CODINT,CODCHR,CODSTR,DESDOM,SEQUEN FROM ") + Prefixo
           + QStringLiteral("OX_DOM");
}

QString SQLLayout(TCodigoDialeto Dialeto, const QString &Prefixo)
{
    const TDialetoSQL &d = DialetoSQL(Dialeto);
    // IS_FUNCAO as SQL text, LEAST(1, INSTR(expr, ':') * INSTR(expr, '(')). It is 1 only when the
    // expression holds both a colon and an opening parenthesis: "A:B(1)" gives 2 * 4 = 8, so 1,
    // while "A(1)" gives 0 * 2 = 0.
    auto funcao = [&d](const QString &expres) {
        return GetFuncaoLEAST(d, QStringLiteral("1"), GetFuncaoINSTR(d, expres, QStringLiteral("':'")) + QStringLiteral(" * ")
                                                          + GetFuncaoINSTR(d, expres, QStringLiteral("'('")));
    };
    QStringList colunas;
    for (const char *c : kColunasLayout)
        colunas << QString::fromLatin1(c);

    switch (Dialeto) {
    // OX_LAY rows carry the computed IS_FUNCAO. The TP_LAY rows follow through UNION ALL, with
    // their missing columns filled by colunaTpLay, EXPRES taken from NOMCPO, and IS_FUNCAO fixed
    // at 0.
    case TCodigoDialeto::Oracle: {
        QStringList tp;
        for (const QString &c : colunas) {
            const QString subst = colunaTpLay(c, false);
            tp << (c == QLatin1String("EXPRES") ? QStringLiteral("NOMCPO AS EXPRES") : subst.isEmpty() ? c : subst);
        }
        return QStringLiteral("SELECT ") + colunas.join(QStringLiteral(", ")) + QStringLiteral(",") + CRLF
               + QStringLiteral("       ") + funcao(Prefixo + QStringLiteral("OX_LAY.EXPRES")) + QStringLiteral(" AS IS_FUNCAO")
               + CRLF + QStringLiteral("  FROM ") + Prefixo + QStringLiteral("OX_LAY") + CRLF + QStringLiteral("UNION ALL")
               + CRLF + QStringLiteral("SELECT ") + tp.join(QStringLiteral(", ")) + QStringLiteral(",") + CRLF
               + QStringLiteral("       0 AS IS_FUNCAO") + CRLF + QStringLiteral("  FROM ") + Prefixo
               + QStringLiteral("TP_LAY");
    }
    case TCodigoDialeto::PostgreSQL: {
        static const QList<QPair<QString, QString>> casts = {
            {QStringLiteral("SEQUEN"), QStringLiteral("NUMERIC(12,2)")}, {QStringLiteral("OUJOIN"), QStringLiteral("VARCHAR(1)")},
            {QStringLiteral("TAMCPO"), QStringLiteral("NUMERIC(12,2)")}, {QStringLiteral("NOMCPO"), QStringLiteral("VARCHAR(30)")},
            {QStringLiteral("TIPCPO"), QStringLiteral("VARCHAR(1)")},    {QStringLiteral("ARQLIS"), QStringLiteral("CHAR(4)")},
            {QStringLiteral("NUMDEC"), QStringLiteral("NUMERIC(12,2)")}, {QStringLiteral("CODIGO"), QStringLiteral("NUMERIC(12,2)")},
            {QStringLiteral("ORIGEM"), QStringLiteral("CHAR(4)")},       {QStringLiteral("OLDSEQ"), QStringLiteral("NUMERIC(12,2)")},
            {QStringLiteral("NUMDOM"), QStringLiteral("NUMERIC(12,2)")}, {QStringLiteral("CLAFIL"), QStringLiteral("VARCHAR(4000)")},
            {QStringLiteral("DESLIS"), QStringLiteral("VARCHAR(254)")},  {QStringLiteral("TIPFIL"), QStringLiteral("VARCHAR(1)")},
            {QStringLiteral("VELHO"), QStringLiteral("VARCHAR(4)")},     {QStringLiteral("TOTALIZADO"), QStringLiteral("VARCHAR(1)")},
            {QStringLiteral("TIPDAD"), QStringLiteral("VARCHAR(1)")},    {QStringLiteral("QUORVI"), QStringLiteral("VARCHAR(1)")},
            {QStringLiteral("CODLIS"), QStringLiteral("VARCHAR(254)")},  {QStringLiteral("EXPRES"), QStringLiteral("VARCHAR(255)")},
        };
        QStringList fora, lay, tp;
        for (const QString &c : colunas) {
            QString tipo;
            // Linear lookup. A column with no entry in casts (CODTAB, CODGRU, NOMUSU, DESCPO) is
            // selected as it is, while SEQUEN, for example, becomes "CAST(SEQUEN AS NUMERIC(12,2))
            // AS SEQUEN".
            for (const auto &p : casts)
                if (p.first == c)
                    tipo = p.second;
            fora << (tipo.isEmpty() ? c : QStringLiteral("CAST(") + c + QStringLiteral(" AS ") + tipo + QStringLiteral(") AS ") + c);
            // Inside the subquery both halves are qualified (LAY., PLAY.), while the outer SELECT
            // uses the bare names the subquery exposes.
            lay << QStringLiteral("LAY.") + c;
            const QString subst = colunaTpLay(c, true);
            tp << (c == QLatin1String("EXPRES") ? QStringLiteral("PLAY.NOMCPO AS EXPRES")
                                                 : subst.isEmpty() ? QStringLiteral("PLAY.") + c : subst);
        }
        // IS_FUNCAO passes through uncast and stays the last column, as it is in the other
        // dialects.
        fora << QStringLiteral("IS_FUNCAO");
        return QStringLiteral("SELECT ") + fora.join(QStringLiteral(",") + CRLF + QStringLiteral("       ")) + CRLF
               + QStringLiteral("  FROM (SELECT ") + lay.join(QStringLiteral(", ")) + QStringLiteral(",") + CRLF
               + QStringLiteral("               ") + funcao(QStringLiteral("LAY.EXPRES")) + QStringLiteral(" AS IS_FUNCAO") + CRLF
               + QStringLiteral("          FROM ") + Prefixo + QStringLiteral("OX_LAY LAY") + CRLF
               + QStringLiteral("        UNION ALL") + CRLF + QStringLiteral("        SELECT ") + tp.join(QStringLiteral(", "))
               + QStringLiteral(",") + CRLF + QStringLiteral("               0 AS IS_FUNCAO") + CRLF
               + QStringLiteral("          FROM ") + Prefixo + QStringLiteral("TP_LAY PLAY) TABAUX");
    }
    // These dialects read OX_LAY alone: IS_FUNCAO is always 0, and no TP_LAY rows are added.
    case TCodigoDialeto::InterBase:
    case TCodigoDialeto::SQLServer:
    case TCodigoDialeto::MySQL:
        return QStringLiteral("SELECT ") + colunas.join(QStringLiteral(", ")) + QStringLiteral(", 0 AS IS_FUNCAO") + CRLF
               + QStringLiteral("  FROM ") + Prefixo + QStringLiteral("OX_LAY");
    // Any other dialect yields an empty text.
    default:
        return {};
    }
}

QString SQLListasVariaveis(const QString &Prefixo)
{
    // The inner join keeps only TIPFIL 'V' columns whose ARQLIS names a table in OX_ARQ. The ORDER
    // BY on ARQLIS lets MontaSelectDominios detect a repeated list just by comparing each row with
    // the previous one.
    return QStringList{QStringLiteral("SELECT LAY.CODTAB, LAY.NOMCPO, LAY.ARQLIS, LAY.DESLIS, LAY.CODLIS, ARQ.PATH, LAY.TIPDAD, ARQ.FILBAS"),
                       QStringLiteral("  FROM ") + Prefixo + QStringLiteral("OX_LAY LAY, ") + Prefixo + QStringLiteral("OX_ARQ ARQ"),
                       QStringLiteral(" WHERE ARQ.CODTAB = LAY.ARQLIS"), QStringLiteral("   AND TIPFIL = 'V'"),
                       QStringLiteral(" ORDER BY LAY.ARQLIS,LAY.CODTAB")}
        .join(CRLF);
}

QString ChaveListaVariavel(TCodigoDialeto Dialeto, const QString &ARQLIS, const QString &CODLIS)
{
    const TDialetoSQL &d = DialetoSQL(Dialeto);
    // The qualifier that marks key columns: ARQLIS " cli " gives "CLI.". CODLIS is upper-cased as
    // well, so the search ignores case on both sides.
    const QString prefixo = ARQLIS.trimmed().toUpper() + QLatin1Char('.');
    const QString cod = CODLIS.toUpper();
    QStringList colunas;
    qsizetype p = 0;
    // Each occurrence of the qualifier starts a name that runs up to the next space, the next "="
    // or the end. "CLI.COD = X.COD AND CLI.FIL(+)=X.FIL" yields COD and then FIL(+), which loses
    // its outer-join mark and becomes FIL.
    while ((p = cod.indexOf(prefixo, p)) >= 0) {
        p += prefixo.size();
        qsizetype f = p;
        while (f < cod.size() && cod[f] != QLatin1Char(' ') && cod[f] != QLatin1Char('='))
            ++f;
        QString c = cod.mid(p, f - p);
        c.remove(QStringLiteral("(+)"));
        // A key column is a column's name, written as it is into the key's expression.
        if (!c.isEmpty() && !ProblemaTextoSQLDicionario(c, TTipoTextoSQL::Nome, Dialeto).isEmpty())
            return {};
        // A qualifier followed directly by a space or "=" gives an empty name, which is skipped.
        if (!c.isEmpty())
            colunas << c;
        p = f;
    }
    // No qualified column was found, so no key can be built; the empty result marks the list to be
    // left out.
    if (colunas.isEmpty())
        return {};
    QString chave;
    // Every key has ";" before, between and after its columns. Columns COD and FIL give
    // CONCAT(';',COD,';',FIL,';') on MySQL, and ';' op COD op ';' op FIL op ';' elsewhere, with op
    // from GetOperadorConcat.
    if (Dialeto == TCodigoDialeto::MySQL) {
        chave = QStringLiteral("CONCAT(';',") + colunas.join(QStringLiteral(",';',")) + QStringLiteral(",';')");
    } else {
        const QString op = GetOperadorConcat(d);
        // SQL Server casts each column to VARCHAR first, so numeric key columns join the ";" text
        // as text rather than being added as numbers.
        if (Dialeto == TCodigoDialeto::SQLServer)
            for (QString &c : colunas)
                c = QStringLiteral("CAST(") + c + QStringLiteral(" AS VARCHAR)");
        chave = QStringLiteral("';'") + op + colunas.join(op + QStringLiteral("';'") + op) + op + QStringLiteral("';'");
    }
    return chave.trimmed();
}

TSelectDominios MontaSelectDominios(TCodigoDialeto Dialeto, const QList<TLinhaListaVariavel> &Linhas)
{
    const TDialetoSQL &d = DialetoSQL(Dialeto);
    TSelectDominios r;
    QString ultima;
    bool algumaVista = false;
    for (const TLinhaListaVariavel &l : Linhas) {
        // Rows arrive ordered by ARQLIS, so only the first row of each list builds a part.
        // algumaVista makes sure a first row whose ARQLIS is empty is not mistaken for a repeat of
        // the initial empty ultima.
        if (algumaVista && l.ARQLIS == ultima)
            continue;
        algumaVista = true;
        ultima = l.ARQLIS;
        // Both texts lose the list's qualifier, so they name the list table's columns directly:
        // ARQLIS "CLI " with DESLIS "cli.NOME" gives NOME. The description's qualifier is trimmed
        // and upper-cased, the filter's is only right-trimmed, and both removals ignore case.
        const QString prefixo = l.ARQLIS.trimmed().toUpper() + QLatin1Char('.');
        const QString descricao = removeSemCaixa(l.DESLIS, prefixo).trimmed();
        const QString chave = ChaveListaVariavel(Dialeto, l.ARQLIS, l.CODLIS);
        const QString filtro = removeSemCaixa(l.FILBAS, rtrim(l.ARQLIS) + QLatin1Char('.')).trimmed();
        // The texts as the statement takes them, their qualifiers gone: each is still what
        // its column holds (removing a qualifier must not make a comment mark or a quote).
        const QString problema = !ProblemaTextoSQLDicionario(descricao, TTipoTextoSQL::Expressao, Dialeto).isEmpty()
                                     ? QStringLiteral("descrição (DESLIS sem o qualificador): ") +
                                           ProblemaTextoSQLDicionario(descricao, TTipoTextoSQL::Expressao, Dialeto)
                                 : !ProblemaTextoSQLDicionario(filtro, TTipoTextoSQL::Condicao, Dialeto).isEmpty()
                                     ? QStringLiteral("filtro da tabela (FILBAS sem o qualificador): ") +
                                           ProblemaTextoSQLDicionario(filtro, TTipoTextoSQL::Condicao, Dialeto)
                                 : !ProblemaTextoSQLDicionario(l.PATH, TTipoTextoSQL::Caminho, Dialeto).isEmpty()
                                     ? QStringLiteral("tabela (PATH): ") + ProblemaTextoSQLDicionario(l.PATH, TTipoTextoSQL::Caminho, Dialeto)
                                     : QString();
        // The list is left out with one reason. Text problems come first, in the order
        // description, filter, PATH; then an empty key, then an empty description, then a blank
        // PATH.
        if (chave.isEmpty() || descricao.isEmpty() || l.PATH.trimmed().isEmpty() || !problema.isEmpty()) {
            r.Ignoradas << QStringLiteral("%1 (tabela %2, campo %3): %4")
                               .arg(l.ARQLIS.trimmed(), l.CODTAB.trimmed(), l.NOMCPO.trimmed(),
                                    !problema.isEmpty()   ? problema
                                    : chave.isEmpty()     ? QStringLiteral("chave sem colunas da lista")
                                    : descricao.isEmpty() ? QStringLiteral("sem descrição")
                                                          : QStringLiteral("sem tabela"));
            continue;
        }
        // The list's code comes from the dictionary: it reaches the text as a literal.
        const QString arquivo = LiteralTextoSQL(l.ARQLIS);
        // Every part yields the same three columns, ARQUIVO (the list code), NOME (the
        // description) and CODIGO (the key), so the parts can be joined by union all.
        QString lista = arquivo + QStringLiteral(" AS ARQUIVO, ");
        // InterBase takes the description as it is. The others cut it to 254 characters with
        // SUBSTR and cast it to VARCHAR(254), or to CHAR(254) on MySQL, giving NOME one declared
        // width in every part.
        if (Dialeto == TCodigoDialeto::InterBase)
            lista += QLatin1Char('(') + descricao + QStringLiteral(") as NOME, ");
        else
            lista += QStringLiteral("CAST(") + GetFuncaoSUBSTR(d, descricao, QStringLiteral("1"), QStringLiteral("254"))
                     + (Dialeto == TCodigoDialeto::MySQL ? QStringLiteral(" AS CHAR(254)) as NOME, ") : QStringLiteral(" AS VARCHAR(254)) as NOME, "));
        lista += chave + QStringLiteral(" as CODIGO ");
        // The description and the base filter stand between parentheses of their own.
        QString origem = QStringLiteral(" from ") + l.PATH + QStringLiteral(" where (") + descricao +
                         QStringLiteral(") > ") + QStringLiteral("' '");
        // origem keeps only rows whose description sorts above a single blank, so null and blank
        // descriptions drop out. The base filter is ANDed only when FILBAS held more than the
        // qualifier: "CLI.ATIVO=1" becomes " AND (ATIVO=1)".
        if (!filtro.isEmpty())
            origem += QStringLiteral(" AND (") + filtro + QLatin1Char(')');
        // The list and count statements share origem, so each count covers exactly the rows its
        // list reads. The count casts ARQUIVO to CHARACTER(4).
        r.Partes << TParteDominios{l.ARQLIS, QStringLiteral("select ") + lista + origem,
                                   QStringLiteral("select CAST(") + arquivo
                                       + QStringLiteral(" AS CHARACTER(4)) AS ARQUIVO, count(*) as QTDROW ") + origem};
    }
    // The joined texts are rebuilt from Partes, so a caller that drops parts later can call
    // UneSelectDominios again.
    UneSelectDominios(Dialeto, r);
    return r;
}

void UneSelectDominios(TCodigoDialeto Dialeto, TSelectDominios &r)
{
    // Clearing first means a repeated call rebuilds the texts instead of appending to them.
    r.Lista.clear();
    r.Contagem.clear();
    bool primeira = true;
    for (const TParteDominios &p : std::as_const(r.Partes)) {
        // Every part ends with CR LF, and every part after the first starts with "union all ".
        // Parts A and B therefore give "A\r\nunion all B\r\n".
        const QString uniao = primeira ? QString() : QStringLiteral("union all ");
        r.Lista += uniao + p.Lista + CRLF;
        r.Contagem += uniao + p.Contagem + CRLF;
        primeira = false;
    }
    // With no parts, each statement becomes one placeholder row of blank values, and QTDROW 0 in
    // the count, read from the dialect's one-row table, so both statements still run and return a
    // row.
    if (primeira) {
        // Firebird has no DUAL: its one-row table serves the same rows.
        const QString dual = Dialeto == TCodigoDialeto::InterBase ? QStringLiteral("RDB$DATABASE") : QStringLiteral("DUAL");
        r.Lista = QStringLiteral("select '    ' as ARQUIVO, ' ' as NOME, ' ' as CODIGO FROM ") + dual + QStringLiteral(" ");
        r.Contagem = QStringLiteral("select ' ' as ARQUIVO, 0 as QTDROW FROM ") + dual + QStringLiteral(" ");
        if (Dialeto == TCodigoDialeto::PostgreSQL)
            r.Lista += QStringLiteral(" ORDER BY ARQUIVO, NOME, CODIGO");
    }
}

QString SQLListasDesconhecidas(const QString &Prefixo)
{
    // The rows that SQLListasVariaveis's join leaves out: 'V' columns whose ARQLIS is null or
    // names no table of OX_ARQ.
    return QStringLiteral("SELECT LAY.CODTAB, LAY.NOMCPO, LAY.ARQLIS FROM ") + Prefixo + QStringLiteral("OX_LAY LAY") + CRLF
           + QStringLiteral(" WHERE LAY.TIPFIL = 'V'") + CRLF + QStringLiteral("   AND (LAY.ARQLIS IS NULL OR LAY.ARQLIS NOT IN (SELECT ARQ.CODTAB FROM ")
           + Prefixo + QStringLiteral("OX_ARQ ARQ))");
}

QString SQLGeradorEstrela(const QString &Prefixo)
{
    // The value part of the generated text. Types S, F and G are left-padded with '0' to TAMCPO,
    // so EXPRES COD with TAMCPO 5 gives "LPAD(COD,5, '0')"; other types go through TO_CHAR.
    const QString valor =
        QStringLiteral("CASE WHEN LAY.TIPCPO IN ('S','F','G') THEN 'LPAD(' || LAY.EXPRES || ',' || LAY.TAMCPO || ', ' || '''0''' || ')'")
        + QStringLiteral(" ELSE 'TO_CHAR(' || LAY.EXPRES || ')' END");
    // Each result row, COMANDO, is itself a SELECT for one 'E' column. It reads the distinct
    // values from the table's PATH, numbers them by ROWNUM as CODINT, and marks them ESTREL 'T'.
    // Four quotes write one, so CODTAB ABCD appears as 'ABCD' AS CODARQ.
    return QStringList{
        QStringLiteral("SELECT 'SELECT CODARQ, NOMCPO, ROWNUM AS CODINT, DESDOM, ESTREL, CODCHR, CODSTR FROM (SELECT DISTINCT '"),
        QStringLiteral("       || '''' || LAY.CODTAB || '''' || ' AS CODARQ, '"),
        QStringLiteral("       || '''' || LAY.NOMCPO || '''' || ' AS NOMCPO,'"),
        QStringLiteral("       || ") + valor + QStringLiteral(" || ' AS DESDOM,'"),
        QStringLiteral("       || '''T''' || ' AS ESTREL,' || ''' ''' || ' AS CODCHR,' || ''' ''' || ' AS CODSTR'"),
        QStringLiteral("       || ' FROM ' || ARQ.PATH || ')' AS COMANDO"),
        QStringLiteral("  FROM ") + Prefixo + QStringLiteral("OX_LAY LAY, ") + Prefixo + QStringLiteral("OX_ARQ ARQ"),
        QStringLiteral(" WHERE ARQ.CODTAB = LAY.CODTAB"), QStringLiteral("   AND TIPFIL = 'E'"),
        QStringLiteral(" ORDER BY LAY.CODTAB,LAY.NOMCPO")}
        .join(CRLF);
}

QString SQLApagaEstrela(const QString &Prefixo)
{
    // Deletes only the star rows (ESTREL 'T'), so the insert that follows does not duplicate them
    // and other domains are left alone.
    return QStringLiteral("DELETE FROM ") + Prefixo + QStringLiteral("OX_DOM WHERE ESTREL = ") + QStringLiteral("'T'");
}

QString SQLInsereEstrela(const QString &Prefixo, const QStringList &Selects)
{
    // Selects are the texts produced by SQLGeradorEstrela. Their column order, CODARQ, NOMCPO,
    // CODINT, DESDOM, ESTREL, CODCHR, CODSTR, matches the insert list.
    return QStringLiteral("INSERT INTO ") + Prefixo
           + QStringLiteral("OX_DOM (CODARQ, NOMCPO, CODINT, DESDOM, ESTREL, CODCHR, CODSTR) ") + CRLF
           + Selects.join(QStringLiteral(" UNION ALL") + CRLF);
}

QString SQLAgenda(TCodigoDialeto Dialeto, const QString &Prefixo)
{
    const bool oracle = Dialeto == TCodigoDialeto::Oracle;
    auto comentario = [&](const QString &texto) {
        return oracle ? QStringLiteral(" -- ") + texto : QStringLiteral(" /* ") + texto + QStringLiteral(" */");
    };
    static const char *const colunas[] = {
        "DATHOR", "TITTAR", "NOMCON", "FORSAL", "SALVAR", "IMPRIM", "NUMCOP", "FORMAI", "E_MAIL", "EMAERR", "CONSUL",
        "DECISO", "EXPSAC", "CODFIL", "SEQUEN", "DATMAX", "FLGEST", "AGENDA", "REPETE", "SEGFEI", "TERFEI", "QUAFEI",
        "QUIFEI", "SEXFEI", "SABFEI", "DOMFEI", "TIPMES", "DIAMES", "SEMANA", "DIASEM", "MESJAN", "MESFEV", "MESMAR",
        "MESABR", "MESMAI", "MESJUN", "MESJUL", "MESAGO", "MESSET", "MESOUT", "MESNOV", "MESDEZ", "LNKANX"};
    QStringList l;
    bool primeira = true;
    for (const char *c : colunas) {
        const QString nome = QString::fromLatin1(c);
        // Only the first line opens with SELECT. Every task column ends in a comma, because the
        // USU columns follow.
        QString linha = (primeira ? QStringLiteral("SELECT ") : QStringLiteral("       ")) + QStringLiteral("TAR.") + nome
                        + QStringLiteral(",");
        if (nome == QLatin1String("AGENDA"))
            linha += comentario(QStringLiteral("Diaria,Semanal,Mensal"));
        else if (nome == QLatin1String("FLGEST"))
            linha += comentario(QStringLiteral("0 Ativo, 1 Inativo"));
        else if (nome == QLatin1String("TIPMES"))
            linha += comentario(QStringLiteral("Dia do mes ou dia da semana"));
        l << linha;
        primeira = false;
    }
    l << QStringLiteral("       USU.APEUSU,")
      << (oracle ? QStringLiteral("       USU.E_MAIL E_MAIL_FROM,") : QStringLiteral("       USU.E_MAIL AS E_MAIL_FROM,"))
      << QStringLiteral("       USU.PATQVB");
    // Oracle joins OX_USU with the (+) outer-join mark and the others with LEFT JOIN. Either way,
    // an active task with no matching user is still listed, with null user columns.
    if (oracle) {
        l << QStringLiteral("  FROM ") + Prefixo + QStringLiteral("OX_TAR TAR, ") + Prefixo + QStringLiteral("OX_USU USU")
          << QStringLiteral(" WHERE TAR.FLGEST = 0 -- ATIVO") << QStringLiteral("   AND TAR.FILUSU = USU.FILUSU(+)")
          << QStringLiteral("   AND TAR.CODUSU = USU.CODUSU(+)");
    } else {
        l << QStringLiteral("  FROM ") + Prefixo + QStringLiteral("OX_TAR TAR")
          << QStringLiteral("       LEFT JOIN ") + Prefixo
                 + QStringLiteral("OX_USU USU ON (TAR.FILUSU = USU.FILUSU AND TAR.CODUSU = USU.CODUSU)")
          << QStringLiteral(" WHERE TAR.FLGEST = 0 /* ATIVO */");
    }
    l << QStringLiteral(" ORDER BY TAR.DATHOR");
    return l.join(CRLF);
}

// @@SPID is SQL Server's id for the current session, returned under the quoted alias 'ID'.
QString SQLIdSessao() { return QStringLiteral("SELECT @@SPID AS 'ID'"); }
