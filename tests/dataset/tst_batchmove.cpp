/*
 * Tests the batch move, which copies a dataset into a local table file and reads it back. Each
 * test fills an in-memory Dataset, opens it, creates the table with CreateTableBatchMove, appends
 * rows with BatchMove and then opens the LocalTable to check it. CreateTableBatchMove turns field
 * kinds and sizes into stored ones by fixed rules, and it replaces a table it made earlier but
 * throws on a file in another format. The tests also cover copying a filtered, indexed view while
 * the cursor is kept, and reading a table back with loadLocalTable, copyFrom and takeData.
 */
#include "platform/dataset/batchmove.h"
#include "platform/dataset/datasetlog.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ombrix::dataset;

// Registering FieldKind as a metatype lets it be a data column in typeRules_data.
Q_DECLARE_METATYPE(ombrix::dataset::FieldKind)

namespace {
// A new table at path holding the stored fields of the source only.
void copyDataFields(Dataset &src, LocalTable &t, const QString &path)
{
    t.setFileName(path);
    BatchMoveOptions opts;
    // Calculated fields are left out of the new table; roundTripOfAwkwardValues shows 7 fields
    // with them and 6 without.
    opts.withCalculated = false;
    CreateTableBatchMove(src, t, opts);
    BatchMove(src, t, true);
}
} // namespace

class TstBatchMove : public QObject {
    Q_OBJECT
private slots:
    void typeRules_data();
    void typeRules();
    void roundTripOfAwkwardValues();
    void copiesTheViewAndKeepsTheCursor();
    void replacesOursRefusesForeign();
    void resultSavedAndReadBack();

private:
    // Shared by every test; each test uses its own file name, and typeRules reuses REGRAS.DAT for
    // each data row because CreateTableBatchMove empties a table it made earlier.
    QTemporaryDir m_dir;
};

void TstBatchMove::typeRules_data()
{
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<FieldKind>("wantKind");
    QTest::addColumn<int>("wantSize");
    QTest::newRow("FMTBcd -> Float") << FieldKind::FMTBcd << 12 << QVariantList{"1.25"} << FieldKind::Float << 0;
    QTest::newRow("texto 300 -> memo 254") << FieldKind::String << 300 << QVariantList{"a"} << FieldKind::Memo << 254;
    QTest::newRow("texto 4000 -> memo 254") << FieldKind::String << 4000 << QVariantList{"a"} << FieldKind::Memo << 254;
    QTest::newRow("texto 255 fica") << FieldKind::String << 255 << QVariantList{"a"} << FieldKind::String << 255;
    // A memo of size 0 takes the length of its longest value with right blanks removed: "abc
    // " counts 3 and "abcdefghijkl" counts 12, so the size is 12, while a value of blanks alone
    // counts all 5 of them and no text at all gives 30.
    QTest::newRow("memo 0 -> texto do maior, sem brancos à direita")
        << FieldKind::Memo << 0 << QVariantList{"abc      ", "abcdefghijkl", QVariant()} << FieldKind::String << 12;
    QTest::newRow("memo 0 só brancos conta o texto inteiro")
        << FieldKind::Memo << 0 << QVariantList{"     "} << FieldKind::String << 5;
    QTest::newRow("memo 0 vazio -> texto 30") << FieldKind::Memo << 0 << QVariantList{"", QVariant()} << FieldKind::String << 30;
    // A long text column is sized from its data: a 254-character longest value stays text of 254,
    // while 255 characters turn it into a memo.
    QTest::newRow("texto 5000 com 254 -> texto 254")
        << FieldKind::String << 5000 << QVariantList{QString(254, 'x')} << FieldKind::String << 254;
    QTest::newRow("texto 5000 com 255 -> memo")
        << FieldKind::String << 5000 << QVariantList{QString(255, 'x')} << FieldKind::Memo << 0;
    QTest::newRow("TimeStamp -> DateTime") << FieldKind::TimeStamp << 0 << QVariantList{QDateTime(QDate(2024, 1, 2), QTime(3, 4))}
                                           << FieldKind::DateTime << 0;
    QTest::newRow("AutoInc -> Integer") << FieldKind::AutoInc << 0 << QVariantList{5} << FieldKind::Integer << 0;
    QTest::newRow("BCD fica") << FieldKind::BCD << 10 << QVariantList{"1.5"} << FieldKind::BCD << 10;
    QTest::newRow("data fica") << FieldKind::Date << 0 << QVariantList{QDate(2024, 1, 2)} << FieldKind::Date << 0;
}

void TstBatchMove::typeRules()
{
    QFETCH(FieldKind, kind);
    QFETCH(int, size);
    QFETCH(QVariantList, values);
    QFETCH(FieldKind, wantKind);
    QFETCH(int, wantSize);
    Dataset src;
    // BCD and FMTBcd get 2 decimals; all other kinds get 0.
    src.addField(Field("Coluna1", kind, size, kind == FieldKind::BCD || kind == FieldKind::FMTBcd ? 2 : 0));
    for (const QVariant &v : values) src.setValue(src.appendRow(), 0, v);
    src.open();
    QStringList log;
    // The hook gathers the creation messages and is removed right after, so later calls write
    // nothing into this list.
    setDatasetLog([&](const QString &m, bool, bool) { log << m; });
    LocalTable t;
    t.setFileName(m_dir.filePath("REGRAS.DAT"));
    CreateTableBatchMove(src, t);
    setDatasetLog(nullptr);
    QCOMPARE(log.first(), QStringLiteral("CreateTableBatchMove - Inicio"));
    QCOMPARE(log.last(), QStringLiteral("CreateTableBatchMove - Fim"));
    // The manual-size message appears exactly when isInconsistentField holds for the source field.
    QCOMPARE(log.contains("CreateTableBatchMove - Encontrado inconsistencias, calcular tamanho do campo manualmente"),
             isInconsistentField(src.field(0)));
    t.open();
    QCOMPARE(t.recordCount(), 0);
    QCOMPARE(t.field(0).name, QStringLiteral("COLUNA1"));  // upper-cased
    QCOMPARE(t.field(0).kind, wantKind);
    // Size is checked only where it is kept: for text and BCD fields.
    if (wantKind == FieldKind::String || wantKind == FieldKind::BCD) QCOMPARE(t.field(0).size, wantSize);
    t.close();
    // The table is closed before the move, and BatchMove returns the number of rows it appended.
    QCOMPARE(BatchMove(src, t), values.size());
    t.open();
    QCOMPARE(t.recordCount(), values.size());
    for (int r = 0; r < values.size(); ++r) {
        // Text and memo values are compared as strings, so a null source and an empty table value
        // both read as "".
        if (wantKind == FieldKind::String || wantKind == FieldKind::Memo)
            QCOMPARE(t.value(r, 0).toString(), src.value(r, 0).toString());
        else
            QCOMPARE(t.value(r, 0), src.value(r, 0));
    }
}

void TstBatchMove::roundTripOfAwkwardValues()
{
    Dataset src;
    src.addField(Field("NOME", FieldKind::String, 40));
    src.addField(Field("VALOR", FieldKind::BCD, 18, 4));
    src.addField(Field("PRECO", FieldKind::Float));
    src.addField(Field("QUANDO", FieldKind::DateTime));
    src.addField(Field("DIA", FieldKind::Date));
    src.addField(Field("ATIVO", FieldKind::Boolean));
    Field calc("EXPRES1", FieldKind::String, 80);
    calc.calculated = true;
    calc.calculator = [](const Dataset &d, int row) { return QVariant(d.value(row, "NOME").toString() + "!"); };
    src.addField(calc);
    // The rows mix quotes, an apostrophe, a backslash, leading zeros, an 18-digit BCD, float
    // extremes, a leap day, year 1 and nulls in every column.
    const QList<QVariantList> rows = {
        {"d'Ávila", "12345678901234.5678", 0.1, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), QDate(2024, 2, 29), true},
        {"aspas \"duplas\" e \\barra", "-0.0001", -1e-300, QVariant(), QVariant(), false},
        {"00123", QVariant(), QVariant(), QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QDate(1, 1, 1), QVariant()},
        {"", "0", 1234567.125, QVariant(), QVariant(), true},
        {QVariant(), "7", 0.0, QVariant(), QDate(2000, 1, 1), false},
    };
    for (const QVariantList &r : rows) {
        int row = src.appendRow();
        for (int f = 0; f < r.size(); ++f) src.setValue(row, f, r[f]);
    }
    src.open();
    LocalTable t;
    t.setFileName(m_dir.filePath("VOLTA.DAT"));
    CreateTableBatchMove(src, t);
    QCOMPARE(BatchMove(src, t), rows.size());
    t.open();
    QCOMPARE(t.recordCount(), rows.size());
    // Seven fields: the calculated EXPRES1 is stored as an ordinary field holding its computed
    // value.
    QCOMPARE(t.fieldCount(), 7);
    QCOMPARE(t.field(6).name, QStringLiteral("EXPRES1"));
    QVERIFY(!t.field(6).calculated);
    for (int r = 0; r < rows.size(); ++r) {
        for (int f = 0; f < 7; ++f) {
            const QString what = QStringLiteral("linha %1 campo %2").arg(r).arg(src.field(f).name);
            // Null state is compared first; the BCD column is compared through decimalText so that
            // every digit must match.
            QCOMPARE(t.isNull(r, f), src.isNull(r, f));
            if (f == 1) QCOMPARE(t.decimalText(r, f), src.decimalText(r, f));
            else QVERIFY2(t.value(r, f) == src.value(r, f), qPrintable(what));
        }
    }
    QCOMPARE(t.value(0, "EXPRES1").toString(), QStringLiteral("d'Ávila!"));
    // calculated fields left out on request
    LocalTable d;
    copyDataFields(src, d, m_dir.filePath("SODADOS.DAT"));
    d.open();
    QCOMPARE(d.fieldCount(), 6);
    QCOMPARE(d.recordCount(), rows.size());
}

void TstBatchMove::copiesTheViewAndKeepsTheCursor()
{
    Dataset src;
    src.addField(Field("COD", FieldKind::Integer));
    for (int i = 1; i <= 10; ++i) src.setValue(src.appendRow(), 0, i);
    src.open();
    // With the descending COD index and the filter, the view holds 7, 6, 5 and 4, and record 2 is
    // COD 6.
    src.addIndex({"DESC", {"COD"}, {"COD"}, {}, false, false, false});
    src.setIndexName("DESC");
    src.setFilterText("COD > 3 and COD < 8");
    src.setFiltered(true);
    src.setRecNo(2);
    LocalTable t;
    t.setFileName(m_dir.filePath("VISAO.DAT"));
    CreateTableBatchMove(src, t);
    // Only the 4 rows in the view are copied, in view order, and the cursor is back on record 2
    // (COD 6) afterwards.
    QCOMPARE(BatchMove(src, t), 4);
    QCOMPARE(src.recNo(), 2);
    QCOMPARE(src.fieldValue("COD").toInt(), 6);
    t.open();
    QList<int> got;
    for (t.first(); !t.eof(); t.next()) got << t.fieldValue("COD").toInt();
    QCOMPARE(got, QList<int>({7, 6, 5, 4}));
    // appending a second time adds to what is there (batch move appends)
    QCOMPARE(BatchMove(src, t), 4);
    QCOMPARE(t.recordCount(), 8);
}

void TstBatchMove::replacesOursRefusesForeign()
{
    Dataset src;
    src.addField(Field("A", FieldKind::Integer));
    src.setValue(src.appendRow(), 0, 1);
    src.open();
    LocalTable t;
    t.setFileName(m_dir.filePath("TROCA.DAT"));
    CreateTableBatchMove(src, t);
    BatchMove(src, t);
    CreateTableBatchMove(src, t);  // an old table of ours is replaced: empty again
    t.open();
    QCOMPARE(t.recordCount(), 0);
    t.close();
    // Bytes in a format the table does not recognize: creation throws DatasetError and leaves the
    // file untouched.
    const QString foreign = m_dir.filePath("PLANILHA.DAT");
    QFile f(foreign);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("dados de outro programa");
    f.close();
    LocalTable x;
    x.setFileName(foreign);
    QVERIFY_THROWS_EXCEPTION(DatasetError, CreateTableBatchMove(src, x));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("dados de outro programa"));
}

// The result set written to a table file and read back into a result dataset, as a
// viewer package carries it: with its own fields kept, or with the table's fields.
void TstBatchMove::resultSavedAndReadBack()
{
    Dataset grid;
    grid.addField(Field("COLUNA1", FieldKind::String, 20));
    grid.addField(Field("COLUNA2", FieldKind::FMTBcd, 15, 2));
    Field e("EXPRES1", FieldKind::Float);
    e.calculated = true;
    e.calculator = [](const Dataset &d, int row) { return QVariant(d.asFloat(row, 1) * 2); };
    grid.addField(e);
    const QList<QVariantList> rows = {{"Norte", "10.25"}, {"Sul", "-3.10"}, {QVariant(), "0.01"}};
    for (const QVariantList &r : rows) {
        int row = grid.appendRow();
        grid.setValue(row, 0, r[0]);
        grid.setValue(row, 1, r[1]);
    }
    grid.open();
    LocalTable t;
    copyDataFields(grid, t, m_dir.filePath("GRID.DAT"));

    Dataset back;  // a fresh result dataset takes the table's fields
    // The fresh dataset takes the table's fields: EXPRES1 is absent because copyDataFields left it
    // out, and COLUNA2 reads back as Float.
    loadLocalTable(back, t.fileName());
    QVERIFY(back.isActive());
    QCOMPARE(back.fieldNames(), QStringList({"COLUNA1", "COLUNA2"}));
    QCOMPARE(back.field(1).kind, FieldKind::Float);  // FMTBcd became Float by the rules
    QCOMPARE(back.value(1, "COLUNA2").toDouble(), -3.1);

    grid.close();
    grid.field(1).displayLabel = "Valor";
    grid.clearRows();
    // The true keeps the grid's own fields, so EXPRES1 is computed again: -3.10 * 2 gives -6.2.
    loadLocalTable(grid, t.fileName(), true);  // keeps its fields: FMTBcd, label, calculated
    QCOMPARE(grid.recordCount(), 3);
    QCOMPARE(grid.field(1).kind, FieldKind::FMTBcd);
    QCOMPARE(grid.field(1).displayLabel, QStringLiteral("Valor"));
    QCOMPARE(grid.decimalText(0, 1), QStringLiteral("10.25"));
    QCOMPARE(grid.value(1, "EXPRES1").toDouble(), -6.2);
    QVERIFY(grid.isNull(2, 0));

    // takeData moves everything at once; the source is left empty
    Dataset worker;
    // The worker gets all 3 fields, with EXPRES1 as a plain stored field: 10.25 * 2 gives 20.5.
    worker.copyFrom(grid, false, true);
    QCOMPARE(worker.fieldCount(), 3);
    QVERIFY(!worker.field(2).calculated);
    QCOMPARE(worker.value(0, 2).toDouble(), 20.5);
    Dataset gui;
    gui.open();
    // takeData moves both fields and rows, leaving the worker with none of either.
    gui.takeData(worker);
    QCOMPARE(gui.recordCount(), 3);
    QCOMPARE(worker.fieldCount(), 0);
    QCOMPARE(worker.rowCount(), 0);
    QVERIFY_THROWS_EXCEPTION(DatasetError, loadLocalTable(gui, m_dir.filePath("NAOEXISTE.DAT")));
}

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstBatchMove)
#include "tst_batchmove.moc"
