#pragma once

#include "baEvents.h"
#include "baExceptionGuard.h"

#include <QAbstractScrollArea>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWidget>

#include <type_traits>

// The control base: Qt Widgets with the hooks the controls of this program are written
// against (mouse down/move/up/double click, key down/up, paint, focus enter/exit, mouse
// enter/leave, cancel mode). Every hook runs inside the exception guard, so no exception of
// ours crosses Qt's event dispatch.
//
// Two rules shape the hooks:
// - Mouse, paint, focus and enter/leave hooks stand in for Qt's handler of the event being
//   dispatched. Their base versions do what the Qt class does with that event; an override
//   that wants it calls the base version, one that keeps the event from the Qt class does not.
// - KeyDown and KeyUp see the key first and consume it by setting it to 0; otherwise the Qt
//   class handles it afterwards. The base versions fire OnKeyDown and OnKeyUp.
//
// Differences from the desktop the hooks were shaped on, handled here once:
// - A press that a hook kept from the Qt class is not followed by a drag in it: the Qt class
//   sees the following moves as moves without buttons, and no release.
// - Key repeats reach KeyUp once, when the key really goes up.
// - A control claims the navigation keys it wants (WantSpecialKey) from the window: Tab is
//   then not focus navigation, and no key it claims reaches a default button or shortcut.
// - Keys as the hooks see them: Qt::Key codes, the keypad's Enter as Key_Return, Backtab as
//   Key_Tab with ssShift.

using TKeyEvent = TDelegate<QObject* /*sender*/, int& /*key*/, TShiftState>;

// The part of every control of ours that does not depend on its Qt class.
class TControlHooks {
public:
    virtual ~TControlHooks() = default;

    // Whether the mouse pointer is inside the control (from its enter to its leave event).
    bool MouseInControl() const { return m_mouseInControl; }

    // Modes end (a pressed button, a dropped-down list) because sender, a widget of the same
    // window, is being pressed while this control has the focus; sender may be the control
    // itself. The base does nothing.
    virtual void CancelMode(QWidget* sender) {}

    // Whether the control takes the key itself instead of leaving it to its window (the
    // navigation keys it claims, see WantSpecialKey).
    virtual bool WantsKey(int key, TShiftState shift) { return false; }
    // The keys held during a key event, as the hooks see them.
    static TShiftState ShiftStateOf(const QKeyEvent& event) { return KeyShiftState(event); }

    const TKeyEvent& OnKeyDown() const { return m_onKeyDown; }
    void SetOnKeyDown(const TKeyEvent& handler) { m_onKeyDown = handler; }
    const TKeyEvent& OnKeyUp() const { return m_onKeyUp; }
    void SetOnKeyUp(const TKeyEvent& handler) { m_onKeyUp = handler; }

protected:
    // Watches the application's mouse presses for cancel mode (once per application).
    static void InstallCancelModeFilter();

    static TShiftState ShiftState(Qt::KeyboardModifiers modifiers);
    static TShiftState MouseShiftState(const QMouseEvent& event);
    static TShiftState KeyShiftState(const QKeyEvent& event);
    // The key as hooks see it (see above).
    static int HookKey(const QKeyEvent& event);
    // Whether the window would use the key for navigation, default buttons or cancelling.
    static bool IsSpecialKey(int key);
    // False for buttons the hooks do not know (back, forward); those go to Qt directly.
    static bool HookButton(Qt::MouseButton button, TMouseButton& result);

    bool m_mouseInControl = false;
    bool m_qtSawPress = false; // the Qt class got the press of the current click
    TKeyEvent m_onKeyDown;
    TKeyEvent m_onKeyUp;
};

// Sends cancel mode on behalf of the pressed widget: the focused widget of its window hears
// it when that is a control of ours. The filter calls it for every press of the user; a
// press on the viewport of a scroll area is on behalf of the scroll area.
void SendCancelMode(QWidget* pressed);
// Whatever widget holds the mouse capture loses it, as when the system cancels its mode.
void CancelCaptureMode();

// The control base on any QWidget class: TControlBase<QWidget>, TControlBase<QLineEdit>,
// TControlBase<QListWidget>. Scroll areas get their viewport's events, in viewport
// coordinates.
template <class QtBase>
class TControlBase : public QtBase, public TControlHooks {
    static_assert(std::is_base_of_v<QWidget, QtBase>);

public:
    template <typename... Args>
    explicit TControlBase(Args&&... args) : QtBase(std::forward<Args>(args)...)
    {
        // Moves reach MouseMove without a pressed button too.
        MouseWidget()->setMouseTracking(true);
        InstallCancelModeFilter();
    }

    bool WantsKey(int key, TShiftState shift) override
    {
        bool wanted = false;
        if (IsSpecialKey(key)) Guard([&] { wanted = WantSpecialKey(key, shift); });
        return wanted;
    }

    // While captured, moves and the release go to this control wherever the pointer is.
    bool MouseCapture() const { return QWidget::mouseGrabber() == MouseWidget(); }
    void SetMouseCapture(bool capture)
    {
        if (capture)
            MouseWidget()->grabMouse();
        else if (MouseCapture())
            MouseWidget()->releaseMouse();
    }

protected:
    // ---- Hooks (see the rules at the top). ----

    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y)
    {
        if (QMouseEvent* event = CurrentEvent<QMouseEvent>()) {
            m_qtSawPress = true;
            QtBase::mousePressEvent(event);
        }
    }
    virtual void MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y)
    {
        if (QMouseEvent* event = CurrentEvent<QMouseEvent>()) {
            m_qtSawPress = true;
            QtBase::mouseDoubleClickEvent(event);
        }
    }
    virtual void MouseMove(TShiftState shift, int x, int y)
    {
        QMouseEvent* event = CurrentEvent<QMouseEvent>();
        if (!event) return;
        if (m_qtSawPress || event->buttons() == Qt::NoButton) {
            QtBase::mouseMoveEvent(event);
            return;
        }
        QMouseEvent hover(event->type(), event->position(), event->scenePosition(),
                          event->globalPosition(), Qt::NoButton, Qt::NoButton,
                          event->modifiers(), event->pointingDevice());
        QtBase::mouseMoveEvent(&hover);
        event->setAccepted(hover.isAccepted());
    }
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y)
    {
        QMouseEvent* event = CurrentEvent<QMouseEvent>();
        if (event && m_qtSawPress) QtBase::mouseReleaseEvent(event);
    }
    virtual void KeyDown(int& key, TShiftState shift)
    {
        if (m_onKeyDown) m_onKeyDown(this, key, shift);
    }
    virtual void KeyUp(int& key, TShiftState shift)
    {
        if (m_onKeyUp) m_onKeyUp(this, key, shift);
    }
    // Whether the control takes this navigation key (Tab, an arrow, Enter, Escape) itself
    // instead of leaving it to the window.
    virtual bool WantSpecialKey(int key, TShiftState shift) { return false; }
    virtual void Paint()
    {
        if (QPaintEvent* event = CurrentEvent<QPaintEvent>()) QtBase::paintEvent(event);
    }
    virtual void DoEnter()
    {
        if (QFocusEvent* event = CurrentEvent<QFocusEvent>()) QtBase::focusInEvent(event);
    }
    virtual void DoExit()
    {
        if (QFocusEvent* event = CurrentEvent<QFocusEvent>()) QtBase::focusOutEvent(event);
    }
    virtual void MouseEnter()
    {
        if (QEnterEvent* event = CurrentEvent<QEnterEvent>()) QtBase::enterEvent(event);
    }
    virtual void MouseLeave()
    {
        if (m_event && m_event->type() == QEvent::Leave) QtBase::leaveEvent(m_event);
    }

    // The event being dispatched to the hook that runs, when it is of that class.
    template <class Event>
    Event* CurrentEvent() const
    {
        return dynamic_cast<Event*>(m_event);
    }

    // The widget that gets the mouse and paint events: the viewport of a scroll area.
    QWidget* MouseWidget() const
    {
        if constexpr (std::is_base_of_v<QAbstractScrollArea, QtBase>)
            return this->viewport();
        else
            return const_cast<TControlBase*>(this);
    }

    // ---- Qt's handlers, each dispatching to its hook. ----

    bool event(QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            if (ClaimsKey(*keyEvent)) {
                if (type == QEvent::KeyPress)
                    keyPressEvent(keyEvent);
                else
                    event->accept();
                return true;
            }
        }
        return QtBase::event(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        TMouseButton button;
        if (!HookButton(event->button(), button)) return QtBase::mousePressEvent(event);
        if (event->buttons() == event->button()) m_qtSawPress = false; // a new click begins
        const QPoint pos = event->position().toPoint();
        Dispatch(event, [&] { MouseDown(button, MouseShiftState(*event), pos.x(), pos.y()); });
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        TMouseButton button;
        if (!HookButton(event->button(), button)) return QtBase::mouseDoubleClickEvent(event);
        const QPoint pos = event->position().toPoint();
        Dispatch(event, [&] { MouseDoubleClick(button, MouseShiftState(*event), pos.x(), pos.y()); });
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        Dispatch(event, [&] { MouseMove(MouseShiftState(*event), pos.x(), pos.y()); });
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        TMouseButton button;
        if (!HookButton(event->button(), button)) return QtBase::mouseReleaseEvent(event);
        const QPoint pos = event->position().toPoint();
        Dispatch(event, [&] { MouseUp(button, MouseShiftState(*event), pos.x(), pos.y()); });
        if (event->buttons() == Qt::NoButton) m_qtSawPress = false;
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool claimed = ClaimsKey(*event);
        DispatchKey(event, [this](int& key, TShiftState shift) { KeyDown(key, shift); },
                    [this](QKeyEvent* e) { QtBase::keyPressEvent(e); });
        if (claimed) event->accept();
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (event->isAutoRepeat()) return QtBase::keyReleaseEvent(event);
        DispatchKey(event, [this](int& key, TShiftState shift) { KeyUp(key, shift); },
                    [this](QKeyEvent* e) { QtBase::keyReleaseEvent(e); });
    }

    void paintEvent(QPaintEvent* event) override { Dispatch(event, [&] { Paint(); }); }
    void focusInEvent(QFocusEvent* event) override { Dispatch(event, [&] { DoEnter(); }); }
    void focusOutEvent(QFocusEvent* event) override { Dispatch(event, [&] { DoExit(); }); }
    void enterEvent(QEnterEvent* event) override
    {
        m_mouseInControl = true;
        Dispatch(event, [&] { MouseEnter(); });
    }
    void leaveEvent(QEvent* event) override
    {
        m_mouseInControl = false;
        Dispatch(event, [&] { MouseLeave(); });
    }

private:
    template <typename Action>
    void Dispatch(QEvent* event, Action&& action)
    {
        QEvent* const outer = m_event;
        m_event = event;
        Guard(std::forward<Action>(action));
        m_event = outer;
    }

    // The hook sees the key first; the Qt class gets it unless the hook consumed it or raised.
    template <typename Hook, typename QtHandler>
    void DispatchKey(QKeyEvent* event, Hook hook, QtHandler qtHandler)
    {
        int key = HookKey(*event);
        bool passOn = false;
        Dispatch(event, [&] {
            hook(key, KeyShiftState(*event));
            passOn = key != 0;
        });
        if (passOn)
            Dispatch(event, [&] { qtHandler(event); });
        else
            event->accept();
    }

    bool ClaimsKey(const QKeyEvent& event)
    {
        const int key = HookKey(event);
        bool claimed = false;
        if (IsSpecialKey(key)) Guard([&] { claimed = WantSpecialKey(key, KeyShiftState(event)); });
        return claimed;
    }

    QEvent* m_event = nullptr;
};

// A control of our own on a plain widget.
using TControl = TControlBase<QWidget>;

// ---- Dialog keys ----
//
// Enter, Escape and accelerators pressed anywhere in a window reach the controls of that
// window that answer them (default and cancel buttons, buttons whose caption has the
// accelerator) before the focused control handles them, unless the focused control takes the
// key itself: one of ours that claims it, a multi-line text editor for Enter, a Qt button for
// Enter (it presses itself). Plain characters count as accelerators only while the focused
// control takes no text.

class TDialogKeyTarget {
public:
    virtual ~TDialogKeyTarget() = default;
    // Enter or Escape; true when the control acted on it (the key is then consumed).
    virtual bool DialogKey(int key, TShiftState shift) = 0;
    // A character typed with Alt, or typed while the focus takes no text; true when it is
    // the control's accelerator and the control acted on it.
    virtual bool DialogChar(QChar c, TShiftState shift) = 0;
};

// Installs the routing for the application (once; controls that answer dialog keys call it).
void InstallDialogKeyRouting();
// Offers a key pressed while focus had the focus to the dialog-key targets of its window;
// true when one acted on it. The routing calls it for every key press.
bool RouteDialogKey(QWidget* focus, const QKeyEvent& event);
