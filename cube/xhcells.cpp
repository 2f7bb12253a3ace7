#include "cube/xhcells.h"

#include "cube/xhpivotcube.h"

#include <algorithm>
#include <numeric>

namespace ombrix::cube {

int TCellSet::IndexOf(std::int64_t key) const
{
    auto it = std::lower_bound(Keys->begin(), Keys->end(), key);
    return it != Keys->end() && *it == key ? int(it - Keys->begin()) : -1;
}

TCellAccumulator::TCellAccumulator(int summaries, size_t expected) : m_ns(summaries), m_index(expected) {}

std::int32_t TCellAccumulator::Slot(std::int64_t key)
{
    bool created = false;
    const std::int32_t slot = m_index.FindOrAdd(key, created);
    if (created) {
        m_keys.push_back(key);
        m_counts.push_back(0);
        m_sums.resize(m_sums.size() + size_t(m_ns), 0.0);
    }
    return slot;
}

void TCellAccumulator::AddCell(std::int32_t slot, const TCellSet &from, int c)
{
    m_counts[size_t(slot)] += from.Counts[size_t(c)];
    double *out = SumsOf(slot);
    for (int s = 0; s < m_ns; ++s)
        out[s] += from.Sums[size_t(s)][size_t(c)];
}

TCellSet TCellAccumulator::Finish(std::vector<std::int32_t> *rank)
{
    std::vector<std::int32_t> order(m_keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::int32_t a, std::int32_t b) { return m_keys[size_t(a)] < m_keys[size_t(b)]; });
    TCellSet cells;
    cells.Keys->resize(m_keys.size());
    cells.Counts.resize(m_keys.size());
    cells.Sums.assign(size_t(m_ns), std::vector<double>(m_keys.size()));
    if (rank)
        rank->assign(m_keys.size(), 0);
    for (size_t p = 0; p < order.size(); ++p) {
        const size_t slot = size_t(order[p]);
        (*cells.Keys)[p] = m_keys[slot];
        cells.Counts[p] = m_counts[slot];
        for (int s = 0; s < m_ns; ++s)
            cells.Sums[size_t(s)][p] = m_sums[slot * size_t(m_ns) + size_t(s)];
        if (rank)
            (*rank)[slot] = std::int32_t(p);
    }
    return cells;
}

TCellSet AggregateFacts(const TFactTable &facts, const std::vector<TCellDimension> &dims,
                        std::int64_t keyOffset, std::vector<std::int32_t> *recordCells)
{
    if (recordCells)
        recordCells->assign(size_t(facts.Count()), -1);
    const qint64 n = facts.Count();
    const int ns = facts.SummaryCount();
    const size_t nd = dims.size();
    std::vector<const std::int32_t *> cols(nd);
    for (size_t d = 0; d < nd; ++d)
        cols[d] = facts.MemberColumn(dims[d].Dimension);
    std::vector<const double *> vals(static_cast<size_t>(ns));
    for (int s = 0; s < ns; ++s)
        vals[size_t(s)] = facts.ValueColumn(s);

    TCellAccumulator acc(ns);
    std::int64_t lastKey = 0;
    std::int32_t lastSlot = -1;
    for (qint64 r = 0; r < n; ++r) {
        std::uint64_t key = std::uint64_t(keyOffset);
        bool drop = false;
        for (size_t d = 0; d < nd; ++d) {
            int digit = cols[d][r];
            if (dims[d].DigitOfPosition) {
                digit = (*dims[d].DigitOfPosition)[size_t(digit)];
                if (digit < 0) {
                    drop = true;
                    break;
                }
            }
            key += std::uint64_t(digit) * dims[d].Multiplier;
        }
        if (drop)
            continue;
        if (lastSlot < 0 || std::int64_t(key) != lastKey) {
            lastSlot = acc.Slot(std::int64_t(key));
            lastKey = std::int64_t(key);
        }
        acc.CountOf(lastSlot) += 1;
        double *out = acc.SumsOf(lastSlot);
        for (int s = 0; s < ns; ++s)
            out[s] += vals[size_t(s)][r];
        if (recordCells)
            (*recordCells)[size_t(r)] = lastSlot;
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
