#pragma once

#include "cuKnotTypes.h"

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
// Restores a placement read from the knot, kept inside the desktop; a knot without one leaves
// the window as it is.
void ReadFormPlacement(const TKnot& knot, QWidget* form);
