#include "platform/dataset/sqlfill.h"
#include "tests/common/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace ombrix::dataset;
using ombrix::test::Server;

Q_DECLARE_METATYPE(ombrix::test::Server)

namespace {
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
    void postgresValuesAsTheDriverGivesThem_data();
    void postgresValuesAsTheDriverGivesThem();
};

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
    OMBRIX_OPEN_SERVER_OR_SKIP(db, server, "sqlfill");
    Dataset ds;
    openQuery(ds, db, statementFor(server));
    QVERIFY(ds.isActive());
    QCOMPARE(ds.recordCount(), 1);
    QStringList names;
    for (int f = 0; f < ds.fieldCount(); ++f) names << ds.field(f).name.toUpper();
    QCOMPARE(names, QStringList({"N1", "N2", "N3", "F", "D", "T", "S", "L", "NN", "I"}));
    auto f = [&](const char *n) { return ds.fieldIndex(QString::fromLatin1(n)); };
    QVERIFY(isDecimalKind(ds.field(f("N1")).kind));
    QCOMPARE(ds.decimalText(0, f("N1")), n1);
    QCOMPARE(ds.decimalText(0, f("N2")), n2);
    QVERIFY(ds.decimalText(0, f("N3")).startsWith("0.1"));
    QCOMPARE(ds.field(f("F")).kind, FieldKind::Float);
    QCOMPARE(ds.value(0, f("F")).toDouble(), 0.1);
    QCOMPARE(ds.field(f("D")).kind, FieldKind::Date);
    QCOMPARE(ds.value(0, f("D")).toDate(), QDate(2024, 2, 29));
    QCOMPARE(ds.value(0, f("T")).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
    QCOMPARE(ds.value(0, f("S")).toString().trimmed(), QStringLiteral("abc"));
    QCOMPARE(ds.field(f("L")).kind, FieldKind::LargeInt);
    QCOMPARE(ds.value(0, f("L")).toLongLong(), 9007199254740993LL);
    QVERIFY(ds.isNull(0, f("NN")));
    QVERIFY(isIntegerKind(ds.field(f("I")).kind));
    // the maintained sum of the exact column stays exact
    ds.addAggregate("Agg_N1", "SUM(N1)");
    QCOMPARE(ds.aggregateValue("Agg_N1").toDouble(), n1.toDouble());
}

void TstSqlFill::sqliteQueryAndKeptFields()
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sqlfill_lite");
    db.setDatabaseName(":memory:");
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec("CREATE TABLE T (COD INTEGER, NOME VARCHAR(10), VALOR REAL)"));
    QVERIFY(q.exec("INSERT INTO T VALUES (1, 'um', 1.5), (2, 'dois', NULL), (3, NULL, 3.25)"));
    Dataset ds;
    openQuery(ds, db, "SELECT COD, NOME, VALOR FROM T WHERE COD >= ? ORDER BY COD", {2});
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.fieldValue("NOME").toString(), QStringLiteral("dois"));
    // a second open keeps the fields (with their display settings and calculated fields)
    ds.field(0).displayLabel = "Código";
    Field c("EXPRES1", FieldKind::Integer);
    c.calculated = true;
    c.calculator = [](const Dataset &d, int row) { return QVariant(d.value(row, "COD").toInt() * 10); };
    ds.addField(c);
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
        openQuery(ds, db, "SELECT * FROM NAOEXISTE");
        QFAIL("aceitou uma consulta inválida");
    } catch (const DatasetError &e) {
        QVERIFY2(e.mensagem().contains("NAOEXISTE"), qPrintable(e.mensagem()));
    }
}


// Firebird hands text BLOBs over as bytes: they become memos, binary ones stay BLOBs.
void TstSqlFill::firebirdTextBlobsAreMemos()
{
    OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::Firebird, "sqlfillblob");
    Dataset ds;
    openQuery(ds, db,
              "SELECT CAST('Observação' AS BLOB SUB_TYPE TEXT) AS TXT, CAST(NULL AS BLOB SUB_TYPE TEXT) AS VAZIO,"
              " CAST(x'00FFD8' AS BLOB SUB_TYPE BINARY) AS BIN FROM RDB$DATABASE");
    QCOMPARE(ds.field(0).kind, FieldKind::Memo);
    QCOMPARE(ds.value(0, 0).toString(), QStringLiteral("Observação"));
    QCOMPARE(ds.field(1).kind, FieldKind::Memo);
    QVERIFY(ds.isNull(0, 1));
    QCOMPARE(ds.field(2).kind, FieldKind::Blob);
    QCOMPARE(ds.value(0, 2).toByteArray(), QByteArray("\x00\xFF\xD8", 3));

    // Text widths are characters, not the UTF-8 bytes the driver reports: a domain
    // description (VARCHAR(254)) is a text, not a memo.
    Dataset larguras;
    openQuery(larguras, db,
              "SELECT CAST('Ativo' AS VARCHAR(254)) AS DESCR, CAST('A' AS CHAR(1)) AS COD FROM RDB$DATABASE");
    QCOMPARE(larguras.field(0).kind, FieldKind::String);
    QCOMPARE(larguras.field(0).size, 254);
    QCOMPARE(larguras.field(1).size, 1);
}

// PostgreSQL values are read from the result's texts: each one must land in the column as
// the driver's own value put into a column of the same field would.
void TstSqlFill::postgresValuesAsTheDriverGivesThem_data()
{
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
    const QString sql = QStringLiteral("SELECT %1 AS V FROM generate_series(1, 2)").arg(expression);
    Dataset ds;
    openQuery(ds, db, sql);
    QCOMPARE(ds.rowCount(), 2);

    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.setForwardOnly(true);
    QVERIFY2(q.exec(sql) && q.next(), qPrintable(q.lastError().text()));
    const Field f = fieldFromSql(q.record().field(0), QStringLiteral("QPSQL"));
    QCOMPARE(ds.field(0).kind, f.kind);
    Column expected(f.kind, f.size, f.decimals);
    expected.appendNull();
    QString err;
    QVERIFY2(expected.set(0, q.value(0), &err), qPrintable(err));
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(ds.isNull(r, 0), expected.isNull(0));
        if (isDecimalKind(f.kind) && !expected.isNull(0))
            QCOMPARE(ds.decimalText(r, 0), expected.decimalText(0));
        else
            QCOMPARE(ds.value(r, 0), expected.get(0));
    }
}

QTEST_GUILESS_MAIN(TstSqlFill)
#include "tst_sqlfill.moc"
