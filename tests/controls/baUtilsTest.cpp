/*
 * Compares what the base controls and their drawing helpers do with numbers and pixels worked out
 * beforehand: scroll ranges and codes, border edges, hints, opacity, buffered drawing and the XOR
 * frame. Drawing is checked by grabbing a control, or painting into a QImage, and reading pixels
 * next to the edges that matter. The tests have no common fixture, but the theme switch and the
 * tooltip are shared by the whole program, so a test that touches them puts them back.
 */
#include "baUtils.h"

#include "baThemes.h"
#include "cuSystemColors.h"

#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <gtest/gtest.h>

#include <climits>

namespace {

// Red, as TColor keeps red in the low byte; the pixels are compared with Qt::red.
constexpr TColor kRed = 0x0000FF;

// The first four fields go into SetScrollBarRange; the rest is the expected state of the Qt bar.
struct TRangeCase {
    int page, min, max;
    bool disableNoScroll;
    int qtMin, qtMax;
    bool shown, enabled;
};

TEST(ScrollBarRange, MapsMinMaxAndPageOntoTheBar)
{
    // In the first row 1009 - 300 + 1 gives 710, in the second 100 - 10 + 1 gives 91. Page 0 skips
    // the subtraction, so the maximum stays 100 and does not become 101. A page of 101 leaves 0,
    // which equals the minimum, so there is nothing to scroll.
    const TRangeCase cases[] = {
        {300, -10, 1009, false, -10, 710, true, true},  // last position Max - Page + 1
        {10, 0, 100, false, 0, 91, true, true},
        {0, 0, 100, false, 0, 100, true, true},         // no page: every position
        {101, 0, 100, false, 0, 0, false, false},       // everything fits: hidden
        {101, 0, 100, true, 0, 0, true, false},         // ... or shown disabled
        {0, 0, 0, false, 0, 0, false, false},
    };
    // One control runs through the cases in order, so each call must also overwrite the range,
    // policy and enabled state left by the one before.
    TBorderedControl control;
    control.resize(200, 200);
    control.show();
    for (const TRangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.min << ".." << c.max);
        SetScrollBarRange(&control, c.page, c.min, c.max, Qt::Vertical, c.disableNoScroll);
        const QScrollBar* bar = control.verticalScrollBar();
        EXPECT_EQ(bar->minimum(), c.qtMin);
        EXPECT_EQ(bar->maximum(), c.qtMax);
        EXPECT_EQ(bar->pageStep(), c.page);
        // Reads the policy and not the bar's visibility, so the check does not depend on a layout
        // pass.
        EXPECT_EQ(control.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.shown);
        EXPECT_EQ(bar->isEnabled(), c.enabled);
    }
}

TEST(ScrollBarRange, CodesGiveTheNewPositionUnclamped)
{
    TBorderedControl control;
    SetScrollBarRange(&control, 10, 0, 100, Qt::Horizontal, false);
    // Differs from the position 50 passed in below, to tell the two sources apart. SliderMove
    // answers with the bar's 42; the steps start from 50, such as 50 - 5 = 45 and 50 + 20 = 70.
    control.horizontalScrollBar()->setValue(42);
    struct {
        int code, expected;
    } const cases[] = {
        {QAbstractSlider::SliderSingleStepSub, 45},
        {QAbstractSlider::SliderSingleStepAdd, 55},
        {QAbstractSlider::SliderPageStepSub, 30},
        {QAbstractSlider::SliderPageStepAdd, 70},
        {QAbstractSlider::SliderMove, 42},
        {QAbstractSlider::SliderToMinimum, 0},
        {QAbstractSlider::SliderToMaximum, INT_MAX},
        {QAbstractSlider::SliderNoAction, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrollCodeToPos(&control, c.code, Qt::Horizontal, 50, 5, 20), c.expected) << c.code;
    // Adding a step at the top of the int range stays at INT_MAX, where plain signed addition
    // would overflow.
    EXPECT_EQ(ScrollCodeToPos(&control, QAbstractSlider::SliderSingleStepAdd, Qt::Horizontal, INT_MAX, 5, 20), INT_MAX);
}

// Records the bar actions and scrolls to what ScrollCodeToPos says, clamped.
class TScrollingControl : public TBorderedControl {
public:
    int position = 0;
    QList<int> codes;

protected:
    void ScrollMessage(Qt::Orientation bar, int code) override
    {
        codes << code;
        const QScrollBar* scrollBar = ScrollBar(bar);
        // The clamp is needed because ScrollCodeToPos may answer outside the range, as it does
        // with INT_MAX for SliderToMaximum.
        position = std::clamp(ScrollCodeToPos(this, code, bar, position, 1, 10), scrollBar->minimum(),
                              scrollBar->maximum());
        // Puts the thumb where the clamped position is, so that bar and control agree.
        SetScrollPos(bar, position);
    }
};

TEST(BorderedControl, BarActionsReachTheControlWhichPlacesTheThumb)
{
    TScrollingControl control;
    control.resize(100, 100);
    control.show();
    // Page 10 on 0..100 makes 91 the last position, which the jump to the maximum must end on.
    SetScrollBarRange(&control, 10, 0, 100, Qt::Vertical, false);
    QScrollBar* bar = control.verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(control.position, 10);
    EXPECT_EQ(bar->value(), 10);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(control.position, 91);
    EXPECT_EQ(bar->value(), 91);
    // One code per action: moving the thumb from within ScrollMessage does not send another
    // message.
    EXPECT_EQ(control.codes, QList<int>({QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderToMaximum}));
}

TEST(BorderedControl, BorderStyleSetsTheFrameWidth)
{
    TBorderedControl control;
    EXPECT_EQ(control.frameWidth(), 0);
    control.SetBorderStyle(bsSingle);
    EXPECT_EQ(control.frameWidth(), 2);
    SetThemesEnabled(false);
    control.SetBorderStyle(bsTheme);
    EXPECT_EQ(control.frameWidth(), 2); // the sunken edge while themes are off
    SetThemesEnabled(true);
    // Goes through bsNone so that bsTheme is a real change and the width is worked out again with
    // themes on.
    control.SetBorderStyle(bsNone);
    control.SetBorderStyle(bsTheme);
    // The themed width depends on the style in use, so only its presence is checked.
    EXPECT_GT(control.frameWidth(), 0);
}

TEST(BorderedControl, ClassicBorderIsTheSunkenEdge)
{
    SetThemesEnabled(false);
    TBorderedControl control;
    control.SetBorderStyle(bsSingle);
    control.resize(40, 30);
    const QImage image = control.grab().toImage();
    // Themes go back on before the checks; the image already holds the pixels drawn without them.
    SetThemesEnabled(true);
    // The outer ring is shadow at the top left and highlight at the bottom right, where (39, 29)
    // is the last pixel of 40 x 30. The dark shadow at (1, 1) belongs to the inner ring.
    EXPECT_EQ(image.pixelColor(0, 0), ColorToQColor(clBtnShadow));
    EXPECT_EQ(image.pixelColor(39, 29), ColorToQColor(clBtnHighlight));
    EXPECT_EQ(image.pixelColor(1, 1), ColorToQColor(cl3DDkShadow));
}

// The corner between two bars is filled where it is, at the bottom right, and the border
// stays whole.
TEST(BorderedControl, TheCornerBetweenTwoBarsLeavesTheBorderWhole)
{
    SetThemesEnabled(false);
    TBorderedControl control;
    control.SetBorderStyle(bsSingle);
    control.viewport()->setAutoFillBackground(true);
    control.viewport()->setPalette(QPalette(Qt::white));
    // Only two visible bars leave a corner between them, so both are forced on.
    control.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    control.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    control.resize(120, 90);
    control.show();
    const QImage image = control.grab().toImage();
    SetThemesEnabled(true);
    // Checks the start of the top and left edges, which a corner painted at the origin by mistake
    // would cover. The inner ring starts one pixel in, hence i + 1.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(image.pixelColor(i, 0), ColorToQColor(clBtnShadow)) << i;
        EXPECT_EQ(image.pixelColor(0, i), ColorToQColor(clBtnShadow)) << i;
        EXPECT_EQ(image.pixelColor(i + 1, 1), ColorToQColor(cl3DDkShadow)) << i;
    }
    // The corner lies below the vertical bar and to the right of the horizontal one, so its x
    // comes from the first and its y from the second, two pixels in from the edge.
    const QPoint corner(control.verticalScrollBar()->mapTo(&control, QPoint(2, 0)).x(),
                        control.horizontalScrollBar()->mapTo(&control, QPoint(0, 2)).y());
    EXPECT_EQ(image.pixelColor(corner), control.palette().color(QPalette::Window));
    EXPECT_EQ(image.pixelColor(119, 89), ColorToQColor(clBtnHighlight));
}

TEST(BorderedControl, InvalidateRectBeforeTheWindowExistsDoesNothing)
{
    TBorderedControl control;
    control.InvalidateRect(TRect(0, 0, 10, 10));
    // The call must not bring the native window into being as a side effect.
    EXPECT_FALSE(control.testAttribute(Qt::WA_WState_Created));
}

class THintRecorder : public QObject {
public:
    bool allow = true;
    THintInfo seen;
    void OnHint(QObject*, bool& canShow, THintInfo& info)
    {
        // Copied before the changes below, so seen holds what the control proposed.
        seen = info;
        canShow = allow;
        // Sets a text even when refusing, so the test can tell that a refused hint's text is not
        // used.
        info.HintStr = allow ? QStringLiteral("cell text") : QStringLiteral("refused text");
        info.CursorRect = TRect(0, 0, 20, 20);
    }
};

TEST(BorderedControl, HintsPassThroughOnShowHint)
{
    TBorderedControl control;
    control.resize(100, 100);
    control.setToolTip(QStringLiteral("control hint"));
    control.show();
    THintRecorder recorder;
    control.SetOnShowHint(TBCHintEvent::Make<&THintRecorder::OnHint>(&recorder));

    // The first point is in viewport coordinates, the second is the same spot on the screen.
    control.ShowHintAt(QPoint(5, 6), control.viewport()->mapToGlobal(QPoint(5, 6)));
    EXPECT_EQ(recorder.seen.CursorPos, QPoint(5, 6));
    EXPECT_EQ(recorder.seen.HintStr, QStringLiteral("control hint"));
    // Until the handler narrows it, the hint applies to the whole viewport.
    EXPECT_EQ(recorder.seen.CursorRect, TRect(control.viewport()->rect()));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("cell text"));

    recorder.allow = false;
    control.ShowHintAt(QPoint(5, 6), control.viewport()->mapToGlobal(QPoint(5, 6)));
    // Rules out only the refused text; what the tooltip may still show from the first call is left
    // open.
    EXPECT_NE(QToolTip::text(), QStringLiteral("refused text"));
    // Takes down the tooltip, which is shared by the application, before the next test.
    QToolTip::hideText();
}

class TNarrowHint : public QObject {
public:
    // Leaves canShow alone, so this hint appears only because the flag arrives as true.
    void OnHint(QObject*, bool&, THintInfo& info)
    {
        info.HintStr = QStringLiteral("a hint text long enough to need several lines");
        info.HintMaxWidth = 80;
    }
};

TEST(BorderedControl, HintsWiderThanTheirLimitAreBrokenIntoLines)
{
    TBorderedControl control;
    control.resize(100, 100);
    control.show();
    TNarrowHint narrow;
    control.SetOnShowHint(TBCHintEvent::Make<&TNarrowHint::OnHint>(&narrow));
    control.ShowHintAt(QPoint(1, 1), control.viewport()->mapToGlobal(QPoint(1, 1)));
    const QStringList lines = QToolTip::text().split(u'\n');
    // The text must come out as three lines or more, each no wider than 80 pixels in the tooltip's
    // font.
    EXPECT_GT(lines.size(), 2);
    for (const QString& line : lines) EXPECT_LE(QFontMetrics(QToolTip::font()).horizontalAdvance(line), 80);
    QToolTip::hideText();
}

TEST(BorderedControl, ToolTipEventOfTheViewportReachesTheHint)
{
    TBorderedControl control;
    control.resize(100, 100);
    control.show();
    THintRecorder recorder;
    control.SetOnShowHint(TBCHintEvent::Make<&THintRecorder::OnHint>(&recorder));
    // The event goes to the control and so carries the control's coordinates, while the handler
    // must see the point relative to the viewport, (7, 8) again.
    const QPoint inArea = control.viewport()->mapTo(&control, QPoint(7, 8));
    QHelpEvent help(QEvent::ToolTip, inArea, control.mapToGlobal(inArea));
    QApplication::sendEvent(&control, &help);
    EXPECT_EQ(recorder.seen.CursorPos, QPoint(7, 8));
    QToolTip::hideText();
}

TEST(TransparencyControl, OpaqueExactlyWhenNotTransparent)
{
    TTransparencyControl control;
    QWidget* client = control.viewport();
    EXPECT_TRUE(client->testAttribute(Qt::WA_OpaquePaintEvent));
    // Switches there, back and there again, so the opaque flag is seen both cleared and set.
    for (bool transparent : {true, false, true}) {
        control.SetTransparent(transparent);
        EXPECT_EQ(client->testAttribute(Qt::WA_OpaquePaintEvent), !transparent);
        // Qt's own background fill stays off in both states.
        EXPECT_FALSE(client->autoFillBackground());
    }
}

TEST(BufPainter, PaintsOnlyTheClipBoxAndCopiesOnce)
{
    QImage target(20, 10, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        TCanvas canvas(&target, QRegion(5, 0, 10, 10));
        // The buffer reaches the target in its destructor, so the block ends before the pixels are
        // checked. Declared after the canvas, it also goes first, while the canvas is still there
        // to be drawn on.
        TBufPainter buffer(canvas, TRect(0, 0, 20, 5));
        // QRegion takes a width and TRect a right edge: the region covers x 5 to 14, and cut with
        // the rectangle's five rows it becomes (5, 0, 15, 5).
        EXPECT_EQ(buffer.Rect(), TRect(5, 0, 15, 5));
        EXPECT_EQ(buffer.Canvas().ClipRect(), TRect(5, 0, 15, 5));
        buffer.Canvas().Brush().Color = kRed;
        buffer.Canvas().FillRect(TRect(0, 0, 20, 20)); // in the target's coordinates
        EXPECT_EQ(target.pixelColor(6, 1), QColor(Qt::white)); // not before the buffer goes
    }
    EXPECT_EQ(target.pixelColor(5, 0), QColor(Qt::red));
    // The last pixel inside; x 4, x 15 and row 5 below are the first ones outside on their sides.
    EXPECT_EQ(target.pixelColor(14, 4), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(4, 0), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(15, 0), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(6, 5), QColor(Qt::white));
}

TEST(BufPainter, ClipBoxOutsideTheRectangleCopiesNothing)
{
    QImage target(20, 10, QImage::Format_RGB32);
    target.fill(Qt::white);
    // QImage shares its data until one side is written to, so this copy keeps the white pixels.
    const QImage before = target;
    {
        TCanvas canvas(&target, QRegion(0, 0, 5, 5));
        TBufPainter buffer(canvas, TRect(10, 0, 20, 10));
        // The clip ends before x 5 and the rectangle starts at x 10, so they share nothing.
        // Drawing on the empty buffer must still work and leave the target alone.
        EXPECT_TRUE(buffer.Rect().IsEmpty());
        buffer.Canvas().Brush().Color = kRed;
        buffer.Canvas().FillRect(TRect(0, 0, 20, 10));
    }
    EXPECT_EQ(target, before);
}

TEST(Utils, FindOwnerFormWalksUpToTheWindow)
{
    QDialog form;
    QWidget frame(&form);
    QWidget inner(&frame);
    EXPECT_EQ(FindOwnerForm(&inner), &form);
    // A form is not its own owner, and an object without a parent has none either; both give null.
    EXPECT_EQ(FindOwnerForm(&form), nullptr);
    QObject loose;
    EXPECT_EQ(FindOwnerForm(&loose), nullptr);
}

TEST(Utils, XorFrameDrawnTwiceIsGone)
{
    TBorderedControl control;
    control.resize(30, 20);
    control.show();
    // Has the size of the viewport, so the frame runs along the outermost pixels, up to (29, 19).
    QImage image(control.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QImage before = image;
    {
        TCanvas canvas(&image);
        DrawXorFrame(&control, canvas);
    }
    EXPECT_NE(image.pixel(0, 0), before.pixel(0, 0));
    EXPECT_EQ(image.pixel(3, 0), before.pixel(3, 0)); // a dot's gap
    EXPECT_NE(image.pixel(29, 19), before.pixel(29, 19));
    {
        // XOR with the same dots a second time restores each pixel, since a ^ b ^ b is a. This
        // holds only if both calls place the dots alike.
        TCanvas canvas(&image);
        DrawXorFrame(&control, canvas);
    }
    EXPECT_EQ(image, before);
}

} // namespace
