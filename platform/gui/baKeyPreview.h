#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

// A window's key preview: the window sees every key pressed in it before the focused control
// does, wherever the focus is (an edit, a button, a scroll box). Qt hands a key to the focused
// widget first and to its parents only when that widget ignores it, so the preview watches the
// application and takes each key once, at the widget Qt delivers it to first.
class TKeyPreview final : public QObject {
public:
    // handler returns true when it used the key; the focused control then never sees it.
    using THandler = std::function<bool(const QKeyEvent&)>;

    TKeyPreview(QWidget* window, THandler handler);
    ~TKeyPreview() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether watched is where a key of the window goes first: its focused widget, or the
    // window itself when nothing in it has the focus.
    bool IsFirstReceiver(const QObject* watched) const;

    QWidget* m_window;
    THandler m_handler;
};
