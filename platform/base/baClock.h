#pragma once

#include <QDateTime>
#include <QtGlobal>

// The time as the program sees it. Code that waits, measures or stamps asks Clock(), so
// tests can install a clock of their own and move it by hand.
class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds on a monotonic scale (for measuring intervals).
    virtual qint64 TickMs() const = 0;
    // The local date and time.
    virtual QDateTime Now() const = 0;
};

// The clock in use: the system's, unless a test installed another.
TClock& Clock();
// Installs a clock (not owned); null goes back to the system's.
void SetClock(TClock* clock);
