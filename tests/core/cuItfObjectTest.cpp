/*
 * Checks how TItfObject keeps its list of handlers and calls them. Notify goes from the newest
 * subscription to the oldest and must cope with handlers that add or remove subscriptions during
 * the pass. Recorder supplies such handlers: each call appends a name to a shared log, so the log
 * shows the order, and an optional action then changes the list from inside the call.
 */
#include "cuItfObject.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A handler object that records its calls and can run one action during its call.
struct Recorder {
    QString name;
    // Shared by the recorders of a test and not owned, so the list must outlive them.
    QStringList* log;
    std::function<void()> onCall;

    void Handle(TItfObject*, NativeInt, NativeInt, NativeInt)
    {
        log->append(name);
        if (onCall) {
            // The action is taken out and the member cleared before it runs, so it happens only
            // once. The explicit null is needed because a moved-from std::function has no
            // specified content.
            auto action = std::move(onCall);
            onCall = nullptr;
            action();
        }
    }
    // Makes a new event value on each call. Removing works with such a value, so events must
    // compare equal by object and method. The event refers to this recorder, which has to stay
    // where it is while subscribed.
    TItfNotifyEvent Event() { return TItfNotifyEvent::Make<&Recorder::Handle>(this); }
};

} // namespace

TEST(ItfObject, EmptyListCallsNothing)
{
    TItfObject object;
    // Notify must also work before anything has been subscribed.
    object.Notify(1, 2, 3); // nothing to call, nothing to crash
    EXPECT_EQ(object.IndexOfNotifyEvent(TItfNotifyEvent()), -1);
}

TEST(ItfObject, PassesSenderAndParameters)
{
    struct Probe {
        TItfObject* sender = nullptr;
        NativeInt values[3] = {};
        void Handle(TItfObject* s, NativeInt n, NativeInt a, NativeInt b)
        {
            sender = s;
            values[0] = n;
            values[1] = a;
            values[2] = b;
        }
    } probe;
    TItfObject object;
    object.AddNotifyEvent(TItfNotifyEvent::Make<&Probe::Handle>(&probe));
    object.Notify(7, 8, 9);
    EXPECT_EQ(probe.sender, &object);
    EXPECT_EQ(probe.values[0], 7);
    EXPECT_EQ(probe.values[1], 8);
    EXPECT_EQ(probe.values[2], 9);
}

TEST(ItfObject, SubscribedTwiceIsCalledTwiceAndRemovedNewestFirst)
{
    QStringList log;
    Recorder a{"A", &log}, b{"B", &log};
    TItfObject object;
    object.AddNotifyEvent(a.Event());
    object.AddNotifyEvent(b.Event());
    object.AddNotifyEvent(a.Event());
    // The search runs from the end: A sits at 0 and 2, and the newer place is reported.
    EXPECT_EQ(object.IndexOfNotifyEvent(a.Event()), 2);
    object.Notify(1, 0, 0);
    EXPECT_EQ(log, QStringList({"A", "B", "A"}));

    // Takes out only the entry at index 2. A and B remain, and the next pass calls B first, then
    // A.
    object.RemoveNotifyEvent(a.Event());
    EXPECT_EQ(object.IndexOfNotifyEvent(a.Event()), 0);
    log.clear();
    object.Notify(1, 0, 0);
    EXPECT_EQ(log, QStringList({"B", "A"}));
}

TEST(ItfObject, HandlersChangingTheListDuringACall)
{
    // The arrange function only sets an action on a recorder; the list changes later, when Notify
    // reaches that handler. D is passed along but not subscribed.
    struct Case {
        const char* what;
        std::function<void(TItfObject&, Recorder&, Recorder&, Recorder&, Recorder&)> arrange;
        QStringList expected;
    };
    // A, B and C sit at 0, 1 and 2, and the pass runs downwards. In the last case C removes both
    // itself and B, which leaves A alone at 0: it must still be called, and B must not.
    const Case cases[] = {
        {"plain order is newest first", [](auto&, auto&, auto&, auto&, auto&) {}, {"C", "B", "A"}},
        {"C unsubscribes itself",
         [](TItfObject& o, Recorder&, Recorder&, Recorder& c, Recorder&) {
             c.onCall = [&o, &c] { o.RemoveNotifyEvent(c.Event()); };
         },
         {"C", "B", "A"}},
        {"B unsubscribes itself after C stayed",
         [](TItfObject& o, Recorder&, Recorder& b, Recorder&, Recorder&) {
             b.onCall = [&o, &b] { o.RemoveNotifyEvent(b.Event()); };
         },
         {"C", "B", "A"}},
        {"B subscribes D, which is not called in this pass",
         [](TItfObject& o, Recorder&, Recorder& b, Recorder&, Recorder& d) {
             b.onCall = [&o, &d] { o.AddNotifyEvent(d.Event()); };
         },
         {"C", "B", "A"}},
        {"C removes A before its turn",
         [](TItfObject& o, Recorder& a, Recorder&, Recorder& c, Recorder&) {
             c.onCall = [&o, &a] { o.RemoveNotifyEvent(a.Event()); };
         },
         {"C", "B"}},
        {"B removes C behind it, A still follows",
         [](TItfObject& o, Recorder&, Recorder& b, Recorder& c, Recorder&) {
             b.onCall = [&o, &c] { o.RemoveNotifyEvent(c.Event()); };
         },
         {"C", "B", "A"}},
        {"C removes itself and B, A still follows",
         [](TItfObject& o, Recorder&, Recorder& b, Recorder& c, Recorder&) {
             c.onCall = [&o, &b, &c] {
                 o.RemoveNotifyEvent(c.Event());
                 o.RemoveNotifyEvent(b.Event());
             };
         },
         {"C", "A"}},
    };
    for (const Case& test : cases) {
        QStringList log;
        // New for each case, since actions and subscriptions of one case would otherwise carry
        // over into the next.
        Recorder a{"A", &log}, b{"B", &log}, c{"C", &log}, d{"D", &log};
        TItfObject object;
        object.AddNotifyEvent(a.Event());
        object.AddNotifyEvent(b.Event());
        object.AddNotifyEvent(c.Event());
        test.arrange(object, a, b, c, d);
        object.Notify(1, 0, 0);
        EXPECT_EQ(log, test.expected) << test.what;
    }
}
