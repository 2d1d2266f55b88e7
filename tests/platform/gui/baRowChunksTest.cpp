// Walking over a table's rows in chunks on several threads: every row once, on the threads
// that could start, and what a worker raises is raised to the caller.

#include "baRowChunks.h"

#include "threadstartlimit.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

TEST(RowChunks, EveryRowOnceOnTheWorkersThatCouldStart)
{
    const int count = 5 * kRowsPerChunk + 7;
    for (const int allowed : {-1, 0, 1}) {
        SCOPED_TRACE(allowed);
        std::optional<TThreadStartLimit> limit;
        if (allowed >= 0) limit.emplace(allowed);
        std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
        std::vector<int> heard;
        RunChunks(
            count, 3,
            [&](int worker, int, int from, int to, TRowCounter& counter) {
                EXPECT_TRUE(worker >= 0 && worker < 3);
                for (int row = from; row < to; ++row, counter.Done()) ++visits[size_t(row)];
            },
            [&](int done) { heard.push_back(done); });
        EXPECT_EQ(visits[0].load(), 0);
        for (int row = 1; row < count; ++row) ASSERT_EQ(visits[size_t(row)].load(), 1) << row;
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), count - 1);
    }
}

// A worker that raises (as one out of memory does) stops the walk; the caller gets the
// failure once every worker ended, whether the workers are threads or the calling thread.
TEST(RowChunks, WhatAWorkerRaisesIsRaisedToTheCaller)
{
    for (const int allowed : {-1, 0}) {
        SCOPED_TRACE(allowed);
        std::optional<TThreadStartLimit> limit;
        if (allowed >= 0) limit.emplace(allowed);
        std::atomic<int> chunksAfter = 0;
        try {
            RunChunks(
                20 * kRowsPerChunk, 4,
                [&](int, int chunk, int, int, TRowCounter&) {
                    if (chunk == 2) throw std::bad_alloc();
                    if (chunk > 8) ++chunksAfter;
                },
                {});
            ADD_FAILURE() << "nothing raised";
        } catch (const std::bad_alloc&) {
        }
        // The chunks are taken in their order: the ones well after the failure are never begun.
        EXPECT_LT(chunksAfter.load(), 12);
    }
}

} // namespace
