/*
 * Checks the repeating timer and the one-time delayed call while a real event loop runs. A probe
 * counts its calls and can raise, free an object or schedule a further call from inside one. The
 * fixture collects the text of what is raised through an exception handler that lasts as long as
 * the test. Calls come only while a test waits, so whatever is set up before the wait is in place
 * in time.
 */
#include "baTimers.h"

#include "baException.h"
#include "baExceptionGuard.h"
#include "testinput.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace TestInput;

// Counts its calls; can raise, free a timer or an object, or schedule another call.
struct TProbe {
    int calls = 0;
    QObject* lastSender = nullptr;
    bool raise = false;
    QObject* toFree = nullptr;

    void Tick(QObject* sender)
    {
        ++calls;
        // Kept as an address to compare with; once the sender was freed through toFree it must not
        // be followed.
        lastSender = sender;
        // The pointer is cleared before the object is deleted, so a later call cannot delete it
        // again.
        if (toFree) delete std::exchange(toFree, nullptr);
        if (raise) throw Exception(QStringLiteral("tick failed"));
    }
    void Call()
    {
        ++calls;
        if (toFree) delete std::exchange(toFree, nullptr);
        if (raise) throw Exception(QStringLiteral("call failed"));
    }
    void CallAgainLater()
    {
        ++calls;
        // Only the first call schedules another, so the count ends at 2.
        if (calls == 1) CallLater(0, TDelegate<>::Make<&TProbe::CallAgainLater>(this));
    }
};

// Counts the direct children of the application object. Tests compare it with a count taken
// beforehand, because the application may have other children; a delayed call that left its helper
// object there would make the count higher.
qsizetype PendingCalls()
{
    return QCoreApplication::instance()->children().size();
}

class TimersTest : public testing::Test {
protected:
    // The handler writes to errors through this. It is declared after that list, so it is
    // destroyed first and cannot reach a list that is gone.
    TimersTest() : m_handler([this](std::exception_ptr e) { errors << ExceptionMessage(e); }) {}

    TProbe probe;
    QStringList errors;

private:
    TScopedExceptionHandler m_handler;
};

TEST_F(TimersTest, TimerRunsOnlyWhenEnabledWithAnIntervalAndAHandler)
{
    TTimer timer;
    EXPECT_FALSE(timer.Running()); // no handler yet
    timer.SetOnTimer(TNotifyEvent::Make<&TProbe::Tick>(&probe));
    // Setting the handler was enough, so a new timer is already enabled and has an interval other
    // than 0.
    EXPECT_TRUE(timer.Running());
    // An interval of 0 stops this timer, whereas a plain QTimer would then fire as often as it
    // can.
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Running());
    timer.SetInterval(5);
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Running());
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Running());
    timer.SetOnTimer(TNotifyEvent());
    EXPECT_FALSE(timer.Running());
}

TEST_F(TimersTest, TimerRepeatsAndNamesItselfAsSender)
{
    TTimer timer;
    timer.SetInterval(1);
    timer.SetOnTimer(TNotifyEvent::Make<&TProbe::Tick>(&probe));
    EXPECT_TRUE(WaitFor([&] { return probe.calls >= 3; }));
    EXPECT_EQ(probe.lastSender, &timer);
}

TEST_F(TimersTest, TimerHandlerMayFreeTheTimer)
{
    auto* timer = new TTimer;
    // Turns null when the timer is deleted, which makes the deletion visible without touching the
    // freed object.
    QPointer<TTimer> alive(timer);
    probe.toFree = timer;
    timer->SetInterval(1);
    timer->SetOnTimer(TNotifyEvent::Make<&TProbe::Tick>(&probe));
    EXPECT_TRUE(WaitFor([&] { return alive.isNull(); }));
    // Ten more intervals pass, in which a tick still under way for the freed timer would be
    // counted.
    Wait(10);
    EXPECT_EQ(probe.calls, 1);
}

TEST_F(TimersTest, TimerExceptionGoesToTheHandlerAndTheTimerGoesOn)
{
    TTimer timer;
    probe.raise = true;
    timer.SetInterval(1);
    timer.SetOnTimer(TNotifyEvent::Make<&TProbe::Tick>(&probe));
    EXPECT_TRUE(WaitFor([&] { return probe.calls >= 2; }));
    // Each failing tick is reported on its own, and the second one shows that the first did not
    // stop the timer.
    EXPECT_GE(errors.size(), 2);
    EXPECT_EQ(errors.first(), QStringLiteral("tick failed"));
}

TEST_F(TimersTest, CallLaterCallsOnceFromTheEventLoopAndLeavesNothingBehind)
{
    const qsizetype before = PendingCalls();
    CallLater(1, TDelegate<>::Make<&TProbe::Call>(&probe));
    // The call must not run inside CallLater itself, only once the loop gets its turn.
    EXPECT_EQ(probe.calls, 0);
    EXPECT_TRUE(WaitFor([&] { return probe.calls == 1; }));
    Wait(10);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(PendingCalls(), before);
}

TEST_F(TimersTest, CallLaterWaitsForItsDelay)
{
    CallLater(200, TDelegate<>::Make<&TProbe::Call>(&probe));
    // 20 ms is well short of the 200 ms delay, which leaves room for a slow machine.
    Wait(20);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_TRUE(WaitFor([&] { return probe.calls == 1; }));
}

TEST_F(TimersTest, CallLaterReleasesItsTimerAlsoWhenTheCallRaises)
{
    const qsizetype before = PendingCalls();
    probe.raise = true;
    CallLater(0, TDelegate<>::Make<&TProbe::Call>(&probe));
    EXPECT_TRUE(WaitFor([&] { return probe.calls == 1; }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("call failed")});
    EXPECT_EQ(PendingCalls(), before);
}

TEST_F(TimersTest, CallLaterMayScheduleAnotherCall)
{
    CallLater(0, TDelegate<>::Make<&TProbe::CallAgainLater>(&probe));
    EXPECT_TRUE(WaitFor([&] { return probe.calls == 2; }));
}

TEST_F(TimersTest, CallLaterIsDroppedWithItsContext)
{
    auto context = std::make_unique<QObject>();
    CallLater(1, TDelegate<>::Make<&TProbe::Call>(&probe), context.get());
    // The context goes before the loop has run, so the call is still outstanding; the 20 ms wait
    // then outlasts its 1 ms delay.
    context.reset();
    Wait(20);
    EXPECT_EQ(probe.calls, 0);
}

TEST_F(TimersTest, CallLaterSurvivesACallThatDestroysItsContext)
{
    auto* context = new QObject;
    // Here the context is deleted from within the call made on its behalf, so the code after the
    // call must not rely on it.
    probe.toFree = context;
    CallLater(0, TDelegate<>::Make<&TProbe::Call>(&probe), context);
    EXPECT_TRUE(WaitFor([&] { return probe.calls == 1; }));
    EXPECT_EQ(probe.toFree, nullptr);
}

TEST_F(TimersTest, CallLaterWithoutAMethodJustGoes)
{
    const qsizetype before = PendingCalls();
    // There is no method to count, so the number of the application's children is all that can be
    // watched.
    CallLater(0, TDelegate<>());
    EXPECT_TRUE(WaitFor([&] { return PendingCalls() == before; }));
}

} // namespace
