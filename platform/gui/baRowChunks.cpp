/*
 * Splits a range of rows among threads through a shared atomic chunk number, so a faster worker
 * simply takes more chunks. Workers count finished chunks under a mutex and wake the calling
 * thread, which reports progress until none is running. The first exception is kept and rethrown
 * on the calling thread.
 */
#include "baRowChunks.h"

#include "baThreadStart.h"

#include <QScopeGuard>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

void RunChunks(int count, int workers, const TChunkWork& work, const std::function<void(int done)>& waiting)
{
    // The end is exclusive, so the last row is count - 1: count 2501 on 4 workers gives 4 chunks
    // of 625 rows, the second from 626 up to 1251.
    const TChunks cut(count, workers);
    const int chunks = cut.Count;
    std::atomic<int> next = 0;
    std::atomic<int> done = 0;
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int chunksDone = 0;
    std::exception_ptr failure;
    // Takes chunks until none is left; after each, chunkDone(), unlocked.
    const auto serve = [&](int worker, const std::function<void()>& chunkDone) {
        try {
            TRowCounter counter(done);
            for (int chunk = next++; chunk < chunks; chunk = next++) {
                const int from = 1 + chunk * cut.Rows;
                work(worker, chunk, from, std::min(from + cut.Rows, count), counter);
                {
                    const std::lock_guard lock(mutex);
                    ++chunksDone;
                }
                chunkDone();
            }
        } catch (...) {
            // Ends the loop of the other workers too: they finish the chunk they hold and take no
            // more.
            next = chunks;
            const std::lock_guard lock(mutex);
            if (!failure) failure = std::current_exception();
        }
    };
    {
        TThreadGroup threads;
        // Whatever leaves this scope early leaves no worker with chunks to do.
        const auto stop = qScopeGuard([&] { next = chunks; });
        for (int worker = 0; worker < workers; ++worker) {
            {
                const std::lock_guard lock(mutex);
                ++running;
            }
            const bool started = threads.Start([&, worker] {
                serve(worker, [&] { changed.notify_one(); });
                const std::lock_guard lock(mutex);
                --running;
                changed.notify_one();
            });
            if (started) continue;
            const std::lock_guard lock(mutex);
            --running;
            break;
        }
        // With no thread started, running is 0 and the wait loop below is skipped, so progress is
        // reported from here after each chunk.
        if (threads.Count() == 0) serve(0, [&] {
            if (waiting) waiting(done);
        });
        std::unique_lock lock(mutex);
        for (int seen = 0; running > 0;) {
            changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0 || chunksDone != seen; });
            seen = chunksDone;
            // Unlocked during the callback, so that workers can record finished chunks meanwhile.
            lock.unlock();
            if (waiting) waiting(done);
            lock.lock();
        }
    }
    if (failure) std::rethrow_exception(failure);
    if (waiting) waiting(count - 1);
}
