#pragma once

#include "unMsgSender.h"

#include <QString>
#include <QStringList>

#include <map>

// Records the messages of chosen senders on the program's bus as "name:code" (with
// ":param" for the column messages that carry a former DataIndex), for comparing whole
// message sequences in one expectation.
class TBusRecorder {
public:
    TBusRecorder() { MsgSender().AddListener(TMsgListener::Make<&TBusRecorder::Handle>(this)); }
    ~TBusRecorder() { MsgSender().RemoveListener(TMsgListener::Make<&TBusRecorder::Handle>(this)); }
    TBusRecorder(const TBusRecorder&) = delete;
    TBusRecorder& operator=(const TBusRecorder&) = delete;

    void Watch(const void* sender, const QString& name) { m_names[sender] = name; }
    QString Take()
    {
        const QString text = m_log.join(QLatin1Char(' '));
        m_log.clear();
        return text;
    }
    // The obj value of the last message (the column, or the former item index).
    NativeInt LastObj() const { return m_lastObj; }

private:
    void Handle(const void* sender, int code, int param, NativeInt obj)
    {
        const auto it = m_names.find(sender);
        if (it == m_names.end()) return;
        QString entry = QStringLiteral("%1:%2").arg(it->second).arg(code);
        if (code == msgColumnRemoved || code == msgColumnMoved) entry += QStringLiteral(":%1").arg(param);
        m_log.append(entry);
        m_lastObj = obj;
    }

    std::map<const void*, QString> m_names;
    QStringList m_log;
    NativeInt m_lastObj = 0;
};
