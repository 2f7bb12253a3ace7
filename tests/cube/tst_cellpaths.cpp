// The grouping of the facts into cells takes one of three ways, by the key range and
// the number of cells: a directly addressed range, a hash index, or sorting the facts
// by key. Every way must give the cells of a plain per-record accumulation: the same
// keys in ascending signed order, the same counts, and sums added in fact order (so
// equal to the last bit), and the same cell for every record.
#include "cube/xhcells.h"
#include "cube/xhpivotcube.h"
#include "tests/cube/cubetest.h"

#include <QtTest>
#include <map>

using namespace ombrix::cube;

namespace {

// The expected count and per-summary sums for one cell key.
struct Cell {
    std::int32_t count = 0;
    std::vector<double> sums;
};

// The cells as a per-record accumulation makes them, ordered by signed key.
std::map<std::int64_t, Cell> expectedCells(const TFactTable &facts, const std::vector<TCellDimension> &dims,
                                           std::int64_t offset, std::vector<std::int64_t> &keyOfRecord)
{
    std::map<std::int64_t, Cell> out;
    keyOfRecord.assign(size_t(facts.Count()), 0);
    for (qint64 r = 0; r < facts.Count(); ++r) {
        // The key starts from the offset as an unsigned value, so adding digits wraps modulo 2^64.
        // Keys past the sign bit turn negative when cast back, and std::map then orders them by
        // signed key, as the cell set must.
        std::uint64_t key = std::uint64_t(offset);
        bool kept = true;
        for (const TCellDimension &d : dims) {
            int digit = facts.Member(r, d.Dimension);
            // A digit map turns a member position into a digit. A negative digit drops the whole
            // record.
            if (d.DigitOfPosition)
                digit = (*d.DigitOfPosition)[size_t(digit)];
            if (digit < 0) {
                kept = false;
                break;
            }
            // For example, with multipliers 11 and 1, offset 0 and digits 3 and 2, the key is 3×11
            // + 2×1 = 35.
            key += std::uint64_t(digit) * d.Multiplier;
        }
        if (!kept)
            continue;
        keyOfRecord[size_t(r)] = std::int64_t(key);
        Cell &c = out[std::int64_t(key)];
        // Resizing is a no-op once the cell already has one sum per summary.
        c.sums.resize(size_t(facts.SummaryCount()), 0.0);
        ++c.count;
        for (int s = 0; s < facts.SummaryCount(); ++s)
            c.sums[size_t(s)] += facts.Value(r, s);
    }
    return out;
}

// Compares a cell set (and the record cells, when given) with the per-record accumulation.
void compareCells(const TFactTable &facts, const std::vector<TCellDimension> &dims, std::int64_t offset,
                  const TCellSet &cells, const TRecordCells *recordCells)
{
    std::vector<std::int64_t> keyOfRecord;
    const std::map<std::int64_t, Cell> want = expectedCells(facts, dims, offset, keyOfRecord);
    // The cell set needs one count per cell and one sum vector per summary.
    QCOMPARE(cells.Count(), int(want.size()));
    QCOMPARE(int(cells.Counts.size()), int(want.size()));
    QCOMPARE(int(cells.Sums.size()), facts.SummaryCount());
    int at = 0;
    for (const auto &[key, cell] : want) {
        // Keys are compared by position, which also checks that the cell set lists them in
        // ascending signed order.
        if ((*cells.Keys)[size_t(at)] != key)
            QFAIL(qPrintable(QStringLiteral("cell %1: key %2, expected %3").arg(at).arg((*cells.Keys)[size_t(at)]).arg(key)));
        QCOMPARE(cells.Counts[size_t(at)], cell.count);
        for (int s = 0; s < facts.SummaryCount(); ++s)
            if (cells.Sums[size_t(s)][size_t(at)] != cell.sums[size_t(s)])   // added in the same order: equal to the bit
                QFAIL(qPrintable(QStringLiteral("cell %1, summary %2: %3, expected %4").arg(at).arg(s)
                                     .arg(cells.Sums[size_t(s)][size_t(at)], 0, 'g', 17).arg(cell.sums[size_t(s)], 0, 'g', 17)));
        ++at;
    }
    if (!recordCells)
        return;
    QCOMPARE(qint64(recordCells->size()), facts.Count());
    for (qint64 r = 0; r < facts.Count(); ++r) {
        const std::int32_t c = (*recordCells)[size_t(r)];
        // A record keeps a cell only when its expected key exists and it was given a non-negative
        // cell index.
        const bool kept = want.count(keyOfRecord[size_t(r)]) && (c >= 0);
        // A negative cell index means the record was dropped.
        if (c < 0) {
            // Dropped: no digit of a map may have kept it.
            bool dropped = false;
            for (const TCellDimension &d : dims)
                dropped = dropped || (d.DigitOfPosition && (*d.DigitOfPosition)[size_t(facts.Member(r, d.Dimension))] < 0);
            if (!dropped)
                QFAIL(qPrintable(QStringLiteral("record %1 has no cell").arg(r)));
            continue;
        }
        // The given cell index must point at the key computed for that record.
        if (!kept || (*cells.Keys)[size_t(c)] != keyOfRecord[size_t(r)])
            QFAIL(qPrintable(QStringLiteral("record %1: cell %2").arg(r).arg(c)));
    }
}

// DropOdd drops odd member positions, DropFirst drops position 0, and Halve merges each pair of
// positions into one digit.
enum Map { NoMap, DropOdd, DropFirst, Halve };

} // namespace

class TstCellPaths : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameCells_data();
    void sameCells();
    void emptyFacts_data();
    void emptyFacts();

private:
    // The members array holds the member count of each dimension, filled by initTestCase and read
    // when the keys are built.
    MemoryRowSource m_rows;
    TPivotCube m_cube;
    int m_members[3] = {0, 0, 0};
};

// Three dimensions: "a" (integer, 40 values and nulls, read as 0), "b" (text, 9 values and nulls)
// and "c" (integer, about 100,000 values, so that groupings with it have more cells
// than a hash index is kept for); two summaries with nulls and values of every size.
void TstCellPaths::initTestCase()
{
    m_rows.addColumn(QStringLiteral("a"), ftInteger);
    m_rows.addColumn(QStringLiteral("b"), ftString);
    m_rows.addColumn(QStringLiteral("c"), ftInteger);
    m_rows.addColumn(QStringLiteral("v"), ftFloat);
    m_rows.addColumn(QStringLiteral("w"), ftFloat);
    const int n = 150000;
    m_rows.resizeRows(n);
    std::uint32_t seed = 2026;
    // A linear congruential generator with a fixed seed produces the same 150,000 rows on every
    // run.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int r = 0; r < n; ++r) {
        const std::uint32_t x = next(), y = next(), z = next();
        if (x % 53 == 0)
            m_rows.setNull(r, 0);
        else
            m_rows.setInt(r, 0, qint64(x >> 8) % 40 - 7);
        if (y % 61 == 0)
            m_rows.setNull(r, 1);
        else
            m_rows.setText(r, 1, QStringLiteral("Grupo %1").arg((y >> 8) % 9));
        m_rows.setInt(r, 2, qint64(z >> 4) % 100000);
        if (x % 89 == 3)
            m_rows.setNull(r, 3);
        else
            m_rows.setDouble(r, 3, double(qint64(y >> 3) % 2000001 - 1000000) / 7.0);
        // Every seventh row adds about 1e15 next to values below 1. With magnitudes this far
        // apart, the summing order changes the result, so bit equality shows that the order was
        // kept.
        m_rows.setDouble(r, 4, r % 7 == 0 ? 1e15 + r : 1e-3 * (z % 1000));
    }
    test::bindQuietly(m_cube, m_rows);
    for (const char *d : {"a", "b", "c"})
        QVERIFY(m_cube.SetFieldAsDimension(QLatin1String(d), dgRow));
    QVERIFY(m_cube.SetFieldAsSummary(QStringLiteral("v")));
    QVERIFY(m_cube.SetFieldAsSummary(QStringLiteral("w")));
    m_cube.SetActive(true);
    QVERIFY(m_cube.Active());
    for (int d = 0; d < 3; ++d) {
        // The check confirms that dimension d is field a, b or c, which the members array and the
        // test rows depend on.
        QCOMPARE(m_cube.Dimensions(d)->FieldName, QString(QChar(u'a' + d)));
        m_members[d] = m_cube.Dimensions(d)->MemberCount();
    }
    QVERIFY(m_members[0] >= 40);
    QCOMPARE(m_members[1], 10);   // with the null member
    QVERIFY(m_members[2] > 70000);
}

void TstCellPaths::sameCells_data()
{
    // dimension, multiplier and map per listed dimension (0 = use the mixed radix of the members)
    QTest::addColumn<QList<int>>("dims");
    QTest::addColumn<QList<qulonglong>>("multipliers");
    QTest::addColumn<QList<int>>("maps");
    QTest::addColumn<qlonglong>("offset");
    QTest::addColumn<int>("minCells");   // more than a hash index keeps: the facts are sorted
    // A multiplier of 0 in the rows means the mixed-radix multiplier built in sameCells.
    const qulonglong radix = 0;
    QTest::newRow("a: direct range") << QList<int>{0} << QList<qulonglong>{radix} << QList<int>{NoMap} << 0LL << 0;
    QTest::newRow("a,b: direct range") << QList<int>{0, 1} << QList<qulonglong>{radix, radix}
                                        << QList<int>{NoMap, NoMap} << 0LL << 0;
    QTest::newRow("a,b: direct range, maps dropping and merging") << QList<int>{0, 1} << QList<qulonglong>{radix, radix}
                                                                  << QList<int>{DropOdd, Halve} << 5LL << 0;
    QTest::newRow("a,b: wide range, few cells (hash)") << QList<int>{0, 1} << QList<qulonglong>{1ULL << 40, 1}
                                                       << QList<int>{NoMap, NoMap} << 0LL << 0;
    // 2^58 × 32 is 2^63, so member positions of a from 32 upward push the keys past the sign bit.
    QTest::newRow("a,b: keys past the sign bit (hash)") << QList<int>{0, 1} << QList<qulonglong>{1ULL << 58, 1ULL << 20}
                                                        << QList<int>{NoMap, DropOdd} << 3LL << 0;
    QTest::newRow("b,c: direct range, many cells") << QList<int>{1, 2} << QList<qulonglong>{radix, radix}
                                                   << QList<int>{NoMap, NoMap} << 0LL << 65536;
    QTest::newRow("b,c: wide range, many cells (sorted)") << QList<int>{1, 2} << QList<qulonglong>{1ULL << 24, 1}
                                                          << QList<int>{NoMap, NoMap} << 0LL << 65536;
    QTest::newRow("a,b,c: many cells (sorted)") << QList<int>{0, 1, 2} << QList<qulonglong>{radix, radix, radix}
                                                << QList<int>{NoMap, NoMap, NoMap} << 0LL << 65536;
    // 2^63 / 2^50 = 8192, so positions of c above that wrap the key. The offset of -1000 makes the
    // key of all-zero digits -1000.
    QTest::newRow("c,a: keys past the sign bit (sorted)") << QList<int>{2, 0} << QList<qulonglong>{1ULL << 50, 1}
                                                          << QList<int>{NoMap, NoMap} << -1000LL << 65536;
    QTest::newRow("a,b,c: maps dropping and merging, an offset (sorted)")
        << QList<int>{0, 1, 2} << QList<qulonglong>{radix, radix, radix} << QList<int>{DropOdd, NoMap, Halve}
        << 123456789LL << 65536;
    // With multiplier 0, a adds nothing to the key. DropFirst then only removes records whose
    // member of a is at position 0.
    QTest::newRow("c with a page filter (sorted)") << QList<int>{2, 0} << QList<qulonglong>{64, 0}
                                                   << QList<int>{NoMap, DropFirst} << 0LL << 65536;
    QTest::newRow("c: one dimension (sorted)") << QList<int>{2} << QList<qulonglong>{1ULL << 30} << QList<int>{NoMap}
                                               << 0LL << 65536;
}

void TstCellPaths::sameCells()
{
    QFETCH(QList<int>, dims);
    QFETCH(QList<qulonglong>, multipliers);
    QFETCH(QList<int>, maps);
    QFETCH(qlonglong, offset);
    QFETCH(int, minCells);
    std::vector<std::vector<int>> digitMaps(size_t(dims.size()));
    std::vector<TCellDimension> cd(size_t(dims.size()));
    std::uint64_t m = 1;
    // Going from the last dimension back gives it multiplier 1, and each earlier dimension the
    // product of (digits + 1) of those after it. For a then b, with b having 10 members, b gets 1
    // and a gets 11.
    for (int i = int(dims.size()) - 1; i >= 0; --i) {
        const int members = m_members[dims[i]];
        std::vector<int> &map = digitMaps[size_t(i)];
        int digits = members;
        if (maps[i] == DropOdd) {
            for (int p = 0; p < members; ++p)
                map.push_back(p % 2 ? -1 : p);
        } else if (maps[i] == DropFirst) {
            for (int p = 0; p < members; ++p)
                map.push_back(p == 0 ? -1 : p);
        } else if (maps[i] == Halve) {
            for (int p = 0; p < members; ++p)
                map.push_back(p / 2);
            // Halving 10 members leaves (10 + 1) / 2 = 5 digits, 0 to 4.
            digits = (members + 1) / 2;
        }
        // The map pointer points into digitMaps. That vector is sized up front and never grows, so
        // the pointers stay valid for both aggregations.
        cd[size_t(i)] = {dims[i], multipliers[i] ? std::uint64_t(multipliers[i]) : m, map.empty() ? nullptr : &map};
        m *= std::uint64_t(digits + 1);
    }
    const TFactTable &facts = *m_cube.FactTable();
    const TCellSet cells = AggregateFacts(facts, cd, offset);
    // The cell count is printed on failure. Rows with minCells 65536 have to produce more cells
    // than that.
    QVERIFY2(cells.Count() > minCells, qPrintable(QString::number(cells.Count())));
    compareCells(facts, cd, offset, cells, nullptr);
    // When the first comparison has failed, the run with record cells is skipped.
    if (QTest::currentTestFailed())
        return;
    TRecordCells recordCells;
    // Asking for record cells must give the same cells, plus one cell index per record.
    const TCellSet again = AggregateFacts(facts, cd, offset, &recordCells);
    compareCells(facts, cd, offset, again, &recordCells);
}

void TstCellPaths::emptyFacts_data()
{
    QTest::addColumn<qulonglong>("multiplier");
    // A multiplier of 1 keeps the key range small, while 2^50 makes it wide.
    QTest::newRow("direct range") << 1ULL;
    QTest::newRow("wide range") << (1ULL << 50);
}

// No facts: no cells, whatever the key range.
void TstCellPaths::emptyFacts()
{
    QFETCH(qulonglong, multiplier);
    // An empty fact table. The cell set must still carry one empty sum vector per summary, three
    // here.
    const TFactTable empty(2, 3);
    // The record cells are prefilled, so the empty check shows that AggregateFacts clears them.
    TRecordCells recordCells{7, 7};
    const TCellSet cells = AggregateFacts(empty, {TCellDimension{0, std::uint64_t(multiplier), nullptr},
                                                  TCellDimension{1, 1, nullptr}},
                                          0, &recordCells);
    QCOMPARE(cells.Count(), 0);
    QVERIFY(cells.Counts.empty());
    QCOMPARE(int(cells.Sums.size()), 3);
    for (const auto &s : cells.Sums)
        QVERIFY(s.empty());
    QVERIFY(recordCells.empty());
}

QTEST_GUILESS_MAIN(TstCellPaths)
#include "tst_cellpaths.moc"
