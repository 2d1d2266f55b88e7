#include "unRecordArena.h"

#include "baLargeMemory.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace {

// A slab is one huge page, aligned to its size, which lets a piece find its slab from its own
// address.
constexpr size_t kSlabSize = kHugePageSize;
constexpr size_t kPieceAlignment = 8;
// Pieces start after the slab's header, on a cache line of their own.
constexpr size_t kFirstPiece = 64;

// Added to a slab's count while an arena fills it, so that pieces released meanwhile never
// bring the count to zero; the arena takes it back, with the pieces it handed out, on leaving.
constexpr qint64 kFillingBias = qint64(1) << 62;

std::atomic<qint64> g_slabsInUse{0};

size_t Aligned(size_t size)
{
    return (size + kPieceAlignment - 1) & ~(kPieceAlignment - 1);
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

void* TRecordArena::Allocate(size_t size)
{
    if (size > kMaxPiece) return nullptr;
    size = Aligned(size == 0 ? 1 : size);
    if (!m_slab || size_t(m_end - m_next) < size) {
        Leave();
        m_slab = TSlab::Create();
        m_next = m_slab->Begin();
        m_end = m_slab->End();
    }
    void* piece = m_next;
    m_next += size;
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
