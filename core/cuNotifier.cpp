/*
 * Queues change notifications, merges new ones into those waiting and delivers the rest as one
 * linked batch. Post offers a new notification to the queued ones through Merge, then flushes
 * unless an update is open; EndUpdate flushes when the count falls back to zero. The notifier owns
 * what is queued and deletes it after delivery.
 */
#include "cuNotifier.h"

#include "cuLists.h"

#include <typeinfo>

struct TNotifyQueue : TBidirectionalList<TNotify, &TNotify::m_previous, &TNotify::m_next> {};

void TNotify::Post(std::unique_ptr<TNotify> notify)
{
    TNotifier* notifier = notify->m_notifier;
    notifier->Post(std::move(notify));
}

TNotifyMerge TFlagsNotify::Merge(TNotify* queued)
{
    // The classes must match exactly, which also makes the cast below valid. Queued flags 1 and
    // new flags 4 become 5.
    if (typeid(*queued) != typeid(*this)) return nmNone;
    auto* same = static_cast<TFlagsNotify*>(queued);
    same->m_flags |= m_flags;
    return nmAbsorbed;
}

TNotifier::~TNotifier()
{
    Broadcast(nullptr);
    TNotifyQueue::Clear(m_first, m_last);
}

void TNotifier::Post(std::unique_ptr<TNotify> notify)
{
    for (TNotify* queued = m_last; queued && notify;) {
        // Read before the switch, since some answers delete queued. Once notify is reset, the loop
        // condition ends the scan.
        TNotify* older = queued->Previous();
        switch (notify->Merge(queued)) {
        case nmAbsorbed:
            notify.reset();
            break;
        case nmSuperseded:
            TNotifyQueue::Remove(queued, m_first, m_last);
            delete queued;
            break;
        case nmBothGone:
            TNotifyQueue::Remove(queued, m_first, m_last);
            delete queued;
            notify.reset();
            break;
        case nmStop:
            older = nullptr;
            break;
        default:
            break;
        }
        queued = older;
    }
    if (notify) TNotifyQueue::InsertBefore(nullptr, notify.release(), m_first, m_last);
    if (m_updateCount == 0) Flush();
}

void TNotifier::Flush()
{
    // Detached first, so that the queue is dropped also when a subscriber raises.
    struct TDetached {
        TNotify* first;
        TNotify* last;
        ~TDetached() { TNotifyQueue::Clear(first, last); }
    } detached{m_first, m_last};
    m_first = m_last = nullptr;
    if (detached.first) Broadcast(detached.first);
}

void TNotifier::Broadcast(TNotify* notify)
{
    m_handlers.Call(this, notify);
}

void TNotifier::EndUpdate()
{
    if (m_updateCount > 0 && --m_updateCount == 0) Flush();
}
