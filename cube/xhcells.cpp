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
// `order` receives the slots 0..n-1 by ascending signed key (keys are distinct):
// a least-significant-digit radix sort over the bits the keys actually use.
template <class Keys, class Order>
void sortSlotsByKey(const Keys &keys, Order &order)
{
    const size_t n = keys.size();
    if (n < 4096) {
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
        return;
    }
    const auto [lo, hi] = std::minmax_element(keys.begin(), keys.end());
    const std::uint64_t low = std::uint64_t(*lo), range = std::uint64_t(*hi) - low;   // order kept: range < 2^64
    const int bits = range ? 64 - __builtin_clzll(range) : 1;
    constexpr int digitBits = 11;
    constexpr size_t buckets = size_t(1) << digitBits;
    struct Item { std::uint64_t key; std::int32_t slot; };
    std::vector<Item, TLargeBlockAllocator<Item>> a(n), b(n);
    for (size_t i = 0; i < n; ++i)
        a[i] = {std::uint64_t(keys[i]) - low, std::int32_t(i)};
    std::vector<size_t> count(buckets);
    for (int shift = 0; shift < bits; shift += digitBits) {
        std::fill(count.begin(), count.end(), 0);
        for (const Item &it : a)
            ++count[(it.key >> shift) & (buckets - 1)];
        size_t at = 0;
        for (size_t &c : count) {
            const size_t k = c;
            c = at;
            at += k;
        }
        for (const Item &it : a)
            b[count[(it.key >> shift) & (buckets - 1)]++] = it;
        a.swap(b);
    }
    for (size_t i = 0; i < n; ++i)
        order[i] = a[i].slot;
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
    std::vector<std::int32_t, TLargeBlockAllocator<std::int32_t>> order;
    if (m_dense.empty()) {
        order.resize(n);
        sortSlotsByKey(m_keys, order);
    }
    auto slotAt = [&](auto &&visit) {   // visit(position, slot, index in the dense range)
        if (m_dense.empty()) {
            for (size_t p = 0; p < n; ++p)
                visit(p, size_t(order[p]), size_t(0));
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
        keys[p] = m_dense.empty() ? m_keys[slot] : m_base + std::int64_t(i);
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

TCellSet AggregateFacts(const TFactTable &facts, const std::vector<TCellDimension> &dims,
                        std::int64_t keyOffset, TRecordCells *recordCells)
{
    if (recordCells)
        recordCells->assign(size_t(facts.Count()), -1);
    const qint64 n = facts.Count();
    const int ns = facts.SummaryCount();
    const size_t nd = dims.size();
    std::vector<const std::int32_t *> cols(nd);
    std::vector<const int *> digitOf(nd);   // null: the position is the digit
    std::vector<std::uint64_t> mult(nd);
    for (size_t d = 0; d < nd; ++d) {
        cols[d] = facts.MemberColumn(dims[d].Dimension);
        digitOf[d] = dims[d].DigitOfPosition ? dims[d].DigitOfPosition->data() : nullptr;
        mult[d] = dims[d].Multiplier;
    }
    std::vector<const double *> vals(static_cast<size_t>(ns));
    for (int s = 0; s < ns; ++s)
        vals[size_t(s)] = facts.ValueColumn(s);

    // The key range: every digit at most its column's (or map's) largest value.
    std::uint64_t span = 1;
    bool spanKnown = true;
    for (size_t d = 0; d < nd && spanKnown; ++d) {
        std::int64_t top = 0;
        if (dims[d].DigitOfPosition) {
            for (const int digit : *dims[d].DigitOfPosition)
                top = std::max<std::int64_t>(top, digit);
        } else {
            for (qint64 r = 0; r < n; ++r)
                top = std::max<std::int64_t>(top, cols[d][r]);
        }
        std::uint64_t part = 0;
        spanKnown = !__builtin_mul_overflow(std::uint64_t(top), dims[d].Multiplier, &part)
                 && !__builtin_add_overflow(span, part, &span);
    }
    TCellAccumulator acc(ns, size_t(spanKnown ? std::min<std::uint64_t>(span, std::uint64_t(n)) : std::uint64_t(n)),
                         keyOffset, spanKnown ? span : 0);
    std::int64_t lastKey = 0;
    std::int32_t lastSlot = -1;
    // Rows go in blocks: the keys of a block first, so that hashed slots can be
    // fetched from memory before they are needed.
    constexpr qint64 block = 64;
    std::int64_t keys[block];
    bool kept[block];
    const bool hashed = !acc.Dense();
    for (qint64 first = 0; first < n; first += block) {
        const qint64 count = std::min(block, n - first);
        for (qint64 i = 0; i < count; ++i) {
            const qint64 r = first + i;
            std::uint64_t key = std::uint64_t(keyOffset);
            bool drop = false;
            for (size_t d = 0; d < nd; ++d) {
                int digit = cols[d][r];
                if (digitOf[d]) {
                    digit = digitOf[d][digit];
                    if (digit < 0) {
                        drop = true;
                        break;
                    }
                }
                key += std::uint64_t(digit) * mult[d];
            }
            keys[i] = std::int64_t(key);
            kept[i] = !drop;
            if (hashed && !drop)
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
