/*
 * Tests LocalTable, a dataset kept in one SQLite file per table, through its whole cycle. That
 * cycle is creation from fieldDefs and indexDefs, then open, append, edit, post, cancel and
 * delete, plus filters, index orders, key search and ranges. The anonymous-namespace helpers build
 * a six-field table, post a row by position and list CAMPO in the current view order. Further
 * tests check that declared types round-trip and that two objects over one file see each other
 * only after refresh. Others cover execSql and createIndex on the open file, refusal of files it
 * did not write, and DatasetModel following posts and deletes with row signals instead of resets.
 */
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/localtable.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace ombrix::dataset;

namespace {
// A small OX_COL-like table: CODTAB, CAMPO (unique together), ORDEM, VIRTUAL, VALOR
void createCol(LocalTable &t)
{
    // VALOR is a BCD with 12 digits and 2 decimals; the field order must match the names list in
    // addRow.
    t.fieldDefs = {Field("CODTAB", FieldKind::String, 4), Field("CAMPO", FieldKind::String, 200),
                   Field("ORDEM", FieldKind::Integer), Field("VIRTUAL", FieldKind::String, 1),
                   Field("VALOR", FieldKind::BCD, 12, 2), Field("DATA", FieldKind::Date)};
    // The final flag marks the index unique, as the findIndex(...)->unique checks show; only the
    // CODTAB+CAMPO index has it.
    t.indexDefs = {IndexDef{"OX_COL_CODTAB_CAMPO", {"CODTAB", "CAMPO"}, {}, {}, false, false, true},
                   IndexDef{"OX_COL_ORDEM", {"ORDEM"}, {}, {}, false, false, false}};
    // createTable writes the file from these definitions; the table does not need to be open.
    t.createTable();
}

void addRow(LocalTable &t, const QVariantList &v)
{
    // append puts a blank record in the buffer, values go in by position, and post writes it.
    // Fields past the end of v are not set.
    t.append();
    const QStringList names = {"CODTAB", "CAMPO", "ORDEM", "VIRTUAL", "VALOR", "DATA"};
    for (int i = 0; i < v.size(); ++i) t.setFieldValue(names[i], v[i]);
    t.post();
}

QStringList campos(Dataset &ds)
{
    QStringList out;
    // rowAt maps a view position to a stored row, so the list follows the current index, filter
    // and range.
    for (int p = 0; p < ds.recordCount(); ++p) out << ds.value(ds.rowAt(p), "CAMPO").toString();
    return out;
}
} // namespace

class TstLocalTable : public QObject {
    Q_OBJECT
private slots:
    // m_dir lives as long as the test object, so every slot that uses it shares the same folder.
    void init() { QVERIFY(m_dir.isValid()); }
    void createOpenAndWriteThrough_data();
    void createOpenAndWriteThrough();
    void viewsFilterOrderSeekRange();
    void editCancelDeleteAndRefusedPost();
    void uniqueIndexRefusesDuplicate();
    void foreignFileIsReportedNeverOverwritten_data();
    void foreignFileIsReportedNeverOverwritten();
    void declaredTypesRoundTrip();
    void twoViewsOfOneFile();
    void sqlStatementsOnTheFile();
    void postsAndDeletesKeepTheModel();

private:
    QTemporaryDir m_dir;
};

// A table of a scratch folder (no sync, the journal in memory) reads and writes alike.
void TstLocalTable::createOpenAndWriteThrough_data()
{
    QTest::addColumn<bool>("scratch");
    QTest::newRow("durável") << false;
    QTest::newRow("rascunho") << true;
}

void TstLocalTable::createOpenAndWriteThrough()
{
    QFETCH(bool, scratch);
    QTemporaryDir pasta;  // each row a folder of its own
    LocalTable t;
    t.setScratch(scratch);
    t.setDatabaseName(pasta.path());
    t.setTableName("OX_COL");
    // The file name is the folder, a forward slash, the table name and ".DAT".
    QCOMPARE(t.fileName(), pasta.path() + "/OX_COL.DAT");
    QCOMPARE(t.baseName(), QStringLiteral("OX_COL"));
    QVERIFY(!t.exists());
    // Opening before the file exists throws.
    QVERIFY_THROWS_EXCEPTION(DatasetError, t.open());
    createCol(t);
    QVERIFY(t.exists());
    // isLocalTable accepts the file, so it carries whatever marks this class writes.
    QVERIFY(LocalTable::isLocalTable(t.fileName()));
    t.open();
    QCOMPARE(t.recordCount(), 0);
    QCOMPARE(t.fieldCount(), 6);
    QCOMPARE(t.field(1).kind, FieldKind::String);
    QCOMPARE(t.field(1).size, 200);
    QCOMPARE(t.indexNames(), QStringList({"OX_COL_CODTAB_CAMPO", "OX_COL_ORDEM"}));
    addRow(t, {"CLI", "NOME", 0, "F", "10.25", QDate(2024, 5, 1)});
    // VALOR goes in as text so that all 12 digits survive; decimalText reads it back below.
    addRow(t, {"CLI", "CIDADE", 2, "F", "1234567890.12", QVariant()});
    addRow(t, {"", "EXPRES1", 1, "T", QVariant(), QVariant()});
    QCOMPARE(t.recordCount(), 3);
    QCOMPARE(t.fieldValue("CAMPO").toString(), QStringLiteral("EXPRES1"));  // on the posted record
    t.close();

    // another reader sees the rows: our own table object and the plain SQLite file
    LocalTable again;
    again.setFileName(pasta.path() + "\\OX_COL.DAT");  // either separator
    again.open();
    QCOMPARE(campos(again), QStringList({"NOME", "CIDADE", "EXPRES1"}));
    // decimalText returns the stored decimal as text, so 1234567890.12 never passes through a
    // double.
    QCOMPARE(again.decimalText(1, again.fieldIndex("VALOR")), QStringLiteral("1234567890.12"));
    QCOMPARE(again.value(0, "DATA").toDate(), QDate(2024, 5, 1));
    sqlite3 *db = nullptr;
    // Opened with the SQLite library alone: the table inside is named after the file, dates are
    // stored as ISO text and decimals as text.
    QCOMPARE(sqlite3_open((pasta.path() + "/OX_COL.DAT").toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    // With CODTAB = 'CLI' ordered by CAMPO, CIDADE comes first and NOME second; the NOME row holds
    // 2024-05-01 and 10.25.
    sqlite3_prepare_v2(db, "SELECT CAMPO, DATA, VALOR FROM OX_COL WHERE CODTAB = 'CLI' ORDER BY CAMPO", -1, &st, nullptr);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), QStringLiteral("CIDADE"));
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))), QStringLiteral("2024-05-01"));
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))), QStringLiteral("10.25"));
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void TstLocalTable::viewsFilterOrderSeekRange()
{
    LocalTable t;
    t.setFileName(m_dir.filePath("OX_COL.DAT"));
    createCol(t);
    t.open();
    addRow(t, {"CLI", "NOME", 0, "F"});
    addRow(t, {"CLI", "CIDADE", 2, "F"});
    addRow(t, {"PED", "DATA", 1, "F"});
    addRow(t, {"", "EXPRES1", 3, "T"});
    addRow(t, {"PED", "VALOR", 0, "F"});
    t.close();

    // the filter is set before opening, as the data module's tables have theirs
    LocalTable destino;
    destino.setFileName(m_dir.filePath("OX_COL.DAT"));
    // setFilterText returns whether the text was accepted; it applies only once setFiltered(true)
    // is set.
    QVERIFY(destino.setFilterText("ORDEM > 0 and VIRTUAL <> 'T'"));
    destino.setFiltered(true);
    // Of ORDEM > 0 without VIRTUAL 'T', only CIDADE (2) and DATA (1) remain, and OX_COL_ORDEM
    // lists DATA first.
    destino.setIndexNameOnOpen("OX_COL_ORDEM");
    destino.open();
    QCOMPARE(campos(destino), QStringList({"DATA", "CIDADE"}));
    destino.setIndexName("OX_COL_CODTAB_CAMPO");
    destino.setFiltered(false);
    // Unfiltered, in CODTAB+CAMPO order, the empty CODTAB sorts first, then CLI's CIDADE and NOME,
    // then PED's DATA and VALOR.
    QCOMPARE(campos(destino), QStringList({"EXPRES1", "CIDADE", "NOME", "DATA", "VALOR"}));
    // findKey takes one value per field of the current index, in order, moves to the match, and
    // returns false when there is none.
    QVERIFY(destino.findKey({"PED", "VALOR"}));
    QCOMPARE(destino.fieldValue("ORDEM").toInt(), 0);
    QVERIFY(!destino.findKey({"PED", "XYZ"}));
    // The range keeps keys from the low to the high bound on the leading field, here the two CLI
    // rows.
    destino.setRange({"CLI"}, {"CLI"});
    QCOMPARE(campos(destino), QStringList({"CIDADE", "NOME"}));
    // an edit through a ranged view writes through and stays in order
    destino.first();
    destino.edit();
    destino.setFieldValue("ORDEM", 7);
    destino.post();
    destino.cancelRange();
    destino.setIndexName("OX_COL_ORDEM");
    // Under OX_COL_ORDEM, 7 is the largest value, so CIDADE is last.
    QCOMPARE(campos(destino).last(), QStringLiteral("CIDADE"));
    destino.close();
    // A separate object confirms the edit reached the file.
    LocalTable check;
    check.setFileName(m_dir.filePath("OX_COL.DAT"));
    check.open();
    QVERIFY(check.locate("CAMPO", "CIDADE"));
    QCOMPARE(check.fieldValue("ORDEM").toInt(), 7);
}

void TstLocalTable::editCancelDeleteAndRefusedPost()
{
    LocalTable t;
    t.setFileName(m_dir.filePath("OX_COL.DAT"));
    createCol(t);
    t.open();
    addRow(t, {"CLI", "NOME", 0, "F"});
    addRow(t, {"CLI", "CIDADE", 0, "F"});
    QVERIFY_THROWS_EXCEPTION(DatasetError, t.setFieldValue("ORDEM", 1));  // not in edit
    t.first();
    t.edit();
    t.setFieldValue("ORDEM", 5);
    QCOMPARE(t.fieldValue("ORDEM").toInt(), 5);  // the buffer
    // Text that does not convert to an Integer field is refused.
    QVERIFY_THROWS_EXCEPTION(DatasetError, t.setFieldValue("ORDEM", "cinco"));
    // cancel discards the buffer, so ORDEM reads the stored 0 again.
    t.cancel();
    QCOMPARE(t.fieldValue("ORDEM").toInt(), 0);
    // a before-post handler that refuses keeps the record in edit and writes nothing
    int afterPosts = 0;
    // beforePost returns false to stop the post; afterPost runs only after a write succeeds.
    t.beforePost = [](LocalTable &tb) { return tb.fieldValue("VIRTUAL").toString() != "X"; };
    t.afterPost = [&](LocalTable &) { ++afterPosts; };
    t.edit();
    t.setFieldValue("VIRTUAL", "X");
    t.post();
    QCOMPARE(t.state(), LocalTable::State::Edit);
    QCOMPARE(afterPosts, 0);
    t.setFieldValue("VIRTUAL", "T");
    t.post();
    QCOMPARE(t.state(), LocalTable::State::Browse);
    QCOMPARE(afterPosts, 1);
    t.first();
    // The deleted row leaves the count at once; refresh and a reopen both show it gone from the
    // file.
    t.deleteRecord();
    QCOMPARE(t.recordCount(), 1);
    t.refresh();
    QCOMPARE(campos(t), QStringList({"CIDADE"}));
    t.close();
    t.open();
    QCOMPARE(campos(t), QStringList({"CIDADE"}));
}

void TstLocalTable::uniqueIndexRefusesDuplicate()
{
    LocalTable t;
    t.setFileName(m_dir.filePath("OX_COL.DAT"));
    createCol(t);
    t.open();
    addRow(t, {"CLI", "NOME", 0, "F"});
    // The refused post throws from inside addRow and leaves the record in insert state, so cancel
    // is needed before going on.
    QVERIFY_THROWS_EXCEPTION(DatasetError, addRow(t, {"CLI", "NOME", 1, "T"}));
    t.cancel();
    QCOMPARE(t.recordCount(), 1);
    // nor does an edit that makes a duplicate pass, and the row keeps its values
    addRow(t, {"CLI", "CIDADE", 0, "F"});
    QVERIFY(t.locate("CAMPO", "CIDADE"));
    t.edit();
    t.setFieldValue("CAMPO", "NOME");
    QVERIFY_THROWS_EXCEPTION(DatasetError, t.post());
    t.cancel();
    t.refresh();
    // After the refused edit, cancel and refresh, the row is still CIDADE; with no index chosen
    // the rows keep the order they were added in.
    QCOMPARE(campos(t), QStringList({"NOME", "CIDADE"}));
}

void TstLocalTable::foreignFileIsReportedNeverOverwritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("sqlite");
    // Three kinds of file this class did not write: plain text, an empty file, and another SQLite
    // database.
    QTest::newRow("texto") << QByteArray("CODTAB;CAMPO\nCLI;NOME\n") << false;
    QTest::newRow("vazio") << QByteArray() << false;
    QTest::newRow("SQLite de outro programa") << QByteArray() << true;
}

void TstLocalTable::foreignFileIsReportedNeverOverwritten()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, sqlite);
    const QString path = m_dir.filePath("ALHEIO.DAT");
    // Rows share m_dir, so what the previous row wrote is removed first.
    QFile::remove(path);
    if (sqlite) {
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, "CREATE TABLE ALHEIO (A TEXT); INSERT INTO ALHEIO VALUES ('x')", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The bytes are kept so the file can be shown unchanged after every refused call.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    QString why;
    // isLocalTable fills why with the reason the file was rejected.
    QVERIFY(!LocalTable::isLocalTable(path, &why));
    QVERIFY2(why.contains("não é uma tabela local do Ombrix"), qPrintable(why));
    LocalTable t;
    t.setFileName(path);
    // fieldDefs are set so that createTable has something to write if it were allowed to.
    t.fieldDefs = {Field("A", FieldKind::String, 10)};
    // try/catch is used instead of the macro so the error text can be checked as well.
    try {
        t.open();
        QFAIL("abriu um arquivo alheio");
    } catch (const DatasetError &e) {
        QVERIFY(e.mensagem().contains("não é uma tabela local do Ombrix"));
    }
    QVERIFY_THROWS_EXCEPTION(DatasetError, t.createTable());
    QVERIFY_THROWS_EXCEPTION(DatasetError, t.deleteTable());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);  // untouched
    f.close();
    // only when the caller asks for it (the user confirmed the overwrite)
    t.createTable(LocalTable::CreateMode::ReplaceForeign);
    QVERIFY(LocalTable::isLocalTable(path));
}

void TstLocalTable::declaredTypesRoundTrip()
{
    // One field of each listed kind; the sizes of S, D1 and D2 are checked on reading back.
    const QList<Field> fields = {
        Field("S", FieldKind::String, 30), Field("M", FieldKind::Memo), Field("SI", FieldKind::SmallInt),
        Field("I", FieldKind::Integer), Field("W", FieldKind::Word), Field("L", FieldKind::LargeInt),
        Field("A", FieldKind::AutoInc), Field("B", FieldKind::Boolean), Field("F", FieldKind::Float),
        Field("C", FieldKind::Currency), Field("D1", FieldKind::BCD, 10, 3), Field("D2", FieldKind::FMTBcd, 18, 4),
        Field("DT", FieldKind::Date), Field("TM", FieldKind::Time), Field("DH", FieldKind::DateTime),
        Field("TS", FieldKind::TimeStamp), Field("BL", FieldKind::Blob)};
    // Edge values: text with a leading zero, a memo with a line break, and 9007199254740993, which
    // is 2^53+1 and so not exact as a double. Also 1899-12-30, a time with milliseconds, a leap
    // day, and a blob with a zero byte and 0xff.
    const QVariantList values = {"00123", "texto longo\ncom quebra", 12, -5, 65535, 9007199254740993LL, 7, true,
                                 0.1, 12.34, "-1234567.125", "99999999999999.9999", QDate(1899, 12, 30),
                                 QTime(23, 59, 58, 7), QDateTime(QDate(2024, 2, 29), QTime(12, 0)),
                                 QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1)), QByteArray("\x00\x01\xff", 3)};
    LocalTable t;
    t.setFileName(m_dir.filePath("TIPOS.DAT"));
    t.fieldDefs = fields;
    t.createTable();
    // appendRecord takes the values in field order.
    t.appendRecord(values);  // straight into the closed table
    t.open();
    QCOMPARE(t.recordCount(), 1);
    // Each kind and name reads back from the file as it was defined.
    for (int i = 0; i < fields.size(); ++i) {
        QCOMPARE(t.field(i).kind, fields[i].kind);
        QCOMPARE(t.field(i).name, fields[i].name);
    }
    QCOMPARE(t.field(0).size, 30);
    QCOMPARE(t.field(10).size, 10);
    QCOMPARE(t.field(10).decimals, 3);
    QCOMPARE(t.value(0, "S").toString(), QStringLiteral("00123"));  // text stays text
    QCOMPARE(t.value(0, "M").toString(), values[1].toString());
    // The 64-bit integer comes back exactly.
    QCOMPARE(t.value(0, "L").toLongLong(), 9007199254740993LL);
    QCOMPARE(t.value(0, "B").toBool(), true);
    QCOMPARE(t.value(0, "F").toDouble(), 0.1);
    QCOMPARE(t.decimalText(0, t.fieldIndex("D1")), QStringLiteral("-1234567.125"));
    QCOMPARE(t.decimalText(0, t.fieldIndex("D2")), QStringLiteral("99999999999999.9999"));
    QCOMPARE(t.value(0, "DT").toDate(), QDate(1899, 12, 30));
    QCOMPARE(t.value(0, "TM").toTime(), QTime(23, 59, 58, 7));
    QCOMPARE(t.value(0, "DH").toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
    QCOMPARE(t.value(0, "BL").toByteArray(), QByteArray("\x00\x01\xff", 3));
    // column types written by others' statements read as the kinds they name
    QCOMPARE(fieldFromDeclared("X", "CHAR(004)").kind, FieldKind::String);
    QCOMPARE(fieldFromDeclared("X", "CHAR(004)").size, 4);
    QCOMPARE(fieldFromDeclared("X", "VARCHAR(254)").size, 254);
    QCOMPARE(fieldFromDeclared("X", "INTEGER").kind, FieldKind::Integer);
    QCOMPARE(fieldFromDeclared("X", "NUMERIC(12,2)").kind, FieldKind::BCD);
    QCOMPARE(fieldFromDeclared("X", "NUMERIC(12,2)").decimals, 2);
    QCOMPARE(fieldFromDeclared("X", "TEXT").kind, FieldKind::Memo);
}

void TstLocalTable::twoViewsOfOneFile()
{
    // two components over one file, as the data module's tables of OX_COL
    LocalTable todos, origem;
    todos.setFileName(m_dir.filePath("OX_COL.DAT"));
    origem.setFileName(m_dir.filePath("OX_COL.DAT"));
    createCol(todos);
    origem.setFilterText("ORDEM = 0 and VIRTUAL <> 'T'");
    origem.setFiltered(true);
    todos.open();
    origem.open();
    addRow(todos, {"CLI", "NOME", 0, "F"});
    addRow(todos, {"CLI", "CIDADE", 1, "F"});
    QCOMPARE(origem.recordCount(), 0);
    origem.refresh();
    // Only NOME has ORDEM 0 without VIRTUAL 'T'.
    QCOMPARE(campos(origem), QStringList({"NOME"}));
    origem.first();
    origem.edit();
    origem.setFieldValue("ORDEM", 4);
    origem.post();
    QCOMPARE(origem.recordCount(), 0);  // left its own filter
    todos.refresh();
    QVERIFY(todos.locate("CAMPO", "NOME"));
    QCOMPARE(todos.fieldValue("ORDEM").toInt(), 4);
}

void TstLocalTable::sqlStatementsOnTheFile()
{
    LocalTable t;
    t.setFileName(m_dir.filePath("OX_ARQ.DAT"));
    t.fieldDefs = {Field("CODTAB", FieldKind::String, 10), Field("NOMTAB", FieldKind::String, 20)};
    t.createTable();
    t.appendRecord({"CLI   ", "Clientes"});
    t.appendRecord({"PED ", "Pedidos"});
    t.open();
    // execSql acts on the open file, and the view shows the result without a refresh.
    t.execSql("UPDATE OX_ARQ SET CODTAB=RTrim(CODTAB)");
    QCOMPARE(t.value(0, "CODTAB").toString(), QStringLiteral("CLI"));
    // Parameters bind as in LocalDatabase::exec.
    t.execSql("DELETE FROM OX_ARQ WHERE CODTAB = ?", {"PED"});
    QCOMPARE(t.recordCount(), 1);
    QVERIFY_THROWS_EXCEPTION(DatasetError, t.execSql("UPDATE NAOEXISTE SET X = 1"));
    // an index created later is kept in the file and found on the next open
    t.createIndex(IndexDef{"OX_ARQ_NOMTAB", {"NOMTAB"}, {}, {}, true, false, false});
    t.close();
    t.open();
    QVERIFY(t.findIndex("OX_ARQ_NOMTAB"));
    QVERIFY(t.findIndex("OX_ARQ_NOMTAB")->caseInsensitive);
    t.setIndexName("OX_ARQ_NOMTAB");
    // "CLIENTES" finds "Clientes" because the index ignores case.
    QVERIFY(t.findKey({"CLIENTES"}));
}


void TstLocalTable::postsAndDeletesKeepTheModel()
{
    LocalTable t;
    t.setDatabaseName(m_dir.path());
    // The table is OX_VIS but gets createCol's fields and indexes; its file is named after OX_VIS.
    t.setTableName("OX_VIS");
    createCol(t);
    t.setFilterText("VIRTUAL <> 'T'");
    t.setFiltered(true);
    t.open();
    t.setIndexName("OX_COL_ORDEM");
    DatasetModel model(&t);
    // The tester checks the model's consistency after every change and fails the test at the first
    // fault.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    // RowRole gives the stored row behind each model row, which is used to read its ORDEM.
    auto ordens = [&] {
        QList<int> out;
        for (int p = 0; p < model.rowCount(); ++p) {
            const int row = model.data(model.index(p, 0), DatasetModel::RowRole).toInt();
            out << t.value(row, "ORDEM").toInt();
        }
        return out;
    };
    addRow(t, {"CLI", "A", 5, "F"});
    addRow(t, {"CLI", "B", 1, "F"});
    addRow(t, {"CLI", "C", 3, "T"});  // filtered out: never shown
    addRow(t, {"CLI", "D", 4, "F"});
    // C is filtered out, so three posts give three inserts.
    QCOMPARE(inserts.count(), 3);  // each posted record goes in once, in its place
    // Ordered by ORDEM: B (1), D (4), A (5).
    QCOMPARE(ordens(), QList<int>({1, 4, 5}));
    // After a post, the current record is the one just posted.
    QCOMPARE(t.fieldValue("CAMPO").toString(), QStringLiteral("D"));
    t.edit();
    t.setFieldValue("ORDEM", 9);
    t.post();
    // D moves from the middle to the end as one move; recNo 3 is the last of the three rows.
    QCOMPARE(moves.count(), 1);
    QCOMPARE(ordens(), QList<int>({1, 5, 9}));
    QCOMPARE(t.fieldValue("CAMPO").toString(), QStringLiteral("D"));
    QCOMPARE(t.recNo(), 3);
    t.edit();
    t.setFieldValue("CAMPO", "A");  // duplicate key: refused, the record keeps its place
    QVERIFY_THROWS_EXCEPTION(DatasetError, t.post());
    t.cancel();
    QCOMPARE(ordens(), QList<int>({1, 5, 9}));
    QCOMPARE(t.fieldValue("CAMPO").toString(), QStringLiteral("D"));
    t.first();
    t.edit();
    t.setFieldValue("VIRTUAL", "T");  // leaves the view
    t.post();
    // B leaving the view is reported as a removal; deleting A, which is then first, is the second
    // one, leaving only D (9).
    QCOMPARE(removes.count(), 1);
    t.first();
    t.deleteRecord();
    QCOMPARE(removes.count(), 2);
    QCOMPARE(ordens(), QList<int>({9}));
    // No change so far has needed a full reset.
    QCOMPARE(resets.count(), 0);
    t.refresh();  // another writer: the rows are read again as a whole
    QCOMPARE(resets.count(), 1);
    QCOMPARE(ordens(), QList<int>({9}));
}

QTEST_GUILESS_MAIN(TstLocalTable)
#include "tst_localtable.moc"
