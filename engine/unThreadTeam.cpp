#include "unThreadTeam.h"

#include <algorithm>
#include <atomic>

#include <sched.h>

int UsableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(CPU_COUNT(&cores), 1);
    return std::max(int(std::thread::hardware_concurrency()), 1);
}

TThreadTeam::TThreadTeam(int members) : m_asked(std::max(members, 1)), m_failures(size_t(m_asked))
{
    try {
        for (int member = 1; member < m_asked; ++member)
            if (!m_threads.Start([this, member] { Serve(member); })) break;
    } catch (...) {
        // No memory to keep one more: the members started end before what they wait on goes.
        Close();
        throw;
    }
    // The members started wait for the first round, which only Run begins: none reads the
    // count before then.
    m_members = m_threads.Count() + 1;
}

TThreadTeam::~TThreadTeam()
{
    Close();
}

void TThreadTeam::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_started.notify_all();
    m_threads.Join();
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

void TThreadTeam::RunPieces(size_t count, size_t pieces,
                            const std::function<void(int member, size_t begin, size_t end)>& work)
{
    pieces = std::min(pieces, count);
    std::atomic<size_t> next = 0;
    Run([&](int member) {
        for (size_t piece = next++; piece < pieces; piece = next++)
            work(member, count * piece / pieces, count * (piece + 1) / pieces);
    });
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

namespace {

std::mutex g_keptMutex;
std::unique_ptr<TThreadTeam> g_keptTeam; // waiting for its next borrower; ends at exit

} // namespace

TLentTeam::TLentTeam(int members)
{
    {
        std::lock_guard lock(g_keptMutex);
        if (g_keptTeam && g_keptTeam->Asked() == std::max(members, 1)) m_team = std::move(g_keptTeam);
    }
    if (!m_team) m_team = std::make_unique<TThreadTeam>(members);
}

TLentTeam::~TLentTeam()
{
    // A team short of threads is not kept: the next borrower tries for all of them again.
    if (m_team->Members() == m_team->Asked()) {
        std::lock_guard lock(g_keptMutex);
        g_keptTeam.swap(m_team);
    }
    // The team kept before, if any, ends here, outside the lock: its threads are joined.
    m_team.reset();
}
