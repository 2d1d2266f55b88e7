#include "baModalFocus.h"

#include "baExceptionGuard.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The window a modal window that is being shown returns the keyboard to: its parent's
// window, else the window active when it opened.
QWidget* ModalOpener(const QWidget* modal)
{
    if (const QWidget* parent = modal->parentWidget()) return parent->window();
    return QApplication::activeWindow();
}

} // namespace

TModalFocusReturn::TModalFocusReturn()
{
    qApp->installEventFilter(this);
}

TModalFocusReturn::~TModalFocusReturn()
{
    qApp->removeEventFilter(this);
}

bool TModalFocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !widget->isModal() || event->spontaneous()) return false;
    if (type == QEvent::Show) ModalShown(widget);
    else ModalHidden(widget);
    return false;
}

void TModalFocusReturn::ModalShown(QWidget* modal)
{
    QWidget* opener = ModalOpener(modal);
    if (opener && opener != modal) m_openers.insert(modal, opener);
}

void TModalFocusReturn::ModalHidden(QWidget* modal)
{
    const QPointer<QWidget> opener = m_openers.take(modal);
    if (!opener) return;
    // The window system sends its own activation news for the closed window after this;
    // the opener is activated once those are through.
    QTimer::singleShot(0, opener, Guarded([opener] { Reactivate(opener); }));
}

void TModalFocusReturn::Reactivate(const QPointer<QWidget>& window)
{
    if (!window || !window->isVisible() || QApplication::activeWindow() == window) return;
    const QWindow* modal = QGuiApplication::modalWindow();
    if (modal && modal != window->windowHandle()) return;
    window->activateWindow();
}

