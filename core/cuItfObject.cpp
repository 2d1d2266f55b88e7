/*
 * Passes a notification to the subscribed handlers, with this object as sender.
 */
#include "cuItfObject.h"

void TItfObject::Notify(NativeInt notify, NativeInt param1, NativeInt param2)
{
    m_notifyEvents.Call(this, notify, param1, param2);
}
