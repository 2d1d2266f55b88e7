#pragma once

#include <QtGlobal>

#include <cstddef>

// Memory for the records a reader builds, a million at a time.
//
// Asking the system allocator for two small pieces per record costs more than the reading
// itself on a large table, and the pages it hands out one by one are each faulted in on
// first touch. An arena instead cuts its pieces front to back from slabs of one huge page
// (AllocateLarge): a million records touch a few dozen slabs, in the order of the file.
//
// A piece is given back with Release, from any owner, in any order, after the arena itself
// is gone: every slab counts the pieces in use, and returns to the system when the arena has
// left it and its last piece has been released. Space of released pieces is not reused
// before then; a table whose records are mostly deleted keeps its slabs until the rest goes.
class TRecordArena {
public:
    TRecordArena() = default;
    // Leaves the slab being filled; it goes when its pieces have all been released.
    ~TRecordArena();
    TRecordArena(const TRecordArena&) = delete;
    TRecordArena& operator=(const TRecordArena&) = delete;

    // Pieces larger than this come from the system allocator instead: the caller's business.
    static constexpr size_t kMaxPiece = 256 * 1024;

    // size bytes aligned to alignment (a power of two up to 64), in use until Release; null
    // when size is above kMaxPiece. Small pieces packed closely save memory: a record's values
    // need no more than 4.
    void* Allocate(size_t size, size_t alignment = 8);
    // Ends the use of a piece that Allocate gave.
    static void Release(void* piece);

    // The slabs of every arena not yet returned to the system.
    static qint64 SlabsInUse();

private:
    struct TSlab;

    void Leave();

    TSlab* m_slab = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    qint64 m_pieces = 0; // handed out from m_slab
};

// Where a reader places its records and their values. They are kept in separate arenas as
// they live differently: a record stays until it is deleted, while every change of a value
// gives a record a new block of values; a slab of values goes once all its records were
// changed, a slab that also held the records never would.
struct TRecordArenas {
    TRecordArena Records;
    TRecordArena Values;
};
