#include "unTabsCtrl.h"

#include <gtest/gtest.h>

namespace {

TEST(TabGeometryTest, NarrowCaptionsGetTheSmallestTab)
{
    const std::pair<int, int> cases[] = {{0, 66}, {40, 66}, {49, 66}, {50, 66}, {60, 76}, {200, 216}};
    for (const auto& [caption, tab] : cases) EXPECT_EQ(TabWidthFor(caption), tab) << caption;
}

TEST(TabGeometryTest, TabsFollowEachOtherLeavingOutHiddenOnes)
{
    // A strip 20 pixels high: slants of 9 pixels, the first tab 13 pixels from the left.
    const std::vector<int> widths = {66, 76, 100};
    struct TCase {
        std::vector<bool> hidden;
        int index;
        QRect rect;
    };
    const TCase cases[] = {
        {{false, false, false}, 0, QRect(13, 0, 66, 19)},
        {{false, false, false}, 1, QRect(88, 0, 76, 19)},
        {{false, false, false}, 2, QRect(173, 0, 100, 19)},
        {{true, false, false}, 1, QRect(13, 0, 76, 19)},
        {{true, false, false}, 2, QRect(98, 0, 100, 19)},
        {{false, true, false}, 2, QRect(88, 0, 100, 19)},
    };
    for (const TCase& c : cases) EXPECT_EQ(TabRectOf(widths, c.hidden, c.index, 20), c.rect) << c.index;
}

TEST(TabGeometryTest, TheTabUnderAPoint)
{
    const std::vector<int> widths = {66, 76, 100};
    const std::vector<bool> shown = {false, false, false};
    const std::vector<bool> firstHidden = {true, false, false};
    struct TCase {
        const std::vector<bool>* hidden;
        QPoint point;
        int stripWidth;
        int tab;
    };
    const TCase cases[] = {
        {&shown, {13, 0}, 400, 0},
        {&shown, {78, 18}, 400, 0},
        {&shown, {79, 5}, 400, -1},  // between the rectangles: a slant
        {&shown, {88, 5}, 400, 1},
        {&shown, {20, 19}, 400, -1}, // the strip's last row belongs to no tab
        {&shown, {5, 5}, 400, -1},
        {&firstHidden, {20, 5}, 400, 1}, // where the hidden tab was, the next one lies now
        {&firstHidden, {95, 5}, 400, -1},
        {&shown, {180, 5}, 400, 2},
        {&shown, {180, 5}, 201, 2},
        {&shown, {180, 5}, 200, -1}, // the grip square at the right end
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TabAtPoint(widths, *c.hidden, c.point, c.stripWidth, 20), c.tab) << c.point.x() << "," << c.point.y();
}

TEST(TabGeometryTest, ATabIsATrapezoidWiderAtTheTop)
{
    // Tab from x 10 to 40, 9 rows high: slants of 4 pixels.
    const TTabPixels pixels = TabPixels(QRect(10, 0, 30, 9));
    ASSERT_EQ(pixels.Fill.size(), 9u);
    EXPECT_EQ(pixels.Fill.front(), QRect(QPoint(5, 0), QPoint(43, 0)));
    EXPECT_EQ(pixels.Fill[4], QRect(QPoint(7, 4), QPoint(41, 4)));
    EXPECT_EQ(pixels.Fill.back(), QRect(QPoint(9, 8), QPoint(39, 8)));

    // The shadowed left slant runs from the top-left corner down to the bottom row.
    ASSERT_EQ(pixels.LeftSlant.size(), 9u);
    EXPECT_EQ(pixels.LeftSlant.front(), QPoint(5, 0));
    EXPECT_EQ(pixels.LeftSlant.back(), QPoint(9, 8));
    for (size_t i = 1; i < pixels.LeftSlant.size(); ++i) {
        EXPECT_EQ(pixels.LeftSlant[i].y(), pixels.LeftSlant[i - 1].y() + 1);
        EXPECT_GE(pixels.LeftSlant[i].x(), pixels.LeftSlant[i - 1].x());
    }

    // Black: the bottom row under the rectangle, then the right slant up to the top row, one
    // pixel right of the fill.
    const std::vector<QPoint>& black = pixels.BottomAndRight;
    ASSERT_EQ(black.size(), 30u + 8u);
    EXPECT_EQ(black.front(), QPoint(10, 8));
    EXPECT_EQ(black[29], QPoint(39, 8));
    EXPECT_EQ(black[30], QPoint(40, 7));
    EXPECT_EQ(black.back(), QPoint(44, 0));
}

} // namespace
