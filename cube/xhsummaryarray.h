#pragma once
// Summary storage: the first pass (sum and record count per cell key) and the
// second-pass accumulator of one cell (min, max, variance, skewness, kurtosis,
// mean absolute deviation, median, custom aggregates).
#include "cube/xhconsts.h"
#include "cube/xhlargeblock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ombrix::cube {

// Strict order of summary values: numbers ascending, NaN after every number.
inline bool valueLess(double a, double b)
{
    const bool an = a != a, bn = b != b;
    return an || bn ? (!an && bn) : a < b;
}

// Open-addressing map from a 64-bit cell key to a dense slot number.
class TKeyIndex {
public:
    explicit TKeyIndex(size_t expected = 16);
    // Slot of `key`; a new key gets the next slot number (`created` set).
    std::int32_t FindOrAdd(std::int64_t key, bool &created);
    std::int32_t Find(std::int64_t key) const;   // -1 when absent
    size_t Count() const { return m_count; }
    void Clear();
    // Starts loading the memory a lookup of `key` reads first.
    void Prefetch(std::int64_t key) const { __builtin_prefetch(&m_entries[hashOf(key) & m_mask]); }
private:
    void rehash(size_t capacity);
    static size_t hashOf(std::int64_t key) { return size_t((std::uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 17); }
    struct Entry {
        std::int64_t key;
        std::int32_t slot;   // -1 = empty
    };
    std::vector<Entry, TLargeBlockAllocator<Entry>> m_entries;
    size_t m_mask = 0;
    size_t m_count = 0;
};

// Cell keys in ascending signed order with one sum and count per key.
struct TTotals {
    std::shared_ptr<std::vector<std::int64_t>> Keys;
    std::vector<double> Sums;
    std::vector<std::int32_t> Counts;
    int Count() const { return Keys ? int(Keys->size()) : 0; }
    int IndexOf(std::int64_t key) const;   // bisection, -1 when absent
};

class TSummaryArray {
public:
    void Add(std::int32_t count, double value, std::int64_t key);
    // Totals in ascending key order. `keys` is filled when it holds fewer keys
    // than the store (the first summary of a set fills the shared list).
    TTotals BuildTotals(std::shared_ptr<std::vector<std::int64_t>> keys) const;
    void Clear();
    int Count() const { return int(m_keys.size()); }
    void Reserve(size_t n);
private:
    TKeyIndex m_index;
    std::vector<std::int64_t> m_keys;
    std::vector<double> m_sums;
    std::vector<std::int32_t> m_counts;
    std::int32_t m_last = -1;
};

// A summary's distinct values over the fact table, each with its fact rows.
class TTwoPassDataArray {
public:
    void Add(std::int32_t row, double value);
    // Fact rows in ascending value order (equal values in arrival order).
    void FillRowOrder(std::vector<std::int32_t> &rows) const;
    void Clear() { m_items.clear(); }
    int RowCount() const { return int(m_items.size()); }
private:
    struct Item { double value; std::int32_t row; };
    std::vector<Item> m_items;
};

struct TTwoPassResults {
    double Min = 0, Max = 0, Variance = 0, Skewness = 0, Kurtosis = 0, MeanAbsDev = 0, Median = 0;
    double Custom[5] = {0, 0, 0, 0, 0};
};

// (function stCustom1..stCustom5, the cell's values, empty cell out, value out)
using TOnCalcAggregateFunction =
    std::function<void(TFunction, const std::vector<double> &, bool &, double &)>;

class TDoTwoPassHelper {
public:
    TDoTwoPassHelper(std::int32_t n, int customCount = 0, TOnCalcAggregateFunction handler = {},
                     double mean = 0.0);
    void Add(std::int32_t row, double x);
    void GetResults(TTwoPassResults &r) const;   // raises "Erro interno de cálculo"
    std::int32_t Taken() const { return m_taken; }
private:
    std::int32_t m_lastRow = -1;
    double m_min = 0, m_max = 0;
    double m_sumAbs = 0, m_sum1 = 0, m_sum2 = 0, m_sum3 = 0, m_sum4 = 0;
    std::int32_t m_taken = 0, m_n = 0;
    double m_mean = 0;
    std::int32_t m_m = 0;
    double m_median = 0;
    TOnCalcAggregateFunction m_handler;
    int m_k = 0;
    std::vector<double> m_values;
};

} // namespace ombrix::cube
