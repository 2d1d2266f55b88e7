#include "unGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GridGeometryTest, TheFirstPaneTakesItsShareOfTheHeight)
{
    struct TCase {
        double ratio;
        int clientHeight;
        int headerHeight;
        int height;
        double ratioAfter;
    };
    const TCase cases[] = {
        {0.5, 400, 30, 200, 0.5},
        {0, 400, 30, 200, 0.5},           // not set: one half
        {NAN, 400, 30, 200, 0.5},
        {0.25, 402, 30, 100, 0.25},       // 100.5 rounds to even
        {0.25, 406, 30, 102, 0.25},       // 101.5 rounds to even
        {0.01, 400, 30, 20, 0.01},        // at least the splitter's least size
        {0.99, 400, 30, 344, 0.99},       // leaves 20 below the header and the splitter
        {0.5, 60, 30, 4, 0.5},            // too small a grid: the upper limit wins
    };
    for (const TCase& c : cases) {
        double ratio = c.ratio;
        EXPECT_EQ(SectionPaneHeight(ratio, c.clientHeight, c.headerHeight), c.height) << c.ratio << " " << c.clientHeight;
        EXPECT_EQ(ratio, c.ratioAfter);
    }
}

TEST(GridGeometryTest, VisibleWidthAndTheScrollBar)
{
    EXPECT_EQ(GridVisibleWidth(606, slNone), 606);
    EXPECT_EQ(GridVisibleWidth(606, slBottom), 606);
    EXPECT_EQ(GridVisibleWidth(606, slRight), 300);
    EXPECT_EQ(GridVisibleWidth(607, slRight), 300);

    // The right third less the vertical bar, reaching 10 pixels above the strip.
    EXPECT_EQ(HorzScrollGeometry(600, 16, 26), QRect(400, -10, 184, 26));
    EXPECT_EQ(HorzScrollGeometry(100, 16, 26), QRect(66, -10, 18, 26));

    // Columns 1000 wide in a view of 600 with a bar 184 wide and a vertical bar of 16: the
    // positions 0..416 reach the last column's right edge beside the vertical bar.
    const int max = HorzScrollMax(1000, 184, 16, 600);
    EXPECT_EQ(max, 599);
    EXPECT_EQ(max - 184 + 1, 1000 + 16 - 600);
}

TEST(GridGeometryTest, SectionLayoutsShiftTheMainTabs)
{
    struct TCase {
        int source;
        TSectionLayout layout;
        bool inPane;
        int index;
    };
    const TCase cases[] = {
        {0, slNone, false, 0}, {1, slNone, false, 1}, {2, slNone, false, 2},
        {0, slBottom, true, 0}, {1, slBottom, false, 0}, {2, slBottom, false, 1},
        {0, slRight, true, 0}, {1, slRight, false, 0}, {2, slRight, false, 1},
    };
    for (const TCase& c : cases) {
        const TSourceTab tab = SourceTab(c.source, c.layout);
        EXPECT_EQ(tab.InPane, c.inPane) << c.source << " " << c.layout;
        EXPECT_EQ(tab.Index, c.index) << c.source << " " << c.layout;
    }
}

TEST(GridGeometryTest, PlacesOfThePartsInEachLayout)
{
    const QSize client(606, 400);
    const TGridPlaces none = GridPlaces(client, slNone, 30, 0);
    EXPECT_EQ(none.Header, QRect(0, 0, 606, 30));
    EXPECT_EQ(none.ClientPanel, QRect(0, 30, 606, 370));
    EXPECT_TRUE(none.FirstPane.isNull());

    const TGridPlaces bottom = GridPlaces(client, slBottom, 30, 150);
    EXPECT_EQ(bottom.Header, QRect(0, 0, 606, 30));
    EXPECT_EQ(bottom.FirstPane, QRect(0, 30, 606, 150));
    EXPECT_EQ(bottom.Gap, QRect(0, 180, 606, 6));
    EXPECT_EQ(bottom.ClientPanel, QRect(0, 186, 606, 214));
    // The first pane keeps its least height.
    EXPECT_EQ(GridPlaces(client, slBottom, 30, 4).FirstPane.height(), kPaneMinHeight);

    const TGridPlaces right = GridPlaces(client, slRight, 30, 300);
    EXPECT_EQ(right.FirstPane, QRect(0, 0, 300, 400));
    EXPECT_EQ(right.Header, QRect(0, 0, 300, 30)); // inside the pane
    EXPECT_EQ(right.Gap, QRect(300, 0, 6, 400));
    EXPECT_EQ(right.ClientPanel, QRect(306, 0, 300, 400));
}

} // namespace
