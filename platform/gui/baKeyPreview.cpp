/*
 * Filters the whole application's events for as long as the object lives, offering the handler
 * only key presses that reach their first receiver.
 */
#include "baKeyPreview.h"

#include "baExceptionGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TKeyPreview::TKeyPreview(QWidget* window, THandler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

TKeyPreview::~TKeyPreview()
{
    qApp->removeEventFilter(this);
}

bool TKeyPreview::IsFirstReceiver(const QObject* watched) const
{
    QWidget* focused = m_window->focusWidget();
    return watched == (focused ? focused : m_window);
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Set only when the handler returns, so an exception in it cannot mark the key as used.
    bool used = false;
    if (event->type() == QEvent::KeyPress && IsFirstReceiver(watched))
        Guard([&] { used = m_handler(static_cast<const QKeyEvent&>(*event)); });
    return used;
}
