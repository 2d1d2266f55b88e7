#pragma once

#include "cuColors.h"

#include <QColor>
#include <QRect>

class QPainter;
class QWidget;

// The colour Qt paints for a colour of ours; system colours resolve to their current value.
QColor ColorToQColor(TColor color);
// The colour of ours for a Qt colour (its red, green and blue; alpha is dropped).
TColor QColorToColor(const QColor& color);

// Whether controls draw their parts through the desktop's widget style (themed) or with the
// classic 3-D edges. On by default; tests switch it to cover both.
bool ThemesEnabled();
void SetThemesEnabled(bool enabled);

// ---- Themed parts, drawn by the widget's style. ----

enum TThemedButton {
    tbPushButton,       // a push button
    tbComboDropDown,    // the drop-down button of a combo box
    tbScrollArrowRight, // the right-arrow button of a scroll bar
    tbHeaderItem,       // a section of a column header
    tbToolButton,       // a tool-bar button: nothing but its face in the normal state
    tbStatusPane,       // a pane of a status bar
};
// tsDefaulted: a push button that Enter presses; tsChecked, tsCheckedHot: a tool button that
// is down.
enum TThemedState { tsNormal, tsHot, tsPressed, tsDisabled, tsDefaulted, tsChecked, tsCheckedHot };

// One themed element in one state.
struct TThemedDetails {
    TThemedButton part = tbPushButton;
    TThemedState state = tsNormal;
};

// Draws the part in the state into rect, as the style of widget (or the application) draws it.
void DrawThemedButton(QPainter& painter, const QWidget* widget, TThemedButton part,
                      TThemedState state, const QRect& rect);

// ---- Classic 3-D drawing in the system colours. ----

// The rings of an edge: the outer ring lies on the rectangle's border, the inner one a pixel
// inside it. Raised rings are light at the top and left and dark at the bottom and right.
constexpr unsigned BDR_RAISEDOUTER = 0x1;
constexpr unsigned BDR_SUNKENOUTER = 0x2;
constexpr unsigned BDR_RAISEDINNER = 0x4;
constexpr unsigned BDR_SUNKENINNER = 0x8;
constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;

// Which sides to draw, and how.
constexpr unsigned BF_LEFT = 0x1;
constexpr unsigned BF_TOP = 0x2;
constexpr unsigned BF_RIGHT = 0x4;
constexpr unsigned BF_BOTTOM = 0x8;
constexpr unsigned BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr unsigned BF_MIDDLE = 0x800; // fill the inside with the button face
constexpr unsigned BF_SOFT = 0x1000;  // the push-button look: the brighter ring outside
constexpr unsigned BF_ADJUST = 0x2000; // (canvas only) the rectangle moves inside the rings
constexpr unsigned BF_FLAT = 0x4000;  // outer ring in the shadow colour, inner ring in the face

// Draws the edge's rings on the chosen sides of rect; the bottom and right sides own the
// corners they share with the top and left ones.
void DrawEdge(QPainter& painter, const QRect& rect, unsigned edge, unsigned flags);

enum TArrowDirection { adDown, adRight, adUp };

// The classic scroll-bar button with an arrow (the drop-down button of a combo box points
// down, spin buttons up and down): raised, or flat with the arrow a pixel down and right
// while pushed.
void DrawClassicArrowButton(QPainter& painter, const QRect& rect, TArrowDirection direction,
                            bool pushed);
