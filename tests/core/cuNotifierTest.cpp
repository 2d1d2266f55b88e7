/*
 * Checks how a notifier queues, merges and delivers notifications to its subscribers. Posting
 * hands a notification to the notifier, which offers it to the queued ones through Merge and then
 * delivers the queue as one chain, at once or when the last open update ends. TSubscriber turns
 * each delivery into one text entry, so the order of calls and the content of the chain can be
 * compared together. TNamed and TCountedFlags also count their live objects, which shows whether
 * dropped, merged and delivered notifications are destroyed.
 */
#include "cuNotifier.h"

#include "baException.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

namespace {

// Shared by all tests in this file, so each test that uses the counting classes must end with it
// back at 0.
int g_alive = 0;

// A named notification that answers every queued one with a scripted merge answer and
// notes whom it was asked about.
class TNamed : public TNotify {
public:
    TNamed() { ++g_alive; }
    ~TNamed() override { --g_alive; }

    QString name;
    // An int rather than the enum, so that a case can also script a value such as 7 that Merge
    // then casts.
    int answer = nmNone;
    QStringList* asked = nullptr;

    TNotifyMerge Merge(TNotify* queued) override
    {
        // Merge is called on the new notification with a queued one as argument. The cast relies
        // on the tests that use TNamed posting nothing else to that notifier.
        if (asked) asked->append(static_cast<TNamed*>(queued)->name);
        return static_cast<TNotifyMerge>(answer);
    }
};

class TCountedFlags : public TFlagsNotify {
public:
    TCountedFlags() { ++g_alive; }
    ~TCountedFlags() override { --g_alive; }
};

// Adds nothing but its own type, which is enough to keep its flags from merging with those of
// TFlagsNotify.
class TOtherFlags : public TFlagsNotify {};

// A subscriber that notes what it receives and can act once while it is called.
struct TSubscriber {
    QString name;
    QStringList* log;
    std::function<void()> onCall;

    void Handle(TNotifier* sender, TNotify* notify)
    {
        // The chain is written without separators, so flags 5 followed by 10 read "510". A null
        // chain is the notifier's farewell and is logged as "gone".
        QString entry = name + ":";
        for (TNotify* n = notify; n; n = n->Next()) {
            if (auto* named = dynamic_cast<TNamed*>(n)) entry += named->name;
            else if (auto* flags = dynamic_cast<TFlagsNotify*>(n)) entry += QString::number(flags->Flags());
        }
        if (!notify) entry += "gone";
        log->append(entry);
        // onCall is emptied before it runs. A callback that posts again leads back into Handle,
        // and would otherwise repeat itself without end.
        if (onCall) std::exchange(onCall, nullptr)();
    }
    // Handlers made for the same object compare equal, so a test can build a fresh one to find or
    // remove a subscription.
    TNotifierHandler Handler() { return TNotifierHandler::Make<&TSubscriber::Handle>(this); }
};

std::unique_ptr<TNamed> Named(TNotifier& notifier, const QString& name, int answer = nmNone,
                              QStringList* asked = nullptr)
{
    auto notify = TNotify::CreateFor<TNamed>(&notifier);
    notify->name = name;
    notify->answer = answer;
    notify->asked = asked;
    return notify;
}

} // namespace

TEST(Notifier, WithoutSubscribersTheNotificationIsDropped)
{
    TNotifier notifier;
    notifier.NotifyFlags<TCountedFlags>(5);
    EXPECT_EQ(g_alive, 0);
}

TEST(Notifier, DeliversNewestSubscriberFirst)
{
    QStringList log;
    TSubscriber a{"A", &log}, b{"B", &log};
    TNotifier notifier;
    notifier.AddHandler(a.Handler());
    notifier.AddHandler(b.Handler());
    notifier.AddHandler(a.Handler());
    // The list is A, B, A, and the search finds the newest occurrence, index 2, not 0.
    EXPECT_EQ(notifier.IndexOfHandler(a.Handler()), 2);

    notifier.NotifyFlags(3);
    EXPECT_EQ(log, QStringList({"A:3", "B:3", "A:3"}));

    notifier.RemoveHandler(a.Handler()); // the newest occurrence
    EXPECT_EQ(notifier.IndexOfHandler(a.Handler()), 0);
    log.clear();
    notifier.NotifyFlags(4);
    EXPECT_EQ(log, QStringList({"B:4", "A:4"}));
}

TEST(Notifier, SubscriberPostingDuringDeliveryGetsANestedDelivery)
{
    QStringList log;
    TSubscriber a{"A", &log}, b{"B", &log};
    TNotifier notifier;
    notifier.AddHandler(a.Handler());
    notifier.AddHandler(b.Handler());
    b.onCall = [&] { notifier.NotifyFlags(2); };
    notifier.NotifyFlags(1);
    // The post made inside B returns only after 2 has reached both subscribers, so A sees 2 before
    // the older 1.
    EXPECT_EQ(log, QStringList({"B:1", "B:2", "A:2", "A:1"}));
}

TEST(Notifier, SubscriberMayLeaveWhileCalled)
{
    QStringList log;
    TSubscriber a{"A", &log}, b{"B", &log};
    TNotifier notifier;
    notifier.AddHandler(a.Handler());
    notifier.AddHandler(b.Handler());
    // B leaves in the middle of the delivery, yet A must still get the same notification and not
    // be skipped.
    b.onCall = [&] { notifier.RemoveHandler(b.Handler()); };
    notifier.NotifyFlags(1);
    notifier.NotifyFlags(2);
    EXPECT_EQ(log, QStringList({"B:1", "A:1", "A:2"}));

    a.onCall = [&] { notifier.RemoveHandler(a.Handler()); };
    notifier.NotifyFlags(3);
    notifier.NotifyFlags(4); // nobody left
    EXPECT_EQ(log.size(), 4);
}

TEST(Notifier, FlagsMergeOnlyWithTheSameClass)
{
    TNotifier notifier;
    auto queued = TNotify::CreateFor<TFlagsNotify>(&notifier);
    queued->SetFlags(0x1);
    auto fresh = TNotify::CreateFor<TFlagsNotify>(&notifier);
    fresh->SetFlags(0x4);
    // The flags move into the queued object, 0x1 | 0x4 = 0x5, and the answer tells the caller that
    // the fresh one is no longer needed.
    EXPECT_EQ(fresh->Merge(queued.get()), nmAbsorbed);
    EXPECT_EQ(queued->Flags(), 0x5u);

    auto other = TNotify::CreateFor<TOtherFlags>(&notifier);
    other->SetFlags(0x8);
    EXPECT_EQ(other->Merge(queued.get()), nmNone);
    EXPECT_EQ(queued->Flags(), 0x5u);
    EXPECT_EQ(other->Notifier(), &notifier);
}

TEST(Notifier, QueueHeldBackByAnUpdateMergesAndDeliversOnce)
{
    QStringList log;
    TSubscriber a{"A", &log};
    TNotifier notifier;
    notifier.AddHandler(a.Handler());
    notifier.BeginUpdate();
    notifier.BeginUpdate();
    notifier.NotifyFlags(1);
    notifier.NotifyFlags<TOtherFlags>(2);
    notifier.NotifyFlags(4);        // passes over the other class and joins the first
    notifier.NotifyFlags<TOtherFlags>(8);
    notifier.EndUpdate();
    EXPECT_TRUE(log.isEmpty());
    notifier.EndUpdate();
    // 1 | 4 = 5 and 2 | 8 = 10 stay two notifications, in the order in which their classes were
    // first queued.
    EXPECT_EQ(log, QStringList({"A:510"}));
}

TEST(Notifier, MergeAnswersDecideWhatIsQueued)
{
    // With 1 and 2 queued, N asks the newest first. nmNone goes on to 1 and then queues N;
    // nmSuperseded removes 2, goes on and removes 1 as well. nmAbsorbed drops N at once,
    // nmBothGone drops N together with 2, and nmStop ends the asking but still queues N.
    struct Case {
        int answer;
        QString delivered;
        QString asked;
    } cases[] = {
        {nmNone, "12N", "21"},
        {nmAbsorbed, "12", "2"},
        {nmSuperseded, "N", "21"},
        {nmBothGone, "1", "2"},
        {nmStop, "12N", "2"},
        {7, "12N", "21"}, // an unknown answer counts as none
    };
    for (const Case& c : cases) {
        QStringList log;
        TSubscriber a{"A", &log};
        QStringList asked;
        {
            TNotifier notifier;
            notifier.AddHandler(a.Handler());
            notifier.BeginUpdate();
            notifier.Post(Named(notifier, "1"));
            notifier.Post(Named(notifier, "2"));
            // The static Post needs no notifier argument, since CreateFor has already tied the
            // notification to one.
            TNotify::Post(Named(notifier, "N", c.answer, &asked));
            notifier.EndUpdate();
        }
        // The notifier dies at the end of the inner block, which adds the "gone" entry after the
        // single merged delivery.
        EXPECT_EQ(log, QStringList({"A:" + c.delivered, "A:gone"})) << c.answer;
        EXPECT_EQ(asked.join(""), c.asked) << c.answer;
        EXPECT_EQ(g_alive, 0) << c.answer;
    }
}

TEST(Notifier, DeliveredQueueIsDroppedWhenASubscriberRaises)
{
    QStringList log;
    TSubscriber a{"A", &log};
    TNotifier notifier;
    notifier.AddHandler(a.Handler());
    // The entry is logged before onCall throws, so "A:1" still appears although the delivery
    // fails.
    a.onCall = [] { throw Exception("subscriber failed"); };
    EXPECT_THROW(notifier.NotifyFlags<TCountedFlags>(1), Exception);
    EXPECT_EQ(g_alive, 0);
    notifier.NotifyFlags(2); // a fresh queue
    EXPECT_EQ(log, QStringList({"A:1", "A:2"}));
}

TEST(Notifier, DestructionTellsEverySubscriber)
{
    QStringList log;
    // Declared outside the inner block, because the notifier calls them from its destructor. Each
    // also unsubscribes during that call, which must not keep the other from being told.
    TSubscriber a{"A", &log}, b{"B", &log};
    {
        TNotifier notifier;
        notifier.AddHandler(a.Handler());
        notifier.AddHandler(b.Handler());
        a.onCall = [&] { notifier.RemoveHandler(a.Handler()); };
        b.onCall = [&] { notifier.RemoveHandler(b.Handler()); };
    }
    EXPECT_EQ(log, QStringList({"B:gone", "A:gone"}));
}
