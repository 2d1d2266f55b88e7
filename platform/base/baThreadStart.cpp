/*
 * Starts threads through one replaceable starter and turns a failure to start into a thread that
 * is not joinable, which TThreadGroup::Start reports as false after removing its slot.
 */
#include "baThreadStart.h"

#include <system_error>
#include <utility>

namespace {

TThreadStarter& Starter()
{
    static TThreadStarter starter;
    return starter;
}

} // namespace

std::thread StartThread(std::function<void()> body)
{
    try {
        if (const TThreadStarter& starter = Starter()) return starter(std::move(body));
        return std::thread(std::move(body));
    } catch (const std::system_error&) {
        return {};
    }
}

TThreadStarter SetThreadStarter(TThreadStarter starter)
{
    return std::exchange(Starter(), std::move(starter));
}

bool TThreadGroup::Start(std::function<void()> body)
{
    // The room first: a thread started is never dropped unjoined.
    m_threads.emplace_back();
    m_threads.back() = StartThread(std::move(body));
    if (m_threads.back().joinable()) return true;
    m_threads.pop_back();
    return false;
}

void TThreadGroup::Join()
{
    for (std::thread& thread : m_threads)
        if (thread.joinable()) thread.join();
    // With the list empty, a second Join, such as the destructor's, has nothing to wait for.
    m_threads.clear();
}
