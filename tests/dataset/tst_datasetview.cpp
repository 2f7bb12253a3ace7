/*
 * Stress and targeted checks on the order, filter, range, aggregates, cursor and bookmarks that a
 * Dataset keeps up to date one change at a time. For each seed, a Random object drives 1500 random
 * steps of edits, appends, deletes, batches, index, range and filter changes, and cursor moves.
 * After each step buildFresh copies the rows into a new dataset with the same settings, and the
 * two views and aggregates must match, while reset counts and cursor rules are checked on the live
 * model. Further cases cover nested UpdateBatch scopes, a cursor loop that moves records by
 * editing their keys, and rows that carry their own bookmark ids.
 */
#include "platform/dataset/datasetmodel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>
#include <stdexcept>

using namespace ombrix::dataset;

// The view kept record by record (edits, appends and deletes) against a view built
// from nothing, with a table model under QAbstractItemModelTester following it.
namespace {

// The names mix case and accents and include "zebra"/"Zebra" and "Ábaco"/"ábaco", so orderings on
// NOME meet ties that differ only by case or accent.
const QStringList kNames = {"banana", "Ábaco", "abacaxi", "Abacate", "b", "Maçã", "maca", "zebra", "Zebra", "ábaco"};

// Fields 0 to 4 are stored and are set by number throughout the tests; DOBRO (field 5) is
// calculated as twice COD, and it is null when COD is null.
void addFields(Dataset &ds)
{
    ds.addField(Field("COD", FieldKind::Integer));
    ds.addField(Field("NOME", FieldKind::String, 12));
    ds.addField(Field("VALOR", FieldKind::FMTBcd, 10, 2));
    ds.addField(Field("DATA", FieldKind::Date));
    ds.addField(Field("PRECO", FieldKind::Float));
    Field dobro("DOBRO", FieldKind::Integer);
    dobro.calculated = true;
    dobro.calculator = [](const Dataset &d, int row) {
        const QVariant c = d.value(row, "COD");
        return c.isNull() ? QVariant() : QVariant(c.toInt() * 2);
    };
    ds.addField(dobro);
}

void addIndexes(Dataset &ds)
{
    // The index keys include a compound key, a key on the calculated DOBRO, and both decimal and
    // date fields, and one aggregate sums DOBRO, so the comparison with a fresh build also covers
    // calculated values.
    ds.addIndex({"NOME_COD", {"NOME", "COD"}, {}, {}, true, false, false});
    ds.addIndex({"VALOR_DATA", {"VALOR", "DATA"}, {"VALOR"}, {}, false, false, false});
    ds.addIndex({"PRECO", {"PRECO"}, {}, {}, false, false, false});
    ds.addIndex({"DOBRO_NOME", {"DOBRO", "NOME"}, {"NOME"}, {}, false, false, false});
    ds.addIndex({"TUDO_DESC", {"DATA", "COD"}, {}, {}, false, true, false});
    ds.addAggregate("SOMA", "SUM(VALOR)");
    ds.addAggregate("CONTA", "COUNT(NOME)");
    ds.addAggregate("MAIOR", "MAX(DATA)");
    ds.addAggregate("DOBROS", "SUM(DOBRO)");
}

// Each text mixes a different kind of expression: comparisons, a function with like, a null test,
// and/or, a calculated field, and an empty text.
const QStringList kFilters = {"COD > 20", "upper(NOME) like 'A%'", "(VALOR >= 10) or (DATA is null)",
                              "PRECO < 0.5 and COD <> 7", "DOBRO >= 40", ""};

// A range in force on one index; start and end may be partial keys, such as one value for the
// two-field NOME_COD.
struct Ranges {
    QString index;
    QVariantList start, end;
};
const QList<Ranges> kRanges = {
    {"NOME_COD", {"b"}, {"maca"}},
    {"NOME_COD", {"abacaxi", 10}, {"abacaxi", 40}},
    {"VALOR_DATA", {"50"}, {"-5"}},
    {"PRECO", {0.25}, {0.75}},
    {"DOBRO_NOME", {20}, {60}},
    {"TUDO_DESC", {QDate(2024, 9, 1)}, {QDate(2024, 3, 1)}},
};

class Random {
public:
    explicit Random(quint32 seed) : m_rng(seed) {}
    // Returns 0 when n <= 0, so callers may pass the row count of an empty dataset;
    // QRandomGenerator::bounded needs a positive bound.
    int below(int n) { return n <= 0 ? 0 : int(m_rng.bounded(n)); }
    // below(100) gives 0 to 99, so chance(30) is true for 30 of the 100 outcomes.
    bool chance(int percent) { return below(100) < percent; }
    QVariant value(int field)
    {
        // About 8% of generated values are null, so null handling is exercised in every field.
        if (chance(8)) return QVariant();
        switch (field) {
        case 0: return below(51);
        case 1: return kNames[below(int(kNames.size()))];
        // Decimal text from -20.00 to 79.99; for example, draws 3 and 7 give "-17.07".
        case 2: return QStringLiteral("%1.%2").arg(below(100) - 20).arg(below(100), 2, 10, QLatin1Char('0'));
        // 2024 has 366 days, so dates cover the whole year.
        case 3: return QDate(2024, 1, 1).addDays(below(366));
        // Prices run from 0 to 0.999 in steps of 0.001.
        default: return below(1000) / 1000.0;
        }
    }

private:
    // Seeded, so each data row replays the same sequence of operations.
    QRandomGenerator m_rng;
};

// A dataset holding the same rows (physical order kept) whose view is built from nothing.
void buildFresh(const Dataset &ds, Dataset &ref, const Ranges *range)
{
    addFields(ref);
    for (int r = 0; r < ds.rowCount(); ++r) {
        const int row = ref.appendRow();
        // Only the stored fields 0 to 4 are copied, since DOBRO is recalculated. A non-null VALOR
        // is copied as its decimal text, the form in which values were first given.
        for (int f = 0; f < 5; ++f)
            ref.setValue(row, f, f == 2 && !ds.isNull(r, f) ? QVariant(ds.decimalText(r, f)) : ds.value(r, f));
    }
    addIndexes(ref);
    // setFilterText reports whether the text was accepted, and every text used here must be
    // accepted.
    QVERIFY(ref.setFilterText(ds.filterText()));
    ref.setFiltered(ds.filtered());
    ref.open();
    // The index is set after open and the range after the index, since a range applies to the
    // index in force, as in the main loop.
    ref.setIndexName(ds.indexName());
    if (range) ref.setRange(range->start, range->end);
}

} // namespace

class TstDatasetView : public QObject {
    Q_OBJECT
private slots:
    void keptViewMatchesAFreshOne_data();
    void keptViewMatchesAFreshOne();
    void batchesGiveOneResetOrNone();
    void editsMoveTheRecordAndKeepTheCursor();
    void bookmarksOfOwnIdsResolve();
};

void TstDatasetView::keptViewMatchesAFreshOne_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("semente 1") << 1u;
    QTest::newRow("semente 2") << 20241213u;
    QTest::newRow("semente 3") << 777u;
}

void TstDatasetView::keptViewMatchesAFreshOne()
{
    QFETCH(quint32, seed);
    Random rnd(seed);
    Dataset ds;
    addFields(ds);
    for (int r = 0; r < 60; ++r) {
        const int row = ds.appendRow();
        for (int f = 0; f < 5; ++f) ds.setValue(row, f, rnd.value(f));
    }
    addIndexes(ds);
    ds.open();
    DatasetModel model(&ds);
    model.setShowHiddenFields(true);
    // Fatal mode stops at the first model inconsistency instead of carrying on with a broken
    // model.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Bookmarks of deleted rows; none may become valid again during the run.
    QSet<Bookmark> gone;
    // Points at the kRanges entry that buildFresh must reapply; it is cleared whenever the index
    // changes or the range is cancelled, and hasRange must agree with it.
    const Ranges *range = nullptr;  // the range in force

    const QStringList indexes = {"", "NOME_COD", "VALOR_DATA", "PRECO", "DOBRO_NOME", "TUDO_DESC"};
    for (int step = 0; step < 1500; ++step) {
        const int resetsBefore = int(resets.count());
        const Bookmark curBefore = ds.bookmark();
        // singleRow marks steps that change at most one record, where no reset is allowed;
        // keepsCursor is false when the step moves the cursor or deletes its record; batchOps
        // stays -1 outside batches.
        bool singleRow = true;
        bool keepsCursor = true;
        int batchOps = -1;
        QString what;
        // Out of 100: 30 setValue, 15 setFieldValue, 10 appendRow, 8 deleteRow, 8 batch, 5
        // setIndexName, 5 setRange, 3 cancelRange, 5 setFilterText, 4 setFiltered and 7 cursor
        // moves.
        const int op = rnd.below(100);
        if (op < 30) {
            // one cell of a random record
            const int row = rnd.below(ds.rowCount());
            const int f = rnd.below(5);
            what = QStringLiteral("setValue(%1, %2)").arg(row).arg(f);
            if (ds.rowCount() > 0) ds.setValue(row, f, rnd.value(f));
        } else if (op < 45) {
            what = QStringLiteral("setFieldValue");
            // setFieldValue works on the current record, so it needs a current row.
            if (ds.currentRow() >= 0) {
                const int f = rnd.below(5);
                ds.setFieldValue(ds.field(f).name, rnd.value(f));
            }
        } else if (op < 55) {
            what = QStringLiteral("appendRow");
            const int row = ds.appendRow();
            for (int f = 0; f < 5; ++f)
                if (rnd.chance(70)) ds.setValue(row, f, rnd.value(f));
        } else if (op < 63) {
            what = QStringLiteral("deleteRow");
            if (ds.rowCount() > 0) {
                // In 30% of deletes the current row is picked, so the path where the cursor loses
                // its record is covered.
                const int row = rnd.chance(30) && ds.currentRow() >= 0 ? ds.currentRow() : rnd.below(ds.rowCount());
                keepsCursor = row != ds.currentRow();
                gone.insert(ds.rowBookmark(row));
                ds.deleteRow(row);
            }
        } else if (op < 71) {
            // a batch of single-row changes (sometimes nested), views told once at its end
            what = QStringLiteral("batch");
            singleRow = false;
            batchOps = 0;
            // The batch ends when this block closes, so the model hears of the changes before the
            // checks below run.
            UpdateBatch batch(ds);
            const int n = rnd.below(6);
            for (int k = 0; k < n; ++k) {
                const int kind = rnd.below(4);
                if (kind == 0 && ds.rowCount() > 0) {
                    ds.setValue(rnd.below(ds.rowCount()), 1, rnd.value(1));
                    ++batchOps;
                } else if (kind == 1) {
                    const int row = ds.appendRow();
                    ds.setValue(row, 0, rnd.value(0));
                    ++batchOps;
                } else if (kind == 2 && ds.rowCount() > 0) {
                    const int row = rnd.below(ds.rowCount());
                    gone.insert(ds.rowBookmark(row));
                    ds.deleteRow(row);
                    ++batchOps;
                } else {
                    UpdateBatch inner(ds);
                    // Cursor moves inside a batch are not counted in batchOps, so a batch with
                    // only these must cause no reset.
                    ds.next();  // moving the cursor changes no record
                    if (ds.currentRow() >= 0 && rnd.chance(50)) {
                        ds.setFieldValue("PRECO", rnd.value(4));
                        ++batchOps;
                    }
                }
            }
        } else if (op < 76) {
            what = QStringLiteral("setIndexName");
            singleRow = false;
            ds.setIndexName(indexes[rnd.below(int(indexes.size()))]);
            range = nullptr;
        } else if (op < 81) {
            what = QStringLiteral("setRange");
            singleRow = false;
            const Ranges &r = kRanges[rnd.below(int(kRanges.size()))];
            // The range is tied to the index in force, so the index is switched first when it
            // differs.
            if (ds.indexName() != r.index) ds.setIndexName(r.index);
            ds.setRange(r.start, r.end);
            range = &r;
        } else if (op < 84) {
            what = QStringLiteral("cancelRange");
            singleRow = false;
            ds.cancelRange();
            range = nullptr;
        } else if (op < 89) {
            what = QStringLiteral("setFilterText");
            singleRow = false;
            QVERIFY(ds.setFilterText(kFilters[rnd.below(int(kFilters.size()))]));
        } else if (op < 93) {
            what = QStringLiteral("setFiltered");
            singleRow = false;
            ds.setFiltered(!ds.filtered());
        } else {
            what = QStringLiteral("cursor");
            keepsCursor = false;
            switch (rnd.below(5)) {
            case 0: ds.first(); break;
            case 1: ds.next(); break;
            case 2: ds.prior(); break;
            case 3: ds.last(); break;
            // recNo is 1-based, and the draw includes one past the end; with 4 records it gives 1
            // to 5.
            default: ds.setRecNo(1 + rnd.below(ds.recordCount() + 1)); break;
            }
        }
        const QByteArray where = QStringLiteral("passo %1: %2").arg(step).arg(what).toUtf8();

        // the model shows the dataset's view, record by record
        QVERIFY2(model.rowCount() == ds.recordCount(), where);
        for (int p = 0; p < model.rowCount(); ++p) {
            QVERIFY2(model.data(model.index(p, 0), DatasetModel::RowRole).toInt() == ds.rowAt(p), where);
            // viewPosOf must be the inverse of rowAt for every visible row.
            QVERIFY2(ds.viewPosOf(ds.rowAt(p)) == p, where);
        }
        // the kept view is the one a fresh build gives
        QVERIFY2(ds.hasRange() == (range != nullptr), where);
        Dataset ref;
        buildFresh(ds, ref, range);
        QVERIFY2(ref.recordCount() == ds.recordCount(), where);
        // buildFresh keeps physical order, so matching physical rows position by position means
        // matching views.
        for (int p = 0; p < ds.recordCount(); ++p) QVERIFY2(ref.rowAt(p) == ds.rowAt(p), where);
        for (const QString &agg : {"SOMA", "CONTA", "MAIOR", "DOBROS"})
            QVERIFY2(ref.aggregateValue(agg) == ds.aggregateValue(agg), where + ' ' + agg.toUtf8());
        // single-row changes never reset the model; a batch resets it once at most
        if (singleRow) QVERIFY2(resets.count() == resetsBefore, where);
        // A batch that changed no record sends no reset, and one with changes sends one at most.
        if (batchOps == 0) QVERIFY2(resets.count() == resetsBefore, where);
        if (batchOps > 0) QVERIFY2(resets.count() <= resetsBefore + 1, where);
        // the cursor stays on its record while that record stays in the view
        if (singleRow && keepsCursor && curBefore >= 0 && ds.viewPosOf(ds.rowOfBookmark(curBefore)) >= 0)
            QVERIFY2(ds.bookmark() == curBefore, where);
        // bookmarks resolve to their rows; those of deleted rows are gone
        for (int k = 0; k < 5 && ds.rowCount() > 0; ++k) {
            const int row = rnd.below(ds.rowCount());
            // Five random rows per step check that rowBookmark and rowOfBookmark are inverses.
            QVERIFY2(ds.rowOfBookmark(ds.rowBookmark(row)) == row, where);
        }
        for (Bookmark b : gone) QVERIFY2(!ds.bookmarkValid(b), where);
    }
}

void TstDatasetView::batchesGiveOneResetOrNone()
{
    Dataset ds;
    addFields(ds);
    // COD values 0 to 19, so under DOBRO_NOME the view starts ordered by twice COD.
    for (int r = 0; r < 20; ++r) ds.setValue(ds.appendRow(), 0, r);
    addIndexes(ds);
    ds.open();
    ds.setIndexName("DOBRO_NOME");
    DatasetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    {
        UpdateBatch outer(ds);
        {
            UpdateBatch inner(ds);
            // The ten appends get COD values from 100 down to 91, so under DOBRO_NOME they must
            // end up after the first twenty rows.
            for (int r = 0; r < 10; ++r) ds.setValue(ds.appendRow(), 0, 100 - r);
            QVERIFY(ds.inBatch());
        }
        QCOMPARE(resets.count(), 0);  // the inner scope tells nothing
        // The setFieldValue loop sits in the outer batch, so the edits of all thirty records are
        // told only once, when the outer scope ends.
        for (ds.first(); !ds.eof(); ds.next()) ds.setFieldValue("PRECO", 0.5);
    }
    QVERIFY(!ds.inBatch());
    QCOMPARE(resets.count(), 1);
    // No row inserts or data changes are sent; the whole batch comes out as one reset.
    QCOMPARE(inserts.count(), 0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(model.rowCount(), 30);
    // COD 100 has the largest DOBRO (200), so it is last of 30.
    QCOMPARE(ds.value(ds.rowAt(29), "COD").toInt(), 100);
    {
        UpdateBatch nothing(ds);
        ds.first();
        ds.next();
    }
    QCOMPARE(resets.count(), 1);  // nothing changed: no reset
    // an exception inside still ends the scope, and the change is told
    try {
        UpdateBatch failing(ds);
        ds.setValue(0, "COD", 55);
        // Text that is not a date, in a Date field, is expected to throw DatasetError. Unwinding
        // destroys the batch, which ends it, and the COD change already made is told as one reset.
        ds.setValue(0, "DATA", "não é data");
    } catch (const DatasetError &) {
    }
    QVERIFY(!ds.inBatch());
    QCOMPARE(resets.count(), 2);
    // Outside any batch a single edit sends no reset.
    ds.setValue(1, "COD", 56);  // after the batch single edits follow one by one again
    QCOMPARE(resets.count(), 2);
}

void TstDatasetView::editsMoveTheRecordAndKeepTheCursor()
{
    // a cursor loop editing the key of every record of an indexed, filtered view
    Dataset ds;
    addFields(ds);
    // COD cycles 0 to 49, so the filter COD <> 7 drops 60 of the 3000 rows, leaving 2940 visible.
    for (int r = 0; r < 3000; ++r) {
        const int row = ds.appendRow();
        ds.setValue(row, 0, r % 50);
        ds.setValue(row, 4, (r * 37 % 1000) / 1000.0);
    }
    addIndexes(ds);
    ds.open();
    ds.setIndexName("PRECO");
    QVERIFY(ds.setFilterText("COD <> 7"));
    ds.setFiltered(true);
    DatasetModel model(&ds);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    QRandomGenerator rng(5);
    int edits = 0;
    // Edited records can move ahead of the cursor and be visited again, so the 2000-edit cap
    // bounds the loop.
    for (ds.first(); !ds.eof() && edits < 2000; ds.next(), ++edits) {
        const Bookmark b = ds.bookmark();
        const int cod = ds.fieldValue("COD").toInt();
        // A new PRECO moves the record within the PRECO order, but the cursor must stay on it, and
        // recNo must follow its new position.
        ds.setFieldValue("PRECO", rng.bounded(1000) / 1000.0);  // the record moves
        if (cod == 8) {
            ds.setFieldValue("COD", 7);  // and leaves the view: the cursor is on the next one
            QVERIFY(ds.bookmark() != b);
            // The cursor now sits on the record after the removed one; prior() steps back so that
            // the loop's next() lands on that record instead of skipping it.
            ds.prior();
            continue;
        }
        QCOMPARE(ds.bookmark(), b);
        QCOMPARE(ds.viewPosOf(ds.currentRow()) + 1, ds.recNo());
    }
    QCOMPARE(resets.count(), 0);
    QVERIFY(edits > 500);
    QVERIFY(moves.count() > 100);
    // No resets are allowed, yet many moves and removals must occur, so records left the view and
    // moved one at a time.
    QVERIFY(removes.count() > 10);
    QCOMPARE(model.rowCount(), ds.recordCount());
    // the kept order is the index's order
    for (int p = 1; p < ds.recordCount(); ++p)
        QVERIFY(ds.value(ds.rowAt(p - 1), "PRECO").toDouble() <= ds.value(ds.rowAt(p), "PRECO").toDouble());
}

namespace {
// Rows that carry their own ids, as a store gives them (far apart at times).
class OwnIds : public Dataset {
public:
    // Wraps setRowBookmark so that the test can give rows ids of its own.
    void setId(int row, Bookmark id) { setRowBookmark(row, id); }
};
} // namespace

void TstDatasetView::bookmarksOfOwnIdsResolve()
{
    OwnIds ds;
    ds.addField(Field("COD", FieldKind::Integer));
    for (int r = 0; r < 100; ++r) ds.setValue(ds.appendRow(), 0, r);
    // Ids out of order and far apart, including 10^12 and 99999999; rows 10 to 99 keep the ids the
    // dataset gives them.
    const QList<Bookmark> ids = {105, 106, 107, 1000000000000LL, 142, 103, 99999999, 108, 109, 110};
    for (int r = 0; r < ids.size(); ++r) ds.setId(r, ids[r]);
    ds.open();
    for (int r = 0; r < ids.size(); ++r) {
        QCOMPARE(ds.rowOfBookmark(ids[r]), r);
        QVERIFY(ds.gotoBookmark(ids[r]));
        QCOMPARE(ds.fieldValue("COD").toInt(), r);
    }
    ds.deleteRow(2);
    QVERIFY(!ds.bookmarkValid(107));
    QCOMPARE(ds.rowOfBookmark(1000000000000LL), 2);
    QCOMPARE(ds.rowOfBookmark(110), 8);
    // Bookmark 100 ends up at row 98, so before row 2 was deleted it was on row 99; deletion
    // shifts later rows down with their ids.
    QCOMPARE(ds.rowOfBookmark(100), 98);  // the ids counted here moved down with their rows
    // Row 2 is now the row that held 10^12; giving it the freed id 107 replaces that id, so 10^12
    // no longer resolves.
    ds.setId(2, 107);  // an id given again
    QCOMPARE(ds.rowOfBookmark(107), 2);
    QVERIFY(!ds.bookmarkValid(1000000000000LL));
    const int row = ds.appendRow();  // new rows get ids above every id given
    // The new row's id must be above 10^12, the largest id given, so it can clash with no id
    // handed out earlier.
    QVERIFY(ds.rowBookmark(row) > 1000000000000LL);
    QCOMPARE(ds.rowOfBookmark(ds.rowBookmark(row)), row);
    ds.clearRows();
    // clearRows drops every row, so ids given by hand, such as 142, become invalid too.
    QVERIFY(!ds.bookmarkValid(142));
}

QTEST_MAIN(TstDatasetView)
#include "tst_datasetview.moc"
