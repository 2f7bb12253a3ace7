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

    TKeyIndex index(1024);
    std::vector<std::int64_t> keys;
    std::vector<double> sums;   // slot-major: slot * ns + s
    std::vector<std::int32_t> counts;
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
        std::int32_t slot;
        if (lastSlot >= 0 && std::int64_t(key) == lastKey) {
            slot = lastSlot;
        } else {
            bool created = false;
            slot = index.FindOrAdd(std::int64_t(key), created);
            if (created) {
                keys.push_back(std::int64_t(key));
                counts.push_back(0);
                sums.resize(sums.size() + size_t(ns), 0.0);
            }
            lastKey = std::int64_t(key);
            lastSlot = slot;
        }
        counts[size_t(slot)] += 1;
        if (recordCells)
            (*recordCells)[size_t(r)] = slot;
        double *out = sums.data() + size_t(slot) * size_t(ns);
        for (int s = 0; s < ns; ++s)
            out[s] += vals[size_t(s)][r];
    }
    std::vector<std::int32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::int32_t a, std::int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
    if (recordCells) {
        std::vector<std::int32_t> rank(order.size());
        for (size_t p = 0; p < order.size(); ++p)
            rank[size_t(order[p])] = std::int32_t(p);
        for (std::int32_t &c : *recordCells)
            if (c >= 0)
                c = rank[size_t(c)];
    }
    TCellSet cells;
    cells.Keys->resize(keys.size());
    cells.Counts.resize(keys.size());
    cells.Sums.assign(size_t(ns), std::vector<double>(keys.size()));
    for (size_t p = 0; p < order.size(); ++p) {
        const size_t slot = size_t(order[p]);
        (*cells.Keys)[p] = keys[slot];
        cells.Counts[p] = counts[slot];
        for (int s = 0; s < ns; ++s)
            cells.Sums[size_t(s)][p] = sums[slot * size_t(ns) + size_t(s)];
    }
    return cells;
}

} // namespace ombrix::cube
