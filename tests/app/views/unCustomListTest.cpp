/*
 * Drives a scrolling row list through keys, wheel, mouse, touch, its scroll bar and messages, and
 * checks which record becomes current and which row ends up on top. A small subclass supplies the
 * row heights and notes what was measured and painted, so the expected numbers can be worked out
 * by hand. Tests typically fill the records, then show the list, which binds them once the window
 * has its size. The top row belongs to the list and the current row to the records.
 */
#include "unCustomList.h"

#include "testsupport.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecords.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QScrollBar>
#include <QScreen>
#include <QScrollEvent>
#include <QScrollPrepareEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A row list whose rows have the heights a function gives; it paints nothing but records
// the regions it was asked to paint.
class TFixedRowsList : public TCustomList {
public:
    std::function<int(int)> heights = [](int) { return 20; };
    // Stays at -1 until a height is asked for; tests reset it to see which rows one step measures.
    int highestMeasured = -1;
    QRegion painted;

    int GetRowHeight(int row) override
    {
        highestMeasured = std::max(highestMeasured, row);
        return heights(row);
    }
    void GetCellHint(int row, int x, QRect& rect, QString& hint) override
    {
        rect = QRect(0, RowTop(row), 50, GetRowHeight(row));
        hint = x < 50 ? QStringLiteral("row %1").arg(row) : QString();
    }
    // Asks for a hint as if the cursor stood at pos. The verdict in canShow is dropped: tests read
    // the outcome from the hint text.
    THintInfo HintAt(QPoint pos)
    {
        THintInfo info;
        info.CursorPos = pos;
        bool canShow = true;
        DoShowHint(canShow, info);
        return info;
    }
    void Bind(TRecords* records)
    {
        SetRecordsField(records);
        UpdateScrollBar(true);
    }

protected:
    int MinRowHeight() const override { return 20; }
    void Paint() override
    {
        // Regions are united until a test empties them, so several paint events add up to one
        // result.
        if (const QPaintEvent* event = CurrentEvent<QPaintEvent>()) painted += event->region();
    }
};

class CustomListTest : public testing::Test {
protected:
    CustomListTest() : records(columns)
    {
        Options().ResetToDefault();
        columns.EnsureRealColumns(1);
    }
    ~CustomListTest() override { Options().ResetToDefault(); }

    void Fill(int count)
    {
        records.BeginUpdate();
        for (int i = 0; i < count; ++i) records.Add(new TRecord(1));
        records.EndUpdate();
    }
    // A shown list with a client area of the given height.
    void Show(int height)
    {
        list.resize(200, height);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        ASSERT_EQ(list.viewport()->height(), height);
        list.Bind(&records);
    }
    void Key(int key) { QTest::keyClick(&list, Qt::Key(key)); }

    // The order matters: records is built on columns, and members are destroyed in reverse, so the
    // list goes while its records and columns still exist.
    TColumns columns;
    TRecords records;
    TFixedRowsList list;
};

TEST_F(CustomListTest, AnEmptyListShowsADisabledBarAndIgnoresKeys)
{
    Show(50);
    EXPECT_EQ(list.TopIndex(), 0);
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(list.verticalScrollBar()->isVisible());
    EXPECT_FALSE(list.verticalScrollBar()->isEnabled());
    for (int key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Home}) Key(key);
    EXPECT_EQ(records.ItemIndex(), -1);
}

TEST_F(CustomListTest, RowsAreMeasuredFromTheTopDownToTheBottomEdge)
{
    Fill(10);
    Show(50);
    // Rows 0 and 1 fill 40 of the 50 pixels and count as visible. Row 2 is cut by the edge and
    // does not count, though RowAt finds it at y 49.
    EXPECT_EQ(list.VisibleCount(), 2);
    EXPECT_EQ(list.RowAt(-1, false), -1);
    EXPECT_EQ(list.RowAt(0, false), 0);
    EXPECT_EQ(list.RowAt(49, false), 2);
    EXPECT_EQ(list.RowTop(2), 40);
    // The heights add up to 20, 40, 60 and the sum has then passed 50, so row 5 gets 60 and not
    // its full distance of 100.
    EXPECT_EQ(list.RowTop(5), 60); // stops once the height is reached
    // Past the end the rows are counted on beyond the bottom edge.
    EXPECT_EQ(list.RowAt(130, true), 6);
    EXPECT_EQ(list.RowAt(500, true), 10);
    EXPECT_EQ(list.RowAt(500, false), -1);
    // The bar: page VisibleCount + 1 over the range 0..10.
    EXPECT_EQ(list.verticalScrollBar()->pageStep(), 3);
    // A bar covers maximum + page positions, here 8 + 3 = 11 for 0 to 10. With row 8 on top, rows
    // 8 and 9 are wholly in view.
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 8);
    EXPECT_TRUE(list.verticalScrollBar()->isEnabled());
}

TEST_F(CustomListTest, KeysMoveTheCurrentRecordAndTheViewFollows)
{
    Fill(10);
    Show(50);
    records.SetItemIndex(0);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(records.ItemIndex(), 2);
    // Row 2 is cut by the bottom edge: the view scrolls until it ends above the edge.
    EXPECT_EQ(list.TopIndex(), 1);
    Key(Qt::Key_End);
    EXPECT_EQ(records.ItemIndex(), 9);
    // With row 7 on top, row 9 would span 40 to 60 and be cut at 50; with row 8 on top it ends at
    // 40.
    EXPECT_EQ(list.TopIndex(), 8);
    Key(Qt::Key_Down);
    EXPECT_EQ(records.ItemIndex(), 9);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(records.ItemIndex(), 7);
    EXPECT_EQ(list.TopIndex(), 7);
    Key(Qt::Key_Up);
    EXPECT_EQ(records.ItemIndex(), 6);
    EXPECT_EQ(list.TopIndex(), 6);
    Key(Qt::Key_Home);
    EXPECT_EQ(records.ItemIndex(), 0);
    EXPECT_EQ(list.TopIndex(), 0);
}

TEST_F(CustomListTest, ARowEndingExactlyAtTheBottomEdgeScrollsOneRowFurther)
{
    Fill(10);
    Show(60); // three rows of 20 end exactly at the edge
    records.SetItemIndex(0);
    records.SetItemIndex(3);
    // With row 1 on top, row 3 would end at 60, right on the edge, which does not count as inside.
    // With row 2 on top it ends at 40.
    EXPECT_EQ(list.TopIndex(), 2);
}

TEST_F(CustomListTest, TheLastRowsAreNeverScrolledPastMaxTop)
{
    Fill(6);
    list.heights = [](int) { return 30; };
    Show(70);
    // Two rows of 30 take 60 of the 70 pixels and a third would need 90, so the last top row is 6
    // - 2 = 4.
    EXPECT_EQ(list.MaxTop(), 4);
    list.SetTopIndex(100);
    EXPECT_EQ(list.TopIndex(), 4);
    list.SetTopIndex(-5);
    EXPECT_EQ(list.TopIndex(), 0);
}

TEST_F(CustomListTest, TheWheelMovesTheViewByFourRowsUpToMaxTop)
{
    Fill(10);
    Show(50);
    records.SetItemIndex(1);
    const auto wheel = [this](int delta) {
        QWheelEvent event(QPointF(10, 10), list.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &event);
    };
    wheel(-120);
    // One notch of 120 is four rows, so a row takes 30 units. The current record stays at 1
    // throughout.
    EXPECT_EQ(list.TopIndex(), 4);
    wheel(-120);
    EXPECT_EQ(list.TopIndex(), 8); // MaxTop
    wheel(-120);
    EXPECT_EQ(list.TopIndex(), 8);
    EXPECT_EQ(records.ItemIndex(), 1);
    // Fine-grained wheels add up: a quarter notch is one row.
    wheel(30);
    EXPECT_EQ(list.TopIndex(), 7);
    wheel(15);
    // 15 units are half a row; the remainder must be kept between events for the two halves to
    // make one.
    wheel(15);
    EXPECT_EQ(list.TopIndex(), 6);
}

TEST_F(CustomListTest, AShrunkListScrollsBackWithoutMeasuringTheLostRows)
{
    Fill(10);
    Show(50);
    list.SetTopIndex(8);
    records.BeginUpdate();
    while (records.Count() > 3) records.Delete(records.Count() - 1);
    // Reset after the deletions and before EndUpdate, which makes the list adjust, so that just
    // this adjustment is seen. Rows 1 and 2 take 40 of the 50 pixels, hence top row 1; measuring
    // row 3 or beyond would ask for a record that is gone.
    list.highestMeasured = -1;
    records.EndUpdate();
    EXPECT_EQ(list.TopIndex(), 1);
    EXPECT_EQ(list.highestMeasured, 2);
}

TEST_F(CustomListTest, AClickMakesTheRowCurrentAndBelowTheLastRowTheLastRecord)
{
    Fill(2);
    Show(100);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 25));
    EXPECT_EQ(records.ItemIndex(), 1);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(10, 5));
    EXPECT_EQ(records.ItemIndex(), 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 90));
    EXPECT_EQ(records.ItemIndex(), 1);
    EXPECT_FALSE(list.Dragging());
}

TEST_F(CustomListTest, DraggingAboveTheListScrollsUpOneRowPerTick)
{
    Fill(20);
    Show(50);
    list.SetTopIndex(5);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(records.ItemIndex(), 5);
    EXPECT_TRUE(list.Dragging());
    // The real cursor is put where the simulated move goes, since the timer ticks that follow
    // carry no mouse position of their own.
    QCursor::setPos(list.viewport()->mapToGlobal(QPoint(10, -30)));
    QTest::mouseMove(list.viewport(), QPoint(10, -30));
    EXPECT_EQ(records.ItemIndex(), 4);
    EXPECT_EQ(list.TopIndex(), 4);
    // Each tick moves one row. A loaded machine may deliver the ticks late (a late timer fires
    // once, never twice), so wait for them instead of counting them in a fixed time.
    QElapsedTimer clock;
    clock.start();
    for (int last = records.ItemIndex(); records.ItemIndex() > 0 && clock.elapsed() < 10000; last = records.ItemIndex()) {
        // Looking several times per interval is meant to keep two ticks from falling between two
        // looks, which would read as a jump of two rows.
        QTest::qWait(TCustomList::kDragInterval / 4);
        EXPECT_GE(records.ItemIndex(), last - 1);
        EXPECT_EQ(list.TopIndex(), records.ItemIndex());
    }
    EXPECT_EQ(records.ItemIndex(), 0);
    EXPECT_EQ(list.TopIndex(), 0);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(10, -30));
    EXPECT_FALSE(list.Dragging());
}

TEST_F(CustomListTest, DraggingBelowTheListSelectsTheRowUnderTheMouse)
{
    Fill(20);
    Show(50);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseMove(list.viewport(), QPoint(10, 85));
    // y 85 falls in row 4, from 80 to 100, below the edge at 50. Top row 3 makes it end at 40; top
    // row 2 would end it at 60.
    EXPECT_EQ(records.ItemIndex(), 4);
    EXPECT_EQ(list.TopIndex(), 3);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(10, 85));
}

TEST_F(CustomListTest, InvalidatingARowTakesThePixelAboveWithHorizontalLines)
{
    Fill(10);
    Show(100);
    QTest::qWait(20);
    for (bool lines : {true, false}) {
        Options().Flip().HorzLines().SetValue(lines);
        list.painted = QRegion();
        list.InvalidateRow(2);
        QTest::qWait(20);
        // Row 2 spans 40 to 60. With lines on, the line at the foot of row 1, y 39, is repainted
        // with it, which makes 21 pixels.
        EXPECT_EQ(list.painted.boundingRect(), QRect(0, lines ? 39 : 40, 200 - list.verticalScrollBar()->width(),
                                                     lines ? 21 : 20));
    }
}

TEST_F(CustomListTest, TheBarScrollsByRowsAndByPagesOfVisibleRows)
{
    Fill(10);
    Show(50);
    list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(list.TopIndex(), 1);
    list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The bar's page step is 3, yet paging moves by the two rows wholly visible, from 1 to 3, so
    // the row that was cut at the bottom comes to the top.
    EXPECT_EQ(list.TopIndex(), 3);
    EXPECT_EQ(list.verticalScrollBar()->value(), 3);
    list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(list.TopIndex(), 8);
    EXPECT_EQ(list.verticalScrollBar()->value(), 8);
}

TEST_F(CustomListTest, HintsAreOfferedOnlyWithTheOptionAndOverACell)
{
    Fill(3);
    Show(100);
    THintInfo info = list.HintAt(QPoint(10, 25));
    EXPECT_EQ(info.HintStr, QStringLiteral("row 1"));
    EXPECT_EQ(info.CursorRect, TRect(0, 20, 50, 40));
    EXPECT_EQ(info.HintPos, list.viewport()->mapToGlobal(QPoint(0, 20)));
    EXPECT_EQ(info.HintMaxWidth, list.screen()->geometry().width() / 4);
    EXPECT_EQ(list.HintAt(QPoint(60, 25)).HintStr, QString());
    EXPECT_EQ(list.HintAt(QPoint(10, 80)).HintStr, QString()); // below the last row
    Options().Flip().ShowHints().SetValue(false);
    EXPECT_EQ(list.HintAt(QPoint(10, 25)).HintStr, QString());
}

TEST_F(CustomListTest, TouchPanningMovesByWholeRows)
{
    Fill(20);
    Show(50);
    QScrollPrepareEvent prepare(QPointF(10, 10));
    QApplication::sendEvent(list.viewport(), &prepare);
    ASSERT_TRUE(prepare.isAccepted());
    const qreal start = prepare.contentPos().y();
    const auto pan = [&](qreal pixels) {
        QScrollEvent scroll(QPointF(0, start + pixels), QPointF(), QScrollEvent::ScrollUpdated);
        QApplication::sendEvent(list.viewport(), &scroll);
        return list.TopIndex();
    };
    EXPECT_EQ(pan(45), 2); // the five pixels left over wait for the next move
    EXPECT_EQ(pan(65), 3);
    // Positions are absolute within a pan. From 65 to 59 is 6 pixels back, more than the 5 left
    // over, so the view returns to row 2, as 59 / 20 gives.
    EXPECT_EQ(pan(59), 2);
    EXPECT_EQ(pan(0), 0);
    // Beyond the start the excess is dropped: turning back moves at once.
    EXPECT_EQ(pan(-100), 0);
    // From -100 to -80 is 20 pixels, one whole row; the 100 pixels pulled past the start need not
    // be undone first.
    EXPECT_EQ(pan(-80), 1);
}

TEST_F(CustomListTest, KeysTheListLeavesReachTheKeyPressHandler)
{
    struct TTyped {
        QString text;
        // The key comes by reference and the handler may clear it. x is noted before it is
        // cleared, so the text still holds it.
        void Typed(QObject*, QChar& key)
        {
            text += key;
            if (key == u'x') key = QChar();
        }
    } typed;
    Fill(3);
    Show(50);
    list.SetOnKeyPress(TKeyPressEvent::Make<&TTyped::Typed>(&typed));
    records.SetItemIndex(0);
    Key(Qt::Key_A);
    Key(Qt::Key_Down); // moves the current record, types nothing
    Key(Qt::Key_X);
    Key(Qt::Key_Space);
    EXPECT_EQ(typed.text, QStringLiteral("ax "));
    EXPECT_EQ(records.ItemIndex(), 1);
}

TEST_F(CustomListTest, TheListFollowsItsRecordsTheirMasterColumnsAndOptions)
{
    Fill(3);
    TRecords sub(columns, &records);
    sub.Add(records[0]);
    TRecords other(columns);
    list.resize(200, 100);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.Bind(&sub);
    // The first wait lets pending painting finish, so that what is collected afterwards is due to
    // the message. The sender matters as much as the code.
    const auto repaintedAfter = [&](const void* sender, int code) {
        QTest::qWait(10);
        list.painted = QRegion();
        MsgSender().Send(sender, code);
        QTest::qWait(10);
        return !list.painted.isEmpty();
    };
    EXPECT_TRUE(repaintedAfter(&records, msgRecordsEdited));
    EXPECT_TRUE(repaintedAfter(&records, msgMembershipChanged));
    EXPECT_TRUE(repaintedAfter(&columns, msgColumnChanged));
    EXPECT_TRUE(repaintedAfter(&sub, msgRecordsChanged));
    EXPECT_FALSE(repaintedAfter(&other, msgRecordsChanged));
    EXPECT_FALSE(repaintedAfter(&records, msgRecordsChanged)); // the master's own content is not shown

    const int lineHeight = list.LineHeight();
    TFontSpec font = Options().Flip().Font().Font();
    font.Size *= 2;
    Options().Flip().Font().SetFont(font);
    Options().Changed();
    EXPECT_GT(list.LineHeight(), lineHeight);
    list.Bind(nullptr); // sub goes first
}

} // namespace
