#pragma once

#include "baThreadStart.h"

#include <atomic>
#include <cerrno>
#include <system_error>

// While it lives, lets only the first `allowed` threads of ours start: the others fail as
// under a limit on the process's threads.
class TThreadStartLimit {
public:
    explicit TThreadStartLimit(int allowed) : m_left(allowed)
    {
        m_before = SetThreadStarter([this](std::function<void()> body) {
            if (m_left.fetch_sub(1) <= 0) {
                ++m_refused;
                throw std::system_error(EAGAIN, std::generic_category(), "thread start refused");
            }
            return std::thread(std::move(body));
        });
    }
    ~TThreadStartLimit() { SetThreadStarter(std::move(m_before)); }
    TThreadStartLimit(const TThreadStartLimit&) = delete;
    TThreadStartLimit& operator=(const TThreadStartLimit&) = delete;

    // The starts refused so far.
    int Refused() const { return m_refused; }

private:
    TThreadStarter m_before;
    std::atomic<int> m_left;
    std::atomic<int> m_refused = 0;
};
