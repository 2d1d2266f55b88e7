#include "baLargeMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

// Under AddressSanitizer the sanitizer's allocator must see every block: it reports a lost
// one as a leak, and it looks for pointers only in memory it knows, so that blocks pointed
// to from ours would be reported lost too.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLERY_LARGE_FROM_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLERY_LARGE_FROM_MALLOC 1
#endif
#endif

#ifdef QUILLERY_LARGE_FROM_MALLOC
#include <sanitizer/asan_interface.h>

#include <mutex>
#endif

namespace {

// A whole number of huge pages; 0 when that overflows.
size_t Rounded(size_t size)
{
    return (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
}

#ifdef QUILLERY_LARGE_FROM_MALLOC

// The sanitizer maps every large block afresh, writes its shadow, faults its pages in and
// unmaps it again once it leaves the quarantine: a reader that fills a slab of one huge page
// for each list and thread spent three quarters of a fuzz run there. Blocks of one huge page
// are kept for the next request instead, poisoned meanwhile, so that a use after freeing is
// still reported. A plain array, which no destructor frees before the leak check looks.
constexpr int kMaxKeptBlocks = 64;
std::mutex g_keptMutex;
void* g_kept[kMaxKeptBlocks];
int g_keptCount = 0;

void* ObtainAligned(size_t size)
{
    if (size == kHugePageSize) {
        const std::lock_guard lock(g_keptMutex);
        if (g_keptCount > 0) {
            void* memory = g_kept[--g_keptCount];
            ASAN_UNPOISON_MEMORY_REGION(memory, size);
            return memory;
        }
    }
    void* memory = std::aligned_alloc(kHugePageSize, size);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void GiveBack(void* memory, size_t size)
{
    if (size == kHugePageSize) {
        const std::lock_guard lock(g_keptMutex);
        if (g_keptCount < kMaxKeptBlocks) {
            ASAN_POISON_MEMORY_REGION(memory, size);
            g_kept[g_keptCount++] = memory;
            return;
        }
    }
    std::free(memory);
}

#else

// Straight from the kernel, and back to it when freed: the C library would keep freed blocks
// this large for later use, and aligned ones fragment its heap, so that a process opening
// and closing large tables would hold twice their memory.
void* ObtainAligned(size_t size)
{
    const size_t reserved = size + kHugePageSize;
    if (reserved < size) throw std::bad_alloc();
    void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    // Only the aligned part is kept; the pages before and after it go back at once.
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePageSize - 1) & ~std::uintptr_t(kHugePageSize - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t end = start + reserved;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    return reinterpret_cast<void*>(aligned);
}

void GiveBack(void* memory, size_t size)
{
    munmap(memory, size);
}

#endif

} // namespace

void* AllocateLarge(size_t size)
{
    if (size < kHugePageSize) return ::operator new(size == 0 ? 1 : size);
    const size_t rounded = Rounded(size);
    if (rounded < size) throw std::bad_alloc();
    void* memory = ObtainAligned(rounded);
#ifdef MADV_HUGEPAGE
    // Advice only: without huge pages the memory works the same, with more page faults.
    madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}

void DiscardLargePages(void* begin, void* end) noexcept
{
#ifndef QUILLERY_LARGE_FROM_MALLOC
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
    // Advice as well: where the system keeps the pages, they stay the block's.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#endif
}

void FreeLarge(void* memory, size_t size) noexcept
{
    if (size < kHugePageSize) ::operator delete(memory);
    else GiveBack(memory, Rounded(size));
}

void ReturnFreedMemory() noexcept
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
