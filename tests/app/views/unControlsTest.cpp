/*
 * Drives the horizontal scroll control by code, by slider actions and by mouse clicks, and checks
 * its geometry, its position and the changes it reports. Positions run from 0 to the start of the
 * last page, which depends on both the maximum and the control's width. The tests therefore set
 * the width first, then the maximum, then move.
 */
#include "unControls.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class HorizScrollTest : public testing::Test {
protected:
    // The handler reads the position back from the control, so the list holds the positions in
    // force when each event came. Calls that raise no event leave no entry.
    HorizScrollTest() { scroll.SetOnChange(TNotifyEvent::Make<&HorizScrollTest::Changed>(this)); }
    void Changed(QObject*) { changes.append(scroll.Position()); }

    THorizScroll scroll;
    QList<int> changes;
};

TEST_F(HorizScrollTest, IsABarTenPixelsShorterThanItsWindowAtTheBottom)
{
    EXPECT_EQ(scroll.width(), 185);
    EXPECT_EQ(scroll.height(), scroll.ScrollBar()->sizeHint().height() + THorizScroll::kNoseHeight);
    EXPECT_EQ(scroll.Max(), 1);
    scroll.resize(100, scroll.height());
    // Qt holds back the resize event of a widget that is not shown. It is sent by hand here, as
    // otherwise the bar would not be laid out for the new width.
    QResizeEvent resize(scroll.size(), QSize(185, scroll.height()));
    QApplication::sendEvent(&scroll, &resize);
    // bottom() is the last row inside the rectangle, hence the height less 1.
    EXPECT_EQ(scroll.ScrollBar()->geometry().bottom(), scroll.height() - 1);
    EXPECT_EQ(scroll.ScrollBar()->geometry().top(), THorizScroll::kNoseHeight);
}

TEST_F(HorizScrollTest, PositionsAreClampedToTheLastPage)
{
    scroll.resize(100, scroll.height());
    scroll.SetMax(299); // a page of 100 leaves positions 0..200
    EXPECT_TRUE(scroll.ScrollBar()->isEnabled());
    scroll.SetPosition(150);
    // Repeating a position raises no event. The next two are clamped, 1000 to 200 and -5 to 0,
    // which leaves three events for four calls.
    scroll.SetPosition(150);
    scroll.SetPosition(1000);
    scroll.SetPosition(-5);
    EXPECT_EQ(changes, (QList<int>{150, 200, 0}));
    scroll.SetPosition(200);
    scroll.SetMax(50); // everything fits: the bar goes back to 0, disabled, without an event
    EXPECT_EQ(scroll.Position(), 0);
    EXPECT_FALSE(scroll.ScrollBar()->isEnabled());
    EXPECT_EQ(changes, (QList<int>{150, 200, 0, 200}));
    scroll.SetMax(-7);
    EXPECT_EQ(scroll.Max(), 0);
}

TEST_F(HorizScrollTest, TheUserMovesByLinesOfTenPixels)
{
    scroll.resize(100, scroll.height());
    scroll.SetMax(299);
    scroll.ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    scroll.ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A line adds 10 and a page adds the control's width of 100, so 0 goes to 10 and then to 110.
    EXPECT_EQ(changes, (QList<int>{10, 110}));
}

// Right to left the columns keep their order: the button at the right end and a click right of
// the thumb reveal later columns, the one at the left end earlier ones.
TEST(HorizScroll, TheBarRunsLeftToRightInARightToLeftWindow)
{
    QWidget window;
    // The scroll control inherits this direction from its parent, as it sets none that the test
    // could see.
    window.setLayoutDirection(Qt::RightToLeft);
    auto* scroll = new THorizScroll(&window);
    scroll->resize(200, scroll->height());
    scroll->SetMax(999);
    window.show();
    QScrollBar* bar = scroll->ScrollBar();
    const int middle = bar->height() / 2;
    // Three pixels from the right edge is inside the button at that end.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, middle));
    EXPECT_EQ(scroll->Position(), THorizScroll::kLineStep);
    // With the position near the start, the thumb lies at the left and three quarters along is
    // right of it. How far such a click moves is left open; it only has to go further on.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 3 / 4, middle));
    const int later = scroll->Position();
    EXPECT_GT(later, THorizScroll::kLineStep);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(2, middle));
    EXPECT_EQ(scroll->Position(), later - THorizScroll::kLineStep);
}

} // namespace
