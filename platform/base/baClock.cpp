/*
 * Answers time queries from a replaceable pointer, with a lazily built system clock behind it.
 */
#include "baClock.h"

#include <QElapsedTimer>

namespace {

class TSystemClock : public TClock {
public:
    TSystemClock() { m_timer.start(); }
    qint64 TickMs() const override { return m_timer.elapsed(); }
    QDateTime Now() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer m_timer;
};

TClock* g_clock = nullptr;

} // namespace

TClock& Clock()
{
    // Ticks count from the first Clock() call, which starts the timer.
    static TSystemClock systemClock;
    return g_clock ? *g_clock : systemClock;
}

void SetClock(TClock* clock)
{
    g_clock = clock;
}
