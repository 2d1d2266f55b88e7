#pragma once

// Answers a modal window that the code under test opens and runs in its own loop: a step is
// scheduled to find the active modal window and act on it (type, click, accept). A watchdog
// rejects the window when the step never ended the loop, so that a failing test fails
// instead of hanging. Both timers end with the object.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>

class TModalAnswer {
public:
    explicit TModalAnswer(std::function<void(QWidget* modal)> step, int watchdogMs = 10000)
        : m_step(std::move(step))
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] { Bite(); });
        m_watchdog.start(watchdogMs);
    }

    bool Answered() const { return m_answered; }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        m_poll.stop();
        m_answered = true;
        m_modal = modal;
        m_step(modal);
    }
    void Bite()
    {
        m_poll.stop();
        if (!m_modal) m_modal = QApplication::activeModalWidget();
        if (!m_modal || !m_modal->isVisible()) return;
        ADD_FAILURE() << "the modal window was still open when the watchdog bit";
        if (auto* dialog = qobject_cast<QDialog*>(m_modal.data()))
            dialog->reject();
        else
            m_modal->close();
    }

    std::function<void(QWidget*)> m_step;
    QTimer m_poll;
    QTimer m_watchdog;
    QPointer<QWidget> m_modal;
    bool m_answered = false;
};
