/*
 * Paints button-like parts of controls in two looks: through a QStyle, or as classic edges built
 * from one-pixel lines. DrawThemedButton first offers the part to DrawOtherPart and, when that
 * declines, paints a push-button face and perhaps an arrow on it. DrawEdge lays up to two rings
 * around an optional filled middle, and DrawClassicArrowButton puts an arrow on top of that. The
 * drawing functions do not read the flag kept here, so whoever calls them has to ask for it and
 * choose the look.
 */
#include "baThemes.h"

#include "cuSystemColors.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOption>

namespace {

bool g_themesEnabled = true;

QStyle::State StyleState(TThemedState state)
{
    switch (state) {
    case tsHot: return QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_MouseOver;
    case tsPressed: return QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_MouseOver;
    // Leaving out State_Enabled is what tells the style that the part is disabled.
    case tsDisabled: return QStyle::State_Raised;
    case tsChecked: return QStyle::State_Enabled | QStyle::State_On | QStyle::State_Sunken;
    case tsCheckedHot:
        return QStyle::State_Enabled | QStyle::State_On | QStyle::State_Sunken | QStyle::State_MouseOver;
    // tsNormal and tsDefaulted come here; a defaulted button is set apart by the feature flag that
    // DrawThemedButton adds.
    default: return QStyle::State_Enabled | QStyle::State_Raised;
    }
}

// The parts that are not push-button faces with an optional arrow.
bool DrawOtherPart(QPainter& painter, const QWidget* widget, QStyle* style, TThemedButton part,
                   TThemedState state, const QRect& rect)
{
    switch (part) {
    case tbHeaderItem: {
        QStyleOptionHeader option;
        // initFrom takes over the widget's own rectangle and state, so both are set after it;
        // without a widget the option keeps its defaults.
        if (widget) option.initFrom(widget);
        option.rect = rect;
        option.state = StyleState(state) | QStyle::State_Horizontal;
        option.orientation = Qt::Horizontal;
        option.position = QStyleOptionHeader::Middle;
        style->drawControl(QStyle::CE_HeaderSection, &option, &painter, widget);
        // Styles whose sections look the same in every state still show hot and pressed ones.
        if (state == tsPressed) painter.fillRect(rect, QColor(0, 0, 0, 40));
        if (state == tsHot) painter.fillRect(rect, QColor(255, 255, 255, 80));
        return true;
    }
    // The early return is true although nothing is painted, as false would have the caller draw a
    // push-button face instead.
    case tbToolButton: {
        // A tool-bar button shows no face of its own until the pointer is over it or it is down.
        if (state == tsNormal || state == tsDisabled) return true;
        QStyleOptionToolButton option;
        if (widget) option.initFrom(widget);
        option.rect = rect;
        option.state = StyleState(state) | QStyle::State_AutoRaise;
        style->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, widget);
        return true;
    }
    case tbStatusPane: {
        // Styles that draw no frame around status-bar items still show the pane's edge.
        QStyleOptionFrame option;
        if (widget) option.initFrom(widget);
        option.rect = rect;
        option.lineWidth = 1;
        // Added to the state taken from the widget, where the other parts replace that state.
        option.state |= QStyle::State_Sunken;
        style->drawPrimitive(QStyle::PE_Frame, &option, &painter, widget);
        return true;
    }
    default: return false;
    }
}

void FillLine(QPainter& painter, int x, int y, int width, int height, TColor color)
{
    // A ring inset in a tiny rectangle may have no size left: 1 pixel wide and inset by 1 gives a
    // width of -1, and nothing is painted.
    if (width > 0 && height > 0) painter.fillRect(x, y, width, height, ColorToQColor(color));
}

// One ring of an edge, inset pixels inside rect.
void DrawRing(QPainter& painter, const QRect& rect, int inset, unsigned flags, TColor topLeft,
              TColor bottomRight)
{
    // The right and bottom of a QRect are its last pixels inside, so a 10 by 10 rectangle at 0, 0
    // inset by 1 gets its lines at 1 and 8, each 8 pixels long.
    const QRect r = rect.adjusted(inset, inset, -inset, -inset);
    if (flags & BF_TOP) FillLine(painter, r.left(), r.top(), r.width(), 1, topLeft);
    if (flags & BF_LEFT) FillLine(painter, r.left(), r.top(), 1, r.height(), topLeft);
    // Painted after the top and left lines, which is how these two sides come to own the shared
    // corners.
    if (flags & BF_BOTTOM) FillLine(painter, r.left(), r.bottom(), r.width(), 1, bottomRight);
    if (flags & BF_RIGHT) FillLine(painter, r.right(), r.top(), 1, r.height(), bottomRight);
}

// A filled triangle pointing in direction, centred in rect, sized by its smaller side.
void DrawArrow(QPainter& painter, const QRect& rect, TArrowDirection direction, TColor color)
{
    // For a 16 by 16 rectangle half is (16 - 2) / 4 = 3, so the loop paints lines of 7, 5, 3 and 1
    // pixels from the base to the tip. The lower bound of 1 still gives lines of 3 and 1.
    const int half = qMax(1, (qMin(rect.width(), rect.height()) - 2) / 4);
    const QPoint centre = rect.center();
    for (int i = 0; i <= half; ++i) {
        const int length = 2 * (half - i) + 1;
        if (direction == adDown)
            FillLine(painter, centre.x() - (half - i), centre.y() - half / 2 + i, length, 1, color);
        else if (direction == adUp)
            FillLine(painter, centre.x() - (half - i), centre.y() + half / 2 - i, length, 1, color);
        else
            FillLine(painter, centre.x() - half / 2 + i, centre.y() - (half - i), 1, length, color);
    }
}

} // namespace

QColor ColorToQColor(TColor color)
{
    // Red sits in the lowest byte: a resolved value of 0xFF8000 comes out as red 0, green 128 and
    // blue 255.
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor QColorToColor(const QColor& color)
{
    return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}

bool ThemesEnabled()
{
    return g_themesEnabled;
}

void SetThemesEnabled(bool enabled)
{
    // Only stores the flag: nothing is repainted from here.
    g_themesEnabled = enabled;
}

void DrawThemedButton(QPainter& painter, const QWidget* widget, TThemedButton part,
                      TThemedState state, const QRect& rect)
{
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (DrawOtherPart(painter, widget, style, part, state, rect)) return;
    QStyleOptionButton option;
    if (widget) option.initFrom(widget);
    option.rect = rect;
    // Replaces the widget's own state, so one part can be drawn hot or pressed whatever the widget
    // as a whole is.
    option.state = StyleState(state);
    if (state == tsDefaulted) option.features |= QStyleOptionButton::DefaultButton;
    // The colours follow the state of the part too, so a disabled part looks disabled on an
    // enabled widget.
    option.palette.setCurrentColorGroup(state == tsDisabled ? QPalette::Disabled : QPalette::Active);
    style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, widget);
    if (part == tbPushButton) return;
    // The face is painted already, so the shift moves only the arrow.
    if (state == tsPressed)
        option.rect.translate(style->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, widget),
                              style->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, widget));
    const QStyle::PrimitiveElement arrow =
        part == tbComboDropDown ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight;
    style->drawPrimitive(arrow, &option, &painter, widget);
}

void DrawEdge(QPainter& painter, const QRect& rect, unsigned edge, unsigned flags)
{
    const bool flat = flags & BF_FLAT;
    // BF_FLAT wins when both looks are asked for.
    const bool soft = (flags & BF_SOFT) && !flat;
    // Raised wins when both outer bits are set. At the top and left EDGE_RAISED has cl3DLight
    // outside and clBtnHighlight inside; BF_SOFT swaps the two.
    if (edge & BDR_RAISEDOUTER)
        DrawRing(painter, rect, 0, flags, flat ? clBtnShadow : soft ? clBtnHighlight : cl3DLight,
                 flat ? clBtnShadow : cl3DDkShadow);
    else if (edge & BDR_SUNKENOUTER)
        DrawRing(painter, rect, 0, flags, soft ? cl3DDkShadow : clBtnShadow, flat ? clBtnShadow : clBtnHighlight);
    // An inner ring drawn alone lies on the rectangle's border.
    const int inner = (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) ? 1 : 0;
    if (edge & BDR_RAISEDINNER)
        DrawRing(painter, rect, inner, flags, flat ? clBtnFace : soft ? cl3DLight : clBtnHighlight,
                 flat ? clBtnFace : clBtnShadow);
    else if (edge & BDR_SUNKENINNER)
        DrawRing(painter, rect, inner, flags, flat ? clBtnFace : soft ? clBtnShadow : cl3DDkShadow,
                 flat ? clBtnFace : cl3DLight);
    if (!(flags & BF_MIDDLE)) return;
    // One pixel for each ring drawn: EDGE_RAISED with BF_RECT on a 20 by 20 rectangle leaves a
    // middle of 16 by 16 at 2, 2. A side that is not chosen is not inset, so the fill runs out to
    // the border there.
    const int inset = inner + ((edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) ? 1 : 0);
    const QRect middle(rect.left() + ((flags & BF_LEFT) ? inset : 0),
                       rect.top() + ((flags & BF_TOP) ? inset : 0),
                       rect.width() - ((flags & BF_LEFT) ? inset : 0) - ((flags & BF_RIGHT) ? inset : 0),
                       rect.height() - ((flags & BF_TOP) ? inset : 0) - ((flags & BF_BOTTOM) ? inset : 0));
    FillLine(painter, middle.left(), middle.top(), middle.width(), middle.height(), clBtnFace);
}

void DrawClassicArrowButton(QPainter& painter, const QRect& rect, TArrowDirection direction,
                            bool pushed)
{
    // The edge comes first because its BF_MIDDLE fill would cover the arrow.
    DrawEdge(painter, rect, EDGE_RAISED, BF_RECT | BF_MIDDLE | (pushed ? BF_FLAT : 0));
    DrawArrow(painter, pushed ? rect.translated(1, 1) : rect, direction, clBtnText);
}
