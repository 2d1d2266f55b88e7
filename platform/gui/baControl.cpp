#include "baControl.h"

#include <QApplication>
#include <QPointer>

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
        return false;
    }
};

} // namespace

void SendCancelMode(QWidget* pressed)
{
    QWidget* sender = pressed;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(pressed->parentWidget());
        area && area->viewport() == pressed)
        sender = area;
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
    default: return false;
    }
}
