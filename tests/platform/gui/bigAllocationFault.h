#pragma once

#include <cstddef>

// While it lives, every allocation of from to to bytes fails on the threads chosen, as in a
// process short of address space: Qt's PDF writer takes two buffers of some ten megabytes
// each time it ends a page, on whichever thread writes the document, and there a long print
// runs out of memory first. This test program puts its own malloc and realloc before the C
// library's for it (not under a sanitizer, which has its own: the fault then never fails).
class TBigAllocationFault {
public:
    enum TThreads {
        OnThisThread,   // the thread that made the fault
        OnOtherThreads, // every thread but that one
    };
    TBigAllocationFault(std::size_t from, std::size_t to, TThreads threads);
    ~TBigAllocationFault();
    TBigAllocationFault(const TBigAllocationFault&) = delete;
    TBigAllocationFault& operator=(const TBigAllocationFault&) = delete;

    // Whether allocations can be made to fail in this build.
    static bool Works();
    // The allocations failed so far.
    static int Failed();
};

// The size of the PDF writer's page buffers, with room either side.
inline constexpr std::size_t kPageBuffersFrom = 8 * 1024 * 1024;
inline constexpr std::size_t kPageBuffersTo = 32 * 1024 * 1024;
