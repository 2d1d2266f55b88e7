#pragma once

#include "cuDelegate.h"

#include <QtGlobal>

#include <memory>
#include <type_traits>

class TNotifier;

// How a new notification relates to one already queued (TNotify::Merge).
enum TNotifyMerge : int {
    nmNone = 0,       // go on with the next older queued notification
    nmAbsorbed = 1,   // the new one was merged into the queued one and is dropped
    nmSuperseded = 2, // the queued one is dropped; the scan goes on
    nmBothGone = 3,   // both are dropped
    nmStop = 4,       // stop scanning and queue the new one
};

// One change notification of a notifier. Queued notifications are linked in order; a
// subscriber receives the first of a delivery and may follow Next() to the later ones.
class TNotify {
public:
    TNotify() = default;
    TNotify(const TNotify&) = delete;
    TNotify& operator=(const TNotify&) = delete;
    virtual ~TNotify() = default;

    // A notification of class T belonging to the notifier.
    template <typename T>
    static std::unique_ptr<T> CreateFor(TNotifier* notifier)
    {
        static_assert(std::is_base_of_v<TNotify, T>);
        auto notify = std::make_unique<T>();
        static_cast<TNotify&>(*notify).m_notifier = notifier;
        return notify;
    }
    // Posts the notification on its notifier.
    static void Post(std::unique_ptr<TNotify> notify);

    // This new notification meets `queued`; any answer but a TNotifyMerge counts as nmNone.
    virtual TNotifyMerge Merge(TNotify* queued) { return nmNone; }

    TNotifier* Notifier() const { return m_notifier; }
    TNotify* Next() const { return m_next; }
    TNotify* Previous() const { return m_previous; }

private:
    friend struct TNotifyQueue;

    TNotifier* m_notifier = nullptr;
    TNotify* m_next = nullptr;
    TNotify* m_previous = nullptr;
};

// Flags whose meaning belongs to the poster. A queued notification of exactly the same class
// takes in the flags of a new one.
class TFlagsNotify : public TNotify {
public:
    TNotifyMerge Merge(TNotify* queued) override;

    quint32 Flags() const { return m_flags; }
    void SetFlags(quint32 flags) { m_flags = flags; }

private:
    quint32 m_flags = 0;
};

using TNotifierHandler = TDelegate<TNotifier*, TNotify*>;

// Tells subscribers about changes of its owner by queued, mergeable notifications. The queue
// is delivered as soon as no update bracket holds it back; subscribers are called newest
// first. A subscriber may unsubscribe itself while it is called, but no other one.
class TNotifier {
public:
    TNotifier() = default;
    TNotifier(const TNotifier&) = delete;
    TNotifier& operator=(const TNotifier&) = delete;
    // Tells every subscriber with a null notification that the notifier goes away.
    ~TNotifier();

    void AddHandler(const TNotifierHandler& handler) { m_handlers.Add(handler); }
    // Removes the newest occurrence.
    void RemoveHandler(const TNotifierHandler& handler) { m_handlers.Remove(handler); }
    qsizetype IndexOfHandler(const TNotifierHandler& handler) const { return m_handlers.IndexOf(handler); }

    // Posts a notification of class T (a TFlagsNotify) carrying the flags.
    template <typename T = TFlagsNotify>
    void NotifyFlags(quint32 flags)
    {
        static_assert(std::is_base_of_v<TFlagsNotify, T>);
        auto notify = TNotify::CreateFor<T>(this);
        notify->SetFlags(flags);
        Post(std::move(notify));
    }

    // Queues the notification (merging it with queued ones) and delivers the queue unless
    // an update bracket is open.
    void Post(std::unique_ptr<TNotify> notify);
    // Delivers the queue and drops it; posts made during the delivery start a new one.
    void Flush();
    // Calls every subscriber with the notification, newest first.
    void Broadcast(TNotify* notify);

    // Holds the queue back until the outermost bracket closes, so that notifications merge.
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();

private:
    TDelegateList<TNotifier*, TNotify*> m_handlers;
    TNotify* m_first = nullptr;
    TNotify* m_last = nullptr;
    int m_updateCount = 0;
};
