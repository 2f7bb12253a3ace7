// The cube's grouped sums and counts against SQLite GROUP BY on the same rows.
#include "bench/cube/cubegen.h"
#include "cube/xhcells.h"
#include "cube/xhdatasetsource.h"
#include "cube/xhpivotcube.h"
#include "platform/dataset/dataset.h"
#include "tests/cube/cubetest.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::bench;

namespace {
// The generated rows' dimensions and summaries in a cube over `src`, active.
void buildGenerated(TPivotCube &cube, RowSource &src, const GenOptions &o)
{
    // A failing QVERIFY here returns only from this helper, so callers check
    // QTest::currentTestFailed afterwards.
    ombrix::cube::test::bindQuietly(cube, src);
    for (const QString &d : dimensionNames(o))
        QVERIFY(cube.SetFieldAsDimension(d, dgRow));
    for (const QString &s : summaryNames(o))
        QVERIFY(cube.SetFieldAsSummary(s));
    cube.SetActive(true);
    QVERIFY(cube.Active());
}
} // namespace

// initTestCase builds the generated rows, their cube and an in-memory SQLite copy once. Each test
// then compares the cube with SQL over the same rows, or with a cube built another way.
class TstDifferential : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void memberCounts();
    void sameCubeFromDataset();
    void groupedSumsAndCounts_data();
    void groupedSumsAndCounts();
    void textMembers_data();
    void textMembers();

private:
    // The generation options, kept for buildGenerated and for the dataset test.
    GenOptions m_opt;
    std::unique_ptr<MemoryRowSource> m_rows;
    // The cube over m_rows, shared by memberCounts, sameCubeFromDataset and groupedSumsAndCounts.
    std::unique_ptr<TPivotCube> m_cube;
    // The connection named "diff", holding table f (the generated rows) and, after textMembers,
    // table t.
    QSqlDatabase m_db;
};

void TstDifferential::initTestCase()
{
    // The _data rows name dimension indexes up to 7, and the SQL sums S0 to S2, so dims must be at
    // least 8 and sums at least 3.
    m_opt.rows = 20000;
    m_opt.dims = 8;
    m_opt.sums = 3;
    m_opt.seed = 7;
    m_rows = generateRows(m_opt);
    m_cube = std::make_unique<TPivotCube>();
    buildGenerated(*m_cube, *m_rows, m_opt);
    // buildGenerated's QVERIFY does not stop this function, so the database is skipped once the
    // cube has failed.
    if (QTest::currentTestFailed())
        return;

    // A named connection, so that cleanupTestCase can remove it. The ":memory:" database lives
    // only while this connection stays open.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("diff"));
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(m_db.open());
    QSqlQuery q(m_db);
    QStringList cols;
    // Each column is declared with the type of its field: ftString as TEXT, ftInteger as INTEGER,
    // any other type as REAL.
    for (int c = 0; c < m_rows->fieldCount(); ++c)
        cols << m_rows->field(c).name
                    + (fieldTypeOf(m_rows->field(c)) == ftString ? QStringLiteral(" TEXT")
                       : fieldTypeOf(m_rows->field(c)) == ftInteger ? QStringLiteral(" INTEGER") : QStringLiteral(" REAL"));
    QVERIFY2(q.exec(QStringLiteral("CREATE TABLE f (%1)").arg(cols.join(QLatin1Char(',')))), qPrintable(q.lastError().text()));
    // One transaction wraps all 20000 inserts.
    QVERIFY(m_db.transaction());
    QStringList marks;
    for (int c = 0; c < m_rows->fieldCount(); ++c)
        marks << QStringLiteral("?");
    // One positional "?" per field, bound by column index below.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO f VALUES (%1)").arg(marks.join(QLatin1Char(',')))));
    for (qint64 r = 0; r < m_rows->rowCount(); ++r) {
        for (int c = 0; c < m_rows->fieldCount(); ++c)
            q.bindValue(c, m_rows->value(r, c));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QVERIFY(m_db.commit());
}

void TstDifferential::cleanupTestCase()
{
    m_db.close();
    // The handle held in m_db is dropped before removeDatabase, which expects no QSqlDatabase
    // object to still use the connection.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("diff"));
}

void TstDifferential::memberCounts()
{
    for (int d = 0; d < m_cube->DimensionCount(); ++d) {
        const TDimension *dim = m_cube->Dimensions(d);
        QSqlQuery q(m_db);
        // One member per distinct value in the column.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(DISTINCT %1) FROM f").arg(dim->FieldName)));
        QVERIFY(q.next());
        QCOMPARE(dim->MemberCount(), q.value(0).toInt());
        // First-appearance order: the rows' first occurrences in row order.
        QVERIFY(q.exec(QStringLiteral("SELECT %1 FROM f GROUP BY %1 ORDER BY MIN(rowid) LIMIT 20").arg(dim->FieldName)));
        int p = 0;
        while (q.next())
            QCOMPARE(dim->MemberCaption(p++), q.value(0).toString());
    }
}

// The same rows read from a dataset of the result store (texts, integers and
// numbers over many blocks of rows) give the same members and facts.
void TstDifferential::sameCubeFromDataset()
{
    // The same generated rows, copied into a dataset and read back through DatasetRowSource.
    auto ds = toDataset(*m_rows);
    DatasetRowSource src(*ds);
    TPivotCube cube;
    buildGenerated(cube, src, m_opt);
    if (QTest::currentTestFailed())
        return;
    const TFactTable &a = *m_cube->FactTable(), &b = *cube.FactTable();
    QCOMPARE(b.Count(), a.Count());
    for (int d = 0; d < m_cube->DimensionCount(); ++d) {
        const TDimension *da = m_cube->Dimensions(d), *db = cube.Dimensions(d);
        QCOMPARE(db->MemberCount(), da->MemberCount());
        for (int p = 0; p < da->MemberCount(); ++p)
            QCOMPARE(db->MemberCaption(p), da->MemberCaption(p));
        // The check stops at the first differing row and names the dimension and row.
        for (qint64 r = 0; r < a.Count(); ++r)
            if (b.Member(r, d) != a.Member(r, d))
                QFAIL(qPrintable(QStringLiteral("%1, row %2").arg(da->FieldName).arg(r)));
    }
    for (int s = 0; s < m_cube->SummaryCount(); ++s)
        for (qint64 r = 0; r < a.Count(); ++r)
            if (b.Value(r, s) != a.Value(r, s))
                QFAIL(qPrintable(QStringLiteral("S%1, row %2").arg(s).arg(r)));
}

void TstDifferential::groupedSumsAndCounts_data()
{
    // Each row lists indexes of the fixture cube's dimensions. The row names are only labels.
    QTest::addColumn<QList<int>>("dims");
    QTest::newRow("month") << QList<int>{0};
    QTest::newRow("state,product,month") << QList<int>{2, 3, 0};
    QTest::newRow("region,customer") << QList<int>{1, 4};
    QTest::newRow("item,seller") << QList<int>{5, 7};
    QTest::newRow("all eight") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
}

void TstDifferential::groupedSumsAndCounts()
{
    QFETCH(QList<int>, dims);
    std::vector<TCellDimension> cd;
    // A mixed-radix key. Each dimension's multiplier is the product of (MemberCount+1) over the
    // dimensions after it. For dims {2,3,0} with, say, 5, 4 and 12 members, the multipliers are
    // 65, 13 and 1, and key = p2*65 + p3*13 + p0.
    std::vector<std::uint64_t> mults(size_t(dims.size()));
    std::uint64_t m = 1;
    for (int i = int(dims.size()) - 1; i >= 0; --i) {
        mults[size_t(i)] = m;
        m *= std::uint64_t(m_cube->Dimensions(dims[i])->MemberCount() + 1);
    }
    for (int i = 0; i < dims.size(); ++i)
        cd.push_back({dims[i], mults[size_t(i)], nullptr});
    // Groups the fact rows into cells by the combined key. IndexOf below finds a cell by that key.
    const TCellSet cells = AggregateFacts(*m_cube->FactTable(), cd);

    // Captions -> position per dimension, to find each SQL group's cell.
    std::vector<QHash<QString, int>> pos(size_t(dims.size()));
    QStringList names;
    for (int i = 0; i < dims.size(); ++i) {
        const TDimension *dim = m_cube->Dimensions(dims[i]);
        names << dim->FieldName;
        for (int p = 0; p < dim->MemberCount(); ++p)
            pos[size_t(i)].insert(dim->MemberCaption(p), p);
    }
    QSqlQuery q(m_db);
    // GROUP BY uses the same fields. TOTAL gives 0.0 rather than NULL for a group with no non-null
    // value.
    QVERIFY(q.exec(QStringLiteral("SELECT %1, COUNT(*), TOTAL(S0), TOTAL(S1), TOTAL(S2) FROM f GROUP BY %1")
                       .arg(names.join(QLatin1Char(',')))));
    int groups = 0;
    while (q.next()) {
        ++groups;
        std::uint64_t key = 0;
        for (int i = 0; i < dims.size(); ++i) {
            // The SQL value's text must equal a member caption, or the group has no position.
            const QString caption = q.value(i).toString();
            QVERIFY2(pos[size_t(i)].contains(caption), qPrintable(caption));
            // Built the same way as the cube's key, from the multipliers above.
            key += std::uint64_t(pos[size_t(i)].value(caption)) * mults[size_t(i)];
        }
        const int at = cells.IndexOf(std::int64_t(key));
        QVERIFY(at >= 0);
        QCOMPARE(cells.Counts[size_t(at)], q.value(dims.size()).toInt());
        for (int s = 0; s < 3; ++s) {
            const double want = q.value(dims.size() + 1 + s).toDouble();
            const double got = cells.Sums[size_t(s)][size_t(at)];
            // Relative tolerance 1e-9, but absolute for |want| below 1, since the sums may be
            // added in a different order.
            QVERIFY2(std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want)),
                     qPrintable(QStringLiteral("%1 vs %2").arg(got, 0, 'g', 17).arg(want, 0, 'g', 17)));
        }
    }
    // Each SQL group matched a cell. Equal totals then rule out any extra cell.
    QCOMPARE(cells.Count(), groups);
}

void TstDifferential::textMembers_data()
{
    // The same check over plain columns and over a dataset built from them.
    QTest::addColumn<bool>("viaDataset");
    QTest::newRow("memory rows") << false;
    QTest::newRow("dataset") << true;
}

// A text dimension of many members spelled in mixed case (and some nulls):
// one member per case-insensitive text, captioned and ordered by its first
// spelling, against SQLite grouping by the lowered text.
void TstDifferential::textMembers()
{
    QFETCH(bool, viaDataset);
    MemoryRowSource rows;
    rows.addColumn(QStringLiteral("nome"), ftString);
    rows.addColumn(QStringLiteral("v"), ftFloat);
    const int n = 30000;
    rows.resizeRows(n);
    std::uint32_t seed = 12345;
    QSqlQuery q(m_db);
    // Table t is shared by both data rows. DELETE clears the previous run's rows.
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (nome TEXT, v REAL)")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM t")));
    QVERIFY(m_db.transaction());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?)")));
    for (int r = 0; r < n; ++r) {
        // A linear congruential step. Bits from 8 upward, modulo 12000, pick one of at most 12000
        // names.
        seed = seed * 1103515245u + 12345u;
        const int k = int((seed >> 8) % 12000u);
        QString text = QStringLiteral("Nome %1").arg(k);
        // Row r % 3 picks the spelling, so k=42 may appear as "Nome 42", "NOME 42" or "nome 42",
        // all one member.
        text = r % 3 == 1 ? text.toUpper() : r % 3 == 2 ? text.toLower() : text;
        const double v = (r % 97) * 0.5;
        // Keys ending in 07 (7, 107, ...) are null in both the cube's source and SQLite.
        if (k % 100 == 7)
            rows.setNull(r, 0);
        else
            rows.setText(r, 0, text);
        rows.setDouble(r, 1, v);
        q.bindValue(0, k % 100 == 7 ? QVariant() : QVariant(text));
        q.bindValue(1, v);
        QVERIFY(q.exec());
    }
    QVERIFY(m_db.commit());

    std::unique_ptr<ombrix::dataset::Dataset> ds;
    std::unique_ptr<DatasetRowSource> dsrc;
    RowSource *src = &rows;
    if (viaDataset) {
        using ombrix::dataset::FieldKind;
        ds = std::make_unique<ombrix::dataset::Dataset>();
        ds->addField(ombrix::dataset::Field(QStringLiteral("nome"), FieldKind::String, 20));
        ds->addField(ombrix::dataset::Field(QStringLiteral("v"), FieldKind::Float));
        for (int r = 0; r < n; ++r) {
            const int row = ds->appendRow();
            // Only non-null cells are copied; null ones are left as appendRow leaves them.
            for (int c = 0; c < 2; ++c)
                if (!rows.isNull(r, c))
                    ds->setValue(row, c, rows.value(r, c));
        }
        ds->open();
        dsrc = std::make_unique<DatasetRowSource>(*ds);
        src = dsrc.get();
    }
    TPivotCube cube;
    TPivotCubeOptions opt;
    opt.ShowProgressBar = false;
    cube.SetOptions(opt);
    cube.SetDataSet(src);
    QVERIFY(cube.SyncDimensionMap());
    QVERIFY(cube.SetFieldAsDimension(QStringLiteral("nome"), dgRow));
    QVERIFY(cube.SetFieldAsSummary(QStringLiteral("v")));
    cube.SetActive(true);
    QVERIFY(cube.Active());
    const TDimension *dim = cube.Dimensions(0);
    // One dimension with multiplier 1, so a cell's key is its member position, as IndexOf(p) below
    // uses.
    const TCellSet cells = AggregateFacts(*cube.FactTable(), {TCellDimension{0, 1, nullptr}});

    // COALESCE folds null into the empty text, and LOWER folds case. With MIN() in the query,
    // SQLite takes the bare nome from the row holding the minimum rowid, so the caption is the
    // group's first spelling.
    QVERIFY(q.exec(QStringLiteral("SELECT COALESCE(nome, ''), COUNT(*), TOTAL(v), MIN(rowid) FROM t "
                                  "GROUP BY LOWER(COALESCE(nome, '')) ORDER BY MIN(rowid)")));
    int p = 0;
    while (q.next()) {
        QCOMPARE(dim->MemberCaption(p), q.value(0).toString());
        const int at = cells.IndexOf(p);
        QVERIFY(at >= 0);
        QCOMPARE(cells.Counts[size_t(at)], q.value(1).toInt());
        // Each v is a multiple of 0.5 below 49, so every partial sum is exact in a double, and
        // exact equality holds.
        QCOMPARE(cells.Sums[0][size_t(at)], q.value(2).toDouble());
        ++p;
    }
    // More than 10000 groups shows that case folding merged spellings without collapsing distinct
    // names.
    QVERIFY(p > 10000);
    QCOMPARE(dim->MemberCount(), p);
    QCOMPARE(cells.Count(), p);
}

QTEST_GUILESS_MAIN(TstDifferential)
#include "tst_differential.moc"
