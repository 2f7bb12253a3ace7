// The cube over a dataset of the result store: field kinds, display texts,
// view order and filter.
#include "cube/xhdatasetsource.h"
#include "cube/xhpivotcube.h"
#include "platform/dataset/column.h"
#include "platform/dataset/dataset.h"

#include "tests/cube/cubetest.h"

#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::test;
using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;
using ombrix::dataset::IndexDef;

// Qt Test runs each private slot as a test function; a slot ending in _data fills the rows of a
// data table, and its namesake runs once per row.
class TstDatasetSource : public QObject {
    Q_OBJECT
private slots:
    void membersFromDataset();
    void sameCubeFromDatasetAndColumns();
    void textsAsALoaderLeavesThem_data();
    void textsAsALoaderLeavesThem();
};

namespace {


} // namespace

// Five fields of different kinds and four rows. Two rows spell the same region in different case,
// and some cells are null, so the checks cover kind mapping, labels, case folding, null captions
// and view order.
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
    // Rows 0 and 1 differ only in case ("Norte" and "norte"). Row 3 has a null region and row 2 a
    // null value.
    const QList<QVariantList> rows{{"Norte", 7, QDate(2024, 1, 5), "obs", "10.50"},
                                   {"norte", 3, QDate(2024, 2, 1), QVariant(), "2.25"},
                                   {"Sul", 7, QDate(2024, 1, 5), "x", QVariant()},
                                   {QVariant(), 3, QVariant(), "y", "1.00"}};
    for (const QVariantList &r : rows) {
        const int row = ds.appendRow();
        for (int c = 0; c < r.size(); ++c)
            ds.setValue(row, c, r[c]);
    }
    // The rows are filled through setValue before open; the cube reads the dataset only through
    // the DatasetRowSource made after it.
    ds.open();
    DatasetRowSource src(ds);
    TPivotCube cube;
    TPivotCubeOptions o;
    o.ShowProgressBar = false;
    cube.SetOptions(o);
    cube.SetDataSet(&src);
    QVERIFY(cube.SyncDimensionMap());
    // Item 3 is COLUNA4, the Memo field. Item 1 below is COLUNA2, whose DisplayName comes from the
    // field's displayLabel rather than its name.
    QCOMPARE(cube.DimensionMap().Items(3)->BaseFieldType, ftString);   // memo listed as text
    QCOMPARE(cube.DimensionMap().Items(1)->DisplayName, QString("Código"));
    for (const char *d : {"COLUNA1", "COLUNA2", "COLUNA3"})
        cube.SetFieldAsDimension(d, dgRow);
    cube.SetFieldAsSummary("COLUNA5");
    cube.SetActive(true);
    // "norte" joins the member of its first spelling "Norte", and the null region becomes a member
    // captioned by an empty text.
    QCOMPARE(captions(cube.Dimensions(0)), (QStringList{"Norte", "Sul", ""}));
    QCOMPARE(captions(cube.Dimensions(1)), (QStringList{"7", "3"}));
    // Dates are captioned day/month/year, and the null date of row 3 gives an empty caption.
    QCOMPARE(captions(cube.Dimensions(2)), (QStringList{"05/01/2024", "01/02/2024", ""}));
    const TFactTable *f = cube.FactTable();
    // Value(row, summary): row 0 holds the text "10.50", read as 10.5. Row 2's null COLUNA5 sums
    // as 0.0.
    QCOMPARE(f->Value(0, 0), 10.5);
    QCOMPARE(f->Value(2, 0), 0.0);
    // The cube reads the view: index order and filter.
    cube.SetActive(false);
    // The filter drops row 2 (Sul), whose COLUNA5 is null. Ordered by COLUNA2, the view is then
    // norte 3, null 3, Norte 7, which gives three facts, codes "3" then "7", and regions "norte"
    // then "".
    ds.addIndex(IndexDef{"porCodigo", {"COLUNA2"}, {}, {}, false, false, false});
    ds.setIndexName("porCodigo");
    QVERIFY(ds.setFilterText("COLUNA5 is not null"));
    ds.setFiltered(true);
    cube.SetActive(true);
    QCOMPARE(cube.FactTable()->Count(), qint64(3));
    QCOMPARE(captions(cube.Dimensions(1)), (QStringList{"3", "7"}));
    // "norte" now comes first in the view, so the merged member takes that spelling, and "Norte"
    // folds into it.
    QCOMPARE(captions(cube.Dimensions(0)), (QStringList{"norte", "", }));
}

// The same rows read from a dataset (its view: a filtered row in the middle, a
// calculated field) and from the cube's own columns give the same cube.
void TstDatasetSource::sameCubeFromDatasetAndColumns()
{
    // One source row. A default QVariant stands for a null cell.
    struct Linha {
        QVariant regiao, codigo, data, preco, qtd, valor;
    };
    // The rows mix a null and an empty region, the case pair Norte/norte, -0.0, a negative code
    // and the date 1899-12-30, where both sources could disagree.
    const QList<Linha> linhas{
        {"Norte", 7, QDate(2024, 1, 5), 1.5, 3, 10.25},
        {"norte", QVariant(), QDate(2024, 2, 1), QVariant(), 2, QVariant()},
        {QVariant(), 3, QVariant(), 2.0, QVariant(), -4.5},
        {"Sul", 7, QDate(2024, 1, 5), -0.0, 1, 0.0},
        {"", 3, QDate(1899, 12, 30), 0.0, 5, 1e-3},
        {"Sul", -2, QDate(2024, 2, 1), 1.5, 8, 2.5},
    };
    const char *nomes[] = {"REGIAO", "CODIGO", "DATA", "PRECO", "QTD", "VALOR"};

    // The plain column source. Its DOBRO column holds precomputed values matching the dataset's
    // calculated field.
    MemoryRowSource colunas;
    const TFieldType tipos[] = {ftString, ftInteger, ftDate, ftFloat, ftInteger, ftFloat};
    for (int c = 0; c < 6; ++c)
        colunas.addColumn(nomes[c], tipos[c]);
    // For a null CODIGO this column stores 0. The comparison below therefore requires the
    // dataset's calculator to give 0 as well.
    colunas.addColumn("DOBRO", ftInteger);
    for (const Linha &l : linhas)
        colunas.appendRow({l.regiao, l.codigo, l.data, l.preco, l.qtd, l.valor,
                           l.codigo.isNull() ? QVariant(0) : QVariant(l.codigo.toInt() * 2)});

    Dataset ds;
    const FieldKind kinds[] = {FieldKind::String, FieldKind::Integer, FieldKind::Date,
                               FieldKind::Float, FieldKind::Integer, FieldKind::FMTBcd};
    for (int c = 0; c < 6; ++c)
        ds.addField(Field(nomes[c], kinds[c], c == 0 ? 20 : c == 5 ? 15 : 0, c == 5 ? 3 : 0));
    Field dobro("DOBRO", FieldKind::Integer);
    dobro.calculated = true;
    // Computed per row from column 1 (CODIGO) each time the field is read, not stored.
    dobro.calculator = [](const Dataset &d, int row) { return QVariant(d.asInteger(row, 1) * 2); };
    ds.addField(dobro);
    for (int i = 0; i < linhas.size(); ++i) {
        // The extra row "Fora" with code 99 is stored just before the third source row. The
        // dataset thus holds seven rows but shows six.
        if (i == 2) {   // a row the view leaves out
            const int fora = ds.appendRow();
            ds.setValue(fora, 0, "Fora");
            ds.setValue(fora, 1, 99);
        }
        const Linha &l = linhas[i];
        const int row = ds.appendRow();
        const QVariantList v{l.regiao, l.codigo, l.data, l.preco, l.qtd, l.valor};
        for (int c = 0; c < v.size(); ++c)
            ds.setValue(row, c, v[c]);
    }
    ds.open();
    // Only "Fora" has CODIGO 99. The "is null" clause keeps the third row, whose CODIGO is null.
    QVERIFY(ds.setFilterText("CODIGO <> 99 or CODIGO is null"));
    ds.setFiltered(true);
    DatasetRowSource doDataset(ds);
    // rowCount counts the filtered view: 6, not the 7 stored rows.
    QCOMPARE(doDataset.rowCount(), qint64(linhas.size()));

    // The same binding for both sources. PRECO is used both as a dimension and as a summary.
    const auto monte = [&](RowSource &src, TPivotCube &cube) {
        bindQuietly(cube, src);
        for (const char *d : {"REGIAO", "CODIGO", "DATA", "PRECO", "DOBRO"})
            QVERIFY(cube.SetFieldAsDimension(d, dgRow));
        for (const char *s : {"QTD", "VALOR", "PRECO"})
            QVERIFY(cube.SetFieldAsSummary(s));
        cube.SetActive(true);
        QVERIFY(cube.Active());
    };
    TPivotCube a, b;
    monte(colunas, a);
    monte(doDataset, b);
    // Fact rows, member indexes and summary values must all match exactly. The order of fact rows
    // therefore has to follow the same row order in both cubes.
    QCOMPARE(b.FactTable()->Count(), a.FactTable()->Count());
    for (int d = 0; d < a.DimensionCount(); ++d) {
        QCOMPARE(captions(b.Dimensions(d)), captions(a.Dimensions(d)));
        for (qint64 r = 0; r < a.FactTable()->Count(); ++r)
            QCOMPARE(b.FactTable()->Member(r, d), a.FactTable()->Member(r, d));
    }
    for (int s = 0; s < a.SummaryCount(); ++s)
        for (qint64 r = 0; r < a.FactTable()->Count(); ++r)
            QCOMPARE(b.FactTable()->Value(r, s), a.FactTable()->Value(r, s));
    // Rows Norte, norte, null, Sul, "", Sul give three members. The null and the empty region
    // share the member "".
    QCOMPARE(captions(a.Dimensions(0)), (QStringList{"Norte", "", "Sul"}));
}

// A text dimension over a dataset filled as the loaders fill a fetched result (each
// repeated text kept once) gives the members and facts of the same texts read from
// the cube's own columns: with spellings that differ in case only, empty texts and
// nulls, cells edited after the load, and a column of mostly distinct texts.
void TstDatasetSource::textsAsALoaderLeavesThem_data()
{
    QTest::addColumn<QVariantList>("texts");
    QTest::addColumn<QVariantList>("edits");   // row, text, row, text...
    const QVariantList few{"Norte", "Sul", "norte", "", QVariant(), "Sul", "NORTE", "Leste", "sul"};
    QVariantList repeated;
    // The nine spellings are cycled in a scrambled order, index (i*7 + i/13) % 9. For example, i=0
    // gives "Norte", i=1 gives "Leste", and i=13 gives 92 % 9 = 2, "norte".
    for (int i = 0; i < 10000; ++i)
        repeated << few[(i * 7 + i / 13) % few.size()];
    QTest::newRow("repeated texts") << repeated << QVariantList{};
    // Row 6000 becomes "Oeste", a text not among the nine, and row 7 becomes null.
    QTest::newRow("edited cells") << repeated << QVariantList{5, "Sul", 6000, "Oeste", 9999, "norte", 7, QVariant()};
    // Distinct texts for most of the rows, then the earlier ones again.
    QVariantList distinct;
    for (int i = 0; i < 12000; ++i)
        distinct << (i % 97 == 0 ? QVariant() : QVariant(QStringLiteral("T%1").arg(i < 9000 ? i : i % 50, 5, 10, QLatin1Char('0'))));
    // Row 100, first "T00100", is edited into "T00001", a text already seen at row 1.
    QTest::newRow("mostly distinct") << distinct << QVariantList{100, "T00001"};
}

// Both cubes must agree on members for each data row: one over plain columns holding the final
// texts, one over a dataset loaded column by column and then edited.
void TstDatasetSource::textsAsALoaderLeavesThem()
{
    QFETCH(QVariantList, texts);
    QFETCH(QVariantList, edits);
    // The expected texts receive the edits up front. The memory source thus sees only the final
    // values.
    for (int e = 0; e < edits.size(); e += 2)
        texts[edits[e].toInt()] = edits[e + 1];

    Dataset ds;
    ds.addField(Field("TEXTO", FieldKind::String, 20));
    ds.addField(Field("VALOR", FieldKind::Float));
    // The columns are filled directly through storage rather than setValue. commitAppendedRows
    // then makes the appended cells rows of the dataset before open.
    ombrix::dataset::Column &texto = ds.storage(0), &valor = ds.storage(1);
    for (int r = 0; r < texts.size(); ++r) {
        // True when row r appears among the edited rows in the (row, text) pairs.
        const bool edited = [&] {
            for (int e = 0; e < edits.size(); e += 2)
                if (edits[e].toInt() == r)
                    return true;
            return false;
        }();
        // An edited cell is loaded with another text first.
        if (edited)
            texto.appendText(u"antes");
        else if (texts[r].isNull())
            texto.appendNull();
        else
            texto.appendText(texts[r].toString());
        // VALOR is the row index, so each fact carries a distinct value.
        valor.appendFloat(r);
    }
    // The edits are applied only after commit and open, through setValue, replacing the "antes"
    // placeholder.
    ds.commitAppendedRows();
    ds.open();
    for (int e = 0; e < edits.size(); e += 2)
        ds.setValue(edits[e].toInt(), 0, edits[e + 1]);

    MemoryRowSource colunas;
    colunas.addColumn("TEXTO", ftString);
    colunas.addColumn("VALOR", ftFloat);
    for (int r = 0; r < texts.size(); ++r)
        colunas.appendRow({texts[r], r});

    DatasetRowSource doDataset(ds);
    TPivotCube a, b;
    // Both cubes get the same binding: TEXTO as the only row dimension, VALOR as the only summary.
    for (auto [cube, src] : {std::pair<TPivotCube *, RowSource *>{&a, &colunas}, {&b, &doDataset}}) {
        bindQuietly(*cube, *src);
        QVERIFY(cube->SetFieldAsDimension("TEXTO", dgRow));
        QVERIFY(cube->SetFieldAsSummary("VALOR"));
        cube->SetActive(true);
        QVERIFY(cube->Active());
    }
    // No filter is set, so there is one fact per text row.
    QCOMPARE(b.FactTable()->Count(), qint64(texts.size()));
    QCOMPARE(captions(b.Dimensions(0)), captions(a.Dimensions(0)));
    // The comparison stops at the first differing row and reports the row and both member indexes.
    for (qint64 r = 0; r < a.FactTable()->Count(); ++r)
        if (b.FactTable()->Member(r, 0) != a.FactTable()->Member(r, 0))
            QFAIL(qPrintable(QStringLiteral("row %1: member %2, expected %3").arg(r)
                                 .arg(b.FactTable()->Member(r, 0)).arg(a.FactTable()->Member(r, 0))));
}

// Builds main with a QCoreApplication and runs every slot. The moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(TstDatasetSource)
#include "tst_datasetsource.moc"
