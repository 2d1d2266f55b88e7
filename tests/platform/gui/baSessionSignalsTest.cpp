#include "baSessionSignals.h"

#include "baException.h"
#include "testinput.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace TestInput;

volatile sig_atomic_t g_before = 0;

void HandlerBefore(int signal)
{
    g_before = signal;
}

// The handler only wakes the loop; the call comes in the loop, once per signal, and the
// handlers from before come back with the end of the watch.
TEST(SessionSignals, EachSignalBecomesOneCallInTheLoopAndTheHandlersBeforeReturn)
{
    struct sigaction before {}, saved {};
    before.sa_handler = HandlerBefore;
    sigemptyset(&before.sa_mask);
    ASSERT_EQ(::sigaction(SIGHUP, &before, &saved), 0);
    {
        QList<int> received;
        TSessionSignals watch([&](int signal) { received << signal; });
        EXPECT_THROW(TSessionSignals([](int) {}), Exception);
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        EXPECT_TRUE(received.isEmpty());
        EXPECT_TRUE(WaitFor([&] { return received.size() >= 2; }));
        EXPECT_EQ(received, (QList<int>{SIGTERM, SIGHUP}));
        EXPECT_EQ(g_before, 0);
    }
    ::raise(SIGHUP);
    EXPECT_EQ(g_before, SIGHUP);
    ::sigaction(SIGHUP, &saved, nullptr);
}

// A signal that comes while the program starts, before anything watches it, waits and is
// then handled as any other, instead of ending the process.
TEST(SessionSignals, ASignalHeldBackSinceTheStartArrivesOnceWatched)
{
    HoldSessionSignals();
    ::raise(SIGTERM);
    QList<int> received;
    TSessionSignals watch([&](int signal) { received << signal; });
    EXPECT_TRUE(WaitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<int>{SIGTERM});
}

} // namespace
