/*
 * Tests the in-memory Dataset: typed cells converted on assignment, exact decimals, a cursor over
 * a view shaped by indexes, ranges and filters, bookmarks, searches, calculated fields,
 * aggregates, events and unique checks. Most tests start from the same six-row table that fill()
 * builds and opens. Rows are physical row numbers, and rowAt maps a view position to one of them.
 * The helpers read the view either by position or by moving the cursor, and several tests compare
 * the two readings so that the cursor and the view are shown to agree.
 */
#include "platform/dataset/dataset.h"

#include <QRandomGenerator>
#include <QtTest>
#include <stdexcept>

using namespace ombrix::dataset;

namespace {

// COD, NOME, VALOR (exact decimal), DATA, ATIVO, PRECO (float)
struct Row {
    // Each member is a QVariant so that any field of a sample row can be null, which is an invalid
    // QVariant.
    QVariant cod, nome, valor, data, ativo, preco;
};

// Fields are added first and the dataset is opened last; the setValue calls rely on the field
// positions COD 0 through PRECO 5. Tests that need a closed dataset call close() after this.
void fill(Dataset &ds, const QList<Row> &rows)
{
    ds.addField(Field("COD", FieldKind::Integer));
    ds.addField(Field("NOME", FieldKind::String, 30));
    ds.addField(Field("VALOR", FieldKind::FMTBcd, 12, 2));
    ds.addField(Field("DATA", FieldKind::Date));
    ds.addField(Field("ATIVO", FieldKind::Boolean));
    ds.addField(Field("PRECO", FieldKind::Float));
    for (const Row &r : rows) {
        int row = ds.appendRow();
        ds.setValue(row, 0, r.cod);
        ds.setValue(row, 1, r.nome);
        ds.setValue(row, 2, r.valor);
        ds.setValue(row, 3, r.data);
        ds.setValue(row, 4, r.ativo);
        ds.setValue(row, 5, r.preco);
    }
    ds.open();
}

// Codes 1 to 6 follow physical order. The rows include two "banana" names (1 and 6), mixed case
// and an accent (Abacate, abacaxi, Ábaco), a null name on 5, a null VALOR and PRECO on 3, a null
// DATA on 4, and 29 February.
QList<Row> sample()
{
    return {
        {1, "banana", "10.50", QDate(2024, 2, 10), true, 1.5},
        {2, "Ábaco", "3.25", QDate(2024, 1, 5), false, 2.25},
        {3, "abacaxi", QVariant(), QDate(2024, 2, 29), true, QVariant()},
        {4, "Abacate", "-7.00", QVariant(), true, 10.0},
        {5, QVariant(), "0.10", QDate(2023, 12, 31), false, 0.5},
        {6, "banana", "100.00", QDate(2024, 3, 1), true, 9.0},
    };
}

// Walks view positions 0 to recordCount-1 and maps each one through rowAt, without the first/next
// cursor calls.
QList<int> codesInView(Dataset &ds)
{
    QList<int> out;
    for (int p = 0; p < ds.recordCount(); ++p) out << ds.value(ds.rowAt(p), "COD").toInt();
    return out;
}

// Reads the view through first/next until eof, which leaves the cursor at eof.
QList<int> codesByCursor(Dataset &ds)
{
    QList<int> out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldValue("COD").toInt();
    return out;
}

} // namespace

// Each *_data slot supplies the rows for the slot of the same name without the suffix.
class TstDataset : public QObject {
    Q_OBJECT
private slots:
    void valuesAreTypedAndConverted();
    void badValueIsRefusedAndCellKept();
    void decimalsKeepEveryDigit();
    void cursorWalksTheView();
    void bookmarksSurviveOrderAndDeletes();
    void locateByValues();
    void indexOrder_data();
    void indexOrder();
    void numbersInIndexOrder_data();
    void numbersInIndexOrder();
    void seekAndRangeOnIndex();
    void filterText_data();
    void filterText();
    void badFilterTextIsRefused();
    void filterCallbackAndTextTogether();
    void calculatedFieldsAndFailedCells();
    void calculatedFieldReadsAnotherOne();
    void calcHandlerReplacesStandardPass();
    void aggregatesFollowViewAndEdits();
    void rowsKeptAcrossCloseAndFieldChanges();
    void fieldLookupFollowsTheFieldList();
    void rowsSwappedAndReused();
    void eventsFireInOrder();
    void disableControlsHoldsSignals();
    void uniqueIndexViolation();
    void uniqueIndexFollowsChanges();
};

void TstDataset::valuesAreTypedAndConverted()
{
    Dataset ds;
    fill(ds, sample());
    QCOMPARE(ds.value(0, "COD").typeId(), QMetaType::Int);
    QCOMPARE(ds.value(1, "NOME").toString(), QStringLiteral("Ábaco"));
    QCOMPARE(ds.value(0, "DATA").toDate(), QDate(2024, 2, 10));
    QCOMPARE(ds.value(0, "ATIVO").toBool(), true);
    QVERIFY(ds.isNull(4, ds.fieldIndex("NOME")));
    QVERIFY(!ds.value(4, "NOME").isValid());
    // The expected text is "10,50": a decimal comma, and the trailing zero that the scale of 2
    // keeps.
    QCOMPARE(ds.text(0, ds.fieldIndex("VALOR")), QStringLiteral("10.50").replace('.', ','));
    QCOMPARE(ds.text(0, ds.fieldIndex("DATA")), QStringLiteral("10/02/2024"));
    QCOMPARE(ds.text(0, ds.fieldIndex("PRECO")), QStringLiteral("1,5"));

    // conversions on assignment: texts with a decimal comma, dd/mm/yyyy dates, T/F
    ds.setValue(0, "PRECO", "2,75");
    QCOMPARE(ds.value(0, "PRECO").toDouble(), 2.75);
    ds.setValue(0, "DATA", "25/12/2024");
    QCOMPARE(ds.value(0, "DATA").toDate(), QDate(2024, 12, 25));
    ds.setValue(0, "ATIVO", "F");
    QCOMPARE(ds.value(0, "ATIVO").toBool(), false);
    ds.setValue(0, "COD", 7.0);
    QCOMPARE(ds.value(0, "COD").toInt(), 7);
    // a string field keeps at most its size
    ds.setValue(0, "NOME", QString(40, 'x'));
    QCOMPARE(ds.value(0, "NOME").toString().size(), 30);
    // date-times keep their wall-clock value, milliseconds included
    ds.addField(Field("QUANDO", FieldKind::DateTime));
    // The time carries 123 milliseconds, which must come back unchanged.
    QDateTime when(QDate(2024, 3, 31), QTime(2, 30, 15, 123));
    ds.setValue(0, "QUANDO", when);
    QCOMPARE(ds.value(0, "QUANDO").toDateTime(), when);
    ds.setValue(1, "QUANDO", "2024-03-31 23:59:59");
    QCOMPARE(ds.value(1, "QUANDO").toDateTime(), QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)));
    ds.setValue(1, "QUANDO", QVariant());
    QVERIFY(ds.isNull(1, ds.fieldIndex("QUANDO")));
}

void TstDataset::badValueIsRefusedAndCellKept()
{
    Dataset ds;
    fill(ds, sample());
    // The expected refusals: "abc" is not a number, 1e12 is beyond int, 31/02 is no date, "talvez"
    // is no boolean, "1.2.3" has two points, and "x1" starts with a letter. Each must throw and
    // leave the earlier value in place.
    const QList<QPair<QString, QVariant>> bad = {
        {"COD", "abc"}, {"COD", 1e12}, {"DATA", "31/02/2024"}, {"ATIVO", "talvez"},
        {"VALOR", "1.2.3"}, {"PRECO", "x1"},
    };
    for (const auto &b : bad) {
        QVariant before = ds.value(0, b.first);
        QVERIFY_THROWS_EXCEPTION(DatasetError, ds.setValue(0, b.first, b.second));
        QCOMPARE(ds.value(0, b.first), before);
    }
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.setValue(0, "NAOEXISTE", 1));
}

void TstDataset::decimalsKeepEveryDigit()
{
    Dataset ds;
    // Declared with 18 digits and a scale of 2.
    ds.addField(Field("V", FieldKind::FMTBcd, 18, 2));
    const QStringList values = {"1234567890123456.78", "0.10", "0.20", "-0.30", "7"};
    for (const QString &v : values) ds.setValue(ds.appendRow(), 0, v);
    ds.open();
    QCOMPARE(ds.decimalText(0, 0), QStringLiteral("1234567890123456.78"));
    QCOMPARE(ds.decimalText(3, 0), QStringLiteral("-0.30"));
    // more decimals than the declared scale widen the column, old values unchanged
    ds.setValue(4, 0, "7.125");
    QCOMPARE(ds.decimalText(4, 0), QStringLiteral("7.125"));
    QCOMPARE(ds.decimalText(1, 0), QStringLiteral("0.100"));
    // the sum is exact: 0.1 + 0.2 - 0.3 is 0, not 5.55e-17
    ds.addAggregate("S", "SUM(V)");
    // "V < 1" keeps 0.10, 0.20 and -0.30, whose exact sum is 0.
    ds.setFilterText("V < 1");
    ds.setFiltered(true);
    QCOMPARE(ds.aggregateValue("S").toDouble(), 0.0);
    // beyond 64 bits the exact text is kept
    ds.setFiltered(false);
    // A value that needs more than 64 bits keeps its own text and does not widen the other rows:
    // row 0 still shows three decimals, and asFloat gives a nearby double.
    ds.setValue(2, 0, "123456789012345678901234567890.123456");
    QCOMPARE(ds.decimalText(2, 0), QStringLiteral("123456789012345678901234567890.123456"));
    QCOMPARE(ds.decimalText(0, 0), QStringLiteral("1234567890123456.780"));
    QVERIFY(qAbs(ds.asFloat(2, 0) - 1.2345678901234568e29) < 1e15);
}

void TstDataset::cursorWalksTheView()
{
    Dataset ds;
    // On an empty dataset eof and bof are both true and recNo is 0; record numbers start at 1.
    QVERIFY(ds.eof() && ds.bof());
    QCOMPARE(ds.recNo(), 0);
    fill(ds, sample());
    QCOMPARE(codesByCursor(ds), QList<int>({1, 2, 3, 4, 5, 6}));
    QVERIFY(ds.eof());
    QCOMPARE(ds.recNo(), 6);  // eof stays on the last record
    ds.last();
    QCOMPARE(ds.fieldValue("COD").toInt(), 6);
    // From 6, two steps back reach 4.
    ds.prior();
    ds.prior();
    QCOMPARE(ds.recNo(), 4);
    ds.first();
    // A step back from the first record only sets bof; recNo stays at 1.
    ds.prior();
    QVERIFY(ds.bof());
    QCOMPARE(ds.recNo(), 1);
    ds.setRecNo(3);
    QCOMPARE(ds.fieldValue("COD").toInt(), 3);
    // record numbers follow the index order
    ds.addIndex({"PRECO_D", {"PRECO"}, {"PRECO"}, {}, false, false, false});
    ds.setIndexName("PRECO_D");
    QCOMPARE(codesByCursor(ds), QList<int>({4, 6, 2, 1, 5, 3}));
    ds.setRecNo(1);
    QCOMPARE(ds.fieldValue("COD").toInt(), 4);
    // an edit that moves the record in the order keeps it current
    ds.setFieldValue("PRECO", 0.1);
    QCOMPARE(ds.fieldValue("COD").toInt(), 4);
    QCOMPARE(ds.recNo(), 5);
    ds.setFieldValue("PRECO", 10.0);
    QCOMPARE(ds.recNo(), 1);
    // an empty view: eof and bof at once, recNo 0
    ds.setFilterText("COD > 100");
    ds.setFiltered(true);
    ds.first();
    QVERIFY(ds.eof() && ds.bof());
    QCOMPARE(ds.recNo(), 0);
    QVERIFY(!ds.fieldValue("COD").isValid());
}

void TstDataset::bookmarksSurviveOrderAndDeletes()
{
    Dataset ds;
    fill(ds, sample());
    // Without an index, record 4 is COD 4.
    ds.setRecNo(4);  // COD 4
    Bookmark b = ds.bookmark();
    ds.addIndex({"NOME", {"NOME"}, {}, {}, false, false, false});
    ds.setIndexName("NOME");
    QCOMPARE(ds.fieldValue("COD").toInt(), 4);  // index change keeps the record
    ds.first();
    // In NOME order the first record is COD 5, whose name is null, so this deletes a record other
    // than the bookmarked one.
    ds.deleteRow(ds.rowAt(0));  // deleting another record keeps the bookmark valid
    QVERIFY(ds.bookmarkValid(b));
    QVERIFY(ds.gotoBookmark(b));
    QCOMPARE(ds.fieldValue("COD").toInt(), 4);
    // a bookmark of a filtered-out record does not move the cursor
    ds.setFilterText("COD <> 4");
    ds.setFiltered(true);
    ds.first();
    int before = ds.recNo();
    QVERIFY(!ds.gotoBookmark(b));
    QCOMPARE(ds.recNo(), before);
    ds.setFiltered(false);
    ds.gotoBookmark(b);
    // Deleting the bookmarked record itself makes the bookmark invalid.
    ds.deleteRow(ds.currentRow());
    QVERIFY(!ds.bookmarkValid(b));
}

void TstDataset::locateByValues()
{
    Dataset ds;
    fill(ds, sample());
    // Matching is exact and case-sensitive by default, and the first match in view order wins: COD
    // 1, not 6.
    QVERIFY(ds.locate("NOME", "banana"));
    QCOMPARE(ds.fieldValue("COD").toInt(), 1);
    QVERIFY(!ds.locate("NOME", "BANANA"));
    QCOMPARE(ds.fieldValue("COD").toInt(), 1);  // a failed locate stays put
    QVERIFY(ds.locate("NOME", "BANANA", LocateCaseInsensitive));
    // The partial key "abac" is still case-sensitive, so it finds abacaxi (COD 3) and not Abacate
    // or Ábaco.
    QVERIFY(ds.locate("NOME", "abac", LocatePartialKey));
    QCOMPARE(ds.fieldValue("COD").toInt(), 3);
    // The number 100 matches the decimal 100.00, so both values together single out COD 6.
    QVERIFY(ds.locate(QStringList{"NOME", "VALOR"}, QVariantList{"banana", "100"}));
    QCOMPARE(ds.fieldValue("COD").toInt(), 6);
    QVERIFY(ds.locate(QStringList{"DATA"}, QVariantList{QDate(2024, 1, 5)}));
    QCOMPARE(ds.fieldValue("COD").toInt(), 2);
    QVERIFY(ds.locate("NOME", QVariant()));  // a null value finds the null cell
    QCOMPARE(ds.fieldValue("COD").toInt(), 5);
}

void TstDataset::indexOrder_data()
{
    QTest::addColumn<IndexDef>("def");
    QTest::addColumn<QList<int>>("codes");
    // texts: nulls first, Portuguese order (Ábaco among the a's), lower case before upper
    QTest::newRow("texto") << IndexDef{"I", {"NOME"}, {}, {}, false, false, false}
                           << QList<int>{5, 4, 3, 2, 1, 6};
    // The descending order keeps the equal bananas in physical order (1 before 6) and puts the
    // null name 5 last.
    QTest::newRow("texto desc: nulos por último")
        << IndexDef{"I", {"NOME"}, {"NOME"}, {}, false, false, false} << QList<int>{1, 6, 2, 3, 4, 5};
    // The fifth flag ignores case. The bananas tie on name, so COD descending puts 6 before 1.
    QTest::newRow("texto sem caixa + COD desc")
        << IndexDef{"I", {"NOME", "COD"}, {"COD"}, {}, true, false, false} << QList<int>{5, 4, 3, 2, 6, 1};
    // The order is by numeric value: null 3, -7.00, 0.10, 3.25, 10.50, 100.00. As text, "100.00"
    // would sort before "3.25".
    QTest::newRow("decimal por valor") << IndexDef{"I", {"VALOR"}, {}, {}, false, false, false}
                                       << QList<int>{3, 4, 5, 2, 1, 6};
    QTest::newRow("data") << IndexDef{"I", {"DATA"}, {}, {}, false, false, false}
                          << QList<int>{4, 5, 2, 1, 3, 6};
    // ATIVO descending puts true first (1, 3, 4, 6), ordered among themselves by PRECO with null 3
    // first: 3, 1, 6, 4. Then come the false rows 5 (0.5) and 2 (2.25).
    QTest::newRow("lógico desc, depois float")
        << IndexDef{"I", {"ATIVO", "PRECO"}, {"ATIVO"}, {}, false, false, false}
        << QList<int>{3, 1, 6, 4, 5, 2};
    // The sixth flag reverses every field; the index names no field as descending.
    QTest::newRow("tudo descendente") << IndexDef{"I", {"COD"}, {}, {}, false, true, false}
                                      << QList<int>{6, 5, 4, 3, 2, 1};
}

void TstDataset::numbersInIndexOrder_data()
{
    QTest::addColumn<IndexDef>("def");
    QTest::newRow("número") << IndexDef{"I", {"X"}, {}, {}, false, false, false};
    QTest::newRow("número desc, inteiro") << IndexDef{"I", {"X", "N"}, {"X"}, {}, false, false, false};
    QTest::newRow("inteiro, número desc") << IndexDef{"I", {"N", "X"}, {"X"}, {}, false, false, false};
    QTest::newRow("dois números") << IndexDef{"I", {"X", "Y"}, {}, {}, false, false, false};
}

// Floats with ties, nulls, signed zeros and extremes: every record follows the one before
// by its key (nulls first, descending parts reversed), equal keys in physical order.
void TstDataset::numbersInIndexOrder()
{
    // The fixed seed makes the 3000 rows the same on each run. X is null for k 0 (about one row in
    // 20), a special value for k 1 to 3, and otherwise an eighth from -12.5 to 12.375. N is null
    // exactly when k is 1.
    QFETCH(IndexDef, def);
    Dataset ds;
    ds.addField(Field("X", FieldKind::Float));
    ds.addField(Field("N", FieldKind::Integer));
    ds.addField(Field("Y", FieldKind::Float));
    // 0.1 + 0.2 and 0.3 are different doubles and must not tie. 0.0 and -0.0 compare equal under <
    // and >, so the check expects them to tie and stay in physical order.
    const QList<double> especiais = {0.0, -0.0, 1e300, -1e300, 1e-300, 0.1 + 0.2, 0.3};
    QRandomGenerator rnd(42);
    for (int r = 0; r < 3000; ++r) {
        const int row = ds.appendRow();
        const int k = int(rnd.bounded(20));
        const QVariant x = k == 0 ? QVariant() : k < 4 ? QVariant(especiais[rnd.bounded(especiais.size())])
                                                       : QVariant(double(int(rnd.bounded(200)) - 100) / 8);
        ds.setValue(row, 0, x);
        ds.setValue(row, 1, k == 1 ? QVariant() : QVariant(int(rnd.bounded(5))));
        ds.setValue(row, 2, QVariant(rnd.bounded(3) * 0.5));
    }
    ds.addIndex(def);
    ds.open();
    ds.setIndexName("I");
    // The reference order goes field by field: a null sorts before a value, and the sign flips for
    // descFields. It reads no other flag of the index.
    auto compara = [&](int a, int b) {
        for (const QString &f : def.fields) {
            const int fi = ds.fieldIndex(f);
            const bool na = ds.isNull(a, fi), nb = ds.isNull(b, fi);
            int c = 0;
            if (na || nb) {
                c = na == nb ? 0 : (na ? -1 : 1);
            } else {
                const double x = ds.value(a, fi).toDouble(), y = ds.value(b, fi).toDouble();
                c = x < y ? -1 : (x > y ? 1 : 0);
            }
            if (c != 0) return def.descFields.contains(f) ? -c : c;
        }
        return 0;
    };
    QCOMPARE(ds.recordCount(), 3000);
    for (int p = 1; p < ds.recordCount(); ++p) {
        const int a = ds.rowAt(p - 1), b = ds.rowAt(p);
        const int c = compara(a, b);
        // Each neighbour must come strictly after the one before it by key; on equal keys the
        // lower physical row must come first.
        QVERIFY2(c < 0 || (c == 0 && a < b), qPrintable(QStringLiteral("posição %1").arg(p)));
    }
}

void TstDataset::indexOrder()
{
    QFETCH(IndexDef, def);
    QFETCH(QList<int>, codes);
    Dataset ds;
    fill(ds, sample());
    ds.addIndex(def);
    ds.setIndexName(def.name);
    QCOMPARE(codesInView(ds), codes);
    // An empty index name brings back physical order.
    ds.setIndexName("");
    QCOMPARE(codesInView(ds), QList<int>({1, 2, 3, 4, 5, 6}));
}

void TstDataset::seekAndRangeOnIndex()
{
    Dataset ds;
    fill(ds, sample());
    ds.addIndex({"NOME_COD", {"NOME", "COD"}, {}, {}, true, false, false});
    // findKey throws while no index is current.
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.findKey({"x"}));
    ds.setIndexName("NOME_COD");
    // The index ignores case, so "BANANA" finds the first of the two bananas, COD 1.
    QVERIFY(ds.findKey({"BANANA"}));  // case-insensitive index, first of the two
    QCOMPARE(ds.fieldValue("COD").toInt(), 1);
    QVERIFY(ds.findKey({"banana", 6}));
    QCOMPARE(ds.fieldValue("COD").toInt(), 6);
    // A key must match a whole value; "banan" is a prefix only.
    QVERIFY(!ds.findKey({"banan"}));
    // This lands on the first key not below "b": banana, COD 1.
    ds.findNearest({"b"});
    QCOMPARE(ds.fieldValue("COD").toInt(), 1);
    // The range covers Abacate, abacaxi and Ábaco ignoring case, and the cursor moves to its first
    // record.
    ds.setRange({"abacate"}, {"Ábaco"});
    QCOMPARE(codesInView(ds), QList<int>({4, 3, 2}));
    QCOMPARE(ds.recNo(), 1);
    // No banana row has a COD between 2 and 5, so the range is empty.
    ds.setRange({"banana", 2}, {"banana", 5});
    QCOMPARE(codesInView(ds), QList<int>());
    // The bounds give only the first key part, so both bananas (1 and 6) are inside.
    ds.setRange({"banana"}, {"banana"});
    QCOMPARE(codesInView(ds), QList<int>({1, 6}));
    ds.cancelRange();
    QCOMPARE(ds.recordCount(), 6);
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.setIndexName("NAOEXISTE"));
}

void TstDataset::filterText_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("codes");
    // plain conditions
    QTest::newRow("igual") << "COD = 3" << QList<int>{3};
    // The null name of COD 5 does not satisfy <>, so it is left out.
    QTest::newRow("diferente e nulo") << "NOME <> 'banana'" << QList<int>{2, 3, 4};
    QTest::newRow("and/or/parênteses") << "(COD < 3 or COD > 5) and ATIVO = 'T'" << QList<int>{1, 6};
    QTest::newRow("palavras em qualquer caixa") << "cod >= 2 AND Cod <= 3" << QList<int>{2, 3};
    QTest::newRow("in") << "COD in (2, 4, 9)" << QList<int>{2, 4};
    QTest::newRow("not in") << "COD not in (2, 4)" << QList<int>{1, 3, 5, 6};
    // PRECO * 2 > 6 holds only for 10.0 (COD 4) and 9.0 (COD 6).
    QTest::newRow("aritmética") << "PRECO * 2 > 5 + 1" << QList<int>{4, 6};
    QTest::newRow("decimal negativo") << "VALOR < -1" << QList<int>{4};
    QTest::newRow("campo entre colchetes") << "[COD] = 5" << QList<int>{5};
    // the forms that the result filter writes (quotes already made single)
    QTest::newRow("Inicia com") << "upper(NOME) like 'AB%'" << QList<int>{3, 4};
    // like is case-sensitive: 'ab%' matches abacaxi only. Ábaco starts with Á, which also keeps it
    // out of the upper() case above.
    QTest::newRow("Inicia com, maiúsculas") << "NOME like 'ab%'" << QList<int>{3};
    QTest::newRow("Não Contém") << "(NOME is null or not(upper(NOME) like '%ANA%')) " << QList<int>{2, 3, 4, 5};
    QTest::newRow("Vazio") << "(NOME is Null)" << QList<int>{5};
    QTest::newRow("Preenchido") << "(DATA is not Null)" << QList<int>{1, 2, 3, 5, 6};
    // "1,5" is read as 1.5, so the range [1.5, 9] keeps 1.5, 2.25 and 9.0.
    QTest::newRow("intervalo numérico com vírgula") << "(PRECO >= 1,5) AND (PRECO <= 9)" << QList<int>{1, 2, 6};
    QTest::newRow("intervalo negado") << "not((COD >= 2) AND (COD <= 5)) " << QList<int>{1, 6};
    QTest::newRow("intervalo de datas regional")
        << "(DATA >= '01/02/2024 00:00:00') AND (DATA <= '29/02/2024 23:59:59')" << QList<int>{1, 3};
    QTest::newRow("data <>") << "DATA <> '05/01/2024'" << QList<int>{1, 3, 5, 6};
    QTest::newRow("data ISO") << "DATA < '2024-01-01'" << QList<int>{5};
    QTest::newRow("domínio") << "NOME = 'banana'" << QList<int>{1, 6};
    QTest::newRow("lista, várias") << "(('banana' = NOME) or ('Abacate' = NOME))" << QList<int>{1, 4, 6};
    QTest::newRow("lista, exclusão") << "NOT(('banana' = NOME) or ('Abacate' = NOME))" << QList<int>{2, 3};
    QTest::newRow("lista, exceto") << " not ('banana' = NOME)" << QList<int>{2, 3, 4};
    QTest::newRow("sim") << "ATIVO = 'T'" << QList<int>{1, 3, 4, 6};
    QTest::newRow("não") << "ATIVO = 'F'" << QList<int>{2, 5};
    QTest::newRow("numérico como texto") << "COD like 5" << QList<int>{5};
    QTest::newRow("junção CR LF and") << "COD > 1\r\nand COD < 4" << QList<int>{2, 3};
    QTest::newRow("aspas dobradas") << "NOME <> 'it''s'" << QList<int>{1, 2, 3, 4, 6};
    // month * 100 + day equal to 229 means 29 February, which only COD 3 has.
    QTest::newRow("extract") << "extract(month from DATA) * 100 + extract(day from DATA) = 229" << QList<int>{3};
    QTest::newRow("horas do resultado")
        << "(extract(hour from QUANDO) * 100 + extract(minute from QUANDO)  >= '0830') AND "
           "(extract(hour from QUANDO) * 100 + extract(minute from QUANDO)  <= '1200')"
        << QList<int>{2, 3};
    // Row 1 is one second too early and row 4 falls a day before, so only 2 and 3 remain.
    QTest::newRow("data e hora regional") << "QUANDO >= '10/02/2024 08:30:00'" << QList<int>{2, 3};
    QTest::newRow("funções") << "lower(trim(NOME)) = 'ábaco' or year(DATA) = 2023" << QList<int>{2, 5};
}

void TstDataset::filterText()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, codes);
    Dataset ds;
    fill(ds, sample());
    // QUANDO is added after fill() has opened the dataset; rows 5 and 6 get no time and stay null.
    ds.addField(Field("QUANDO", FieldKind::DateTime));
    const QList<QDateTime> when = {QDateTime(QDate(2024, 2, 10), QTime(8, 29, 59)),
                                   QDateTime(QDate(2024, 2, 10), QTime(8, 30)),
                                   QDateTime(QDate(2024, 2, 11), QTime(12, 0, 59)),
                                   QDateTime(QDate(2024, 2, 9), QTime(12, 1)), QDateTime(), QDateTime()};
    for (int r = 0; r < when.size(); ++r) ds.setValue(r, "QUANDO", when[r].isValid() ? QVariant(when[r]) : QVariant());
    QString err;
    QVERIFY2(ds.setFilterText(filter, &err), qPrintable(err));
    QCOMPARE(ds.recordCount(), 6);  // not applied until filtered is on
    ds.setFiltered(true);
    QCOMPARE(codesInView(ds), codes);
    QCOMPARE(codesByCursor(ds), codes);
    // the same records in an index's order (every row tested, then taken in that order)
    ds.addIndex({"COD_DESC", {"COD"}, {}, {}, false, true, false});
    ds.setIndexName("COD_DESC");
    // COD_DESC reverses every field, so the same records must come in the reverse order.
    const QList<int> reversed(codes.crbegin(), codes.crend());
    QCOMPARE(codesInView(ds), reversed);
    QCOMPARE(codesByCursor(ds), reversed);
}

void TstDataset::badFilterTextIsRefused()
{
    Dataset ds;
    fill(ds, sample());
    QVERIFY(ds.setFilterText("COD > 4"));
    ds.setFiltered(true);
    const QStringList bad = {"COD >", "NAOEXISTE = 1", "COD = 'abc'", "DATA > '32/01/2024'",
                             "(COD = 1", "NOME = 'aberto", "COD = 1 xyz", "FUNCAO(COD) = 1",
                             "ATIVO = 'talvez'", "COD @ 3", ""};
    for (const QString &b : bad) {
        // The empty text is skipped, since setFilterText("") clears the text filter instead of
        // being refused (see filterCallbackAndTextTogether).
        if (b.isEmpty()) continue;
        QString err;
        QVERIFY2(!ds.setFilterText(b, &err), qPrintable(b));
        QVERIFY2(err.startsWith("Filtro inválido: "), qPrintable(err));
        // the previous filter stays in force
        QCOMPARE(ds.filterText(), QStringLiteral("COD > 4"));
        QCOMPARE(codesInView(ds), QList<int>({5, 6}));
    }
    // on a dataset without a filter the rows stay unfiltered
    Dataset other;
    fill(other, sample());
    other.setFiltered(true);
    // With filtering on but no text set, a refused text leaves all six rows visible.
    QVERIFY(!other.setFilterText("COD = = 1"));
    QCOMPARE(other.recordCount(), 6);
}

void TstDataset::filterCallbackAndTextTogether()
{
    Dataset ds;
    fill(ds, sample());
    int calls = 0;
    // The callback keeps even codes and is counted, to show it runs.
    ds.onFilterRecord = [&](const Dataset &d, int row) {
        ++calls;
        return d.value(row, "COD").toInt() % 2 == 0;
    };
    ds.setFilterText("COD > 2");
    QCOMPARE(ds.recordCount(), 6);
    ds.setFiltered(true);
    // The callback and the text must both hold: COD > 2 and even gives 4 and 6.
    QCOMPARE(codesInView(ds), QList<int>({4, 6}));
    QVERIFY(calls > 0);
    ds.setFilterText("");
    // An empty text leaves the callback alone in force: 2, 4, 6.
    QCOMPARE(codesInView(ds), QList<int>({2, 4, 6}));
    ds.setFiltered(false);
    QCOMPARE(ds.recordCount(), 6);
}

void TstDataset::calculatedFieldsAndFailedCells()
{
    Dataset ds;
    fill(ds, sample());
    // The calculated fields are added while the dataset is closed and take effect on open().
    ds.close();
    Field x("X", FieldKind::Integer);
    x.calculated = true;
    x.calculator = [](const Dataset &d, int row) { return QVariant(d.value(row, "COD").toInt() * 2); };
    Field f("F", FieldKind::Float);
    f.calculated = true;
    f.tag = 42;
    f.calculator = [](const Dataset &d, int row) -> QVariant {
        // Only COD 3 throws, so that record's F alone must be empty.
        if (d.value(row, "COD").toInt() == 3) throw std::runtime_error("divisão por zero");
        return 10.0 / d.value(row, "COD").toInt();
    };
    Field y("Y", FieldKind::Integer);
    y.calculated = true;
    y.calculator = [](const Dataset &d, int row) { return QVariant(d.value(row, "COD").toInt() + 100); };
    ds.addField(x);
    ds.addField(f);
    ds.addField(y);
    ds.open();
    const int fx = ds.fieldIndex("X"), ff = ds.fieldIndex("F"), fy = ds.fieldIndex("Y");
    // Row 1 is COD 2: X = 4, F = 10 / 2 = 5.0, Y = 102.
    QCOMPARE(ds.value(1, fx).toInt(), 4);
    QCOMPARE(ds.value(1, ff).toDouble(), 5.0);
    QCOMPARE(ds.value(1, fy).toInt(), 102);
    QCOMPARE(ds.field(ff).tag, qintptr(42));
    // record 3 fails: its cell alone is empty; the tag keeps what it held
    QVERIFY(ds.isNull(2, ff));
    QCOMPARE(ds.field(ff).tag, qintptr(42));
    QCOMPARE(ds.value(2, fx).toInt(), 6);    // the other fields of that record are computed
    QCOMPARE(ds.value(2, fy).toInt(), 103);
    // later and earlier records are computed as before
    QCOMPARE(ds.value(3, ff).toDouble(), 2.5);
    QCOMPARE(ds.value(0, ff).toDouble(), 10.0);
    QCOMPARE(ds.value(5, fy).toInt(), 106);
    QCOMPARE(ds.value(5, fx).toInt(), 12);
    // a value the field's kind cannot take, or an empty one, leaves the cell empty too
    Field z("Z", FieldKind::Integer);
    z.calculated = true;
    z.calculator = [](const Dataset &, int row) {
        // Row 0 returns text that an integer field cannot take, row 1 returns an invalid value,
        // and the other rows return their own number.
        return row == 0 ? QVariant(QStringLiteral("Error in expression")) : row == 1 ? QVariant() : QVariant(row);
    };
    ds.addField(z);
    const int fz = ds.fieldIndex("Z");
    QVERIFY(ds.isNull(0, fz));
    QVERIFY(ds.isNull(1, fz));
    QCOMPARE(ds.value(2, fz).toInt(), 2);
    // a text calculated field of size 80 cuts longer texts
    Field t("T", FieldKind::String, 80);
    t.calculated = true;
    t.calculator = [](const Dataset &, int) { return QVariant(QString(100, 'a')); };
    ds.addField(t);
    QCOMPARE(ds.value(0, "T").toString().size(), 80);
    // fields beside failed ones are computed
    QCOMPARE(ds.value(4, fy).toInt(), 105);
    // filters read calculated values too
    QVERIFY(ds.setFilterText("X > 8"));
    ds.setFiltered(true);
    QCOMPARE(codesInView(ds), QList<int>({5, 6}));
}

void TstDataset::calculatedFieldReadsAnotherOne()
{
    Dataset ds;
    fill(ds, sample());
    // B (first) reads A (second): only the reverse pass gives B a fresh A
    Field b("B", FieldKind::Integer);
    b.calculated = true;
    b.calculator = [](const Dataset &d, int row) { return QVariant(d.value(row, "A").toInt() + 1); };
    Field a("A", FieldKind::Integer);
    a.calculated = true;
    a.calculator = [](const Dataset &d, int row) { return QVariant(d.value(row, "COD").toInt() * 10); };
    ds.addField(b);
    ds.addField(a);
    // B = A + 1 = COD * 10 + 1, so row 2 (COD 3) gives 31.
    QCOMPARE(ds.value(2, "B").toInt(), 31);
    QCOMPARE(ds.value(3, "B").toInt(), 41);
    QCOMPARE(ds.value(3, "A").toInt(), 40);
}

void TstDataset::calcHandlerReplacesStandardPass()
{
    Dataset ds;
    fill(ds, sample());
    Field c("C", FieldKind::String, 20);
    c.calculated = true;
    ds.addField(c);
    // The handler fills C for each row through setCalcValue. The null name of COD 5 gives an empty
    // text, which sorts first in the index below.
    ds.onCalcFields = [](Dataset &d, int row) { d.setCalcValue("C", d.value(row, "NOME").toString().toUpper()); };
    QCOMPARE(ds.value(0, "C").toString(), QStringLiteral("BANANA"));
    QCOMPARE(ds.value(1, "C").toString(), QStringLiteral("ÁBACO"));
    // an index over a calculated text orders by its values
    ds.addIndex({"C", {"C"}, {}, {}, false, false, false});
    ds.setIndexName("C");
    QCOMPARE(codesInView(ds), QList<int>({5, 4, 3, 2, 1, 6}));
    // Outside the handler, setCalcValue throws.
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.setCalcValue("C", "fora"));
}

void TstDataset::aggregatesFollowViewAndEdits()
{
    Dataset ds;
    fill(ds, sample());
    ds.addAggregate("Agg_VALOR", "SUM(VALOR)");
    ds.addAggregate("Agg_COD", "sum(COD)");
    ds.addAggregate("N", "COUNT(NOME)");
    ds.addAggregate("MX", "MAX(NOME)");
    // 10.50 + 3.25 - 7.00 + 0.10 + 100.00 = 106.85, with the null VALOR of COD 3 skipped.
    QCOMPARE(ds.aggregateValue("Agg_VALOR").toDouble(), 106.85);
    // Aggregate names are looked up ignoring case.
    QCOMPARE(ds.aggregateValue("agg_cod").toLongLong(), 21LL);
    // COUNT skips the null name of COD 5.
    QCOMPARE(ds.aggregateValue("N").toInt(), 5);
    QCOMPARE(ds.aggregateValue("MX").toString(), QStringLiteral("banana"));
    ds.setValue(0, "COD", 11);
    // COD 1 became 11, so the sum goes from 21 to 31.
    QCOMPARE(ds.aggregateValue("Agg_COD").toLongLong(), 31LL);
    ds.setFilterText("ATIVO = 'F'");
    ds.setFiltered(true);
    // Only COD 2 and 5 are false: 3.25 + 0.10 = 3.35.
    QCOMPARE(ds.aggregateValue("Agg_VALOR").toDouble(), 3.35);
    // sums of each stored kind over a filtered view in an index's order
    ds.addAggregate("Agg_PRECO", "SUM(PRECO)");
    ds.addAggregate("M_PRECO", "AVG(PRECO)");
    ds.addIndex({"NOME_DESC", {"NOME"}, {}, {}, false, true, false});
    ds.setIndexName("NOME_DESC");
    // Changing the text while filtering is on takes effect at once. The view keeps COD 11, 3 and
    // 6; in NOME descending order, 11 comes before 6 because it is the earlier physical row.
    ds.setFilterText("ATIVO = 'T' and COD <> 4");
    QCOMPARE(codesInView(ds), (QList<int>{11, 6, 3}));
    // 11 + 6 + 3 = 20. VALOR gives 10.50 + 100.00, and PRECO gives 1.5 + 9.0, because COD 3 is
    // null in both.
    QCOMPARE(ds.aggregateValue("Agg_COD").toLongLong(), 20LL);
    QCOMPARE(ds.aggregateValue("Agg_VALOR").toDouble(), 110.5);
    QCOMPARE(ds.aggregateValue("Agg_PRECO").toDouble(), 10.5);
    QCOMPARE(ds.aggregateValue("M_PRECO").toDouble(), 5.25);  // the null price is not counted
    ds.setFilterText("COD > 100");
    QVERIFY(!ds.aggregateValue("Agg_VALOR").isValid());  // no records: null
    QVERIFY(ds.hasAggregate("AGG_VALOR"));
    ds.removeAggregate("Agg_VALOR");
    QVERIFY(!ds.hasAggregate("Agg_VALOR"));
    // A misspelled function with a missing parenthesis is refused with an exception.
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.addAggregate("X", "SUMA(COD"));
}

void TstDataset::rowsKeptAcrossCloseAndFieldChanges()
{
    Dataset ds;
    fill(ds, sample());
    // Closing hides the records (recordCount 0) but keeps the six rows (rowCount 6).
    ds.close();
    QVERIFY(!ds.isActive());
    QCOMPARE(ds.recordCount(), 0);
    QCOMPARE(ds.rowCount(), 6);
    Field c("EXPRES1", FieldKind::Integer);
    c.calculated = true;
    c.calculator = [](const Dataset &d, int row) { return QVariant(d.value(row, "COD").toInt() * 3); };
    ds.addField(c);
    ds.open();
    QCOMPARE(ds.recordCount(), 6);
    QCOMPARE(ds.value(5, "EXPRES1").toInt(), 18);
    QCOMPARE(ds.value(5, "NOME").toString(), QStringLiteral("banana"));
    // a filter over other fields survives the change of calculated fields
    QVERIFY(ds.setFilterText("COD > 4"));
    ds.setFiltered(true);
    // Removing a calculated field that the filter does not name keeps the filter: COD > 4 still
    // gives two records.
    ds.removeField("EXPRES1");
    QCOMPARE(ds.fieldCount(), 6);
    QCOMPARE(ds.recordCount(), 2);
    ds.removeField("COD");  // one that named the removed field goes with it
    QVERIFY(ds.filterText().isEmpty());
    QCOMPARE(ds.recordCount(), 6);
    ds.setFiltered(false);
    QCOMPARE(ds.rowCount(), 6);
    // clearRows drops the rows and keeps the five remaining fields.
    ds.clearRows();
    QCOMPARE(ds.recordCount(), 0);
    QCOMPARE(ds.fieldCount(), 5);
}

// A name is found at its field's place, in any case, after every change of the field
// list: the lookup agrees with a walk over the fields.
void TstDataset::fieldLookupFollowsTheFieldList()
{
    Dataset ds, outro;
    // Each name must be found at its place in either case, and an absent name gives -1.
    const auto confere = [](const Dataset &d, const QStringList &nomes) {
        QCOMPARE(d.fieldNames(), nomes);
        for (int i = 0; i < nomes.size(); ++i) {
            QCOMPARE(d.fieldIndex(nomes[i]), i);
            QCOMPARE(d.fieldIndex(nomes[i].toLower()), i);
        }
        QCOMPARE(d.fieldIndex(QStringLiteral("AUSENTE")), -1);
    };
    for (const char *n : {"A", "B", "C", "D"})
        ds.addField(Field(QString::fromLatin1(n), FieldKind::Integer));
    confere(ds, {"A", "B", "C", "D"});
    // Names differ only by case, so "b" duplicates B and is refused.
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.addField(Field(QStringLiteral("b"), FieldKind::Integer)));
    ds.moveField(0, 3);
    confere(ds, {"B", "C", "D", "A"});
    // Entry i names the old position that moves to position i: from B,C,D,A, {3, 0, 1, 2} gives
    // A,B,C,D.
    ds.reorderFields({3, 0, 1, 2});
    confere(ds, {"A", "B", "C", "D"});
    ds.reorderFields({1, 2, 3, 0});
    confere(ds, {"B", "C", "D", "A"});
    // A repeated position, a list too short, and a position out of range each throw and leave the
    // order as it was.
    for (const std::vector<int> &ruim : {std::vector<int>{0, 0, 1, 2}, std::vector<int>{0, 1, 2}, std::vector<int>{0, 1, 2, 4}})
        QVERIFY_THROWS_EXCEPTION(DatasetError, ds.reorderFields(ruim));
    confere(ds, {"B", "C", "D", "A"});
    ds.removeField(QStringLiteral("c"));
    confere(ds, {"B", "D", "A"});
    ds.field(1).name = QStringLiteral("d");  // only its case
    QCOMPARE(ds.fieldIndex(QStringLiteral("D")), 1);
    // takeData moves the fields to outro and leaves ds with none.
    outro.takeData(ds);
    confere(outro, {"B", "d", "A"});
    confere(ds, {});
    outro.clearFields();
    confere(outro, {});
    outro.addField(Field(QStringLiteral("A"), FieldKind::Integer));
    confere(outro, {"A"});
}

void TstDataset::eventsFireInOrder()
{
    Dataset ds;
    QStringList log;
    ds.beforeOpen = [&](Dataset &) { log << "beforeOpen"; };
    ds.afterOpen = [&](Dataset &d) { log << QStringLiteral("afterOpen:%1").arg(d.recordCount()); };
    ds.beforeClose = [&](Dataset &) { log << "beforeClose"; };
    ds.afterClose = [&](Dataset &) { log << "afterClose"; };
    ds.afterScroll = [&](Dataset &d) { log << QStringLiteral("scroll:%1").arg(d.recNo()); };
    // fill() opens the dataset, which fires beforeOpen and afterOpen with six records, and then a
    // scroll to record 1.
    fill(ds, sample());
    ds.next();
    ds.last();
    ds.close();
    // next gives scroll:2 and last gives scroll:6; closing fires no scroll.
    QCOMPARE(log, QStringList({"beforeOpen", "afterOpen:6", "scroll:1", "scroll:2", "scroll:6",
                               "beforeClose", "afterClose"}));
}

void TstDataset::disableControlsHoldsSignals()
{
    Dataset ds;
    fill(ds, sample());
    QSignalSpy resets(&ds, &Dataset::viewReset);
    QSignalSpy changes(&ds, &Dataset::rowChanged);
    // The calls nest: after two disables, only the second enable releases the signals.
    ds.disableControls();
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) ds.setFieldValue("PRECO", 1.0);
    ds.setFilterText("COD > 1");
    ds.setFiltered(true);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(changes.count(), 0);
    ds.enableControls();
    QCOMPARE(resets.count(), 0);
    QVERIFY(ds.controlsDisabled());
    ds.enableControls();
    // On the last enable the held changes come out as a single viewReset.
    QCOMPARE(resets.count(), 1);
    QVERIFY(!ds.controlsDisabled());
}

void TstDataset::uniqueIndexViolation()
{
    Dataset ds;
    fill(ds, sample());
    ds.addIndex({"U", {"NOME", "ATIVO"}, {}, {}, false, false, true});
    QString name;
    // Rows 0 and 5 are both banana/T, and the name of the index they break is reported.
    QVERIFY(ds.violatesUnique(0, &name));  // banana/T twice
    QCOMPARE(name, QStringLiteral("U"));
    QVERIFY(!ds.violatesUnique(1));
    // With row 5 now banana/F, the key no longer repeats.
    ds.setValue(5, "ATIVO", false);
    QVERIFY(!ds.violatesUnique(0));
}

// Rows appended one by one, changed and deleted, with checks in between or not: each
// check of the unique indexes (one ignoring case; two empty keys are the same key)
// answers what a comparison with every other row answers.
void TstDataset::uniqueIndexFollowsChanges()
{
    Dataset ds;
    ds.addField(Field("K", FieldKind::String, 4));
    ds.addField(Field("N", FieldKind::Integer));
    // PK is unique and ignores case; PN is unique on N. Keys are a letter plus 0 to 29, at most
    // three characters, within K's size of 4.
    ds.addIndex({"PK", {"K"}, {}, {}, true, false, true});
    ds.addIndex({"PN", {"N"}, {}, {}, false, false, true});
    const QStringList chaves = {"a", "A", "b", "c", "D", "d", "e", "f"};
    // This brute-force reference compares K ignoring case, and treats two null N values as equal
    // keys.
    const auto repetida = [&ds](int row) {
        for (int r = 0; r < ds.rowCount(); ++r)
            if (r != row
                && (ds.text(r, 0).compare(ds.text(row, 0), Qt::CaseInsensitive) == 0
                    || (ds.isNull(r, 1) == ds.isNull(row, 1) && ds.asInteger(r, 1) == ds.asInteger(row, 1))))
                return true;
        return false;
    };
    QRandomGenerator rng(85);
    for (int passo = 0; passo < 3000; ++passo) {
        const int op = int(rng.bounded(10));
        const QString k = chaves[int(rng.bounded(chaves.size()))] + QString::number(rng.bounded(30));
        int row = -1;
        // op 0 to 4 appends (and so does any op while there are no rows), 5 sets N, 6 and 7 set K,
        // 8 deletes, and 9 does nothing. Checks are skipped at random, so the unique state is
        // tested both right after a change and after several.
        if (op < 5 || ds.rowCount() == 0) {
            row = ds.appendRow({k, rng.bounded(4) == 0 ? QVariant() : QVariant(int(rng.bounded(400)))});
        } else if (op < 8) {
            row = int(rng.bounded(ds.rowCount()));
            ds.setValue(row, op == 5 ? 1 : 0, op == 5 ? QVariant(int(rng.bounded(400))) : QVariant(k));
        } else if (op == 8) {
            ds.deleteRow(int(rng.bounded(ds.rowCount())));
        }
        if (row >= 0 && rng.bounded(3) > 0)
            QCOMPARE(ds.violatesUnique(row), repetida(row));
        if (ds.rowCount() > 0 && rng.bounded(4) == 0) {
            const int outra = int(rng.bounded(ds.rowCount()));
            QCOMPARE(ds.violatesUnique(outra), repetida(outra));
        }
    }
}

// Rows read in batches: a batch passes to another dataset of the same fields whole, its
// rows exchanged for the other's; emptied for reuse, a dataset takes the same rows again
// (texts, decimals beyond 64 bits, nulls) as a new one would.
void TstDataset::rowsSwappedAndReused()
{
    Dataset leitura, lote;
    fill(leitura, sample());
    leitura.close();
    // lote gets the same fields as leitura, the condition swapRows requires.
    for (int f = 0; f < leitura.fieldCount(); ++f) lote.addField(leitura.field(f));
    Dataset esperado;
    fill(esperado, sample());
    // A "~" marks a null cell, so that a null is not taken for an empty text.
    const auto textos = [](const Dataset &d) {
        QStringList t;
        for (int r = 0; r < d.rowCount(); ++r)
            for (int f = 0; f < d.fieldCount(); ++f) t << d.text(r, f) + (d.isNull(r, f) ? "~" : "");
        return t;
    };
    for (int volta = 0; volta < 3; ++volta) {
        // leitura's rows move into lote whole, and leitura takes lote's rows, which are empty in
        // every round.
        leitura.swapRows(lote);
        QCOMPARE(leitura.rowCount(), 0);
        QCOMPARE(textos(lote), textos(esperado));
        // reuseRows empties lote's rows but keeps its six fields.
        lote.reuseRows();
        QCOMPARE(lote.rowCount(), 0);
        QCOMPARE(lote.fieldCount(), 6);
        // the reader appends into the memory it got back, a decimal too wide for 64 bits too
        for (const Row &r : sample())
            leitura.appendRow({r.cod, r.nome, r.valor, r.data, r.ativo, r.preco});
        const QVariantList largo{7, "largo", "123456789012345678901234.5", QVariant(), QVariant(), QVariant()};
        leitura.appendRow(largo);
        Dataset novo;
        fill(novo, {});
        novo.appendRow(largo);
        QCOMPARE(leitura.decimalText(6, 2), novo.decimalText(0, 2));
        // Removing the wide row leaves leitura with exactly the six sample rows for the next swap
        // and for the final check.
        leitura.deleteRow(6);
    }
    leitura.open();
    QCOMPARE(textos(leitura), textos(esperado));
    QCOMPARE(leitura.value(1, "NOME").toString(), QStringLiteral("Ábaco"));

    // Only between the same stored fields.
    Dataset outro;
    outro.addField(Field("COD", FieldKind::LargeInt));
    // The COD field is stored as LargeInt rather than Integer, so the swap throws and leitura
    // keeps its six rows.
    QVERIFY_THROWS_EXCEPTION(DatasetError, leitura.swapRows(outro));
    QCOMPARE(leitura.rowCount(), 6);
}

QTEST_GUILESS_MAIN(TstDataset)
#include "tst_dataset.moc"
