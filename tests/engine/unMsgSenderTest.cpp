/*
 * Checks a message bus: who is called and in which order, how muting a sender holds messages back,
 * and what happens when listeners change the list or send again during a delivery. Each test gets
 * its own bus with three listeners that write to one shared log, so a single list comparison
 * proves both the calls and their order. The log shows message codes as numbers. Senders are told
 * apart by address alone.
 */
#include "unMsgSender.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <stdexcept>

namespace {

// A listener that logs "name:code" and can run one action during its next call.
struct Listener {
    QString name;
    QStringList* log;
    // Runs once: Handle clears it before calling it.
    std::function<void()> onCall;

    void Handle(const void*, int code, int, NativeInt)
    {
        // Logged before the action runs, so entries from a nested message come after this one.
        log->append(QStringLiteral("%1:%2").arg(name).arg(code));
        if (onCall) {
            // Taken out first because the action may send and reach this listener again, which
            // would otherwise repeat it without end. The explicit nullptr is needed since a
            // moved-from std::function need not be empty.
            auto action = std::move(onCall);
            onCall = nullptr;
            action();
        }
    }
    // Each call makes a new value bound to this object's address. Removal works with such a fresh
    // value, so the bus must compare by content, and the listener must not move while subscribed.
    TMsgListener Method() { return TMsgListener::Make<&Listener::Handle>(this); }
};

// The listeners point to the log of this very object; a copy would go on writing to the original's
// log, so build it in place.
struct Harness {
    TMsgSender bus;
    QStringList log;
    Listener a{QStringLiteral("A"), &log, {}};
    Listener b{QStringLiteral("B"), &log, {}};
    Listener c{QStringLiteral("C"), &log, {}};
    int sender1 = 0;
    int sender2 = 0;

    void SubscribeAll()
    {
        bus.AddListener(a.Method());
        bus.AddListener(b.Method());
        bus.AddListener(c.Method());
    }
};

struct MsgSenderTest : testing::Test, Harness {};

} // namespace

TEST_F(MsgSenderTest, SendWithoutListenersDoesNothing)
{
    bus.Send(&sender1, msgRecordsChanged);
    bus.AddListener(a.Method());
    // The second send covers a list that has become empty again, not just one that was never
    // filled.
    bus.RemoveListener(a.Method());
    bus.Send(&sender1, msgRecordsChanged);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(MsgSenderTest, PassesAllFourValues)
{
    struct Probe {
        const void* sender = nullptr;
        int code = 0, param = 0;
        NativeInt obj = 0;
        void Handle(const void* s, int c, int p, NativeInt o) { sender = s, code = c, param = p, obj = o; }
    } probe;
    bus.AddListener(TMsgListener::Make<&Probe::Handle>(&probe));
    bus.Send(&sender1, msgColumnRemoved, 4, reinterpret_cast<NativeInt>(&sender2));
    EXPECT_EQ(probe.sender, &sender1);
    EXPECT_EQ(probe.code, msgColumnRemoved);
    EXPECT_EQ(probe.param, 4);
    EXPECT_EQ(probe.obj, reinterpret_cast<NativeInt>(&sender2));
}

TEST_F(MsgSenderTest, CallsNewestListenerFirst)
{
    SubscribeAll();
    bus.Send(&sender1, msgRecordEdited);
    EXPECT_EQ(log, QStringList({"C:57", "B:57", "A:57"}));
}

TEST_F(MsgSenderTest, SubscribedTwiceIsCalledTwiceAndRemovalTakesTheLaterOne)
{
    bus.AddListener(a.Method());
    bus.AddListener(b.Method());
    bus.AddListener(a.Method());
    bus.Send(&sender1, msgSortChanged);
    // Subscribed as A, B, A and called from the newest back. Taking out the later A leaves A, B,
    // hence "B, A" below; taking out the earlier one would give "A, B".
    EXPECT_EQ(log, QStringList({"A:61", "B:61", "A:61"}));

    log.clear();
    bus.RemoveListener(a.Method());
    bus.Send(&sender1, msgSortChanged);
    EXPECT_EQ(log, QStringList({"B:61", "A:61"}));
}

TEST_F(MsgSenderTest, RemovingAnAbsentListenerDoesNothing)
{
    bus.AddListener(a.Method());
    bus.RemoveListener(b.Method());
    bus.Send(&sender1, msgSortChanged);
    EXPECT_EQ(log, QStringList({"A:61"}));
}

TEST_F(MsgSenderTest, MutedSenderReachesNobodyAndMutesNestByOccurrence)
{
    SubscribeAll();
    bus.Mute(&sender1);
    bus.Mute(&sender2);
    bus.Mute(&sender1);
    bus.Send(&sender1, msgRecordsChanged);
    EXPECT_TRUE(log.isEmpty());

    bus.Unmute(&sender1);
    bus.Send(&sender1, msgRecordsChanged);
    EXPECT_TRUE(log.isEmpty()) << "one unmute of two mutes still mutes";

    bus.Unmute(&sender1);
    bus.Send(&sender1, msgRecordsChanged);
    bus.Send(&sender2, msgRecordsChanged);
    // Only one round is logged because sender2 is still muted.
    EXPECT_EQ(log, QStringList({"C:50", "B:50", "A:50"}));
}

TEST_F(MsgSenderTest, UnmutingASenderThatIsNotMutedDoesNothing)
{
    bus.AddListener(a.Method());
    // An unmute ahead of time is not saved up: the mute that follows still holds.
    bus.Unmute(&sender1);
    bus.Mute(&sender1);
    bus.Unmute(&sender2);
    EXPECT_TRUE(bus.IsMuted(&sender1));
    bus.Send(&sender1, msgRecordsChanged);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(MsgSenderTest, MuteGuardUnmutesWhenTheBulkChangeFails)
{
    bus.AddListener(a.Method());
    EXPECT_THROW(
        {
            TMsgMuteGuard guard(bus, &sender1);
            bus.Send(&sender1, msgRecordsChanged);
            throw std::runtime_error("bulk change failed");
        },
        std::runtime_error);
    // The guard's destructor has run while the exception left the block. The single log entry at
    // the end shows that the send inside was held back.
    EXPECT_FALSE(bus.IsMuted(&sender1));
    bus.Send(&sender1, msgRecordsChanged);
    EXPECT_EQ(log, QStringList({"A:50"}));
}

// Listeners that change the list while a message is delivered: nobody is skipped, repeated
// or called after being unsubscribed, and nothing crashes.
TEST_F(MsgSenderTest, ListenersChangingTheListDuringDelivery)
{
    struct Case {
        const char* what;
        // Gets the harness as an argument because each case runs on a new one, created only in the
        // loop below.
        std::function<void(Harness&)> arrange;
        QStringList expected;
    };
    // The list shrinks both at places already passed and at places still to come. In the last case
    // C is subscribed a second time, so calling the newcomer too early would add another "C:50".
    const Case cases[] = {
        {"C unsubscribes itself",
         [](Harness& t) { t.c.onCall = [&t] { t.bus.RemoveListener(t.c.Method()); }; },
         {"C:50", "B:50", "A:50"}},
        {"B unsubscribes itself",
         [](Harness& t) { t.b.onCall = [&t] { t.bus.RemoveListener(t.b.Method()); }; },
         {"C:50", "B:50", "A:50"}},
        {"C unsubscribes B before its turn",
         [](Harness& t) { t.c.onCall = [&t] { t.bus.RemoveListener(t.b.Method()); }; },
         {"C:50", "A:50"}},
        {"C unsubscribes A and B",
         [](Harness& t) {
             t.c.onCall = [&t] {
                 t.bus.RemoveListener(t.a.Method());
                 t.bus.RemoveListener(t.b.Method());
             };
         },
         {"C:50"}},
        {"B unsubscribes C, which was already called",
         [](Harness& t) { t.b.onCall = [&t] { t.bus.RemoveListener(t.c.Method()); }; },
         {"C:50", "B:50", "A:50"}},
        {"B subscribes a new listener, which waits for the next message",
         [](Harness& t) { t.b.onCall = [&t] { t.bus.AddListener(t.c.Method()); }; },
         {"C:50", "B:50", "A:50"}},
    };
    for (const Case& testCase : cases) {
        Harness t;
        t.SubscribeAll();
        testCase.arrange(t);
        t.bus.Send(&t.sender1, msgRecordsChanged);
        EXPECT_EQ(t.log, testCase.expected) << testCase.what;
    }
}

TEST_F(MsgSenderTest, ListenerMaySendDuringDelivery)
{
    // The master list answers a column change with a records change, heard by everyone.
    SubscribeAll();
    b.onCall = [this] { bus.Send(&sender2, msgRecordsEdited); };
    bus.Send(&sender1, msgColumnAdded);
    // The nested message (58) is delivered completely, B included, before the outer one (20) goes
    // on to A. B does not send again, as its action is used up.
    EXPECT_EQ(log, QStringList({"C:20", "B:20", "C:58", "B:58", "A:58", "A:20"}));
}

TEST(MsgSender, GlobalBusIsOneObject)
{
    // Compares addresses: two calls must return the same bus, or senders and listeners could miss
    // each other.
    EXPECT_EQ(&MsgSender(), &MsgSender());
}
