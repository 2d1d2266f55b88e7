/*
 * Drives one THeadCtrl with mouse events, option changes and column changes, and checks both its
 * state and what it reports. The columns of a TSources give the header its buttons: with grouping
 * on, button 0 is the group G and buttons 1 to 3 are a, b and c. The header's callbacks append to
 * vectors, which the tests compare afterwards. Points come from the current buttons, so the same
 * index can mean another column after a rebuild. Options are global: a test that changes one sends
 * msgOptionsChanged, and the fixture resets them before and after.
 */
#include "unHeadCtrl.h"

#include "baThemes.h"
#include "fakeuserinterface.h"
#include "testinput.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"

#include <QImage>
#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace TestInput;

// A header over "G:a", "G:b" and "c", 100 pixels each, no choice boxes, recording what it
// reports.
class HeadCtrlTest : public testing::Test {
protected:
    HeadCtrlTest()
    {
        Options().ResetToDefault();
        // Without choice boxes the first column starts at x 0, so the right edges lie at 100, 200
        // and 300, which the tests use as plain numbers.
        Options().Main().UseChoice().SetValue(false);
        for (const char* caption : {"G:a", "G:b", "c"}) {
            TColumn* column = m_sources.Columns().AddNew(false);
            column->SetCaption(caption);
            column->SetWidth(100);
        }
        m_records = m_sources.AddSource("All", nullptr);
        // The width leaves 100 pixels free to the right of the last column, an empty spot for the
        // hint test. The height is only a start value, as the header sets its own from the
        // captions.
        m_header.resize(400, 10);
        m_header.SetRecords(m_records);
        m_header.SetOnSortClick(THeadSortClickEvent::Make<&HeadCtrlTest::SortClick>(this));
        m_header.SetOnColumnResize(THeadColumnResizeEvent::Make<&HeadCtrlTest::ColumnResize>(this));
        m_header.SetOnColumnResizeEnd(THeadColumnEvent::Make<&HeadCtrlTest::ColumnResizeEnd>(this));
        m_header.SetOnColumnAutoSize(THeadColumnEvent::Make<&HeadCtrlTest::AutoSize>(this));
        m_header.show();
        // The button last offered a hint is kept for the whole class, not per header, so one left
        // by an earlier test could suppress the first hint here.
        THeadCtrl::ResetHintButton();
    }
    ~HeadCtrlTest() override { Options().ResetToDefault(); }

    // Looks the column up by its present index: once a column is deleted, the ones after it answer
    // to lower numbers.
    TColumn* Column(int i) const { return m_sources.Columns()[i]; }
    // The middle of a button and the x of a column's right edge, on screen.
    QPoint Middle(int button) const
    {
        // Button coordinates are unscrolled, so the offset is taken off to get a point on the
        // widget. The y needs no such step.
        const THeadButton& b = m_header.Buttons().Items(button);
        return QPoint((b.ButtonLeft + b.ButtonRight) / 2 - m_header.HeadOffset(), (b.ButtonTop + b.ButtonBottom) / 2);
    }
    // Three pixels above the bottom lies in the row of the column buttons, below the group
    // caption, where the edge of a can be grabbed as well.
    int ColumnY() const { return m_header.height() - 3; }

    void SortClick(QObject*, TColumn* column, bool addKey) { sorts.push_back({column, addKey}); }
    void ColumnResize(QObject*, TColumn* column, int width) { resizes.push_back({column, width}); }
    void ColumnResizeEnd(QObject*, TColumn* column) { resizeEnds.push_back(column); }
    void AutoSize(QObject*, TColumn* column) { autoSizes.push_back(column); }

    TFakeUserInterface m_ui;
    TSources m_sources;
    TRecords* m_records;
    THeadCtrl m_header;
    std::vector<std::pair<TColumn*, bool>> sorts;
    std::vector<std::pair<TColumn*, int>> resizes;
    std::vector<TColumn*> resizeEnds;
    std::vector<TColumn*> autoSizes;
};

TEST_F(HeadCtrlTest, TheHeaderTakesTheHeightOfItsGroups)
{
    // The group caption and the captions below it are stacked, so the header must be higher than
    // two lines of text.
    const int line = QFontMetrics(m_header.font()).height();
    EXPECT_GT(m_header.height(), 2 * line);
    const int grouped = m_header.height();
    Options().Head().Grouped().SetValue(false);
    // Setting an option does not tell the header; this message makes it rebuild, and the new
    // height can be read right after the call.
    MsgSender().Send(&Options(), msgOptionsChanged);
    EXPECT_LT(m_header.height(), grouped);
    // The group button is gone, which leaves one button for each column instead of four.
    EXPECT_EQ(m_header.Buttons().Count(), 3);
}

TEST_F(HeadCtrlTest, TheHeightFollowsCaptionsAndWrapping)
{
    const int before = m_header.height();
    // A changed caption reaches the header by itself, without a message from the test.
    Column(2)->SetCaption("A caption long enough to need several lines in a hundred pixels");
    const int wrapped = m_header.height();
    EXPECT_GT(wrapped, before);
    Options().Head().WordWrap().SetValue(false);
    MsgSender().Send(&Options(), msgOptionsChanged);
    // Unwrapped, the long caption takes one line, so the two rows of the group set the height
    // again.
    EXPECT_EQ(m_header.height(), before);
    Column(2)->SetCaption("c");
    Options().Head().WordWrap().SetValue(true);
    MsgSender().Send(&Options(), msgOptionsChanged);
    EXPECT_EQ(m_header.height(), before);
}

TEST_F(HeadCtrlTest, AClickOnAColumnButtonSorts)
{
    MouseClick(&m_header, Middle(1));
    // Shift must be held in the press and the release alike to make it one shifted click, which is
    // reported with addKey true.
    MousePress(&m_header, Middle(3), Qt::LeftButton, Qt::ShiftModifier);
    MouseRelease(&m_header, Middle(3), Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(sorts.size(), 2u);
    EXPECT_EQ(sorts[0], std::make_pair(Column(0), false));
    EXPECT_EQ(sorts[1], std::make_pair(Column(2), true));
    EXPECT_EQ(m_header.PressedButton(), -1);
}

TEST_F(HeadCtrlTest, ClicksThatDoNotSort)
{
    // A group button; a press on one column released on another; a right click.
    MouseClick(&m_header, Middle(0));
    MousePress(&m_header, Middle(1));
    MouseRelease(&m_header, Middle(2));
    MouseClick(&m_header, Middle(3), Qt::RightButton);
    EXPECT_TRUE(sorts.empty());

    // A press held while the buttons are rebuilt: its index would name another column now.
    MousePress(&m_header, Middle(2));
    // Ungrouped, the buttons are a, b and c at 0 to 2. Index 2 was b at the press and is c at the
    // release, so a press kept by its index would sort c.
    Options().Head().Grouped().SetValue(false);
    MsgSender().Send(&Options(), msgOptionsChanged);
    MouseRelease(&m_header, Middle(2));
    EXPECT_TRUE(sorts.empty());
    Options().Head().Grouped().SetValue(true);
    MsgSender().Send(&Options(), msgOptionsChanged);

    // A list that may not be sorted neither sorts nor lights its buttons up.
    m_records->SetDenySort(true);
    MouseMove(&m_header, Middle(1));
    MouseClick(&m_header, Middle(1));
    EXPECT_TRUE(sorts.empty());
}

TEST_F(HeadCtrlTest, TheHotLookNeedsAListThatMaySort)
{
    // The theme switch is global, so it is turned on again at the end of the test.
    SetThemesEnabled(false);
    const auto render = [this] {
        QImage image(m_header.size(), QImage::Format_RGB32);
        m_header.render(&image);
        return image;
    };
    const QImage cold = render();
    m_header.SetHot(1);
    EXPECT_NE(render(), cold);
    // Button 1 was made hot and the test does not cool it, yet the picture must equal the cold one
    // as soon as sorting is denied.
    m_records->SetDenySort(true);
    EXPECT_EQ(render(), cold);
    SetThemesEnabled(true);
}

TEST_F(HeadCtrlTest, HoverLightsTheButtonUnderTheMouseUntilItLeaves)
{
    MouseMove(&m_header, Middle(2));
    EXPECT_EQ(m_header.HotButton(), 2);
    EXPECT_EQ(m_header.cursor().shape(), Qt::ArrowCursor);
    // One pixel left of the edge at 100 is within the tolerance, so the cursor announces a resize
    // although the mouse is still over a.
    MouseMove(&m_header, QPoint(99, ColumnY()));
    EXPECT_EQ(m_header.cursor().shape(), Qt::SplitHCursor);
    // While a column button is held, neither the hot button nor the cursor follow.
    MouseMove(&m_header, Middle(3));
    MousePress(&m_header, Middle(3));
    // A move has no button of its own, so the held left button is passed separately as the last
    // argument.
    Mouse(&m_header, QEvent::MouseMove, Qt::NoButton, Middle(1), Qt::LeftButton);
    EXPECT_EQ(m_header.HotButton(), 3);
    MouseRelease(&m_header, Middle(1));
    MouseLeave(&m_header);
    EXPECT_EQ(m_header.HotButton(), -1);
}

TEST_F(HeadCtrlTest, DraggingAnEdgeReportsEveryMoveAndItsEnd)
{
    const int y = ColumnY();
    // The press is two pixels short of the edge. The reported widths run from the column's left
    // side to the mouse, not from the press: x 120 gives 120, not 100 + 22.
    MousePress(&m_header, QPoint(98, y));
    EXPECT_EQ(m_header.ResizedColumn(), Column(0));
    EXPECT_EQ(m_ui.cursor, crHSplit);
    Mouse(&m_header, QEvent::MouseMove, Qt::NoButton, QPoint(120, y), Qt::LeftButton);
    Mouse(&m_header, QEvent::MouseMove, Qt::NoButton, QPoint(150, y), Qt::LeftButton);
    MouseRelease(&m_header, QPoint(150, y));
    const std::vector<std::pair<TColumn*, int>> expected = {{Column(0), 120}, {Column(0), 150}};
    EXPECT_EQ(resizes, expected);
    EXPECT_EQ(resizeEnds, std::vector<TColumn*>({Column(0)}));
    EXPECT_EQ(m_ui.cursor, crDefault);
    EXPECT_EQ(m_header.ResizedColumn(), nullptr);
    EXPECT_TRUE(sorts.empty());
}

TEST_F(HeadCtrlTest, TheLastColumnOfAGroupIsResizedFromTheGroupCaption)
{
    // The point is in the group caption. The edge at 200 belongs to b, the last column of G, and
    // runs up through it; the edge at 100 does not, so the second press starts no resize.
    MousePress(&m_header, QPoint(199, 3));
    EXPECT_EQ(m_header.ResizedColumn(), Column(1));
    MouseRelease(&m_header, QPoint(199, 3));
    MousePress(&m_header, QPoint(99, 3));
    EXPECT_EQ(m_header.ResizedColumn(), nullptr);
    MouseRelease(&m_header, QPoint(99, 3));
}

TEST_F(HeadCtrlTest, ADragEndsWithCancelModeOrWhenItsColumnsGo)
{
    const int y = ColumnY();
    MousePress(&m_header, QPoint(298, y));
    // Losing the window's activation in mid-drag ends it as a release would, and the column is
    // still named.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&m_header, &deactivate);
    EXPECT_EQ(resizeEnds, std::vector<TColumn*>({Column(2)}));
    EXPECT_EQ(m_header.ResizedColumn(), nullptr);

    MousePress(&m_header, QPoint(298, y));
    // Deleting a during the drag rebuilds the buttons and ends the drag with a null column. What
    // was Column(2) is Column(1) from here on, so the expected list names c by its new index.
    delete Column(0);
    EXPECT_EQ(resizeEnds, std::vector<TColumn*>({Column(1), nullptr}));
    EXPECT_EQ(m_header.ResizedColumn(), nullptr);
    EXPECT_EQ(m_header.Buttons().Count(), 3);
}

TEST_F(HeadCtrlTest, ADoubleClickOnAnEdgeSizesTheColumn)
{
    // One pixel right of the edge at 100 still counts as the edge of a, although the point is over
    // b. Neither click of this pair sorts.
    MouseDoubleClick(&m_header, QPoint(101, ColumnY()));
    MouseDoubleClick(&m_header, Middle(2));
    EXPECT_EQ(autoSizes, std::vector<TColumn*>({Column(0)}));
    // The first click of a double click on a button sorts; the second does not.
    EXPECT_EQ(sorts.size(), 1u);
}

TEST_F(HeadCtrlTest, TheOffsetScrollsWhatIsHit)
{
    m_header.SetOffset(150);
    MouseClick(&m_header, QPoint(10, ColumnY())); // unscrolled 160: b
    MousePress(&m_header, QPoint(49, ColumnY())); // unscrolled 199: b's edge
    EXPECT_EQ(m_header.ResizedColumn(), Column(1));
    Mouse(&m_header, QEvent::MouseMove, Qt::NoButton, QPoint(60, ColumnY()), Qt::LeftButton);
    MouseRelease(&m_header, QPoint(60, ColumnY()));
    ASSERT_EQ(sorts.size(), 1u);
    EXPECT_EQ(sorts[0].first, Column(1));
    // The mouse at 60 is 210 unscrolled, and b starts at 100, so its new width is 110.
    EXPECT_EQ(resizes.back(), std::make_pair(Column(1), 110));
}

TEST_F(HeadCtrlTest, HintsOfferEachButtonOnce)
{
    Column(2)->Properties().Description().SetValue("More");
    QString text;
    QRect rect;
    ASSERT_TRUE(m_header.HintAt(Middle(3), text, rect));
    EXPECT_EQ(text, "c\r\nMore");
    // The rectangle is that of the whole button; c is in no group, so it reaches from the top of
    // the header to the bottom.
    EXPECT_EQ(rect, QRect(200, 0, 100, m_header.height()));
    // The same button was offered just before, so it is refused until another button or an empty
    // spot comes between.
    EXPECT_FALSE(m_header.HintAt(Middle(3), text, rect));
    ASSERT_TRUE(m_header.HintAt(Middle(0), text, rect));
    EXPECT_EQ(text, "G");
    // No hint over an edge or with hints off; an empty spot forgets the button.
    EXPECT_FALSE(m_header.HintAt(QPoint(99, ColumnY()), text, rect));
    // Right of the last column the call succeeds with an empty text, so a true result does not
    // mean there is something to show.
    ASSERT_TRUE(m_header.HintAt(QPoint(350, 5), text, rect));
    EXPECT_TRUE(text.isEmpty());
    Options().Head().ShowHints().SetValue(false);
    EXPECT_FALSE(m_header.HintAt(Middle(3), text, rect));
}

} // namespace
