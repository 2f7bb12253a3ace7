#pragma once
// Large working arrays of the cube engine (fact columns, cell accumulators and
// their indexes): blocks of 2 MB and more are aligned and offered to the kernel
// as huge pages, which saves most page faults when millions of entries are
// first written.
#include <cstddef>
#include <cstdlib>

namespace ombrix::cube {

// The dataset's cell memory: from a megabyte on, whole huge pages on their boundary.
void *allocateLargeBlock(size_t bytes);
// Offers the whole 2 MB pages inside [p, p + bytes) to the kernel as huge pages
// (for arrays allocated elsewhere, before they are first written).
void adviseLargeBlock(void *p, size_t bytes);

template <class T>
struct TLargeBlockAllocator {
    using value_type = T;
    TLargeBlockAllocator() = default;
    template <class U>
    TLargeBlockAllocator(const TLargeBlockAllocator<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(allocateLargeBlock(n * sizeof(T))); }
    void deallocate(T *p, size_t) { std::free(p); }
    template <class U>
    bool operator==(const TLargeBlockAllocator<U> &) const { return true; }
};

// Room for `n` elements in a vector, its large pages advised before the first write.
template <class V>
void reserveLarge(V &v, size_t n)
{
    v.reserve(n);
    adviseLargeBlock(v.data(), n * sizeof(typename V::value_type));
}

} // namespace ombrix::cube
