// Loads a CSV, builds a cube and prints a pivot as text.
//   cubecli FILE.csv --rows A,B --cols C --sums X,Y [--functions 0,5,10]
//           [--subs 0,1] [--expand A] [--formula "Name=expr"] [--limit N]
// Numbers in the CSV use "." as decimal point; empty fields are nulls.
#include "cube/xhgridinfo.h"
#include "cube/xhpivotcube.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

using namespace ombrix::cube;

namespace {

std::unique_ptr<MemoryRowSource> loadCsv(const QString &path, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = f.errorString();
        return nullptr;
    }
    QTextStream in(&f);
    const QStringList header = in.readLine().split(QLatin1Char(','));
    std::vector<QStringList> rows;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty())
            rows.push_back(line.split(QLatin1Char(',')));
    }
    auto src = std::make_unique<MemoryRowSource>();
    std::vector<TFieldType> types;
    for (int c = 0; c < header.size(); ++c) {
        bool allInt = true, allNum = true;
        for (const QStringList &r : rows) {
            const QString v = c < r.size() ? r[c] : QString();
            if (v.isEmpty())
                continue;
            bool ok = false;
            v.toLongLong(&ok);
            allInt = allInt && ok;
            v.toDouble(&ok);
            allNum = allNum && ok;
        }
        types.push_back(allInt ? ftInteger : allNum ? ftFloat : ftString);
        src->addColumn(header[c].trimmed(), types.back());
    }
    src->resizeRows(qint64(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < header.size(); ++c) {
            const QString v = c < rows[r].size() ? rows[r][c] : QString();
            if (v.isEmpty())
                src->setNull(qint64(r), c);
            else if (types[size_t(c)] == ftInteger)
                src->setInt(qint64(r), c, v.toLongLong());
            else if (types[size_t(c)] == ftFloat)
                src->setDouble(qint64(r), c, v.toDouble());
            else
                src->setText(qint64(r), c, v);
        }
    return src;
}

QString pathCaption(const TGridInfo &g, const TLabelNode *leaf)
{
    if (!leaf)
        return QStringLiteral("(todos)");
    QStringList parts;
    for (const TLabelNode *l = leaf; l; l = l->Parent)
        parts.prepend(g.LabelCaption(l));
    return parts.join(QStringLiteral(" / "));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: cubecli FILE.csv --rows A,B --cols C --sums X,Y [--functions 0,5] "
                             "[--subs 0,1] [--expand A] [--formula \"Nome=expr\"] [--limit N]\n");
        return 2;
    }
    QStringList rowDims, colDims, sums, expand, formulas;
    QList<int> functions{0}, subs{0};
    int limit = 60;
    for (int i = 2; i < args.size(); ++i) {
        auto next = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        auto ints = [](const QString &s) {
            QList<int> out;
            for (const QString &p : s.split(QLatin1Char(','), Qt::SkipEmptyParts))
                out << p.toInt();
            return out;
        };
        const QString a = args[i];
        if (a == QLatin1String("--rows")) rowDims = next().split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--cols")) colDims = next().split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--sums")) sums = next().split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--functions")) functions = ints(next());
        else if (a == QLatin1String("--subs")) subs = ints(next());
        else if (a == QLatin1String("--expand")) expand << next();
        else if (a == QLatin1String("--formula")) formulas << next();
        else if (a == QLatin1String("--limit")) limit = next().toInt();
    }
    QString error;
    auto src = loadCsv(args[1], error);
    if (!src) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TPivotCube cube;
    TPivotCubeOptions o;
    o.ShowProgressBar = false;
    cube.SetOptions(o);
    cube.SetDataSet(src.get());
    TGridInfo grid;
    try {
        cube.SyncDimensionMap();
        for (const QString &d : rowDims)
            cube.SetFieldAsDimension(d, dgRow);
        for (const QString &d : colDims)
            cube.SetFieldAsDimension(d, dgCol);
        for (const QString &s : sums)
            cube.SetFieldAsSummary(s);
        cube.SetActive(true);
        grid.SetCube(&cube);
        for (int i = 0; i < grid.SummarySettings().Count(); ++i) {
            TSummaryInfo *item = grid.SummarySettings().Items(i);
            item->SetVisible(false);
            for (int f : functions)
                for (int s : subs)
                    item->Functions[size_t(f)].Sub[size_t(s)].Visible = true;
        }
        for (const QString &f : formulas) {
            const int eq = int(f.indexOf(QLatin1Char('=')));
            grid.SummarySettings().AddCalculated(f.left(eq), f.mid(eq + 1));
        }
        grid.SummariesChanged(false);
        for (const QString &e : expand)
            if (TDimensionState *st = grid.DimStates().FindByName(e))
                grid.ExpandAll(st);
    } catch (const ombrix::Erro &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensagem()));
        return 1;
    }
    QTextStream out(stdout);
    // Column headers: one line per data column.
    const int per = grid.DataColumnsPerLeaf();
    QStringList heads;
    for (int c = 0; c < grid.DataColumnCount() && per > 0; ++c) {
        int si = 0, sub = 0, fn = 0;
        grid.GetColumnSummary(c, si, sub, fn);
        const TSummaryInfo *item = grid.SummarySettings().FindBySettingsIndex(si);
        heads << QStringLiteral("%1 | %2 %3 %4").arg(pathCaption(grid, grid.DataColumnLeaf(c)),
                                                     item ? item->DisplayName : QString(),
                                                     FunctionName(TFunction(fn)), SubFunctionName(sub));
    }
    out << "colunas:\n";
    for (int c = 0; c < heads.size(); ++c)
        out << "  [" << c << "] " << heads[c] << '\n';
    out << "linhas: " << grid.RowLeafCount() << '\n';
    for (int r = 0; r < grid.RowLeafCount() && r < limit; ++r) {
        out << pathCaption(grid, grid.RowLeaf(r)).leftJustified(36);
        for (int c = 0; c < grid.DataColumnCount() && c < 8; ++c) {
            double v = 0;
            out << (grid.GetDataCellValue(r, c, v) ? QString::number(v, 'f', 2) : QString()).rightJustified(14);
        }
        out << '\n';
    }
    return 0;
}
