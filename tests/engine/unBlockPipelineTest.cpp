// Blocks built on several threads and handed on in their order: the order, the failures of
// building and of handing on.

#include "unBlockPipeline.h"

#include "threadstartlimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The semicolon keeps block borders visible: blocks 1 and 2 give "1;2;", which block 12 cannot
// imitate.
QByteArray BytesOf(qsizetype block)
{
    return QByteArray::number(block) + ';';
}

TEST(BlockPipeline, HandsOnEveryBlockOnceInOrder)
{
    for (const int threads : {1, 2, 5}) {
        for (const qsizetype blocks : {0, 1, 3, 200}) {
            // Atomic because several builders may count at the same time.
            std::vector<std::atomic<int>> builds(static_cast<size_t>(blocks));
            // A plain byte array is enough only because the hand-on calls never overlap.
            QByteArray handedOn;
            QByteArray expected;
            for (qsizetype block = 0; block < blocks; ++block) expected += BytesOf(block);
            BlockPipeline::Run(
                threads, blocks,
                [&](qsizetype block, QByteArray& bytes) {
                    ++builds[size_t(block)];
                    // Appending instead of assigning also proves that each block starts with an
                    // empty buffer; leftovers of an earlier block would show up in handedOn.
                    bytes += BytesOf(block);
                },
                [&](qsizetype, const QByteArray& bytes) { handedOn += bytes; });
            EXPECT_EQ(handedOn, expected) << threads << " " << blocks;
            for (const auto& count : builds) EXPECT_EQ(count.load(), 1);
        }
    }
}

// Builders that cannot all start leave the blocks to those that could, or to the calling
// thread alone.
TEST(BlockPipeline, BuildsOnTheThreadsThatCouldStart)
{
    for (const int allowed : {0, 1, 2}) {
        // Must live until Run has returned, since the threads are started inside it.
        const TThreadStartLimit limit(allowed);
        QByteArray handedOn;
        QByteArray expected;
        for (qsizetype block = 0; block < 200; ++block) expected += BytesOf(block);
        BlockPipeline::Run(
            4, 200, [](qsizetype block, QByteArray& bytes) { bytes += BytesOf(block); },
            [&](qsizetype, const QByteArray& bytes) { handedOn += bytes; });
        EXPECT_EQ(handedOn, expected) << allowed;
        // One refusal ends the attempts: with none allowed and four threads asked for, the count
        // is still 1.
        EXPECT_EQ(limit.Refused(), 1);
    }
}

TEST(BlockPipeline, TheLowestFailureEndsTheRun)
{
    for (const int threads : {1, 4}) {
        qsizetype handedOn = 0;
        try {
            BlockPipeline::Run(
                threads, 100,
                [](qsizetype block, QByteArray&) {
                    // With four threads block 70 may fail before block 40 does, yet the failure of
                    // 40 must be the one that reaches the caller.
                    if (block == 70 || block == 40) throw std::runtime_error(std::to_string(block));
                },
                [&](qsizetype block, const QByteArray&) { handedOn = block + 1; });
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "40");
        }
        // Blocks 0 to 39 were still handed on before the failure was raised, and nothing after
        // them.
        EXPECT_EQ(handedOn, 40) << threads;

        std::atomic<qsizetype> built{0};
        try {
            // Here the hand-on fails instead, at the fourth block. The 10000 blocks make a run
            // that goes on building easy to tell from one that stops, as the bound below is 100.
            BlockPipeline::Run(
                threads, 10000, [&](qsizetype, QByteArray&) { ++built; },
                [](qsizetype block, const QByteArray&) {
                    if (block == 3) throw std::runtime_error("disk full");
                });
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "disk full");
        }
        // The builders stop with the hand-on: only the blocks that fit the slots are built.
        EXPECT_LT(built.load(), 100) << threads;
    }
}

} // namespace
