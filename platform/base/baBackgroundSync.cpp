#include "baBackgroundSync.h"

#include "baThreadStart.h"

#include <cerrno>
#include <unistd.h>

TBackgroundSync::TBackgroundSync(int fd, qint64 step) : m_fd(fd), m_step(step) {}

TBackgroundSync::~TBackgroundSync()
{
    Finish();
}

void TBackgroundSync::Written(qint64 bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_written = bytes;
        if (m_stopping || m_syncing || m_written - m_synced < m_step) return;
        m_syncing = true;
        m_synced = m_written;
    }
    if (m_thread.joinable()) {
        m_wake.notify_one();
        return;
    }
    // The thread starts with the first step, so that small files never pay for one. Without a
    // thread the caller's own sync writes everything, only later.
    m_thread = StartThread([this] { Serve(); });
    if (!m_thread.joinable()) {
        std::lock_guard lock(m_mutex);
        m_syncing = false;
        m_stopping = true;
    }
}

int TBackgroundSync::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
    return m_error;
}

void TBackgroundSync::Serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || m_syncing; });
        if (!m_syncing) return;
        lock.unlock();
        // Data only: the file's size and times are made durable by the caller's own sync.
        const int error = ::fdatasync(m_fd) == 0 ? 0 : errno;
        lock.lock();
        if (error != 0 && m_error == 0) m_error = error;
        m_syncing = !m_stopping && m_written - m_synced >= m_step;
        if (m_syncing) m_synced = m_written;
    }
}
