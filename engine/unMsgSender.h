#pragma once

#include "cuDelegate.h"
#include "cuItfObject.h"

#include <vector>

// The change notifications of the table engine. A message is (sender, code, param, obj);
// obj holds an object pointer or, for msgItemIndexChanged and msgItemIndexAssigned, the
// former item index. Senders are compared by identity only.
using TMsgListener = TDelegate<const void* /*sender*/, int /*code*/, int /*param*/, NativeInt /*obj*/>;

// Every code the bus carries. Listeners filter by sender and code and ignore the rest.
constexpr int msgOptionsChanged = 10;          // the global options
constexpr int msgColumnAdded = 20;             // columns; obj the column
constexpr int msgColumnRemoved = 23;           // columns; param the former DataIndex, obj the column
constexpr int msgColumnMoved = 25;             // columns; param the former DataIndex, obj the column
constexpr int msgColumnsReset = 27;            // columns
constexpr int msgColumnChanged = 28;           // columns; obj the column
constexpr int msgColumnsVisibleChanged = 29;   // columns
constexpr int msgColumnsToPrintChanged = 30;   // columns
constexpr int msgColumnsToExportChanged = 31;  // columns
constexpr int msgRecordsChanged = 50;          // a record list, its content changed
constexpr int msgRecordsReordered = 55;        // a record list, its order changed
constexpr int msgRecordEdited = 57;            // "All"; obj the record
constexpr int msgRecordsEdited = 58;           // "All"
constexpr int msgMembershipChanged = 59;       // "All", after Found or Chosen flags changed
constexpr int msgSortChanged = 61;             // a record list
constexpr int msgItemIndexChanged = 63;        // a record list; obj the former index
constexpr int msgItemIndexAssigned = 65;       // a record list; obj the former index
constexpr int msgBeginUpdate = 67;             // a record list, outermost bracket opened
constexpr int msgEndUpdate = 68;               // a record list, outermost bracket closed
constexpr int msgRecordActivated = 79;         // the table
constexpr int msgCurrentSourceChanged = 81;    // the sources
constexpr int msgSourceVisibilityChanged = 83; // the sources

// Synchronous delivery to every listener, newest subscriber first. A sender may be muted
// around a bulk change; mutes nest by occurrence, so each Mute needs its own Unmute.
class TMsgSender {
public:
    // Subscribing twice means being called twice.
    void AddListener(const TMsgListener& listener) { m_listeners.Add(listener); }
    // Takes away the newest occurrence; an absent listener is ignored.
    void RemoveListener(const TMsgListener& listener) { m_listeners.Remove(listener); }

    void Mute(const void* sender) { m_muted.push_back(sender); }
    // Takes away the earliest occurrence; a sender that is not muted is ignored.
    void Unmute(const void* sender);
    bool IsMuted(const void* sender) const;

    // Calls every listener, newest first, unless the sender is muted. Listeners may
    // subscribe, unsubscribe (themselves or others) and send further messages meanwhile.
    void Send(const void* sender, int code, int param = 0, NativeInt obj = 0) const;

private:
    TDelegateList<const void*, int, int, NativeInt> m_listeners;
    std::vector<const void*> m_muted;
};

// The one bus of the program; it lives until the program ends.
TMsgSender& MsgSender();

// Mutes a sender for the lifetime of the guard, so that the unmute also runs when the bulk
// change between them fails.
class TMsgMuteGuard {
public:
    TMsgMuteGuard(TMsgSender& bus, const void* sender) : m_bus(bus), m_sender(sender) { m_bus.Mute(m_sender); }
    ~TMsgMuteGuard() { m_bus.Unmute(m_sender); }
    TMsgMuteGuard(const TMsgMuteGuard&) = delete;
    TMsgMuteGuard& operator=(const TMsgMuteGuard&) = delete;

private:
    TMsgSender& m_bus;
    const void* m_sender;
};
