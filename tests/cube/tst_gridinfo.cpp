// The pivot layout model: totals against SQLite, sub-functions, layout
// operations, member changes and named views.
#include "bench/cube/cubegen.h"
#include "cube/xhgridinfo.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include "tests/cube/cubetest.h"

#include <QtTest>
#include <cmath>
#include <map>
#include <stdexcept>

using namespace ombrix::cube;
using namespace ombrix::cube::test;
using namespace ombrix::cube::bench;

namespace {

// A cube over rows of (dimension texts..., V) with the dimensions placed as given.
struct Small {
    // Members are destroyed in reverse order of declaration, so the grid goes first, then the cube
    // it was given, then the rows the cube was bound to.
    MemoryRowSource src;
    TPivotCube cube;
    TGridInfo grid;
    // Collects every update code the grid reports through OnUpdate, in order; tests clear it just
    // before the step whose codes they check.
    QList<int> codes;
    // Each row lists the dimension texts in the order of dims, then the value of V; areas needs at
    // least one entry per dimension, since it is indexed in step with dims.
    Small(const QStringList &dims, const QList<QVariantList> &rows, const QList<TDimGroup> &areas)
    {
        for (const QString &d : dims)
            src.addColumn(d, ftString);
        src.addColumn("V", ftFloat);
        for (const QVariantList &r : rows)
            src.appendRow(r);
        // The source already holds its columns and rows when the cube is bound; the dimensions and
        // the summary are then chosen by field name before activation.
        bindQuietly(cube, src);
        for (int i = 0; i < dims.size(); ++i)
            cube.SetFieldAsDimension(dims[i], areas[i]);
        cube.SetFieldAsSummary("V");
        cube.SetActive(true);
        // The hook is set before SetCube, so any code raised from then on is recorded; it captures
        // this, so the codes land in this object's list.
        grid.OnUpdate = [this](TUpdateCode code) { codes << int(code); };
        grid.SetCube(&cube);
    }
    // The settings of the summary on V, which tests use to turn functions and sub-functions on
    // before calling SummariesChanged.
    TSummaryInfo *v() { return grid.SummarySettings().FindByFieldName("V"); }
    // Builds each row leaf's path by walking Parent links up to the root and prepending captions,
    // so a leaf c under group G1 reads "G1/c"; a null leaf, as when no dimension is on rows, reads
    // "*".
    QStringList rowCaptions() const
    {
        QStringList out;
        for (int r = 0; r < grid.RowLeafCount(); ++r) {
            QStringList parts;
            for (const TLabelNode *l = grid.RowLeaf(r); l; l = l->Parent)
                parts.prepend(grid.LabelCaption(l));
            out << (grid.RowLeaf(r) ? parts.join("/") : QString("*"));
        }
        return out;
    }
    QString cell(int r, int c) const
    {
        double v = 0;
        // QString::number keeps six significant digits, so 1000/11 shows as "90.9091"; a cell the
        // grid reports as empty shows "-".
        return grid.GetDataCellValue(r, c, v) ? QString::number(v) : QString("-");
    }
    // Values of one data column down the rows ("-" for no value).
    QStringList column(int dataColumn) const
    {
        QStringList out;
        for (int r = 0; r < grid.RowLeafCount(); ++r)
            out << cell(r, dataColumn);
        return out;
    }
    // Values of one row across the data columns.
    QStringList row(int r) const
    {
        QStringList out;
        for (int c = 0; c < grid.DataColumnCount(); ++c)
            out << cell(r, c);
        return out;
    }
    // Searches the row tree depth first, parents before children, and returns the first label with
    // that caption, or nullptr when none matches.
    TLabelNode *rowLabel(const QString &caption) const
    {
        // A std::function rather than a plain lambda, because the search calls itself for each
        // label's children.
        std::function<TLabelNode *(const TLabelNodes &)> find = [&](const TLabelNodes &nodes) -> TLabelNode * {
            for (const auto &l : nodes) {
                if (grid.LabelCaption(l.get()) == caption)
                    return l.get();
                if (TLabelNode *f = find(l->Children))
                    return f;
            }
            return nullptr;
        };
        return find(grid.RowTree());
    }
};

// Key of one cell, "state|product|month", with "*" for a level that is summed over; both the
// SQLite results and the grid's leaves are turned into these keys so they can be matched.
QString sqlKey(const QString &a, const QString &b, const QString &c) { return a + "|" + b + "|" + c; }

} // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies the rows for the case of
// the same name.
class TstGridInfo : public QObject {
    Q_OBJECT
private slots:
    void totalsAgainstSqlite();
    void subFunctions();
    void totalAppearance();
    void pagesAndVirtualLeaf();
    void memberLevelsAndButtons();
    void valueSort();
    void moves();
    void limits();
    void layoutPastItsMemory();
    void hiddenMembers();
    void calculatedSummaries();
    void correlation_data();
    void correlation();
    void memberCommands();
    void parentMemberFactsAndMedianAfterVariance();
    void pageStatesAndFactCellsFollowChanges_data();
    void pageStatesAndFactCellsFollowChanges();
    void namedViews();
    void cubeGoesFirst();
    void updateGuard_data();
    void updateGuard();
};

void TstGridInfo::totalsAgainstSqlite()
{
    // The SQLite table and the value lookups below rely on the generated rows having their columns
    // in the order month, region, state, product, S0, S1.
    GenOptions o;
    o.rows = 20000;
    o.dims = 4;
    o.sums = 2;
    o.seed = 11;
    auto rows = generateRows(o);
    TPivotCube cube;
    bindQuietly(cube, *rows);
    cube.SetFieldAsDimension("state", dgRow);
    cube.SetFieldAsDimension("product", dgRow);
    cube.SetFieldAsDimension("month", dgCol);
    // Region is a page dimension with nothing hidden, so every cell sums over all regions, and the
    // SQL queries never group by region.
    cube.SetFieldAsDimension("region", dgPage);
    cube.SetFieldAsSummary("S0");
    cube.SetFieldAsSummary("S1");
    cube.SetActive(true);
    TGridInfo grid;
    grid.SetCube(&cube);
    // Count on both summaries plus variance and median on S0 give six data columns per column
    // leaf, in the order the comparison reads them.
    for (int i = 0; i < grid.SummarySettings().Count(); ++i) {
        TSummaryInfo *s = grid.SummarySettings().Items(i);
        s->Functions[stCount].SetVisible(true);
    }
    TSummaryInfo *s0 = grid.SummarySettings().FindByFieldName("S0");
    s0->Functions[stVariance].SetVisible(true);
    s0->Functions[stMedian].SetVisible(true);
    // The function changes only reach the layout through SummariesChanged.
    grid.SummariesChanged(false);
    // Expanding state shows a product level under each state, so the layout holds product rows,
    // state subtotals and the grand total.
    grid.ExpandAll(grid.DimStates().FindByName("state"));
    QCOMPARE(grid.DataColumnsPerLeaf(), 6);   // S0 sum, count, variance, median; S1 sum, count

    // A named connection keeps the default connection untouched; it is removed at the end only
    // after the last handle to it is released.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rollup");
    db.setDatabaseName(":memory:");
    QVERIFY(db.open());
    {
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE f (month TEXT, region TEXT, state TEXT, product INTEGER, S0 REAL, S1 REAL)"));
        // All 20,000 inserts run inside one transaction and are committed together.
        QVERIFY(db.transaction());
        QVERIFY(q.prepare("INSERT INTO f VALUES (?,?,?,?,?,?)"));
        for (qint64 r = 0; r < rows->rowCount(); ++r) {
            for (int c = 0; c < 6; ++c)
                q.bindValue(c, rows->value(r, c));
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());
    }
    // Every grouping set the expanded layout shows (ROLLUP of state, product by month and overall).
    struct Agg { int count; double s0, s1; };
    std::map<QString, Agg> want;
    // The six grouping sets match the cell kinds of the expanded layout: product rows, state
    // subtotals and the grand total row, each by month and at the month total.
    const QStringList sets{"state, product, month", "state, month", "month", "state, product", "state", ""};
    for (const QString &set : sets) {
        QSqlQuery q(db);
        // For the set "state, month" this builds "SELECT state, month, COUNT(*), TOTAL(S0),
        // TOTAL(S1) FROM f GROUP BY state, month"; the empty set gives one ungrouped row, the
        // grand total.
        const QString sel = set.isEmpty() ? QString() : set + ",";
        QVERIFY2(q.exec(QString("SELECT %1 COUNT(*), TOTAL(S0), TOTAL(S1) FROM f %2")
                            .arg(sel, set.isEmpty() ? QString() : "GROUP BY " + set)),
                 qPrintable(q.lastError().text()));
        // The group columns come first in each result row, so the aggregates start at index
        // cols.size().
        const QStringList cols = set.isEmpty() ? QStringList() : set.split(", ");
        while (q.next()) {
            // Levels that are not in the current set stay "*", giving the same key the grid builds
            // for a total leaf.
            QString st = "*", pr = "*", mo = "*";
            for (int i = 0; i < cols.size(); ++i) {
                const QString v = q.value(i).toString();
                (cols[i] == "state" ? st : cols[i] == "product" ? pr : mo) = v;
            }
            want[sqlKey(st, pr, mo)] = {q.value(cols.size()).toInt(), q.value(cols.size() + 1).toDouble(),
                                        q.value(cols.size() + 2).toDouble()};
        }
    }
    // Per-cell values of S0 for the statistics reference.
    std::map<QString, std::vector<double>> values;
    // Raw S0 values are kept only for cells of the kinds (state, *, month), (state, product,
    // month) and (*, *, *); the variance and median checks run for these keys alone.
    for (qint64 r = 0; r < rows->rowCount(); ++r) {
        const QString st = rows->displayText(r, 2), pr = rows->displayText(r, 3), mo = rows->displayText(r, 0);
        const double v = rows->asFloat(r, 4);
        for (const QString &k : {sqlKey(st, "*", mo), sqlKey(st, pr, mo), sqlKey("*", "*", "*")})
            values[k].push_back(v);
    }
    int cells = 0;
    const int per = grid.DataColumnsPerLeaf();
    // Classifies each row leaf: with a parent it is a product row or, when Node is negative, its
    // state's total; without a parent and with a member it is a state; otherwise it is the grand
    // total.
    for (int r = 0; r < grid.RowLeafCount(); ++r) {
        const TLabelNode *leaf = grid.RowLeaf(r);
        QString st = "*", pr = "*";
        if (leaf->Parent) {
            st = grid.LabelCaption(leaf->Parent);
            pr = leaf->Node < 0 ? "*" : grid.LabelCaption(leaf);
        } else if (leaf->Node >= 0) {
            st = grid.LabelCaption(leaf);
        }
        for (int cl = 0; cl < grid.ColumnLeafCount(); ++cl) {
            const TLabelNode *col = grid.ColumnLeaf(cl);
            // A column leaf with a negative Node is the month total.
            const QString mo = col->Node < 0 ? "*" : grid.LabelCaption(col);
            const QString key = sqlKey(st, pr, mo);
            double sum0 = 0, cnt = 0, var = 0, med = 0, sum1 = 0, cnt1 = 0;
            // Entry k of column leaf cl sits at cl * per + k; with per 6, the S0 variance of
            // column leaf 2 is data column 14.
            const bool has = grid.GetDataCellValue(r, cl * per + 0, sum0);
            // A cell has a value exactly when SQLite produced a group for it, so combinations
            // without facts must stay empty.
            QCOMPARE(has, want.count(key) > 0);
            if (!has)
                continue;
            ++cells;
            const Agg &a = want[key];
            QVERIFY(grid.GetDataCellValue(r, cl * per + 1, cnt));
            QVERIFY(grid.GetDataCellValue(r, cl * per + 4, sum1));
            QVERIFY(grid.GetDataCellValue(r, cl * per + 5, cnt1));
            QCOMPARE(int(cnt), a.count);
            QCOMPARE(int(cnt1), a.count);
            // Relative tolerance scaled by the magnitude, floored at 1, since the grid and SQLite
            // may add the values in a different order.
            QVERIFY2(std::fabs(sum0 - a.s0) <= 1e-9 * std::max(1.0, std::fabs(a.s0)), qPrintable(key));
            QVERIFY2(std::fabs(sum1 - a.s1) <= 1e-9 * std::max(1.0, std::fabs(a.s1)), qPrintable(key));
            // Cells without raw values, such as a product at the month total, skip the statistics
            // checks.
            auto it = values.find(key);
            if (it == values.end())
                continue;
            std::vector<double> v = it->second;
            std::sort(v.begin(), v.end());
            const double n = double(v.size());
            double mean = 0;
            for (double x : v)
                mean += x;
            mean /= n;
            double ss = 0;
            for (double x : v)
                ss += (x - mean) * (x - mean);
            // Sample variance with n - 1 in the divisor, and 0 when the cell holds a single value.
            const double wantVar = v.size() > 1 ? ss / (n - 1) : 0;
            // An even count averages the two middle values: 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5.
            const double wantMed = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
            QVERIFY(grid.GetDataCellValue(r, cl * per + 2, var));
            QVERIFY(grid.GetDataCellValue(r, cl * per + 3, med));
            QVERIFY2(std::fabs(var - wantVar) <= 1e-7 * std::max(1.0, wantVar), qPrintable(key));
            QCOMPARE(med, wantMed);
        }
    }
    // With the emptiness check above, this proves the grid and SQLite agree on exactly the same
    // set of non-empty cells.
    QCOMPARE(cells, int(want.size()));
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("rollup");
}

void TstGridInfo::subFunctions()
{
    // Row a holds 30, 50, 50 and 10, totalling 140; row b holds -5, 5 and 0, totalling 0, and has
    // no fact in column y.
    Small s({"R", "C"},
            {{"a", "w", 30}, {"a", "x", 50}, {"a", "y", 50}, {"a", "z", 10},
             {"b", "w", -5}, {"b", "x", 5}, {"b", "z", 0}},
            {dgRow, dgCol});
    TSummaryInfo *v = s.v();
    // Sub-function 0, the plain value, is already visible, so these five make six entries per
    // column leaf.
    for (int sub : {1, 3, 4, 6, 7})
        v->Functions[stSum].Sub[size_t(sub)].Visible = true;
    s.grid.SummariesChanged(false);
    QCOMPARE(s.rowCaptions(), (QStringList{"a", "b", "Total"}));
    QCOMPARE(s.grid.DataColumnsPerLeaf(), 6);   // value, rank by row, % row, % column, compare column, cumulative row
    // Row a across w, x, y, z, Total; six entries per column leaf.
    auto pick = [&](int r, int entry) {
        QStringList out;
        const QStringList all = s.row(r);
        for (int c = entry; c < all.size(); c += 6)
            out << all[c];
        return out;
    };
    QCOMPARE(pick(0, 0), (QStringList{"30", "50", "50", "10", "140"}));
    // 50 and 50 share rank 1, 30 follows as 3 and 10 as 4: a tie takes up the places after it.
    QCOMPARE(pick(0, 1), (QStringList{"3", "1", "1", "4", "1"}));                    // ranks, ties shared
    QCOMPARE(pick(1, 2), (QStringList{"0", "0", "-", "0", "0"}));                    // row total 0
    // Each of row a's values divided by its column total: w is 30 / (30 - 5) = 120 and x is 50 /
    // 55 = 90.9091.
    QCOMPARE(pick(0, 3), (QStringList{"120", "90.9091", "100", "100", "100"}));
    QCOMPARE(pick(0, 4), (QStringList{"-", "-", "-", "-", "-"}));                    // first row of its group
    // Row b minus row a in the same column: -5 - 30 = -35 in w and 0 - 140 = -140 at the total.
    QCOMPARE(pick(1, 4), (QStringList{"-35", "-45", "-", "-10", "-140"}));
    // Running sum along row a: 30, 30 + 50 = 80, 80 + 50 = 130, then 140.
    QCOMPARE(pick(0, 5), (QStringList{"30", "80", "130", "140", "140"}));
    QCOMPARE(pick(1, 5), (QStringList{"-5", "0", "-", "0", "0"}));                   // skips the empty cell
    // In the caption key, sub-function 3 is the entry shown in position 2 above.
    QCOMPARE(s.grid.GetDataColumnCaption({ltSubFunction, 0, 0, 3, 0}), QString("% LINHA"));
    QCOMPARE(s.grid.GetDataColumnCaption({ltFunction, 0, 0, 0, 0}), QString("Soma"));
    QCOMPARE(s.grid.GetDataColumnCaption({ltSummary, v->SettingsIndex, 0, 0, 0}), QString("V"));
    // Drill-through: the facts of (b, x).
    const std::vector<qint64> recs = s.grid.FactRecordsOfCell(1, 6);
    QCOMPARE(recs, (std::vector<qint64>{5}));
    std::vector<qint64> got;
    // 6 * 4 selects column leaf 4, the total, so the set holds b's three facts; the returned set
    // puts V first, and its first row has w in its third column.
    auto ds = s.grid.FactDataSetOfCell(1, 6 * 4, &got);   // (b, Total)
    QVERIFY(ds);
    QCOMPARE(ds->rowCount(), qint64(3));
    QCOMPARE(ds->field(0).label(), QString("V"));
    QCOMPARE(ds->displayText(0, 2), QString("w"));
}

void TstGridInfo::totalAppearance()
{
    Small s({"R"}, {{"a", 1}, {"b", 2}}, {dgRow});
    QCOMPARE(s.rowCaptions(), (QStringList{"a", "b", "Total"}));
    s.codes.clear();
    s.grid.DimState(0)->SetTotalAppearance(taFirst);
    // One change of total placement reports exactly one update code.
    QCOMPARE(s.codes, QList<int>{11});
    QCOMPARE(s.rowCaptions(), (QStringList{"Total", "a", "b"}));
    // With the total first, column 0 reads the grand total 1 + 2 = 3 before a and b.
    QCOMPARE(s.column(0), (QStringList{"3", "1", "2"}));
    s.grid.DimState(0)->SetTotalAppearance(taInvisible);
    QCOMPARE(s.rowCaptions(), (QStringList{"a", "b"}));
    // The sort order takes effect while the total stays hidden.
    s.grid.DimState(0)->SetSortType(dsNameDesc);
    QCOMPARE(s.rowCaptions(), (QStringList{"b", "a"}));
}

void TstGridInfo::pagesAndVirtualLeaf()
{
    Small s({"R", "C"}, {{"a", "x", 1}, {"b", "x", 2}, {"c", "y", 4}}, {dgRow, dgCol});
    // A member without facts after a filter gets no label.
    s.grid.MoveDimension(0, dgPage, 0);   // the only row dimension to pages
    QCOMPARE(s.grid.RowLeafCount(), 1);
    QVERIFY(!s.grid.RowLeaf(0));
    QCOMPARE(s.row(0), (QStringList{"3", "4", "7"}));
    QCOMPARE(s.grid.PageDims(), std::vector<int>{0});
    // Hiding a page member removes its facts everywhere.
    s.codes.clear();
    TDimensionState *r = s.grid.DimState(0);
    // Position 1 of R is b; hiding it and applying the change drops b's 2 from x, leaving 1, 4 and
    // 5.
    r->SetNodeVisible(r->NodeOfPosition(1), false);
    r->ApplyMemberChange(false);
    QCOMPARE(s.codes, QList<int>{8});
    QCOMPARE(s.row(0), (QStringList{"1", "4", "5"}));
    // Back on rows: b has no label while hidden.
    s.grid.MoveDimension(0, dgRow, 0);
    QCOMPARE(s.rowCaptions(), (QStringList{"a", "c", "Total"}));
    // Column 2 is the total column: a gives 1, c gives 4, and the grand total is 5, since b is
    // still hidden.
    QCOMPARE(s.column(2), (QStringList{"1", "4", "5"}));
}

void TstGridInfo::memberLevelsAndButtons()
{
    // A composite dimension A;B on rows, then C.
    MemoryRowSource src;
    src.addColumn("A", ftString);
    src.addColumn("B", ftString);
    src.addColumn("C", ftString);
    src.addColumn("V", ftFloat);
    for (const auto &r : QList<QStringList>{{"x", "1", "k"}, {"x", "2", "k"}, {"y", "1", "m"}})
        src.appendRow({r[0], r[1], r[2], 1.0});
    TPivotCube cube;
    bindQuietly(cube, src);
    // A composite dimension over A and B is built by hand, placed before the unknown dimensions,
    // and its composed fields are normalized before activation.
    TDimSum *ab = cube.DimensionMap().Add();
    ab->Composite = true;
    ab->ComposedFields = "A;B";
    ab->DisplayName = "AB";
    ab->DimSumType = dsDimension;
    ab->MoveBeforeUnknown();
    cube.SetFieldAsDimension("C", dgRow);
    cube.SetFieldAsSummary("V");
    cube.DimensionMap().NormalizeComposedFields();
    cube.SetActive(true);
    TGridInfo grid;
    QList<int> codes;
    grid.OnUpdate = [&](TUpdateCode c) { codes << int(c); };
    grid.SetCube(&cube);
    // The first row label is member x of AB, which offers both a button to the next dimension, C,
    // and one to its member level, B.
    TLabelNode *x = grid.RowTree().front().get();
    QCOMPARE(grid.LabelCaption(x), QString("x"));
    QVERIFY(x->NextButton);
    QVERIFY(x->LevelButton);
    codes.clear();
    // The last argument expands x into its member level rather than into C; one update code is
    // reported.
    grid.ExpandNode(x, false, true);
    QCOMPARE(codes, QList<int>{3});
    QVERIFY(!x->NextButton);   // expanding into member levels drops the next-dimension button
    QVERIFY(x->ExpandedLevels);
    QStringList leaves;
    for (int r = 0; r < grid.RowLeafCount(); ++r)
        leaves << grid.LabelCaption(grid.RowLeaf(r));
    // x opens into its B members 1 and 2 followed by x's total; y stays closed and the grand total
    // comes last.
    QCOMPARE(leaves, (QStringList{"1", "2", "Total", "y", "Total"}));
    // The total of a member level stands for its parent: x's value.
    double v = 0;
    QVERIFY(grid.GetDataCellValue(2, 0, v));
    // x has two facts of 1.0, so its total is 2.
    QCOMPARE(v, 2.0);
    QCOMPARE(grid.RowHeaderWidth(), 2);
    grid.CollapseNode(x, false);
    QVERIFY(x->NextButton && x->LevelButton && !x->IsExpanded());
    // Expanding into the next dimension instead drops the level button and shows C under x.
    grid.ExpandNode(x, false, false);
    QVERIFY(!x->LevelButton);
    QCOMPARE(grid.RowLeafCount(), 4);   // k, Total, y, Total
    QCOMPARE(grid.RowHeaderWidth(), 2);
}

void TstGridInfo::valueSort()
{
    // d's value is null; the sort below places it as 0, below c's 1.
    Small s({"R"}, {{"a", 5}, {"b", 9}, {"c", 1}, {"d", QVariant()}}, {dgRow});
    // d has a fact (null stored as 0); hide nothing, sort by value descending.
    TValueSortData &vs = s.grid.ValueSort();
    // The sort key is summary V, function 0 and sub-function 0, the plain sum.
    vs.SettingsIndex = s.v()->SettingsIndex;
    vs.Function = 0;
    vs.SubFunction = 0;
    vs.Direction = TValueSortDirection::Descending;
    s.codes.clear();
    s.grid.ApplySort();
    QCOMPARE(s.codes, QList<int>{4});
    // Members sort by value, 9, 5, 1, 0, while the total keeps its place at the end.
    QCOMPARE(s.rowCaptions(), (QStringList{"b", "a", "c", "d", "Total"}));
    vs.Direction = TValueSortDirection::Ascending;
    s.grid.ApplySort();
    QCOMPARE(s.rowCaptions(), (QStringList{"d", "c", "a", "b", "Total"}));
    vs.Direction = TValueSortDirection::None;
    s.grid.ApplySort();
    QCOMPARE(s.rowCaptions(), (QStringList{"a", "b", "c", "d", "Total"}));
}

void TstGridInfo::moves()
{
    Small s({"R", "C", "P"}, {{"a", "x", "p", 1}}, {dgRow, dgCol, dgPage});
    int before = 0, after = 0;
    s.grid.BeforeMoveDim = [&](int, bool &, int, TDimGroup) { ++before; };
    s.grid.AfterMoveDim = [&](int, int, TDimGroup) { ++after; };
    s.codes.clear();
    // Both moves leave R where it is, so neither calls BeforeMoveDim nor reports an update.
    s.grid.MoveDimension(0, dgRow, 0);   // already there
    s.grid.MoveDimension(0, dgRow, 5);   // capped to the same place
    QCOMPARE(before, 0);
    QVERIFY(s.codes.isEmpty());
    // Page position 0 holds P, dimension 2, which moves to row position 1 under R with one update
    // and one AfterMoveDim call.
    s.grid.MoveDimensionAt(dgPage, 0, dgRow, 1);
    QCOMPARE(s.grid.RowDims(), (std::vector<int>{0, 2}));
    QCOMPARE(s.codes, QList<int>{1});
    QCOMPARE(after, 1);
    // A handler that clears allow refuses the move, so P stays on rows.
    s.grid.BeforeMoveDim = [&](int, bool &allow, int, TDimGroup) { allow = false; };
    s.grid.MoveDimension(2, dgCol, 0);
    QCOMPARE(s.grid.RowDims(), (std::vector<int>{0, 2}));
    // Asking for a position no group holds, such as row position 2 when rows hold two dimensions,
    // gives UnknownDimension.
    QCOMPARE(s.grid.DimensionAt(dgNone, 0), UnknownDimension);
    QCOMPARE(s.grid.DimensionAt(dgRow, 2), UnknownDimension);
    QCOMPARE(s.grid.DimensionFieldName(2), QString("P"));
}

// Two dimensions of 100,000 members on rows and columns would hold ten billion cells: the
// layout is refused before anything is allocated, naming its size and the limit, and the
// grid shows nothing; the next layout that fits is shown again.
void TstGridInfo::layoutPastItsMemory()
{
    // R and C each take the values 0 to 99,999, one row apiece, so each dimension has 100,000
    // members.
    const int n = 100000;
    MemoryRowSource src;
    src.addColumn("R", ftInteger);
    src.addColumn("C", ftInteger);
    src.addColumn("V", ftFloat);
    src.resizeRows(n);
    for (int r = 0; r < n; ++r) {
        src.setInt(r, 0, r);
        src.setInt(r, 1, r);
        src.setDouble(r, 2, 1);
    }
    TPivotCube cube;
    bindQuietly(cube, src);
    cube.SetFieldAsDimension("R", dgRow);
    cube.SetFieldAsDimension("C", dgPage);
    cube.SetFieldAsSummary("V");
    cube.SetActive(true);
    TGridInfo grid;
    grid.SetCube(&cube);
    const int linhas = grid.RowLeafCount();
    // 100,000 member rows plus the total row.
    QVERIFY(linhas > n);
    try {
        // With C on columns the layout would be 100,001 by 100,001, that is 10,000,200,001 cells.
        grid.MoveDimension(1, dgCol, 0);
        QFAIL("no error");
    } catch (const ombrix::Erro &e) {
        // The message is checked only up to the memory figure, which varies; numbers use dots to
        // group thousands.
        QVERIFY2(e.mensagem().startsWith(QStringLiteral("O cubo não pode ser mostrado: o seu leiaute teria 100.001 "
                                                        "linhas por 100.001 colunas (10.000.200.001 células), que "
                                                        "ocupariam ")),
                 qPrintable(e.mensagem()));
        QVERIFY2(e.mensagem().contains(QStringLiteral("mais do que o limite de 1.024 MB")), qPrintable(e.mensagem()));
    }
    // The refused layout leaves the grid empty instead of keeping the old layout.
    QCOMPARE(grid.RowLeafCount(), 0);
    QCOMPARE(grid.ColumnLeafCount(), 0);
    grid.MoveDimension(1, dgPage, 0);
    QCOMPARE(grid.RowLeafCount(), linhas);
    double v = 0;
    // Row 0 is member 0, whose single fact holds 1.
    QVERIFY(grid.GetDataCellValue(0, 0, v));
    QCOMPARE(v, 1.0);
}

void TstGridInfo::limits()
{
    // 33 dimensions, each with one member: 32 active accepted, the 33rd refused.
    QStringList dims;
    QVariantList row;
    QList<TDimGroup> areas;
    // D0 to D31 go on rows and D32 on pages, each with the single member "m".
    for (int i = 0; i < 33; ++i) {
        dims << QString("D%1").arg(i);
        row << "m";
        areas << (i < 32 ? dgRow : dgPage);
    }
    row << 1.0;
    Small s(dims, {row}, areas);
    // Only dimensions placed on rows or columns count as active, so the one on pages is left out.
    QCOMPARE(s.grid.ActiveDims().size(), size_t(32));
    s.codes.clear();
    try {
        s.grid.MoveDimension(32, dgCol, 0);
        QFAIL("no error");
    } catch (const ECubeError &e) {
        QCOMPARE(e.mensagem(), QString("Muitas dimensões definidas. Não pode haver mais de 32 dimensões ativas no grid."));
    }
    QCOMPARE(s.grid.ActiveDims().size(), size_t(32));
    // The refused move closed its bracket: one update, and the next change goes through.
    s.grid.SetWordWrap(true);
    // The refused move still reported its update code 1 and left the grid able to take the
    // word-wrap change, which reports 2.
    QCOMPARE(s.codes, (QList<int>{1, 2}));
    // Capacity: four dimensions of 65,536 members would need (n+1)^4 > 2^63 keys.
    MemoryRowSource src;
    for (int d = 0; d < 4; ++d)
        src.addColumn(QString("K%1").arg(d), ftInteger);
    src.addColumn("V", ftFloat);
    src.resizeRows(65536);
    for (int r = 0; r < 65536; ++r) {
        for (int d = 0; d < 4; ++d)
            src.setInt(r, d, r);
        src.setDouble(r, 4, 1);
    }
    TPivotCube cube;
    bindQuietly(cube, src);
    for (int d = 0; d < 3; ++d)
        cube.SetFieldAsDimension(QString("K%1").arg(d), dgRow);
    cube.SetFieldAsDimension("K3", dgPage);
    cube.SetFieldAsSummary("V");
    cube.SetActive(true);
    TGridInfo grid;
    grid.SetCube(&cube);
    try {
        // Moving K3 from pages onto columns would make four active dimensions and is refused.
        grid.MoveDimension(3, dgCol, 0);
        QFAIL("no error");
    } catch (const ECubeError &e) {
        QCOMPARE(e.mensagem(), QString("Capacidade do cubo muito extensa. Diminua o número de dimensões ativas ou a capacidade de dimensões."));
    }
    // The refusal leaves the cube active and the columns empty.
    QVERIFY(cube.Active());
    QCOMPARE(grid.ColumnDims().size(), size_t(0));
}

void TstGridInfo::hiddenMembers()
{
    Small s({"R"}, {{"a", 1}, {"b", 2}, {"c", 4}}, {dgRow});
    TDimensionState *st = s.grid.DimState(0);
    s.codes.clear();
    // Position 1 is b; hiding it removes b's 2 from the total, leaving 1 + 4 = 5.
    st->SetNodeVisible(st->NodeOfPosition(1), false);
    st->ApplyMemberChange(false);
    QCOMPARE(s.codes, QList<int>{1});
    QCOMPARE(s.rowCaptions(), (QStringList{"a", "c", "Total"}));
    QCOMPARE(s.column(0), (QStringList{"1", "4", "5"}));
    // Grouping a and c: the group's total and "Outros".
    auto g = std::make_unique<TDimMember>();
    g->Group = true;
    g->Caption = "G1";
    st->GroupTree().push_back(std::move(g));
    st->MoveToGroup(st->NodeOfPosition(0), 1);
    st->MoveToGroup(st->NodeOfPosition(2), 1);
    st->ReindexNodes(false);
    st->ApplyMemberChange(true);
    QCOMPARE(s.rowCaptions(), (QStringList{"G1", "Total"}));
    // G1 sums a and c, 1 + 4 = 5, and with b still hidden the total is also 5.
    QCOMPARE(s.column(0), (QStringList{"5", "5"}));
    s.grid.ExpandAll(st);
    QCOMPARE(s.rowCaptions(), (QStringList{"G1/a", "G1/c", "G1/Total", "Total"}));
}

void TstGridInfo::calculatedSummaries()
{
    Small s({"R"}, {{"a", 1}, {"b", 3}}, {dgRow});
    TSummarySettings &set = s.grid.SummarySettings();
    // A calculated summary whose formula quotes V by name; each row gets a second data column with
    // twice its value.
    set.AddCalculated("Dobro", "\"V\"*2");
    QCOMPARE(set.Count(), 2);
    QCOMPARE(s.grid.DataColumnsPerLeaf(), 2);
    // a gives 2, b gives 6 and the total gives 8.
    QCOMPARE(s.column(1), (QStringList{"2", "6", "8"}));
    // Only calculated summaries are removed, so the name of a source summary is ignored.
    set.RemoveCalculated("V");   // a source summary stays
    QCOMPARE(set.Count(), 2);
    // The name is matched without regard to case, so "dobro" removes "Dobro".
    set.RemoveCalculated("dobro");
    QCOMPARE(set.Count(), 1);
    QCOMPARE(s.grid.DataColumnsPerLeaf(), 1);
    // Default formats and visibility.
    const TSummaryInfo *v = s.v();
    QVERIFY(v->Functions[stSum].Sub[0].Visible);
    QVERIFY(!v->Functions[stCount].Visible());
    QCOMPARE(v->Functions[stSum].Sub[0].FormatString, QString("0.00"));
    QCOMPARE(v->Functions[stCount].Sub[0].FormatString, QString("0"));
    QCOMPARE(v->Functions[stSum].Sub[2].FormatString, QString("0"));
    QCOMPARE(v->Functions[stCount].Sub[3].FormatString, QString("0.0\"%\""));
    // An edited copy: a changed item and a new calculated one.
    TSummarySettings copy;
    // The copy holds the single summary left after the removal.
    copy.Assign(set);
    QCOMPARE(copy.Count(), 1);
    copy.Items(0)->Functions[stCount].SetVisible(true);
    TSummaryInfo *added = copy.Add();
    added->FieldName = added->DisplayName = "Metade";
    added->DimensionMapIndex = CalculatedMapIndex;
    // SetFormula trims the surrounding spaces, as the check below shows.
    added->SetFormula("  \"V\"/2 ");
    QCOMPARE(added->Formula(), QString("\"V\"/2"));
    // Applying the copy brings in both the changed count visibility and the new summary, which
    // takes settings index 1.
    QVERIFY(set.ApplyEditedCopy(copy));
    QCOMPARE(set.Count(), 2);
    QVERIFY(set.Items(0)->Functions[stCount].Visible());
    QCOMPARE(set.Items(1)->SettingsIndex, 1);
    TFunctionDefs defs;
    // Eleven functions are built in, the last at index 10.
    QCOMPARE(defs.Count(), 11);
    QCOMPARE(defs.Items(10).DisplayName, QString("Mediana"));
    QVERIFY(defs.Items(10).UserAllowed);
    // Five more additions bring the list to 16 functions; the seventeenth addition throws.
    for (int i = 11; i < 16; ++i)
        defs.Add();
    try {
        defs.Add();
        QFAIL("no error");
    } catch (const XhError &e) {
        QCOMPARE(e.mensagem(), QString("Muitas funções calculadas"));
    }
}

void TstGridInfo::correlation_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<QString>("want");   // at the total row; "-": no value
    // mean x 2.5, mean y 5; sum dx*dy = 11, sum dx^2 = 5, sum dy^2 = 26: r = 11 / sqrt(130)
    QTest::newRow("four members") << QList<double>{1, 2, 3, 4} << QList<double>{2, 4, 5, 9}
                                  << QString::number(11 / std::sqrt(130.0), 'g', 9);
    // y = 8 - 2x exactly, so the correlation is -1.
    QTest::newRow("falling line") << QList<double>{1, 2, 3} << QList<double>{6, 4, 2} << "-1";
    // sum dx*dy = 1, sum dx^2 = 2, sum dy^2 = 2: r = 0.5
    QTest::newRow("three members") << QList<double>{1, 2, 3} << QList<double>{1, 3, 2} << "0.5";
    // y never varies, so the sum of dy^2 is 0 and there is no value.
    QTest::newRow("constant y") << QList<double>{1, 2, 3} << QList<double>{5, 5, 5} << "-";
    // A single pair gives no correlation.
    QTest::newRow("one member") << QList<double>{1} << QList<double>{2} << "-";
}

void TstGridInfo::correlation()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(QString, want);
    MemoryRowSource src;
    src.addColumn("R", ftString);
    src.addColumn("X", ftFloat);
    src.addColumn("Y", ftFloat);
    for (int i = 0; i < x.size(); ++i)
        src.appendRow({QString(QChar(u'a' + i)), x[i], y[i]});
    TPivotCube cube;
    bindQuietly(cube, src);
    cube.SetFieldAsDimension("R", dgRow);
    cube.SetFieldAsSummary("X");
    cube.SetFieldAsSummary("Y");
    cube.SetActive(true);
    TGridInfo grid;
    grid.SetCube(&cube);
    // X and Y take data columns 0 and 1, so the correlation is column 2 of each leaf.
    grid.SummarySettings().AddCalculated("Correlacao", "CORR(\"X\",\"Y\")");
    QCOMPARE(grid.DataColumnsPerLeaf(), 3);
    // Members come first and the grand total is the last row, so its index equals the number of
    // members.
    const int total = grid.RowLeafCount() - 1;
    QCOMPARE(total, int(x.size()));
    double v = 0;
    const QString got = grid.GetDataCellValue(total, 2, v) ? QString::number(v, 'g', 9) : QString("-");
    QCOMPARE(got, want);
    // A single source row per member: no correlation at the members themselves.
    for (int r = 0; r < total; ++r)
        QVERIFY(!grid.GetDataCellValue(r, 2, v));
}

void TstGridInfo::memberCommands()
{
    Small s({"R"}, {{"a", 1}, {"b", 2}, {"c", 4}, {"d", 8}}, {dgRow});
    // Hiding the members after b removes c and d, leaving a total of 1 + 2 = 3.
    s.grid.HideFollowingSiblings(s.rowLabel("b"), false);
    QCOMPARE(s.rowCaptions(), (QStringList{"a", "b", "Total"}));
    QCOMPARE(s.column(0), (QStringList{"1", "2", "3"}));
    TDimensionState *st = s.grid.DimState(0);
    // Every node is made visible again, and the change applied, before the next command.
    for (int i = 0; i < st->NodeCount(); ++i)
        st->SetNodeVisible(i, true);
    st->ApplyMemberChange(false);
    s.grid.HideAllExcept(s.rowLabel("c"), false);
    QCOMPARE(s.rowCaptions(), (QStringList{"c", "Total"}));
    for (int i = 0; i < st->NodeCount(); ++i)
        st->SetNodeVisible(i, true);
    st->ApplyMemberChange(false);
    s.codes.clear();
    // c and d are gathered into a group captioned "Outros", holding 4 + 8 = 12; one update code 8
    // is reported.
    s.grid.GroupFollowingSiblings(s.rowLabel("b"), false, 0);
    QCOMPARE(s.codes, QList<int>{8});
    QCOMPARE(s.rowCaptions(), (QStringList{"a", "b", "Outros", "Total"}));
    QCOMPARE(s.column(0), (QStringList{"1", "2", "12", "15"}));
    s.grid.ExpandAll(st);
    s.grid.MoveLabelToGroup(s.rowLabel("c"), 0);   // already in a group: nothing
    QCOMPARE(s.rowCaptions(), (QStringList{"a", "b", "Outros/c", "Outros/d", "Outros/Total", "Total"}));
    // a is moved into the same group and placed after d.
    s.grid.MoveLabelToGroup(s.rowLabel("a"), 0);
    s.grid.ExpandAll(st);
    QCOMPARE(s.rowCaptions(), (QStringList{"b", "Outros/c", "Outros/d", "Outros/a", "Outros/Total", "Total"}));
    // The colour range of the values down the top level.
    s.grid.BuildColourRange(0, 0);
    QCOMPARE(s.grid.ColourRange().Min, 2.0);
    QCOMPARE(s.grid.ColourRange().Max, 13.0);
    // Row 0 is b and gets index 0; row 1 is c inside the group and gets -1.
    QCOMPARE(s.grid.ColourRangeIndex(0, 0), 0);
    QCOMPARE(s.grid.ColourRangeIndex(1, 0), -1);
}

void TstGridInfo::parentMemberFactsAndMedianAfterVariance()
{
    // Lookup hierarchy 10 > 20, 10 > 30; facts on 20, 30 and on the parent 10 itself.
    MemoryRowSource lookup;
    lookup.addColumn("ID", ftInteger);
    lookup.addColumn("NOME", ftString);
    lookup.addColumn("PAI", ftInteger);
    lookup.appendRow({10, "Dez", QVariant()});
    lookup.appendRow({20, "Vinte", 10});
    lookup.appendRow({30, "Trinta", 10});
    MemoryRowSource src;
    src.addColumn("K", ftInteger);
    src.addColumn("V", ftFloat);
    // Vinte holds 1, 2 and 3, Trinta holds 10, and one fact of 100 sits on Dez itself.
    for (const auto &r : QList<QVariantList>{{20, 1.0}, {20, 2.0}, {30, 10.0}, {10, 100.0}, {20, 3.0}})
        src.appendRow(r);
    TPivotCube cube;
    bindQuietly(cube, src);
    TDimSum *k = cube.SetFieldAsDimension("K", dgRow);
    k->SetLookupDataSet(&lookup);
    k->ID_Field = "ID";
    k->ParentID_Field = "PAI";
    k->SetDefaultAttribute("NOME");
    cube.SetFieldAsSummary("V");
    cube.SetActive(true);
    TGridInfo grid;
    grid.SetCube(&cube);
    TSummaryInfo *v = grid.SummarySettings().FindByFieldName("V");
    v->Functions[stCount].SetVisible(true);
    v->Functions[stVariance].SetVisible(true);
    grid.SummariesChanged(false);
    grid.ExpandAll(grid.DimState(0));
    QStringList rows;
    for (int r = 0; r < grid.RowLeafCount(); ++r) {
        QStringList parts;
        for (const TLabelNode *l = grid.RowLeaf(r); l; l = l->Parent)
            parts.prepend(grid.LabelCaption(l));
        rows << parts.join("/");
    }
    // After expanding, the leaves are the two children, Dez's total and the grand total.
    QCOMPARE(rows, (QStringList{"Dez/Vinte", "Dez/Trinta", "Dez/Total", "Total"}));
    double sum = 0, count = 0, var = 0;
    QVERIFY(grid.GetDataCellValue(2, 0, sum));
    QVERIFY(grid.GetDataCellValue(2, 1, count));
    // Dez's total is 1 + 2 + 3 + 10 = 16 over four facts.
    QCOMPARE(sum, 16.0);     // the fact on Dez itself is counted nowhere
    QCOMPARE(count, 4.0);
    QVERIFY(grid.GetDataCellValue(2, 2, var));
    // The mean is 4; the squared deviations 9 + 4 + 1 + 36 = 50, divided by 3.
    QVERIFY(std::fabs(var - 50.0 / 3) < 1e-12);   // 1, 2, 3, 10
    // The median asked after the variance uses the values in order.
    v->Functions[stMedian].SetVisible(true);
    grid.SummariesChanged(false);
    double median = 0;
    QVERIFY(grid.GetDataCellValue(2, 3, median));
    // The median of 1, 2, 3 and 10 is (2 + 3) / 2; Vinte alone, 1, 2 and 3, gives 2.
    QCOMPARE(median, 2.5);
    QVERIFY(grid.GetDataCellValue(0, 3, median));
    QCOMPARE(median, 2.0);
}

void TstGridInfo::pageStatesAndFactCellsFollowChanges_data()
{
    // The page dimension P is first read by the step; the median needs the cell of every fact.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("sums");
    QTest::addColumn<QStringList>("medians");
    // a holds 1, 3 and 10, b holds 2, 20 and 40; the total median of 1, 2, 3, 10, 20, 40 is (3 +
    // 10) / 2 = 6.5.
    QTest::newRow("untouched") << "" << QStringList{"a", "b", "Total"} << QStringList{"14", "62", "76"}
                               << QStringList{"3", "20", "6.5"};
    // Hiding y leaves a with 1 and 3 and b with 2, so the sums are 4, 2, 6 and every median is 2.
    QTest::newRow("page member hidden") << "hide" << QStringList{"a", "b", "Total"} << QStringList{"4", "2", "6"}
                                        << QStringList{"2", "2", "2"};
    // Under each member of R, P shows x and y: a/y is 10 and b/y is 20 + 40 = 60, with median 30.
    QTest::newRow("page to rows") << "rows" << QStringList{"a/x", "a/y", "a/Total", "b/x", "b/y", "b/Total", "Total"}
                                  << QStringList{"4", "10", "14", "2", "60", "62", "76"}
                                  << QStringList{"2", "10", "3", "2", "30", "20", "6.5"};
    // With y hidden, only x remains under a and b, so each total repeats its x row.
    QTest::newRow("hidden, then to rows") << "hide rows" << QStringList{"a/x", "a/Total", "b/x", "b/Total", "Total"}
                                          << QStringList{"4", "4", "2", "2", "6"} << QStringList{"2", "2", "2", "2", "2"};
}

void TstGridInfo::pageStatesAndFactCellsFollowChanges()
{
    QFETCH(QString, step);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, sums);
    QFETCH(QStringList, medians);
    // R on rows and P on pages; the step string names which changes to make.
    Small s({"R", "P"}, {{"a", "x", 1}, {"a", "x", 3}, {"a", "y", 10}, {"b", "x", 2}, {"b", "y", 20}, {"b", "y", 40}},
            {dgRow, dgPage});
    // V's sum is data column 0 and its median column 1.
    s.v()->Functions[stMedian].SetVisible(true);
    s.grid.SummariesChanged(false);
    // Medians before the change: the facts' cells of the layout before it must not linger.
    QCOMPARE(s.column(1), (QStringList{"3", "20", "6.5"}));
    TDimensionState *p = s.grid.DimState(1);
    // Position 1 of P is y.
    if (step.contains("hide")) {
        p->SetNodeVisible(p->NodeOfPosition(1), false);   // y
        p->ApplyMemberChange(false);
    }
    if (step.contains("rows")) {
        // P goes to row position 1, under R, and R is expanded so P's members show.
        s.grid.MoveDimension(1, dgRow, 1);
        s.grid.ExpandAll(s.grid.DimState(0));
    }
    QCOMPARE(s.rowCaptions(), rows);
    QCOMPARE(s.column(0), sums);
    QCOMPARE(s.column(1), medians);
}

void TstGridInfo::namedViews()
{
    // a has facts under p and q; b only under p; c only under q.
    Small s({"R", "C", "P"},
            {{"a", "x", "p", 1}, {"a", "y", "q", 2}, {"b", "x", "p", 4}, {"c", "y", "q", 8}},
            {dgRow, dgCol, dgPage});
    s.grid.SummarySettings().AddCalculated("Dobro", "\"V\"*2");
    // After this move, position 2 of R is c, which is hidden below.
    s.grid.MoveDimension(2, dgRow, 1);   // P below R
    s.grid.ExpandNode(s.rowLabel("a"), false, false);
    TDimensionState *r = s.grid.DimState(0);
    r->SetNodeVisible(r->NodeOfPosition(2), false);
    r->ApplyMemberChange(false);
    const QStringList rows = s.rowCaptions();
    QStringList values;
    for (int i = 0; i < s.grid.RowLeafCount(); ++i)
        values << s.row(i).join(";");
    QCOMPARE(rows, (QStringList{"a/p", "a/q", "a/Total", "b", "Total"}));
    // The view records the summaries, the placement of the dimensions, the expansions and the
    // hidden members, as the checks after selecting it again show.
    s.grid.SavePivotState("Vendas");
    QCOMPARE(s.grid.CurrentPivotState(), QString("Vendas"));
    // Change everything, then apply the view again.
    s.grid.SummarySettings().RemoveCalculated("Dobro");
    s.grid.MoveDimension(2, dgPage, 0);
    s.grid.MoveDimension(1, dgRow, 0);
    r->SetNodeVisible(r->NodeOfPosition(2), true);
    r->ApplyMemberChange(false);
    QVERIFY(s.rowCaptions() != rows);
    // An empty name selects no view and clears the current name.
    s.grid.SelectPivotState("");
    QCOMPARE(s.grid.CurrentPivotState(), QString());
    s.codes.clear();
    // The name is matched without regard to case, and the current name takes the stored spelling;
    // selecting the view reports update code 6 among others.
    s.grid.SelectPivotState("vendas");
    QCOMPARE(s.grid.CurrentPivotState(), QString("Vendas"));
    QVERIFY(s.codes.contains(6));
    QCOMPARE(s.rowCaptions(), rows);
    QStringList again;
    for (int i = 0; i < s.grid.RowLeafCount(); ++i)
        again << s.row(i).join(";");
    QCOMPARE(again, values);
    // The calculated summary removed above comes back with the view.
    QVERIFY(s.grid.SummarySettings().FindByFieldName("Dobro"));
    // The current name in another case does nothing; saving under it keeps the stored spelling.
    s.codes.clear();
    // Selecting the view already current does nothing and reports no update.
    s.grid.SelectPivotState("VENDAS");
    QVERIFY(s.codes.isEmpty());
    s.grid.SavePivotState("VENDAS");
    QCOMPARE(s.grid.PivotStates().Count(), 1);
    QCOMPARE(s.grid.CurrentPivotState(), QString("Vendas"));
    // Deleting the current view clears the name and leaves the layout.
    QString deleted;
    s.grid.OnPivotStateDeleted = [&](TGridInfo &, const QString &n) { deleted = n; };
    // The handler receives the name as passed to DeletePivotState, not the stored spelling.
    s.grid.DeletePivotState("vendas");
    QCOMPARE(deleted, QString("vendas"));
    QCOMPARE(s.grid.CurrentPivotState(), QString());
    QCOMPARE(s.rowCaptions(), rows);
    // An unknown name leaves no view selected.
    s.grid.SelectPivotState("Desconhecida");
    QCOMPARE(s.grid.CurrentPivotState(), QString());
}

void TstGridInfo::cubeGoesFirst()
{
    auto cube = std::make_unique<TPivotCube>();
    MemoryRowSource src;
    src.addColumn("R", ftString);
    src.addColumn("V", ftFloat);
    src.appendRow({"a", 1.0});
    // The cube is bound directly, with the dimension map synced by hand, before the fields are
    // chosen.
    cube->SetDataSet(&src);
    cube->SyncDimensionMap();
    cube->SetFieldAsDimension("R", dgRow);
    cube->SetFieldAsSummary("V");
    cube->SetActive(true);
    TGridInfo grid;
    grid.SetCube(cube.get());
    // Member a plus the total.
    QCOMPARE(grid.RowLeafCount(), 2);
    // Destroying the cube clears the grid's pointer to it and empties the layout.
    cube.reset();   // the model forgets it
    QVERIFY(!grid.Cube());
    QCOMPARE(grid.RowLeafCount(), 0);
}

// Nenhum throws nothing, NoExterno throws in the outer bracket and NoInterno in the inner one.
enum class Lancamento { Nenhum, NoExterno, NoInterno };

void TstGridInfo::updateGuard_data()
{
    QTest::addColumn<int>("lancamento");
    QTest::newRow("nested, no error") << int(Lancamento::Nenhum);
    QTest::newRow("error in the outer scope") << int(Lancamento::NoExterno);
    QTest::newRow("error in the nested scope") << int(Lancamento::NoInterno);
}

void TstGridInfo::updateGuard()
{
    QFETCH(int, lancamento);
    // Both dimensions are on rows with only R shown, so a's label can be expanded into S.
    Small s({"R", "S"}, {{"a", "x", 1}, {"b", "y", 2}}, {dgRow, dgRow});
    const QStringList captions = s.rowCaptions();
    TLabelNode *a = s.rowLabel("a");
    QVERIFY(a);
    s.codes.clear();
    bool reachedCaller = false;
    try {
        // Guards nest: only the outermost one sends an update when it closes, carrying its own
        // code, even when an exception unwinds them.
        TUpdateGuard outer(s.grid, TUpdateCode::ExpandAll);
        {
            TUpdateGuard inner(s.grid, TUpdateCode::WordWrap);
            // ExpandNode opens its own bracket inside the two guards, so it reports nothing by
            // itself.
            s.grid.ExpandNode(a, false, false);   // its own bracket nests too
            if (lancamento == int(Lancamento::NoInterno))
                throw std::runtime_error("falha");
        }
        QVERIFY(s.codes.isEmpty());   // nothing goes out before the outermost bracket closes
        if (lancamento == int(Lancamento::NoExterno))
            throw std::runtime_error("falha");
    } catch (const std::runtime_error &) {
        reachedCaller = true;
    }
    QCOMPARE(reachedCaller, lancamento != int(Lancamento::Nenhum));
    // One update message, with the outermost code; the expansion was laid out.
    QCOMPARE(s.codes, QList<int>{7});
    QVERIFY(a->ExpandedNext);
    QVERIFY(s.rowCaptions() != captions);
    // The grid is updatable again: the next bracket does its work at once.
    s.grid.CollapseNode(a, false);
    QCOMPARE(s.codes, (QList<int>{7, 3}));
    QCOMPARE(s.rowCaptions(), captions);
}

// Runs the test cases with a console application object, without a GUI.
QTEST_GUILESS_MAIN(TstGridInfo)
#include "tst_gridinfo.moc"
