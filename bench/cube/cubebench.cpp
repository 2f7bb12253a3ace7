// Times the cube engine on deterministic generated rows and prints a table
// that a later run can compare. Usage:
//   cubebench [--rows N] [--dims D] [--sums S] [--seed X] [--csv FILE] [--wide-csv FILE] [--quick] [--repeat N] [--no-dataset]
//             [--wide-only]   (only B7, the text dimension of many members: for profiling it alone)
//             [--g3-only]     (only the build and G3, group by all 8 dimensions: for larger row counts)
//             [--build-only]  (only the builds B1 and B1d: for profiling the reading of a dataset)
//             [--pivot-only]  (only the build B1 and the pivot B2, N times: for profiling the layout)
// Times are wall-clock on one core; builds report the best of N runs (default 3). The
// last column is the processor time of the step, which a busy machine moves less.
#include "bench/cube/cubegen.h"
#include "bench/figuras.h"
#include "cube/xhcells.h"
#include "cube/xhdatasetsource.h"
#include "platform/dataset/dataset.h"
#include "cube/xhgridinfo.h"
#include "cube/xhpivotcube.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>

using namespace ombrix::cube;
using namespace ombrix::cube::bench;

namespace {

// Returns a /proc/self/status figure, given in kB, as MB. The line "VmRSS:   204800 kB" loses its
// key, is trimmed, and its first word 204800 / 1024 gives 200.0. The result is 0 when the file
// cannot be opened or the key is absent.
double procStatusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Clears the high-water mark read later as VmHWM, so each step's peak is its own. If the file
// cannot be opened, the peak stays that of the whole process so far.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// One line of the printed table. engineMb is the RSS growth across the step, peakMb the VmHWM
// after it, and cpuMs stays 0 unless set.
struct Row {
    QString id, what;
    qint64 rows;
    double ms, engineMb, peakMb, cpuMs = 0;
};

// Wall-clock and processor time of this thread since start.
struct Clock {
    QElapsedTimer wall;
    double cpu0 = 0;
    // Processor time of the calling thread only, in ms, so time spent in other threads is not
    // counted.
    static double cpuNow()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }
    Clock()
    {
        cpu0 = cpuNow();
        wall.start();
    }
    double ms() const { return wall.nsecsElapsed() / 1e6; }
    double cpuMs() const { return cpuNow() - cpu0; }
};
// Rows are printed in the order the steps pushed them.
std::vector<Row> table;

void print()
{
    // Rows per second are rows / (ms / 1000): 1,000,000 rows in 250 ms give 4,000,000, and a time
    // of 0 prints 0. stdout is flushed so the table appears even when output is piped.
    std::printf("\n| id | what | rows | ms | rows/s | engine MB | peak RSS MB | cpu ms |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Row &r : table)
        std::printf("| %s | %s | %lld | %.1f | %.0f | %.1f | %.1f | %.1f |\n", qPrintable(r.id), qPrintable(r.what),
                    r.rows, r.ms, r.ms > 0 ? r.rows / (r.ms / 1000.0) : 0.0, r.engineMb, r.peakMb, r.cpuMs);
    std::fflush(stdout);
}

// The options are set, the dataset attached and the dimension map synced before fields are
// assigned by name. Every dimension starts in the row group; timePivot moves them later. The cube
// is given the source's address, and main destroys each cube before its source.
std::unique_ptr<TPivotCube> makeCube(RowSource &src, const GenOptions &o)
{
    auto cube = std::make_unique<TPivotCube>();
    TPivotCubeOptions opt;
    opt.ShowProgressBar = false;
    opt.LookupHasntTheValue = lvIgnoreSumValue;
    cube->SetOptions(opt);
    cube->SetDataSet(&src);
    cube->SyncDimensionMap();
    for (const QString &d : dimensionNames(o))
        cube->SetFieldAsDimension(d, dgRow);
    for (const QString &s : summaryNames(o))
        cube->SetFieldAsSummary(s);
    return cube;
}

// Set by --repeat; a value below 1 counts as 1 wherever it is used.
int repeats = 3;
bool pivotOnly = false;

// Builds `repeats` times and records the best time (the figures of a shared
// machine vary); memory is that of the first build. Returns the last cube.
std::unique_ptr<TPivotCube> timeBuild(const QString &id, const GenOptions &o, RowSource &src)
{
    // The previous cube is freed before the next is built, so two cubes never hold memory at once.
    // RSS is read after makeCube, so engineMb is only SetActive's growth, taken from the first
    // build. Times are minima: 120, 95 and 101 ms record 95.
    std::unique_ptr<TPivotCube> cube;
    double best = 0, bestCpu = 0, engineMb = 0, peakMb = 0;
    for (int rep = 0; rep < std::max(1, repeats); ++rep) {
        cube.reset();
        cube = makeCube(src, o);
        resetPeak();
        const double before = procStatusMb("VmRSS:");
        const Clock t;
        cube->SetActive(true);
        const double ms = t.ms(), cpu = t.cpuMs();
        if (rep == 0) {
            engineMb = procStatusMb("VmRSS:") - before;
            peakMb = procStatusMb("VmHWM:");
        }
        best = rep == 0 ? ms : std::min(best, ms);
        bestCpu = rep == 0 ? cpu : std::min(bestCpu, cpu);
    }
    table.push_back({id, QStringLiteral("build %1 dims x %2 sums%3 (best of %4)").arg(cube->DimensionCount())
                             .arg(cube->SummaryCount()).arg(o.wide ? QStringLiteral(", 262144 text members") : QString())
                             .arg(std::max(1, repeats)),
                     src.rowCount(), best, engineMb, peakMb, bestCpu});
    return cube;
}

void timeGroup(const QString &id, TPivotCube &cube, const std::vector<int> &dims)
{
    // Multipliers are built from the last dimension backwards, each dimension taking MemberCount+1
    // slots. For dims {2,3,0} with 12, 50 and 1000 members: dimension 0 gets 1, dimension 3 gets
    // 1001, and dimension 2 gets 1001×51 = 51051. Inserting at the front keeps the order of dims.
    std::vector<TCellDimension> cd;
    std::uint64_t mult = 1;
    for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
        cd.insert(cd.begin(), TCellDimension{*it, mult, nullptr});
        mult *= std::uint64_t(cube.Dimensions(*it)->MemberCount() + 1);
    }
    // Like the builds: the best of `repeats` runs, memory that of the first.
    double best = 0, bestCpu = 0, engineMb = 0, peakMb = 0;
    int cellCount = 0;
    for (int rep = 0; rep < std::max(1, repeats); ++rep) {
        resetPeak();
        const double before = procStatusMb("VmRSS:");
        const Clock t;
        // The cell set is rebuilt on each run; its count and memory come from the first.
        const TCellSet cells = AggregateFacts(*cube.FactTable(), cd);
        const double ms = t.ms(), cpu = t.cpuMs();
        if (rep == 0) {
            engineMb = procStatusMb("VmRSS:") - before;
            peakMb = procStatusMb("VmHWM:");
            cellCount = cells.Count();
        }
        best = rep == 0 ? ms : std::min(best, ms);
        bestCpu = rep == 0 ? cpu : std::min(bestCpu, cpu);
    }
    QStringList names;
    for (int d : dims)
        names << cube.Dimensions(d)->FieldName;
    // The row count is the fact table's Count, not the number of source rows.
    table.push_back({id, QStringLiteral("group by %1 (%2 cells, best of %3)").arg(names.join(QLatin1Char(','))).arg(cellCount)
                             .arg(std::max(1, repeats)),
                     cube.FactTable()->Count(), best, engineMb, peakMb, bestCpu});
}

// Times one step of the layout model.
void timeStep(const QString &id, const QString &what, qint64 rows, const std::function<void()> &step)
{
    resetPeak();
    const double before = procStatusMb("VmRSS:");
    const Clock t;
    step();
    const double ms = t.ms(), cpu = t.cpuMs();
    table.push_back({id, what, rows, ms, procStatusMb("VmRSS:") - before, procStatusMb("VmHWM:"), cpu});
}

void timePivot(TPivotCube &cube)
{
    const qint64 n = cube.FactTable()->Count();
    TGridInfo grid;
    // Rows state, product; columns month; the others on pages.
    for (int d = 0; d < cube.DimensionCount(); ++d) {
        TDimSum *item = cube.DimensionMap().Items(cube.Dimensions(d)->MapIndex);
        const QString f = item->BaseFieldName;
        item->DimGroup = f == QLatin1String("state") || f == QLatin1String("product") ? dgRow
                       : f == QLatin1String("month") ? dgCol : dgPage;
    }
    // The cube is switched off and on again after the group change, outside the timing.
    cube.SetActive(false);
    cube.SetActive(true);
    // Only with --pivot-only: repeats−1 extra SetCube runs on fresh grids come before the final
    // one, so --repeat 3 records three B2 rows.
    for (int rep = 1; pivotOnly && rep < repeats; ++rep) {
        TGridInfo once;
        timeStep(QStringLiteral("B2"), QStringLiteral("pivot again (run %1)").arg(rep), n, [&] { once.SetCube(&cube); });
    }
    timeStep(QStringLiteral("B2"), QStringLiteral("pivot rows state,product cols month, %1 sums").arg(cube.SummaryCount()), n,
             [&] { grid.SetCube(&cube); });
    if (pivotOnly)
        return;
    std::printf("B2: %d row leaves x %d data columns\n", grid.RowLeafCount(), grid.DataColumnCount());
    timeStep(QStringLiteral("B2x"), QStringLiteral("expand state fully"), n,
             [&] { grid.ExpandAll(grid.DimStates().FindByName(QStringLiteral("state"))); });
    std::printf("B2x: %d row leaves x %d data columns\n", grid.RowLeafCount(), grid.DataColumnCount());
    // The steps below change the same grid one after another. Each one is measured on the expanded
    // grid with the summaries of the steps before it, so reordering them changes the figures.
    TSummaryInfo *s0 = grid.SummarySettings().FindByFieldName(QStringLiteral("S0"));
    timeStep(QStringLiteral("B4"), QStringLiteral("+ variance and median of S0 (expanded)"), n, [&] {
        s0->Functions[stVariance].Sub[0].Visible = true;
        s0->Functions[stMedian].Sub[0].Visible = true;
        grid.SummariesChanged(false);
    });
    timeStep(QStringLiteral("B5"), QStringLiteral("+ formula \"S0\"/\"S1\" (expanded)"), n, [&] {
        grid.SummarySettings().AddCalculated(QStringLiteral("Razao"), QStringLiteral("\"S0\"/\"S1\""));
    });
    timeStep(QStringLiteral("B6"), QStringLiteral("+ rank by column, % by row of S0 (expanded)"), n, [&] {
        s0->Functions[stSum].Sub[2].Visible = true;
        s0->Functions[stSum].Sub[3].Visible = true;
        grid.SummariesChanged(false);
    });
    // Hides nodes 0, 2, 4, …, so 4 of 7 are hidden. Without a customer dimension the step does
    // nothing but is still recorded.
    timeStep(QStringLiteral("B3"), QStringLiteral("page filter: hide half of customer"), n, [&] {
        TDimensionState *st = grid.DimStates().FindByName(QStringLiteral("customer"));
        if (!st)
            return;
        for (int i = 0; i < st->NodeCount(); i += 2)
            st->SetNodeVisible(i, false);
        st->ApplyMemberChange(true);
    });
    std::printf("B3: %d row leaves x %d data columns\n", grid.RowLeafCount(), grid.DataColumnCount());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    GenOptions o;
    QString csv, wideCsv;
    bool quick = false, viaDataset = true, wideOnly = false, g3Only = false, buildOnly = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        // A flag given last with no value reads as an empty string, so --rows at the end sets 0
        // rows.
        auto next = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--rows")) o.rows = next().toLongLong();
        else if (a == QLatin1String("--dims")) o.dims = next().toInt();
        else if (a == QLatin1String("--sums")) o.sums = next().toInt();
        else if (a == QLatin1String("--seed")) o.seed = next().toULongLong();
        else if (a == QLatin1String("--csv")) csv = next();
        else if (a == QLatin1String("--wide-csv")) wideCsv = next();
        else if (a == QLatin1String("--quick")) quick = true;
        else if (a == QLatin1String("--repeat")) repeats = next().toInt();
        else if (a == QLatin1String("--no-dataset")) viaDataset = false;
        else if (a == QLatin1String("--wide-only")) wideOnly = true;
        else if (a == QLatin1String("--g3-only")) g3Only = true, viaDataset = false;
        else if (a == QLatin1String("--build-only")) buildOnly = true;
        else if (a == QLatin1String("--pivot-only")) pivotOnly = true, viaDataset = false;
        else {
            std::fprintf(stderr, "usage: cubebench [--rows N] [--dims D] [--sums S] [--seed X] "
                                 "[--csv FILE] [--wide-csv FILE] [--quick] [--repeat N] [--no-dataset] [--wide-only] [--g3-only] [--build-only] "
                                 "[--pivot-only]\n");
            return 2;
        }
    }
    // --quick caps the rows at 100,000 but never raises them.
    if (quick)
        o.rows = std::min<qint64>(o.rows, 100000);
    std::printf("cubebench: rows %lld, dims %d, sums %d, seed %llu\n", o.rows, o.dims, o.sums,
                (unsigned long long)o.seed);

    // --wide-only skips generating the main rows and writing their CSV; only B7 runs.
    auto rows = wideOnly ? std::make_unique<MemoryRowSource>() : generateRows(o);
    if (!wideOnly && !csv.isEmpty() && !writeCsv(*rows, csv))
        std::fprintf(stderr, "could not write %s\n", qPrintable(csv));
    // The memory baseline with the source rows loaded, before any cube is built.
    std::printf("source rows in memory: %.1f MB RSS\n", procStatusMb("VmRSS:"));
    if (!wideOnly) {
        auto cube = timeBuild(QStringLiteral("B1"), o, *rows);
        if (!g3Only && !buildOnly && !pivotOnly) {
            timeGroup(QStringLiteral("G1"), *cube, {2, 3, 0});
            timeGroup(QStringLiteral("G2"), *cube, {0});
        }
        // G3 needs at least 8 dimensions and still runs under --g3-only. The layout needs at least
        // 5 and still runs under --pivot-only.
        if (cube->DimensionCount() >= 8 && !buildOnly && !pivotOnly)
            timeGroup(QStringLiteral("G3"), *cube, {0, 1, 2, 3, 4, 5, 6, 7});
        if (cube->DimensionCount() >= 5 && !g3Only && !buildOnly)
            timePivot(*cube);
    }
    if (viaDataset && !wideOnly) {
        auto ds = toDataset(*rows);
        DatasetRowSource dsrc(*ds);
        // The generated rows are freed once the dataset holds a copy, so only the dataset is in
        // memory while B1d is measured. The B1 cube was already destroyed at the end of the block
        // above.
        rows.reset();
        auto cube = timeBuild(QStringLiteral("B1d"), o, dsrc);
        table.back().what += QStringLiteral(", from a dataset");
        // B1d's best time is compared with B1's, with a limit of 2.
        const auto b1 = std::find_if(table.begin(), table.end(), [](const Row &r) { return r.id == u"B1"; });
        if (b1 != table.end()) {
            const QByteArray figura = QStringLiteral("cubo %1 dims × %2 somas, %3 linhas: do dataset (B1d) vs das colunas (B1)")
                                          .arg(o.dims).arg(o.sums).arg(o.rows).toUtf8();
            ombrix::bench::cabecalhoComparacao();
            ombrix::bench::comparacao(figura.constData(), table.back().ms, b1->ms, "ms", 2, "≤ 2×");
        }
    }
    rows.reset();
    // The partial modes print the table and exit with 0, without B7 and whatever the comparison
    // showed.
    if (g3Only || buildOnly || pivotOnly) {
        print();
        return 0;
    }

    // B7 reuses the row count and seed with the wide text dimension and a single summary. Its cube
    // is discarded as soon as it is timed.
    GenOptions w = o;
    w.wide = true;
    w.sums = 1;
    auto wide = generateRows(w);
    if (!wideCsv.isEmpty() && !writeCsv(*wide, wideCsv))
        std::fprintf(stderr, "could not write %s\n", qPrintable(wideCsv));
    timeBuild(QStringLiteral("B7"), w, *wide);
    print();
    return 0;
}
