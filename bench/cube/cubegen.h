#pragma once
// Deterministic sample rows for the cube engine: a seeded generator of skewed
// dimensions and double summaries, fed to the engine directly or written as CSV
// so that another engine can be timed on the same rows.
#include "cube/xhrowsource.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace ombrix::dataset {
class Dataset;
}

namespace ombrix::cube::bench {

struct GenOptions {
    qint64 rows = 1000000;
    int dims = 8;        // first `dims` of the pool
    int sums = 4;
    std::uint64_t seed = 1;
    bool wide = false;   // one text dimension with 262,144 distinct members instead
};

struct GenDimension {
    const char *name;
    int members;
    bool text;
};

// month, region, state, product, customer, item, day, seller
const GenDimension *dimensionPool(int &count);

// Builds the rows in memory: dimension columns first, then "S0".."S<n-1>".
std::unique_ptr<MemoryRowSource> generateRows(const GenOptions &o);
QStringList dimensionNames(const GenOptions &o);
QStringList summaryNames(const GenOptions &o);

// Writes the rows as CSV (header, comma separator, "." decimals, empty = null).
bool writeCsv(const MemoryRowSource &rows, const QString &path, QString *error = nullptr);

// The same rows in a dataset of the result store, open.
std::unique_ptr<ombrix::dataset::Dataset> toDataset(const MemoryRowSource &rows);

} // namespace ombrix::cube::bench
