#include "unForms.h"

#include "cuKnot.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

const char* const kBorderStyleProperty = "quilleryBorderStyle";

TFormBorderStyle BorderStyleOfWindowType(const QWidget* form)
{
    if (form->windowFlags().testFlag(Qt::FramelessWindowHint)) return TFormPlacement::bsNone;
    switch (form->windowType()) {
    case Qt::Tool:
        return TFormPlacement::bsSizeToolWin;
    case Qt::Dialog:
    case Qt::Sheet:
        return TFormPlacement::bsDialog;
    default:
        return TFormPlacement::bsSizeable;
    }
}

// Without customised hints a top-level window gets the window manager's full set of buttons.
bool HasMaximizeButton(const QWidget* form)
{
    const Qt::WindowFlags flags = form->windowFlags();
    if (!flags.testFlag(Qt::CustomizeWindowHint)) return form->windowType() == Qt::Window;
    return flags.testFlag(Qt::WindowMaximizeButtonHint);
}

QSize DesktopSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableVirtualGeometry().size() : QSize();
}

// The work area of the screen that a window placed at bounds opens on: the one under its
// centre, else the window's own.
QRect AvailableGeometryAt(const QRect& bounds, const QWidget* form)
{
    const QScreen* screen = QGuiApplication::screenAt(bounds.center());
    if (!screen) screen = form->screen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window manager's frame around a window's client area: its own once the window is
// framed, else that of another framed window of the program (the frames of one desktop are
// alike), else none yet.
QMargins KnownFrameMargins(const QWidget* form)
{
    if (const QWindow* window = form->windowHandle(); window && form->isVisible() && !window->frameMargins().isNull())
        return window->frameMargins();
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        const QWindow* window = other->windowHandle();
        if (other == form || !window || !other->isVisible() || other->windowType() == Qt::Popup
            || other->windowType() == Qt::ToolTip)
            continue;
        if (!window->frameMargins().isNull()) return window->frameMargins();
    }
    return {};
}

// Fits a restored window's frame into the work area once the window manager has framed it:
// a frame is known only after the window shows, so the placement fitted before may have
// guessed it wrong and left the title bar off the screen.
class TFitFrameOnceFramed : public QObject {
public:
    explicit TFitFrameOnceFramed(QWidget* form) : QObject(form)
    {
        setObjectName(QString::fromLatin1(kName));
        form->installEventFilter(this);
    }
    static constexpr const char* kName = "quilleryFitFrameOnceFramed";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) return false;
        auto* form = static_cast<QWidget*>(watched);
        const QWindow* window = form->windowHandle();
        if (!form->isVisible() || !window || window->frameMargins().isNull()) return false;
        form->removeEventFilter(this);
        deleteLater();
        if (form->isMaximized() || form->isFullScreen()) return false;
        const QRect fitted = FitFrameInside(form->geometry(), window->frameMargins(),
                                            AvailableGeometryAt(form->geometry(), form));
        if (fitted != form->geometry()) form->setGeometry(fitted);
        return false;
    }
};

} // namespace

void SetFormBorderStyle(QWidget* form, TFormBorderStyle style)
{
    form->setProperty(kBorderStyleProperty, int(style));
}

void SetSingleBorder(QWidget* form)
{
    form->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Never smaller than its layout needs for the texts of the language of the moment.
    form->setFixedSize(form->size().expandedTo(form->minimumSizeHint()));
    SetFormBorderStyle(form, TFormPlacement::bsSingle);
}

TFormBorderStyle FormBorderStyle(const QWidget* form)
{
    const QVariant declared = form->property(kBorderStyleProperty);
    return declared.isValid() ? TFormBorderStyle(declared.toInt()) : BorderStyleOfWindowType(form);
}

TFormPlacement FormPlacement(const QWidget* form)
{
    TFormPlacement placement;
    placement.Border = FormBorderStyle(form);
    placement.MaximizeButton = HasMaximizeButton(form);
    placement.Maximized = form->isMaximized();
    placement.Bounds = form->isMaximized() ? form->normalGeometry() : form->geometry();
    return placement;
}

void WriteFormPlacement(TKnot& knot, const QWidget* form)
{
    knot.WriteFormPlacement(FormPlacement(form));
}

void ReadFormPlacement(const TKnot& knot, QWidget* form)
{
    TFormPlacement placement = FormPlacement(form);
    placement.Maximized = false;
    knot.ReadFormPlacement(placement, DesktopSize());
    if (placement.Maximized) {
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
    } else if (placement.DesignedPosition) {
        const QRect area = AvailableGeometryAt(placement.Bounds, form);
        form->setGeometry(FitFrameInside(placement.Bounds, KnownFrameMargins(form), area));
        if (!form->findChild<QObject*>(QString::fromLatin1(TFitFrameOnceFramed::kName), Qt::FindDirectChildrenOnly))
            new TFitFrameOnceFramed(form);
    }
}

QRect FitFrameInside(const QRect& bounds, const QMargins& frame, const QRect& area)
{
    return FitRectInside(bounds.marginsAdded(frame), area).marginsRemoved(frame);
}

QRect FitRectInside(const QRect& bounds, const QRect& area)
{
    if (area.isEmpty()) return bounds;
    const int width = std::min(bounds.width(), area.width());
    const int height = std::min(bounds.height(), area.height());
    const int left = std::clamp(bounds.left(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(bounds.top(), area.top(), area.top() + area.height() - height);
    return QRect(left, top, width, height);
}
