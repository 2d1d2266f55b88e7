#pragma once

#include "cuDelegate.h"

#include <cstdint>

using NativeInt = std::intptr_t;

class TItfObject;

// A change handler: (sender, notification code, first parameter, second parameter).
using TItfNotifyEvent = TDelegate<TItfObject*, NativeInt, NativeInt, NativeInt>;

// Base object of the library: one owner frees it; it keeps a list of change handlers
// that Notify calls newest first.
class TItfObject {
public:
    TItfObject() = default;
    TItfObject(const TItfObject&) = delete;
    TItfObject& operator=(const TItfObject&) = delete;
    virtual ~TItfObject() = default;

    void AddNotifyEvent(const TItfNotifyEvent& handler) { m_notifyEvents.Add(handler); }
    void RemoveNotifyEvent(const TItfNotifyEvent& handler) { m_notifyEvents.Remove(handler); }
    qsizetype IndexOfNotifyEvent(const TItfNotifyEvent& handler) const { return m_notifyEvents.IndexOf(handler); }

    // Calls every handler with (this, notify, param1, param2). Subclasses filter here.
    virtual void Notify(NativeInt notify, NativeInt param1, NativeInt param2);

private:
    TDelegateList<TItfObject*, NativeInt, NativeInt, NativeInt> m_notifyEvents;
};
