// First-pass storage and the two-pass statistics.
#include "cube/xhsummaryarray.h"

#include <QRandomGenerator>
#include <QtTest>
#include <map>

using namespace ombrix::cube;

class TstStatistics : public QObject {
    Q_OBJECT
private slots:
    void results_data();
    void results();
    void repeatedRows();
    void countMismatch();
    void summaryArrayAgainstMap();
    void rowOrderForMedian();
};

// Each row lists the inputs and then the eight expected results, in the order `got` builds them.
// The variance is the sample variance. For 1, 2, 3, 4 the mean is 2.5, the squared deviations sum
// to 2.25+0.25+0.25+2.25 = 5, and 5 / (4 - 1) gives 5/3. The mean absolute deviation is
// (1.5+0.5+0.5+1.5) / 4 = 1.
void TstStatistics::results_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("want");   // min max var sd mad skew kurt median
    QTest::newRow("eight values") << QList<double>{2, 4, 4, 4, 5, 5, 7, 9}
        << QList<double>{2, 9, 32.0 / 7, 2.13808993529939, 1.5, 0.537082, -0.870612, 4.5};
    QTest::newRow("one to four") << QList<double>{1, 2, 3, 4}
        << QList<double>{1, 4, 5.0 / 3, 1.29099444873581, 1, 0, -2.0775, 2.5};
    // With no spread, variance and the shape measures are expected to come back as 0 rather than
    // as a division by zero.
    QTest::newRow("single value") << QList<double>{7.25} << QList<double>{7.25, 7.25, 0, 0, 0, 0, 0, 7.25};
    QTest::newRow("all equal") << QList<double>{3, 3, 3} << QList<double>{3, 3, 0, 0, 0, 0, 0, 3};
    QTest::newRow("odd count") << QList<double>{1, 2, 10, 11, 50} << QList<double>{1, 50, 407.7, 20.1915824, 14.08, 0.9407923, -1.0759509, 10};
}

void TstStatistics::results()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, want);
    double sum = 0;
    for (double v : values)
        sum += v;
    // The mean is computed here, before any value is added, and handed to the helper together with
    // the expected count.
    TDoTwoPassHelper h(int(values.size()), 0, {}, sum / values.size());
    int row = 0;
    for (double v : values)
        h.Add(row++, v);
    TTwoPassResults r;
    h.GetResults(r);
    const QList<double> got{r.Min, r.Max, r.Variance, std::sqrt(r.Variance), r.MeanAbsDev, r.Skewness,
                            r.Kurtosis, r.Median};
    for (int i = 0; i < want.size(); ++i)
        QVERIFY2(std::fabs(got[i] - want[i]) < 1e-4, qPrintable(QStringLiteral("%1: %2 vs %3").arg(i).arg(got[i]).arg(want[i])));
}

void TstStatistics::repeatedRows()
{
    // The helper expects two values. Taken reports how many Add calls it accepted.
    TDoTwoPassHelper once(2, 0, {}, 1);
    once.Add(5, 1);
    once.Add(5, 1);   // the same row counts once
    QCOMPARE(once.Taken(), 1);
    once.Add(-1, 1);
    once.Add(-1, 1);  // row -1 counts every time
    QCOMPARE(once.Taken(), 3);
}

void TstStatistics::countMismatch()
{
    // The helper expects three values but receives only one.
    TDoTwoPassHelper h(3, 0, {}, 0);
    h.Add(0, 1);
    TTwoPassResults r;
    r.Min = 42;
    try {
        h.GetResults(r);
        QFAIL("no error");
    } catch (const ECubeError &e) {
        QCOMPARE(e.mensagem(), QString("Erro interno de cálculo"));
    }
    // The failed GetResults threw before writing, so the 42 placed in Min beforehand survives.
    QCOMPARE(r.Min, 42.0);
    TDoTwoPassHelper empty(0, 0, {}, 0);
    empty.GetResults(r);   // nothing taken: the record keeps its contents
    QCOMPARE(r.Min, 42.0);
}

void TstStatistics::summaryArrayAgainstMap()
{
    // A fixed seed makes the 20000 draws, and with them the exact sums, repeat on every run.
    QRandomGenerator rng(3);
    TSummaryArray a;
    std::map<std::int64_t, std::pair<double, int>> ref;
    for (int i = 0; i < 20000; ++i) {
        // Few keys, some with the high half -1, and runs of the same key.
        const std::int64_t key = (rng.bounded(2) ? -1 : 1) * std::int64_t(rng.bounded(300)) * (std::int64_t(1) << 33)
            + rng.bounded(5);
        const int run = 1 + int(rng.bounded(3));
        for (int k = 0; k < run; ++k) {
            const double v = rng.bounded(1000) / 10.0;
            a.Add(1, v, key);
            ref[key].first += v;
            ref[key].second += 1;
        }
    }
    // With nullptr, BuildTotals makes its own key list. The loop expects it in ascending key
    // order, like the std::map.
    const TTotals t = a.BuildTotals(nullptr);
    QCOMPARE(t.Count(), int(ref.size()));
    int p = 0;
    for (const auto &[key, sc] : ref) {
        QCOMPARE((*t.Keys)[size_t(p)], key);
        QCOMPARE(t.Sums[size_t(p)], sc.first);   // same additions in the same order
        QCOMPARE(t.Counts[size_t(p)], sc.second);
        ++p;
    }
    // A second summary fills its values against the shared keys.
    TSummaryArray b;
    for (const auto &[key, sc] : ref)
        b.Add(sc.second, 1.0, key);
    // Passing t.Keys makes b reuse the same key object. Each key was added once to b with its
    // whole count from a, so the counts match.
    const TTotals u = b.BuildTotals(t.Keys);
    QCOMPARE(u.Keys.get(), t.Keys.get());
    QCOMPARE(u.Counts, t.Counts);
}

void TstStatistics::rowOrderForMedian()
{
    // FillRowOrder lists row numbers by ascending value, and equal values keep their row order.
    // For 5, 1, 5, 3, 1: rows 1 and 4 hold the 1s, row 3 holds the 3, rows 0 and 2 hold the 5s.
    TTwoPassDataArray d;
    const QList<double> vals{5, 1, 5, 3, 1};
    for (int r = 0; r < vals.size(); ++r)
        d.Add(r, vals[r]);
    std::vector<std::int32_t> rows;
    d.FillRowOrder(rows);
    QCOMPARE(rows, (std::vector<std::int32_t>{1, 4, 3, 0, 2}));
}

QTEST_GUILESS_MAIN(TstStatistics)
#include "tst_statistics.moc"
