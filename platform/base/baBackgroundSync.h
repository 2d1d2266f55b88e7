#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>

// Syncs a file being written, on a thread of its own, each time a step of bytes more has been
// written: the disk (and under a virtual machine, the host's disk behind it) then writes the
// file while the rest is still being made, and the sync before the rename has the last step
// to wait for instead of the whole file. Merely asking the kernel to begin writing back is not
// enough: a virtual disk takes the bytes into its host's cache and makes them durable only at
// the next flush, which costs as much as the bytes waiting there.
//
// The first failure of a sync is kept for Finish: the system reports a write error to one sync
// only, so the final sync of the file may not see it again.
class TBackgroundSync {
public:
    TBackgroundSync(int fd, qint64 step);
    // Stops and waits for the thread: the descriptor must stay open until then.
    ~TBackgroundSync();

    TBackgroundSync(const TBackgroundSync&) = delete;
    TBackgroundSync& operator=(const TBackgroundSync&) = delete;

    // The bytes written to the file so far; begins a sync when a step more than the last sync
    // began with are waiting and none is running (a sync running takes the next step on when
    // it ends).
    void Written(qint64 bytes);
    // Waits for the sync begun, if any, and stops the thread: the steps still waiting are
    // left to the caller's own sync. 0, or the error number of the first sync that failed.
    int Finish();

private:
    void Serve();

    const int m_fd;
    const qint64 m_step;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    qint64 m_written = 0; // as told by Written
    qint64 m_synced = 0;  // the bytes that the last sync began with
    bool m_syncing = false;
    int m_error = 0;
    bool m_stopping = false;
    std::thread m_thread;
};
