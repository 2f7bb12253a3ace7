/*
 * Tests that fill a Dataset from SQL results on PostgreSQL, MariaDB, Firebird and SQLite. They
 * check exact decimals, field kinds and names, which fetch path openQuery reports through its
 * FetchPath out-parameter, rows handed over in RowBatches, and server messages when a statement
 * fails or is cancelled from another session. WorkerRead runs one read on its own connection and
 * thread and publishes that connection's session id, so the main thread can cancel the statement
 * through it. describe, cell, rowTexts and readThrough turn fields and cells into strings, so two
 * ways of reading the same statement can be compared line by line. Tests that need a server skip
 * when OMBRIX_OPEN_SERVER_OR_SKIP cannot open one.
 */
#include "platform/dataset/sqlfill.h"
#include "tests/common/testdb.h"
#include "tests/common/trava.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

using namespace ombrix::dataset;
using ombrix::test::Server;

// Registers Server as a metatype, which QTest::addColumn<Server> and QFETCH need for data columns
// of this type.
Q_DECLARE_METATYPE(ombrix::test::Server)

namespace {

// A read on a connection of its own, on a thread of its own: its session id once connected,
// then the rows read or the error, and done at its end.
struct WorkerRead {
    // Stays 0 until the worker's connection reports its id. It is atomic because the worker thread
    // writes it while the main thread polls it.
    std::atomic<qint64> session{0};
    // Set as the thread's very last step, after the connection is removed. The main thread polls
    // it and then reads error, rows and used.
    std::atomic<bool> done{false};
    // error, rows and used are plain fields written only by the worker. Read them only after done
    // is seen or the thread is joined.
    QString error;
    int rows = -1;
    // Stays Driver when openQuery is never reached, for example when the connection does not open.
    FetchPath used = FetchPath::Driver;
    std::thread thread;

    // Joining here keeps the lambda's captured this from outliving the object when a test leaves
    // early.
    ~WorkerRead()
    {
        if (thread.joinable()) thread.join();
    }
    void start(Server server, const QString &sql, const QVariantList &binds)
    {
        // server, sql and binds are captured by copy, so the caller's arguments need not outlive
        // start().
        thread = std::thread([this, server, sql, binds] {
            const QString name = QStringLiteral("sqlfill_worker");
            {
                QString err;
                // err is not checked here. A failed open shows as w not open: session stays 0 and
                // rows is the empty dataset's count.
                QSqlDatabase w = ombrix::test::openServer(server, name, &err);
                QSqlQuery id(w);
                // The id is the one pg_cancel_backend and KILL QUERY take later. Only PostgreSQL
                // has its own query; every other server gets the CONNECTION_ID() statement.
                if (id.exec(server == Server::PostgreSQL ? "SELECT pg_backend_pid()" : "SELECT CONNECTION_ID()")
                    && id.next())
                    session = id.value(0).toLongLong();
                // Releases the id query's result before openQuery uses the same connection.
                id.finish();
                Dataset ds;
                try {
                    // The last argument reports which path the read took. The callers check that
                    // it is the client library.
                    if (w.isOpen()) openQuery(ds, w, sql, binds, false, &used);
                    rows = ds.rowCount();
                } catch (const DatasetError &e) {
                    // The message is kept as text for the main thread, which expects it to contain
                    // the cancel code or wording.
                    error = e.mensagem();
                }
            }
            QSqlDatabase::removeDatabase(name);
            // Written after removeDatabase, so a done reader also knows the worker's connection is
            // gone.
            done = true;
        });
    }
};
QString statementFor(Server s)
{
    switch (s) {
    case Server::PostgreSQL:
        return "SELECT CAST('12345678901234.5678' AS NUMERIC(18,4)) AS N1,"
               " CAST('-123456789012345678901234.123456789' AS NUMERIC(40,9)) AS N2,"
               " CAST('0.1' AS NUMERIC) AS N3, CAST(0.1 AS DOUBLE PRECISION) AS F,"
               " CAST('2024-02-29' AS DATE) AS D, CAST('2024-02-29 13:14:15' AS TIMESTAMP) AS T,"
               " CAST('abc' AS VARCHAR(20)) AS S, CAST(9007199254740993 AS BIGINT) AS L,"
               " CAST(NULL AS NUMERIC(10,2)) AS NN, CAST(7 AS INTEGER) AS I";
    case Server::MariaDB:
        return "SELECT CAST('12345678901234.5678' AS DECIMAL(18,4)) AS N1,"
               " CAST('-123456789012345678901234.123456789' AS DECIMAL(40,9)) AS N2,"
               " CAST('0.1' AS DECIMAL(10,1)) AS N3, CAST(0.1 AS DOUBLE) AS F,"
               " CAST('2024-02-29' AS DATE) AS D, CAST('2024-02-29 13:14:15' AS DATETIME) AS T,"
               " CAST('abc' AS CHAR(20)) AS S, CAST(9007199254740993 AS SIGNED) AS L,"
               " CAST(NULL AS DECIMAL(10,2)) AS NN, CAST(7 AS INTEGER) AS I";
    case Server::Firebird:
        // Qt's InterBase driver turns scaled integers into doubles before it gives their
        // text, so Firebird values are exact up to 15 significant digits only
        return "SELECT CAST('1234567890.1234' AS NUMERIC(18,4)) AS N1,"
               " CAST('-123456789.345678' AS NUMERIC(18,6)) AS N2,"
               " CAST('0.1' AS NUMERIC(9,1)) AS N3, CAST(0.1 AS DOUBLE PRECISION) AS F,"
               " CAST('2024-02-29' AS DATE) AS D, CAST('2024-02-29 13:14:15' AS TIMESTAMP) AS T,"
               " CAST('abc' AS VARCHAR(20)) AS S, CAST(9007199254740993 AS BIGINT) AS L,"
               " CAST(NULL AS NUMERIC(10,2)) AS NN, CAST(7 AS INTEGER) AS I FROM RDB$DATABASE";
    }
    // Reached only for a Server value outside the three cases, and gives an empty statement.
    return {};
}
} // namespace

class TstSqlFill : public QObject {
    Q_OBJECT
private slots:
    void serverValuesKeepPrecision_data();
    void serverValuesKeepPrecision();
    void sqliteQueryAndKeptFields();
    void failingStatementReportsServerMessage();
    void firebirdTextBlobsAreMemos();
    void firebirdRowsInBatches();
    void postgresValuesAsTheDriverGivesThem_data();
    void postgresValuesAsTheDriverGivesThem();
    void clientLibraryReadsAsTheDriver_data();
    void clientLibraryReadsAsTheDriver();
    void clientLibraryReportsServerErrors_data();
    void clientLibraryReportsServerErrors();
    void postgresBinaryReadsAsTheText_data();
    void postgresBinaryReadsAsTheText();
    void cancelStopsTheClientLibraryRead_data();
    void cancelStopsTheClientLibraryRead();
    void cancelWhilePreparingEndsTheRead_data();
    void leavingEarlyStopsTheStatement_data();
    void leavingEarlyStopsTheStatement();
    void cancelWhilePreparingEndsTheRead();
};

// Each server's expected exact texts for N1 and N2. Firebird's are shorter, matching the smaller
// values its statement casts.
void TstSqlFill::serverValuesKeepPrecision_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("n1");
    QTest::addColumn<QString>("n2");
    for (Server s : ombrix::test::allServers()) {
        bool fb = s == Server::Firebird;
        QTest::newRow(qPrintable(ombrix::test::serverName(s)))
            << s << (fb ? QStringLiteral("1234567890.1234") : QStringLiteral("12345678901234.5678"))
            << (fb ? QStringLiteral("-123456789.345678") : QStringLiteral("-123456789012345678901234.123456789"));
    }
}

void TstSqlFill::serverValuesKeepPrecision()
{
    QFETCH(Server, server);
    QFETCH(QString, n1);
    QFETCH(QString, n2);
    // Opens a connection named db for the server or skips this row.
    OMBRIX_OPEN_SERVER_OR_SKIP(db, server, "sqlfill");
    Dataset ds;
    openQuery(ds, db, statementFor(server));
    QVERIFY(ds.isActive());
    QCOMPARE(ds.recordCount(), 1);
    QStringList names;
    // Names are upper-cased before comparing, because PostgreSQL folds unquoted aliases to lower
    // case.
    for (int f = 0; f < ds.fieldCount(); ++f) names << ds.field(f).name.toUpper();
    QCOMPARE(names, QStringList({"N1", "N2", "N3", "F", "D", "T", "S", "L", "NN", "I"}));
    auto f = [&](const char *n) { return ds.fieldIndex(QString::fromLatin1(n)); };
    QVERIFY(isDecimalKind(ds.field(f("N1")).kind));
    // Compared as decimal text, so every digit is checked rather than a double's approximation.
    QCOMPARE(ds.decimalText(0, f("N1")), n1);
    QCOMPARE(ds.decimalText(0, f("N2")), n2);
    // Only the prefix is checked, because N3's scale differs per server: unscaled NUMERIC on
    // PostgreSQL, scale 1 elsewhere.
    QVERIFY(ds.decimalText(0, f("N3")).startsWith("0.1"));
    QCOMPARE(ds.field(f("F")).kind, FieldKind::Float);
    QCOMPARE(ds.value(0, f("F")).toDouble(), 0.1);
    QCOMPARE(ds.field(f("D")).kind, FieldKind::Date);
    QCOMPARE(ds.value(0, f("D")).toDate(), QDate(2024, 2, 29));
    QCOMPARE(ds.value(0, f("T")).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
    QCOMPARE(ds.value(0, f("S")).toString().trimmed(), QStringLiteral("abc"));
    QCOMPARE(ds.field(f("L")).kind, FieldKind::LargeInt);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. The value comes back exact only if
    // the LargeInt column keeps it as an integer.
    QCOMPARE(ds.value(0, f("L")).toLongLong(), 9007199254740993LL);
    QVERIFY(ds.isNull(0, f("NN")));
    QVERIFY(isIntegerKind(ds.field(f("I")).kind));
    // the maintained sum of the exact column stays exact
    ds.addAggregate("Agg_N1", "SUM(N1)");
    // With one row, the maintained SUM equals N1 itself, compared here as doubles.
    QCOMPARE(ds.aggregateValue("Agg_N1").toDouble(), n1.toDouble());
}

void TstSqlFill::sqliteQueryAndKeptFields()
{
    // An in-memory SQLite database needs no server, so this test always runs.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sqlfill_lite");
    db.setDatabaseName(":memory:");
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec("CREATE TABLE T (COD INTEGER, NOME VARCHAR(10), VALOR REAL)"));
    QVERIFY(q.exec("INSERT INTO T VALUES (1, 'um', 1.5), (2, 'dois', NULL), (3, NULL, 3.25)"));
    Dataset ds;
    // The bind 2 keeps COD 2 and 3, giving two records.
    openQuery(ds, db, "SELECT COD, NOME, VALOR FROM T WHERE COD >= ? ORDER BY COD", {2});
    QCOMPARE(ds.recordCount(), 2);
    // fieldValue reads the current record, here the first: COD 2, "dois".
    QCOMPARE(ds.fieldValue("NOME").toString(), QStringLiteral("dois"));
    // a second open keeps the fields (with their display settings and calculated fields)
    ds.field(0).displayLabel = "Código";
    Field c("EXPRES1", FieldKind::Integer);
    c.calculated = true;
    // The calculator gets the dataset and the row: for COD 3 it gives 30.
    c.calculator = [](const Dataset &d, int row) { return QVariant(d.value(row, "COD").toInt() * 10); };
    ds.addField(c);
    // The final true keeps the existing fields. NOME is not selected this time, so it stays a
    // field with null cells, and EXPRES1 is computed for each of the three rows.
    openQuery(ds, db, "SELECT COD, VALOR FROM T", {}, true);
    QCOMPARE(ds.recordCount(), 3);
    QCOMPARE(ds.field(0).displayLabel, QStringLiteral("Código"));
    QVERIFY(ds.isNull(0, ds.fieldIndex("NOME")));
    QCOMPARE(ds.value(2, "EXPRES1").toInt(), 30);
}

void TstSqlFill::failingStatementReportsServerMessage()
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sqlfill_bad");
    db.setDatabaseName(":memory:");
    QVERIFY(db.open());
    Dataset ds;
    try {
        // The table does not exist, so openQuery must throw. QFAIL fires only if it returns.
        openQuery(ds, db, "SELECT * FROM NAOEXISTE");
        QFAIL("aceitou uma consulta inválida");
    } catch (const DatasetError &e) {
        // The server's own text is expected to name the missing table.
        QVERIFY2(e.mensagem().contains("NAOEXISTE"), qPrintable(e.mensagem()));
    }
}


// Firebird hands text BLOBs over as bytes: they become memos, binary ones stay BLOBs.
void TstSqlFill::firebirdTextBlobsAreMemos()
{
    // Firebird only: skipped when no Firebird server opens.
    OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::Firebird, "sqlfillblob");
    Dataset ds;
    openQuery(ds, db,
              "SELECT CAST('Observação' AS BLOB SUB_TYPE TEXT) AS TXT, CAST(NULL AS BLOB SUB_TYPE TEXT) AS VAZIO,"
              " CAST(x'00FFD8' AS BLOB SUB_TYPE BINARY) AS BIN FROM RDB$DATABASE");
    // A text BLOB becomes a Memo even when its only value is null (VAZIO). The binary one stays a
    // Blob with its bytes as given.
    QCOMPARE(ds.field(0).kind, FieldKind::Memo);
    QCOMPARE(ds.value(0, 0).toString(), QStringLiteral("Observação"));
    QCOMPARE(ds.field(1).kind, FieldKind::Memo);
    QVERIFY(ds.isNull(0, 1));
    QCOMPARE(ds.field(2).kind, FieldKind::Blob);
    // The QByteArray is built with an explicit length of 3, because its first byte is zero.
    QCOMPARE(ds.value(0, 2).toByteArray(), QByteArray("\x00\xFF\xD8", 3));

    // Text widths are characters, not the UTF-8 bytes the driver reports: a domain
    // description (VARCHAR(254)) is a text, not a memo.
    Dataset larguras;
    openQuery(larguras, db,
              "SELECT CAST('Ativo' AS VARCHAR(254)) AS DESCR, CAST('A' AS CHAR(1)) AS COD FROM RDB$DATABASE");
    // The 254 compared is the declared width in characters, so a multi-byte width reported by the
    // driver must not turn the column into a memo.
    QCOMPARE(larguras.field(0).kind, FieldKind::String);
    QCOMPARE(larguras.field(0).size, 254);
    QCOMPARE(larguras.field(1).size, 1);
}

// PostgreSQL values are read from the result's texts: each one must land in the column as
// the driver's own value put into a column of the same field would.
void TstSqlFill::postgresValuesAsTheDriverGivesThem_data()
{
    // Each expression is its own data row, named by the expression text.
    QTest::addColumn<QString>("expression");
    for (const char *e : {"CAST(-32768 AS SMALLINT)", "-2147483648", "CAST(-9223372036854775808 AS BIGINT)",
                          "CAST(9223372036854775807 AS BIGINT)", "CAST('-0.05' AS NUMERIC(12,2))",
                          "CAST('123.4500' AS NUMERIC)", "CAST('1e-20' AS NUMERIC)",
                          "CAST('São 😀 ''x'' \\ ^' AS TEXT)",
                          "convert_from('\\xefbbbf626f6d'::bytea, 'UTF8')", "CAST('ab' AS CHAR(4))",
                          "CAST('' AS VARCHAR(5))", "CAST('0999-01-02' AS DATE)", "CAST('0044-03-15 BC' AS DATE)",
                          "CAST('2024-02-29 23:59:58' AS TIMESTAMP)", "CAST('2024-02-29 23:59:58.1236' AS TIMESTAMP)",
                          "CAST('2024-02-29 23:59:58+03' AS TIMESTAMPTZ)", "CAST(NULL AS TIMESTAMP)",
                          "CAST(NULL AS TEXT)", "CAST(NULL AS INTEGER)"})
        QTest::newRow(e) << QString::fromUtf8(e);
}

void TstSqlFill::postgresValuesAsTheDriverGivesThem()
{
    QFETCH(QString, expression);
    OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, "sqlfill_pg");
    // generate_series(1, 2) gives two identical rows, and both must match the same expected cell.
    const QString sql = QStringLiteral("SELECT %1 AS V FROM generate_series(1, 2)").arg(expression);
    Dataset ds;
    openQuery(ds, db, sql);
    QCOMPARE(ds.rowCount(), 2);

    QSqlQuery q(db);
    // HighPrecision makes the driver return numerics as strings, so the expected value keeps every
    // digit.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.setForwardOnly(true);
    QVERIFY2(q.exec(sql) && q.next(), qPrintable(q.lastError().text()));
    // The kind the driver's field maps to must equal the kind openQuery chose.
    const Field f = fieldFromSql(q.record().field(0), QStringLiteral("QPSQL"));
    QCOMPARE(ds.field(0).kind, f.kind);
    // A one-cell Column of the same kind, size and decimals gets the driver's value. err carries
    // the reason if the column refuses it.
    Column expected(f.kind, f.size, f.decimals);
    expected.appendNull();
    QString err;
    QVERIFY2(expected.set(0, q.value(0), &err), qPrintable(err));
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(ds.isNull(r, 0), expected.isNull(0));
        // Decimal kinds are compared by exact text. Every other kind, and null decimals, are
        // compared by QVariant.
        if (isDecimalKind(f.kind) && !expected.isNull(0))
            QCOMPARE(ds.decimalText(r, 0), expected.decimalText(0));
        else
            QCOMPARE(ds.value(r, 0), expected.get(0));
    }
}

// The statements of a server read through its client library (openQuery without binds)
// and through the Qt driver (the same statement executed by QSqlQuery, then loaded):
// the same fields and the same values, and the path that was expected.
namespace {
// One statement to read both ways. path is the fetch path openQuery is expected to report, and
// binds are the positional values, empty by default.
struct Case {
    Server server;
    const char *name;
    const char *sql;
    FetchPath path = FetchPath::ClientLibrary;
    QVariantList binds = {};
};

// MariaDB's column types come from a table (expressions have few of them).
const char *kMyTable =
    "CREATE TEMPORARY TABLE tipos (ti TINYINT, si SMALLINT UNSIGNED, mi MEDIUMINT, i INT, bi BIGINT,"
    " ubi BIGINT UNSIGNED, yr YEAR, dc DECIMAL(12,2), dbig DECIMAL(40,9), f FLOAT, d DOUBLE, vc VARCHAR(40),"
    " ch CHAR(4), tx TEXT, vb VARCHAR(10) COLLATE utf8mb4_bin, tb TEXT COLLATE utf8mb4_bin, bl BLOB,"
    " vbin VARBINARY(8), dt DATE, dtm DATETIME, dtm4 DATETIME(4), tm TIME, bo BOOLEAN, en ENUM('a','b'),"
    " bt BIT(3), tm3 TIME(3)) DEFAULT CHARSET=utf8mb4";
// Three rows: extremes and special texts, then the opposite bounds and empty values, then all
// nulls.
const char *kMyRows =
    "INSERT INTO tipos VALUES"
    " (-128, 65535, -8388608, -2147483648, -9223372036854775808, 18446744073709551615, 2024, -0.05,"
    "  -123456789012345678901234.123456789, 1.1, 0.1, 'São 😀 ''x''\\t\\n\\\\ ^', 'ab', 'linha\\r\\nnova', 'Bin',"
    "  'Observação', x'00FFD8', x'0061', '0999-01-02', '2024-02-29 23:59:58', '2024-02-29 23:59:58.1236',"
    "  '-838:00:00', TRUE, 'b', b'101', '13:14:15.123'),"
    " (127, 0, 8388607, 2147483647, 9223372036854775807, 0, 1901, 1234567890.12, 0, -3.4e38, 1e300, '', '',"
    "  '', '', '', '', '', '2024-12-31', '1000-01-01 00:00:00', '9999-12-31 23:59:59.9999', '00:00:00', FALSE,"
    "  'a', b'0', '00:00:00'),"
    " (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
    "  NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)";

QList<Case> cases()
{
    const Server pg = Server::PostgreSQL, my = Server::MariaDB;
    // Substituted for %1 in every PostgreSQL statement, giving three rows with k from 1 to 3.
    const char *pgRows = "FROM (VALUES (1), (2), (3)) v(k)";
    // Statements, flags and values inside the SQL strings are test data, read the same way by both
    // paths.
    QList<Case> c = {
        {pg, "inteiros", "SELECT CAST(-32768 AS SMALLINT) AS a, -2147483648 AS b, CAST(k AS BIGINT) * 9223372036854775807"
                         " AS c, CAST(NULL AS INTEGER) AS d FROM (VALUES (1), (-1)) v(k)"},
        {pg, "numeric", "SELECT CAST(k * -0.05 AS NUMERIC(12,2)) AS a, CAST('123.4500' AS NUMERIC) AS b,"
                        " CAST('1e-20' AS NUMERIC) AS c, CAST('-123456789012345678901234.123456789' AS NUMERIC(40,9)) * k"
                        " AS d, CAST(NULL AS NUMERIC(10,2)) AS e FROM (VALUES (1), (2)) v(k)"},
        {pg, "float", "SELECT CAST(0.1 AS DOUBLE PRECISION) * k AS a, CAST(1.1 AS REAL) AS b, CAST(1e300 AS DOUBLE"
                      " PRECISION) AS c, CAST(CASE k WHEN 1 THEN 'NaN' WHEN 2 THEN 'Infinity' ELSE '-Infinity' END AS"
                      " DOUBLE PRECISION) AS d %1"},
        {pg, "textos", "SELECT CAST('São 😀 ''x'' \\ ^' AS TEXT) AS a, E'tab\\there\\nnova\\r\\\\fim\\b\\f\\v' AS b,"
                       " CAST('ab' AS CHAR(4)) AS c, CAST('' AS VARCHAR(5)) AS d, CAST(NULL AS TEXT) AS e,"
                       " convert_from('\\xefbbbf626f6d'::bytea, 'UTF8') AS f, CAST('\\N' AS TEXT) AS g %1"},
        {pg, "datas", "SELECT CAST('0999-01-02' AS DATE) AS a, CAST('0044-03-15 BC' AS DATE) AS b,"
                      " CAST(NULL AS DATE) AS c %1"},
        {pg, "momentos", "SELECT CAST('2024-02-29 23:59:58' AS TIMESTAMP) AS a,"
                         " CAST('2024-02-29 23:59:58.1236' AS TIMESTAMP) AS b, CAST('2024-02-29 23:59:58.1235' AS"
                         " TIMESTAMP) AS c, CAST('2024-12-31 23:59:59.9996' AS TIMESTAMP) AS d,"
                         " CAST('0044-03-15 10:00:00 BC' AS TIMESTAMP) AS e %1"},
        {pg, "horas", "SELECT CAST('13:14:15.5' AS TIME) AS a, CAST('13:14:15' AS TIME) AS b,"
                      " CAST('10:00:00.0004' AS TIME) AS c %1"},
        {pg, "logicos", "SELECT k = 1 AS a, CAST(NULL AS BOOLEAN) AS b %1"},
        {pg, "nomes repetidos", "SELECT 1 AS x, 'a' AS x, k AS x %1"},
        {pg, "sem linhas", "SELECT k AS a, CAST(k AS TEXT) AS b %1 WHERE k < 0"},
        {pg, "ponto e virgula", "SELECT k AS a %1 ;\n"},
        {pg, "comentario no fim", "SELECT k AS a %1 -- fim"},
        {pg, "com valores", "SELECT k AS a, CAST(? AS TEXT) AS b, ? + k AS c %1 WHERE k >= ?", FetchPath::ClientLibrary,
         {QStringLiteral("São '?' \\ x"), 10, 2}},
        {pg, "valores de cada tipo", "SELECT '?' AS a, k AS \"b?\", CAST(? AS INTEGER) AS d, CAST(? AS DATE) AS e,"
                                     " CAST(? AS TIMESTAMP) AS f, CAST(? AS BOOLEAN) AS g, CAST(? AS NUMERIC(12,2)) AS h,"
                                     " CAST(? AS TEXT) AS i, CAST(? AS BIGINT) AS j %1",
         FetchPath::ClientLibrary,
         {7, QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 120)), true, 12.5, QVariant(),
          Q_INT64_C(-9223372036854775807)}},
        {pg, "valores que parecem SQL", "SELECT CAST(? AS TEXT) AS a, CAST(? AS VARCHAR(3)) AS b, CAST(? AS CHAR(2)) AS c"
                                        " %1 WHERE CAST(? AS TEXT) <> '' AND k <> ?",
         FetchPath::ClientLibrary,
         {QStringLiteral("x'); DROP TABLE t; --"), QStringLiteral("São \\' \\x41 $$ \"?\" \t"), QStringLiteral("a\\"),
          QStringLiteral("E'\\''"), 2}},
        {pg, "valores em lista e limite", "SELECT k AS a %1 WHERE k IN (?, ?) AND -(k + ?) < 0 ORDER BY k LIMIT ?",
         FetchPath::ClientLibrary, {1, 3, 5, Q_INT64_C(1)}},
        {pg, "valor de um tipo sem constante", "SELECT k AS a %1 WHERE ? < CAST('2 days' AS INTERVAL) * k",
         FetchPath::ClientLibrary, {QStringLiteral("3 days")}},
        // PostgreSQL never goes through the driver: the other types too, read as it reads them
        {pg, "valor de outro tipo", "SELECT CAST(? AS TIME) AS a %1", FetchPath::ClientLibrary, {QTime(1, 2, 3)}},
        {pg, "com fuso", "SELECT CAST('2024-02-29 23:59:58+03' AS TIMESTAMPTZ) AS a %1", FetchPath::ClientLibrary},
        {pg, "bytea", "SELECT CAST('x' AS BYTEA) AS a %1", FetchPath::ClientLibrary},
        {my, "inteiros", "SELECT ti, si, mi, i, bi, ubi, yr, bo FROM tipos"},
        {my, "decimais", "SELECT dc, dbig, f, d, dc * 2 AS dobro FROM tipos"},
        {my, "textos", "SELECT vc, ch, tx, en, vb, tb, '' AS vazio, NULL AS nulo FROM tipos"},
        {my, "binarios", "SELECT bl, vbin FROM tipos"},
        {my, "datas", "SELECT dt, dtm, dtm4, tm FROM tipos"},
        {my, "nomes repetidos", "SELECT i, i, vc AS i FROM tipos"},
        {my, "sem linhas", "SELECT i, vc FROM tipos WHERE 1 = 0"},
        {my, "bits", "SELECT bt FROM tipos", FetchPath::Driver},
        {my, "com valores", "SELECT ti, si, mi, i, bi, ubi, yr, bo, dc, dbig, f, d, vc, ch, tx, en, vb, tb, bl, vbin, dt,"
                            " dtm, dtm4, tm FROM tipos WHERE i > ? OR i IS NULL",
         FetchPath::ClientLibrary, {-5}},
        {my, "valores de cada tipo", "SELECT i FROM tipos WHERE vc <> ? OR d > ? OR dt < ? OR dtm < ?",
         FetchPath::ClientLibrary,
         {QStringLiteral("São '?'"), 2.5, QDate(2000, 1, 1), QDateTime(QDate(2000, 1, 1), QTime(1, 2, 3))}},
        {my, "valor de outro tipo", "SELECT i FROM tipos WHERE tm < ?", FetchPath::Driver, {QTime(1, 2, 3)}},
        {my, "hora fracionada", "SELECT tm3 FROM tipos", FetchPath::Driver},
    };
    // toUtf8() gives a temporary, and Case keeps only a char pointer, so the replaced text is
    // copied with qstrdup.
    for (Case &k : c)
        if (k.server == pg) k.sql = qstrdup(QString::fromUtf8(k.sql).replace(QStringLiteral("%1"), QString::fromLatin1(pgRows)).toUtf8().constData());
    return c;
}

QString describe(const Dataset &ds, int f)
{
    // name, kind as a number, size and decimals: two fields compare equal only if all four match.
    const Field &x = ds.field(f);
    return QStringLiteral("%1 kind=%2 size=%3 dec=%4").arg(x.name).arg(int(x.kind)).arg(x.size).arg(x.decimals);
}

QString cell(const Dataset &ds, int r, int f)
{
    // Null becomes a fixed marker, and decimal kinds give their exact text.
    if (ds.isNull(r, f)) return QStringLiteral("<null>");
    if (isDecimalKind(ds.field(f).kind)) return ds.decimalText(r, f);
    const QVariant v = ds.value(r, f);
    // Other values are prefixed with their type name, so equal text of a different type still
    // differs. Bytes are shown as hex, doubles with 17 significant digits, and date-times and
    // times in ISO with milliseconds.
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()),
                                        v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                        : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                        : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODateWithMs)
                                        : v.typeId() == QMetaType::QTime ? v.toTime().toString(Qt::ISODateWithMs)
                                                                           : v.toString());
}
} // namespace

// Needed for FetchPath to be a QTest data column.
Q_DECLARE_METATYPE(FetchPath)

namespace {
// Each row as the texts of its cells.
QStringList rowTexts(const Dataset &ds)
{
    QStringList r;
    for (int row = 0; row < ds.rowCount(); ++row) {
        QStringList cells;
        for (int f = 0; f < ds.fieldCount(); ++f) cells << cell(ds, row, f);
        // Cells of a row are joined with '|', giving one string per row.
        r << cells.join(u'|');
    }
    return r;
}
} // namespace

void TstSqlFill::clientLibraryReadsAsTheDriver_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<FetchPath>("path");
    QTest::addColumn<QVariantList>("binds");
    for (const Case &c : cases())
        QTest::newRow(qPrintable(ombrix::test::serverName(c.server) + u' ' + QString::fromUtf8(c.name)))
            << c.server << QString::fromUtf8(c.sql) << c.path << c.binds;
}

void TstSqlFill::clientLibraryReadsAsTheDriver()
{
    QFETCH(Server, server);
    QFETCH(QString, sql);
    QFETCH(FetchPath, path);
    QFETCH(QVariantList, binds);
    OMBRIX_OPEN_SERVER_OR_SKIP(db, server, "sqlfill_native");
    QSqlQuery setup(db);
    // Both the table and its rows must exist on this connection before either read.
    if (server == Server::MariaDB)
        QVERIFY2(setup.exec(kMyTable) && setup.exec(kMyRows), qPrintable(setup.lastError().text()));

    Dataset native;
    FetchPath used = FetchPath::Driver;
    try {
        // Failures are turned into QFAIL with the message, so a thrown error shows what went wrong
        // instead of aborting.
        openQuery(native, db, sql, binds, false, &used);
    } catch (const ombrix::Erro &e) {
        QFAIL(qPrintable(e.mensagem()));
    }
    // The path reported must be the one the case expects: the client library unless marked Driver.
    QCOMPARE(used, path);

    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.setForwardOnly(true);
    // The driver read prepares the same text and binds the values by position, as openQuery gets
    // them.
    QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
    for (const QVariant &b : binds) q.addBindValue(b);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    Dataset viaDriver;
    loadFromQuery(viaDriver, q);

    QCOMPARE(native.fieldCount(), viaDriver.fieldCount());
    for (int f = 0; f < native.fieldCount(); ++f) QCOMPARE(describe(native, f), describe(viaDriver, f));
    QCOMPARE(native.rowCount(), viaDriver.rowCount());
    // Each compared string starts with the row number, so a mismatch names its row.
    for (int r = 0; r < native.rowCount(); ++r)
        for (int f = 0; f < native.fieldCount(); ++f)
            QCOMPARE(QStringLiteral("%1 %2").arg(r).arg(cell(native, r, f)),
                     QStringLiteral("%1 %2").arg(r).arg(cell(viaDriver, r, f)));

    // Handed over a row at a time, the same fields and rows, the last one left in the dataset
    // (a result with BLOBs, or text read as bytes, is kept whole).
    Dataset batched;
    QStringList handed;
    // take records the texts of each batch handed over and returns true to go on.
    RowBatches one;
    one.rows = 1;
    one.take = [&](Dataset &d) {
        handed << rowTexts(d);
        return true;
    };
    try {
        // No path out-parameter here. The last argument hands rows over one at a time.
        openQuery(batched, db, sql, binds, false, nullptr, &one);
    } catch (const ombrix::Erro &e) {
        QFAIL(qPrintable(e.mensagem()));
    }
    QCOMPARE(batched.fieldCount(), native.fieldCount());
    for (int f = 0; f < native.fieldCount(); ++f) QCOMPARE(describe(batched, f), describe(native, f));
    bool whole = false;
    // whole is true when the driver read has a Blob field, or, on MariaDB only, the native read
    // has a Memo field. Then all rows are expected to stay in the dataset.
    for (int f = 0; f < viaDriver.fieldCount(); ++f) whole = whole || viaDriver.field(f).kind == FieldKind::Blob;
    for (int f = 0; f < native.fieldCount() && server == Server::MariaDB; ++f)
        whole = whole || native.field(f).kind == FieldKind::Memo;
    // For example, three rows without BLOBs: two handed over and one left, min(3, 1) = 1. A
    // statement with no rows leaves 0.
    QCOMPARE(batched.rowCount(), whole ? native.rowCount() : std::min(native.rowCount(), 1));
    // The rows handed over, followed by those left, must be the whole result in its order.
    QCOMPARE(handed + rowTexts(batched), rowTexts(native));
    if (server == Server::MariaDB) setup.exec("DROP TEMPORARY TABLE tipos");
    // the connection is free again for the driver
    QVERIFY2(setup.exec("SELECT 1") && setup.next(), qPrintable(setup.lastError().text()));
}

// Through the driver too: rows handed over in batches, the last ones left; a result with a
// BLOB column is kept whole (whether it holds text is known from all its rows).
void TstSqlFill::firebirdRowsInBatches()
{
    OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::Firebird, "sqlfillbatches");
    // Five rows, N from 1 to 5, with V = N * 1.25 and D null for N = 2.
    const QString sql = QStringLiteral(
        "SELECT r.N, CAST(r.N * 1.25 AS NUMERIC(12,2)) AS V, CASE WHEN r.N = 2 THEN NULL ELSE DATEADD(r.N DAY TO"
        " DATE '2024-02-28') END AS D FROM (SELECT 1 AS N FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE"
        " UNION ALL SELECT 3 FROM RDB$DATABASE UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL SELECT 5 FROM"
        " RDB$DATABASE) r ORDER BY 1");
    Dataset whole;
    openQuery(whole, db, sql);
    QCOMPARE(whole.rowCount(), 5);
    QList<int> sizes;
    QStringList handed;
    RowBatches two;
    two.rows = 2;
    two.take = [&](Dataset &d) {
        sizes << d.rowCount();
        handed << rowTexts(d);
        return true;
    };
    Dataset batched;
    openQuery(batched, db, sql, {}, false, nullptr, &two);
    // Five rows in batches of two: two batches handed over, and the fifth row stays.
    QCOMPARE(sizes, QList<int>({2, 2}));
    QCOMPARE(handed + rowTexts(batched), rowTexts(whole));

    // Refused at the first batch: every row stays.
    RowBatches refused;
    refused.rows = 2;
    int asked = 0;
    // Returning false on the first batch stops the handing: take is asked once, and all five rows
    // stay in kept.
    refused.take = [&](Dataset &) { return ++asked, false; };
    Dataset kept;
    openQuery(kept, db, sql, {}, false, nullptr, &refused);
    QCOMPARE(asked, 1);
    QCOMPARE(rowTexts(kept), rowTexts(whole));

    int blobs = 0;
    RowBatches never;
    never.rows = 1;
    // take counts its calls. The count must stay 0, because a result with a text BLOB is kept
    // whole.
    never.take = [&](Dataset &) { return ++blobs, true; };
    Dataset memo;
    openQuery(memo, db,
              "SELECT CAST('Observação' AS BLOB SUB_TYPE TEXT) AS TXT FROM RDB$DATABASE UNION ALL"
              " SELECT CAST('Outra' AS BLOB SUB_TYPE TEXT) FROM RDB$DATABASE",
              {}, false, nullptr, &never);
    QCOMPARE(blobs, 0);
    QCOMPARE(memo.field(0).kind, FieldKind::Memo);
    QCOMPARE(memo.rowCount(), 2);
}

// A statement that fails before its rows, or halfway through them, gives the server's
// message and no result.
void TstSqlFill::clientLibraryReportsServerErrors_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariantList>("binds");
    // Division by zero once g reaches %1, so the statement fails after many rows. 22012 is
    // PostgreSQL's SQLSTATE for division by zero.
    const QString meio = QStringLiteral("SELECT g, 1 / (g - %1) AS x FROM generate_series(1, 60000) g");
    QTest::newRow("PostgreSQL tabela") << Server::PostgreSQL << "SELECT * FROM naoexiste" << "naoexiste" << QVariantList();
    QTest::newRow("PostgreSQL no meio") << Server::PostgreSQL << meio.arg(50000) << "(22012)" << QVariantList();
    // The same failure, with the divisor's offset passed as a bound value.
    QTest::newRow("PostgreSQL no meio, com valores") << Server::PostgreSQL << meio.arg(QStringLiteral("?")) << "(22012)"
                                                     << QVariantList{50000};
    QTest::newRow("MariaDB tabela") << Server::MariaDB << "SELECT * FROM naoexiste" << "naoexiste" << QVariantList();
    QTest::newRow("MariaDB sintaxe") << Server::MariaDB << "SELEC 1" << "syntax" << QVariantList();
}

void TstSqlFill::clientLibraryReportsServerErrors()
{
    QFETCH(Server, server);
    QFETCH(QString, sql);
    QFETCH(QString, message);
    QFETCH(QVariantList, binds);
    OMBRIX_OPEN_SERVER_OR_SKIP(db, server, "sqlfill_native_err");
    Dataset ds;
    try {
        openQuery(ds, db, sql, binds);
        QFAIL("a consulta com erro foi aceita");
    } catch (const DatasetError &e) {
        QVERIFY2(e.mensagem().contains(message), qPrintable(e.mensagem()));
    }
    // A failed read leaves no active result, even when some rows had arrived.
    QVERIFY(!ds.isActive());
    QSqlQuery q(db);
    // The connection must take a new statement after the error.
    QVERIFY2(q.exec("SELECT 1") && q.next(), qPrintable(q.lastError().text()));
}

// PostgreSQL statements whose columns are all of the common types come in COPY's binary
// format. Values easy to get wrong there land in the dataset as through the text format
// (the same statement with a floating point column, which keeps it on text) and through
// the Qt driver: the same fields, the same cells, or the same error.
namespace {
// The fields and rows of a statement (its first `fields` fields), or its error.
QStringList readThrough(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, bool driver,
                        int fields = -1)
{
    // driver true reads through QSqlQuery and loadFromQuery. Otherwise openQuery must report the
    // client library, or a marker line is returned instead.
    Dataset ds;
    try {
        if (driver) {
            QSqlQuery q(db);
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            q.setForwardOnly(true);
            // Errors are returned as a single "erro:" line, so an error on one path compares
            // against the other like a result would.
            if (!q.prepare(sql)) return {QStringLiteral("erro: ") + q.lastError().text()};
            for (const QVariant &b : binds) q.addBindValue(b);
            if (!q.exec()) return {QStringLiteral("erro: ") + q.lastError().text()};
            loadFromQuery(ds, q);
        } else {
            FetchPath used = FetchPath::Driver;
            openQuery(ds, db, sql, binds, false, &used);
            if (used != FetchPath::ClientLibrary) return {QStringLiteral("lido pelo driver")};
        }
    } catch (const DatasetError &e) {
        return {QStringLiteral("erro: ") + e.mensagem()};
    }
    // fields limits both the descriptions and the cells to the first n fields. The text-format
    // read uses this to drop its extra column.
    const int n = fields < 0 ? ds.fieldCount() : fields;
    QStringList out;
    for (int f = 0; f < n; ++f) out << describe(ds, f);
    for (int r = 0; r < ds.rowCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < n; ++f) cells << cell(ds, r, f);
        out << cells.join(u'|');
    }
    return out;
}
} // namespace

void TstSqlFill::postgresBinaryReadsAsTheText_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QVariantList>("binds");
    // For example, {"1", "2"} gives "(VALUES (1),(2)) t(x)".
    const auto values = [](std::initializer_list<const char *> v) {
        QStringList r;
        for (const char *x : v) r << QStringLiteral("(%1)").arg(QString::fromUtf8(x));
        return QStringLiteral("(VALUES %1) t(x)").arg(r.join(u','));
    };
    QTest::newRow("numeric") << "CAST(x AS NUMERIC) AS a, CAST(x AS NUMERIC(30,6)) AS b, -CAST(x AS NUMERIC) AS c"
                             << values({"'0'", "'0.00'", "'-0.01'", "'123456789012345678.123456'", "'1e-20'",
                                        "'100.500'", "'-1000000'", "'9999.9999'", "'0.0001'", "'12345678.9'",
                                        "NULL"})
                             << QVariantList();
    QTest::newRow("numeric de muitos digitos")
        << "CAST(x AS NUMERIC) AS a, CAST(x AS NUMERIC) * 3 AS b, CAST(x AS NUMERIC(70,25)) AS c"
        << values({"'-123456789012345678901234.123456789'", "'99999999999.99'", "'0.000000000000000000001'",
                   "'1234567890123456789012345678901234567890'"})
        << QVariantList();
    // NaN, infinities and dates or timestamps beyond the usual range. Whether each becomes a value
    // or an error, the three reads must agree.
    QTest::newRow("numeric NaN") << "CAST(x AS NUMERIC) AS a" << values({"'1.5'", "'NaN'"}) << QVariantList();
    QTest::newRow("numeric infinito") << "CAST(x AS NUMERIC) AS a" << values({"'Infinity'"}) << QVariantList();
    QTest::newRow("numeric menos infinito") << "CAST(x AS NUMERIC) AS a" << values({"'-Infinity'"}) << QVariantList();
    QTest::newRow("datas") << "CAST(x AS DATE) AS a"
                           << values({"'2000-01-01'", "'1999-12-31'", "'1970-01-01'", "'1900-02-28'", "'0001-01-01'",
                                      "'9999-12-31'", "'2100-12-31'", "'0044-03-15 BC'", "'4713-01-01 BC'", "NULL"})
                           << QVariantList();
    QTest::newRow("data depois de 9999") << "CAST(x AS DATE) AS a" << values({"'10000-01-01'"}) << QVariantList();
    QTest::newRow("data mais distante") << "CAST(x AS DATE) AS a" << values({"'5874897-12-31'"}) << QVariantList();
    QTest::newRow("data infinita") << "CAST(x AS DATE) AS a" << values({"'infinity'"}) << QVariantList();
    QTest::newRow("data infinita antes") << "CAST(x AS DATE) AS a" << values({"'-infinity'"}) << QVariantList();
    QTest::newRow("momentos") << "CAST(x AS TIMESTAMP) AS a"
                              << values({"'2024-02-29 23:59:58.123456'", "'1999-12-31 23:59:59.9995'",
                                         "'1999-12-31 23:59:59.9994'", "'1900-01-01 00:00:00.000001'",
                                         "'1969-07-20 20:17:40.5'", "'2000-01-01 00:00:00'",
                                         "'2024-12-31 23:59:59.9996'", "'0001-01-01 00:00:00'",
                                         "'0044-03-15 10:00:00.25 BC'", "'9999-12-31 23:59:59.9999'",
                                         "'1999-12-31 23:59:59.999999'", "NULL"})
                              << QVariantList();
    QTest::newRow("momento depois de 9999") << "CAST(x AS TIMESTAMP) AS a" << values({"'10000-01-01 00:00:00.5'"})
                                            << QVariantList();
    QTest::newRow("momento infinito") << "CAST(x AS TIMESTAMP) AS a" << values({"'infinity'"}) << QVariantList();
    QTest::newRow("momento infinito antes") << "CAST(x AS TIMESTAMP) AS a" << values({"'-infinity'"})
                                            << QVariantList();
    QTest::newRow("textos") << "CAST(x AS TEXT) AS a, CAST(x AS VARCHAR(8)) AS b, CAST(x AS CHAR(6)) AS c"
                            << values({"''", "NULL", "E'tab\\there'", "E'barra\\\\invertida'", "E'nova\\nlinha\\r'",
                                       "'São 😀 ç ü 中'", "E'\\\\N'", "'\\N'", "convert_from('\\xefbbbf626f6d'::bytea, 'UTF8')",
                                       "' espaços  '"})
                            << QVariantList();
    QTest::newRow("inteiros") << "CAST(x AS BIGINT) AS a, CAST(x % 2147483648 AS INTEGER) AS b,"
                                 " CAST(x % 32768 AS SMALLINT) AS c"
                              << values({"-9223372036854775808", "9223372036854775807", "0", "-1", "2147483647",
                                         "-2147483648", "32767", "NULL"})
                              << QVariantList();
    QTest::newRow("logicos") << "CAST(x AS BOOLEAN) AS a" << values({"true", "false", "NULL"}) << QVariantList();
    // Four binds for the columns come first, then 2 for WHERE x >= ?, which keeps the rows 2 and
    // 3.
    QTest::newRow("com valores") << "x AS a, CAST(? AS TEXT) AS b, CAST(? AS NUMERIC(12,2)) AS c, CAST(? AS DATE) AS d,"
                                    " CAST(? AS TIMESTAMP) AS e"
                                 << values({"1", "2", "3"}) + " WHERE x >= ?"
                                 << QVariantList{QStringLiteral("São\t'?'\\n"), QStringLiteral("-0.05"),
                                                 QDate(1999, 12, 31),
                                                 QDateTime(QDate(1950, 6, 1), QTime(12, 30, 45, 678)), 2};
    QTest::newRow("sem linhas") << "x AS a, CAST(x AS TEXT) AS b" << values({"1"}) + " WHERE x < 0" << QVariantList();
    // wide rows are shared between two threads, each filling its own columns: the value
    // refused first in the rows' order is the one reported
    const QString nan = QStringLiteral("CAST(CASE WHEN x = %1 THEN 'NaN' ELSE CAST(x AS TEXT) END AS NUMERIC)");
    const QString fourColumns = QStringLiteral("%1 AS a, %2 AS b, x AS c, CAST(x AS BIGINT) AS d");
    QTest::newRow("recusado na primeira coluna")
        << fourColumns.arg(nan.arg(2), nan.arg(4)) << "generate_series(1, 5) t(x)" << QVariantList();
    QTest::newRow("recusado na segunda coluna")
        << fourColumns.arg(nan.arg(4), nan.arg(2)) << "generate_series(1, 5) t(x)" << QVariantList();
    QTest::newRow("recusado nas duas na mesma linha")
        << fourColumns.arg(nan.arg(3), nan.arg(3)) << "generate_series(1, 5) t(x)" << QVariantList();
    // Thirty thousand rows mixing integers, decimals, texts, dates, timestamps with fractions and
    // booleans with nulls.
    QTest::newRow("muitas linhas")
        << "x AS a, CAST(x * 7919 AS BIGINT) AS b, CAST(x / 100.0 AS NUMERIC(12,2)) AS c, CAST(x * 1.25 AS NUMERIC) AS d,"
           " 'cliente ' || x AS e, CAST(md5(CAST(x AS TEXT)) AS VARCHAR(10)) AS f, DATE '1990-01-01' + x AS g,"
           " TIMESTAMP '1999-12-31 23:00:00.0005' + x * INTERVAL '1 minute 0.0007 second' AS h,"
           " 'observação ' || (x % 97) AS i, CASE WHEN x % 5 = 0 THEN NULL ELSE x % 3 = 0 END AS j"
        << "generate_series(1, 30000) t(x)" << QVariantList();
    // 10 / (x - 3) fails at x = 3, after rows 1 and 2 have arrived.
    QTest::newRow("erro depois das primeiras linhas")
        << "CAST(x AS NUMERIC(12,2)) AS a, CAST(10 / (x - 3) AS INTEGER) AS b"
        << "generate_series(1, 5) t(x)" << QVariantList();
}

void TstSqlFill::postgresBinaryReadsAsTheText()
{
    QFETCH(QString, columns);
    QFETCH(QString, rows);
    QFETCH(QVariantList, binds);
    OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, "sqlfill_pg_binary");
    // the binds of the columns come before the one of the rows' filter
    const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, rows);
    // The same columns plus a DOUBLE PRECISION column, which, as stated above, keeps the read on
    // the text format.
    const QString text = QStringLiteral("SELECT %1, CAST(0 AS DOUBLE PRECISION) AS texto FROM %2").arg(columns, rows);
    const QStringList binary = readThrough(db, sql, binds, false);
    // Counts the description lines, the ones describe produces with " kind=", so the text read is
    // cut back to the binary read's fields.
    const int fields = int(std::count_if(binary.begin(), binary.end(), [](const QString &l) {
        return l.contains(QStringLiteral(" kind="));
    }));
    QCOMPARE(binary, readThrough(db, text, binds, false, fields));
    // The binary read must also equal the Qt driver's read of the same statement.
    QCOMPARE(binary, readThrough(db, sql, binds, true));
    QSqlQuery q(db);
    QVERIFY2(q.exec("SELECT 1") && q.next(), qPrintable(q.lastError().text()));
}

// A statement stopped from another session (as the query runner cancels) ends the read
// with the server's message, not with the rows read so far.
void TstSqlFill::cancelStopsTheClientLibraryRead_data()
{
    QTest::addColumn<Server>("server");
    // Only PostgreSQL and MariaDB, the two servers whose session id and cancel statement
    // WorkerRead and this test know.
    QTest::newRow("PostgreSQL") << Server::PostgreSQL;
    QTest::newRow("MariaDB") << Server::MariaDB;
}

void TstSqlFill::cancelStopsTheClientLibraryRead()
{
    QFETCH(Server, server);
    OMBRIX_OPEN_SERVER_OR_SKIP(db, server, "sqlfill_cancel_ctl");
    const bool pg = server == Server::PostgreSQL;
    // rows that come slowly: 20,000 of them a millisecond apart
    const QString sql = pg ? QStringLiteral("SELECT g, CAST(pg_sleep(0.001) AS TEXT) AS espera FROM generate_series(1, 20000) g")
                           : QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < 20000)"
                                            " SELECT g, SLEEP(0.001) AS espera FROM s");
    WorkerRead r;
    r.start(server, sql, {});
    // Short names for the worker's atomics, used inside the QTRY macros.
    std::atomic<qint64> &session = r.session;
    std::atomic<bool> &done = r.done;
    // Waits for the session id, or for done if the worker could not connect.
    QTRY_VERIFY_WITH_TIMEOUT(session != 0 || done, 10000);
    QSqlQuery q(db);
    // wait until the statement runs, then stop it
    QTRY_VERIFY_WITH_TIMEOUT(done || (q.exec(pg ? QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = %1 AND"
                                                                 " state = 'active'").arg(session.load())
                                                : QStringLiteral("SELECT 1 FROM information_schema.processlist WHERE"
                                                                 " id = %1 AND info LIKE 'WITH RECURSIVE%'")
                                                      .arg(session.load()))
                                         && q.next()),
                             10000);
    // the server runs it: stopped now, the read the client library is doing ends
    QVERIFY2(q.exec(pg ? QStringLiteral("SELECT pg_cancel_backend(%1)").arg(session.load())
                       : QStringLiteral("KILL QUERY %1").arg(session.load())),
             qPrintable(q.lastError().text()));
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    // Joined before error, rows and used are read, because those fields are not atomic.
    r.thread.join();
    QCOMPARE(r.used, FetchPath::ClientLibrary);
    QVERIFY2(!r.error.isEmpty(), qPrintable(QStringLiteral("%1 linhas e nenhum erro").arg(r.rows)));
    // 57014 is PostgreSQL's SQLSTATE for a cancelled query. MariaDB's message says the query was
    // interrupted.
    QVERIFY2(r.error.contains(pg ? "(57014)" : "interrupted", Qt::CaseInsensitive), qPrintable(r.error));
}

// A reader that gives up halfway (its batches could not be written, a value a column does
// not take, memory refused to the receiving thread) stops the statement on the server: a
// read of rows without end ends with the reader's fault, and the connection is free again
// at once. Each path of the PostgreSQL read: COPY in binary (the value read by the
// caller's thread or by the receiving thread's share of the columns), COPY as text, and
// row by row (a bound value COPY cannot take).
void TstSqlFill::leavingEarlyStopsTheStatement_data()
{
    // refusedBatch is the batch number whose take throws, and refusedBlock the block
    // refuseReceiverBlockForTest refuses. 0 means neither.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("binds");
    QTest::addColumn<int>("refusedBatch");
    QTest::addColumn<int>("refusedBlock");
    QTest::addColumn<QString>("error");
    // in the select list, so that the server sends the rows as it makes them (in FROM,
    // it would first write them all down)
    const QString series = QStringLiteral(" FROM (SELECT generate_series(1, 1000000000000) AS g) s");
    // The value at g = 50000 cannot be stored, so the read fails far into an endless series.
    const QString nan = QStringLiteral("CASE WHEN g = 50000 THEN CAST('NaN' AS NUMERIC) ELSE CAST(g AS NUMERIC) END AS n");
    const QString refused = QStringLiteral("Campo 'n': 'NaN' não é um valor válido");
    // take throws on the third batch of 1000 rows.
    QTest::newRow("lote recusado") << QStringLiteral("SELECT g") + series << QVariantList() << 3 << 0
                                   << QStringLiteral("saída recusada");
    QTest::newRow("valor recusado, binário")
        << QStringLiteral("SELECT g, ") + nan + QStringLiteral(", CAST('x' AS TEXT) AS t") + series << QVariantList()
        << 0 << 0 << refused;
    // Seven columns, with the refused value in the first one.
    QTest::newRow("valor recusado, binário, na parte do outro thread")
        << QStringLiteral("SELECT ") + nan + QStringLiteral(", g AS a, g AS b, g AS c, g AS d, g AS e, g AS f") + series
        << QVariantList() << 0 << 0 << refused;
    // The DOUBLE PRECISION column keeps this read on the text format.
    QTest::newRow("valor recusado, texto")
        << QStringLiteral("SELECT CAST(g AS DOUBLE PRECISION) AS x, ") + nan + series << QVariantList() << 0 << 0 << refused;
    // The INTERVAL bind is the value that keeps the read row by row.
    QTest::newRow("valor recusado, linha a linha")
        << QStringLiteral("SELECT g, ") + nan + series + QStringLiteral(" WHERE CAST(? AS INTERVAL) IS NOT NULL")
        << QVariantList{QStringLiteral("1 day")} << 0 << 0 << refused;
    // No batches: the second block is refused to the receiving thread, and the error names the
    // missing memory.
    QTest::newRow("memória recusada ao receber") << QStringLiteral("SELECT g") + series << QVariantList() << 0 << 2
                                                 << QStringLiteral("Memória insuficiente");
}

void TstSqlFill::leavingEarlyStopsTheStatement()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, binds);
    QFETCH(int, refusedBatch);
    QFETCH(int, refusedBlock);
    QFETCH(QString, error);
    OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, "sqlfill_leave");
    RowBatches batches;
    batches.rows = 1000;
    int taken = 0;
    // Counts batches and throws at refusedBatch. The batches are only passed when refusedBatch is
    // above 0.
    batches.take = [&](Dataset &) -> bool {
        if (++taken == refusedBatch) throw DatasetError(QStringLiteral("saída recusada"));
        return true;
    };
    refuseReceiverBlockForTest(refusedBlock);
    // The hook is reset to 0 on every exit, including a failed QCOMPARE, so later tests are not
    // affected.
    const auto restore = qScopeGuard([] { refuseReceiverBlockForTest(0); });
    Dataset ds;
    QString told;
    FetchPath used = FetchPath::Driver;
    try {
        // Without a refused batch, no batches are passed, and the read itself must fail.
        openQuery(ds, db, sql, binds, false, &used, refusedBatch > 0 ? &batches : nullptr);
    } catch (const DatasetError &e) {
        told = e.mensagem();
    }
    QCOMPARE(used, FetchPath::ClientLibrary);
    QVERIFY2(told.contains(error), qPrintable(told));
    // No batch may be asked for after the one that threw.
    if (refusedBatch > 0) QCOMPARE(taken, refusedBatch);
    QSqlQuery q(db);
    // The same connection must answer a new statement right after the read has given up.
    QVERIFY2(q.exec("SELECT 1") && q.next(), qPrintable(q.lastError().text()));
}

// Preparing a statement takes its table's lock: a statement stopped while it waits there
// ends the read with the server's message; it is not run again through the driver (which
// would wait on the lock anew). The lock is held until the read has ended.
void TstSqlFill::cancelWhilePreparingEndsTheRead_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QVariantList>("binds");
    QTest::newRow("PostgreSQL") << Server::PostgreSQL << QVariantList();
    QTest::newRow("PostgreSQL com valor") << Server::PostgreSQL << QVariantList{0};
    // MariaDB appears only with a bound value.
    QTest::newRow("MariaDB com valor") << Server::MariaDB << QVariantList{0};
}

void TstSqlFill::cancelWhilePreparingEndsTheRead()
{
    QFETCH(Server, server);
    QFETCH(QVariantList, binds);
    OMBRIX_OPEN_SERVER_OR_SKIP(db, server, "sqlfill_lock_ctl");
    const bool pg = server == Server::PostgreSQL;
    // Another session holds the lock on CLIENTES. It sits in a unique_ptr so the guard below can
    // release it by resetting.
    auto lock = std::make_unique<ombrix::test::Trava>(server, ombrix::test::Trava::tabelaInteira(server, QStringLiteral("CLIENTES")));
    QVERIFY2(lock->erro().isEmpty(), qPrintable(lock->erro()));
    // The bound variant adds a WHERE with one placeholder for the row's value.
    const QString sql = binds.isEmpty() ? QStringLiteral("SELECT COUNT(*) AS N FROM CLIENTES")
                                        : QStringLiteral("SELECT COUNT(*) AS N FROM CLIENTES WHERE CODCLI > ?");
    WorkerRead r;
    r.start(server, sql, binds);
    std::atomic<qint64> &session = r.session;
    std::atomic<bool> &done = r.done;
    // On any exit, the lock is released first, so a worker still waiting on it can end before it
    // is joined.
    const auto release = qScopeGuard([&] {
        // Whatever happened, the worker ends once the lock is gone.
        lock.reset();
        r.thread.join();
    });
    QSqlQuery q(db);
    // True once the worker's session is known and the lock helper counts it among the sessions
    // waiting on the lock.
    auto waits = [&] { return session != 0 && ombrix::test::esperandoTrava(db, QString::number(session.load())) > 0; };
    QTRY_VERIFY_WITH_TIMEOUT(done || waits(), 60000);
    // The read must still be waiting on the lock. If it had already ended, the cancel below would
    // test nothing.
    QVERIFY(!done);
    QVERIFY2(q.exec(pg ? QStringLiteral("SELECT pg_cancel_backend(%1)").arg(session.load())
                       : QStringLiteral("KILL QUERY %1").arg(session.load())),
             qPrintable(q.lastError().text()));
    // A generous bound against a hang only: the read ends as soon as the cancel arrives.
    QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    // The read must end with an error, not with rows. The message reports the row count if none
    // came.
    QVERIFY2(!r.error.isEmpty(), qPrintable(QStringLiteral("%1 linhas e nenhum erro").arg(r.rows)));
    QVERIFY2(r.error.contains(pg ? "(57014)" : "interrupted", Qt::CaseInsensitive), qPrintable(r.error));
}

QTEST_GUILESS_MAIN(TstSqlFill)
#include "tst_sqlfill.moc"
