// Typed arrays and the tagged stream.
#include "cube/xharrays.h"
#include "cube/xhconsts.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace ombrix::cube;

// Qt Test suite over the integer, double, string, 64-bit, record and dataset arrays and the tagged
// stream they write and read; each private slot runs as one test case.
class TstArrays : public QObject {
    Q_OBJECT
private slots:
    void growth();
    void sortedAdd_data();
    void sortedAdd();
    void indexErrors();
    void doubleEquality();
    void customSortIsStableForDistinctKeys();
    void integerArrayBytes();
    void streamSizeMatches();
    void roundTrips();
    void readerSkipsUnknownProperty();
    void sortedFlagFalseValue();
    void badTagAndBadBlock();
    void datasetArray();
};

void TstArrays::growth()
{
    TIntegerArray a;
    QCOMPARE(a.Capacity(), 32);
    QList<int> caps;
    // Each time the capacity changes, the new value is recorded once, so the list holds every
    // capacity step that 250 additions pass through.
    for (int i = 0; i < 250; ++i) {
        a.Add(i);
        if (caps.isEmpty() || caps.last() != a.Capacity())
            caps << a.Capacity();
    }
    // Capacity grows by 32 up to 160, then by a quarter of itself: 160 to 200 to 250.
    QCOMPARE(caps, (QList<int>{32, 64, 96, 128, 160, 200, 250}));
    // Sizing the array in the constructor sets both count and capacity to 5, and the items start
    // at zero.
    TIntegerArray b(5);
    QCOMPARE(b.Count(), 5);
    QCOMPARE(b.Capacity(), 5);
    QCOMPARE(b.GetItem(4), 0);
}

void TstArrays::sortedAdd_data()
{
    QTest::addColumn<int>("dup");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");
    // With accept, the second 5 goes in at index 1 and the count rises to 5. With ignore, Add
    // returns the index of the 5 already there and nothing is added.
    QTest::newRow("accept") << int(dupAccept) << 1 << 5 << QString();
    QTest::newRow("ignore") << int(dupIgnore) << 1 << 4 << QString();
    QTest::newRow("error") << int(dupError) << -1 << 4 << QString("Itens duplicados no array.");
}

void TstArrays::sortedAdd()
{
    QFETCH(int, dup);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QString, error);
    TIntegerArray a;
    for (int v : {1, 5, 5, 9})
        a.Add(v);
    a.SetSorted(true);
    a.SetDuplicates(TDuplicates(dup));
    // In the error row Add throws, so its return value is never compared. In the other rows an
    // exception would reach the catch and fail against the empty expected message.
    try {
        QCOMPARE(a.Add(5), index);
        QVERIFY(error.isEmpty());
    } catch (const EArrayError &e) {
        QCOMPARE(e.mensagem(), error);
    }
    QCOMPARE(a.Count(), count);
}

void TstArrays::indexErrors()
{
    TIntegerArray a;
    a.Add(1);
    a.Add(2);
    try {
        // Index 2 equals Count, so it is already out of range.
        a.GetItem(2);
        QFAIL("no error");
    } catch (const EArrayError &e) {
        QCOMPARE(e.mensagem(), QString("Índice do Array fora da faixa: 2"));
    }
    // Inserting at Count is allowed and appends.
    a.Insert(2, 7);
    QCOMPARE(a.GetItem(2), 7);
    try {
        // Shrinking the capacity below the count of 3 is refused, and the message carries the
        // requested capacity.
        a.SetCapacity(1);
        QFAIL("no error");
    } catch (const EArrayError &e) {
        QCOMPARE(e.mensagem(), QString("Índice do Array fora da faixa: 1"));
    }
    a.Delete(0);
    QCOMPARE(a.Count(), 2);
    QCOMPARE(a.GetItem(0), 2);
}

void TstArrays::doubleEquality()
{
    TDoubleArray d;
    d.SetSorted(true);
    d.SetDuplicates(dupIgnore);
    d.Add(1.0);
    // In double arithmetic, 1.0 + 1e-120 is exactly 1.0, so the value is a duplicate and dupIgnore
    // returns the existing index 0.
    QCOMPARE(d.Add(1.0 + 1e-120), 0);
    QCOMPARE(d.Count(), 1);
    QCOMPARE(d.IndexOf(1.0), 0);
}

void TstArrays::customSortIsStableForDistinctKeys()
{
    TStringArray s;
    for (const char *t : {"pera", "Banana", "abacate", "Caju", "uva"})
        s.Add(QString::fromUtf8(t));
    // The comparator gets the base array and two indices. It must cast back to the concrete type
    // to read the items.
    s.CustomSort([](TBaseArray &a, int i, int j) {
        auto &arr = static_cast<TStringArray &>(a);
        return TStringArray::CompareValues(arr.GetItem(i), arr.GetItem(j));
    });
    QStringList got;
    for (int i = 0; i < s.Count(); ++i)
        got << s.GetItem(i);
    QCOMPARE(got, (QStringList{"abacate", "Banana", "Caju", "pera", "uva"}));
    // Sorted text arrays find case-insensitively.
    s.SetSorted(true);
    // Once sorted, IndexOf matches "CAJU" to "Caju" at position 2.
    QCOMPARE(s.IndexOf("CAJU"), 2);
}

void TstArrays::integerArrayBytes()
{
    TIntegerArray a;
    a.Add(1000);
    a.Add(-1);
    TMemoryStream s;
    a.WriteToStream(s);
    // The expected encoding is 19 bytes long, the same figure StreamSize must report.
    const QByteArray want = QByteArray::fromHex("0001" "0a01" "0301" "1401" "0402" "1901" "05e803" "04ff" "ff01");
    QCOMPARE(s.data().toHex(), want.toHex());
    QCOMPARE(a.StreamSize(), 19);
    TIntegerArray empty;
    TMemoryStream e;
    empty.WriteToStream(e);
    // An empty array writes nothing at all, not even its tags.
    QCOMPARE(e.Size(), 0);
    QCOMPARE(empty.StreamSize(), 0);
}

void TstArrays::streamSizeMatches()
{
    // A fixed seed makes the 50 rounds the same on every run.
    QRandomGenerator rng(42);
    for (int round = 0; round < 50; ++round) {
        TIntegerArray ints;
        TStringArray strs;
        TInt64Array i64;
        TDoubleArray dbl;
        TRecordArray recs(12);
        const int n = int(rng.bounded(300));
        for (int i = 0; i < n; ++i) {
            // Shifting by 0 to 30 bits spreads the values across many magnitudes.
            ints.Add(int(rng.generate()) >> int(rng.bounded(31)));
            strs.Add(QString(int(rng.bounded(300)), QLatin1Char('x')));
            i64.Add(qint64(rng.generate64()));
            dbl.Add(rng.generateDouble());
            recs.AddEmpty();
        }
        // The duplicate and sorted settings are random, so the size check covers arrays with and
        // without these settings changed.
        ints.SetDuplicates(TDuplicates(rng.bounded(3)));
        ints.SetSorted(rng.bounded(2));
        // Calls go through base pointers, so the virtual WriteToStream and StreamSize of each
        // concrete array are the ones checked.
        for (TBaseArray *a : std::initializer_list<TBaseArray *>{&ints, &strs, &i64, &dbl, &recs}) {
            TMemoryStream s;
            a->WriteToStream(s);
            QCOMPARE(int(s.Size()), a->StreamSize());
        }
    }
}

void TstArrays::roundTrips()
{
    TIntegerArray a;
    for (int v : {5, -200, 70000, 0})
        a.Add(v);
    a.SetDuplicates(dupError);
    TStringArray s;
    s.Add("um");
    s.Add(QString(300, QLatin1Char('z')));
    s.Add(QString::fromUtf8("ação"));
    TInt64Array k;
    k.Add(-1);
    k.Add(qint64(1) << 40);
    TMemoryStream out;
    a.WriteToStream(out);
    s.WriteToStream(out);
    k.WriteToStream(out);
    // The three arrays are read back in sequence from one buffer. Each must consume exactly its
    // own bytes, which the Position check then confirms.
    TMemoryStream in(out.data());
    TIntegerArray a2;
    TStringArray s2;
    TInt64Array k2;
    a2.ReadFromStream(in);
    s2.ReadFromStream(in);
    k2.ReadFromStream(in);
    QCOMPARE(in.Position(), in.Size());
    QCOMPARE(a2.Count(), 4);
    QCOMPARE(a2.GetItem(2), 70000);
    QCOMPARE(a2.Duplicates(), dupError);
    QCOMPARE(s2.Count(), 3);
    QCOMPARE(s2.GetItem(1), QString(300, QLatin1Char('z')));
    QCOMPARE(s2.GetItem(2), QString::fromUtf8("ação"));
    QCOMPARE(k2.GetItem(1), qint64(1) << 40);
    QVERIFY(TInt64Array::CompareValues(-1, 0) < 0);   // high half -1 sorts first
}

void TstArrays::readerSkipsUnknownProperty()
{
    TMemoryStream s;
    s.WriteTag(256);
    // The reader must pass over tag 300 together with its string value and still take the tags
    // that follow.
    s.WriteTag(300);   // unknown property followed by a string value
    s.WriteStringValue("ignorado");
    s.WriteTag(276);
    s.WriteIntegerValue(1);
    s.WriteTag(281);
    s.WriteIntegerValue(42);
    s.WriteTag(511);
    TMemoryStream in(s.data());
    TIntegerArray a;
    a.ReadFromStream(in);
    QCOMPARE(a.Count(), 1);
    QCOMPARE(a.GetItem(0), 42);
}

void TstArrays::sortedFlagFalseValue()
{
    TMemoryStream s;
    s.WriteTag(256);
    s.WriteTag(271);
    s.WriteBooleanValue(false);
    s.WriteTag(276);
    s.WriteIntegerValue(0);
    s.WriteTag(281);
    s.WriteTag(511);
    TMemoryStream in(s.data());
    TIntegerArray a;
    // Sorted is set first, so only a false value actually applied by the reader can clear it.
    a.SetSorted(true);
    a.ReadFromStream(in);
    QVERIFY(!a.Sorted());
}

void TstArrays::badTagAndBadBlock()
{
    TMemoryStream s;
    s.WriteTag(0x300);
    TMemoryStream in(s.data());
    TIntegerArray a;
    try {
        a.ReadFromStream(in);
        QFAIL("no error");
    } catch (const EStreamError &e) {
        // The error gives position 0 and prints the expected opening tag 256 in hex, as 100.
        QCOMPARE(e.mensagem(), QString("Stream de dados inválido na posição 0. Tag 100 esperada"));
    }
    // A block whose length does not match the count is refused.
    TMemoryStream b;
    b.WriteTag(256);
    b.WriteTag(261);
    b.WriteIntegerValue(8);
    b.WriteTag(276);
    b.WriteIntegerValue(2);
    b.WriteTag(281);
    // Eight bytes cannot hold two 64-bit items, which need 16, so reading the block must throw.
    const char bytes[8] = {};
    b.WriteBinaryValue(bytes, 8);
    b.WriteTag(511);
    TMemoryStream bin(b.data());
    TInt64Array k;
    QVERIFY_THROWS_EXCEPTION(EStreamError, k.ReadFromStream(bin));
}

void TstArrays::datasetArray()
{
    TDatasetArray d;
    // Opening with no fields gives a record size of 0.
    d.Open();   // no fields: nothing
    QCOMPARE(d.RecordSize(), 0);
    d.AddField("ID", 3);        // integer
    d.AddField("ATIVO", 5);     // Boolean
    d.AddField("VALOR", 7);     // currency
    d.AddField("NOME", 1);      // text
    d.AddField("DATA", 11);     // date-time
    d.AddField("PRECO", 6);     // float
    d.Open();
    // StorageCodes holds one character per field, in field order, using the same codes that were
    // passed to AddField.
    QCOMPARE(d.StorageCodes(), QString(QChar(3)) + QChar(5) + QChar(7) + QChar(1) + QChar(11) + QChar(6));
    QCOMPARE(d.Offset(2), 8);
    // PRECO starts at 28 and the record ends at 36, so the last field takes 8 bytes.
    QCOMPARE(d.Offset(5), 28);
    QCOMPARE(d.RecordSize(), 36);
    // A freshly opened dataset has no records, so it is at Eof.
    QVERIFY(d.Eof());
    d.Append();
    d.SetInteger(0, 42);
    d.SetBoolean(1, true);
    d.SetCurrency(2, 12.3456);
    d.SetText(3, QString::fromUtf8("ação"));
    d.SetDateTime(4, 45000.5);
    // Only the text of the second record is set. The check at the end shows its integer field is
    // still 0.
    d.Append();
    d.SetText(3, "b");
    d.GoToRecord(0);
    QCOMPARE(d.GetInteger(0), 42);
    QVERIFY(d.GetBoolean(1));
    QCOMPARE(d.GetCurrency(2), 12.3456);
    QCOMPARE(d.GetText(3), QString::fromUtf8("ação"));
    QCOMPARE(d.GetDateTime(4), 45000.5);
    d.GoToRecord(5);   // out of range: stays
    // The failed move leaves the current record at 0.
    QCOMPARE(d.RecNo(), 0);
    d.GoToRecord(1);
    QCOMPARE(d.GetText(3), QString("b"));
    QCOMPARE(d.GetInteger(0), 0);
}

QTEST_GUILESS_MAIN(TstArrays)
#include "tst_arrays.moc"
