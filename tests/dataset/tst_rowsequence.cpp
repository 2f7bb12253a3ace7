#include "platform/dataset/rowsequence.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <vector>

using namespace ombrix::dataset;

// The blocked row list against a plain vector under random inserts, erases and
// physical-row removals, with enough rows that blocks split and empty out.
class TstRowSequence : public QObject {
    Q_OBJECT
private slots:
    void followsAPlainVector_data();
    void followsAPlainVector();
};

void TstRowSequence::followsAPlainVector_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("startRows");
    QTest::newRow("empty start") << 7u << 0;
    QTest::newRow("one block") << 11u << 900;
    QTest::newRow("many blocks") << 23u << 9000;
}

void TstRowSequence::followsAPlainVector()
{
    QFETCH(quint32, seed);
    QFETCH(int, startRows);
    QRandomGenerator rng(seed);
    int rowCount = startRows + 50;
    std::vector<int> ref;
    for (int r = 0; r < rowCount; ++r)
        if (rng.bounded(4) != 0) ref.push_back(r);
    std::shuffle(ref.begin(), ref.end(), std::mt19937(seed));
    RowSequence seq;
    seq.assign(ref, rowCount);

    auto check = [&] {
        QCOMPARE(seq.size(), int(ref.size()));
        QCOMPARE(seq.toVector(), ref);
        std::vector<int> posOf(size_t(rowCount), -1);
        for (size_t p = 0; p < ref.size(); ++p) posOf[size_t(ref[p])] = int(p);
        for (int k = 0; k < 40; ++k) {
            const int row = int(rng.bounded(rowCount));
            QCOMPARE(seq.positionOf(row), posOf[size_t(row)]);
            QCOMPARE(seq.contains(row), posOf[size_t(row)] >= 0);
            if (!ref.empty()) {
                const int p = int(rng.bounded(int(ref.size())));
                QCOMPARE(seq.at(p), ref[size_t(p)]);
            }
        }
        std::vector<int> walked;
        for (int r : seq) walked.push_back(r);
        QCOMPARE(walked, ref);
    };
    check();
    for (int step = 0; step < 6000; ++step) {
        const int what = int(rng.bounded(10));
        if (what < 5) {
            // insert a row that is not in the list (a new physical row at times)
            int row;
            if (what == 0 || ref.size() == size_t(rowCount)) {
                row = rowCount++;
                seq.rowAppended();
            } else {
                do row = int(rng.bounded(rowCount));
                while (std::find(ref.begin(), ref.end(), row) != ref.end());
            }
            const int pos = int(rng.bounded(int(ref.size()) + 1));
            seq.insert(pos, row);
            ref.insert(ref.begin() + pos, row);
        } else if (what < 9 && !ref.empty()) {
            // erase, mostly from one end so that whole blocks empty out
            const int pos = what == 8 ? 0 : int(rng.bounded(int(ref.size())));
            seq.erase(pos);
            ref.erase(ref.begin() + pos);
        } else if (rowCount > 0) {
            // a physical row goes away: it leaves the list and the rows above move down
            const int row = int(rng.bounded(rowCount));
            auto it = std::find(ref.begin(), ref.end(), row);
            if (it != ref.end()) {
                seq.erase(int(it - ref.begin()));
                ref.erase(it);
            }
            seq.rowRemoved(row);
            for (int &r : ref)
                if (r > row) --r;
            --rowCount;
        }
        if (step % 97 == 0) check();
    }
    check();
    // partition by a predicate: the list sorted, then searched
    std::sort(ref.begin(), ref.end());
    seq.assign(ref, rowCount);
    for (int k = 0; k < 50; ++k) {
        const int probe = int(rng.bounded(rowCount + 1));
        const int want = int(std::lower_bound(ref.begin(), ref.end(), probe) - ref.begin());
        QCOMPARE(seq.partitionPoint([&](int r) { return r < probe; }), want);
    }
}

QTEST_GUILESS_MAIN(TstRowSequence)
#include "tst_rowsequence.moc"
