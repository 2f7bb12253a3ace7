/*
 * Qt Test cases for DatasetModel, the table model that exposes a Dataset's visible records and
 * fields to views. fill() gives each case four fields (one hidden) and three rows, one with null
 * values. QAbstractItemModelTester watches every model, so each signal the model sends while the
 * dataset changes is checked for consistency. The cases cover values and formatting by role, how
 * the model follows dataset edits, ordering, filtering, batching and closing, and what it returns
 * once the dataset is deleted.
 */
#include "platform/dataset/datasetmodel.h"

#include <QAbstractItemModelTester>
#include <QSortFilterProxyModel>
#include <QtTest>

using namespace ombrix::dataset;

namespace {
// Values are set by field position in addField order, and a FMTBcd value can be given as text. The
// third row leaves COLUNA2 and COLUNA3 null so that the empty display can be tested.
void fill(Dataset &ds)
{
    ds.addField(Field("COLUNA1", FieldKind::String, 20));
    Field v("COLUNA2", FieldKind::FMTBcd, 12, 2);
    // The test expects this format to render 1234567.5 as "1.234.567,50", with dots grouping
    // thousands and a comma before the decimals.
    v.displayFormat = "###,###,##0.00";
    ds.addField(v);
    ds.addField(Field("COLUNA3", FieldKind::Date));
    Field hidden("PROPOR2", FieldKind::Float);
    // A hidden field is not a column until setShowHiddenFields(true); it still holds values, so
    // fieldAt must map columns to field numbers.
    hidden.visible = false;
    ds.addField(hidden);
    const QList<QVariantList> rows = {
        {"Norte", "1234567.5", QDate(2024, 1, 2), 0.5},
        {"Sul", "-12.25", QDate(2024, 5, 6), 0.25},
        {"Leste", QVariant(), QVariant(), 0.25},
    };
    for (const QVariantList &r : rows) {
        int row = ds.appendRow();
        for (int f = 0; f < r.size(); ++f) ds.setValue(row, f, r[f]);
    }
}
} // namespace

class TstDatasetModel : public QObject {
    Q_OBJECT
private slots:
    void servesTextAlignmentAndColoursByRole();
    void followsTheDatasetUnderTheTester();
    void survivesTheDatasetGoingAway();
};

void TstDatasetModel::servesTextAlignmentAndColoursByRole()
{
    Dataset ds;
    fill(ds);
    // The dataset is opened before the model is built, so the model starts with three rows.
    ds.open();
    DatasetModel m(&ds);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.columnCount(), 3);  // the hidden field is not a column
    QCOMPARE(m.data(m.index(0, 1)).toString(), QStringLiteral("1.234.567,50"));
    QCOMPARE(m.data(m.index(1, 1)).toString(), QStringLiteral("-12,25"));
    QCOMPARE(m.data(m.index(2, 1)).toString(), QString());
    QCOMPARE(m.data(m.index(0, 2)).toString(), QStringLiteral("02/01/2024"));
    QCOMPARE(m.data(m.index(0, 1), Qt::EditRole).toDouble(), 1234567.5);
    QCOMPARE(Qt::Alignment(m.data(m.index(0, 1), Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
    QCOMPARE(Qt::Alignment(m.data(m.index(0, 0), Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
             Qt::AlignLeft);
    // The field is changed without telling the model, and the next data() call already shows it,
    // so alignment and label are read from the field on every query.
    ds.field(0).alignment = Qt::AlignHCenter;
    // The whole value is compared here, not masked, so the model adds no vertical alignment to an
    // alignment the field sets itself.
    QCOMPARE(Qt::Alignment(m.data(m.index(0, 0), Qt::TextAlignmentRole).toInt()), Qt::AlignHCenter);
    QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("COLUNA1"));
    ds.field(0).displayLabel = "Região";
    QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Região"));
    QCOMPARE(m.data(m.index(1, 0), DatasetModel::FieldNameRole).toString(), QStringLiteral("COLUNA1"));

    // colouring rules live in the hook: negative values red and bold, even rows zebra
    m.setStyleHook([](const Dataset &d, int row, int field, int viewPos, CellStyle &s) {
        // viewPos is zero-based, so the second, fourth and later rows are grey: view row 1 gets
        // the colour, and row 2 gets none.
        if ((viewPos + 1) % 2 == 0) s.background = QColor(Qt::lightGray);
        // Row 1 holds -12.25, so only that COLUNA2 cell turns red and bold.
        if (d.field(field).name == "COLUNA2" && d.asFloat(row, field) < 0) {
            s.foreground = Qt::red;
            QFont f;
            f.setBold(true);
            s.font = f;
        }
    });
    QCOMPARE(m.data(m.index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(m.data(m.index(1, 1), Qt::FontRole).value<QFont>().bold());
    // A role the hook leaves unset comes back as an invalid QVariant, not as a default colour.
    QVERIFY(!m.data(m.index(0, 1), Qt::ForegroundRole).isValid());
    QCOMPARE(m.data(m.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::lightGray));
    QVERIFY(!m.data(m.index(2, 0), Qt::BackgroundRole).isValid());

    m.setShowHiddenFields(true);
    QCOMPARE(m.columnCount(), 4);
    // With hidden fields shown, column 3 is the hidden PROPOR2, which is field 3.
    QCOMPARE(m.fieldAt(3), 3);
}

void TstDatasetModel::followsTheDatasetUnderTheTester()
{
    Dataset ds;
    // The model, the proxy and both testers are attached to an empty, closed dataset, so every
    // later change reaches them only through model signals.
    DatasetModel m(&ds);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&m);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(ds);
    QCOMPARE(m.rowCount(), 0);  // closed: nothing to show
    ds.open();
    QCOMPARE(m.rowCount(), 3);
    // The test expects Sul first under index D, so the view runs Sul, Norte, Leste; renaming Leste
    // to Centro keeps it last, and renaming it to Zona moves it to the top.
    ds.addIndex({"D", {"COLUNA1"}, {"COLUNA1"}, {}, false, false, false});
    ds.setIndexName("D");
    QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("Sul"));
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&m, &QAbstractItemModel::rowsMoved);
    ds.setValue(ds.rowAt(2), 0, "Centro");  // Leste, last in the view; with an order it may move
    QCOMPARE(moves.count(), 0);  // it stays last
    QCOMPARE(m.data(m.index(2, 0)).toString(), QStringLiteral("Centro"));
    ds.setValue(ds.rowAt(2), 0, "Zona");  // now it moves to the top
    QCOMPARE(moves.count(), 1);
    QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("Zona"));
    QCOMPARE(resets.count(), 0);  // one record changing never resets the model
    // An empty index name returns the natural physical order, so physical row 1 (Sul) is also view
    // row 1.
    ds.setIndexName("");
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    ds.setValue(1, 0, "Oeste");  // natural order: only that row changes
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(m.data(m.index(1, 0)).toString(), QStringLiteral("Oeste"));
    // Only Norte (1234567.5) passes; Sul is negative and Leste is null, so one row remains.
    ds.setFilterText("COLUNA2 > 0");
    ds.setFiltered(true);
    QCOMPARE(m.rowCount(), 1);
    ds.setValue(ds.rowAt(0), 1, "5");
    ds.setFiltered(false);
    QCOMPARE(m.rowCount(), 3);
    ds.appendRow();
    QCOMPARE(m.rowCount(), 4);
    ds.deleteRow(0);
    QCOMPARE(m.rowCount(), 3);
    // A calculated field's value comes from its calculator, here the physical row number, not from
    // stored data.
    Field c("EXPRES1", FieldKind::Integer);
    c.calculated = true;
    c.calculator = [](const Dataset &, int row) { return QVariant(row); };
    // The field is added only while the dataset is closed; reopening then shows four visible
    // columns, since PROPOR2 stays hidden.
    ds.close();
    QCOMPARE(m.rowCount(), 0);
    ds.addField(c);
    ds.open();
    QCOMPARE(m.columnCount(), 4);
    QCOMPARE(m.rowCount(), 3);
    // While controls are disabled the model keeps its old row count; the cleared rows reach it
    // only at enableControls.
    ds.disableControls();
    ds.clearRows();
    QCOMPARE(m.rowCount(), 3);  // the view waits for enableControls
    ds.enableControls();
    QCOMPARE(m.rowCount(), 0);
    ds.clearFields();
    QCOMPARE(m.columnCount(), 0);
}

void TstDatasetModel::survivesTheDatasetGoingAway()
{
    // The dataset is on the heap so that it can be deleted while the model still points at it.
    auto *ds = new Dataset;
    fill(*ds);
    ds->open();
    DatasetModel m(ds);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(m.rowCount(), 3);
    // After the dataset is deleted the model reports no rows and invalid data, rather than reading
    // freed memory.
    delete ds;
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(!m.data(m.index(0, 0)).isValid());
}

QTEST_MAIN(TstDatasetModel)
#include "tst_datasetmodel.moc"
