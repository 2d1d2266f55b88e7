/*
 * Checks the scrolling area TRangeBox and, more briefly, TPlaceBox. A range box shows part of a
 * range; its position is the range coordinate at the top-left of the view and may be negative,
 * which leaves a margin. Scroll bars, keys, wheel and dragging all move that position within
 * limits set by range, view, spacing and clipping. Mouse, paint and hint handlers receive
 * coordinates shifted by the position. Most tests use a shown box with a view of 300 x 200, so the
 * expected numbers can be worked out by hand.
 */
#include "baSaper.h"

#include "cuSystemColors.h"
#include "fakeuserinterface.h"
#include "pixeltest.h"
#include "scaledscreen.h"
#include "testinput.h"

#include <QApplication>
#include <QCursor>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

using namespace PixelTest;
using namespace TestInput;

// The first four numbers go in; min and max are the limits expected back.
struct TLimitCase {
    TRangeBoxClipping clipping;
    int range, view, spacing, min, max;
};

TEST(RangeBox, ScrollLimitsByClipping)
{
    // A large range runs from -spacing to range + spacing - view: 1000 + 10 - 300 = 710. A small
    // one depends on the clipping: centred it gets the single position (100 - 300) / 2 = -100,
    // clipped it may move from -190 to -10. Free clipping keeps just the spacing in view, from 10
    // - 300 = -290 to 100 - 10 = 90.
    const TLimitCase cases[] = {
        {rbcTopLeft, 100, 300, 10, -10, -10},
        {rbcClip, 100, 300, 10, -190, -10},
        {rbcCenter, 100, 300, 10, -100, -100},
        {rbcFree, 100, 300, 10, -290, 90},
        {rbcTopLeft, 1000, 300, 10, -10, 710},
        {rbcClip, 1000, 300, 10, -10, 710},
        {rbcCenter, 1000, 300, 10, -10, 710},
        {rbcFree, 1000, 300, 10, -290, 990},
        {rbcCenter, 101, 300, 0, -99, -99}, // the division truncates toward zero
        {rbcCenter, 280, 300, 10, -10, -10}, // the area with its margins just fits
        {rbcFree, 0, 300, 400, 100, 100},    // max raised to min
    };
    // Range and view are passed as arguments, so the box needs no size and is never shown.
    TRangeBox box;
    for (const TLimitCase& c : cases) {
        box.SetClipping(c.clipping);
        box.SetSpacing(c.spacing);
        int min = 0, max = 0;
        box.GetScrollLimits(c.range, c.view, min, max);
        EXPECT_EQ(min, c.min) << c.clipping << " " << c.range;
        EXPECT_EQ(max, c.max) << c.clipping << " " << c.range;
    }
}

TEST(RangeBox, RangeSizeIsNeverNegative)
{
    TRangeBox box;
    EXPECT_EQ(box.RangeSize(), QSize(100, 100));
    // The negative side becomes 0 and the other side is taken as given.
    box.SetRangeSize(QSize(-5, 20));
    EXPECT_EQ(box.RangeSize(), QSize(0, 20));
}

class TEvents : public QObject {
public:
    int scrolling = 0, scrolled = 0;
    // Presses, moves and releases share one list, so their order is checked along with their
    // coordinates.
    QList<QString> mouse;
    QObject* cancelSender = nullptr;
    int cancels = 0;
    TRect paintRect;
    void Scrolling(QObject*) { ++scrolling; }
    void Scrolled(QObject*) { ++scrolled; }
    void Down(QObject*, TMouseButton, TShiftState, int x, int y) { mouse << QStringLiteral("down %1,%2").arg(x).arg(y); }
    void Move(QObject*, TShiftState, int x, int y) { mouse << QStringLiteral("move %1,%2").arg(x).arg(y); }
    void Up(QObject*, TMouseButton, TShiftState, int x, int y) { mouse << QStringLiteral("up %1,%2").arg(x).arg(y); }
    void Cancel(QObject*, QObject* sender)
    {
        ++cancels;
        cancelSender = sender;
    }
    void Paint(QObject*, TCanvas& canvas, const TRect& rect)
    {
        paintRect = rect;
        canvas.Brush().Color = 0x0000FF;
        // Fixed in range coordinates, so its place in the view shows whether the canvas was
        // shifted by the scroll position.
        canvas.FillRect(TRect(0, 0, 10, 10)); // the area's top-left corner
    }
};

// A shown range box with a client area of exactly 300 x 200 and a range of 1000 x 1000.
class RangeBoxWidget : public testing::Test {
protected:
    // Every expected position depends on the exact view size, so the test stops here if the layout
    // gives another one.
    void SetUp() override
    {
        box.SetScrollBars(ssBoth);
        // Bars that have nothing to scroll stay visible but disabled. Hiding them would change the
        // view size when a test shrinks the range.
        box.SetOptions(rboDisableNoScrollHorz | rboDisableNoScrollVert);
        box.SetSpacing(10);
        box.SetRangeSize(QSize(1000, 1000));
        box.show();
        // The bars take their space from the box, so their thickness is added to the wanted view
        // size.
        const QSize bars(box.verticalScrollBar()->sizeHint().width(), box.horizontalScrollBar()->sizeHint().height());
        box.resize(QSize(300, 200) + bars);
        QApplication::processEvents();
        ASSERT_EQ(box.viewport()->size(), QSize(300, 200));
        box.SetOnScrolling(TNotifyEvent::Make<&TEvents::Scrolling>(&events));
        box.SetOnScrolled(TNotifyEvent::Make<&TEvents::Scrolled>(&events));
        box.SetOnMouseDown(TMouseEvent::Make<&TEvents::Down>(&events));
        box.SetOnMouseMove(TMouseMoveEvent::Make<&TEvents::Move>(&events));
        box.SetOnMouseUp(TMouseEvent::Make<&TEvents::Up>(&events));
        box.SetOnCancelMode(TRBCancelModeEvent::Make<&TEvents::Cancel>(&events));
        box.ScrollTo(QPoint(0, 0));
        // The move to the origin may already have called the handlers, so counting begins after
        // it.
        events.scrolling = events.scrolled = 0;
    }

    TRangeBox box;
    TEvents events;
};

TEST_F(RangeBoxWidget, BarsGetTheLimitsAndThePage)
{
    const QScrollBar* h = box.horizontalScrollBar();
    // Minimum -10, maximum 1009 and page 300: positions -10..710.
    EXPECT_EQ(h->minimum(), -10);
    EXPECT_EQ(h->maximum(), 710);
    EXPECT_EQ(h->pageStep(), 300);
    box.SetRangeSize(QSize(100, 100)); // fits: shown disabled, centred
    EXPECT_FALSE(h->isEnabled());
    EXPECT_TRUE(box.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn);
    // (100 - 300) / 2 across and (100 - 200) / 2 down.
    EXPECT_EQ(box.Position(), QPoint(-100, -50));
}

TEST_F(RangeBoxWidget, ScrollingToTheShownPositionFiresNothing)
{
    // The position is unchanged, so neither handler may run.
    box.ScrollTo(box.Position());
    EXPECT_EQ(events.scrolling, 0);
    box.ScrollTo(QPoint(50, 60));
    EXPECT_EQ(box.Position(), QPoint(50, 60));
    EXPECT_EQ(box.horizontalScrollBar()->value(), 50);
    EXPECT_EQ(box.verticalScrollBar()->value(), 60);
    EXPECT_EQ(events.scrolling, 1);
    EXPECT_EQ(events.scrolled, 1);
    box.ScrollTo(QPoint(5000, -5000)); // clamped
    // 1000 + 10 - 300 = 710 is the right limit, and the spacing of 10 gives the upper one.
    EXPECT_EQ(box.Position(), QPoint(710, -10));
}

TEST_F(RangeBoxWidget, PageDownScrollsOneViewHeightUpToTheLimit)
{
    QScrollBar* v = box.verticalScrollBar();
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(box.Position().y(), 200);
    // Five more pages would lead to 1200, but the vertical limit is 1000 + 10 - 200 = 810.
    for (int i = 0; i < 5; ++i) v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(box.Position().y(), 810);
    EXPECT_EQ(v->value(), 810);
    v->triggerAction(QAbstractSlider::SliderToMinimum); // position 0, not the minimum
    EXPECT_EQ(box.Position().y(), 0);
    v->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // One step up from 0 ends at the limit, so the margin above the range can still be reached.
    EXPECT_EQ(box.Position().y(), -10);
    box.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(box.Position(), QPoint(710, -10));
}

TEST_F(RangeBoxWidget, ArrowKeysScrollByTheirOptions)
{
    // A key moves the box by 12 pixels, and only if the option for its axis is set. The Ctrl
    // variant ignores the key without the modifier.
    struct {
        TRangeBoxOptions options;
        int key;
        Qt::KeyboardModifiers modifiers;
        QPoint moved;
    } const cases[] = {
        {rboKeysMoveVert, Qt::Key_Down, {}, {0, 12}},
        {rboKeysMoveVert, Qt::Key_Right, {}, {0, 0}},
        {rboKeysMoveHorz, Qt::Key_Right, {}, {12, 0}},
        {rboKeysMoveHorz, Qt::Key_Left, {}, {-12, 0}},
        {rboCtrlKeysMoveVert, Qt::Key_Up, {}, {0, 0}},
        {rboCtrlKeysMoveVert, Qt::Key_Up, Qt::ControlModifier, {0, -12}},
    };
    for (const auto& c : cases) {
        // This replaces the whole option set, so each row tests its option alone.
        box.SetOptions(c.options);
        // Far enough from every limit that a move of 12 is not cut short.
        box.ScrollTo(QPoint(100, 100));
        KeyPress(box.viewport(), c.key, c.modifiers);
        EXPECT_EQ(box.Position() - QPoint(100, 100), c.moved) << c.key;
    }
}

TEST_F(RangeBoxWidget, WheelScrolls26PixelsANotchKeepingFractions)
{
    // The second point is the angle delta, where 120 is one notch; the empty first one means there
    // is no pixel delta.
    auto wheel = [&](int delta) {
        const QPointF pos(10, 10);
        QWheelEvent event(pos, box.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box.viewport(), &event);
    };
    box.ScrollTo(QPoint(0, 100));
    wheel(-120);
    EXPECT_EQ(box.Position().y(), 126);
    // Twelve events of 10 make one notch, so 126 becomes 152. A single event is worth 26 * 10 /
    // 120, about 2.17 pixels; dropping the fraction each time would give 24 instead of 26.
    for (int i = 0; i < 12; ++i) wheel(-10);
    EXPECT_EQ(box.Position().y(), 152);
    wheel(120);
    EXPECT_EQ(box.Position().y(), 126);
}

TEST_F(RangeBoxWidget, OwnerGetsAreaCoordinates)
{
    box.ScrollTo(QPoint(100, 50));
    MousePress(box.viewport(), QPoint(5, 6));
    MouseMove(box.viewport(), QPoint(7, 8), Qt::LeftButton);
    MouseRelease(box.viewport(), QPoint(7, 8));
    // The view point (5, 6) plus the position (100, 50) gives (105, 56).
    EXPECT_EQ(events.mouse, QList<QString>({"down 105,56", "move 107,58", "up 107,58"}));
    EXPECT_EQ(box.ClientToRange(TRect(0, 0, 10, 10)), TRect(100, 50, 110, 60));
}

TEST_F(RangeBoxWidget, ShortDragIsAClickThatReachesTheOwnerAsReleaseOnly)
{
    box.SetOptions(rboLeftBtnMove);
    MousePress(box.viewport(), QPoint(20, 20));
    // One pixel is too short for a drag. The press and this move are held back while a drag is
    // still possible, so the owner hears of the release alone.
    MouseMove(box.viewport(), QPoint(21, 20), Qt::LeftButton);
    MouseRelease(box.viewport(), QPoint(21, 20));
    EXPECT_EQ(events.mouse, QList<QString>({QStringLiteral("up 21,20")}));
    EXPECT_FALSE(box.Panning());
}

TEST_F(RangeBoxWidget, DragPansWithHiddenPointerAndEndsOnRelease)
{
    // Created before the drag so that it records the cursor shapes the box asks for.
    TFakeUserInterface ui;
    box.SetOptions(rboLeftBtnMove);
    box.ScrollTo(QPoint(100, 100));
    const QPoint start = box.viewport()->mapToGlobal(QPoint(20, 20));
    // The real pointer is moved as well, because a pan follows QCursor::pos() and not the point in
    // the mouse event.
    QCursor::setPos(start);
    MousePress(box.viewport(), QPoint(20, 20));
    const int threshold = QApplication::startDragDistance();
    // Reaching the drag distance exactly is enough to start the pan.
    MouseMove(box.viewport(), QPoint(20 + threshold, 20), Qt::LeftButton);
    ASSERT_TRUE(box.Panning());
    EXPECT_EQ(ui.cursor, crNone);
    // Whether the pointer was put on the centre or is followed, moving it by (5, 7) scrolls back by as much.
    const QPoint before = QCursor::pos();
    QCursor::setPos(before + QPoint(5, 7));
    // The event says (30, 30), but the pointer's move by (5, 7) counts: 100 - 5 = 95 and 100 - 7 =
    // 93.
    MouseMove(box.viewport(), QPoint(30, 30), Qt::LeftButton);
    EXPECT_EQ(box.Position(), QPoint(95, 93));
    EXPECT_TRUE(events.mouse.isEmpty());
    MouseRelease(box.viewport(), QPoint(30, 30));
    EXPECT_FALSE(box.Panning());
    EXPECT_EQ(ui.cursor, crDefault);
    // The release that ends a pan is not passed to the owner.
    EXPECT_TRUE(events.mouse.isEmpty());
}

TEST_F(RangeBoxWidget, CancelModeEndsPanAndPendingDrag)
{
    TFakeUserInterface ui;
    box.SetOptions(rboLeftBtnMove | rboRightBtnMove);
    MousePress(box.viewport(), QPoint(20, 20), Qt::RightButton);
    QWidget other;
    // The handler is given the widget that caused the cancel, here one unrelated to the box.
    box.CancelMode(&other);
    EXPECT_EQ(events.cancels, 1);
    EXPECT_EQ(events.cancelSender, &other);
    // Had the press still been pending, this long move would have started a pan. It reaches the
    // owner as a plain move instead.
    MouseMove(box.viewport(), QPoint(60, 60), Qt::RightButton); // nothing pending any more
    EXPECT_FALSE(box.Panning());
    EXPECT_EQ(events.mouse, QList<QString>({QStringLiteral("move 60,60")}));

    MousePress(box.viewport(), QPoint(20, 20));
    MouseMove(box.viewport(), QPoint(40, 20), Qt::LeftButton);
    ASSERT_TRUE(box.Panning());
    box.CancelMode(&box);
    EXPECT_FALSE(box.Panning());
    EXPECT_EQ(ui.cursor, crDefault);
}

TEST_F(RangeBoxWidget, ResizeCenterKeepsTheViewCentre)
{
    box.SetOptions(rboResizeCenter | rboDisableNoScrollHorz | rboDisableNoScrollVert);
    box.ScrollTo(QPoint(300, 300));
    box.resize(box.size() + QSize(-100, 40));
    QApplication::processEvents();
    // Across, the centre is 300 + 150 = 450, and half the new width of 200 leaves 350. Down, it is
    // 300 + 100 = 400, and half the new height of 240 leaves 280.
    EXPECT_EQ(box.Position(), QPoint(350, 280));
}

TEST_F(RangeBoxWidget, PaintsInAreaCoordinatesThroughTheBuffer)
{
    box.SetOnPaint(TPBPaintEvent::Make<&TEvents::Paint>(&events));
    box.ScrollTo(QPoint(-10, -10));
    // Grabbing makes the box paint at once, so the handler has run when the next line reads its
    // rectangle.
    QImage image = box.viewport()->grab().toImage();
    EXPECT_EQ(events.paintRect, TRect(-10, -10, 290, 190));
    // At position -10, row 10 of the view is row 0 of the range. Ten empty pixels come first, then
    // the ten filled ones.
    EXPECT_EQ(Row(image, 10, 0x0000FF).substr(0, 22), "..........##########..");
    box.ScrollTo(QPoint(5, 5));
    image = box.viewport()->grab().toImage();
    // Scrolled to 5, half of the ten filled pixels lie left of the view.
    EXPECT_EQ(Row(image, 0, 0x0000FF).substr(0, 8), "#####...");
}

TEST_F(RangeBoxWidget, CaretFollowsFocusAndScrolling)
{
    // The test needs the box to accept the keyboard focus, since the caret is shown only while it
    // has it.
    box.SetTabStop(true);
    box.SetCaretRect(TRect(20, 30, 22, 45));
    EXPECT_FALSE(box.ShownCaret());
    box.activateWindow();
    box.setFocus();
    // Focus may arrive later through the event loop, and the remaining checks make no sense
    // without it.
    ASSERT_TRUE(WaitFor([&] { return box.hasFocus(); }));
    box.ScrollTo(QPoint(0, 0));
    ASSERT_TRUE(box.ShownCaret());
    // The caret is set by its edges but shown as a QRect with a size: 22 - 20 = 2 wide and 45 - 30
    // = 15 high.
    EXPECT_EQ(*box.ShownCaret(), QRect(20, 30, 2, 15));
    box.ScrollTo(QPoint(10, 10));
    EXPECT_EQ(*box.ShownCaret(), QRect(10, 20, 2, 15));
    box.clearFocus();
    EXPECT_FALSE(box.ShownCaret());
}

TEST_F(RangeBoxWidget, UnbufferedPaintingShowsTheSamePicture)
{
    box.SetOnPaint(TPBPaintEvent::Make<&TEvents::Paint>(&events));
    box.ScrollTo(QPoint(-10, -10));
    const QImage buffered = box.viewport()->grab().toImage();
    // Added to the current options so that the bars, and with them the view size, stay the same.
    box.SetOptions(box.Options() | rboNotBuffered);
    const QImage direct = box.viewport()->grab().toImage();
    // Row 12 of the view is row 2 of the range, which crosses the filled square.
    EXPECT_EQ(Row(direct, 12, 0x0000FF), Row(buffered, 12, 0x0000FF));
    EXPECT_EQ(events.paintRect, TRect(-10, -10, 290, 190));
}

class TPaintOrder : public QObject {
public:
    QStringList calls;
    QFont font;
    void PaintDC(QObject*, TCanvas&, const TRect&) { calls << QStringLiteral("dc"); }
    void Paint(QObject*, TCanvas& canvas, const TRect& rect)
    {
        calls << QStringLiteral("paint");
        // Copied while painting, since the canvas is only lent to the handler.
        font = canvas.Font().Font;
        // The rectangle is the full 185 x 105 of the box, so no border or scroll bar takes any
        // space.
        EXPECT_EQ(rect, TRect(0, 0, 185, 105));
    }
};

TEST(PlaceBox, PaintGoesToPaintDCThenPaintWithTheControlsFont)
{
    TPlaceBox box;
    EXPECT_EQ(box.size(), QSize(185, 105));
    EXPECT_FALSE(box.TabStop());
    QFont font = box.font();
    font.setPointSize(17);
    box.setFont(font);
    TPaintOrder order;
    box.SetOnPaintDC(TPBPaintDCEvent::Make<&TPaintOrder::PaintDC>(&order));
    box.SetOnPaint(TPBPaintEvent::Make<&TPaintOrder::Paint>(&order));
    // The picture is dropped; the call is there to make the box paint.
    box.viewport()->grab();
    EXPECT_EQ(order.calls, QStringList({"dc", "paint"}));
    EXPECT_EQ(order.font.pointSize(), 17);
}

// An owner that paints all it is asked to, in a colour of its own.
struct TFillAll {
    static constexpr TColor kColor = 0x00A05030;
    void Paint(QObject*, TCanvas& canvas, const TRect& rect)
    {
        canvas.Brush().Color = kColor;
        // Fills just the rectangle it was asked for, so a rectangle that is too small shows up as
        // pixels in another colour.
        canvas.FillRect(rect);
    }
};

// What the owner paints covers the whole client area, buffered or not, wherever it is
// scrolled to, on a plain screen and on screens scaled by 1.5 and 2.
TEST_F(RangeBoxWidget, EveryPixelIsPaintedOnScaledScreens)
{
    ScaledScreen::ExpectPassesAtEveryScale();
    TFillAll owner;
    box.SetOnPaint(TPBPaintEvent::Make<&TFillAll::Paint>(&owner));
    for (TRangeBoxOptions options : {TRangeBoxOptions(), TRangeBoxOptions(rboNotBuffered)}) {
        box.SetOptions(options | rboDisableNoScrollHorz | rboDisableNoScrollVert);
        // Odd numbers make the second position hard: at a scale of 1.5, 37 and 53 become 55.5 and
        // 79.5 device pixels, where rounding could leave a gap at an edge.
        for (QPoint position : {QPoint(0, 0), QPoint(37, 53)}) {
            box.ScrollTo(position);
            const QImage image = ScaledScreen::RenderOnUnpainted(*box.viewport());
            const QRgb owners = ColorToQColor(TFillAll::kColor).rgb();
            // Even one pixel that differs from the owner's colour fails the check.
            EXPECT_EQ(ScaledScreen::CountPixels(image, box.viewport()->rect(), [&](QRgb p) { return p != owners; }), 0)
                << "options " << int(options) << ", pixel ratio " << box.devicePixelRatioF();
        }
    }
}

class THintSeen : public QObject {
public:
    THintInfo seen;
    // Keeps a copy, because the info belongs to the caller and the test reads it after the call.
    void OnHint(QObject*, bool&, THintInfo& info) { seen = info; }
};

TEST_F(RangeBoxWidget, HintsSeeAreaCoordinates)
{
    THintSeen hint;
    box.SetOnShowHint(TBCHintEvent::Make<&THintSeen::OnHint>(&hint));
    box.ScrollTo(QPoint(100, 50));
    // The first point is relative to the view and the second is the same spot on the screen.
    box.ShowHintAt(QPoint(3, 4), box.viewport()->mapToGlobal(QPoint(3, 4)));
    EXPECT_EQ(hint.seen.CursorPos, QPoint(103, 54));
    // The whole 300 x 200 view moved by the position (100, 50), which puts its right and bottom
    // edges at 400 and 250.
    EXPECT_EQ(hint.seen.CursorRect, TRect(100, 50, 400, 250));
}

} // namespace
