#include "unRecordArena.h"

#include "baLargeMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

namespace {

// A slab is one huge page, aligned to its size, which lets a piece find its slab from its own
// address.
constexpr size_t kSlabSize = kHugePageSize;
// Pieces start after the slab's header, on a cache line of their own.
constexpr size_t kFirstPiece = 64;

// Added to a slab's count while an arena fills it, so that pieces released meanwhile never
// bring the count to zero; the arena takes it back, with the pieces it handed out, on leaving.
constexpr qint64 kFillingBias = qint64(1) << 62;

std::atomic<qint64> g_slabsInUse{0};

char* Aligned(char* position, size_t alignment)
{
    const auto address = reinterpret_cast<std::uintptr_t>(position);
    return position + (((address + alignment - 1) & ~std::uintptr_t(alignment - 1)) - address);
}

} // namespace

struct TRecordArena::TSlab {
    std::atomic<qint64> Uses{kFillingBias};

    static TSlab* Create()
    {
        void* memory = AllocateLarge(kSlabSize);
        g_slabsInUse.fetch_add(1, std::memory_order_relaxed);
        return new (memory) TSlab;
    }

    static TSlab* Of(void* piece)
    {
        return reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(piece) & ~std::uintptr_t(kSlabSize - 1));
    }

    // Takes delta from the count; the slab is freed when that leaves nothing in use.
    void Drop(qint64 delta)
    {
        if (Uses.fetch_sub(delta, std::memory_order_acq_rel) != delta) return;
        this->~TSlab();
        FreeLarge(this, kSlabSize);
        g_slabsInUse.fetch_sub(1, std::memory_order_relaxed);
    }

    char* Begin() { return reinterpret_cast<char*>(this) + kFirstPiece; }
    char* End() { return reinterpret_cast<char*>(this) + kSlabSize; }
};

static_assert(sizeof(std::atomic<qint64>) <= kFirstPiece);

TRecordArena::~TRecordArena()
{
    Leave();
}

void* TRecordArena::Allocate(size_t size, size_t alignment)
{
    if (size > kMaxPiece) return nullptr;
    size = std::max<size_t>(size, 1);
    char* piece = m_slab ? Aligned(m_next, alignment) : nullptr;
    if (!m_slab || m_end - piece < std::ptrdiff_t(size)) {
        Leave();
        m_slab = TSlab::Create();
        piece = m_slab->Begin();
        m_end = m_slab->End();
    }
    m_next = piece + size;
    ++m_pieces;
    return piece;
}

void TRecordArena::Release(void* piece)
{
    TSlab::Of(piece)->Drop(1);
}

qint64 TRecordArena::SlabsInUse()
{
    return g_slabsInUse.load(std::memory_order_relaxed);
}

void TRecordArena::Leave()
{
    if (!m_slab) return;
    // A reader on several threads leaves an arena a thread with its last slab partly filled.
    DiscardLargePages(m_next, m_end);
    m_slab->Drop(kFillingBias - m_pieces);
    m_slab = nullptr;
    m_next = m_end = nullptr;
    m_pieces = 0;
}
