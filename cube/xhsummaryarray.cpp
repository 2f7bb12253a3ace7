/*
 * Sums values and record counts per 64-bit cell key, sorts them into key-ordered totals, and
 * computes one cell's second-pass statistics. TSummaryArray keeps parallel key, sum and count
 * vectors. Their positions are the dense slots that TKeyIndex hands out, so slot numbering must
 * follow push_back order. BuildTotals reorders the slots by key into a TTotals that IndexOf can
 * bisect. TDoTwoPassHelper takes a cell's values one by one around a mean given up front, and
 * GetResults needs exactly n values.
 */
#include "cube/xhsummaryarray.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ombrix::cube {

TKeyIndex::TKeyIndex(size_t expected)
{
    size_t cap = 16;
    // Capacity is the smallest power of two, from 16 up, that is at least twice `expected`, so
    // m_mask works; expected 100 gives 256.
    while (cap < expected * 2)
        cap <<= 1;
    rehash(cap);
}

void TKeyIndex::rehash(size_t capacity)
{
    // Entries keep their slot numbers when reinserted, so the vectors indexed by slot stay valid.
    auto old = std::move(m_entries);
    m_entries.assign(capacity, Entry{0, -1});
    m_mask = capacity - 1;
    for (const Entry &e : old) {
        if (e.slot < 0)
            continue;
        size_t h = hashOf(e.key) & m_mask;
        // Linear probing ends because the load is kept at most half, so an empty entry always
        // exists.
        while (m_entries[h].slot >= 0)
            h = (h + 1) & m_mask;
        m_entries[h] = e;
    }
}

std::int32_t TKeyIndex::FindOrAdd(std::int64_t key, bool &created)
{
    size_t h = hashOf(key) & m_mask;
    while (m_entries[h].slot >= 0) {
        if (m_entries[h].key == key) {
            created = false;
            return m_entries[h].slot;
        }
        h = (h + 1) & m_mask;
    }
    created = true;
    // Slots run 0..count-1 in insertion order, which matches the push_back order in
    // TSummaryArray::Add.
    const auto slot = std::int32_t(m_count++);
    m_entries[h] = {key, slot};
    // Growing once more than half full keeps every probe loop short and finite.
    if (m_count * 2 > m_entries.size())
        rehash(m_entries.size() * 2);
    return slot;
}

std::int32_t TKeyIndex::Find(std::int64_t key) const
{
    size_t h = hashOf(key) & m_mask;
    // The search stops at the first empty entry; nothing is ever removed singly, so no chain is
    // broken.
    while (m_entries[h].slot >= 0) {
        if (m_entries[h].key == key)
            return m_entries[h].slot;
        h = (h + 1) & m_mask;
    }
    return -1;
}

void TKeyIndex::Clear()
{
    m_count = 0;
    // Clear shrinks back to 16 entries whatever the earlier capacity was.
    m_entries.assign(16, Entry{0, -1});
    m_mask = 15;
}

int TTotals::IndexOf(std::int64_t key) const
{
    if (!Keys)
        return -1;
    // Bisection needs Keys in ascending order, as BuildTotals lays them out.
    auto it = std::lower_bound(Keys->begin(), Keys->end(), key);
    return it != Keys->end() && *it == key ? int(it - Keys->begin()) : -1;
}

void TSummaryArray::Reserve(size_t n)
{
    m_keys.reserve(n);
    m_sums.reserve(n);
    m_counts.reserve(n);
}

void TSummaryArray::Add(std::int32_t count, double value, std::int64_t key)
{
    // Runs of the same key skip the hash lookup; m_last is the slot of the previous key.
    if (m_last >= 0 && m_keys[size_t(m_last)] == key) {
        m_sums[size_t(m_last)] += value;
        m_counts[size_t(m_last)] += count;
        return;
    }
    bool created = false;
    const std::int32_t slot = m_index.FindOrAdd(key, created);
    // A new slot equals the current size, so push_back puts the key at its slot.
    if (created) {
        m_keys.push_back(key);
        m_sums.push_back(value);
        m_counts.push_back(count);
    } else {
        m_sums[size_t(slot)] += value;
        m_counts[size_t(slot)] += count;
    }
    m_last = slot;
}

TTotals TSummaryArray::BuildTotals(std::shared_ptr<std::vector<std::int64_t>> keys) const
{
    TTotals t;
    // A null list is replaced by a fresh empty one.
    t.Keys = keys ? std::move(keys) : std::make_shared<std::vector<std::int64_t>>();
    if (m_keys.empty())
        return t;
    std::vector<std::int32_t> order(m_keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Keys are distinct, since the index removes duplicates, so this order is unique.
    std::sort(order.begin(), order.end(),
              [&](std::int32_t a, std::int32_t b) { return m_keys[size_t(a)] < m_keys[size_t(b)]; });
    // A list that already holds at least as many keys is left untouched, and the sums below follow
    // this store's key order.
    if (t.Keys->size() < m_keys.size()) {
        t.Keys->resize(m_keys.size());
        for (size_t p = 0; p < order.size(); ++p)
            (*t.Keys)[p] = m_keys[size_t(order[p])];
    }
    t.Sums.resize(m_keys.size());
    t.Counts.resize(m_keys.size());
    for (size_t p = 0; p < order.size(); ++p) {
        t.Sums[p] = m_sums[size_t(order[p])];
        t.Counts[p] = m_counts[size_t(order[p])];
    }
    return t;
}

void TSummaryArray::Clear()
{
    m_index.Clear();
    m_keys.clear();
    m_sums.clear();
    m_counts.clear();
    m_last = -1;
}

void TTwoPassDataArray::Add(std::int32_t row, double value) { m_items.push_back({value, row}); }

void TTwoPassDataArray::FillRowOrder(std::vector<std::int32_t> &rows) const
{
    std::vector<std::int32_t> idx(m_items.size());
    std::iota(idx.begin(), idx.end(), 0);
    // valueLess sorts NaN after every number, and stable_sort keeps equal values in arrival order.
    std::stable_sort(idx.begin(), idx.end(), [&](std::int32_t a, std::int32_t b) {
        return valueLess(m_items[size_t(a)].value, m_items[size_t(b)].value);
    });
    rows.resize(m_items.size());
    for (size_t i = 0; i < idx.size(); ++i)
        rows[i] = m_items[size_t(idx[i])].row;
}

TDoTwoPassHelper::TDoTwoPassHelper(std::int32_t n, int customCount, TOnCalcAggregateFunction handler,
                                   double mean)
    : m_n(n), m_mean(mean), m_handler(std::move(handler)), m_k(customCount)
{
    // m_m is the 1-based position of the median: n=5 gives 3, and n=4 gives 2, which is averaged
    // with position 3 below.
    m_m = (n % 2 == 1) ? (n + 1) / 2 : n / 2;
    // Values are buffered only when custom functions will read them.
    if (m_k > 0)
        m_values.assign(size_t(std::max(n, 0)), 0.0);
}

void TDoTwoPassHelper::Add(std::int32_t row, double x)
{
    // The same row arriving twice in a row counts once; a negative row is never skipped.
    if (row == m_lastRow && row >= 0)
        return;
    m_lastRow = row;
    // Values past n are counted but not stored, which makes GetResults throw.
    if (!m_values.empty() && m_taken < m_n)
        m_values[size_t(m_taken)] = x;
    ++m_taken;
    if (m_taken == 1)
        m_min = m_max = x;
    // The median is the middle value only if values arrive ascending; for 1,2,5,9 it is 2, then
    // (2+5)/2 = 3.5.
    if (m_taken == m_m)
        m_median = x;
    if (m_taken == m_m + 1 && m_n % 2 == 0)
        m_median = (m_median + x) / 2;
    if (x < m_min)
        m_min = x;
    if (x > m_max)
        m_max = x;
    // Deviations are taken from the supplied mean, not a running one.
    const double d = x - m_mean;
    const double d2 = d * d;
    const double d3 = d2 * d;
    m_sumAbs += std::fabs(d);
    m_sum1 += d;
    m_sum2 += d2;
    m_sum3 += d3;
    m_sum4 += d3 * d;
}

void TDoTwoPassHelper::GetResults(TTwoPassResults &r) const
{
    if (m_taken != m_n)
        throw ECubeError(QStringLiteral("Erro interno de cálculo"));
    if (m_taken == 0)
        return;
    r.Min = m_min;
    r.Max = m_max;
    r.Median = m_median;
    if (m_n <= 1) {
        r.Variance = r.Skewness = r.Kurtosis = r.MeanAbsDev = 0;
    } else {
        const double n = m_n;
        // With d = x − mean, variance is (Σd² − (Σd)²/n)/(n−1); the Σd term corrects an inexact
        // mean. For x 1,3 and mean 2: (2 − 0)/1 = 2.
        double v = (m_sum2 - m_sum1 * m_sum1 / n) / (n - 1);
        if (!(v > 0))
            v = 0;   // rounding can leave a tiny negative
        r.Variance = v;
        r.MeanAbsDev = m_sumAbs / n;
        if (v == 0) {
            r.Skewness = r.Kurtosis = 0;
        } else {
            // Skewness is Σd³/(n·s³) with s = √v; kurtosis is Σd⁴/(n·v²) minus 3.
            r.Skewness = m_sum3 / (std::sqrt(v) * n * v);
            r.Kurtosis = m_sum4 / (n * v * v) - 3;
        }
    }
    // At most five custom functions, codes 11..15, are evaluated; the empty flag is ignored, and
    // without a handler the value stays 0.
    for (int i = 1; i <= m_k && i <= 5; ++i) {
        bool empty = false;
        double value = 0;
        if (m_handler)
            m_handler(TFunction(10 + i), m_values, empty, value);
        r.Custom[i - 1] = value;
    }
}

} // namespace ombrix::cube
