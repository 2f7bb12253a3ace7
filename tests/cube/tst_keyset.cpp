// Key fields of the cube: their types, the key set kept per fact record and
// the key values of the facts of a cell.
#include "cube/xhgridinfo.h"
#include "cube/xhpivotcube.h"
#include "tests/cube/cubetest.h"

#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::test;

namespace {

// Tests the cube's key fields: the type codes reported for a key-field list, the TKeySet built
// next to the fact table, and the TGridInfo calls that return or edit the facts behind one grid
// cell. Each test binds a cube to a MemoryRowSource and sets KeyFields while the cube is inactive,
// because the key set is only built on activation. The helper codes builds the expected code
// strings, one character per integer. fillSales gives three rows, and the third row has a null
// COD.
QString codes(std::initializer_list<int> list)
{
    QString out;
    // Each integer becomes one character, so codes({3, 9}) is a two-character string holding units
    // 3 and 9.
    for (int c : list)
        out += QChar(ushort(c));
    return out;
}

void fillSales(MemoryRowSource &src)
{
    src.addColumn("R", ftString);
    src.addColumn("ID", ftInteger);
    src.addColumn("COD", ftString);
    src.addColumn("DT", ftDate);
    src.addColumn("OK", ftBoolean);
    src.addColumn("PRECO", ftCurrency);
    src.addColumn("V", ftFloat);
    src.appendRow({"a", 10, "X-1", QDate(2024, 1, 31), true, 1.2345, 5.0});
    src.appendRow({"b", 20, "Y-2", QDate(1999, 12, 31), false, 2.5, 7.0});
    // Rows 0 and 2 share R = "a", so the cell for "a" holds facts 0 and 2 with V 5 + 11 = 16. The
    // null COD is read back as an empty text.
    src.appendRow({"a", 30, QVariant(), QDate(2024, 2, 29), true, -3.75, 11.0});
}

// Sales by R (rows), summed V, built without key fields.
struct Sales {
    MemoryRowSource src;
    TPivotCube cube;
    // Builds and activates once with no key fields, so KeySet() starts out null until rebuild
    // supplies a list.
    Sales()
    {
        fillSales(src);
        bindQuietly(cube, src);
        cube.SetFieldAsDimension("R", dgRow);
        cube.SetFieldAsSummary("V");
        cube.SetActive(true);
    }
    // KeyFields is only read when the cube activates, so the cube is closed, the list is swapped
    // and the cube is reopened. An empty list gives no key set. If activation throws, the cube
    // stays inactive.
    void rebuild(const QString &keyFields)
    {
        cube.SetActive(false);
        cube.KeyFields = keyFields;
        cube.SetActive(true);
    }
};

} // namespace

class TstKeySet : public QObject {
    Q_OBJECT
private slots:
    void keyFieldTypes();
    void keySetFollowsTheFacts();
    void droppedRowsKeepKeysAligned();
    void factKeysOfCell();
    void editCellFacts_data();
    void editCellFacts();
};

void TstKeySet::keyFieldTypes()
{
    MemoryRowSource src;
    fillSales(src);
    TPivotCube cube;
    bindQuietly(cube, src);
    // Spaces around the separators are accepted. An unknown field (NADA) is reported with code 0
    // here instead of throwing, unlike a rebuild that uses it. The cube is only bound for this
    // query, not activated.
    cube.KeyFields = "ID; DT;NADA;OK";
    QCOMPARE(cube.KeyFieldTypes(), codes({3, 9, 0, 5}));
    cube.KeyFields.clear();
    // An empty key list gives an empty type string.
    QCOMPARE(cube.KeyFieldTypes(), QString());
}

void TstKeySet::keySetFollowsTheFacts()
{
    Sales s;
    TPivotCube &cube = s.cube;
    QVERIFY(!cube.KeySet());   // no key fields

    s.rebuild("ID;COD;DT;OK;PRECO");
    TKeySet *keys = cube.KeySet();
    QVERIFY(keys);
    QCOMPARE(keys->FieldCount(), 5);
    // One storage code per key field, in KeyFields order. These are checked separately from
    // KeyFieldTypes.
    QCOMPARE(keys->StorageCodes(), codes({3, 1, 11, 5, 7}));
    // There is one key record per fact record, so key record n belongs to fact n.
    QCOMPARE(qint64(keys->RecordCount()), cube.FactTable()->Count());
    // GoToRecord moves a cursor, and each Get* call reads field i of the current record.
    keys->GoToRecord(2);
    QCOMPARE(keys->GetInteger(0), 30);
    QCOMPARE(keys->GetText(1), QString());   // null text
    // Dates are held as a double counting days from 1899-12-30. 2024-02-29 therefore reads as the
    // day count between those two dates.
    QCOMPARE(keys->GetDateTime(2), double(QDate(1899, 12, 30).daysTo(QDate(2024, 2, 29))));
    QVERIFY(keys->GetBoolean(3));
    QCOMPARE(keys->GetCurrency(4), -3.75);
    keys->GoToRecord(0);
    QCOMPARE(keys->GetText(1), QString("X-1"));
    QCOMPARE(keys->GetCurrency(4), 1.2345);

    // A key field the source does not have stops the build.
    QVERIFY_THROWS_EXCEPTION(ECubeError, s.rebuild("ID;NADA"));
    // The failed build leaves the cube closed, not half built.
    QVERIFY(!cube.Active());
}

// Rows dropped for a missing lookup value leave no key record behind.
void TstKeySet::droppedRowsKeepKeysAligned()
{
    MemoryRowSource lookup;
    lookup.addColumn("ID", ftInteger);
    lookup.appendRow({1});
    lookup.appendRow({3});
    MemoryRowSource src;
    src.addColumn("K", ftInteger);
    src.addColumn("N", ftInteger);
    src.addColumn("V", ftFloat);
    src.appendRow({1, 100, 1.0});
    src.appendRow({2, 200, 2.0});
    src.appendRow({3, 300, 3.0});
    TPivotCube cube;
    bindQuietly(cube, src);
    TPivotCubeOptions o = cube.Options();
    // lvIgnoreSumValue drops facts whose K has no lookup row instead of throwing. K = 2 is
    // missing, so source row 1 is dropped.
    o.LookupHasntTheValue = lvIgnoreSumValue;
    cube.SetOptions(o);
    TDimSum *k = cube.SetFieldAsDimension("K", dgRow);
    k->SetLookupDataSet(&lookup);
    k->ID_Field = "ID";
    cube.SetFieldAsSummary("V");
    cube.KeyFields = "N";
    cube.SetActive(true);
    QCOMPARE(cube.FactTable()->Count(), qint64(2));
    TKeySet *keys = cube.KeySet();
    // The key set drops the same row, so key record 1 holds N = 300 from source row 2. This
    // matches fact 1, whose V is 3.
    QCOMPARE(keys->RecordCount(), 2);
    keys->GoToRecord(1);
    QCOMPARE(keys->GetInteger(0), 300);
    QCOMPARE(cube.FactTable()->Value(1, 0), 3.0);
}

void TstKeySet::factKeysOfCell()
{
    Sales s;
    TPivotCube &cube = s.cube;
    TGridInfo grid;
    grid.SetCube(&cube);
    // With no key fields there are no keys to return, so the result is null.
    QVERIFY(!grid.FactKeysOfCell(0, 0));   // no key fields

    s.rebuild("ID;COD;DT;OK;PRECO");
    // The three row leaves are a, b and the total. Leaf 0 is "a".
    QCOMPARE(grid.RowLeafCount(), 3);   // a, b, Total
    std::vector<qint64> records;
    // The optional vector receives the fact record numbers behind the cell, here source rows 0 and
    // 2.
    auto ds = grid.FactKeysOfCell(0, 0, &records);   // the facts of "a"
    QVERIFY(ds);
    QCOMPARE(records, (std::vector<qint64>{0, 2}));
    // Six columns: the five key fields in KeyFields order, then the summary V.
    QCOMPARE(ds->fieldCount(), 6);
    QCOMPARE(ds->field(0).name, QString("ID"));
    QCOMPARE(fieldTypeOf(ds->field(2)), ftDate);
    QCOMPARE(ds->field(5).name, QString("V"));
    QCOMPARE(ds->rowCount(), qint64(2));
    QCOMPARE(ds->value(0, 0).toLongLong(), 10);
    QCOMPARE(ds->value(0, 1).toString(), QString("X-1"));
    QCOMPARE(ds->asDateTime(0, 2).date(), QDate(2024, 1, 31));
    // The boolean OK reads back as integer 1, and the currency PRECO reads back as a float.
    QCOMPARE(ds->asInteger(0, 3), 1);
    QCOMPARE(ds->asFloat(0, 4), 1.2345);
    QCOMPARE(ds->asFloat(0, 5), 5.0);
    QCOMPARE(ds->asInteger(1, 0), 30);
    QCOMPARE(ds->asFloat(1, 5), 11.0);
    // Leaf 2 is the total row, whose facts are all three records.
    QCOMPARE(grid.FactKeysOfCell(2, 0)->rowCount(), qint64(3));   // the total
    // A row outside the grid gives null.
    QVERIFY(!grid.FactKeysOfCell(-1, 0));
}

void TstKeySet::editCellFacts_data()
{
    QTest::addColumn<QString>("keyFields");
    QTest::addColumn<int>("handler");   // 0 none, 1 accepts, 2 refuses
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("handlerSaw");   // "" not called, "-" called without keys
    QTest::addColumn<double>("cellA");
    QTest::addColumn<double>("total");
    // Cell a sums V of facts 0 and 2 (5 + 11 = 16), and the total adds b's 7 for 23. When the edit
    // is accepted, fact 2 becomes 20, so a = 5 + 20 = 25 and total = 32.
    QTest::newRow("keys, accepted") << "ID" << 1 << true << true << "30=20" << 25.0 << 32.0;
    // A refusing handler still sees the posted key, but the cube keeps its sums.
    QTest::newRow("keys, refused") << "ID" << 2 << true << true << "30=20" << 16.0 << 23.0;
    // An editor that returns false posts nothing, so the handler is never called.
    QTest::newRow("keys, cancelled") << "ID" << 1 << false << true << "" << 16.0 << 23.0;
    // With no handler the editor is told the facts cannot be edited, and the posted value is
    // discarded.
    QTest::newRow("keys, no handler") << "ID" << 0 << true << false << "" << 16.0 << 23.0;
    // Without key fields the handler is still called, but with a null key table, and accepting
    // changes nothing.
    QTest::newRow("no keys, accepted") << "" << 1 << true << false << "-" << 16.0 << 23.0;
}

// The editor gets the facts of cell "a" and posts 20 for the second of them (fact 2,
// V = 11); the handler sees the keys of what was posted and decides.
void TstKeySet::editCellFacts()
{
    QFETCH(QString, keyFields);
    QFETCH(int, handler);
    QFETCH(bool, ok);
    Sales s;
    s.rebuild(keyFields);
    TGridInfo grid;
    grid.SetCube(&s.cube);
    // Before FactEditor is set, EditCellFacts returns false.
    QVERIFY(!grid.EditCellFacts(0, 0));   // no editor: nothing is shown
    QStringList shown;
    bool editable = false;
    // The editor records each shown fact as column 1's text and column 0's value. It then posts 20
    // for row 1 of the shown facts, which is fact 2.
    grid.FactEditor = [&](const MemoryRowSource &facts, bool canEdit, std::vector<TPostedFact> &posted) {
        for (qint64 r = 0; r < facts.rowCount(); ++r)
            shown << facts.displayText(r, 1) + ":" + QString::number(facts.asFloat(r, 0));
        editable = canEdit;
        posted.push_back({1, 20.0});
        return ok;
    };
    QString saw;
    if (handler)
        grid.OnEditFactTable = [&](MemoryRowSource *keys, bool &accept) {
            saw = "-";
            if (keys) {
                QCOMPARE(keys->rowCount(), qint64(1));
                saw = keys->text(0, 0) + "=" + QString::number(keys->asFloat(0, keys->fieldCount() - 1));
            }
            // Accepting only in case 1 lets the refused case check that the sums stay at 16 and
            // 23.
            accept = handler == 1;
        };
    // Returns true once the editor was shown, whether or not the edit was kept.
    QVERIFY(grid.EditCellFacts(0, 0));
    QCOMPARE(shown, (QStringList{"a:5", "a:11"}));
    QTEST(editable, "editable");
    QTEST(saw, "handlerSaw");
    double a = 0, total = 0;
    QVERIFY(grid.GetDataCellValue(0, 0, a));
    QVERIFY(grid.GetDataCellValue(2, 0, total));
    QTEST(a, "cellA");
    QTEST(total, "total");
    // Outside the grid nothing is shown.
    shown.clear();
    // A negative row or column returns false before the editor is called.
    QVERIFY(!grid.EditCellFacts(-1, 0));
    QVERIFY(!grid.EditCellFacts(0, -1));
    QVERIFY(shown.isEmpty());
}

QTEST_GUILESS_MAIN(TstKeySet)
#include "tst_keyset.moc"
