#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// The signals that end a session from outside (SIGTERM from a logout or `kill`, SIGHUP from
// a closed terminal), turned into a call in the event loop, where the program may quit as
// its window's close does. The handler itself only writes the signal's number into a pipe
// (async-signal-safe); the loop reads it. One instance at a time; while it lives the
// signals no longer end the process at once.
class TSessionSignals final : public QObject {
public:
    // onSignal runs in the event loop once per signal received, inside the exception guard.
    explicit TSessionSignals(std::function<void(int signal)> onSignal);
    // The handlers that were there before come back.
    ~TSessionSignals() override;
    TSessionSignals(const TSessionSignals&) = delete;
    TSessionSignals& operator=(const TSessionSignals&) = delete;

private:
    void Drain();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr; // a child
};

// Holds the session signals back on this thread, and on the threads it starts, until a
// TSessionSignals watches them: one that comes while the program is still starting, before
// its handlers exist, then ends the start as a close does instead of killing the process.
// The first call of main().
void HoldSessionSignals();

// Cancels the window that holds the user now, so that the code that showed it goes on: the
// active popup, else the active modal window (a dialog is rejected, another window closed).
// False when neither is there. Ending a session does it until none is left.
bool CancelActiveWindow();
