#include "baLargeMemory.h"

#include <sys/mman.h>

#include <cstdlib>

void* AllocateLarge(size_t size)
{
    if (size < kHugePageSize) return ::operator new(size == 0 ? 1 : size);
    // aligned_alloc wants a multiple of the alignment; the rounding is never touched.
    const size_t rounded = (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
    if (rounded < size) throw std::bad_alloc();
    void* memory = std::aligned_alloc(kHugePageSize, rounded);
    if (!memory) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Advice only: without huge pages the memory works the same, with more page faults.
    madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}

void FreeLarge(void* memory, size_t size) noexcept
{
    if (size < kHugePageSize) ::operator delete(memory);
    else std::free(memory);
}
