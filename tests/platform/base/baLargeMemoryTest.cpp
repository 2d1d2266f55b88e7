/*
 * Checks that blocks of kHugePageSize bytes or more start on a multiple of it, and that a vector
 * keeps its values while its storage grows and shrinks.
 */
#include "baLargeMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(LargeMemoryTest, LargeBlocksStartOnAHugePageAndSmallOnesAreOrdinary)
{
    struct TCase {
        size_t Size;
        bool HugeAligned;
    };
    const TCase cases[] = {{1, false}, {kHugePageSize - 1, false}, {kHugePageSize, true}, {3 * kHugePageSize + 5, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Size);
        auto* memory = static_cast<unsigned char*>(AllocateLarge(c.Size));
        // Touches both ends of the block; for size 1 they are the same byte.
        memory[0] = 1;
        memory[c.Size - 1] = 2;
        if (c.HugeAligned) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % kHugePageSize, 0u);
        }
        FreeLarge(memory, c.Size);
    }
}

TEST(LargeMemoryTest, VectorsGrowAcrossTheThreshold)
{
    std::vector<int, TLargeAllocator<int>> values;
    for (int i = 0; i < 1'000'000; ++i) values.push_back(i);
    EXPECT_EQ(values[999'999], 999'999);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % kHugePageSize, 0u);
    values.resize(10);
    // Ten four-byte ints need 40 bytes, so shrinking can move them to a small block.
    values.shrink_to_fit();
    EXPECT_EQ(values.back(), 9);
}
