#include "unColumns.h"
#include "unRecord.h"
#include "unRecordArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

TFieldValuesBuilder Builder(const QStringList& values)
{
    TFieldValuesBuilder builder;
    for (const QString& value : values) {
        builder.Append(value);
        builder.EndValue();
    }
    return builder;
}

} // namespace

TEST(RecordArenaTest, ASlabGoesWhenTheArenaHasLeftItAndItsLastPieceIsReleased)
{
    const qint64 before = TRecordArena::SlabsInUse();
    void* first = nullptr;
    void* second = nullptr;
    {
        TRecordArena arena;
        first = arena.Allocate(3);
        second = arena.Allocate(24);
        EXPECT_EQ(TRecordArena::SlabsInUse(), before + 1);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 8, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 8, 0u);
        EXPECT_GE(static_cast<char*>(second) - static_cast<char*>(first), 8);
        // Released while the arena still fills the slab: the slab stays.
        TRecordArena::Release(first);
        TRecordArena::Release(second);
        EXPECT_EQ(TRecordArena::SlabsInUse(), before + 1);
        EXPECT_EQ(arena.Allocate(TRecordArena::kMaxPiece + 1), nullptr);
        second = arena.Allocate(TRecordArena::kMaxPiece);
        ASSERT_NE(second, nullptr);
    }
    // One piece of the last slab outlives the arena.
    EXPECT_EQ(TRecordArena::SlabsInUse(), before + 1);
    TRecordArena::Release(second);
    EXPECT_EQ(TRecordArena::SlabsInUse(), before);
}

TEST(RecordArenaTest, PiecesReleasedInAnyOrderFreeEverySlab)
{
    const qint64 before = TRecordArena::SlabsInUse();
    std::vector<void*> pieces;
    {
        TRecordArena arena;
        // Enough 100 KiB pieces for several slabs, each written over its whole size.
        for (int i = 0; i < 64; ++i) {
            pieces.push_back(arena.Allocate(100 * 1024));
            std::fill_n(static_cast<char*>(pieces.back()), 100 * 1024, char(i));
        }
        EXPECT_GT(TRecordArena::SlabsInUse(), before + 2);
        for (size_t i = 0; i < pieces.size(); i += 2) TRecordArena::Release(pieces[i]);
    }
    for (size_t i = 1; i < pieces.size(); i += 2) {
        EXPECT_EQ(static_cast<char*>(pieces[i])[100 * 1024 - 1], char(i));
        TRecordArena::Release(pieces[i]);
    }
    EXPECT_EQ(TRecordArena::SlabsInUse(), before);
}

// An arena that leaves a slab partly filled gives back the pages after its last piece: every
// byte of the pieces, up to the last, stays whatever page it ends on.
TEST(RecordArenaTest, PiecesOfAPartlyFilledSlabKeepEveryByteWhenTheArenaLeaves)
{
    constexpr std::ptrdiff_t kPage = 4096;
    // Where the last piece ends, from the first page boundary after the first piece's start.
    for (const std::ptrdiff_t pastBoundary : {std::ptrdiff_t(-8), std::ptrdiff_t(0), std::ptrdiff_t(8), 2 * kPage + 24}) {
        std::vector<std::pair<char*, size_t>> pieces;
        {
            TRecordArena arena;
            char* first = static_cast<char*>(arena.Allocate(8));
            const std::ptrdiff_t toBoundary = kPage - std::ptrdiff_t(reinterpret_cast<std::uintptr_t>(first) % kPage);
            const size_t rest = size_t(toBoundary + pastBoundary - 8);
            pieces = {{first, 8}, {static_cast<char*>(arena.Allocate(rest)), rest}};
            ASSERT_EQ(pieces[1].first, first + 8);
            for (size_t i = 0; i < pieces.size(); ++i) std::fill_n(pieces[i].first, pieces[i].second, char('a' + i));
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            const auto [piece, size] = pieces[i];
            EXPECT_EQ(std::count(piece, piece + size, char('a' + i)), std::ptrdiff_t(size)) << pastBoundary;
            TRecordArena::Release(piece);
        }
    }
}

TEST(RecordArenaTest, RecordsInTheArenasOwnTheirValuesLikeAnyOther)
{
    const qint64 before = TRecordArena::SlabsInUse();
    TColumns columns;
    TColumn* first = columns.AddNew(false);
    TFieldValues copy;
    std::unique_ptr<TRecord> record;
    std::unique_ptr<TRecord> other;
    {
        TRecordArenas arenas;
        record = TRecord::Create(Builder({"a", "caf\u00E9"}), arenas);
        other = TRecord::Create(Builder({"b", QString::fromUtf16(u"\u263A")}), arenas);
        std::unique_ptr<TRecord> plain = std::make_unique<TRecord>(2);
        EXPECT_EQ(TRecordArena::SlabsInUse(), before + 2);
        EXPECT_EQ(record->Values().ToStringList(), QStringList({"a", "caf\u00E9"}));
        EXPECT_TRUE(other->Values().IsWide());
        EXPECT_LT(record->Serial(), other->Serial());
        EXPECT_LT(other->Serial(), plain->Serial());
        // A copy belongs to the system allocator and outlives the arenas' slabs.
        copy = record->Values();
    }
    // New values take the place of the arena's pieces, which are given back: once every
    // record has new values, their slab goes, and the records' slab stays with the records.
    record->SetField(*first, u"changed");
    EXPECT_EQ(TRecordArena::SlabsInUse(), before + 2);
    other->SetValues(TFieldValues(QStringList({"c"})));
    EXPECT_EQ(TRecordArena::SlabsInUse(), before + 1);
    EXPECT_EQ(record->Values().ToStringList(), QStringList({"changed", "caf\u00E9"}));
    EXPECT_EQ(other->Values().ToStringList(), QStringList({"c"}));
    record.reset();
    other.reset();
    EXPECT_EQ(TRecordArena::SlabsInUse(), before);
    EXPECT_EQ(copy.ToStringList(), QStringList({"a", "caf\u00E9"}));
}
