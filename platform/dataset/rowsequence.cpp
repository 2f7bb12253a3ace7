/*
 * Keeps the view's ordered physical rows in blocks of row ids. m_order lists block ids in list
 * order and m_start holds each block's first position in ascending order, so a position is found
 * by binary search. m_rankOf maps a block id back to its order index, and m_blockOf maps a
 * physical row to its block. insert and erase change one block and then shift the later starts. A
 * block that passes kSplit is cut in two, and an empty block leaves the list with its id kept for
 * reuse.
 */
#include "platform/dataset/rowsequence.h"

#include <algorithm>

namespace ombrix::dataset {

namespace {
constexpr size_t kBlock = 1024;      // rows per block when the list is built
constexpr size_t kSplit = 2 * kBlock;  // a block that grows past this is cut in two
} // namespace

void RowSequence::assign(const std::vector<int> &rows, int rowCount)
{
    m_blocks.clear();
    m_freeIds.clear();
    m_order.clear();
    m_start.clear();
    m_rankOf.clear();
    // Every physical row starts absent; a negative rowCount gives an empty table. Each entry of
    // rows must be below rowCount.
    m_blockOf.assign(size_t(std::max(rowCount, 0)), -1);
    m_size = int(rows.size());
    // With 2500 rows this builds blocks of 1024, 1024 and 452 starting at 0, 1024 and 2048; each
    // id equals its order index.
    for (size_t from = 0; from < rows.size(); from += kBlock) {
        const size_t to = std::min(rows.size(), from + kBlock);
        const int id = int(m_blocks.size());
        m_blocks.emplace_back(rows.begin() + std::ptrdiff_t(from), rows.begin() + std::ptrdiff_t(to));
        m_order.push_back(id);
        m_start.push_back(int(from));
        m_rankOf.push_back(id);
        for (size_t k = from; k < to; ++k) m_blockOf[size_t(rows[k])] = id;
    }
}

int RowSequence::blockAt(int pos) const
{
    // upper_bound finds the first start above pos, and the block before it holds pos. With starts
    // 0, 1024 and 2048, pos 1024 lands at index 2, which gives block 1. m_start[0] stays 0, so a
    // valid pos never yields -1.
    auto it = std::upper_bound(m_start.begin(), m_start.end(), pos);
    return int(it - m_start.begin()) - 1;
}

int RowSequence::at(int pos) const
{
    if (pos < 0 || pos >= m_size) return -1;
    const int k = blockAt(pos);
    return m_blocks[size_t(m_order[size_t(k)])][size_t(pos - m_start[size_t(k)])];
}

int RowSequence::positionOf(int row) const
{
    if (!contains(row)) return -1;
    const int id = m_blockOf[size_t(row)];
    const std::vector<int> &b = m_blocks[size_t(id)];
    // Searches only the row's own block, so the cost is one block's length.
    const auto it = std::find(b.begin(), b.end(), row);
    return m_start[size_t(m_rankOf[size_t(id)])] + int(it - b.begin());
}

void RowSequence::shiftStarts(size_t from, int delta)
{
    for (size_t k = from; k < m_start.size(); ++k) m_start[k] += delta;
}

void RowSequence::renumberFrom(size_t orderIndex)
{
    for (size_t k = orderIndex; k < m_order.size(); ++k) m_rankOf[size_t(m_order[k])] = int(k);
}

int RowSequence::newBlock()
{
    // A reused id's vector is already empty; the caller sets its rank.
    if (!m_freeIds.empty()) {
        const int id = m_freeIds.back();
        m_freeIds.pop_back();
        return id;
    }
    m_blocks.emplace_back();
    m_rankOf.push_back(0);
    return int(m_blocks.size()) - 1;
}

void RowSequence::insert(int pos, int row)
{
    // A negative pos inserts at the front and one past the end appends.
    pos = std::clamp(pos, 0, m_size);
    if (m_order.empty()) {
        const int id = newBlock();
        m_blocks[size_t(id)].assign(1, row);
        m_order.assign(1, id);
        m_start.assign(1, 0);
        m_rankOf[size_t(id)] = 0;
        m_blockOf[size_t(row)] = id;
        m_size = 1;
        return;
    }
    // the block holding pos, or the last block for the end of the list
    const size_t k = pos == m_size ? m_order.size() - 1 : size_t(blockAt(pos));
    const int id = m_order[k];
    std::vector<int> &b = m_blocks[size_t(id)];
    b.insert(b.begin() + (pos - m_start[k]), row);
    m_blockOf[size_t(row)] = id;
    ++m_size;
    shiftStarts(k + 1, 1);
    if (b.size() <= kSplit) return;
    // cut the block in two: the second half becomes a new block after it
    const int nid = newBlock();
    std::vector<int> &first = m_blocks[size_t(id)];  // the vector of blocks may have grown
    // A block that grows to 2049 rows keeps 1024 and hands 1025 to the new block, which starts
    // 1024 positions after it.
    const size_t half = first.size() / 2;
    std::vector<int> &second = m_blocks[size_t(nid)];
    second.assign(first.begin() + std::ptrdiff_t(half), first.end());
    first.resize(half);
    for (int r : second) m_blockOf[size_t(r)] = nid;
    m_order.insert(m_order.begin() + std::ptrdiff_t(k + 1), nid);
    m_start.insert(m_start.begin() + std::ptrdiff_t(k + 1), m_start[k] + int(half));
    // Every block after the new one moves up one order index.
    renumberFrom(k + 1);
}

void RowSequence::erase(int pos)
{
    if (pos < 0 || pos >= m_size) return;
    const size_t k = size_t(blockAt(pos));
    const int id = m_order[k];
    std::vector<int> &b = m_blocks[size_t(id)];
    const auto it = b.begin() + (pos - m_start[k]);
    // The row is marked absent before its slot is removed.
    m_blockOf[size_t(*it)] = -1;
    b.erase(it);
    --m_size;
    shiftStarts(k + 1, -1);
    if (!b.empty()) return;
    // an empty block leaves the list; its id is reused
    b.shrink_to_fit();
    m_freeIds.push_back(id);
    m_order.erase(m_order.begin() + std::ptrdiff_t(k));
    m_start.erase(m_start.begin() + std::ptrdiff_t(k));
    renumberFrom(k);
}

void RowSequence::rowRemoved(int row)
{
    if (row < 0 || row >= int(m_blockOf.size())) return;
    // Erasing the entry moves every higher row's block id down with its index, so the ids stored
    // in the blocks must drop by one as well.
    m_blockOf.erase(m_blockOf.begin() + row);
    for (int id : m_order)
        for (int &r : m_blocks[size_t(id)])
            if (r > row) --r;
}

std::vector<int> RowSequence::toVector() const
{
    std::vector<int> out;
    out.reserve(size_t(m_size));
    for (int id : m_order) out.insert(out.end(), m_blocks[size_t(id)].begin(), m_blocks[size_t(id)].end());
    return out;
}

size_t RowSequence::memoryBytes() const
{
    // Counts capacities rather than sizes, including the headers of blocks parked on the free
    // list.
    size_t b = (m_order.capacity() + m_start.capacity() + m_rankOf.capacity() + m_blockOf.capacity()) * sizeof(int);
    for (const auto &blk : m_blocks) b += blk.capacity() * sizeof(int) + sizeof(blk);
    return b;
}

} // namespace ombrix::dataset
