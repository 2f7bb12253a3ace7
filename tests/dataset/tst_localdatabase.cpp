/*
 * Exercises LocalDatabase, which runs SQL statements over a folder of table files, and reads its
 * tables back with LocalTable. The tests cover tables and indexes made by statements, the unique
 * key, dropping, and SELECTs with aggregates and joins loaded into a Dataset. They also check that
 * files it did not write and bad statements are refused, and that createTable writes a table with
 * its indexes in one call. Every refusal is expected as a thrown DatasetError, and each test works
 * in a QTemporaryDir of its own.
 */
#include "platform/dataset/localdatabase.h"
#include "platform/dataset/localtable.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ombrix::dataset;

class TstLocalDatabase : public QObject {
    Q_OBJECT
private slots:
    void createIndexDropAndStatements();
    void selectsAcrossTables();
    void refusesForeignFilesAndBadStatements();
    void tableWithItsIndexesAtOnce();
};

void TstLocalDatabase::createIndexDropAndStatements()
{
    QTemporaryDir dir;
    LocalDatabase db(dir.path() + "\\CACHE\\USUARIO");  // either separator; the folder is made
    // CRLF breaks and zero-padded sizes must be accepted here; CHAR(004) later reads back as a
    // String field of size 4.
    db.exec("CREATE TABLE \"OX_COL\" (\r\n"
            "       CODTAB        CHAR(004),\r\n"
            "       CAMPO         CHAR(200),\r\n"
            "       TAMCPO        INTEGER,\r\n"
            "       VIRTUAL       CHAR(001))");
    db.exec("CREATE UNIQUE INDEX \"OX_COL_CODTAB_CAMPO\" ON \"OX_COL\" (CODTAB,CAMPO)");
    db.exec("CREATE INDEX \"OX_COL_TAMCPO\" ON \"OX_COL\" (TAMCPO)");
    QCOMPARE(db.tableNames(), QStringList({"OX_COL"}));
    // Values bind to the "?" placeholders in order; the trailing spaces stay until the RTrim
    // update below.
    db.exec("INSERT INTO OX_COL (CODTAB, CAMPO, TAMCPO, VIRTUAL) VALUES (?, ?, ?, ?)", {"CLI ", "NOME  ", 30, "F"});
    db.exec("INSERT INTO OX_COL (CODTAB, CAMPO, TAMCPO, VIRTUAL) VALUES (?, ?, ?, ?)", {"CLI ", "CIDADE", 20, "F"});
    // the unique index refuses a second row with the same key
    QVERIFY_THROWS_EXCEPTION(DatasetError,
        db.exec("INSERT INTO OX_COL (CODTAB, CAMPO, TAMCPO, VIRTUAL) VALUES ('CLI ', 'NOME  ', 1, 'T')"));
    // After RTrim, CODTAB reads "CLI" and CAMPO "NOME" or "CIDADE", as the checks on the
    // LocalTable show.
    db.exec("UPDATE OX_COL SET CODTAB=RTrim(CODTAB), CAMPO=RTrim(CAMPO)");
    LocalTable t;
    // The table is found through the database's folder plus the table name.
    t.setDatabaseName(db.folder());
    t.setTableName("OX_COL");
    t.open();
    QCOMPARE(t.field(0).kind, FieldKind::String);
    QCOMPARE(t.field(0).size, 4);
    QCOMPARE(t.field(2).kind, FieldKind::Integer);
    QVERIFY(t.findIndex("OX_COL_CODTAB_CAMPO")->unique);
    // Ordered by TAMCPO, CIDADE (20) comes before NOME (30), so rowAt(0) is CIDADE.
    t.setIndexName("OX_COL_TAMCPO");
    QCOMPARE(t.value(t.rowAt(0), "CAMPO").toString(), QStringLiteral("CIDADE"));
    QCOMPARE(t.value(t.rowAt(1), "CODTAB").toString(), QStringLiteral("CLI"));
    t.close();
    // A table that already exists refuses a second CREATE TABLE.
    QVERIFY_THROWS_EXCEPTION(DatasetError, db.exec("CREATE TABLE OX_COL (A INTEGER)"));
    db.exec("DROP TABLE OX_COL");
    QVERIFY(db.tableNames().isEmpty());
    // Dropping a table that is already gone throws instead of passing silently.
    QVERIFY_THROWS_EXCEPTION(DatasetError, db.exec("DROP TABLE OX_COL"));
}

void TstLocalDatabase::selectsAcrossTables()
{
    QTemporaryDir dir;
    LocalDatabase db(dir.path());
    db.exec("CREATE TABLE OX_LIS (ARQUIVO CHAR(4), NOME VARCHAR(254), CODIGO VARCHAR(100))");
    db.exec("CREATE TABLE OX_ARQ (CODTAB CHAR(4), NOMTAB CHAR(20))");
    const QList<QVariantList> lis = {{"CLI", "Ana", ";1;"}, {"CLI", "Bia", ";2;"}, {"PRO", "Caneta", ";7;"}};
    for (const QVariantList &r : lis) db.exec("INSERT INTO OX_LIS VALUES (?, ?, ?)", r);
    db.exec("INSERT INTO OX_ARQ VALUES ('CLI', 'Clientes')");
    Dataset ds;
    // All three rows have a non-null ARQUIVO||CODIGO, so the count is 3.
    db.open(ds, "SELECT COUNT(ARQUIVO||CODIGO) AS QTD FROM OX_LIS");
    QCOMPARE(ds.fieldValue("QTD").toInt(), 3);
    // Grouping gives two rows, CLI with 2 and PRO with 1; the test expects the second row to be
    // PRO.
    db.open(ds, "select ARQUIVO, COUNT(CODIGO) AS QTDROW from OX_LIS group by ARQUIVO");
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.field(0).kind, FieldKind::String);
    QCOMPARE(ds.value(1, "QTDROW").toInt(), 1);
    // The parameter keeps names after "Ana", and the join keeps only OX_LIS rows whose ARQUIVO has
    // an OX_ARQ row. Caneta is PRO and has none, so only Bia remains.
    db.open(ds, "SELECT L.NOME, A.NOMTAB FROM OX_LIS L JOIN OX_ARQ A ON A.CODTAB = L.ARQUIVO WHERE L.NOME > ? ORDER BY L.NOME",
            {"Ana"});
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.fieldValue("NOME").toString(), QStringLiteral("Bia"));
    QCOMPARE(ds.fieldValue("NOMTAB").toString(), QStringLiteral("Clientes"));
    // No row matches "ZZZ", yet MAX still returns one row, holding NULL.
    db.open(ds, "SELECT MAX(LENGTH(RTRIM(NOME))) FROM OX_LIS WHERE RTRIM(ARQUIVO) = ?", {"ZZZ"});
    QVERIFY(ds.isNull(0, 0));
}

void TstLocalDatabase::refusesForeignFilesAndBadStatements()
{
    QTemporaryDir dir;
    // A file with a table's name and extension, but contents of its own.
    QFile f(dir.filePath("OX_IDF.DAT"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a table");
    f.close();
    LocalDatabase db(dir.path());
    // Neither a statement naming this file nor a DROP may touch it; the file is still there
    // afterwards.
    QVERIFY_THROWS_EXCEPTION(DatasetError, db.exec("UPDATE OX_IDF SET VERMET = '1'"));
    QVERIFY_THROWS_EXCEPTION(DatasetError, db.exec("DROP TABLE OX_IDF"));
    QVERIFY(QFile::exists(dir.filePath("OX_IDF.DAT")));
    // An unknown table and an unknown column both fail as DatasetError.
    QVERIFY_THROWS_EXCEPTION(DatasetError, db.exec("UPDATE NADA SET X = 1"));
    db.exec("CREATE TABLE T1 (A INTEGER)");
    QVERIFY_THROWS_EXCEPTION(DatasetError, db.exec("UPDATE T1 SET B = 1"));
}

// A table and its indexes written in one go: the same table the statements one by one
// give; an index that cannot be made leaves no file behind.
void TstLocalDatabase::tableWithItsIndexesAtOnce()
{
    QTemporaryDir dir;
    LocalDatabase db(dir.path());
    const QString tabela = "CREATE TABLE \"OX_COL\" (CODTAB CHAR(004), CAMPO CHAR(200), TAMCPO INTEGER)";
    // createTable takes the CREATE TABLE statement plus its index statements; DESC is kept per
    // column, as descFields shows below.
    db.createTable(tabela, {"CREATE UNIQUE INDEX \"OX_COL_CODTAB_CAMPO\" ON \"OX_COL\" (CODTAB,CAMPO)",
                            "CREATE INDEX \"OX_COL_TAMCPO\" ON \"OX_COL\" (TAMCPO DESC)"});
    db.exec("INSERT INTO OX_COL (CODTAB, CAMPO, TAMCPO) VALUES ('CLI', 'NOME', 30)");
    // The unique index made by createTable is enforced just like one made by a separate statement.
    QVERIFY_THROWS_EXCEPTION(DatasetError, db.exec("INSERT INTO OX_COL (CODTAB, CAMPO, TAMCPO) VALUES ('CLI', 'NOME', 1)"));
    db.exec("INSERT INTO OX_COL (CODTAB, CAMPO, TAMCPO) VALUES ('CLI', 'UF', 2)");
    LocalTable t;
    t.setDatabaseName(db.folder());
    t.setTableName("OX_COL");
    t.open();
    QCOMPARE(t.indexNames().size(), 2);
    QVERIFY(t.findIndex("OX_COL_CODTAB_CAMPO")->unique);
    QCOMPARE(t.findIndex("OX_COL_TAMCPO")->descFields, QStringList({"TAMCPO"}));
    t.setIndexName("OX_COL_TAMCPO");
    // TAMCPO descending puts NOME (30) before UF (2).
    QCOMPARE(t.value(t.rowAt(0), "CAMPO").toString(), QStringLiteral("NOME"));
    t.close();
    QVERIFY_THROWS_EXCEPTION(DatasetError, db.createTable(tabela, {}));  // it exists

    // an index without columns, or of another table: nothing is left
    LocalDatabase outra(dir.path() + "/outra");
    QVERIFY_THROWS_EXCEPTION(DatasetError,
                             outra.createTable(tabela, {"CREATE INDEX \"X\" ON \"OX_COL\" ()"}));
    QVERIFY(outra.tableNames().isEmpty());
    // An index naming another table also fails the call and leaves no table behind.
    QVERIFY_THROWS_EXCEPTION(DatasetError, outra.createTable(tabela, {"CREATE INDEX \"X\" ON \"OX_ARQ\" (CODTAB)"}));
    QVERIFY(outra.tableNames().isEmpty());
}

QTEST_GUILESS_MAIN(TstLocalDatabase)
#include "tst_localdatabase.moc"
