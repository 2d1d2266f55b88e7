/*
 * Two application-wide event filters run ahead of Qt's own handling. One turns each spontaneous
 * mouse press into a cancel-mode call on the window's focused control; the other offers a key
 * press at its first stop to the window's dialog-key targets and swallows it once one acts.
 * Controls reach both through install functions that may be called repeatedly. The remaining
 * functions translate Qt modifiers, buttons and key codes into the values the hooks receive, and
 * key routing relies on the same translation.
 */
#include "baControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// Watches every press of the user in the application. Qt delivers a press spontaneously
// only to the first widget it tries, so each press is seen once.
class TCancelModeFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            && event->spontaneous() && watched->isWidgetType())
            SendCancelMode(static_cast<QWidget*>(watched));
        // The filter only observes, so the press still reaches its widget.
        return false;
    }
};

// Offers every key press of the user to the dialog-key targets of its window first. A key
// press travels from the focused widget up to its window; only its first stop is offered.
class TDialogKeyFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // Without a focus widget the window itself is the first stop; later stops on the way up
        // are skipped, or targets would be offered the same press again.
        if (focus ? widget != focus : !widget->isWindow()) return false;
        return RouteDialogKey(widget, *static_cast<QKeyEvent*>(event));
    }
};

bool TakesText(const QWidget* widget)
{
    return widget->testAttribute(Qt::WA_InputMethodEnabled);
}

// Whether the focused widget keeps the key from its window's dialog-key targets.
bool FocusTakesKey(QWidget* focus, int key, TShiftState shift)
{
    // A control's own claim is asked first and covers Escape too; the rules below it concern Enter
    // alone.
    if (auto* control = dynamic_cast<TControlHooks*>(focus)) {
        if (control->WantsKey(key, shift)) return true;
    }
    if (key != Qt::Key_Return) return false;
    // This must precede the button test: a focused button that is also a target gets Enter through
    // the routing instead of keeping it.
    if (dynamic_cast<TDialogKeyTarget*>(focus)) return false;
    if (qobject_cast<QAbstractButton*>(focus)) return true;
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) return !text->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focus)) return !text->isReadOnly();
    return false;
}

// The character an accelerator is, when the key gives one.
QChar AcceleratorChar(const QKeyEvent& event)
{
    // Text that is empty or unprintable, as it can be with modifiers held, falls back to the key
    // code: Key_A is 0x41, giving 'A'. Targets may therefore see either case of a letter.
    if (!event.text().isEmpty() && event.text().at(0).isPrint()) return event.text().at(0);
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return QChar(key);
    return QChar();
}

template <typename Offer>
bool OfferToTargets(QWidget* window, Offer offer)
{
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        auto* target = dynamic_cast<TDialogKeyTarget*>(widget);
        // findChildren also descends into child windows such as dialogs, whose controls are
        // excluded by the window comparison.
        if (!target || !widget->isVisible() || !widget->isEnabled() || widget->window() != window) continue;
        // If the offer raises, this stays false and the next target is asked.
        bool taken = false;
        Guard([&] { taken = offer(*target); });
        if (taken) return true;
    }
    return false;
}

} // namespace

void InstallDialogKeyRouting()
{
    // The application owns the filter, so the pointer clears itself when the application goes, and
    // a later one gets a new filter.
    static QPointer<QObject> filter;
    if (filter || !qApp) return;
    filter = new TDialogKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

bool RouteDialogKey(QWidget* focus, const QKeyEvent& event)
{
    QWidget* window = focus->window();
    const TShiftState shift = TControlHooks::ShiftStateOf(event);
    const int key = event.key() == Qt::Key_Enter ? Qt::Key_Return : event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Escape) {
        if (FocusTakesKey(focus, key, shift)) return false;
        return OfferToTargets(window, [&](TDialogKeyTarget& target) { return target.DialogKey(key, shift); });
    }
    const QChar c = AcceleratorChar(event);
    if (c.isNull() || (shift & ssCtrl)) return false;
    // With a text field focused, plain "s" stays with the field while Alt+S is still offered.
    if (!(shift & ssAlt) && TakesText(focus)) return false;
    return OfferToTargets(window, [&](TDialogKeyTarget& target) { return target.DialogChar(c, shift); });
}

void SendCancelMode(QWidget* pressed)
{
    QWidget* sender = pressed;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(pressed->parentWidget());
        area && area->viewport() == pressed)
        sender = area;
    // This may be null, in which case the cast below yields null and nothing is sent.
    QWidget* focused = sender->window()->focusWidget();
    if (auto* control = dynamic_cast<TControlHooks*>(focused))
        Guard([&] { control->CancelMode(sender); });
}

void CancelCaptureMode()
{
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

void TControlHooks::InstallCancelModeFilter()
{
    static QPointer<QObject> filter;
    if (filter || !qApp) return;
    filter = new TCancelModeFilter(qApp);
    qApp->installEventFilter(filter);
}

TShiftState TControlHooks::ShiftState(Qt::KeyboardModifiers modifiers)
{
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    return shift;
}

TShiftState TControlHooks::MouseShiftState(const QMouseEvent& event)
{
    TShiftState shift = ShiftState(event.modifiers());
    // Qt reports the buttons still down after the event, so releasing the left button alone gives
    // no ssLeft.
    const Qt::MouseButtons buttons = event.buttons();
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    if (event.type() == QEvent::MouseButtonDblClick) shift |= ssDouble;
    return shift;
}

TShiftState TControlHooks::KeyShiftState(const QKeyEvent& event)
{
    TShiftState shift = ShiftState(event.modifiers());
    // Backtab becomes Key_Tab in HookKey, so this flag is what still tells the hooks it was a
    // backward Tab.
    if (event.key() == Qt::Key_Backtab) shift |= ssShift;
    return shift;
}

int TControlHooks::HookKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Enter: return Qt::Key_Return;
    case Qt::Key_Backtab: return Qt::Key_Tab;
    default: return event.key();
    }
}

bool TControlHooks::IsSpecialKey(int key)
{
    // Expects a key already folded by HookKey; a raw Key_Enter or Key_Backtab would return false.
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Escape: return true;
    default: return false;
    }
}

bool TControlHooks::HookButton(Qt::MouseButton button, TMouseButton& result)
{
    switch (button) {
    case Qt::LeftButton: result = mbLeft; return true;
    case Qt::RightButton: result = mbRight; return true;
    case Qt::MiddleButton: result = mbMiddle; return true;
    // The result is left unset here, so callers must test the return value before using it.
    default: return false;
    }
}
