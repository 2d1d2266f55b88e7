#pragma once

// Input for widget tests without QtTest: key and mouse events sent straight to a widget, as
// its window would deliver them, and waiting for the event loop. Events sent this way are
// not spontaneous, so Qt moves no focus on a click; tests set the focus themselves.

#include <QApplication>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

namespace TestInput {

// The text a key types: its letter in lower case (upper case with Shift) or its digit.
inline QString KeyText(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return QString();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar letter(key);
        return (modifiers & Qt::ShiftModifier) ? QString(letter) : QString(letter.toLower());
    }
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return QString(QChar(key));
    return QString();
}

inline void KeyPress(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {})
{
    const QString text = KeyText(key, modifiers);
    QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers, text);
    QApplication::sendEvent(widget, &shortcut);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
}

inline void KeyRelease(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, KeyText(key, modifiers));
    QApplication::sendEvent(widget, &release);
}

inline void KeyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {})
{
    KeyPress(widget, key, modifiers);
    KeyRelease(widget, key, modifiers);
}

// Types each character of text (letters, digits, blanks and ASCII signs).
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        const bool upper = c.isUpper();
        const int key = c.toUpper().unicode();
        KeyClick(widget, key, upper ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

inline void Mouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint pos,
                  Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {})
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

inline void MousePress(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                       Qt::KeyboardModifiers modifiers = {})
{
    Mouse(widget, QEvent::MouseButtonPress, button, pos, button, modifiers);
}

inline void MouseRelease(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                         Qt::KeyboardModifiers modifiers = {})
{
    Mouse(widget, QEvent::MouseButtonRelease, button, pos, Qt::NoButton, modifiers);
}

inline void MouseClick(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    MousePress(widget, pos, button);
    MouseRelease(widget, pos, button);
}

// The second click of a double click: press, release, double click, release.
inline void MouseDoubleClick(QWidget* widget, QPoint pos)
{
    MouseClick(widget, pos);
    Mouse(widget, QEvent::MouseButtonDblClick, Qt::LeftButton, pos, Qt::LeftButton);
    MouseRelease(widget, pos);
}

inline void MouseMove(QWidget* widget, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    Mouse(widget, QEvent::MouseMove, Qt::NoButton, pos, buttons);
}

inline void MouseEnter(QWidget* widget, QPoint pos = QPoint(1, 1))
{
    const QPointF local(pos);
    QEnterEvent enter(local, local, widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &enter);
}

inline void MouseLeave(QWidget* widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// Runs the event loop until condition holds or timeoutMs passed; returns the condition.
template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs = 2000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for about ms milliseconds.
inline void Wait(int ms)
{
    WaitFor([] { return false; }, ms);
}

// Frees the objects whose deleteLater has been called.
inline void DeleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace TestInput
