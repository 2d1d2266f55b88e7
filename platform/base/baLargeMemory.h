#pragma once

#include <cstddef>
#include <new>

// Memory for large arrays filled soon after they are made: a million records, a sort's
// entries. Each 4 KiB page of fresh memory costs a page fault on first touch, which on some
// machines (virtual ones above all) costs more than filling the page. Blocks of 2 MiB and
// more are therefore aligned to 2 MiB and advised to the kernel as huge pages, one fault
// for 512 pages; smaller ones come from the usual allocator.

// The size of a huge page on x86-64 and most 64-bit ARM systems.
inline constexpr size_t kHugePageSize = 2 * 1024 * 1024;

// size bytes, aligned to kHugePageSize when size is at least that; raises std::bad_alloc.
void* AllocateLarge(size_t size);
// Frees what AllocateLarge gave; size must be the one it was given.
void FreeLarge(void* memory, size_t size) noexcept;

// Gives the whole pages between begin and end, inside a block from AllocateLarge, back to the
// system, keeping the block: for the part of a block that will never be used, which a huge
// page would otherwise hold. Nothing may be read or written there afterwards.
void DiscardLargePages(void* begin, void* end) noexcept;

// Gives back to the system the free memory that the C library's allocator keeps after
// large work: the memory of millions of small blocks freed together (a closed table's
// records, values and undo history) stays with the allocator otherwise, on the main heap
// and on the heap of every thread that worked, whenever a block still in use lies above it.
// It costs a walk over the free blocks: call it after such work, not in a loop.
void ReturnFreedMemory() noexcept;

// An allocator for std::vector and its kin that takes its storage from AllocateLarge.
template <typename T>
struct TLargeAllocator {
    using value_type = T;

    TLargeAllocator() = default;
    template <typename U>
    TLargeAllocator(const TLargeAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLarge(count * sizeof(T)));
    }
    void deallocate(T* memory, size_t count) noexcept { FreeLarge(memory, count * sizeof(T)); }

    template <typename U>
    bool operator==(const TLargeAllocator<U>&) const noexcept
    {
        return true;
    }
};
