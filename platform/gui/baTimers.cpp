#include "baTimers.h"

#include "baExceptionGuard.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimerEvent>

#include <memory>

namespace {

// One deferred call: a one-shot timer that owns the method to call and frees itself.
class TDeferredCall : public QObject {
public:
    TDeferredCall(int delay, const TDelegate<>& method, QObject* owner)
        : QObject(owner), m_method(method), m_timerId(startTimer(qMax(delay, 0)))
    {
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != m_timerId) return;
        killTimer(m_timerId);
        // Gone after the call whatever happens in it; the call may even destroy the owner,
        // which must then not free us a second time.
        setParent(nullptr);
        const std::unique_ptr<TDeferredCall> self(this);
        if (m_method) Guard(m_method);
    }

private:
    TDelegate<> m_method;
    int m_timerId;
};

} // namespace

TTimer::TTimer(QObject* owner) : QObject(owner) {}

void TTimer::SetEnabled(bool enabled)
{
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(int interval)
{
    if (m_interval == interval) return;
    m_interval = interval;
    UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent& handler)
{
    m_onTimer = handler;
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    if (m_timerId != 0) killTimer(std::exchange(m_timerId, 0));
    if (m_enabled && m_interval > 0 && m_onTimer) m_timerId = startTimer(m_interval);
}

void TTimer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) return QObject::timerEvent(event);
    // Nothing of the timer is touched after the call: the handler may free it.
    const TNotifyEvent handler = m_onTimer;
    Guard([&] { handler(this); });
}

void CallLater(int delay, const TDelegate<>& method, QObject* context)
{
    Q_ASSERT(QCoreApplication::instance()
             && QThread::currentThread() == QCoreApplication::instance()->thread());
    new TDeferredCall(delay, method, context ? context : QCoreApplication::instance());
}
