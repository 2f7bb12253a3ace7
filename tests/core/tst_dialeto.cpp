// SQL dialect fragments: the text per dialect, and what the fragments give on the real
// PostgreSQL, MariaDB and Firebird servers.
#include "core/qvucontexto.h"
#include "core/qvufnger_dialeto.h"
#include "tests/common/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using ombrix::test::Server;

namespace {
// Maps a routine name from a data row to its fragment generator. Missing arguments become empty
// strings, and an unknown name aborts the run with qFatal, so a typo in a row cannot pass
// silently.
QString call(const TDialetoSQL &d, const QString &routine, const QStringList &a)
{
    auto arg = [&](int i) { return i < a.size() ? a[i] : QString(); };
    if (routine == "YEAR") return GetFuncaoYEAR(d, arg(0));
    if (routine == "MONTH") return GetFuncaoMONTH(d, arg(0));
    if (routine == "DAY") return GetFuncaoDAY(d, arg(0));
    if (routine == "TRUNC") return GetFuncaoTRUNC(d, arg(0));
    if (routine == "LPAD") return GetFuncaoLPAD(d, arg(0), arg(1), arg(2));
    if (routine == "SUBSTR") return GetFuncaoSUBSTR(d, arg(0), arg(1), arg(2));
    if (routine == "NVL") return GetFuncaoNVL(d, arg(0), arg(1));
    if (routine == "LEAST") return GetFuncaoLEAST(d, arg(0), arg(1));
    if (routine == "INSTR") return GetFuncaoINSTR(d, arg(0), arg(1));
    if (routine == "CONCAT") return GetOperadorConcat(d);
    if (routine == "ESCAPA") return EscapaBarras(d, arg(0));
    qFatal("unknown routine");
}

// With day 5 and month 3, swapping the day and month order gives 3 May instead of an error. The
// wrong date then shows up as a failed comparison.
const QDateTime Marco(QDate(2024, 3, 5), QTime(13, 14, 15)); // day and month both <= 12

// A session of a dialect given by its stored number.
TContextoSessao contexto(int codigo, bool usaFormato = false, const QString &formato = {})
{
    TContextoSessao c;
    // The stored number goes through CodigoDialeto, so a number outside 0..5 yields the Outro
    // dialect, as driversAndKinds checks.
    c.DefineConexao(CodigoDialeto(codigo), usaFormato, formato);
    return c;
}
} // namespace

class TstDialeto : public QObject
{
    Q_OBJECT

private slots:
    // Oracle and SQL Server are checked as text only; the other rows are also run below.
    void fragmentText_data()
    {
        // Dialect numbers follow the order in driversAndKinds: 0 Oracle, 1 InterBase, 2 SQL
        // Server, 3 PostgreSQL, 4 MySQL, and 5 the dialect with no driver.
        QTest::addColumn<QString>("routine");
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        // One column expression is shared by the date routines, so each expected text shows only
        // the wrapping per dialect.
        const QStringList x{"T.DATA"};
        auto row = [](const char *name, const QString &r, int d, const QStringList &a, const QString &e) {
            QTest::newRow(name) << r << d << a << e;
        };
        row("year ora", "YEAR", 0, x, "TO_CHAR( T.DATA,'YYYY')");
        row("year ib", "YEAR", 1, x, "extract(YEAR FROM T.DATA)");
        row("year mss", "YEAR", 2, x, "DATEPART(YEAR, T.DATA)");
        row("year pg", "YEAR", 3, x, "TO_CHAR( T.DATA,'YYYY')");
        row("year my", "YEAR", 4, x, "extract(YEAR FROM T.DATA)");
        row("year other", "YEAR", 5, x, "extract(YEAR FROM T.DATA)");
        row("month ora", "MONTH", 0, x, "TO_CHAR( T.DATA,'MM')");
        row("month mss", "MONTH", 2, x, "DATEPART(MONTH, T.DATA)");
        row("month my", "MONTH", 4, x, "EXTRACT(MONTH FROM T.DATA)");
        row("day pg", "DAY", 3, x, "TO_CHAR( T.DATA,'DD')");
        row("day mss", "DAY", 2, x, "DATEPART(DAY, T.DATA)");
        row("day ib", "DAY", 1, x, "EXTRACT(DAY FROM T.DATA)");
        row("trunc ora", "TRUNC", 0, x, "TRUNC(T.DATA)");
        // SQL Server: the integer cast rounds afternoon times to the next day.
        row("trunc mss", "TRUNC", 2, x, "CAST(CAST(T.DATA AS DATE) AS DATETIME)");
        row("trunc pg", "TRUNC", 3, x, "CAST(T.DATA AS DATE)");
        row("lpad ora", "LPAD", 0, {"x", "2", "0"}, "LPAD(x, 2, '0')");
        row("lpad ib", "LPAD", 1, {"x", "2", "0"}, "LPAD(x, 2, '0')"); // Firebird built-in order
        // The '0' is repeated 2-LEN(x) times in front of x, which is cast to text so that +
        // concatenates instead of adding.
        row("lpad mss", "LPAD", 2, {"x", "2", "0"}, "REPLICATE('0',2-LEN(x))+ CAST(x AS VARCHAR)");
        row("lpad pg", "LPAD", 3, {"x", "2", "0"}, "CAST(LPAD(x, 2, '0') as VARCHAR(2))");
        row("lpad other", "LPAD", 5, {"x", "2", "0"}, "LPAD(x, 2, '0')");
        row("substr ora neg", "SUBSTR", 0, {"x", "-3", "2"}, "SUBSTR(x, -3, 2)");
        row("substr mss", "SUBSTR", 2, {"x", "2", "3"}, "SUBSTRING(x, 2, 3)");
        // A negative start is turned into a position from the end. For 'abcdef', LEN is 6, so
        // 6-1+1 = 6 selects the last character.
        row("substr mss last char", "SUBSTR", 2, {"x", "-1", "1"}, "SUBSTRING(x, LEN(x)-1+1, 1)");
        // A start that is not a literal number is passed through unchanged, with no end-relative
        // conversion.
        row("substr mss column start", "SUBSTR", 2, {"x", "T.INI", "1"}, "SUBSTRING(x, T.INI, 1)");
        row("substr ib", "SUBSTR", 1, {"x", "2", "3"}, "SUBSTRING(x FROM 2 FOR 3)");
        row("substr ib last char", "SUBSTR", 1, {"x", "-1", "1"}, "SUBSTRING(x FROM CHAR_LENGTH(x)-1+1 FOR 1)");
        row("substr ib column start", "SUBSTR", 1, {"x", "T.INI", "1"}, "SUBSTRING(x FROM T.INI FOR 1)");
        // PostgreSQL gets the same end-relative rewrite. For 'abcdef', 6-3+1 = 4, and two
        // characters from there give "de". Oracle and MySQL keep -3 as written.
        row("substr pg neg", "SUBSTR", 3, {"x", "-3", "2"}, "SUBSTR(x, LENGTH(x)-3+1, 2)");
        row("substr my neg", "SUBSTR", 4, {"x", "-3", "2"}, "SUBSTR(x, -3, 2)");
        row("substr other", "SUBSTR", 5, {"x", "1", "2"}, "SUBSTRING(x FROM 1 FOR 2)");
        row("nvl ora", "NVL", 0, {"a", "b"}, "NVL(a,b)");
        row("nvl mss", "NVL", 2, {"a", "b"}, "COALESCE(a,b)");
        row("least ora", "LEAST", 0, {"a", "b"}, "LEAST(a,b)");
        row("least pg", "LEAST", 3, {"a", "b"}, "LEAST(a,b)");
        // SQL Server gets a CASE expression, and the trailing space is part of the expected text.
        row("least mss", "LEAST", 2, {"a", "b"}, "CASE WHEN a <= b THEN a ELSE b END ");
        row("instr ora", "INSTR", 0, {"x", "s"}, "INSTR(x,s)");
        // CHARINDEX takes the searched text second, so the arguments are swapped relative to
        // INSTR.
        row("instr mss", "INSTR", 2, {"x", "s"}, "CHARINDEX(s,x)");
        row("instr ib", "INSTR", 1, {"x", "s"}, "POSITION(s IN x)");
        row("instr pg", "INSTR", 3, {"x", "s"}, "POSITION(s IN x)");
        row("instr other", "INSTR", 5, {"x", "s"}, "POSITION(s IN x)");
        row("concat mss", "CONCAT", 2, {}, "+");
        row("concat ora", "CONCAT", 0, {}, "||");
        // No dialect doubles backslashes: values are bound, literals need no escaping.
        row("escapa ora", "ESCAPA", 0, {"C:\\temp"}, "C:\\temp");
        row("escapa pg", "ESCAPA", 3, {"C:\\temp"}, "C:\\temp");
        row("escapa my", "ESCAPA", 4, {"C:\\temp"}, "C:\\temp");
        // Arguments are pasted once: a "%2" inside one stays as it is.
        row("args with percent", "NVL", 3, {"'%2'", "'x'"}, "COALESCE('%2','x')");
    }
    void fragmentText()
    {
        QFETCH(QString, routine);
        QFETCH(int, dialect);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        // The fragment is built from the dialect description alone, with no session.
        QCOMPARE(call(DialetoSQL(CodigoDialeto(dialect)), routine, args), expected);
    }

    void toDateText_data()
    {
        QTest::addColumn<int>("dialect");
        QTest::addColumn<bool>("useFormat");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // Without a session format, Oracle uses month first: Marco (5 March) prints as 03/05/2024.
        QTest::newRow("ora") << 0 << false << "" << "TO_DATE('03/05/2024 13:14:15','MM/DD/YYYY HH24:MI:SS')";
        QTest::newRow("ora dd/mm/yyyy") << 0 << true << "dd/mm/yyyy"
                                        << "TO_DATE('05/03/2024 13:14:15','dd/mm/yyyy HH24:MI:SS')";
        // With the switch off, a stored format is ignored.
        QTest::newRow("ora switch off") << 0 << false << "dd/mm/yyyy"
                                        << "TO_DATE('03/05/2024 13:14:15','MM/DD/YYYY HH24:MI:SS')";
        // A format that is blank after trimming counts as none, and the default is used.
        QTest::newRow("ora blank format") << 0 << true << "  "
                                          << "TO_DATE('03/05/2024 13:14:15','MM/DD/YYYY HH24:MI:SS')";
        // A format that fails FormatoDataValido is dropped for the default, so its quote never
        // reaches the statement.
        QTest::newRow("ora unsafe format") << 0 << true << "DD/MM/YYYY') || X || ('"
                                           << "TO_DATE('03/05/2024 13:14:15','MM/DD/YYYY HH24:MI:SS')";
        QTest::newRow("mss") << 2 << false << "" << "CAST('2024-03-05T13:14:15' AS DATETIME)";
        // SQL Server applies the session format: DD.MM.YY turns Marco into 05.03.24, with the time
        // appended.
        QTest::newRow("mss dd.mm.yy") << 2 << true << "DD.MM.YY" << "CAST('05.03.24 13:14:15' AS DATETIME)";
        QTest::newRow("ib") << 1 << false << "" << "CAST('03/05/2024 13:14:15' AS TIMESTAMP)";
        // InterBase, PostgreSQL and MySQL ignore the format: each keeps one fixed order, whether
        // the switch is on or off.
        QTest::newRow("ib ignores format") << 1 << true << "DD/MM/YYYY" << "CAST('03/05/2024 13:14:15' AS TIMESTAMP)";
        QTest::newRow("pg") << 3 << true << "DD/MM/YYYY" << "CAST('03/05/2024 13:14:15' AS TIMESTAMP)";
        QTest::newRow("my") << 4 << true << "DD/MM/YYYY" << "CAST('2024/03/05 13:14:15' AS DATETIME)";
        QTest::newRow("other") << 5 << false << "" << "CAST('2024-03-05 13:14:15' AS TIMESTAMP)";
    }
    void toDateText()
    {
        QFETCH(int, dialect);
        QFETCH(bool, useFormat);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        // The session overload and the dialect overload that takes the format directly must give
        // the same text.
        QCOMPARE(GetFuncaoTO_DATE(contexto(dialect, useFormat, format), Marco), expected);
        // Given straight to the dialect's literal, the format passes the same checks.
        QCOMPARE(GetFuncaoTO_DATE(DialetoSQL(CodigoDialeto(dialect)), Marco, useFormat ? format : QString()), expected);
    }

    void dateFormatCheck_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("valid");
        // The valid rows use only DD, MM and YY/YYYY, in either case, each once, with separators.
        // Repeated parts, month names, quotes, time parts and the empty text are refused.
        QTest::newRow("DD/MM/YYYY") << "DD/MM/YYYY" << true;
        QTest::newRow("yyyy-mm-dd") << "yyyy-mm-dd" << true;
        QTest::newRow("MM.DD.YY") << "MM.DD.YY" << true;
        QTest::newRow("twice DD") << "DD/DD/YYYY" << false;
        QTest::newRow("names") << "DD/MON/YYYY" << false;
        QTest::newRow("quote") << "DD/MM/YYYY'" << false;
        QTest::newRow("time") << "DD/MM/YYYY HH24" << false;
        QTest::newRow("empty") << "" << false;
    }
    void dateFormatCheck()
    {
        QFETCH(QString, format);
        QFETCH(bool, valid);
        QCOMPARE(FormatoDataValido(format), valid);
    }

    void prefixesAndNameCase()
    {
        // The order of calls matters. Before DefinePrefixosColuna, PostgreSQL already folds names
        // to lower case. Afterwards, the prefixes are set in the dialect's case.
        TContextoSessao pg = ContextoDoDialeto(TCodigoDialeto::PostgreSQL);
        QCOMPARE(AjustaCaixaNome(pg, "OY_SAC"), QString("oy_sac")); // no prefix yet
        DefinePrefixosColuna(pg);
        QCOMPARE(pg.Prefixos.Coluna, QString("coluna"));
        QCOMPARE(pg.Prefixos.Expressao, QString("expres"));
        QCOMPARE(pg.Prefixos.Proporcao, QString("propor"));
        QCOMPARE(AjustaCaixaNome(pg, "COLUNA12"), QString("coluna12"));
        // Passing true switches PostgreSQL to upper-case prefixes, and names are then folded to
        // upper case.
        DefinePrefixosColuna(pg, true); // viewer package
        QCOMPARE(pg.Prefixos.Coluna, QString("COLUNA"));
        QCOMPARE(AjustaCaixaNome(pg, "coluna12"), QString("COLUNA12"));

        TContextoSessao my = ContextoDoDialeto(TCodigoDialeto::MySQL);
        DefinePrefixosColuna(my);
        QCOMPARE(my.Prefixos.Proporcao, QString("PROPOR"));
        // MySQL with no column prefix leaves names exactly as typed, mixed case included.
        my.Prefixos.Coluna.clear();
        QCOMPARE(AjustaCaixaNome(my, "Oy_Sac"), QString("Oy_Sac"));
    }

    void driversAndKinds()
    {
        const QStringList drivers{"QOCI", "QIBASE", "QODBC", "QPSQL", "QMYSQL", ""};
        const QStringList kinds{"Oracle", "InterBase", "SQL Server", "PostgreSQL", "MySQL"};
        // Covers all six numbers. NumeroDialeto must return the same number, because stored
        // numbers are read back through CodigoDialeto.
        for (int d = 0; d <= 5; ++d) {
            QCOMPARE(DriverQtDialeto(CodigoDialeto(d)), drivers[d]);
            QCOMPARE(NumeroDialeto(DialetoSQL(CodigoDialeto(d)).Codigo), d); // stored numbers kept
        }
        for (int d = 0; d < 5; ++d)
            QCOMPARE(DialetoDoTipoBanco(kinds[d]), CodigoDialeto(d));
        // Database kinds are matched with exact case, so the lower-case name falls to Outro.
        QCOMPARE(DialetoDoTipoBanco("postgresql"), TCodigoDialeto::Outro); // compared exactly
        QCOMPARE(QString(DialetoSQL(TCodigoDialeto::SQLServer).DriverOdbc), QString("FreeTDS"));
        // Numbers above and below the known range both map to Outro.
        QCOMPARE(CodigoDialeto(42), TCodigoDialeto::Outro);
        QCOMPARE(CodigoDialeto(-1), TCodigoDialeto::Outro);
        QString erro;
        // Outro has no Qt driver, so the check fails and fills in the error text.
        QVERIFY(!DriverDisponivel(TCodigoDialeto::Outro, &erro));
        QVERIFY(!erro.isEmpty());
        QVERIFY(DriverDisponivel(TCodigoDialeto::PostgreSQL));
        // The Oracle message is checked only where the QOCI plugin is absent. It must name both
        // the database and the plugin.
        if (!QSqlDatabase::isDriverAvailable("QOCI")) { // Debian ships no Oracle plugin
            erro.clear();
            QVERIFY(!DriverDisponivel(TCodigoDialeto::Oracle, &erro));
            QVERIFY(erro.contains("Oracle") && erro.contains("QOCI"));
        }
    }

    void literalsAndIdentifiers_data()
    {
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");
        // A single quote inside text is doubled.
        QTest::newRow("text") << 3 << QVariant("O'Brien") << "'O''Brien'";
        // MySQL gets no backslash doubling either.
        QTest::newRow("backslash kept") << 4 << QVariant("C:\\temp") << "'C:\\temp'";
        QTest::newRow("null") << 3 << QVariant() << "NULL";
        // A null of a known type still prints NULL, not an empty string.
        QTest::newRow("typed null") << 3 << QVariant(QMetaType(QMetaType::QString)) << "NULL";
        QTest::newRow("int") << 1 << QVariant(-42) << "-42";
        QTest::newRow("double") << 1 << QVariant(1234.5) << "1234.5";
        // true prints as 1.
        QTest::newRow("bool") << 4 << QVariant(true) << "1";
        // A date without a time goes through the same Oracle TO_DATE, at midnight.
        QTest::newRow("date ora") << 0 << QVariant(QDate(2024, 12, 25))
                                  << "TO_DATE('12/25/2024 00:00:00','MM/DD/YYYY HH24:MI:SS')";
        QTest::newRow("datetime my") << 4 << QVariant(Marco) << "CAST('2024/03/05 13:14:15' AS DATETIME)";
    }
    void literalsAndIdentifiers()
    {
        QFETCH(int, dialect);
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        QCOMPARE(LiteralValorSQL(DialetoSQL(CodigoDialeto(dialect)), value), literal);
        // The dialect overload and the session overload must agree.
        QCOMPARE(LiteralValorSQL(contexto(dialect), value), literal);
    }

    void identifiers()
    {
        // Names made of letters, digits, $, # and dots stay bare. A space, a quote character or a
        // leading digit forces quoting in the dialect's own style. The closing quote character is
        // doubled inside: a"b becomes "a""b", ] becomes ]], and ` becomes ``.
        QCOMPARE(IdentificadorSQL(DialetoSQL(TCodigoDialeto::PostgreSQL), "CLI.NOME"), QString("CLI.NOME"));
        QCOMPARE(IdentificadorSQL(DialetoSQL(TCodigoDialeto::Oracle), "OX$1#"), QString("OX$1#"));
        QCOMPARE(IdentificadorSQL(DialetoSQL(TCodigoDialeto::PostgreSQL), "Valor Total"), QString("\"Valor Total\""));
        QCOMPARE(IdentificadorSQL(DialetoSQL(TCodigoDialeto::InterBase), "a\"b"), QString("\"a\"\"b\""));
        QCOMPARE(IdentificadorSQL(DialetoSQL(TCodigoDialeto::SQLServer), "x]; DROP"), QString("[x]]; DROP]"));
        QCOMPARE(IdentificadorSQL(DialetoSQL(TCodigoDialeto::MySQL), "a`b"), QString("`a``b`"));
        QCOMPARE(IdentificadorSQL(DialetoSQL(TCodigoDialeto::MySQL), "1X"), QString("`1X`"));
    }

    // ---- the fragments on the real servers ----

    void onServers_data()
    {
        QTest::addColumn<int>("server");
        // One row per server known to the test helper.
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void onServers()
    {
        QFETCH(int, server);
        const Server s = Server(server);
        // Each server gets its own connection name. The inner braces close db and every query
        // before removeDatabase runs, since Qt warns when a connection in use is removed.
        const QString conn = QStringLiteral("dialeto_") + QString::number(server);
        {
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, conn);
            const TCodigoDialeto dialect = ombrix::test::dialectCode(s);
            TContextoSessao sessao = ContextoDoDialeto(dialect);
            const TDialetoSQL &d = sessao.dialeto();
            QCOMPARE(DriverQtDialeto(dialect), db.driverName());
            // Firebird needs a FROM clause, and RDB$DATABASE is its one-row system table.
            const QString from = s == Server::Firebird ? QStringLiteral(" FROM RDB$DATABASE") : QString();

            QSqlQuery q(db);
            // A day-first DateStyle makes any date literal that relies on the server's default
            // order fail.
            if (s == Server::PostgreSQL) // as on a server installed with a day-first locale
                QVERIFY2(q.exec("SET DateStyle TO 'ISO, DMY'"), qPrintable(q.lastError().text()));
            // Every session statement of the dialect must succeed before any fragment runs.
            for (const QString &c : ComandosSessao(dialect))
                QVERIFY2(q.exec(c), qPrintable(q.lastError().text()));

            // Wraps an expression in SELECT ... AS V and returns the first column of the first
            // row. On failure it logs the expression and the server error, then returns a marker
            // text that no later comparison accepts.
            auto value = [&](const QString &expr) -> QVariant {
                QSqlQuery v(db);
                if (!v.exec(QStringLiteral("SELECT ") + expr + QStringLiteral(" AS V") + from) || !v.next()) {
                    qWarning("%s: %s", qPrintable(expr), qPrintable(v.lastError().text()));
                    return QStringLiteral("<erro>");
                }
                return v.value(0);
            };

            // A date-time and a text to work on, written by the fragment under test.
            const QString ts = GetFuncaoTO_DATE(sessao, Marco);
            // The generated date-time must read back exactly, seconds included.
            QCOMPARE(value(ts).toDateTime(), Marco);
            TContextoSessao comFormato;
            comFormato.DefineConexao(dialect, true, QStringLiteral("DD/MM/YYYY")); // these servers keep their own order
            QCOMPARE(value(GetFuncaoTO_DATE(comFormato, Marco)).toDateTime(), Marco);
            // Day 25 cannot be a month, so a day-month swap here fails on the server instead of
            // giving a wrong date.
            QCOMPARE(value(GetFuncaoTO_DATE(comFormato, QDateTime(QDate(2024, 12, 25), QTime(23, 59, 59)))).toDateTime(),
                     QDateTime(QDate(2024, 12, 25), QTime(23, 59, 59)));
            const QString txt = QStringLiteral("'abcdef'");

            // The date fragment is nested inside the other fragments, so each must accept an
            // expression as its argument.
            QCOMPARE(value(GetFuncaoYEAR(d, ts)).toInt(), 2024);
            QCOMPARE(value(GetFuncaoMONTH(d, ts)).toInt(), 3);
            QCOMPARE(value(GetFuncaoDAY(d, ts)).toInt(), 5);
            QCOMPARE(value(GetFuncaoTRUNC(d, ts)).toDate(), QDate(2024, 3, 5));
            // TRUNC must also clear the time, not only keep the right date.
            QCOMPARE(QTime(value(GetFuncaoTRUNC(d, ts)).toDateTime().time()), QTime(0, 0));
            // The statement builder pads day and month numbers.
            QCOMPARE(value("CAST(" + GetFuncaoLPAD(d, GetFuncaoDAY(d, ts), "2", "0") + " AS VARCHAR(2))").toString(),
                     QString("05"));
            // '7' padded to three characters with '0' gives "007".
            QCOMPARE(value(GetFuncaoLPAD(d, "'7'", "3", "0")).toString(), QString("007"));
            QCOMPARE(value(GetFuncaoSUBSTR(d, txt, "2", "3")).toString(), QString("bcd"));
            // Three from the end of 'abcdef' is 'd', and two characters from there give "de".
            QCOMPARE(value(GetFuncaoSUBSTR(d, txt, "-3", "2")).toString(), QString("de"));
            QCOMPARE(value(GetFuncaoSUBSTR(d, txt, "-1", "1")).toString(), QString("f"));
            // The NULL is cast to a type so that every server accepts it inside NVL.
            QCOMPARE(value(GetFuncaoNVL(d, "CAST(NULL AS VARCHAR(5))", "'z'")).toString(), QString("z"));
            QCOMPARE(value(GetFuncaoNVL(d, "CAST('a' AS VARCHAR(5))", "'z'")).toString(), QString("a"));
            QCOMPARE(value(GetFuncaoLEAST(d, "3", "7")).toInt(), 3);
            QCOMPARE(value(GetFuncaoLEAST(d, "9", "2")).toInt(), 2);
            QCOMPARE(value(GetFuncaoINSTR(d, txt, "'cd'")).toInt(), 3);
            // A text that is not found gives 0 on every server.
            QCOMPARE(value(GetFuncaoINSTR(d, txt, "'zz'")).toInt(), 0);
            // The operator is used twice in a row, so it must chain.
            QCOMPARE(value("'a' " + GetOperadorConcat(d) + " 'b' " + GetOperadorConcat(d) + " 'c'").toString(),
                     QString("abc"));

            // Literals and names written out read back unchanged.
            const QString tricky = QStringLiteral("O'Brien C:\\temp\\novo %_ \"x\" ação");
            // (Qt's Firebird driver pads CHAR values of a UTF-8 connection to their byte
            // length, and a literal is CHAR there: read it as VARCHAR.)
            QCOMPARE(value("CAST(" + LiteralTextoSQL(tricky) + " AS VARCHAR(100))").toString(), tricky);
            // A double literal must read back exactly, with no change from locale or rounding.
            QCOMPARE(value(LiteralValorSQL(sessao, QVariant(1234.5))).toDouble(), 1234.5);
            QSqlQuery n(db);
            // A quoted name with a space must become the result column's name unchanged.
            QVERIFY2(n.exec("SELECT 1 AS " + IdentificadorSQL(d, "Valor Total") + from), qPrintable(n.lastError().text()));
            QCOMPARE(n.record().fieldName(0), QString("Valor Total"));
        }
        // Runs after the block, when nothing holds the connection any more.
        QSqlDatabase::removeDatabase(conn);
    }

    // Exact numbers: the plain form of a typed text, their exact order, and the text that
    // a statement shows for one.
    void numeroExato_data()
    {
        // An empty forma means NumeroSQL must return nothing for the text.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("forma"); // empty: no number
        QTest::addColumn<int>("inteiros");
        QTest::addColumn<int>("decimais");
        // Blanks and trailing decimal zeros are dropped: " 4344.20 " gives 4344.2, with 4 integer
        // digits and 1 decimal.
        QTest::newRow("decimal") << " 4344.20 " << "4344.2" << 4 << 1;
        QTest::newRow("sinal e zeros") << "+007.050" << "7.05" << 1 << 2;
        // Negative zero loses its sign and all decimals, and counts 0 integer digits.
        QTest::newRow("menos zero") << "-0.00" << "0" << 0 << 0;
        // A leading zero is added to the text but is not counted: -.5 gives -0.5, with 0 integer
        // digits.
        QTest::newRow("só decimais") << "-.5" << "-0.5" << 0 << 1;
        QTest::newRow("ponto no fim") << "12." << "12" << 2 << 0;
        // 23 digits, beyond any built-in integer type, are kept whole as text.
        QTest::newRow("grande") << "99999999999999999999999" << "99999999999999999999999" << 23 << 0;
        // Commas, exponents, a lone point and a second point are all refused.
        QTest::newRow("vírgula") << "1,5" << "" << 0 << 0;
        QTest::newRow("expoente") << "1e5" << "" << 0 << 0;
        QTest::newRow("só o ponto") << "." << "" << 0 << 0;
        QTest::newRow("dois pontos") << "1.2.3" << "" << 0 << 0;
    }
    void numeroExato()
    {
        QFETCH(QString, texto);
        QFETCH(QString, forma);
        const std::optional<TNumeroSQL> n = NumeroSQL(texto);
        QCOMPARE(n.has_value(), !forma.isEmpty());
        if (!n)
            return;
        QCOMPARE(n->Texto, forma);
        QTEST(n->DigitosInteiros(), "inteiros");
        QTEST(n->Decimais(), "decimais");
        // For PostgreSQL, the number's plain text is written as a quoted literal.
        QCOMPARE(LiteralSQL(DialetoSQL(TCodigoDialeto::PostgreSQL), QVariant::fromValue(*n)), "'" + forma + "'");
    }
    void numerosEmOrdem()
    {
        // Listed in ascending order. A double cannot tell 10 from 10.000000000000000001 apart, so
        // the order must come from the text.
        const QStringList crescentes{"-100", "-99.999", "-0.5", "0", "0.000000000000000001", "0.5", "9.99",
                                     "10", "10.000000000000000001", "12345678901234567890.5"};
        for (qsizetype i = 0; i < crescentes.size(); ++i)
            for (qsizetype k = 0; k < crescentes.size(); ++k) {
                // Every ordered pair is compared, each value with itself included. The expected
                // sign comes from the two indexes.
                const int r = ComparaNumerosSQL(*NumeroSQL(crescentes[i]), *NumeroSQL(crescentes[k]));
                QVERIFY2(r == (i < k ? -1 : i > k ? 1 : 0), qPrintable(crescentes[i] + " / " + crescentes[k]));
            }
    }
};

QTEST_GUILESS_MAIN(TstDialeto)
#include "tst_dialeto.moc"
