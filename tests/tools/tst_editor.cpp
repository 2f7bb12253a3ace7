// The dictionary editor's data on the three servers: a definition saved and read back,
// renumbered and deleted; a failing save leaves the dictionary as it was; duplication
// keeps every column; the dialect variants of the statements as text.
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvdconfi.h"
#include "tools/qvusenha.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using ombrix::test::Server;
using Rows = TdmQVConfig::Rows;

namespace {
// The code of the definition each case builds; COPIA is the code it is duplicated to, and both are
// deleted before use so that rows left by an earlier run cannot clash.
const QString COD = QStringLiteral("TZ1");
const QString COPIA = QStringLiteral("TZ2");


// One value per row of a query, "|"-joined columns.
QStringList linhas(QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    // linhas binds the values in order to the "?" marks, so callers list them as the statement
    // uses them.
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    // A failing statement returns its error text as the only row, so a comparison fails showing
    // the server's message rather than an empty list.
    if (!q.exec())
        return {q.lastError().text()};
    QStringList r;
    while (q.next()) {
        QStringList l;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // Nulls read as "<null>". Doubles go through QString::number, so a SEQUEN of 10.0
            // reads "10". Other values are trimmed, so a domain code stored as a single blank
            // reads as empty, as in "C2|0|||Vazio".
            l << (v.isNull() ? QStringLiteral("<null>")
                             : v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString().trimmed());
        }
        r << l.join(QLatin1Char('|'));
    }
    return r;
}

// Sets each pair of the map on row pos. A QVariantMap iterates in key order, so the columns are
// set alphabetically, not in the order they are written.
void poe(Rows &r, int pos, const QVariantMap &valores)
{
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        r.setValue(pos, it.key(), it.value());
}

// Returns the first row whose trimmed text in campo equals valor, or -1 when none does. Callers
// pass the result straight to setValue or remove without checking it.
int acha(const Rows &r, const QString &campo, const QString &valor)
{
    for (int i = 0; i < r.count(); ++i)
        if (r.text(i, campo).trimmed() == valor)
            return i;
    return -1;
}

// Swallows ombrix::Erro, so the cleanup before a case also passes when the code does not exist
// yet.
void apaga(TdmQVConfig &d, const QString &codigo)
{
    try {
        d.ExcluiTabela(codigo);
    } catch (const ombrix::Erro &) {
    }
}
} // namespace

class TstEditor : public QObject
{
    Q_OBJECT

    QString lay(TdmQVConfig &d, const QString &codigo)
    {
        // Ordered by NOMCPO, not SEQUEN, so the text stays comparable after the cases swap
        // sequence numbers.
        return linhas(d.Conexao(),
                      QStringLiteral("SELECT CODGRU, SEQUEN, NOMCPO, NOMUSU, TIPCPO, EXPRES, TIP_LGPD, OUJOIN FROM ") +
                          d.Prefixo() + QStringLiteral("OX_LAY WHERE CODTAB = ? ORDER BY NOMCPO"),
                      {codigo})
            .join(QLatin1Char(';'));
    }
    // Gives five sections (OX_ARQ, OX_GRU, OX_LAY, OX_SQL, OX_DOM) joined by newlines. A
    // definition with no rows therefore yields four newlines. Relations are read by CODORI, so
    // only those leaving the code appear.
    QString dicionario(TdmQVConfig &d, const QString &codigo)
    {
        const QString p = d.Prefixo();
        QStringList r;
        const auto junta = [](const QStringList &l) { return l.join(QLatin1Char(';')); };
        r << junta(linhas(d.Conexao(), QStringLiteral("SELECT CODTAB, CODFIS, NOMTAB, PATH, GERAL, ID_UNI FROM ") + p +
                                     QStringLiteral("OX_ARQ WHERE CODTAB = ?"),
                    {codigo}));
        r << junta(linhas(d.Conexao(), QStringLiteral("SELECT CODGRU, DESGRU FROM ") + p +
                                     QStringLiteral("OX_GRU WHERE CODTAB = ? ORDER BY CODGRU"),
                    {codigo}));
        r << lay(d, codigo);
        r << junta(linhas(d.Conexao(), QStringLiteral("SELECT CODDES, RELORI, RELDES, REL_ON FROM ") + p +
                                     QStringLiteral("OX_SQL WHERE CODORI = ? ORDER BY CODDES"),
                    {codigo}));
        r << junta(linhas(d.Conexao(), QStringLiteral("SELECT NOMCPO, CODINT, CODCHR, CODSTR, DESDOM FROM ") + p +
                                     QStringLiteral("OX_DOM WHERE CODARQ = ? ORDER BY NOMCPO, CODSTR"),
                    {codigo}));
        return r.join(QLatin1Char('\n'));
    }

    // A new definition with three columns, a domain and a relation.
    void novaDefinicao(TdmQVConfig &d)
    {
        // Starts an empty definition. Row 0 of qrArq is filled directly, so the call must leave
        // that row in place.
        d.AbraTabelaVazia();
        poe(d.qrArq, 0, {{"CODTAB", COD}, {"CODFIS", COD}, {"NOMTAB", "Teste"}, {"PATH", "TESTE"}, {"ID_UNI", "TZ1.C1"}});
        // The "--" group gets an empty description, which becomes an invalid QVariant and is
        // stored as NULL, read back as "<null>".
        for (const auto &g : QList<QPair<QString, QString>>{{"--", {}}, {"01", "Identificação"}})
            poe(d.qrGRU, d.qrGRU.append(), {{"CODGRU", g.first}, {"DESGRU", g.second.isEmpty() ? QVariant() : g.second}});
        const QList<QVariantMap> colunas{
            {{"CODGRU", "01"}, {"SEQUEN", 10}, {"NOMCPO", "C1"}, {"NOMUSU", "Um"}, {"TIPCPO", "N"}, {"TAMCPO", 9},
             {"NUMDEC", 0}, {"EXPRES", "TZ1.C1"}, {"TIP_LGPD", "D"}, {"OUJOIN", "F"}},
            {{"CODGRU", "01"}, {"SEQUEN", 20}, {"NOMCPO", "C2"}, {"NOMUSU", "Dois"}, {"TIPCPO", "A"}, {"TAMCPO", 5},
             {"TIPFIL", "D"}, {"TIPDAD", "A"}, {"EXPRES", "TZ1.C2"}, {"TIP_LGPD", "P"}, {"OUJOIN", "T"}},
            {{"CODGRU", "01"}, {"SEQUEN", 30}, {"NOMCPO", "C3"}, {"NOMUSU", "Tres"}, {"TIPCPO", "D"}, {"EXPRES", ""},
             {"TIP_LGPD", "S"}}};
        // C3 has an empty EXPRES and no OUJOIN. Both come back as "<null>" in the expected text,
        // so an empty expression is stored as NULL.
        for (const QVariantMap &c : colunas)
            poe(d.qrLay, d.qrLay.append(), c);
        // The domain rows appended after this come back with NOMCPO C2 and CODINT 0, although
        // neither is set here.
        d.FiltraDominios(QStringLiteral("C2"));
        poe(d.qrDom, d.qrDom.append(), {{"CODSTR", "AB"}, {"DESDOM", "Alfa"}});
        // This row has no CODSTR. It is read back as a blank, not NULL (see the "||Vazio" row
        // below).
        poe(d.qrDom, d.qrDom.append(), {{"DESDOM", "Vazio"}});
        // The ON clause names TZ1.C1; duplication is expected to rewrite it to TZ2.C1.
        poe(d.qrSQL, d.qrSQL.append(), {{"RELORI", "N"}, {"CODDES", "CLI"}, {"RELDES", "1"}, {"REL_ON", "TZ1.C1 = CLI.CODCLI"}});
    }

private slots:
    // One row per server. Each case's _data slot reuses it.
    void servidores_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }

    void salvaLeDeVolta_data() { servidores_data(); }
    void salvaLeDeVolta()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        // Skips the row when that server is not available.
        OMBRIX_SERVER_OR_SKIP(s);
        // A scratch place named "editor" with the base dictionary loaded. Its Prefixo qualifies
        // every table the checks read.
        ombrix::test::Rascunho r(s, QStringLiteral("editor"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        TSessaoFerramenta sessao(QStringLiteral("t_editor"));
        sessao.SetValores(r.Prefixo, true);
        QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
        TdmQVConfig d(sessao);
        // Clears leftovers from a run that stopped before its own cleanup.
        apaga(d, COD);
        apaga(d, COPIA);

        novaDefinicao(d);
        QVERIFY(d.Modificado());
        // The version is read before the save through the session's connection. The value at row 0
        // is empty if OX_IDF has no row.
        const QString versao = linhas(sessao.Conexao(), QStringLiteral("SELECT VERMET FROM ") + r.Prefixo + QStringLiteral("OX_IDF")).value(0);
        try {
            d.Salva();
        } catch (const ombrix::Erro &e) {
            QFAIL(qPrintable(e.mensagem()));
        }
        QVERIFY(!d.Modificado());
        // Every saved change raises the dictionary version, so the workstations reload it.
        const QString depois = linhas(d.Conexao(), QStringLiteral("SELECT VERMET FROM ") + r.Prefixo + QStringLiteral("OX_IDF")).value(0);
        // Compared as numbers, since the text form may differ by server. For example, 1.0002
        // before the save must read as 1.0003 after it.
        QCOMPARE(depois.toDouble(), versao.toDouble() + 0.0001);
        // GERAL reads "F" although novaDefinicao never sets it. The domain rows are ordered by
        // NOMCPO then CODSTR, so the blank code comes before "AB".
        QCOMPARE(dicionario(d, COD),
                 QStringLiteral("TZ1|TZ1|Teste|TESTE|F|TZ1.C1\n--|<null>;01|Identificação\n"
                                "01|10|C1|Um|N|TZ1.C1|D|F;01|20|C2|Dois|A|TZ1.C2|P|T;01|30|C3|Tres|D|<null>|S|<null>\n"
                                "CLI|N|1|TZ1.C1 = CLI.CODCLI\n"
                                "C2|0|||Vazio;C2|0||AB|Alfa"));
        // The domain rows keep a blank where no code was typed.
        const QStringList dom = linhas(d.Conexao(), QStringLiteral("SELECT CODCHR, CODSTR, DESDOM FROM ") + d.Prefixo() +
                                                        QStringLiteral("OX_DOM WHERE CODARQ = ? ORDER BY DESDOM"),
                                       {COD});
        // Ordered by description: "Alfa" before "Vazio". CODCHR is blank on both rows.
        QCOMPARE(dom, (QStringList{"|AB|Alfa", "||Vazio"}));
        // NUMDOM of a domain column: the longest description of OX_DOM.
        QVERIFY(linhas(d.Conexao(), QStringLiteral("SELECT NUMDOM FROM ") + d.Prefixo() +
                                        QStringLiteral("OX_LAY WHERE CODTAB = ? AND NOMCPO = 'C2'"),
                       {COD})
                    .value(0)
                    .toInt() > 0);

        // Reopened: swap two numbers, add a column, drop one, change a domain value.
        d.AbreTabela(COD);
        // Reopening reads back three columns, two groups and the two domain rows of C2.
        QCOMPARE(d.qrLay.count(), 3);
        QCOMPARE(d.qrGRU.count(), 2);
        QCOMPARE(d.qrDom.count(), 2);
        // C1 takes 20 while C2 still holds it; the save must cope with both columns briefly having
        // the same number.
        d.qrLay.setValue(acha(d.qrLay, "NOMCPO", "C1"), QStringLiteral("SEQUEN"), 20);
        d.qrLay.setValue(acha(d.qrLay, "NOMCPO", "C2"), QStringLiteral("SEQUEN"), 10);
        // C3 goes and C4 takes its number 30. C4 sets no EXPRES or OUJOIN, so both read "<null>"
        // below.
        d.qrLay.remove(acha(d.qrLay, "NOMCPO", "C3"));
        poe(d.qrLay, d.qrLay.append(),
            {{"CODGRU", "01"}, {"SEQUEN", 30}, {"NOMCPO", "C4"}, {"NOMUSU", "Quatro"}, {"TIPCPO", "A"}, {"TIP_LGPD", "D"}});
        // The domain row is found by its description, since its code is blank.
        d.qrDom.setValue(acha(d.qrDom, "DESDOM", "Vazio"), QStringLiteral("DESDOM"), QStringLiteral("Nada"));
        d.Salva();
        QCOMPARE(lay(d, COD), QStringLiteral("01|20|C1|Um|N|TZ1.C1|D|F;01|10|C2|Dois|A|TZ1.C2|P|T;"
                                             "01|30|C4|Quatro|A|<null>|D|<null>"));
        QCOMPARE(linhas(d.Conexao(), QStringLiteral("SELECT DESDOM FROM ") + d.Prefixo() +
                                         QStringLiteral("OX_DOM WHERE CODARQ = ? ORDER BY DESDOM"),
                        {COD}),
                 (QStringList{"Alfa", "Nada"}));

        // Duplication keeps every column, its personal-data class and outer-join flag too,
        // and points the copy's rules at the new code.
        d.Fecha();
        d.Duplica(COD, COPIA);
        // EXPRES is rewritten from TZ1 to TZ2, while NOMUSU, TIP_LGPD and OUJOIN are copied as
        // they are.
        QCOMPARE(lay(d, COPIA), QStringLiteral("01|20|C1|Um|N|TZ2.C1|D|F;01|10|C2|Dois|A|TZ2.C2|P|T;"
                                               "01|30|C4|Quatro|A|<null>|D|<null>"));
        QCOMPARE(linhas(d.Conexao(), QStringLiteral("SELECT ID_UNI, CODFIS FROM ") + d.Prefixo() +
                                         QStringLiteral("OX_ARQ WHERE CODTAB = ?"),
                        {COPIA}),
                 QStringList{"TZ2.C1|TZ2"});
        QCOMPARE(linhas(d.Conexao(), QStringLiteral("SELECT REL_ON FROM ") + d.Prefixo() +
                                         QStringLiteral("OX_SQL WHERE CODORI = ?"),
                        {COPIA}),
                 QStringList{"TZ2.C1 = CLI.CODCLI"});
        // COUNT comes back through linhas as text, so it is compared as "2". This covers both
        // domain rows of C2.
        QCOMPARE(linhas(d.Conexao(), QStringLiteral("SELECT COUNT(*) FROM ") + d.Prefixo() +
                                         QStringLiteral("OX_DOM WHERE CODARQ = ?"),
                        {COPIA}),
                 QStringList{"2"});
        // A duplication onto an existing code fails as a whole.
        const QString antes = dicionario(d, COPIA);
        // COPIA exists now, so the second duplication must throw and leave every section of COPIA
        // unchanged.
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, d.Duplica(COD, COPIA));
        QCOMPARE(dicionario(d, COPIA), antes);

        // Deleting a definition removes the relations that point to it as well.
        d.ExcluiTabela(COD);
        // All five sections are empty once the definition is deleted.
        QCOMPARE(dicionario(d, COD), QStringLiteral("\n\n\n\n"));
        QCOMPARE(linhas(d.Conexao(), QStringLiteral("SELECT COUNT(*) FROM ") + d.Prefixo() +
                                         QStringLiteral("OX_SQL WHERE CODDES = ?"),
                        {COD}),
                 QStringList{"0"});
        // Removes the copy so a later run starts clean.
        d.ExcluiTabela(COPIA);
    }

    // A save that the server refuses part-way leaves the dictionary as it was and the
    // editor with its pending changes; a second editor's stale change is refused too.
    void falhaDesfazTudo_data() { servidores_data(); }
    void falhaDesfazTudo()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("falha"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        TSessaoFerramenta sessao(QStringLiteral("t_falha"));
        sessao.SetValores(r.Prefixo, true);
        QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
        TdmQVConfig d(sessao);
        apaga(d, COD);
        novaDefinicao(d);
        // The baseline; antes captures it before any failing save.
        d.Salva();
        const QString antes = dicionario(d, COD);

        d.AbreTabela(COD);
        // The group and the table name are changed and written before the column set. The
        // comparison after the failure therefore shows that they were undone too.
        d.qrGRU.setValue(acha(d.qrGRU, "CODGRU", "01"), QStringLiteral("DESGRU"), QStringLiteral("Mudou"));
        d.qrArq.setValue(0, QStringLiteral("NOMTAB"), QStringLiteral("Outro nome"));
        // The column set is written last: a name longer than its column fails there.
        d.qrLay.setValue(acha(d.qrLay, "NOMCPO", "C1"), QStringLiteral("NOMUSU"), QString(80, QLatin1Char('x')));
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, d.Salva());
        QCOMPARE(dicionario(d, COD), antes);
        // The failed save keeps the editor's changes pending: it is still modified and its group
        // row still holds "Mudou".
        QVERIFY(d.Modificado());
        QCOMPARE(d.qrGRU.text(acha(d.qrGRU, "CODGRU", "01"), QStringLiteral("DESGRU")), QStringLiteral("Mudou"));

        // Another editor deletes a column that this one changes: refused, nothing written.
        TSessaoFerramenta outra(QStringLiteral("t_falha_outra"));
        outra.SetValores(r.Prefixo, true);
        QCOMPARE(outra.Entra(r.Entrada()), TResultadoSenha::Ok);
        TdmQVConfig d2(outra);
        d2.AbreTabela(COD);
        // d2 drops C1 and saves, while d still holds C1 with its change.
        d2.qrLay.remove(acha(d2.qrLay, "NOMCPO", "C1"));
        d2.Salva();
        // The dictionary as d2 left it, without C1. The refused save must not alter it.
        const QString depois = dicionario(d, COD);
        // A name that fits, so the only cause left for the failure is the column the other editor
        // deleted.
        d.qrLay.setValue(acha(d.qrLay, "NOMCPO", "C1"), QStringLiteral("NOMUSU"), QStringLiteral("Curto"));
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, d.Salva());
        QCOMPARE(dicionario(d, COD), depois);
        // Cleanup; it is not reached if a check above fails.
        d.ExcluiTabela(COD);
    }

    // The statements that differ per dialect and schema, as text.
    void textos()
    {
        // AtualizeSCHEMA fills the <SCHEMA> mark with "dic."; an empty schema leaves the bare
        // table name.
        const auto lay = TdmQVConfig::AtualizeSCHEMA(TdmQVConfig::UpdLay(TCodigoDialeto::PostgreSQL), QStringLiteral("dic."));
        QVERIFY(lay.modifySql.startsWith(QStringLiteral("update dic.OX_LAY\nset\n  CODTAB = :CODTAB,\n")));
        QVERIFY(lay.modifySql.endsWith(QStringLiteral("  TIP_LGPD = :TIP_LGPD\nwhere\n  CODTAB = :OLD_CODTAB and\n  NOMCPO = :OLD_NOMCPO")));
        QVERIFY(TdmQVConfig::AtualizeSCHEMA(TdmQVConfig::UpdLay(TCodigoDialeto::PostgreSQL), {})
                    .modifySql.startsWith(QStringLiteral("update OX_LAY\n")));
        // The MySQL delete statement still holds <SCHEMA>, since it is not passed through
        // AtualizeSCHEMA. SEQUEN is compared after a CAST to SIGNED.
        QCOMPARE(TdmQVConfig::UpdLay(TCodigoDialeto::MySQL).deleteSql,
                 QStringLiteral("DELETE FROM <SCHEMA>OX_LAY WHERE CODTAB = :OLD_CODTAB AND CODGRU = :OLD_CODGRU AND "
                                "CAST(SEQUEN AS SIGNED) = :OLD_SEQUEN"));
        // UpdDom takes the schema itself rather than a <SCHEMA> mark.
        const auto domOra = TdmQVConfig::UpdDom(QStringLiteral("dic."), TCodigoDialeto::Oracle);
        // NVL(...,' ') makes a null code match the blank stored for it, as the insert below stores
        // a blank for a null.
        QCOMPARE(domOra.deleteSql, QStringLiteral("DELETE FROM dic.OX_DOM \nWHERE \nCODARQ = :OLD_CODARQ AND \n"
                                                  "NOMCPO = :OLD_NOMCPO AND \nCODINT = :OLD_CODINT AND \n"
                                                  "CODCHR = NVL(:OLD_CODCHR,' ') AND \nCODSTR = NVL(:OLD_CODSTR,' ')"));
        QVERIFY(domOra.insertSql.endsWith(QStringLiteral("(:CODARQ, :NOMCPO, :CODINT, NVL(:CODCHR,' '), NVL(:CODSTR,' '), :DESDOM, :SEQUEN)")));
        // On InterBase the codes are bound as they are, without NVL.
        QVERIFY(TdmQVConfig::UpdDom({}, TCodigoDialeto::InterBase).modifySql.contains(QStringLiteral("CODCHR = :CODCHR,\nCODSTR = :CODSTR \n")));
        // The integer and length functions per dialect, as used around SEQUEN and DESDOM.
        QCOMPARE(TdmQVConfig::GetFuncaoINTEIRO(TCodigoDialeto::Oracle, QStringLiteral("SEQUEN")), QStringLiteral("TRUNC(SEQUEN)"));
        QCOMPARE(TdmQVConfig::GetFuncaoINTEIRO(TCodigoDialeto::MySQL, QStringLiteral("SEQUEN")),
                 QStringLiteral("CAST(SEQUEN AS SIGNED INTEGER)"));
        QCOMPARE(TdmQVConfig::GetFuncaoLENGTH(TCodigoDialeto::SQLServer, QStringLiteral("DESDOM")), QStringLiteral("LEN(DESDOM)"));
        // With true, ID_UNI is wrapped in TRATACARACTER; with false it is selected as it is.
        QVERIFY(TdmQVConfig::SqlArq({}, true).contains(QStringLiteral("TRATACARACTER(ID_UNI) AS ID_UNI,")));
        QVERIFY(TdmQVConfig::SqlArq({}, false).contains(QStringLiteral("\nID_UNI AS ID_UNI,")));
        // On Oracle each INSERT's SELECT stands between "(" and ")" lines.
        const auto dup = TdmQVConfig::ComandosDuplicacao(QStringLiteral("dic."), TCodigoDialeto::Oracle, "A", "B");
        QVERIFY(dup.first().Sql.contains(QStringLiteral("PERSON)\n(\nSELECT ")));
        QVERIFY(dup.first().Sql.endsWith(QStringLiteral("WHERE CODTAB=?\n)")));
        QVERIFY(!TdmQVConfig::ComandosDuplicacao({}, TCodigoDialeto::PostgreSQL, "A", "B").first().Sql.contains(QStringLiteral("\n(\n")));
    }
};

// Runs the slots of TstEditor as a test executable.
QTEST_MAIN(TstEditor)
#include "tst_editor.moc"
