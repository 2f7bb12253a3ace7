/*
 * Generates seeded synthetic fact rows for cube benchmarks and writes them out as CSV or as a
 * Dataset. Up to eight dimensions come from a fixed pool, each member drawn with a Zipf-like skew
 * from a splitmix64 generator, so one seed always yields the same rows; float summaries S0, S1 and
 * so on follow. A wide mode instead has a single text dimension with up to 262144 members.
 * writeCsv emits the header-plus-comma format that cubecli reads, with empty fields for nulls, and
 * toDataset copies the rows column by column into a Dataset. dimensionNames and summaryNames
 * return the column names generateRows creates for the same options.
 */
#include "bench/cube/cubegen.h"

#include "platform/dataset/column.h"
#include "platform/dataset/dataset.h"

#include <QFile>
#include <QLocale>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ombrix::cube::bench {

namespace {

// splitmix64: the same numbers on every platform.
struct Rng {
    std::uint64_t s;
    std::uint64_t next()
    {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Takes the top 53 bits times 2^-53, giving a value in [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
};

// Zipf-like skew: member k has weight 1 / (k + 1)^0.9.
struct Skew {
    std::vector<double> cdf;
    // Normalized cumulative weights; n must be at least 1. For example, n = 2 gives weights 1 and
    // about 0.536, so cdf is about {0.651, 1.0}.
    explicit Skew(int n)
    {
        cdf.resize(size_t(n));
        double acc = 0;
        for (int k = 0; k < n; ++k) {
            acc += 1.0 / std::pow(k + 1.0, 0.9);
            cdf[size_t(k)] = acc;
        }
        for (double &c : cdf)
            c /= acc;
    }
    int sample(Rng &r) const
    {
        const double u = r.uniform();
        // The first cdf entry above u is the member; the min keeps the index within 0..n-1.
        const size_t k = size_t(std::upper_bound(cdf.begin(), cdf.end(), u) - cdf.begin());
        return int(std::min(k, cdf.size() - 1));
    }
};

// Each entry gives a name, a member count and whether its members are written as text.
const GenDimension Pool[] = {
    {"month", 12, true},   {"region", 5, true}, {"state", 27, true}, {"product", 200, false},
    {"customer", 2000, false}, {"item", 20000, true}, {"day", 31, true}, {"seller", 150, false}};

// month and day give two digits ("01"), and region gives one of five names, so k must be 0..4.
// Other names use two capital letters and five digits, for example state 7 gives "ST00007".
QString memberText(const GenDimension &d, int k)
{
    const QString name = QString::fromLatin1(d.name);
    if (name == QLatin1String("month") || name == QLatin1String("day"))
        return QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0'));
    if (name == QLatin1String("region"))
        return QStringList{QStringLiteral("Norte"), QStringLiteral("Nordeste"), QStringLiteral("Centro-Oeste"),
                           QStringLiteral("Sudeste"), QStringLiteral("Sul")}.at(k);
    return QStringLiteral("%1%2").arg(name.left(2).toUpper()).arg(k, 5, 10, QLatin1Char('0'));
}

} // namespace

const GenDimension *dimensionPool(int &count)
{
    count = int(sizeof Pool / sizeof Pool[0]);
    return Pool;
}

QStringList dimensionNames(const GenOptions &o)
{
    if (o.wide)
        return {QStringLiteral("wide")};
    QStringList out;
    // Capped at 8, the size of Pool.
    for (int d = 0; d < std::min(o.dims, 8); ++d)
        out << QString::fromLatin1(Pool[d].name);
    return out;
}

QStringList summaryNames(const GenOptions &o)
{
    QStringList out;
    for (int s = 0; s < o.sums; ++s)
        out << QStringLiteral("S%1").arg(s);
    return out;
}

std::unique_ptr<MemoryRowSource> generateRows(const GenOptions &o)
{
    auto src = std::make_unique<MemoryRowSource>();
    Rng rng{o.seed};
    std::vector<int> cols;
    std::vector<Skew> skews;
    std::vector<QStringList> texts;
    const int nd = o.wide ? 1 : std::min(o.dims, 8);
    for (int d = 0; d < nd; ++d) {
        if (o.wide) {
            cols.push_back(src->addColumn(QStringLiteral("wide"), ftString));
            continue;
        }
        const GenDimension &g = Pool[d];
        cols.push_back(src->addColumn(QString::fromLatin1(g.name), g.text ? ftString : ftInteger));
        skews.emplace_back(g.members);
        QStringList t;
        if (g.text)
            for (int k = 0; k < g.members; ++k)
                t << memberText(g, k);
        texts.push_back(t);
    }
    std::vector<int> sumCols;
    for (int s = 0; s < o.sums; ++s)
        sumCols.push_back(src->addColumn(QStringLiteral("S%1").arg(s), ftFloat));
    src->resizeRows(o.rows);
    constexpr int WideMembers = 262144;
    for (qint64 r = 0; r < o.rows; ++r) {
        for (int d = 0; d < nd; ++d) {
            if (o.wide) {
                // 40503 is odd and 262144 is 2^18, so r × 40503 mod 262144 visits each member
                // once: the first 262144 rows are all distinct ("W040503" for r = 1). Later rows
                // draw at random.
                const int k = r < WideMembers ? int((r * 40503) % WideMembers)
                                              : int(rng.next() % WideMembers);
                src->setText(r, cols[size_t(d)], QStringLiteral("W%1").arg(k, 6, 10, QLatin1Char('0')));
                continue;
            }
            const int k = skews[size_t(d)].sample(rng);
            if (Pool[d].text)
                src->setText(r, cols[size_t(d)], texts[size_t(d)].at(k));
            else
                src->setInt(r, cols[size_t(d)], (d + 1) * 100000 + k);
        }
        for (int s = 0; s < o.sums; ++s) {
            // About one value in 100 is null.
            if (rng.next() % 100 == 0) {
                src->setNull(r, sumCols[size_t(s)]);
                continue;
            }
            // Two decimals, sign varies for the last summary.
            double v = double(rng.next() % 1000000) / 100.0;
            // About a quarter of the last summary's values are negated, but only when there are at
            // least two summaries.
            if (s == o.sums - 1 && s > 0 && rng.next() % 4 == 0)
                v = -v;
            src->setDouble(r, sumCols[size_t(s)], v);
        }
    }
    return src;
}

// Fields are written without quoting. Floats use the shortest form that reads back to the same
// value.
bool writeCsv(const MemoryRowSource &rows, const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QTextStream out(&f);
    QStringList header;
    for (int c = 0; c < rows.fieldCount(); ++c)
        header << rows.field(c).name;
    out << header.join(QLatin1Char(',')) << '\n';
    for (qint64 r = 0; r < rows.rowCount(); ++r) {
        for (int c = 0; c < rows.fieldCount(); ++c) {
            if (c)
                out << ',';
            if (rows.isNull(r, c))
                continue;
            const TFieldType t = fieldTypeOf(rows.field(c));
            if (t == ftFloat)
                out << QString::number(rows.asFloat(r, c), 'g', QLocale::FloatingPointShortest);
            else if (t == ftInteger)
                out << rows.asInteger(r, c);
            else
                out << rows.displayText(r, c);
        }
        out << '\n';
    }
    out.flush();
    // Errors are checked after the flush so that late write failures count.
    return f.error() == QFile::NoError;
}

std::unique_ptr<ombrix::dataset::Dataset> toDataset(const MemoryRowSource &rows)
{
    // Filled as the loaders fill a fetched result: straight into the typed columns,
    // so that the dataset holds its texts as a fetch leaves them.
    using ombrix::dataset::FieldKind;
    auto ds = std::make_unique<ombrix::dataset::Dataset>();
    std::vector<FieldKind> kinds;
    for (int c = 0; c < rows.fieldCount(); ++c) {
        const FieldKind k = rows.field(c).kind;
        // Every kind other than String and Integer is stored as Float. String fields are given
        // size 20.
        kinds.push_back(k == FieldKind::String || k == FieldKind::Integer ? k : FieldKind::Float);
        ds->addField(ombrix::dataset::Field(rows.field(c).name, kinds.back(), kinds.back() == FieldKind::String ? 20 : 0));
    }
    ds->reserveRows(int(rows.rowCount()));
    for (int c = 0; c < rows.fieldCount(); ++c) {
        ombrix::dataset::Column &col = ds->storage(c);
        for (qint64 r = 0; r < rows.rowCount(); ++r) {
            if (rows.isNull(r, c))
                col.appendNull();
            else if (kinds[size_t(c)] == FieldKind::String)
                col.appendText(rows.displayText(r, c));
            else if (kinds[size_t(c)] == FieldKind::Integer)
                col.appendInt(rows.asInteger(r, c));
            else
                col.appendFloat(rows.asFloat(r, c));
        }
    }
    // The rows are appended column by column and committed once, then the dataset is opened.
    ds->commitAppendedRows();
    ds->open();
    return ds;
}

} // namespace ombrix::cube::bench
