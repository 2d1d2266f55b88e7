#pragma once

#include <functional>
#include <thread>
#include <vector>

// Every thread of ours starts here. Starting one fails when the process may run no more (a
// limit on its processes, as a desktop session under a resource policy has, or no memory for
// a stack); the caller then does the work on the threads it has, down to its own alone, as
// though it had asked for fewer.

// A running thread, or one that is not joinable when none could be started.
std::thread StartThread(std::function<void()> body);

// Threads started for one piece of work, joined when it ends: also when the work is left by
// an exception, which must first tell the threads to stop.
class TThreadGroup {
public:
    TThreadGroup() = default;
    ~TThreadGroup() { Join(); }
    TThreadGroup(const TThreadGroup&) = delete;
    TThreadGroup& operator=(const TThreadGroup&) = delete;

    // Starts a thread running body: false when it could not be started.
    bool Start(std::function<void()> body);
    int Count() const { return int(m_threads.size()); }
    // Waits for every thread to end.
    void Join();

private:
    std::vector<std::thread> m_threads;
};

// What StartThread starts threads with: it raises std::system_error when it cannot.
using TThreadStarter = std::function<std::thread(std::function<void()> body)>;
// Puts starter in place of the one used, which it gives back; an empty one stands for the
// system's own. For tests, which make the nth thread fail to start: set while no other
// thread starts one.
TThreadStarter SetThreadStarter(TThreadStarter starter);
