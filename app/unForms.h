#pragma once

#include "cuKnotTypes.h"

#include <QMargins>
#include <QRect>

class QWidget;
class TKnot;

// What the windows of the program share beyond Qt: the border style that decides whether a
// window shows an icon and which parts of its placement are remembered, and that placement
// kept in the settings.

using TFormBorderStyle = TFormPlacement::BorderStyle;

// A window declares its border style once it is built. Undeclared, it follows its Qt window
// type: frameless is bsNone, a tool window bsSizeToolWin, a dialog bsDialog, any other
// window bsSizeable.
void SetFormBorderStyle(QWidget* form, TFormBorderStyle style);
TFormBorderStyle FormBorderStyle(const QWidget* form);
// Gives a dialog a single border of its present size (or the least its layout needs) with the
// system menu only: it can be neither resized, minimised nor maximised.
void SetSingleBorder(QWidget* form);

// The window's border style, maximise button, state and normal-state geometry.
TFormPlacement FormPlacement(const QWidget* form);
// Writes the window's placement into the knot (TKnot::WriteFormPlacement).
void WriteFormPlacement(TKnot& knot, const QWidget* form);
// Restores a placement read from the knot, kept inside the desktop and fitted, with the window
// manager's frame around it, to the work area of the screen it opens on (a size remembered on
// a larger or less scaled screen shrinks); a knot without one leaves the window as it is. The
// frame is known once the window is framed: until then another window's stands in, and the
// window is fitted again when its own is known.
void ReadFormPlacement(const TKnot& knot, QWidget* form);
// The client area bounds placed so that its window, the frame around it included, fits area:
// the frame no wider or higher than area and inside it. An empty area leaves bounds as they are.
QRect FitFrameInside(const QRect& bounds, const QMargins& frame, const QRect& area);
// bounds made to fit area: no wider or higher than it, moved inside it; an empty area leaves
// bounds as they are.
QRect FitRectInside(const QRect& bounds, const QRect& area);
