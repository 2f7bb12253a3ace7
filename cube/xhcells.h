#pragma once
// Base cells: the fact table aggregated by a set of dimensions into cells whose
// key packs one digit per dimension (mixed radix).
#include "cube/xhsummaryarray.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ombrix::cube {

class TFactTable;

struct TCellDimension {
    int Dimension = 0;                  // cube dimension index
    std::uint64_t Multiplier = 1;       // key weight of its digit
    // Digit per member position (node index); a negative digit drops the fact.
    // Empty: the position itself is the digit.
    const std::vector<int> *DigitOfPosition = nullptr;
};

// Per cell (ascending signed key): one sum per summary and the record count.
struct TCellSet {
    std::shared_ptr<std::vector<std::int64_t>> Keys = std::make_shared<std::vector<std::int64_t>>();
    std::vector<std::vector<double>> Sums;   // [summary][cell]
    std::vector<std::int32_t> Counts;        // [cell]
    int Count() const { return int(Keys->size()); }
    int IndexOf(std::int64_t key) const;
};

// Cells gathered by key in arrival order; Finish returns them by ascending key.
// When every key lies in a small known range [base, base + span) the slots are
// addressed directly (no hashing, and Finish needs no sort); otherwise a hash
// index sized for `expected` cells is used.
class TCellAccumulator {
public:
    explicit TCellAccumulator(int summaries, size_t expected = 1024, std::int64_t base = 0, std::uint64_t span = 0);
    bool Dense() const { return !m_dense.empty(); }
    size_t Size() const { return m_counts.size(); }   // slots so far
    void Prefetch(std::int64_t key) const { m_index.Prefetch(key); }   // hashed slots only
    std::int32_t Slot(std::int64_t key)   // the key's slot, a new empty one when absent
    {
        if (!m_dense.empty()) {
            std::int32_t &s = m_dense[size_t(std::uint64_t(key) - std::uint64_t(m_base))];
            if (s < 0)
                s = newSlot(key);
            return s;
        }
        bool created = false;
        const std::int32_t slot = m_index.FindOrAdd(key, created);
        if (created)
            newSlot(key);
        return slot;
    }
    std::int32_t &CountOf(std::int32_t slot) { return m_counts[size_t(slot)]; }
    // The sums of a slot, one per summary, side by side: a fact added to a slot
    // touches one stretch of memory, not one per summary.
    double *SumsAt(std::int32_t slot) { return m_sums.data() + size_t(slot) * size_t(m_ns); }
    // Adds cell `c` of `from` to `slot`.
    void AddCell(std::int32_t slot, const TCellSet &from, int c);
    // The cells in ascending key order; `rank` receives the position of every slot.
    TCellSet Finish(std::vector<std::int32_t> *rank = nullptr);
    // Largest key range addressed directly.
    static constexpr std::uint64_t DenseLimit = std::uint64_t(1) << 22;
private:
    std::int32_t newSlot(std::int64_t key);
    int m_ns;
    std::int64_t m_base = 0;
    template <class T>
    using Large = std::vector<T, TLargeBlockAllocator<T>>;
    Large<std::int32_t> m_dense;   // key - base -> slot, -1 = empty
    TKeyIndex m_index;
    Large<std::int64_t> m_keys;    // hashed slots only
    Large<double> m_sums;   // [slot * summaries + summary]
    Large<std::int32_t> m_counts;
};

// The cell of every fact record, in large blocks (a million records and more).
using TRecordCells = std::vector<std::int32_t, TLargeBlockAllocator<std::int32_t>>;

// Aggregates every fact (in fact order, so sums are added in the same order
// as a per-record accumulation) into the cells of `dims`. `keyOffset` is added
// to every key (the total digits of the dimensions not listed).
// A small key range is addressed directly; a wide one goes through a hash index
// while the cells are few, and past that the facts are sorted by key (stably)
// and each run of equal keys is added up. Every way gives the same cells.
// With `recordCells`, each record's cell index in the result (-1 when dropped).
TCellSet AggregateFacts(const TFactTable &facts, const std::vector<TCellDimension> &dims,
                        std::int64_t keyOffset = 0, TRecordCells *recordCells = nullptr);

} // namespace ombrix::cube
