#include "unForms.h"

#include "cuKnot.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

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
    if (placement.Maximized)
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
    else if (placement.DesignedPosition)
        form->setGeometry(FitRectInside(placement.Bounds, AvailableGeometryAt(placement.Bounds, form)));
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
