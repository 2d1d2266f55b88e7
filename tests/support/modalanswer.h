#pragma once

// Answers a modal window that the code under test opens and runs in its own loop: a step is
// scheduled to find the active modal window and act on it (type, click, accept). A watchdog
// rejects the window, and any the step left open above it, when the step never ended the
// loop, so that a failing test fails instead of hanging. Both timers end with the object.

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
    // A window that the step opened above the answered one and left open runs a loop of its
    // own, inside the answered window's loop, which cannot return before it does: so the
    // windows are closed from the top down to the answered one.
    void Bite()
    {
        m_poll.stop();
        if (!m_modal) m_modal = QApplication::activeModalWidget();
        if (!m_modal || !m_modal->isVisible()) return;
        ADD_FAILURE() << "the modal window was still open when the watchdog bit";
        while (m_modal && m_modal->isVisible()) {
            QWidget* top = QApplication::activeModalWidget();
            if (!top) return;
            Close(top);
            if (top == m_modal || top->isVisible()) return; // a window that refuses stops it
        }
    }
    static void Close(QWidget* window)
    {
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    }

    std::function<void(QWidget*)> m_step;
    QTimer m_poll;
    QTimer m_watchdog;
    QPointer<QWidget> m_modal;
    bool m_answered = false;
};
