/*
 * Keeps one list entry per open mute and passes the messages of unmuted senders to the listeners.
 */
#include "unMsgSender.h"

#include <algorithm>

void TMsgSender::Unmute(const void* sender)
{
    const auto it = std::find(m_muted.begin(), m_muted.end(), sender);
    if (it != m_muted.end()) m_muted.erase(it);
}

bool TMsgSender::IsMuted(const void* sender) const
{
    return std::find(m_muted.begin(), m_muted.end(), sender) != m_muted.end();
}

void TMsgSender::Send(const void* sender, int code, int param, NativeInt obj) const
{
    // Tested once per message, so a listener that mutes the sender doesn't stop this round.
    if (m_listeners.IsEmpty() || IsMuted(sender)) return;
    m_listeners.Call(sender, code, param, obj);
}

TMsgSender& MsgSender()
{
    static TMsgSender bus;
    return bus;
}
