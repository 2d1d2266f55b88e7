/*
 * Shows a scrollable window onto a drawing area, with the plain paint box it is built on and a
 * button that picks a font. A paint runs from Paint through PaintDC to DoPaint and the owner's
 * events; the range box shifts the canvas origin by its position on the way. Bars, keys, wheel and
 * panning all end in ScrollTo, which limits the position, moves the picture and updates bars and
 * caret. Changes of size or settings go through UpdateScrollBars, which recomputes the limits and
 * then calls ScrollTo. A drag is first pending, then a pan, and ends by release, loss of focus or
 * CancelMode.
 */
#include "baSaper.h"

#include "baDialogServices.h"
#include "baExceptionGuard.h"
#include "cuSystemColors.h"
#include "cuUtils.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QScrollBar>

#include <cstdlib>

namespace {

constexpr int kKeyStep = 12;       // pixels an arrow key scrolls
constexpr int kBarLineStep = 10;   // pixels a scroll-bar arrow scrolls
constexpr int kWheelPixels = 26;   // pixels one notch of the wheel scrolls
constexpr int kWheelNotch = 120;   // angle units of one notch

} // namespace

// ---- TPlaceBox ----

TPlaceBox::TPlaceBox(QWidget* parent) : TBorderedControl(parent)
{
    resize(185, 105);
    setFocusPolicy(Qt::NoFocus);
    SetClientOpaque(this, true);
}

// Clips to the region of the paint event in progress; outside a paint event the canvas covers the
// whole client area.
TCanvas TPlaceBox::MakePaintCanvas()
{
    QPaintEvent* event = CurrentEvent<QPaintEvent>();
    return TCanvas(viewport(), event ? event->region() : QRegion(viewport()->rect()));
}

void TPlaceBox::Paint()
{
    TCanvas canvas = MakePaintCanvas();
    // The buffer is built on canvas and must be declared after it, so that it is destroyed first,
    // while canvas still exists.
    TBufPainter buffer(canvas, TRect(viewport()->rect()));
    PaintDC(buffer.Canvas(), buffer.Rect());
}

void TPlaceBox::PaintDC(TCanvas& canvas, const TRect& rect)
{
    DoPaint(canvas, rect);
}

void TPlaceBox::DoPaint(TCanvas& canvas, const TRect& rect)
{
    if (m_onPaintDC) m_onPaintDC(this, canvas, rect);
    if (!m_onPaint) return;
    canvas.SetFont(TFont{font(), clWindowText});
    m_onPaint(this, canvas, rect);
}

void TPlaceBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (m_onMouseDown) m_onMouseDown(this, button, shift, x, y);
    TBorderedControl::MouseDown(button, shift, x, y);
}

void TPlaceBox::MouseMove(TShiftState shift, int x, int y)
{
    if (m_onMouseMove) m_onMouseMove(this, shift, x, y);
    TBorderedControl::MouseMove(shift, x, y);
}

void TPlaceBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (m_onMouseUp) m_onMouseUp(this, button, shift, x, y);
    TBorderedControl::MouseUp(button, shift, x, y);
}

bool TPlaceBox::DoMouseWheel(TShiftState shift, QPoint angleDelta, QPoint pos)
{
    // Starts false, so without a handler, or with one that leaves it alone, the caller does its
    // own scrolling.
    bool handled = false;
    if (m_onMouseWheel) m_onMouseWheel(this, shift, angleDelta, pos, handled);
    return handled;
}

// ---- TRangeBox: settings ----

TRangeBox::TRangeBox(QWidget* parent) : TPlaceBox(parent)
{
    m_caretTimer.SetEnabled(false);
    // cursorFlashTime is a whole on-off cycle and each phase takes half of it: 1000 ms give a 500
    // ms interval.
    m_caretTimer.SetInterval(std::max(1, QApplication::cursorFlashTime() / 2));
    m_caretTimer.SetOnTimer(TNotifyEvent::Make<&TRangeBox::BlinkCaret>(this));
}

TRangeBox::~TRangeBox()
{
    // A pan hides the screen cursor and may have moved the pointer; neither belongs to this
    // control alone, so both are put back even when it dies in mid-pan.
    if (m_panning) EndPanning();
}

void TRangeBox::SetClipping(TRangeBoxClipping value)
{
    if (value == m_clipping) return;
    m_clipping = value;
    UpdateScrollBars();
}

void TRangeBox::SetOptions(TRangeBoxOptions value)
{
    // The exclusive or leaves just the options that differ. UpdateScrollBars repaints as well,
    // hence the else; the remaining options are read when they are needed and call for no action
    // here.
    const TRangeBoxOptions changed = value ^ m_options;
    m_options = value;
    if (changed & (rboDisableNoScrollHorz | rboDisableNoScrollVert))
        UpdateScrollBars();
    else if (changed & (rboNotBuffered | rboShowPageRect))
        viewport()->update();
}

void TRangeBox::SetScrollBars(TScrollStyle value)
{
    if (value == m_scrollBars) return;
    m_scrollBars = value;
    UpdateScrollBars();
}

void TRangeBox::SetSpacing(int value)
{
    if (value == m_spacing) return;
    m_spacing = value;
    UpdateScrollBars();
}

void TRangeBox::SetRangeSize(QSize size)
{
    size = QSize(std::max(size.width(), 0), std::max(size.height(), 0));
    if (size == m_rangeSize) return;
    m_rangeSize = size;
    UpdateScrollBars();
}

QSize TRangeBox::ViewSize() const
{
    return Created() ? viewport()->size() : size();
}

bool TRangeBox::HasBar(Qt::Orientation bar) const
{
    return m_scrollBars == ssBoth || m_scrollBars == (bar == Qt::Horizontal ? ssHorizontal : ssVertical);
}

// ---- TRangeBox: scrolling ----

void TRangeBox::GetScrollLimits(int range, int view, int& min, int& max) const
{
    // A position is the area coordinate at the client's edge, so area point 0 appears at client
    // coordinate -position. Negative positions therefore leave room before the area.
    const int s = m_spacing;
    if (m_clipping == rbcFree) {
        // With range 100, view 300 and spacing 10 the limits are -290 and 90: at -290 the first
        // ten pixels of the area show at the far end, at 90 the last ten show at the near end.
        min = s - view;
        max = range - s;
    } else if (range + 2 * s >= view) {
        // The area fills the view, so it may scroll until the spacing shows beyond either end:
        // range 500, view 200 and spacing 10 give -10 to 310.
        min = -s;
        max = range + s - view;
    } else if (m_clipping == rbcTopLeft) {
        min = max = -s;
    } else if (m_clipping == rbcClip) {
        // Range 100, view 300 and spacing 10 give -190 to -10: the area starts between client
        // coordinates 10 and 190 and stays whole inside the view.
        min = range + s - view;
        max = -s;
    } else {
        // One position only: range 100 in a view of 300 gives -100, which leaves 100 pixels on
        // both sides.
        min = max = (range - view) / 2;
    }
    // In free mode a spacing above half of range plus view would put max below min; the position
    // is then fixed at min.
    max = std::max(max, min);
}

// The one place where the position changes. A target that comes to the current position after
// limiting returns early, so the scroll events fire only for real moves.
void TRangeBox::ScrollTo(QPoint p)
{
    const QSize view = ViewSize();
    int min = 0, max = 0;
    GetScrollLimits(m_rangeSize.width(), view.width(), min, max);
    p.setX(std::min(std::max(p.x(), min), max));
    GetScrollLimits(m_rangeSize.height(), view.height(), min, max);
    p.setY(std::min(std::max(p.y(), min), max));
    if (p == m_position) return;
    // Runs before m_position changes, so the handler still sees the old position; OnScrolled sees
    // the new one.
    if (m_onScrolling) m_onScrolling(this);
    const QPoint old = m_position;
    m_position = p;
    if ((m_options & rboScrollFullRepaint) || !Created())
        viewport()->update();
    else
        // Moves the pixels only: the client area holds no child widgets of ours to move.
        viewport()->scroll(old.x() - p.x(), old.y() - p.y(), viewport()->rect());
    if (m_scrollBars != ssNone && Created()) {
        SetScrollPos(Qt::Horizontal, p.x());
        SetScrollPos(Qt::Vertical, p.y());
    }
    // The caret is kept in area coordinates, so a scroll changes its place in the client area.
    UpdateCaret();
    if (m_onScrolled) m_onScrolled(this);
}

void TRangeBox::UpdateScrollBars()
{
    // Showing or hiding a bar resizes the client area, which comes back here.
    if (m_updatingBars) return;
    // Set while the bars change, so that the resizes they cause neither start a second update nor
    // reach the centring in resizeEvent.
    m_updatingBars = true;
    if (Created()) {
        for (Qt::Orientation bar : {Qt::Horizontal, Qt::Vertical}) {
            const bool horizontal = bar == Qt::Horizontal;
            const int view = horizontal ? viewport()->width() : viewport()->height();
            const int range = horizontal ? m_rangeSize.width() : m_rangeSize.height();
            if (HasBar(bar)) {
                int min = 0, max = 0;
                GetScrollLimits(range, view, min, max);
                const bool disableNoScroll = m_options & (horizontal ? rboDisableNoScrollHorz : rboDisableNoScrollVert);
                // The end of the bar's range includes the last page: limits 0 to 300 with a view
                // of 200 give a range of 0 to 499 and a page of 200, whose last position is 300
                // again.
                SetScrollBarRange(this, view, min, max + view - 1, bar, disableNoScroll);
            } else {
                SetScrollBarRange(this, 0, 0, 0, bar, false);
            }
        }
    }
    m_updatingBars = false;
    // Taken after the bars have settled, so that resizeEvent can tell a new size from one already
    // handled here.
    m_viewSize = viewport()->size();
    // Brings the old position within the new limits. It does nothing when the position still fits,
    // so the repaint below is needed in either case.
    ScrollTo(m_position);
    viewport()->update();
}

void TRangeBox::ScrollMessage(Qt::Orientation bar, int code)
{
    TakeFocus();
    const QSize view = ViewSize();
    if (bar == Qt::Horizontal)
        ScrollTo(QPoint(ScrollCodeToPos(this, code, bar, m_position.x(), kBarLineStep, view.width()), m_position.y()));
    else
        ScrollTo(QPoint(m_position.x(), ScrollCodeToPos(this, code, bar, m_position.y(), kBarLineStep, view.height())));
}

bool TRangeBox::MouseWheel(TShiftState shift, QPoint angleDelta, QPoint pos)
{
    // The owner is asked first, with the position in area coordinates; a handled turn leaves the
    // collected rest as it was.
    if (DoMouseWheel(shift, angleDelta, ClientToRange(pos))) return true;
    // Fine-grained wheels send parts of a notch: the parts add up.
    m_wheelRest += angleDelta.y() * kWheelPixels;
    // A turn of 15 units makes 390, which is 3 pixels and a rest of 30; eight such turns scroll
    // exactly the 26 pixels of a notch. Division rounds towards zero and the rest keeps its sign,
    // so both directions add up alike.
    const int pixels = m_wheelRest / kWheelNotch;
    m_wheelRest -= pixels * kWheelNotch;
    // A positive turn moves the position up. The turn counts as handled even when the limits, or
    // too small a sum, leave the picture where it is.
    ScrollBy(0, -pixels);
    return true;
}

void TRangeBox::KeyDown(int& key, TShiftState shift)
{
    if (!m_panning) {
        const bool ctrl = shift & ssCtrl;
        // The plain option also works with Ctrl held; the Ctrl option needs it.
        const bool horz = (m_options & rboKeysMoveHorz) || ((m_options & rboCtrlKeysMoveHorz) && ctrl);
        const bool vert = (m_options & rboKeysMoveVert) || ((m_options & rboCtrlKeysMoveVert) && ctrl);
        QPoint step;
        if (horz && key == Qt::Key_Left) step = QPoint(-kKeyStep, 0);
        if (horz && key == Qt::Key_Right) step = QPoint(kKeyStep, 0);
        if (vert && key == Qt::Key_Up) step = QPoint(0, -kKeyStep);
        if (vert && key == Qt::Key_Down) step = QPoint(0, kKeyStep);
        if (!step.isNull()) {
            ScrollBy(step.x(), step.y());
            // key is the caller's variable: it is cleared because the scroll used the key up, and
            // the base class does not see it.
            key = 0;
            return;
        }
    }
    TPlaceBox::KeyDown(key, shift);
}

bool TRangeBox::WantSpecialKey(int key, TShiftState shift)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return m_options & (rboWantArrows | rboKeysMoveHorz | rboKeysMoveVert | rboCtrlKeysMoveHorz | rboCtrlKeysMoveVert);
    case Qt::Key_Tab: return m_options & rboWantTab;
    default: return false;
    }
}

void TRangeBox::resizeEvent(QResizeEvent* event)
{
    TPlaceBox::resizeEvent(event);
    const QSize view = viewport()->size();
    if (view == m_viewSize || m_updatingBars) return;
    // Scrolling runs the owner's events.
    Guard([&] {
        // Half the lost size is added to the position: from 300 to 200 pixels wide it grows by 50,
        // and the old centre, 150 from the edge, is now 100 from it. This must come before
        // UpdateScrollBars, which overwrites m_viewSize.
        if ((m_options & rboResizeCenter) && m_viewSize.isValid())
            ScrollBy((m_viewSize.width() - view.width()) / 2, (m_viewSize.height() - view.height()) / 2);
        UpdateScrollBars();
    });
}

void TRangeBox::showEvent(QShowEvent* event)
{
    TPlaceBox::showEvent(event);
    Guard([&] {
        // Bars and caret are left alone while the control is not visible, so settings made before
        // take effect here.
        UpdateScrollBars();
        UpdateCaret();
    });
}

void TRangeBox::hideEvent(QHideEvent* event)
{
    TPlaceBox::hideEvent(event);
    UpdateCaret();
}

// ---- TRangeBox: painting ----

void TRangeBox::Paint()
{
    // Without the buffer only the clip rectangle is painted, directly on the client area; the
    // buffered way hands on the whole client rectangle.
    if (m_options & rboNotBuffered) {
        TCanvas canvas = MakePaintCanvas();
        PaintDC(canvas, canvas.ClipRect());
    } else {
        TPlaceBox::Paint();
    }
    // The caret is inverted over the finished picture, on a fresh canvas whose origin is not
    // shifted, because m_shownCaret is in client coordinates. In its off phase the repainted
    // picture alone removes it.
    if (m_shownCaret && m_caretOn) {
        TCanvas canvas = MakePaintCanvas();
        canvas.InvertRect(TRect(*m_shownCaret));
    }
}

void TRangeBox::PaintDC(TCanvas& canvas, const TRect& rect)
{
    TViewportOriginSaver saver(canvas);
    // Moves the origin so that area point p is drawn at p - position, and hands on rect in the
    // same area coordinates. With the position at 30, area point 30 falls on client coordinate 0.
    canvas.SetViewportOrigin(canvas.ViewportOrigin() - m_position);
    TPlaceBox::PaintDC(canvas, ClientToRange(rect));
}

void TRangeBox::DoPaint(TCanvas& canvas, const TRect& rect)
{
    // One pixel larger on each side, so the frame lies around the page and not on it.
    if (m_options & rboShowPageRect) canvas.DrawFocusRect(PageRect().Inflated(1, 1));
    TPlaceBox::DoPaint(canvas, rect);
}

void TRangeBox::InvalidateRect(const TRect& rect)
{
    TPlaceBox::InvalidateRect(RangeToClient(rect));
}

// ---- TRangeBox: mouse and panning ----

void TRangeBox::TakeFocus()
{
    if (TabStop() && isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
}

void TRangeBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (m_panning) return;
    TakeFocus();
    const bool left = button == mbLeft && (m_options & rboLeftBtnMove);
    const bool right = button == mbRight && (m_options & rboRightBtnMove);
    if (left || right) {
        (left ? m_leftPending : m_rightPending) = true;
        // A press that may become a pan is kept from the owner, even if the pointer never moves
        // far enough. Its release without a pan does reach the owner, who must expect a MouseUp
        // with no MouseDown.
        m_remembered = QPoint(x, y);
        return;
    }
    const QPoint p = ClientToRange(QPoint(x, y));
    TPlaceBox::MouseDown(button, shift, p.x(), p.y());
}

void TRangeBox::MouseMove(TShiftState shift, int x, int y)
{
    if (m_panning) {
        // Takes the screen position instead of x and y, since panning measures against the screen
        // point the pointer is put back to.
        PanBy(QCursor::pos());
        return;
    }
    if (m_leftPending || m_rightPending) {
        // Either axis may reach the threshold; until then the small moves of a plain click are
        // swallowed.
        const int threshold = QApplication::startDragDistance();
        if (std::abs(x - m_remembered.x()) >= threshold || std::abs(y - m_remembered.y()) >= threshold)
            StartPanning();
        return;
    }
    const QPoint p = ClientToRange(QPoint(x, y));
    TPlaceBox::MouseMove(shift, p.x(), p.y());
}

void TRangeBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) m_leftPending = false;
    if (button == mbRight) m_rightPending = false;
    // Any button's release ends the pan, and the owner is not told of it.
    if (m_panning) {
        EndPanning();
        return;
    }
    const QPoint p = ClientToRange(QPoint(x, y));
    TPlaceBox::MouseUp(button, shift, p.x(), p.y());
}

void TRangeBox::StartPanning()
{
    m_panning = true;
    SetScreenCursor(crNone);
    // Must be read before the pointer moves to the centre, since EndPanning returns it here.
    m_remembered = QCursor::pos();
    m_centre = viewport()->mapToGlobal(QPoint(viewport()->width() / 2, viewport()->height() / 2));
    QCursor::setPos(m_centre);
    // Some display servers do not let programs move the pointer.
    m_followPointer = QCursor::pos() != m_centre;
    // Where the pointer can be moved, each step is measured from the centre; otherwise from the
    // pointer's previous place.
    m_lastPointer = m_followPointer ? m_remembered : m_centre;
}

void TRangeBox::PanBy(QPoint pointer)
{
    // Last minus current, so the area follows the pointer: 5 pixels to the right lower the
    // position by 5. Putting the pointer back may cause another move event; that one measures 0
    // and scrolls nothing.
    const QPoint delta = m_lastPointer - pointer;
    if (m_followPointer)
        m_lastPointer = pointer;
    else
        QCursor::setPos(m_centre);
    ScrollBy(delta.x(), delta.y());
    // Paints at once instead of waiting for the event loop, so the picture keeps up with the drag.
    viewport()->repaint();
}

void TRangeBox::EndPanning()
{
    // Cleared before the pointer jumps back, so that jump is not taken for a step of the pan.
    m_panning = false;
    QCursor::setPos(m_remembered);
    SetScreenCursor(crDefault);
}

void TRangeBox::CancelMode(QWidget* sender)
{
    // Both pending flags go too, or the next mouse move could still start a pan. The owner's event
    // comes last, when the pan is over.
    m_leftPending = false;
    m_rightPending = false;
    if (m_panning) EndPanning();
    if (m_onCancelMode) m_onCancelMode(this, sender);
}

void TRangeBox::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting the event keeps a menu from opening in mid-pan and stops the event from going on
    // to the parent.
    if (m_panning)
        event->accept();
    else
        TPlaceBox::contextMenuEvent(event);
}

void TRangeBox::DoShowHint(bool& canShow, THintInfo& hintInfo)
{
    if (m_panning) {
        canShow = false;
        return;
    }
    // The hint handler works in area coordinates; afterwards both values are turned back for the
    // caller, which gave them in client coordinates.
    hintInfo.CursorPos = ClientToRange(hintInfo.CursorPos);
    hintInfo.CursorRect = ClientToRange(hintInfo.CursorRect);
    TPlaceBox::DoShowHint(canShow, hintInfo);
    hintInfo.CursorPos = RangeToClient(hintInfo.CursorPos);
    hintInfo.CursorRect = RangeToClient(hintInfo.CursorRect);
}

// ---- TRangeBox: focus and caret ----

void TRangeBox::DoEnter()
{
    TPlaceBox::DoEnter();
    UpdateCaret();
}

void TRangeBox::DoExit()
{
    TPlaceBox::DoExit();
    // Losing the focus ends a pan or a pending drag, as another window's press would.
    if (m_panning || m_leftPending || m_rightPending) CancelMode(QApplication::focusWidget());
    UpdateCaret();
}

void TRangeBox::SetCaretRect(const TRect& rect)
{
    m_caretRect = rect;
    UpdateCaret();
}

void TRangeBox::UpdateCaret()
{
    std::optional<QRect> wanted;
    // The caret shows only with the focus, in a visible control and with a non-empty rectangle. If
    // the result equals what is shown, nothing happens and the blink goes on undisturbed.
    if (hasFocus() && Created() && !m_caretRect.IsEmpty()) wanted = RangeToClient(m_caretRect).ToQRect();
    if (wanted == m_shownCaret) return;
    if (m_shownCaret) viewport()->update(*m_shownCaret);
    m_shownCaret = wanted;
    // A new or moved caret starts in its visible phase, and the timer runs only while there is
    // one. Both the old and the new place are repainted.
    m_caretOn = bool(wanted);
    m_caretTimer.SetEnabled(bool(wanted));
    if (wanted) viewport()->update(*wanted);
}

// Flips the phase and asks for a repaint; the inversion itself is left to Paint.
void TRangeBox::BlinkCaret(QObject*)
{
    m_caretOn = !m_caretOn;
    if (m_shownCaret) viewport()->update(*m_shownCaret);
}

// ---- TFontButton ----

namespace {

// The font of the program's forms.
TFontSpec FormFont()
{
    TFontSpec font;
    font.Name = QStringLiteral("MS Sans Serif");
    font.Size = 8;
    font.Color = clWindowText;
    return font;
}

} // namespace

QString FontButtonCaption(const TFontSpec& font, const QString& noteText)
{
    // Arial of size 10 with the note "Title" gives "Title: Arial, 10".
    const QString caption = QStringLiteral("%1, %2").arg(font.Name).arg(font.Size);
    return noteText.isEmpty() ? caption : noteText + QStringLiteral(": ") + caption;
}

TFontButton::TFontButton(QWidget* parent) : QPushButton(parent), m_selected(FormFont())
{
    UpdateCaption();
    // Qt runs slots in the order they were connected, so connecting here puts the dialog before
    // the slots of the button's users.
    connect(this, &QPushButton::clicked, this, Guarded([this] { Click(); }));
}

void TFontButton::SetNoteText(const QString& noteText)
{
    if (m_noteText == noteText) return;
    m_noteText = noteText;
    UpdateCaption();
}

void TFontButton::SetSelected(const TFontSpec& font)
{
    m_selected = font;
    UpdateCaption();
}

void TFontButton::UpdateCaption()
{
    setText(FontButtonCaption(m_selected, m_noteText));
}

void TFontButton::Click()
{
    // The dialog edits a copy, so the selected font stays unchanged unless the dialog is
    // confirmed.
    TFontSpec font = m_selected;
    if (DialogServices().ExecuteFontDialog(font)) SetSelected(font);
}
