#include "cube/xhcells.h"

#include "cube/xhpivotcube.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace ombrix::cube {

int TCellSet::IndexOf(std::int64_t key) const
{
    auto it = std::lower_bound(Keys->begin(), Keys->end(), key);
    return it != Keys->end() && *it == key ? int(it - Keys->begin()) : -1;
}

namespace {
// Direct addressing pays when the key range is not much larger than the cells
// expected in it: the range is cleared once and scanned once.
bool denseFits(size_t expected, std::int64_t base, std::uint64_t span)
{
    if (span == 0 || span > TCellAccumulator::DenseLimit || base < 0)
        return false;
    if (std::uint64_t(base) + span - 1 > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return false;   // keys past the sign bit would not keep their order
    return span <= 16 * std::uint64_t(expected) + 4096;
}
// A key and what it belongs to (a slot, or a fact record).
// Packed: 12 bytes, a quarter less to move in every pass of a sort.
struct __attribute__((packed)) KeyItem {
    std::uint64_t key;
    std::uint32_t item;
};
using KeyItems = std::vector<KeyItem>;

// Sorts `a` by ascending signed key, keeping the order of equal keys (a least-significant-digit
// radix sort over the bits the keys actually use). `scratch` is working room of a's size, and
// `low` receives the smallest key: on return every key holds its distance from it.
void radixSortByKey(KeyItems &a, KeyItems &scratch, std::uint64_t &low)
{
    const size_t n = a.size();
    low = 0;
    if (n == 0)
        return;
    std::int64_t lo = std::int64_t(a[0].key), hi = lo;
    for (const KeyItem &it : a) {
        lo = std::min(lo, std::int64_t(it.key));
        hi = std::max(hi, std::int64_t(it.key));
    }
    low = std::uint64_t(lo);
    if (n < 4096) {   // few keys: a comparison sort costs less than the digit counts
        std::stable_sort(a.begin(), a.end(), [](const KeyItem &x, const KeyItem &y) {
            return std::int64_t(x.key) < std::int64_t(y.key);
        });
        for (KeyItem &it : a)
            it.key -= low;
        return;
    }
    const std::uint64_t range = std::uint64_t(hi) - low;   // order kept: range < 2^64
    const int bits = range ? 64 - __builtin_clzll(range) : 0;
    // Digits of at most 11 bits (2,048 buckets), as even as the passes allow; all the
    // passes' counts are taken in one read of the keys.
    const int passes = (bits + 10) / 11;
    const int digitBits = passes ? (bits + passes - 1) / passes : 0;
    const size_t buckets = size_t(1) << digitBits;
    std::vector<size_t> count(size_t(passes) * buckets);
    for (KeyItem &it : a) {
        it.key -= low;
        for (int p = 0; p < passes; ++p)
            ++count[size_t(p) * buckets + ((it.key >> (p * digitBits)) & (buckets - 1))];
    }
    scratch.resize(n);
    for (int p = 0; p < passes; ++p) {
        size_t *c = count.data() + size_t(p) * buckets;
        if (*std::max_element(c, c + buckets) == n)
            continue;   // one digit value for every key: nothing moves
        size_t at = 0;
        for (size_t b = 0; b < buckets; ++b) {
            const size_t k = c[b];
            c[b] = at;
            at += k;
        }
        const int shift = p * digitBits;
        KeyItem *to = scratch.data();
        for (const KeyItem &it : a)
            to[c[(it.key >> shift) & (buckets - 1)]++] = it;
        a.swap(scratch);
    }
}

} // namespace

TCellAccumulator::TCellAccumulator(int summaries, size_t expected, std::int64_t base, std::uint64_t span)
    : m_ns(summaries), m_base(base), m_index(denseFits(expected, base, span) ? 1 : expected)
{
    if (denseFits(expected, base, span))
        m_dense.assign(size_t(span), -1);
    // Reserved room that is never written costs address space only.
    const size_t room = span ? size_t(std::min<std::uint64_t>(span, expected)) : expected;
    if (m_dense.empty())   // a dense slot's key is its index in the range
        m_keys.reserve(room);
    m_counts.reserve(room);
    m_sums.reserve(room * size_t(summaries));
}

std::int32_t TCellAccumulator::newSlot(std::int64_t key)
{
    const auto slot = std::int32_t(m_counts.size());
    if (m_dense.empty())
        m_keys.push_back(key);
    m_counts.push_back(0);
    for (int s = 0; s < m_ns; ++s)
        m_sums.push_back(0.0);
    return slot;
}

void TCellAccumulator::AddCell(std::int32_t slot, const TCellSet &from, int c)
{
    m_counts[size_t(slot)] += from.Counts[size_t(c)];
    double *sums = SumsAt(slot);
    for (int s = 0; s < m_ns; ++s)
        sums[s] += from.Sums[size_t(s)][size_t(c)];
}

TCellSet TCellAccumulator::Finish(std::vector<std::int32_t> *rank)
{
    const size_t n = m_counts.size();
    // The slots in ascending key order: hashed slots sorted by their keys; in a dense range
    // the index order, read off the range itself (a slot's key is base + its index).
    KeyItems order;
    std::uint64_t low = 0;
    if (m_dense.empty()) {
        order.resize(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = {std::uint64_t(m_keys[i]), std::uint32_t(i)};
        KeyItems scratch;
        radixSortByKey(order, scratch, low);
    }
    auto slotAt = [&](auto &&visit) {   // visit(position, slot, index in the dense range)
        if (m_dense.empty()) {
            for (size_t p = 0; p < n; ++p)
                visit(p, size_t(order[p].item), size_t(0));
            return;
        }
        size_t p = 0;
        for (size_t i = 0; i < m_dense.size(); ++i)
            if (m_dense[i] >= 0)
                visit(p++, size_t(m_dense[i]), i);
    };
    TCellSet cells;
    reserveLarge(*cells.Keys, n);
    cells.Keys->resize(n);
    reserveLarge(cells.Counts, n);
    if (rank)
        rank->assign(n, 0);
    // Written once, in order (no clearing pass first).
    std::int64_t *keys = cells.Keys->data();
    slotAt([&](size_t p, size_t slot, size_t i) {
        keys[p] = m_dense.empty() ? std::int64_t(order[p].key + low) : m_base + std::int64_t(i);
        cells.Counts.push_back(m_counts[slot]);
        if (rank)
            (*rank)[slot] = std::int32_t(p);
    });
    // The sums of a slot are read together, once: one stretch of memory per cell.
    cells.Sums.resize(size_t(m_ns));
    for (auto &to : cells.Sums)
        reserveLarge(to, n);
    slotAt([&](size_t, size_t slot, size_t) {
        const double *from = m_sums.data() + slot * size_t(m_ns);
        for (int s = 0; s < m_ns; ++s)
            cells.Sums[size_t(s)].push_back(from[s]);
    });
    return cells;
}

namespace {
// The cell key of fact records: one digit per listed dimension (its member position,
// or the digit a map gives it), weighted by the dimension's multiplier.
struct FactKeys {
    FactKeys(const TFactTable &facts, const std::vector<TCellDimension> &dims, std::int64_t offset)
        : offset(std::uint64_t(offset))
    {
        for (const TCellDimension &d : dims) {
            cols.push_back(facts.MemberColumn(d.Dimension));
            digitOf.push_back(d.DigitOfPosition ? d.DigitOfPosition->data() : nullptr);
            mult.push_back(d.Multiplier);
        }
    }
    // False when a map drops the record.
    bool keyOf(qint64 r, std::uint64_t &key) const
    {
        key = offset;
        for (size_t d = 0; d < cols.size(); ++d) {
            int digit = cols[d][r];
            if (digitOf[d]) {
                digit = digitOf[d][digit];
                if (digit < 0)
                    return false;
            }
            key += std::uint64_t(digit) * mult[d];
        }
        return true;
    }
    std::uint64_t offset;
    std::vector<const std::int32_t *> cols;
    std::vector<const int *> digitOf;   // null: the position is the digit
    std::vector<std::uint64_t> mult;
};

// Past this many cells a hash index no longer stays in the processor's caches:
// sorting the records by key then costs less than looking every one of them up.
constexpr size_t SortingCells = 65536;

// Aggregates by sorting the records by key (stable, so the records of a cell keep
// fact order and its sums are added as a per-record accumulation adds them), then
// adding up each run of equal keys. Needs no index and no per-cell accumulators.
TCellSet aggregateSorted(const FactKeys &fk, qint64 n, const std::vector<const double *> &vals,
                         TRecordCells *recordCells)
{
    KeyItems items;
    items.reserve(size_t(n));
    for (qint64 r = 0; r < n; ++r) {
        std::uint64_t key;
        if (fk.keyOf(r, key))
            items.push_back({key, std::uint32_t(r)});
    }
    std::uint64_t low = 0;
    {
        KeyItems scratch;
        scratch.reserve(items.size());
        radixSortByKey(items, scratch, low);
    }   // the scratch room is given back before the cells take theirs
    const size_t m = items.size();
    size_t cellCount = 0;
    for (size_t i = 0; i < m; ++i)
        cellCount += i == 0 || items[i].key != items[i - 1].key;

    const size_t ns = vals.size();
    TCellSet cells;
    cells.Keys->reserve(cellCount);
    cells.Counts.reserve(cellCount);
    cells.Sums.resize(ns);
    for (auto &to : cells.Sums)
        to.reserve(cellCount);
    for (size_t i = 0; i < m;) {
        size_t end = i + 1;
        while (end < m && items[end].key == items[i].key)
            ++end;
        if (recordCells)
            for (size_t j = i; j < end; ++j)
                (*recordCells)[items[j].item] = std::int32_t(cells.Keys->size());
        cells.Keys->push_back(std::int64_t(items[i].key + low));
        cells.Counts.push_back(std::int32_t(end - i));
        i = end;
    }
    // One summary at a time: its values are read in key order, far apart, so each is
    // asked for some records ahead.
    constexpr size_t ahead = 16;
    for (size_t s = 0; s < ns; ++s) {
        const double *v = vals[s];
        auto &to = cells.Sums[s];
        size_t j = 0;
        for (const std::int32_t count : cells.Counts) {
            double sum = 0.0;
            for (const size_t end = j + size_t(count); j < end; ++j) {
                if (j + ahead < m)
                    __builtin_prefetch(v + items[j + ahead].item);
                sum += v[items[j].item];
            }
            to.push_back(sum);
        }
    }
    return cells;
}
} // namespace

TCellSet AggregateFacts(const TFactTable &facts, const std::vector<TCellDimension> &dims,
                        std::int64_t keyOffset, TRecordCells *recordCells)
{
    if (recordCells)
        recordCells->assign(size_t(facts.Count()), -1);
    const qint64 n = facts.Count();
    const int ns = facts.SummaryCount();
    const size_t nd = dims.size();
    const FactKeys fk(facts, dims, keyOffset);
    std::vector<const double *> vals(static_cast<size_t>(ns));
    for (int s = 0; s < ns; ++s)
        vals[size_t(s)] = facts.ValueColumn(s);

    // The key range: every digit at most its column's (or map's) largest value. Only a range
    // small enough to address directly matters, so the dimensions of the heaviest digits are
    // read first and the reading stops once the range is too large.
    std::vector<size_t> byWeight(nd);
    std::iota(byWeight.begin(), byWeight.end(), size_t(0));
    std::stable_sort(byWeight.begin(), byWeight.end(),
                     [&](size_t a, size_t b) { return dims[a].Multiplier > dims[b].Multiplier; });
    std::uint64_t span = 1;
    bool spanKnown = true;   // and at most the largest range addressed directly
    for (size_t i = 0; i < nd && spanKnown; ++i) {
        const size_t d = byWeight[i];
        if (dims[d].Multiplier == 0)
            continue;
        std::int32_t top = 0;
        if (dims[d].DigitOfPosition) {
            for (const int digit : *dims[d].DigitOfPosition)
                top = std::max(top, digit);
        } else {
            const std::int32_t *col = fk.cols[d];
            for (qint64 r = 0; r < n; ++r)
                top = std::max(top, col[r]);
        }
        std::uint64_t part = 0;
        spanKnown = !__builtin_mul_overflow(std::uint64_t(top), dims[d].Multiplier, &part)
                 && !__builtin_add_overflow(span, part, &span) && span <= TCellAccumulator::DenseLimit;
    }
    const bool dense = denseFits(size_t(spanKnown ? std::min<std::uint64_t>(span, std::uint64_t(n)) : std::uint64_t(n)),
                                 keyOffset, spanKnown ? span : 0);
    // A wide key range is looked up in a hash index while the cells stay few; when they
    // grow many, the records are sorted by key instead (from the first record again).
    const bool maySort = !dense && n <= qint64(std::numeric_limits<std::uint32_t>::max());
    TCellAccumulator acc(ns, dense ? size_t(std::min<std::uint64_t>(span, std::uint64_t(n)))
                                   : maySort ? size_t(std::min<qint64>(n, qint64(SortingCells))) : size_t(n),
                         keyOffset, dense ? span : 0);
    std::int64_t lastKey = 0;
    std::int32_t lastSlot = -1;
    // Rows go in blocks: the keys of a block first, so that hashed slots can be
    // fetched from memory before they are needed.
    constexpr qint64 block = 64;
    std::int64_t keys[block];
    bool kept[block];
    const bool hashed = !acc.Dense();
    for (qint64 first = 0; first < n; first += block) {
        if (maySort && acc.Size() + block > SortingCells) {
            if (recordCells)
                std::fill(recordCells->begin(), recordCells->end(), -1);
            return aggregateSorted(fk, n, vals, recordCells);
        }
        const qint64 count = std::min(block, n - first);
        for (qint64 i = 0; i < count; ++i) {
            std::uint64_t key;
            kept[i] = fk.keyOf(first + i, key);
            keys[i] = std::int64_t(key);
            if (hashed && kept[i])
                acc.Prefetch(std::int64_t(key));
        }
        for (qint64 i = 0; i < count; ++i) {
            if (!kept[i])
                continue;
            const qint64 r = first + i;
            if (lastSlot < 0 || keys[i] != lastKey) {
                lastSlot = acc.Slot(keys[i]);
                lastKey = keys[i];
            }
            acc.CountOf(lastSlot) += 1;
            double *sums = acc.SumsAt(lastSlot);
            for (int s = 0; s < ns; ++s)
                sums[s] += vals[size_t(s)][r];
            if (recordCells)
                (*recordCells)[size_t(r)] = lastSlot;
        }
    }
    std::vector<std::int32_t> rank;
    TCellSet cells = acc.Finish(recordCells ? &rank : nullptr);
    if (recordCells)
        for (std::int32_t &c : *recordCells)
            if (c >= 0)
                c = rank[size_t(c)];
    return cells;
}

} // namespace ombrix::cube
