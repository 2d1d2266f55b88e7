/*
 * Checks the card designer in two layers. The first tests call the geometry functions directly,
 * with layouts in grid cells of 30 pixels: hit testing, the extent of the area, and dragged bounds
 * that are then limited. The form tests send mouse events to the viewport of a shown form and read
 * the outcome from the design it edits, along with the form's selection, cursor and area size. A
 * drag there needs a press, a move past the drag threshold and then further moves, in that order.
 */
#include "unCardDesignerFrm.h"

#include "appTestSupport.h"
#include "modalanswer.h"
#include "baSaper.h"
#include "testinput.h"
#include "unCardDesign.h"
#include "unColumns.h"
#include "unSources.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleHints>

#include <limits>

namespace {

using namespace TestInput;

// Positions and sizes are in grid cells, so Left 5 with Width 10 covers pixels 150 to 450. An item
// added later lies above the earlier ones, which the hit test relies on where two overlap.
TCardDesignItem* AddItem(TCardDesign& design, const QString& column, int left, int top, int width, int height,
                         bool singleLine = false)
{
    TCardDesignItem* item = design.AddItem();
    item->Column = column;
    item->Left = left;
    item->Top = top;
    item->Width = width;
    item->Height = height;
    item->SingleLine = singleLine;
    return item;
}

// An edge zone is 10 pixels deep: in the tall item x 9 and x 290 grab an edge, while 10 and 289
// move it. The right and bottom borders lie outside, so x 300 and y 120 hit nothing. At (200, 115)
// both items are under the point and the later one wins; being single-line, it has no bottom zone
// and is moved instead.
TEST(CardDesignerGeometry, TheTopmostItemGivesTheZoneOfItsEdgesAndSingleLineItemsKeepTheirHeight)
{
    TCardDesign design;
    TCardDesignItem* tall = AddItem(design, "Notes", 0, 0, 10, 4);          // 0..300 x 0..120
    TCardDesignItem* line = AddItem(design, "Name", 5, 3, 10, 1, true);     // 150..450 x 90..120
    struct TCase {
        int x, y;
        TCardDesignItem* item;
        TCardDesignZone zone;
    };
    const TCase cases[] = {
        {0, 0, tall, cdzLeftEdge},    {9, 50, tall, cdzLeftEdge},   {10, 50, tall, cdzMove},
        {290, 50, tall, cdzRightEdge}, {289, 50, tall, cdzMove},     {100, 110, tall, cdzBottomEdge},
        {100, 109, tall, cdzMove},     {200, 115, line, cdzMove},    {155, 115, line, cdzLeftEdge},
        {445, 95, line, cdzRightEdge}, {300, 50, nullptr, cdzMove}, {100, 120, nullptr, cdzMove},
    };
    for (const TCase& c : cases) {
        // Starts as a bogus non-null pointer, so the cases that expect no item pass only when the
        // function itself writes null.
        TCardDesignItem* item = reinterpret_cast<TCardDesignItem*>(1);
        EXPECT_EQ(CardHitTest(design, c.x, c.y, item), c.zone) << c.x << "," << c.y;
        EXPECT_EQ(item, c.item) << c.x << "," << c.y;
    }
}

// Width and height come from different items: A ends at column 16 and B at row 7, which gives 480
// + 180 by 210 + 50 pixels. An empty design still has the margin of 180 by 50.
TEST(CardDesignerGeometry, TheAreaReachesPastTheFurthestItemsAndRectanglesDoNotOverflow)
{
    TCardDesign design;
    EXPECT_EQ(CardDesignExtent(design), QSize(180, 50));
    AddItem(design, "A", 2, 1, 14, 1);
    AddItem(design, "B", 0, 5, 3, 2);
    EXPECT_EQ(CardDesignExtent(design), QSize(16 * 30 + 180, 7 * 30 + 50));

    // The largest int times 30 does not fit an int, so the rectangle is expected in 64 bits, while
    // the extent, a QSize of ints, stops at the largest int instead of wrapping round.
    TCardDesignItem* far = AddItem(design, "Far", std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 160, 24);
    const TRect r = CardItemRect(*far);
    EXPECT_EQ(r.Left, qint64(std::numeric_limits<int>::max()) * 30);
    EXPECT_EQ(r.Width(), 160 * 30);
    EXPECT_EQ(CardDesignExtent(design), QSize(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()));
}

TEST(CardDesignerGeometry, DragsFollowTheGridAndStayWithinTheLayoutsLimits)
{
    TCardDesignItem item;
    item.Left = 4;
    item.Top = 2;
    item.Width = 10;
    item.Height = 3;
    // Both points describe the start of the drag. Each case is computed from them and the
    // unchanged item, so the cases do not build on one another.
    const QPoint orig(4, 2);
    const QPoint down(200, 75); // inside the item, grid row 2
    struct TCase {
        const char* name;
        TCardDesignZone zone;
        int x, y;
        TCardItemBounds expected; // after the limits
    };
    const TCase cases[] = {
        {"right edge left past the left edge", cdzRightEdge, 60, 75, {4, 2, 3, 3}},
        {"right edge far right", cdzRightEdge, 10000, 75, {4, 2, 160, 3}},
        {"right edge to the nearest line", cdzRightEdge, 464, 75, {4, 2, 11, 3}},
        {"left edge beyond the area", cdzLeftEdge, -100, 75, {0, 2, 14, 3}},
        {"left edge to the nearest line", cdzLeftEdge, 44, 75, {1, 2, 13, 3}},
        {"bottom edge", cdzBottomEdge, 200, 200, {4, 2, 10, 5}},
        {"move half a cell down stays", cdzMove, 200, 89, {4, 2, 10, 3}},
        {"move into the next row", cdzMove, 200, 90, {4, 3, 10, 3}},
        {"move right to the next grid line", cdzMove, 225, 75, {5, 2, 10, 3}},
        {"move right short of it", cdzMove, 224, 75, {4, 2, 10, 3}},
        {"move beyond the top-left", cdzMove, -500, -500, {0, 0, 10, 3}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CardLimitBounds(CardDragBounds(c.zone, item, orig, down, c.x, c.y)), c.expected) << c.name;
}

// The height is kept from 1 to CardItemMaxHeight(): the maximum passes unchanged, one row more is
// cut back to it, and 0 becomes 1.
TEST(CardDesignerGeometry, TallArrangedItemsKeepTheirHeight)
{
    Options().Card().Lines().SetValue(Options().Card().Lines().Max());
    const TCardItemBounds tall{0, 0, 14, CardItemMaxHeight()};
    EXPECT_EQ(CardLimitBounds(tall), tall);
    EXPECT_EQ(CardLimitBounds({0, 0, 14, CardItemMaxHeight() + 1}).Height, CardItemMaxHeight());
    EXPECT_EQ(CardLimitBounds({0, 0, 14, 0}).Height, 1);
    // The options are shared between tests, so the raised line count would otherwise carry over to
    // the next ones.
    Options().ResetToDefault();
}

// The form is given pointers to the design and the columns, so both are declared before it and
// outlive it. The global object comes first and is destroyed last.
class CardDesignerFormTest : public TAppTest {
protected:
    CardDesignerFormTest() : m_global(MakeGlobal())
    {
        for (const char* caption : {"Name", "Town"}) m_sources.Columns().AddNew(false)->SetCaption(caption);
        // The multi-line editor gives this column an item that is not single-line, so the tests
        // have one whose bottom edge can be dragged.
        TColumn* notes = m_sources.Columns().AddNew(false);
        notes->SetCaption(QStringLiteral("Notes"));
        notes->SetEditor(ceMultilineText);
        m_design.SetUseCustomArrangement(true);
        m_form.Setup(&m_design, &m_sources.Columns());
        m_form.show();
    }

    // Mouse positions in the tests are relative to this viewport, which is the widget the events
    // are sent to.
    QWidget* Area() const { return m_form.RangeBox()->viewport(); }
    TCardDesignItem* Item(const char* column) const { return m_design.FindItem(QString::fromLatin1(column)); }

    std::unique_ptr<TGlobal> m_global;
    TTableSources m_sources;
    TCardDesign m_design;
    TCardDesignerForm m_form;
};

TEST_F(CardDesignerFormTest, ShowingArrangesTheColumnsAndTheAreaFitsThem)
{
    EXPECT_EQ(m_form.windowTitle(), "Card Designer");
    ASSERT_EQ(m_design.SubCount(), 3);
    EXPECT_TRUE(m_form.rb2()->isChecked());
    EXPECT_TRUE(m_form.RangeBox()->isVisible());
    EXPECT_TRUE(Item("Name")->SingleLine);
    EXPECT_FALSE(Item("Notes")->SingleLine);
    EXPECT_EQ(Item("Notes")->Top, 2);
    EXPECT_EQ(m_form.RangeBox()->RangeSize(), CardDesignExtent(m_design));

    m_form.rb1()->click();
    EXPECT_FALSE(m_form.RangeBox()->isVisible());
    EXPECT_FALSE(m_form.btReset()->isVisible());
}

TEST_F(CardDesignerFormTest, ADragPastTheThresholdResizesAndSmallMovesDoNothing)
{
    TCardDesignItem* name = Item("Name"); // 0..420 x 0..30
    const int threshold = QGuiApplication::styleHints()->startDragDistance();
    MousePress(Area(), QPoint(415, 15));
    EXPECT_EQ(m_form.SelectedItem(), name);
    EXPECT_EQ(m_form.SelectedZone(), cdzRightEdge);
    MouseMove(Area(), QPoint(415 + threshold - 1, 15), Qt::LeftButton);
    EXPECT_FALSE(m_form.ItemDragging());
    EXPECT_EQ(name->Width, 14);
    MouseMove(Area(), QPoint(415 + threshold, 15), Qt::LeftButton);
    EXPECT_TRUE(m_form.ItemDragging());
    EXPECT_EQ(m_ui.cursor, crSizeWE);
    MouseMove(Area(), QPoint(600, 15), Qt::LeftButton);
    EXPECT_EQ(name->Width, 20);
    EXPECT_EQ(m_form.RangeBox()->RangeSize().width(), 20 * 30 + 180);
    MouseRelease(Area(), QPoint(600, 15));
    EXPECT_FALSE(m_form.ItemDragging());
    EXPECT_EQ(m_ui.cursor, crDefault);
}

// The area grows with the items as they move; a drag keeps its item on the area that showed
// when it began, so that a field cannot run off far beyond what the user sees.
TEST_F(CardDesignerFormTest, ADraggedItemStaysOnTheArea)
{
    TCardDesignItem* town = Item("Town");
    // The larger of content and viewport, read before the press because the range follows the
    // items during the drag.
    const QSize area = m_form.RangeBox()->RangeSize().expandedTo(Area()->size());
    MousePress(Area(), QPoint(100, 45));
    MouseMove(Area(), QPoint(100, 100), Qt::LeftButton); // starts the drag
    MouseMove(Area(), QPoint(100000, 100000), Qt::LeftButton);
    // The division drops any part of a cell, so the item's far edges stop at the last whole grid
    // line on the area.
    EXPECT_EQ(town->Left + town->Width, area.width() / kCardCellSize);
    EXPECT_EQ(town->Top + town->Height, area.height() / kCardCellSize);
    EXPECT_EQ(town->Width, 14);
    MouseMove(Area(), QPoint(-100000, -100000), Qt::LeftButton);
    EXPECT_EQ(QPoint(town->Left, town->Top), QPoint(0, 0));
    MouseRelease(Area(), QPoint(-100000, -100000));

    // Its right edge stops at the area's edge too; the left one stays.
    TCardDesignItem* notes = Item("Notes");
    const int left = notes->Left;
    // A point in the item's first row is clear of the bottom zone of the taller Notes, so the
    // press takes the right edge.
    const int y = notes->Top * kCardCellSize + 15;
    // Measured again, since moving Town may have changed the range.
    const QSize now = m_form.RangeBox()->RangeSize().expandedTo(Area()->size());
    MousePress(Area(), QPoint(int(CardItemRect(*notes).Right) - 5, y));
    ASSERT_EQ(m_form.SelectedZone(), cdzRightEdge);
    MouseMove(Area(), QPoint(int(CardItemRect(*notes).Right) + 40, y), Qt::LeftButton);
    MouseMove(Area(), QPoint(100000, y), Qt::LeftButton);
    EXPECT_EQ(notes->Left, left);
    EXPECT_EQ(notes->Left + notes->Width, now.width() / kCardCellSize);
    MouseRelease(Area(), QPoint(100000, y));
}

// The mouse moves with no button down. Qt sets WA_SetCursor while a widget has a cursor of its
// own; over the empty area it must be off, and the shape is then not compared, because cursor()
// would give an inherited one.
TEST_F(CardDesignerFormTest, TheCursorTellsWhatAPressWouldGrab)
{
    struct TCase {
        QPoint at;
        Qt::CursorShape shape;
        bool overridden;
    };
    const TCase cases[] = {
        {{5, 15}, Qt::SizeHorCursor, true},
        {{100, 25}, Qt::SizeAllCursor, true},    // the bottom of a single-line item moves it
        {{100, 205}, Qt::SizeVerCursor, true},   // the bottom of the multi-line item
        {{500, 15}, Qt::ArrowCursor, false},
    };
    for (const TCase& c : cases) {
        MouseMove(Area(), c.at);
        EXPECT_EQ(Area()->testAttribute(Qt::WA_SetCursor), c.overridden) << c.at.x() << "," << c.at.y();
        if (c.overridden) {
            EXPECT_EQ(Area()->cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
        }
    }
}

// The press at y 45 is in row 1 and y 200 is in row 6, so Town goes down five rows, from 1 to 6.
TEST_F(CardDesignerFormTest, ResetStartsFromTheDefaultArrangementAndCancelModeEndsADrag)
{
    TCardDesignItem* town = Item("Town");
    MousePress(Area(), QPoint(100, 45));
    MouseMove(Area(), QPoint(100, 100), Qt::LeftButton); // starts the drag
    MouseMove(Area(), QPoint(100, 200), Qt::LeftButton);
    EXPECT_EQ(town->Top, 6);
    // Ends the drag with no mouse release, so the dragging state and the cursor have to be put
    // back on this path too.
    m_form.RangeBox()->CancelMode(nullptr);
    EXPECT_FALSE(m_form.ItemDragging());
    EXPECT_EQ(m_ui.cursor, crDefault);

    m_form.btReset()->click();
    EXPECT_EQ(m_form.SelectedItem(), nullptr);
    // Fetched by name again, so the check does not depend on the reset keeping the object behind
    // town.
    EXPECT_EQ(Item("Town")->Top, 1);
    EXPECT_EQ(m_form.RangeBox()->RangeSize(), CardDesignExtent(m_design));
}

// Cancelling drops the choice but not the items: after the first run the flag is off while the
// design holds three items. The second run uses the same design and ends with bt1, which sets the
// flag.
TEST_F(CardDesignerFormTest, OnlyOkSetsTheArrangementChosen)
{
    TCardDesign design;
    // Prepared before the call, because ExecuteCardDesigner returns only once the dialog is
    // closed.
    TModalAnswer answer1([](QWidget* modal) {
        static_cast<TCardDesignerForm&>(*modal).rb2()->click();
        static_cast<TCardDesignerForm&>(*modal).bt2()->click();
    });
    EXPECT_FALSE(ExecuteCardDesigner(design, m_sources.Columns()));
    EXPECT_FALSE(design.UseCustomArrangement());
    EXPECT_EQ(design.SubCount(), 3); // the items were arranged in place
    TModalAnswer answer2([](QWidget* modal) {
        static_cast<TCardDesignerForm&>(*modal).rb2()->click();
        static_cast<TCardDesignerForm&>(*modal).bt1()->click();
    });
    EXPECT_TRUE(ExecuteCardDesigner(design, m_sources.Columns()));
    EXPECT_TRUE(design.UseCustomArrangement());
}

} // namespace
