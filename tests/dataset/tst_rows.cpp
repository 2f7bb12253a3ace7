// The read-only row interface: a dataset's view (order, range, filter), display
// texts with masks, the memory table, and the texts a values-only provider gets.
#include "platform/dataset/dataset.h"
#include "platform/dataset/rows.h"

#include <QtTest>

using namespace ombrix::dataset;

namespace {

// The rows of one field as display texts, in row order.
QStringList displayColumn(const Rows &rows, int f)
{
    // rowCount() is read on each pass, so a DatasetRows always gives the rows of the dataset's
    // current view.
    QStringList out;
    for (qint64 r = 0; r < rows.rowCount(); ++r)
        out << rows.displayText(r, f);
    return out;
}

// A provider that gives values only: every other accessor comes from Rows.
class ValueRows : public Rows {
public:
    // The single field and the values are held by value. Every text, display or number accessor
    // not overridden here is left to Rows.
    ValueRows(const Field &f, const QVariantList &values) : m_field(f), m_values(values) {}
    // With one field, field() and value() ignore their field index.
    int fieldCount() const override { return 1; }
    const Field &field(int) const override { return m_field; }
    qint64 rowCount() const override { return m_values.size(); }
    // row must be below rowCount(). It is narrowed to int for QVariantList::at.
    QVariant value(qint64 row, int) const override { return m_values.at(int(row)); }

private:
    Field m_field;
    QVariantList m_values;
};

} // namespace

class TstRows : public QObject {
    Q_OBJECT
private slots:
    void datasetRowsFollowTheView();
    void texts_data();
    void texts();
    void memoryRows();
};

void TstRows::datasetRowsFollowTheView()
{
    Dataset ds;
    ds.addField(Field("NOME", FieldKind::String, 20));
    Field v("VALOR", FieldKind::FMTBcd, 15, 2);
    // In the expected display texts below, the group and decimal marks are swapped relative to the
    // mask's "," and ".".
    v.displayFormat = "###,##0.00";
    ds.addField(v);
    ds.addField(Field("GRUPO", FieldKind::Integer));
    // Bruno's VALOR is null, and cells are set in row order from the returned row index.
    const QList<QVariantList> data{{"Carla", "1234.5", 2}, {"ana", "10", 1}, {"Bruno", QVariant(), 2},
                                   {"Davi", "-3.25", 1}, {"Élio", "7", 3}};
    for (const QVariantList &r : data) {
        const int row = ds.appendRow();
        for (int c = 0; c < r.size(); ++c)
            ds.setValue(row, c, r[c]);
    }
    ds.open();
    // The adapter only reads ds, so the index, filter and range set later change what it returns.
    const DatasetRows rows(ds);
    QCOMPARE(rows.fieldCount(), 3);
    // The lookup ignores case, and an unknown name gives -1.
    QCOMPARE(rows.fieldIndex("valor"), 1);
    QCOMPARE(rows.fieldIndex("nada"), -1);
    QCOMPARE(displayColumn(rows, 0), (QStringList{"Carla", "ana", "Bruno", "Davi", "Élio"}));

    // Index (group descending, then name) and a filter: rows are what the grid shows.
    ds.addIndex(IndexDef{"porGrupo", {"GRUPO", "NOME"}, {"GRUPO"}, {}, false, false, false});
    ds.setIndexName("porGrupo");
    // The filter text is accepted here, but it narrows the rows only once setFiltered(true) is
    // called.
    QVERIFY(ds.setFilterText("VALOR is not null"));
    ds.setFiltered(true);
    QCOMPARE(rows.rowCount(), qint64(4));
    QCOMPARE(displayColumn(rows, 0), (QStringList{"Élio", "Carla", "ana", "Davi"}));
    // The mask is applied: 1234.5 shows as "1.234,50", and -3.25 as "-3,25".
    QCOMPARE(displayColumn(rows, 1), (QStringList{"7,00", "1.234,50", "10,00", "-3,25"}));
    // Row 1 is Carla.
    QCOMPARE(rows.text(1, 1), QString("1234,50"));   // exact decimal at the field's scale
    QCOMPARE(rows.asFloat(3, 1), -3.25);
    // Row 0 is Élio, whose GRUPO is 3.
    QCOMPARE(rows.asInteger(0, 2), qint64(3));
    QCOMPARE(rows.value(2, 0), QVariant("ana"));
    int inColumn = -1;
    // cell gives the Column that stores view row 1 and writes that cell's index inside the column
    // to inColumn. decimalText then uses a point.
    const Column *c = rows.cell(1, 1, &inColumn);
    QVERIFY(c);
    QCOMPARE(c->decimalText(inColumn), QString("1234.50"));

    // A range on the index narrows the rows too; the adapter holds no copy.
    ds.setRange({2}, {1});
    QCOMPARE(displayColumn(rows, 0), (QStringList{"Carla", "ana", "Davi"}));
    ds.cancelRange();
    ds.setFiltered(false);
    QCOMPARE(rows.rowCount(), qint64(5));
    // With no range or filter, Bruno returns after Élio, ahead of Carla in group 2.
    QCOMPARE(displayColumn(rows, 0), (QStringList{"Élio", "Bruno", "Carla", "ana", "Davi"}));
    // Row 1 is now Bruno: null VALOR gives an empty display and 0.0 as a number.
    QCOMPARE(rows.isNull(1, 1), true);
    QCOMPARE(rows.displayText(1, 1), QString());
    QCOMPARE(rows.asFloat(1, 1), 0.0);
}

void TstRows::texts_data()
{
    // kind is carried as an int and cast back to FieldKind. An invalid stored QVariant is the null
    // case.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<double>("number");
    QTest::newRow("float, no mask") << int(FieldKind::Float) << "" << QVariant(2.75) << "2,75" << "2,75" << 2.75;
    // The display rounds to two places (,891 becomes ,89), while text keeps every digit.
    QTest::newRow("float, mask") << int(FieldKind::Float) << "###,###,##0.00" << QVariant(1234567.891)
                                 << "1234567,891" << "1.234.567,89" << 1234567.891;
    QTest::newRow("integer, mask") << int(FieldKind::Integer) << "000" << QVariant(7) << "7" << "007" << 7.0;
    // Dates are numbered as the date-time serial, whose whole part counts days.
    QTest::newRow("date, no mask") << int(FieldKind::Date) << "" << QVariant(QDate(2024, 12, 25))
                                   << "25/12/2024" << "25/12/2024" << 45651.0;
    // Here nn is minutes: the display drops the seconds that text keeps. The fraction is 29109
    // seconds (8 h 5 min 9 s) over 86400.
    QTest::newRow("date-time, mask") << int(FieldKind::DateTime) << "dd/mm/yyyy hh:nn"
                                     << QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9)))
                                     << "01/03/2024 08:05:09" << "01/03/2024 08:05" << 45352.0 + 29109.0 / 86400.0;
    // At midnight, text and display show only the date.
    QTest::newRow("date-time at midnight") << int(FieldKind::DateTime) << ""
                                           << QVariant(QDateTime(QDate(2024, 3, 1), QTime(0, 0)))
                                           << "01/03/2024" << "01/03/2024" << 45352.0;
    QTest::newRow("boolean") << int(FieldKind::Boolean) << "" << QVariant(true) << "True" << "True" << 1.0;
    // A mask on a string kind changes nothing, and a non-numeric string gives 0.0.
    QTest::newRow("text, mask ignored") << int(FieldKind::String) << "000" << QVariant("abc") << "abc" << "abc" << 0.0;
    QTest::newRow("null") << int(FieldKind::Float) << "#,##0.00" << QVariant() << "" << "" << 0.0;
}

// The same texts and numbers from a dataset's view, from the memory table and
// from a provider that only gives values.
void TstRows::texts()
{
    QFETCH(int, kind);
    QFETCH(QString, mask);
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    QFETCH(QString, display);
    QFETCH(double, number);
    // Only the string kind gets a width, 10.
    Field f("C", FieldKind(kind), kind == int(FieldKind::String) ? 10 : 0);
    f.displayFormat = mask;

    Dataset ds;
    ds.addField(f);
    const int row = ds.appendRow();
    // A null row is left unset, so it is null as appended.
    if (stored.isValid())
        ds.setValue(row, 0, stored);
    ds.open();
    MemoryRows memory;
    memory.addField(f);
    memory.appendRow({stored});
    const DatasetRows viewRows(ds);
    // ValueRows gets the dataset's value, so its texts come only from the Field and the value
    // through Rows.
    const ValueRows valueRows(f, {viewRows.value(0, 0)});
    // The casts give the initializer list one element type, const Rows *.
    for (const Rows *rows : {static_cast<const Rows *>(&viewRows), static_cast<const Rows *>(&memory),
                             static_cast<const Rows *>(&valueRows)}) {
        QCOMPARE(rows->rowCount(), qint64(1));
        QCOMPARE(rows->text(0, 0), text);
        QCOMPARE(rows->displayText(0, 0), display);
        QCOMPARE(rows->isNull(0, 0), !stored.isValid());
        QCOMPARE(rows->asFloat(0, 0), number);   // dates as the date-time serial
    }
}

void TstRows::memoryRows()
{
    MemoryRows m;
    m.addField(Field("CODIGO", FieldKind::Integer));
    Field v("PRECO", FieldKind::Float);
    v.displayLabel = "Preço~Unitário";
    m.addField(v);
    m.addField(Field("DATA", FieldKind::Date));
    m.addField(Field("OBS", FieldKind::Memo));
    // The strings are converted by each field's kind: "2,75" to the double 2.75, and "25/12/2024"
    // to a date.
    m.appendRow({1, "2,75", "25/12/2024", "primeira"});
    // The row gives only CODIGO and PRECO, so DATA and OBS are null.
    m.appendRow({2, 3});   // missing values are null
    QCOMPARE(m.rowCount(), qint64(2));
    QCOMPARE(m.field(1).label(), QString("Preço~Unitário"));
    QCOMPARE(m.value(0, 1), QVariant(2.75));
    QCOMPARE(m.value(0, 2).toDate(), QDate(2024, 12, 25));
    QCOMPARE(m.asFloat(1, 1), 3.0);
    QVERIFY(m.isNull(1, 2));
    QVERIFY(m.isNull(1, 3));
    QCOMPARE(m.text(0, 3), QString("primeira"));
    QCOMPARE(m.fieldIndex("preco"), 1);

    // A value the kind cannot take is refused and leaves no half row behind.
    QVERIFY_THROWS_EXCEPTION(DatasetError, m.appendRow({3, "abc"}));
    QCOMPARE(m.rowCount(), qint64(2));

    m.setValue(1, 2, QDate(2025, 1, 2));
    QCOMPARE(m.text(1, 2), QString("02/01/2025"));
    // fieldRef gives the stored field for editing. The literal "R$ " prefix and the mask then
    // apply to 2.75.
    m.fieldRef(1).displayFormat = "R$ #,##0.00";
    QCOMPARE(m.displayText(0, 1), QString("R$ 2,75"));
}

QTEST_GUILESS_MAIN(TstRows)
#include "tst_rows.moc"
