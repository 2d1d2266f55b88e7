#pragma once

#include <algorithm>
#include <atomic>
#include <functional>

// Walks over the rows of a long table on several threads, in chunks that the threads take in
// their order, the calling thread hearing of the rows done meanwhile.

// The rows a part of a walk has done, told to the walk a few at a time.
class TRowCounter {
public:
    explicit TRowCounter(std::atomic<int>& done) : m_done(done) {}
    ~TRowCounter() { m_done += m_pending; }
    TRowCounter(const TRowCounter&) = delete;
    TRowCounter& operator=(const TRowCounter&) = delete;
    void Done()
    {
        if (++m_pending < kRowsPerCount) return;
        m_done += m_pending;
        m_pending = 0;
    }

private:
    static constexpr int kRowsPerCount = 256;
    std::atomic<int>& m_done;
    int m_pending = 0;
};

// Rows a worker takes at a time, at most: the rows are done about in their order, so that what
// follows from the first ones begins while the others are worked on.
inline constexpr int kRowsPerChunk = 1000;
// How a walk over rows 1 to count on that many workers is cut: every worker gets some rows,
// and a long walk is cut into chunks of kRowsPerChunk.
struct TChunks {
    TChunks(int count, int workers)
        : Rows(std::clamp((count - 1 + workers - 1) / workers, 1, kRowsPerChunk)), Count((count - 1 + Rows - 1) / Rows)
    {
    }
    int Rows;  // of a chunk
    int Count; // of chunks
};

// What a walk does with the rows from to to (not included) of a chunk, on a worker.
using TChunkWork = std::function<void(int worker, int chunk, int from, int to, TRowCounter& counter)>;

// Runs work(worker, chunk, from, to, counter) over rows 1 to count, cut into chunks (TChunks)
// that that many workers, each a thread of its own, take in their order, and waits for all.
// Meanwhile the calling thread calls waiting with the rows done so far whenever a chunk is
// done, else about every 20 ms, and once more at the end. Workers that cannot start leave
// their chunks to the others; without any, the calling thread does them. What a worker
// raises stops the others and is raised here once they all ended.
void RunChunks(int count, int workers, const TChunkWork& work, const std::function<void(int done)>& waiting);
