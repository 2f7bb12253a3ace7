// The cube over a dataset of the result store: field kinds, display texts,
// view order and filter.
#include "cube/xhdatasetsource.h"
#include "cube/xhpivotcube.h"
#include "platform/dataset/dataset.h"

#include "tests/cube/cubetest.h"

#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::test;
using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;
using ombrix::dataset::IndexDef;

class TstDatasetSource : public QObject {
    Q_OBJECT
private slots:
    void membersFromDataset();
};

namespace {


} // namespace

void TstDatasetSource::membersFromDataset()
{
    Dataset ds;
    ds.setObjectName("qr_SQLGrid");
    ds.addField(Field("COLUNA1", FieldKind::String, 20));
    Field n("COLUNA2", FieldKind::Integer);
    n.displayLabel = "Código";
    ds.addField(n);
    ds.addField(Field("COLUNA3", FieldKind::Date));
    ds.addField(Field("COLUNA4", FieldKind::Memo));
    Field v("COLUNA5", FieldKind::FMTBcd, 15, 2);
    v.displayFormat = "###,##0.00";
    ds.addField(v);
    const QList<QVariantList> rows{{"Norte", 7, QDate(2024, 1, 5), "obs", "10.50"},
                                   {"norte", 3, QDate(2024, 2, 1), QVariant(), "2.25"},
                                   {"Sul", 7, QDate(2024, 1, 5), "x", QVariant()},
                                   {QVariant(), 3, QVariant(), "y", "1.00"}};
    for (const QVariantList &r : rows) {
        const int row = ds.appendRow();
        for (int c = 0; c < r.size(); ++c)
            ds.setValue(row, c, r[c]);
    }
    ds.open();
    DatasetRowSource src(ds);
    TPivotCube cube;
    TPivotCubeOptions o;
    o.ShowProgressBar = false;
    cube.SetOptions(o);
    cube.SetDataSet(&src);
    QVERIFY(cube.SyncDimensionMap());
    QCOMPARE(cube.DimensionMap().Items(3)->BaseFieldType, ftString);   // memo listed as text
    QCOMPARE(cube.DimensionMap().Items(1)->DisplayName, QString("Código"));
    for (const char *d : {"COLUNA1", "COLUNA2", "COLUNA3"})
        cube.SetFieldAsDimension(d, dgRow);
    cube.SetFieldAsSummary("COLUNA5");
    cube.SetActive(true);
    QCOMPARE(captions(cube.Dimensions(0)), (QStringList{"Norte", "Sul", ""}));
    QCOMPARE(captions(cube.Dimensions(1)), (QStringList{"7", "3"}));
    QCOMPARE(captions(cube.Dimensions(2)), (QStringList{"05/01/2024", "01/02/2024", ""}));
    const TFactTable *f = cube.FactTable();
    QCOMPARE(f->Value(0, 0), 10.5);
    QCOMPARE(f->Value(2, 0), 0.0);
    // The cube reads the view: index order and filter.
    cube.SetActive(false);
    ds.addIndex(IndexDef{"porCodigo", {"COLUNA2"}, {}, {}, false, false, false});
    ds.setIndexName("porCodigo");
    QVERIFY(ds.setFilterText("COLUNA5 is not null"));
    ds.setFiltered(true);
    cube.SetActive(true);
    QCOMPARE(cube.FactTable()->Count(), qint64(3));
    QCOMPARE(captions(cube.Dimensions(1)), (QStringList{"3", "7"}));
    QCOMPARE(captions(cube.Dimensions(0)), (QStringList{"norte", "", }));
}

QTEST_GUILESS_MAIN(TstDatasetSource)
#include "tst_datasetsource.moc"
