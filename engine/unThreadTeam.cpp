#include "unThreadTeam.h"

#include <algorithm>

TThreadTeam::TThreadTeam(int members) : m_members(std::max(members, 1)), m_failures(size_t(m_members))
{
    m_threads.reserve(size_t(m_members - 1));
    for (int member = 1; member < m_members; ++member) m_threads.emplace_back([this, member] { Serve(member); });
}

TThreadTeam::~TThreadTeam()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_started.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

void TThreadTeam::Run(const std::function<void(int)>& task)
{
    {
        std::lock_guard lock(m_mutex);
        m_task = &task;
        std::fill(m_failures.begin(), m_failures.end(), nullptr);
        m_running = m_members - 1;
        ++m_round;
    }
    m_started.notify_all();
    RunShare(0);
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] { return m_running == 0; });
    m_task = nullptr;
    for (const std::exception_ptr& failure : m_failures)
        if (failure) std::rethrow_exception(failure);
}

void TThreadTeam::RunShare(int member)
{
    try {
        (*m_task)(member);
    } catch (...) {
        m_failures[size_t(member)] = std::current_exception();
    }
}

void TThreadTeam::Serve(int member)
{
    unsigned done = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_started.wait(lock, [&] { return m_closing || m_round != done; });
            if (m_closing) return;
            done = m_round;
        }
        RunShare(member);
        {
            std::lock_guard lock(m_mutex);
            --m_running;
        }
        m_ended.notify_one();
    }
}
