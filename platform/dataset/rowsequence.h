#pragma once
// The ordered list of physical rows that a dataset's view shows, kept in blocks of
// about a thousand rows so that one row can enter, leave or move in O(block + blocks)
// time, a position is read in O(log blocks) and the position of a physical row is
// found without searching the whole list (each row knows its block).
#include <cstddef>
#include <vector>

namespace ombrix::dataset {

class RowSequence {
public:
    // Replaces the contents; rowCount is the number of physical rows of the dataset
    // (every row in `rows` is below it).
    void assign(const std::vector<int> &rows, int rowCount);
    void clear() { assign({}, 0); }

    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    int at(int pos) const;        // physical row at a position
    int positionOf(int row) const;  // -1 when the row is not in the list
    bool contains(int row) const
    {
        return row >= 0 && row < int(m_blockOf.size()) && m_blockOf[size_t(row)] >= 0;
    }

    void insert(int pos, int row);  // row must not be in the list
    void erase(int pos);

    // The physical rows changed under the list: a row was added at the end, or the
    // row `row` (not in the list) was removed and the rows above it moved down by one.
    void rowAppended() { m_blockOf.push_back(-1); }
    void rowRemoved(int row);

    // First position whose row does not satisfy `before` (the rows that satisfy it
    // form a prefix of the list).
    template <class Pred>
    int partitionPoint(Pred before) const
    {
        // the first block whose last row is not before, then inside that block
        size_t lo = 0, hi = m_order.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            const std::vector<int> &b = m_blocks[size_t(m_order[mid])];
            if (before(b.back())) lo = mid + 1;
            else hi = mid;
        }
        if (lo == m_order.size()) return m_size;
        const std::vector<int> &b = m_blocks[size_t(m_order[lo])];
        size_t l = 0, h = b.size();
        while (l < h) {
            size_t mid = (l + h) / 2;
            if (before(b[mid])) l = mid + 1;
            else h = mid;
        }
        return m_start[lo] + int(l);
    }

    class const_iterator {
    public:
        int operator*() const { return m_seq->m_blocks[size_t(m_seq->m_order[m_block])][m_index]; }
        const_iterator &operator++()
        {
            if (++m_index >= m_seq->m_blocks[size_t(m_seq->m_order[m_block])].size()) {
                ++m_block;
                m_index = 0;
            }
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_block == o.m_block && m_index == o.m_index; }
        bool operator!=(const const_iterator &o) const { return !(*this == o); }

    private:
        friend class RowSequence;
        const_iterator(const RowSequence *s, size_t block) : m_seq(s), m_block(block) {}
        const RowSequence *m_seq;
        size_t m_block;
        size_t m_index = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_order.size()); }

    // Calls f(row) for every row in list order (tighter than the iterator).
    template <class F>
    void forEach(F f) const
    {
        for (int id : m_order)
            for (int row : m_blocks[size_t(id)]) f(row);
    }

    std::vector<int> toVector() const;
    size_t memoryBytes() const;

private:
    int blockAt(int pos) const;  // order index of the block holding pos (pos < size)
    int newBlock();              // an empty block's id (a freed one when there is one)
    void shiftStarts(size_t from, int delta);
    void renumberFrom(size_t orderIndex);

    std::vector<std::vector<int>> m_blocks;  // by block id
    std::vector<int> m_freeIds;
    std::vector<int> m_order;    // block ids in list order
    std::vector<int> m_start;    // per order index: position of its first row
    std::vector<int> m_rankOf;   // per block id: its order index
    std::vector<int> m_blockOf;  // per physical row: block id, -1 when absent
    int m_size = 0;
};

} // namespace ombrix::dataset
