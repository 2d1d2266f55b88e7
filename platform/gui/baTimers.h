#pragma once

#include "baEvents.h"

#include <QObject>

// A repeating timer on the user-interface thread. It runs while it is enabled, has an
// interval above 0 and a handler; changing any of the three starts the interval anew. The
// handler runs inside the exception guard and may free the timer.
class TTimer : public QObject {
public:
    explicit TTimer(QObject* owner = nullptr);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Milliseconds; 0 stops the timer.
    int Interval() const { return m_interval; }
    void SetInterval(int interval);
    const TNotifyEvent& OnTimer() const { return m_onTimer; }
    void SetOnTimer(const TNotifyEvent& handler);

    bool Running() const { return m_timerId != 0; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void UpdateTimer();

    bool m_enabled = true;
    int m_interval = 1000;
    TNotifyEvent m_onTimer;
    int m_timerId = 0;
};

// Calls method once, delay milliseconds later (0: as soon as the event loop runs), from the
// event loop of the user-interface thread; call it on that thread. The timer stops before
// the call and is gone after it, also when the call raised (the exception goes to the
// application's handler). With a context object the call is dropped when the context is
// destroyed first.
void CallLater(int delay, const TDelegate<>& method, QObject* context = nullptr);
