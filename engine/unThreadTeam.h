#pragma once

#include "baThreadStart.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The cores this process may run on (its affinity), at least 1.
int UsableCores();

// A fixed set of threads that run one task together, again and again, for work split into
// as many shares as there are members: a reader that parses a text in pieces runs two steps
// for every window of the text, and starting threads for each would cost more than a step.
// The calling thread is the first member; the others are threads of the team's own, which
// wait between tasks and end with the team. A team whose threads could not all be started
// (StartThread) has the members that could, down to the calling thread alone.
class TThreadTeam {
public:
    explicit TThreadTeam(int members);
    ~TThreadTeam();
    TThreadTeam(const TThreadTeam&) = delete;
    TThreadTeam& operator=(const TThreadTeam&) = delete;

    // The members that run each task: those asked for, or fewer when not all could start.
    int Members() const { return m_members; }
    int Asked() const { return m_asked; }

    // Runs task(member) for every member at once, member 0 on the calling thread, and returns
    // when all have ended; then raises what the lowest member that raised raised.
    void Run(const std::function<void(int member)>& task);
    // Runs work(member, begin, end) over count items cut into pieces (at most count of them),
    // every member taking the next piece as soon as it is free: a member the system holds back
    // leaves its pieces to the others. Each piece's work runs on one member only.
    void RunPieces(size_t count, size_t pieces, const std::function<void(int member, size_t begin, size_t end)>& work);

private:
    // Ends the members' threads.
    void Close();
    void Serve(int member);
    void RunShare(int member);

    const int m_asked;
    TThreadGroup m_threads;
    int m_members = 1;
    std::mutex m_mutex;
    std::condition_variable m_started;
    std::condition_variable m_ended;
    const std::function<void(int)>* m_task = nullptr;
    std::vector<std::exception_ptr> m_failures;
    unsigned m_round = 0;  // counts the tasks started; a member runs each round once
    int m_running = 0;     // members of the team's own threads still at the round's task
    bool m_closing = false;
};

// A team for one task, lent from a team kept waiting between tasks: work that runs often and
// takes only milliseconds over every core, as a quick search over a large table does, would
// otherwise spend a good part of them starting threads and ending them again. The kept team
// serves one borrower at a time; a borrower that finds it out, or of another size, gets a
// team of its own. The team given back last is the one kept.
class TLentTeam {
public:
    explicit TLentTeam(int members);
    ~TLentTeam();
    TLentTeam(const TLentTeam&) = delete;
    TLentTeam& operator=(const TLentTeam&) = delete;

    TThreadTeam& Team() { return *m_team; }

private:
    std::unique_ptr<TThreadTeam> m_team;
};
