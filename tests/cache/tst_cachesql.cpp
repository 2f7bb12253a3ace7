// Statement texts of the cache and of the task list per dialect (Oracle and SQL Server are
// only checked as text; the others also run in tst_cache and tst_datamodule).
#include "core/qvucache_sql.h"
#include "core/qvufnger_dialeto.h"

#include <QtTest>

// Each slot calls a statement builder and checks the text it returns; no connection is opened, so
// the exact spacing, CRLF breaks and case of every fragment are part of what is pinned.
class TstCacheSql : public QObject
{
    Q_OBJECT
    const QString P = QStringLiteral("X.");

private slots:
    // Oracle unions OX_LAY with TP_LAY, PostgreSQL wraps that union in a derived table with casts,
    // three other dialects read OX_LAY alone, and Outro gets nothing.
    void layoutPorDialeto()
    {
        const QString ora = SQLLayout(TCodigoDialeto::Oracle, P);
        // The Oracle column list ends with EXPRES and a CRLF, so the computed IS_FUNCAO column
        // starts the next line.
        QVERIFY(ora.startsWith(QStringLiteral("SELECT CODTAB, CODGRU, SEQUEN, NOMUSU, OUJOIN, TAMCPO, NOMCPO, TIPCPO, ARQLIS, "
                                              "NUMDEC, CODIGO, ORIGEM, OLDSEQ, NUMDOM, CLAFIL, DESLIS, TIPFIL, VELHO, "
                                              "TOTALIZADO, TIPDAD, QUORVI, DESCPO, CODLIS, EXPRES,\r\n")));
        // IS_FUNCAO is 1 only when EXPRES holds both ':' and '(': the product of the two INSTR
        // positions is then nonzero and LEAST caps it, e.g. 'F:(A)' gives 2*3=6, then 1; 'A(B)'
        // gives 0*2=0.
        QVERIFY(ora.contains(QStringLiteral("LEAST(1,INSTR(X.OX_LAY.EXPRES,':') * INSTR(X.OX_LAY.EXPRES,'(')) AS IS_FUNCAO")));
        // The TP_LAY branch fills the columns it lacks with blank or zero constants and reuses
        // NOMCPO as EXPRES, keeping the count and order of the first branch; its IS_FUNCAO is
        // always 0.
        QVERIFY(ora.contains(QStringLiteral("  FROM X.OX_LAY\r\nUNION ALL\r\nSELECT CODTAB, CODGRU, SEQUEN, NOMUSU, ' ' AS OUJOIN, "
                                            "TAMCPO, NOMCPO, TIPCPO, ' ' AS ARQLIS, NUMDEC, 0 AS CODIGO, ' ' AS ORIGEM, 0 AS OLDSEQ, "
                                            "0 AS NUMDOM, ' ' AS CLAFIL, ' ' AS DESLIS, TIPFIL, ' ' AS VELHO, ' ' AS TOTALIZADO, "
                                            "TIPDAD, ' ' AS QUORVI, DESCPO, ' ' AS CODLIS, NOMCPO AS EXPRES,\r\n       0 AS IS_FUNCAO")));
        // Nothing may follow the TP_LAY branch, neither a WHERE nor an ORDER BY.
        QVERIFY(ora.endsWith(QStringLiteral("FROM X.TP_LAY")));

        const QString pg = SQLLayout(TCodigoDialeto::PostgreSQL, P);
        // Each fragment is checked alone with itself as the failure message. The casts give both
        // union branches the same types, and NULL takes the place of Oracle's blank constants.
        for (const char *c : {"CAST(SEQUEN AS NUMERIC(12,2)) AS SEQUEN", "CAST(ARQLIS AS CHAR(4)) AS ARQLIS",
                              "CAST(CLAFIL AS VARCHAR(4000)) AS CLAFIL", "CAST(EXPRES AS VARCHAR(255)) AS EXPRES",
                              "NULL AS OUJOIN", "NULL AS CODIGO", "PLAY.NOMCPO AS EXPRES", "X.OX_LAY LAY", "X.TP_LAY PLAY) TABAUX",
                              "LAY.EXPRES"})
            QVERIFY2(pg.contains(QLatin1String(c)), c);
        // Columns outside the cast list stay bare; these two checks stop the builder from casting
        // every column.
        QVERIFY(!pg.contains(QStringLiteral("CAST(CODTAB")));
        QVERIFY(!pg.contains(QStringLiteral("CAST(DESCPO")));

        // These dialects share one shape: OX_LAY only, with IS_FUNCAO fixed at 0 right after
        // EXPRES.
        for (TCodigoDialeto d : {TCodigoDialeto::InterBase, TCodigoDialeto::SQLServer, TCodigoDialeto::MySQL}) {
            const QString t = SQLLayout(d, P);
            QVERIFY(t.contains(QStringLiteral(", EXPRES, 0 AS IS_FUNCAO\r\n  FROM X.OX_LAY")));
            QVERIFY(!t.contains(QStringLiteral("TP_LAY")));
        }
        // A dialect without a layout statement yields an empty string, not another dialect's text.
        QVERIFY(SQLLayout(TCodigoDialeto::Outro, P).isEmpty());
    }

    void chaveLista_data()
    {
        QTest::addColumn<TCodigoDialeto>("dialeto");
        QTest::addColumn<QString>("arqlis");
        QTest::addColumn<QString>("codlis");
        QTest::addColumn<QString>("chave");
        // Lower case on purpose: the expected key is still "CODCLI", so the list code is matched
        // ignoring case and the column comes out upper case.
        const QString um = QStringLiteral("cli.codcli = ped.codcli");
        // Two conditions joined by AND; the "(+)" of the second must not reach the key.
        const QString dois = QStringLiteral("FIL.CODFIL = PED.CODFIL AND FIL.NUMERO(+) = PED.NUMERO");
        QTest::newRow("PostgreSQL uma") << TCodigoDialeto::PostgreSQL << "CLI" << um << "';'||CODCLI||';'";
        // The trailing blank in "CLI " still matches "cli.", so the code is trimmed before
        // matching.
        QTest::newRow("InterBase uma") << TCodigoDialeto::InterBase << "CLI " << um << "';'||CODCLI||';'";
        // MySQL uses CONCAT, since there "||" is not concatenation by default.
        QTest::newRow("MySQL uma") << TCodigoDialeto::MySQL << "CLI" << um << "CONCAT(';',CODCLI,';')";
        // Every key column is wrapped in ';' on both sides: CODFIL then NUMERO give
        // ';CODFIL;NUMERO;'.
        QTest::newRow("MySQL duas") << TCodigoDialeto::MySQL << "FIL" << dois << "CONCAT(';',CODFIL,';',NUMERO,';')";
        QTest::newRow("Oracle duas") << TCodigoDialeto::Oracle << "FIL" << dois << "';'||CODFIL||';'||NUMERO||';'";
        // SQL Server joins with '+' and casts each column to VARCHAR so that a numeric column is
        // concatenated as text.
        QTest::newRow("SQL Server duas") << TCodigoDialeto::SQLServer << "FIL" << dois
                                         << "';'+CAST(CODFIL AS VARCHAR)+';'+CAST(NUMERO AS VARCHAR)+';'";
        // "PRO" appears nowhere in the condition, so no column qualifies and the key is empty.
        QTest::newRow("sem coluna") << TCodigoDialeto::Oracle << "PRO" << um << "";
    }
    void chaveLista()
    {
        QFETCH(TCodigoDialeto, dialeto);
        QFETCH(QString, arqlis);
        QFETCH(QString, codlis);
        QFETCH(QString, chave);
        QCOMPARE(ChaveListaVariavel(dialeto, arqlis, codlis), chave);
    }

    // One SELECT per list table (the first row of each counts), the list's own prefix
    // removed from the description and the base filter, "union all" from the second on.
    void selectDominios()
    {
        // The second row repeats list CLI and so is dropped; the first row's filter carries a
        // lower-case "cli." prefix that has to be removed.
        const QList<TLinhaListaVariavel> linhas = {
            {"PED", "CODCLI", "CLI", "CLI.NOMCLI", "CLI.CODCLI = PED.CODCLI", "CLIENTES", "N", "cli.ATIVO = 'S'"},
            {"REC", "CODCLI", "CLI", "CLI.OUTRO", "CLI.OUTRA = REC.CODCLI", "OUTRA", "N", ""},
            {"PED", "CODFIL", "FIL", "FIL.NOMFIL", "FIL.CODFIL = PED.CODFIL", "FILIAIS", "N", ""},
        };
        const TSelectDominios ora = MontaSelectDominios(TCodigoDialeto::Oracle, linhas);
        // The description is cut to 254 characters and cast, blank descriptions are excluded by ">
        // ' '", and the base filter joins with AND in parentheses, its "cli." gone. Every part
        // ends with CRLF.
        QCOMPARE(ora.Lista,
                 QStringLiteral("select 'CLI' AS ARQUIVO, CAST(SUBSTR(NOMCLI, 1, 254) AS VARCHAR(254)) as NOME, "
                                "';'||CODCLI||';' as CODIGO  from CLIENTES where (NOMCLI) > ' ' AND (ATIVO = 'S')\r\n"
                                "union all select 'FIL' AS ARQUIVO, CAST(SUBSTR(NOMFIL, 1, 254) AS VARCHAR(254)) as NOME, "
                                "';'||CODFIL||';' as CODIGO  from FILIAIS where (NOMFIL) > ' '\r\n"));
        // The count mirrors the list part by part with the same FROM and WHERE; ARQUIVO is cast to
        // CHARACTER(4) in each branch.
        QCOMPARE(ora.Contagem,
                 QStringLiteral("select CAST('CLI' AS CHARACTER(4)) AS ARQUIVO, count(*) as QTDROW  from CLIENTES "
                                "where (NOMCLI) > ' ' AND (ATIVO = 'S')\r\n"
                                "union all select CAST('FIL' AS CHARACTER(4)) AS ARQUIVO, count(*) as QTDROW  from FILIAIS "
                                "where (NOMFIL) > ' '\r\n"));
        // Only the FIL row is passed, so the text has no "union all"; SQL Server takes SUBSTRING
        // and a '+' key.
        const TSelectDominios sqls = MontaSelectDominios(TCodigoDialeto::SQLServer, linhas.mid(2));
        QCOMPARE(sqls.Lista, QStringLiteral("select 'FIL' AS ARQUIVO, CAST(SUBSTRING(NOMFIL, 1, 254) AS VARCHAR(254)) as NOME, "
                                            "';'+CAST(CODFIL AS VARCHAR)+';' as CODIGO  from FILIAIS where (NOMFIL) > ' '\r\n"));
        // InterBase takes the description as it is, with no cut or cast.
        QVERIFY(MontaSelectDominios(TCodigoDialeto::InterBase, linhas.mid(2))
                    .Lista.startsWith(QStringLiteral("select 'FIL' AS ARQUIVO, (NOMFIL) as NOME, ';'||CODFIL||';' as CODIGO ")));
        QVERIFY(MontaSelectDominios(TCodigoDialeto::MySQL, linhas.mid(2)).Lista.contains(QStringLiteral(" AS CHAR(254)) as NOME, ")));

        // a list whose key names no column of it is left out and reported
        const QList<TLinhaListaVariavel> ruim = {{"PED", "CODCLI", "CLI", "CLI.NOMCLI", "PED.CODCLI = 1", "CLIENTES", "N", ""},
                                                 linhas[2]};
        // "PED.CODCLI = 1" names no CLI column, so CLI is reported in Ignoradas under its code and
        // FIL becomes the first part.
        const TSelectDominios r = MontaSelectDominios(TCodigoDialeto::PostgreSQL, ruim);
        QCOMPARE(r.Ignoradas.size(), 1);
        QVERIFY(r.Ignoradas[0].startsWith(QStringLiteral("CLI ")));
        QVERIFY(r.Lista.startsWith(QStringLiteral("select 'FIL'")));

        // a text that the removal of the list's qualifier would make unfit (here a comment
        // mark out of the base filter; a key column that is not a name) is left out, named
        const QList<TLinhaListaVariavel> junta = {
            {"PED", "CODCLI", "CLI", "CLI.NOMCLI", "CLI.CODCLI = PED.CODCLI", "CLIENTES", "N", "1=1 -CLI.- x"},
            {"PED", "CODFIL", "FIL", "FIL.NOMFIL", "FIL.(SELECT(1)) = PED.CODFIL", "FILIAIS", "N", ""}};
        // Removing "CLI." from "1=1 -CLI.- x" would leave "1=1 -- x", a comment mark cutting the
        // statement; "(SELECT(1))" is no column name. Both lists are refused.
        const TSelectDominios j = MontaSelectDominios(TCodigoDialeto::PostgreSQL, junta);
        QCOMPARE(j.Partes.size(), 0);
        QCOMPARE(j.Ignoradas.size(), 2);
        // The message gives code, table and field, then the cause, with the offending "--" shown
        // in parentheses.
        QVERIFY2(j.Ignoradas[0].startsWith(QStringLiteral("CLI (tabela PED, campo CODCLI): filtro da tabela")) &&
                     j.Ignoradas[0].contains(QStringLiteral("(--)")),
                 qPrintable(j.Ignoradas[0]));
        QVERIFY2(j.Ignoradas[1].contains(QStringLiteral("chave sem colunas")), qPrintable(j.Ignoradas[1]));

        // a quote in the list's code stays inside its literal
        const QList<TLinhaListaVariavel> aspas = {{"PED", "CODCLI", "C'L", "C'L.NOMCLI", "C'L.CODCLI = PED.CODCLI", "CLIENTES", "N", ""}};
        // The quote is doubled inside the literal, so "C'L" stays one string in both texts.
        const TSelectDominios q = MontaSelectDominios(TCodigoDialeto::PostgreSQL, aspas);
        QVERIFY2(q.Lista.startsWith(QStringLiteral("select 'C''L' AS ARQUIVO, ")), qPrintable(q.Lista));
        QVERIFY2(q.Contagem.startsWith(QStringLiteral("select CAST('C''L' AS CHARACTER(4)) AS ARQUIVO, ")), qPrintable(q.Contagem));
    }

    // Without lists each dialect gets a one-row placeholder read from its dummy table.
    void semListas_data()
    {
        QTest::addColumn<TCodigoDialeto>("dialeto");
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("contagem");
        QTest::newRow("Oracle") << TCodigoDialeto::Oracle << "select '    ' as ARQUIVO, ' ' as NOME, ' ' as CODIGO FROM DUAL "
                                << "select ' ' as ARQUIVO, 0 as QTDROW FROM DUAL ";
        QTest::newRow("SQL Server") << TCodigoDialeto::SQLServer << "select '    ' as ARQUIVO, ' ' as NOME, ' ' as CODIGO FROM DUAL "
                                    << "select ' ' as ARQUIVO, 0 as QTDROW FROM DUAL ";
        // Of these four dialects, only PostgreSQL's placeholder carries an ORDER BY.
        QTest::newRow("PostgreSQL") << TCodigoDialeto::PostgreSQL
                                    << "select '    ' as ARQUIVO, ' ' as NOME, ' ' as CODIGO FROM DUAL  ORDER BY ARQUIVO, NOME, CODIGO"
                                    << "select ' ' as ARQUIVO, 0 as QTDROW FROM DUAL ";
        // InterBase reads the placeholder from RDB$DATABASE, its one-row system table.
        QTest::newRow("InterBase") << TCodigoDialeto::InterBase << "select '    ' as ARQUIVO, ' ' as NOME, ' ' as CODIGO FROM RDB$DATABASE "
                                   << "select ' ' as ARQUIVO, 0 as QTDROW FROM RDB$DATABASE ";
    }
    void semListas()
    {
        QFETCH(TCodigoDialeto, dialeto);
        QFETCH(QString, lista);
        QFETCH(QString, contagem);
        const TSelectDominios r = MontaSelectDominios(dialeto, {});
        QCOMPARE(r.Lista, lista);
        QCOMPARE(r.Contagem, contagem);
    }

    void versao()
    {
        // With true the image comes from TD_FIL through a LEFT JOIN on the store code, so an
        // identity without a matching branch still yields its row; with false IMGFIL comes from
        // OX_CFG.
        QCOMPARE(SQLVersaoServidor(P, true),
                 QStringLiteral("SELECT IDF.VERMET, CFG.NOMEMP, IDF.DATCAR, DFIL.IMGFIL\r\n  FROM X.OX_IDF IDF \r\n"
                                "  LEFT JOIN X.TD_FIL DFIL ON (IDF.CODLOJ = DFIL.CODFIL)\r\n       ,X.OX_CFG CFG"));
        QCOMPARE(SQLVersaoServidor(P, false),
                 QStringLiteral("SELECT IDF.VERMET, CFG.NOMEMP, IDF.DATCAR, CFG.IMGFIL\r\n  FROM X.OX_IDF IDF \r\n       ,X.OX_CFG CFG"));
        QCOMPARE(SQLCopiaIdf(P), QStringLiteral("SELECT IDF.VERMET, CFG.NOMEMP, IDF.DATCAR FROM X.OX_IDF IDF, X.OX_CFG CFG"));
        QCOMPARE(SQLCopiaDominios(P), QStringLiteral("SELECT CODARQ,NOMCPO,CODINT,CODCHR,CODSTR,DESDOM,SEQUEN FROM X.OX_DOM"));
        // Only fields of type 'V' that have an OX_ARQ row for their list; ordered by ARQLIS then
        // CODTAB, so the rows of one list arrive together.
        QCOMPARE(SQLListasVariaveis(P),
                 QStringLiteral("SELECT LAY.CODTAB, LAY.NOMCPO, LAY.ARQLIS, LAY.DESLIS, LAY.CODLIS, ARQ.PATH, LAY.TIPDAD, ARQ.FILBAS\r\n"
                                "  FROM X.OX_LAY LAY, X.OX_ARQ ARQ\r\n WHERE ARQ.CODTAB = LAY.ARQLIS\r\n   AND TIPFIL = 'V'\r\n"
                                " ORDER BY LAY.ARQLIS,LAY.CODTAB"));
    }

    void modeloEstrela()
    {
        const QString g = SQLGeradorEstrela(P);
        // The generator selects statement text: each result row is itself a SELECT over OX_DOM's
        // columns.
        QVERIFY(g.startsWith(QStringLiteral("SELECT 'SELECT CODARQ, NOMCPO, ROWNUM AS CODINT, DESDOM, ESTREL, CODCHR, CODSTR FROM "
                                            "(SELECT DISTINCT '")));
        // Types S, F and G are left-padded to TAMCPO; any other type goes through TO_CHAR.
        QVERIFY(g.contains(QStringLiteral("CASE WHEN LAY.TIPCPO IN ('S','F','G') THEN 'LPAD(' || LAY.EXPRES || ',' || LAY.TAMCPO")));
        QVERIFY(g.contains(QStringLiteral("ELSE 'TO_CHAR(' || LAY.EXPRES || ')' END")));
        QVERIFY(g.endsWith(QStringLiteral("  FROM X.OX_LAY LAY, X.OX_ARQ ARQ\r\n WHERE ARQ.CODTAB = LAY.CODTAB\r\n"
                                          "   AND TIPFIL = 'E'\r\n ORDER BY LAY.CODTAB,LAY.NOMCPO")));
        // Only rows marked ESTREL = 'T' go; the rest of OX_DOM stays.
        QCOMPARE(SQLApagaEstrela(P), QStringLiteral("DELETE FROM X.OX_DOM WHERE ESTREL = 'T'"));
        // The generated selects are chained under one INSERT with " UNION ALL" and CRLF; two parts
        // give one UNION ALL.
        QCOMPARE(SQLInsereEstrela(P, {"SELECT A", "SELECT B"}),
                 QStringLiteral("INSERT INTO X.OX_DOM (CODARQ, NOMCPO, CODINT, DESDOM, ESTREL, CODCHR, CODSTR) \r\n"
                                "SELECT A UNION ALL\r\nSELECT B"));
    }

    void agenda()
    {
        // Split on CRLF so single lines and the tail can be compared.
        const QStringList ora = SQLAgenda(TCodigoDialeto::Oracle, P).split(QStringLiteral("\r\n"));
        QCOMPARE(ora.first(), QStringLiteral("SELECT TAR.DATHOR,"));
        QVERIFY(ora.contains(QStringLiteral("       TAR.AGENDA, -- Diaria,Semanal,Mensal")));
        // Oracle ends with the outer join written as two "(+)" conditions in WHERE, then the ORDER
        // BY.
        QCOMPARE(ora.mid(ora.size() - 9),
                 QStringList({"       TAR.LNKANX,", "       USU.APEUSU,", "       USU.E_MAIL E_MAIL_FROM,", "       USU.PATQVB",
                              "  FROM X.OX_TAR TAR, X.OX_USU USU", " WHERE TAR.FLGEST = 0 -- ATIVO",
                              "   AND TAR.FILUSU = USU.FILUSU(+)", "   AND TAR.CODUSU = USU.CODUSU(+)", " ORDER BY TAR.DATHOR"}));
        // The Oracle text has 51 lines in all.
        QCOMPARE(ora.size(), 43 + 8);
        const QStringList sql = SQLAgenda(TCodigoDialeto::SQLServer, P).split(QStringLiteral("\r\n"));
        QVERIFY(sql.contains(QStringLiteral("       TAR.AGENDA, /* Diaria,Semanal,Mensal */")));
        QCOMPARE(sql.mid(sql.size() - 7),
                 QStringList({"       USU.APEUSU,", "       USU.E_MAIL AS E_MAIL_FROM,", "       USU.PATQVB",
                              "  FROM X.OX_TAR TAR",
                              "       LEFT JOIN X.OX_USU USU ON (TAR.FILUSU = USU.FILUSU AND TAR.CODUSU = USU.CODUSU)",
                              " WHERE TAR.FLGEST = 0 /* ATIVO */", " ORDER BY TAR.DATHOR"}));
        // @@SPID is SQL Server's session id; the statement takes no dialect or prefix.
        QCOMPARE(SQLIdSessao(), QStringLiteral("SELECT @@SPID AS 'ID'"));
    }

    void tabelasEIndices()
    {
        QStringList nomes;
        for (const TTabelaCache &t : TabelasCache())
            nomes << QLatin1String(t.Nome);
        // The list comparison also pins the order of the cache tables.
        QCOMPARE(nomes, QStringList({"OX_ARQ", "OX_SQL", "OX_LAY", "OX_GRU", "OX_DOM", "OX_IDF", "OX_LIS"}));
        // The first OX_LAY index lists its fields separated by ';', the same four that open the
        // layout SELECT.
        QCOMPARE(QLatin1String(TabelaCache("OX_LAY")->Indices[0].Campos), QLatin1String("CODTAB;CODGRU;SEQUEN;NOMUSU"));
        QCOMPARE(ComandosRTrimCache().size(), 6);
        // OX_LIS gets its own trim command, on ARQUIVO.
        QCOMPARE(ComandoRTrimListas(), QStringLiteral("UPDATE OX_LIS SET ARQUIVO=RTrim(ARQUIVO)"));
    }
};

// No widget is built, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TstCacheSql)
#include "tst_cachesql.moc"
