/*
 * Draws and runs a column header whose captions may be nested into groups by colons. Visible
 * columns become a flat list of buttons in which a group always precedes its children, and layout,
 * painting and hit testing all rely on that order. Changed options or columns arrive as messages,
 * rebuild the buttons and lay them out again, which also sets the control's height. Button
 * positions are in unscrolled header coordinates, so mouse handlers add the scroll offset before
 * asking which button or column edge is hit. Sorting, resizing and auto-sizing are passed to
 * callbacks; the header itself changes no column.
 */
#include "unHeadCtrl.h"

#include "baFonts.h"
#include "baUtils.h"
#include "baThemes.h"
#include "cuSystemColors.h"
#include "cuUtils.h"
#include "cuUserInterface.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecords.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>
#include <utility>

// ---- THeadButtons ----

bool THeadButtons::SplitCaption(const QString& text, QString& group, QString& rest)
{
    // Only the first colon splits, so "A:B:C" gives "A" and "B:C". A colon at either end leaves no
    // group or no rest: the caption stays whole and both outputs stay untouched.
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0 || colon == text.size() - 1) return false;
    group = text.left(colon);
    rest = text.mid(colon + 1);
    return true;
}

void THeadButtons::Build(const TColumns& columns)
{
    Clear();
    for (TColumn* column : columns)
        if (column->Visible()) AddPath(-1, column->Caption(), column);
}

// Peels one group off the caption per call and recurses with the rest. "A:x", "A:y", "B", "A:z"
// give group A with x and y, then B, then a second group A with z, because only the last child of
// the parent is considered for joining.
void THeadButtons::AddPath(int parent, const QString& text, TColumn* column)
{
    QString group, rest;
    if (m_owner.Grouped() && SplitCaption(text, group, rest)) {
        int groupButton = LastChild(parent);
        // Adjacent columns of one group share its button; anything between them starts anew.
        if (groupButton < 0 || !Items(groupButton).IsGroup()
            || Items(groupButton).ButtonCaption.trimmed() != group.trimmed())
            groupButton = Add(parent, group, nullptr);
        AddPath(groupButton, rest, column);
        return;
    }
    Add(parent, text, column);
}

// Appends and returns the new index, so a parent's index is always lower than its children's.
// Indexes stay valid until the list is cleared.
int THeadButtons::Add(int parent, const QString& text, TColumn* column)
{
    THeadButton button;
    button.ParentButton = parent;
    button.ButtonCaption = text.trimmed();
    if (button.ButtonCaption.isEmpty()) button.ButtonCaption = QStringLiteral(" ");
    button.ButtonColumn = column;
    m_items.push_back(std::move(button));
    return Count() - 1;
}

// Takes header coordinates. Left and top are inclusive, right and bottom exclusive, so neighbours
// never both claim a pixel; -1 means no button there.
int THeadButtons::HitTest(int x, int y) const
{
    for (int i = 0; i < Count(); ++i) {
        const THeadButton& b = Items(i);
        if (x >= b.ButtonLeft && x < b.ButtonRight && y >= b.ButtonTop && y < b.ButtonBottom) return i;
    }
    return -1;
}

// Finds the column whose right edge is near x. With an edge at 100 and a tolerance of 4, x from 96
// to 103 matches; where the ranges of narrow columns overlap, the leftmost one in list order wins.
TColumn* THeadButtons::EdgeAt(int x, int y, int tolerance) const
{
    for (int i = 0; i < Count(); ++i) {
        const THeadButton& b = Items(i);
        if (b.IsGroup() || b.ButtonBottom <= y) continue;
        if (x < b.ButtonRight - tolerance || x >= b.ButtonRight + tolerance) continue;
        // The edge of a group's last column runs up through the group captions above it.
        const bool lastOfGroup = b.ParentButton >= 0 && LastChild(b.ParentButton) == i;
        if (y >= b.ButtonTop || (y >= 0 && lastOfGroup)) return b.ButtonColumn;
    }
    return nullptr;
}

int THeadButtons::FirstChild(int parent) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i).ParentButton == parent) return i;
    return -1;
}

// A parent of -1 asks for the last top-level button; the result is -1 when there is none, which is
// how AddPath learns that it must start a group.
int THeadButtons::LastChild(int parent) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Items(i).ParentButton == parent) return i;
    return -1;
}

// Widths come first because caption heights depend on them when text wraps. The return value is
// the height the whole header needs, at least one text line plus 6 and then capped at kMaxHeight.
int THeadButtons::UpdateLayout()
{
    // Children follow their group, so going backwards places them before the group spans them.
    for (int i = Count() - 1; i >= 0; --i) PlaceHorizontally(i);
    int height = m_owner.LineHeight() + 6;
    // Goes forwards, as a child's top is its parent's bottom, which must already be known.
    for (int i = 0; i < Count(); ++i) height = std::max(height, PlaceVertically(i));
    height = std::min(height, kMaxHeight);
    FitInto(height);
    return height;
}

void THeadButtons::PlaceHorizontally(int index)
{
    THeadButton& b = m_items[size_t(index)];
    if (b.IsGroup()) {
        const int first = FirstChild(index);
        const int last = LastChild(index);
        // A group spans from its first child's left to its last child's right; children at 0 to 80
        // and 80 to 200 make it 0 to 200.
        b.ButtonLeft = first >= 0 ? Items(first).ButtonLeft : 0;
        b.ButtonRight = last >= 0 ? Items(last).ButtonRight : 0;
        return;
    }
    // The first column's button also covers the room of the choice boxes.
    b.ButtonLeft = b.ButtonColumn->Left();
    b.ButtonRight = b.ButtonLeft + b.ButtonColumn->Width() + b.ButtonColumn->ChoiceIndent();
}

int THeadButtons::PlaceVertically(int index)
{
    THeadButton& b = m_items[size_t(index)];
    b.ButtonTop = b.ParentButton >= 0 ? Items(b.ParentButton).ButtonBottom : 0;
    // The 7 pixels are what PaintButton takes off as well: 1 for the right line and 3 of padding
    // on each side. Keep both in step, or painting asks for a width that was not measured here.
    int textHeight = m_owner.CaptionHeight(b.ButtonCaption, b.ButtonRight - 7 - b.ButtonLeft);
    textHeight = std::min(std::max(textHeight, m_owner.LineHeight()), kMaxTextHeight);
    // A caption of 26 pixels makes a column button 32 high and a group 33.
    b.ButtonBottom = b.ButtonTop + textHeight + 6 + (b.IsGroup() ? 1 : 0);
    return b.ButtonBottom;
}

void THeadButtons::FitInto(int height)
{
    // Column buttons reach down to the bottom whatever their level. When group levels fill
    // the whole height, a column button still keeps one line of room and the deeper groups
    // are cut, so that no button ends above its own top.
    const int lowestTop = height - (m_owner.LineHeight() + 6);
    // With a line height of 13 and a header height of 60, the lowest top is 41: a group from 0 to
    // 50 is cut to end at 41, and the column below it runs from 41 to 60.
    for (THeadButton& b : m_items) {
        b.ButtonTop = std::min(b.ButtonTop, lowestTop);
        if (b.IsGroup())
            b.ButtonBottom = std::max(std::min(b.ButtonBottom, lowestTop), b.ButtonTop);
        else
            b.ButtonBottom = height;
    }
}

// ---- THeadCtrl ----

namespace {

constexpr TColor kGray = 0x808080;
constexpr TColor kSilver = 0xC0C0C0;
// Blue is the high byte of a TColor and red the low one, the reverse of the usual web notation.
constexpr TColor kHotText = 0xFF0000; // blue

// A hint is at most a quarter of the screen wide.
int HintMaxWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() / 4 : 0;
}

} // namespace

// The button of the last hint, shared by all headers; -1 when the last request met no button.
int THeadCtrl::s_hintButton = -1;

THeadCtrl::THeadCtrl(QWidget* parent) : TCustomCtrl(parent)
{
    resize(185, 33);
    m_font.Font = FontSpecToQFont(Options().Head().Font().Font());
    MsgSender().AddListener(TMsgListener::Make<&THeadCtrl::MessageReceived>(this));
}

THeadCtrl::~THeadCtrl()
{
    MsgSender().RemoveListener(TMsgListener::Make<&THeadCtrl::MessageReceived>(this));
}

// The old buttons point to columns of the old records, and Rebuild leaves the list alone when
// records is null, so they are cleared here first.
void THeadCtrl::SetRecords(TRecords* records)
{
    if (records == m_records) return;
    m_records = records;
    m_buttons.Clear();
    Rebuild(true);
}

// The font is read again on every call; without rebuildButtons the existing buttons are only
// measured and placed anew.
void THeadCtrl::Rebuild(bool rebuildButtons)
{
    m_font.Font = FontSpecToQFont(Options().Head().Font().Font());
    if (rebuildButtons && m_records) {
        m_buttons.Build(m_records->Columns());
        // Indexes of the old buttons would name other buttons now: a press held across the
        // rebuild sorts nothing.
        m_pressedButton = -1;
        m_hotButton = -1;
    }
    LayOut();
    update();
}

void THeadCtrl::SetOffset(int value)
{
    if (value == m_offset) return;
    // Going from offset 0 to 14 moves the pixels by -14, to the left; only the strip uncovered by
    // that needs painting.
    const int dx = m_offset - value;
    m_offset = value;
    scroll(dx, 0, rect());
}

void THeadCtrl::SetHot(int index)
{
    if (index == m_hotButton) return;
    m_hotButton = index;
    update();
}

// Ends a press or an edge drag, however it came about. The state is cleared before the callback
// runs, so that a message or event raised from there no longer sees a drag.
void THeadCtrl::StopTracking()
{
    SetScreenCursor(crDefault);
    TColumn* resized = m_resizedColumn;
    m_resizedColumn = nullptr;
    m_pressedButton = -1;
    if (resized) EndResize(resized);
}

// A null column tells the handler that the dragged column may no longer exist and must not be
// touched.
void THeadCtrl::EndResize(TColumn* column)
{
    if (m_onColumnResizeEnd) m_onColumnResizeEnd(this, column);
}

bool THeadCtrl::DenySort() const
{
    return m_records && m_records->DenySort();
}

// Messages from other senders are ignored. A changed sort order needs only a repaint, while
// changes of the options or columns may alter captions, widths or the set of buttons and so
// rebuild everything.
void THeadCtrl::MessageReceived(const void* sender, int code, int, NativeInt)
{
    if (sender == &Options()) {
        if (code == msgOptionsChanged) Rebuild(true);
        return;
    }
    if (!m_records) return;
    if (sender == m_records) {
        if (code == msgSortChanged) update();
        return;
    }
    if (sender != &m_records->Columns()) return;
    switch (code) {
    case msgColumnRemoved:
    case msgColumnsReset:
        // The column being resized may be gone: the drag ends without a width.
        if (m_resizedColumn) {
            m_resizedColumn = nullptr;
            m_pressedButton = -1;
            SetScreenCursor(crDefault);
            EndResize(nullptr);
        }
        Rebuild(true);
        break;
    case msgColumnAdded:
    case msgColumnMoved:
    case msgColumnsVisibleChanged:
        Rebuild(true);
        break;
    case msgColumnChanged:
        // Each step of an edge drag that changes the column comes through here. Rebuild resets the
        // pressed and hot buttons but not m_resizedColumn, so the drag goes on.
        Rebuild(true);
        // The header follows an edge drag at once, not at the next idle paint.
        if (m_resizedColumn) repaint();
        break;
    default:
        break;
    }
}

// ---- Measures ----

bool THeadCtrl::Grouped() const
{
    return Options().Head().Grouped().Value();
}

unsigned THeadCtrl::TextFlags() const
{
    // Measuring and painting both start from these flags. DT_NOPREFIX keeps an ampersand in a
    // caption as an ordinary character.
    return DT_CENTER | DT_NOPREFIX | (Options().Head().WordWrap().Value() ? DT_WORDBREAK : 0);
}

// Looks the extent up but does not store a new one; only CaptionHeight records, during a layout.
QSize THeadCtrl::CaptionExtent(const QString& caption, int width) const
{
    const auto known = m_captionExtents.constFind({caption, width});
    if (known != m_captionExtents.cend()) return *known;
    // What DrawText takes for it in the header's font: the widest line and the lines' height.
    const QFontMetrics metrics(m_font.Font);
    const QList<TTextLine> lines = LayoutTextLines(metrics, caption, width, m_measuredFlags);
    int widest = 0;
    for (const TTextLine& line : lines) widest = std::max(widest, line.Width);
    return QSize(widest, int(lines.size()) * metrics.height());
}

int THeadCtrl::CaptionHeight(const QString& caption, int width) const
{
    const QSize extent = CaptionExtent(caption, width);
    // Collects what this layout used, whether found or newly measured; LayOut then makes the
    // collection the new cache.
    m_usedCaptionExtents.insert({caption, width}, extent);
    return extent.height();
}

int THeadCtrl::LineHeight() const
{
    return m_lineHeight;
}

void THeadCtrl::LayOut()
{
    // Measuring wrapped captions is what a layout costs; one with many columns follows every
    // step of an edge drag. Extents measured for the last layout in the same font and rules
    // are taken again, so that a step measures only the captions whose width changed, and
    // painting finds them too.
    const unsigned flags = TextFlags();
    if (m_font.Font != m_measuredFont || flags != m_measuredFlags) {
        m_captionExtents.clear();
        m_measuredFont = m_font.Font;
        m_measuredFlags = flags;
    }
    // Must be set before UpdateLayout, whose minimum heights read it through LineHeight.
    m_lineHeight = QFontMetrics(m_font.Font).height();
    const int height = m_buttons.UpdateLayout();
    // Keeps just the extents of this layout. Dragging a column from 100 to 101 pixels drops the
    // entry for the old width, so a long drag does not pile up entries.
    m_captionExtents = std::exchange(m_usedCaptionExtents, {});
    resize(width(), height);
}

// ---- Mouse ----

void THeadCtrl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomCtrl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    const int headX = x + m_offset;
    // An edge wins over the button beneath it, so a press there never starts a sort. A press on a
    // group is remembered too, but MouseUp ignores it.
    m_resizedColumn = m_buttons.EdgeAt(headX, y, THeadButtons::kEdgeTolerance);
    if (!m_resizedColumn && m_records && !DenySort()) m_pressedButton = m_buttons.HitTest(headX, y);
    SetScreenCursor(m_resizedColumn ? crHSplit : crDefault);
}

// The second press of a double click does nothing else: Qt's default would take it for a
// press and start a sort or a resize.
void THeadCtrl::MouseDoubleClick(TMouseButton button, TShiftState, int x, int y)
{
    if (button != mbLeft) return;
    TColumn* column = m_buttons.EdgeAt(x + m_offset, y, THeadButtons::kEdgeTolerance);
    if (column && m_onColumnAutoSize) m_onColumnAutoSize(this, column);
}

void THeadCtrl::MouseMove(TShiftState shift, int x, int y)
{
    TCustomCtrl::MouseMove(shift, x, y);
    const int headX = x + m_offset;
    if (m_resizedColumn) {
        // The reverse of the button's right edge: with the column at 100, a choice indent of 16
        // and the mouse at 216, the width is 100. Left of the column the value turns negative and
        // is passed on as it is.
        if (m_onColumnResize)
            m_onColumnResize(this, m_resizedColumn,
                             headX - m_resizedColumn->Left() - m_resizedColumn->ChoiceIndent());
        return;
    }
    // Hot tracking and the edge cursor wait while a column button is held.
    if (m_pressedButton != -1) return;
    if (m_buttons.EdgeAt(headX, y, THeadButtons::kEdgeTolerance))
        setCursor(Qt::SplitHCursor);
    else
        unsetCursor();
    SetHot(m_buttons.HitTest(headX, y));
}

void THeadCtrl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomCtrl::MouseUp(button, shift, x, y);
    if (m_pressedButton >= 0) {
        const int released = m_buttons.HitTest(x + m_offset, y);
        // Sorts only when the release is over the button that was pressed, so moving off it
        // cancels the click. Shift asks for the column as an additional sort key.
        if (released == m_pressedButton && !m_buttons.Items(released).IsGroup() && m_onSortClick) {
            try {
                m_onSortClick(this, m_buttons.Items(released).ButtonColumn, shift.testFlag(ssShift));
            } catch (...) {
                // A failing sort must not leave the button held, which would keep hot tracking
                // switched off.
                StopTracking();
                throw;
            }
        }
    }
    StopTracking();
}

void THeadCtrl::MouseLeave()
{
    TCustomCtrl::MouseLeave();
    SetHot(-1);
}

void THeadCtrl::CancelMode(QWidget*)
{
    // A cancelled drag still reports its column to the end callback; a held button is let go
    // without sorting.
    StopTracking();
}

bool THeadCtrl::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        Guard([this] { StopTracking(); });
        break;
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        Guard([&] {
            QString text;
            QRect rect;
            if (!HintAt(help->pos(), text, rect)) return;
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(mapToGlobal(rect.topLeft()), WrapHintText(text, HintMaxWidth()), this, rect);
        });
        return true;
    }
    default:
        break;
    }
    return TCustomCtrl::event(event);
}

// False means leave the tooltip as it is: hints are off, the point is on an edge, or the button is
// the same as last time. True with an empty text means hide it; rect is then not set.
bool THeadCtrl::HintAt(QPoint point, QString& text, QRect& rect)
{
    const int headX = point.x() + m_offset;
    if (!Options().Head().ShowHints().Value()) return false;
    if (m_buttons.EdgeAt(headX, point.y(), THeadButtons::kEdgeTolerance)) return false;
    const int index = m_buttons.HitTest(headX, point.y());
    if (index == s_hintButton) return false;
    s_hintButton = index;
    text.clear();
    if (index < 0) return true;
    const THeadButton& button = m_buttons.Items(index);
    text = button.IsGroup() ? button.ButtonCaption : button.ButtonColumn->HintText();
    rect = button.Rect().translated(-m_offset, 0);
    return true;
}

// ---- Painting ----

void THeadCtrl::Paint()
{
    const QPaintEvent* event = CurrentEvent<QPaintEvent>();
    TCanvas canvas(this, event ? event->region() : QRegion());
    canvas.SetFont(m_font);
    // Paint in unscrolled coordinates; the clip rectangle moves with the origin.
    canvas.SetViewportOrigin(QPoint(-m_offset, 0));
    // Read after the origin is moved, so it is in the same header coordinates as the buttons.
    const TRect clip = canvas.ClipRect();
    canvas.Pen().Color = kGray;
    for (int i = 0; i < m_buttons.Count(); ++i) {
        const THeadButton& b = m_buttons.Items(i);
        const TRect rect(b.ButtonLeft, b.ButtonTop, b.ButtonRight, b.ButtonBottom);
        if (rect.Intersected(clip).IsEmpty()) continue;
        int sortMark = 0;
        // Groups carry a null column, which would equal a null SortColumn; the group test keeps
        // them from getting a mark.
        if (!b.IsGroup() && m_records && m_records->SortColumn() == b.ButtonColumn)
            sortMark = m_records->SortDirection();
        PaintButton(canvas, rect, b.ButtonCaption, b.IsGroup(), sortMark, i == m_hotButton);
    }
    PaintRightEnd(canvas, clip);
}

void THeadCtrl::PaintButton(TCanvas& canvas, TRect rect, const QString& caption, bool group, int sortMark, bool hot)
{
    hot = hot && !group && !DenySort();
    if (ThemesEnabled()) {
        // Drawn down to the bottom of the header even for a group. Its children come later in the
        // list and paint over the lower part, so the painting order matters.
        DrawThemedButton(canvas.Painter(), this, tbHeaderItem, hot ? tsHot : tsNormal,
                         TRect(rect.Left, rect.Top, rect.Right, height()).ToQRect());
        if (group) {
            // The line parts the group's caption from its children. The pen goes back to gray
            // because Paint sets it just once for all buttons.
            canvas.Pen().Color = kSilver;
            canvas.MoveTo(int(rect.Left) + 1, int(rect.Bottom) - 1);
            canvas.LineTo(int(rect.Right) - 3, int(rect.Bottom) - 1);
            canvas.Pen().Color = kGray;
        }
        rect.Right -= 1;
        rect.Bottom -= 1;
    } else {
        canvas.MoveTo(int(rect.Right) - 1, int(rect.Top));
        canvas.LineTo(int(rect.Right) - 1, int(rect.Bottom));
        canvas.MoveTo(int(rect.Left), int(rect.Bottom) - 1);
        canvas.LineTo(int(rect.Right), int(rect.Bottom) - 1);
        rect.Right -= 1;
        rect.Bottom -= 1;
        canvas.Brush().Color = clBtnFace;
        canvas.FillRect(rect);
    }

    if ((sortMark == sdAscending || sortMark == sdDescending) && Options().Head().ShowSort().Value()) {
        const int right = int(rect.Right);
        const int near = int(rect.Top) + 3;
        const int far = int(rect.Top) + 10;
        // With the top at 0 and right at 100, ascending gives the points (87,10), (91,3) and
        // (95,10), a triangle pointing up. The caption is drawn afterwards without a background,
        // so it may lie over the mark.
        const int tip = sortMark == sdAscending ? near : far;
        const int base = sortMark == sdAscending ? far : near;
        canvas.Pen().Color = kSilver;
        canvas.Brush().Color = kSilver;
        canvas.Polygon(QPolygon({QPoint(right - 13, base), QPoint(right - 9, tip), QPoint(right - 5, base)}));
        canvas.Pen().Color = kGray;
    }
    rect.Left += 3;
    rect.Right -= 3;
    const QSize measured = CaptionExtent(caption, int(rect.Width()));
    const int textHeight = measured.height();
    // A caption too tall for its button starts 3 pixels below the top and loses its end; otherwise
    // it is centred, so 13 pixels of text in 25 start 6 down.
    const qint64 top = textHeight > rect.Height() ? rect.Top + 3 : rect.Top + (rect.Height() - textHeight) / 2;
    // Centred only when it fits: a caption wider than its button shows its beginning.
    unsigned flags = TextFlags() & ~DT_CENTER;
    if (Options().Head().Center().Value() && measured.width() <= rect.Width()) flags |= DT_CENTER;
    TRect textRect(rect.Left, top, rect.Right, rect.Bottom);
    canvas.Font().Color = hot && !ThemesEnabled() ? kHotText : clWindowText;
    canvas.Brush().Style = bsClear;
    canvas.DrawText(caption, textRect, flags);
    // Later fills and sort marks on this canvas need the solid brush back.
    canvas.Brush().Style = bsSolid;
}

void THeadCtrl::PaintRightEnd(TCanvas& canvas, const TRect& clip)
{
    // Fills what lies right of the last column; without records that is the whole header. Nothing
    // is drawn when the columns reach the right end of the clip.
    const qint64 left = m_records ? m_records->Columns().TotalWidth() : 0;
    if (left >= clip.Right) return;
    const TRect rest(left, 0, clip.Right, height());
    if (ThemesEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = rest.ToQRect();
        style()->drawControl(QStyle::CE_HeaderEmptyArea, &option, &canvas.Painter(), this);
        return;
    }
    canvas.MoveTo(int(rest.Left), height() - 1);
    canvas.LineTo(int(rest.Right), height() - 1);
    canvas.Brush().Color = clBtnFace;
    canvas.FillRect(TRect(rest.Left, 0, rest.Right, height() - 1));
}
