// The cube over providers of the platform row interface: a memory table that
// needs no opening, a dataset that the cube opens and closes again, and the
// drill-through lists of a cell read back as rows.
#include "cube/xhdatasetsource.h"
#include "cube/xhgridinfo.h"
#include "cube/xhpivotcube.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/rows.h"
#include "tests/cube/cubetest.h"

#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::test;
using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;
using ombrix::dataset::MemoryRows;
using ombrix::dataset::Rows;

namespace {

// Every display text of a row list, one "a|b|c" line per row.
QStringList lines(const Rows &rows)
{
    QStringList out;
    for (qint64 r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < rows.fieldCount(); ++f)
            cells << rows.displayText(r, f);
        out << cells.join(u'|');
    }
    return out;
}

QStringList labels(const Rows &rows)
{
    QStringList out;
    for (int f = 0; f < rows.fieldCount(); ++f)
        out << rows.field(f).label();
    return out;
}

void fill(MemoryRows &m)
{
    m.addField(Field("REGIAO", FieldKind::String, 10));
    Field p("PRODUTO", FieldKind::String, 10);
    p.displayLabel = "Produto";
    m.addField(p);
    m.addField(Field("ID", FieldKind::Integer));
    m.addField(Field("DT", FieldKind::Date));
    Field v("V", FieldKind::Float);
    v.displayLabel = "Valor";
    m.addField(v);
    m.appendRow({"Norte", "caneta", 11, QDate(2024, 1, 5), 2.5});
    m.appendRow({"Sul", "lápis", 12, QDate(2024, 1, 6), 4.0});
    m.appendRow({"norte", "lápis", 13, QDate(2024, 2, 7), 1.25});
    m.appendRow({"Norte", "caneta", 14, QVariant(), 10.0});
}

} // namespace

class TstRowSources : public QObject {
    Q_OBJECT
private slots:
    void drillThroughListsAreRows();
    void datasetOpenedAndClosedByTheCube();
    void wholeColumnsReadAsCellByCell();
};

void TstRowSources::drillThroughListsAreRows()
{
    MemoryRows facts;
    fill(facts);
    TPivotCube cube;
    bindQuietly(cube, facts);
    QCOMPARE(cube.DimensionMap().Items(1)->DisplayName, QString("Produto"));
    QCOMPARE(cube.DimensionMap().Items(2)->BaseFieldType, ftInteger);
    cube.SetFieldAsDimension("REGIAO", dgRow);
    cube.SetFieldAsDimension("PRODUTO", dgRow);
    cube.SetFieldAsSummary("V");
    cube.KeyFields = "ID;DT";
    cube.SetActive(true);
    QCOMPARE(captions(cube.Dimensions(0)), (QStringList{"Norte", "Sul"}));   // "norte" merges
    TGridInfo grid;
    grid.SetCube(&cube);
    QCOMPARE(grid.RowLeafCount(), 3);   // Norte, Sul, Total at the top level

    // The facts of Norte: the summary value, then the text of each plain dimension.
    std::vector<qint64> records;
    std::unique_ptr<MemoryRowSource> list = grid.FactDataSetOfCell(0, 0, &records);
    QVERIFY(list);
    QCOMPARE(records, (std::vector<qint64>{0, 2, 3}));
    const Rows &facts0 = *list;
    QCOMPARE(labels(facts0), (QStringList{"Valor", "REGIAO", "Produto"}));
    QCOMPARE(lines(facts0), (QStringList{"2,5|Norte|caneta", "1,25|Norte|lápis", "10|Norte|caneta"}));
    QCOMPARE(facts0.asFloat(1, 0), 1.25);

    // The key values of the same facts: one field per key field, then the value.
    std::unique_ptr<MemoryRowSource> keys = grid.FactKeysOfCell(0, 0);
    QVERIFY(keys);
    const Rows &keys0 = *keys;
    QCOMPARE(labels(keys0), (QStringList{"ID", "DT", "Valor"}));
    QCOMPARE(keys0.field(0).kind, FieldKind::Integer);
    QCOMPARE(keys0.field(1).kind, FieldKind::Date);
    // The key set keeps no nulls: a null date comes back as day zero of the serial.
    QCOMPARE(lines(keys0), (QStringList{"11|05/01/2024|2,5", "13|07/02/2024|1,25", "14|30/12/1899|10"}));
    QCOMPARE(keys0.asInteger(2, 0), qint64(14));
    QCOMPARE(keys0.value(0, 1), QVariant(QDate(2024, 1, 5)));

    // A drill-through list is a source like any other: a cube over the facts of Norte.
    TPivotCube again;
    bindQuietly(again, *list);
    again.SetFieldAsDimension("PRODUTO", dgRow);
    again.SetFieldAsSummary("V");
    again.SetActive(true);
    QCOMPARE(captions(again.Dimensions(0)), (QStringList{"caneta", "lápis"}));
    QCOMPARE(again.FactTable()->Count(), qint64(3));
}

void TstRowSources::datasetOpenedAndClosedByTheCube()
{
    Dataset ds;
    ds.setObjectName("qr_SQLGrid");
    ds.addField(Field("REGIAO", FieldKind::String, 10));
    ds.addField(Field("V", FieldKind::Float));
    for (const QVariantList &r : QList<QVariantList>{{"Norte", 1.0}, {"Sul", 2.0}}) {
        const int row = ds.appendRow();
        ds.setValue(row, 0, r[0]);
        ds.setValue(row, 1, r[1]);
    }
    DatasetRowSource src(ds);
    QCOMPARE(sourceName(src), QString("qr_SQLGrid"));
    QVERIFY(!isSourceOpen(src));
    TPivotCube cube;
    bindQuietly(cube, src);   // reads the fields, then leaves the dataset as it was
    QVERIFY(!ds.isActive());
    QCOMPARE(cube.DimensionMap().Count(), 2);
    cube.SetFieldAsDimension("REGIAO", dgRow);
    cube.SetFieldAsSummary("V");
    cube.SetActive(true);   // opens it to read the rows
    QVERIFY(ds.isActive());
    QCOMPARE(cube.FactTable()->Count(), qint64(2));

    // A memory table has no opening step: always open, no name.
    MemoryRows m;
    QVERIFY(isSourceOpen(m));
    QVERIFY(openSource(m, nullptr));
    QCOMPARE(sourceName(m), QString());
}

// A memory source handed whole columns reads as one filled a cell at a time: the
// same values, nulls, distinct texts (equal texts given twice merge) and codes.
void TstRowSources::wholeColumnsReadAsCellByCell()
{
    const std::vector<std::uint8_t> null{0, 1, 0, 0};
    const std::vector<qint64> ints{7, 0, -3, 7};
    const std::vector<double> numbers{2.5, 0.0, -0.125, 1e300};
    const QStringList spelled{"Sul", "", "Norte", "Sul"};
    MemoryRowSource cells;
    cells.addColumn("I", ftInteger);
    cells.addColumn("N", ftFloat);
    cells.addColumn("T", ftString);
    for (qint64 r = 0; r < 4; ++r) {
        if (null[size_t(r)]) {
            for (int c = 0; c < 3; ++c)
                cells.setNull(r, c);
            continue;
        }
        cells.setInt(r, 0, ints[size_t(r)]);
        cells.setDouble(r, 1, numbers[size_t(r)]);
        cells.setText(r, 2, spelled[r]);
    }
    MemoryRowSource whole;
    QCOMPARE(whole.addIntegerColumn("I", std::vector<qint64>(ints), std::vector<std::uint8_t>(null)), 0);
    QCOMPARE(whole.addNumberColumn("N", std::vector<double>(numbers), std::vector<std::uint8_t>(null)), 1);
    // "Sul" twice among the texts: both codes read as the one text.
    QCOMPARE(whole.addTextColumn("T", {0, 5, 1, 2}, {"Sul", "Norte", "Sul"}, std::vector<std::uint8_t>(null)), 2);
    QCOMPARE(whole.rowCount(), cells.rowCount());
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(whole.field(c).kind, cells.field(c).kind);
        for (qint64 r = 0; r < 4; ++r) {
            QCOMPARE(whole.isNull(r, c), cells.isNull(r, c));
            QCOMPARE(whole.value(r, c), cells.value(r, c));
            QCOMPARE(whole.displayText(r, c), cells.displayText(r, c));
        }
    }
    MemoryRowSource::TextCodes a, b;
    QVERIFY(whole.textCodes(2, a) && cells.textCodes(2, b));
    QCOMPARE(a.textCount, b.textCount);
    QCOMPARE(std::vector<std::int32_t>(a.code, a.code + 4), std::vector<std::int32_t>(b.code, b.code + 4));
    QCOMPARE(whole.textCode(2, "Norte"), 1);   // later fills find the texts given
}

QTEST_GUILESS_MAIN(TstRowSources)
#include "tst_rowsources.moc"
