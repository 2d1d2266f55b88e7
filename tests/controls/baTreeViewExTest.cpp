/*
 * Drives a tree with check boxes through synthetic mouse, key and tooltip events and checks box
 * states, selection and the events it fires. The fixture shows a tree with three nodes and records
 * each check event together with the state the node had at that moment. Boxes are off at first, so
 * tests that need them call SetCheckboxes before anything else. Changes made by code are expected
 * to report no check event, while those made by mouse or keyboard report exactly one. Node lookup
 * and hint placement are tested without the fixture.
 */
#include "baTreeViewEx.h"

#include "baException.h"
#include "testinput.h"

#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace TestInput;

// The state is copied while the event runs; read after the test's clicks, it would show only the
// final state and not whether the event came before or after the change.
struct TCheckClick {
    QTreeWidgetItem* node;
    TTVCheckBoxState stateSeen; // the node's state when the event fired
};

class TreeViewExTest : public testing::Test {
protected:
    TreeViewExTest()
    {
        // Leaves free room below the three nodes, which the tests for clicks on empty space rely
        // on.
        m_tree.resize(240, 200);
        m_tree.SetOnClickCheck(TTVChangedEvent::Make<&TreeViewExTest::ClickCheck>(this));
        for (const char* text : {"Alpha", "Beta", "Gamma"}) m_nodes.push_back(m_tree.AddNode(QString::fromLatin1(text)));
        // The tree is shown and focused before any input, so that the nodes have real rectangles
        // to aim at and the key tests have a target.
        m_tree.show();
        m_tree.setFocus();
    }

    void ClickCheck(QObject* sender, QTreeWidgetItem* node)
    {
        // A null node is recorded as cbsNone, because NodeState throws for null and the exception
        // would hide the real failure.
        m_clicks.push_back({node, node ? m_tree.NodeState(node) : cbsNone});
    }

    QWidget* Viewport() { return m_tree.viewport(); }
    // Needs boxes to be on and this node's box to be visible; otherwise the rectangle is empty and
    // its centre hits no box.
    QPoint BoxCenter(int index) { return m_tree.CheckBoxRect(m_nodes[size_t(index)]).center(); }
    QPoint TextPoint(int index)
    {
        const QRect rect = m_tree.visualItemRect(m_nodes[size_t(index)]);
        // Measured from the right end of the item, which keeps the point well away from the box.
        return QPoint(rect.right() - 10, rect.center().y());
    }

    TTreeViewEx m_tree;
    std::vector<QTreeWidgetItem*> m_nodes;
    std::vector<TCheckClick> m_clicks;
};

// Nodes get a box whether they were there before the switch, are added later by AddNode, or arrive
// through Qt's own addTopLevelItem.
TEST_F(TreeViewExTest, BoxesFollowTheCheckboxesSwitch)
{
    EXPECT_EQ(m_tree.NodeState(m_nodes[0]), cbsNone);
    EXPECT_FALSE(m_tree.NodeChecked(m_nodes[0]));
    EXPECT_TRUE(m_tree.CheckBoxRect(m_nodes[0]).isEmpty());

    m_tree.SetCheckboxes(true);
    EXPECT_EQ(m_tree.NodeState(m_nodes[0]), cbsUnchecked);
    QTreeWidgetItem* added = m_tree.AddNode(QStringLiteral("Delta"));
    QTreeWidgetItem* child = new QTreeWidgetItem(QStringList{QStringLiteral("Child")});
    auto* withChild = new QTreeWidgetItem(QStringList{QStringLiteral("Parent")});
    // The child is attached before its parent enters the tree, so the tree has to go through the
    // whole inserted branch and not just the top item.
    withChild->addChild(child);
    m_tree.addTopLevelItem(withChild);
    EXPECT_EQ(m_tree.NodeState(added), cbsUnchecked);
    EXPECT_EQ(m_tree.NodeState(child), cbsUnchecked);
    // Qt sets this flag on new items by default. It must be cleared, or Qt's own check handling
    // would act on the box alongside the tree's.
    EXPECT_FALSE(child->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m_tree.CheckBoxRect(added).isEmpty());

    m_tree.SetNodeChecked(added, true);
    // Switching the boxes off also takes away the checked state, so a node checked a moment ago
    // reports neither a box nor a check.
    m_tree.SetCheckboxes(false);
    EXPECT_EQ(m_tree.NodeState(added), cbsNone);
    EXPECT_FALSE(m_tree.NodeChecked(added));
}

// A hidden box differs from no box: the state is cbsHidden, there is nothing to click, and the
// room for the box is still reserved.
TEST_F(TreeViewExTest, AHiddenBoxIsNotDrawnAndTheTextKeepsItsPlace)
{
    m_tree.SetCheckboxes(true);
    m_tree.SetNodeState(m_nodes[1], cbsHidden);
    EXPECT_EQ(m_tree.NodeState(m_nodes[1]), cbsHidden);
    EXPECT_FALSE(m_tree.NodeChecked(m_nodes[1]));
    EXPECT_TRUE(m_tree.CheckBoxRect(m_nodes[1]).isEmpty());
    EXPECT_EQ(m_tree.CheckedCount(), 0);
    // The hidden node is as wide as its boxed sibling with the same text.
    m_nodes[0]->setText(0, m_nodes[1]->text(0));
    const QModelIndex boxed = m_tree.model()->index(0, 0);
    const QModelIndex hidden = m_tree.model()->index(1, 0);
    // Equal widths with equal texts prove that the space of the hidden box is kept.
    EXPECT_EQ(m_tree.sizeHintForIndex(boxed).width(), m_tree.sizeHintForIndex(hidden).width());

    // Checking a node whose box is hidden brings the box back, already checked.
    m_tree.SetNodeChecked(m_nodes[1], true);
    EXPECT_EQ(m_tree.NodeState(m_nodes[1]), cbsChecked);
}

TEST_F(TreeViewExTest, BoldNodesAndCounting)
{
    m_tree.SetCheckboxes(true);
    // Nested below a top-level node, so the count of 4 is reached only if counting and
    // SetAllChecked descend into children.
    auto* child = new QTreeWidgetItem(m_nodes[2], QStringList{QStringLiteral("Child")});
    m_tree.SetNodeBold(m_nodes[1], true);
    EXPECT_TRUE(m_tree.NodeBold(m_nodes[1]));
    EXPECT_TRUE(m_nodes[1]->font(0).bold());
    EXPECT_FALSE(m_tree.NodeBold(m_nodes[0]));
    m_tree.SetNodeBold(m_nodes[1], false);
    EXPECT_FALSE(m_tree.NodeBold(m_nodes[1]));

    m_tree.SetAllChecked(true);
    EXPECT_EQ(m_tree.CheckedCount(), 4);
    EXPECT_TRUE(m_tree.NodeChecked(child));
    m_tree.SetAllChecked(false);
    EXPECT_EQ(m_tree.CheckedCount(), 0);
    // None of the calls above came from the user, so no check event may have been fired.
    EXPECT_TRUE(m_clicks.empty());
}

// Works without showing the tree, so lookup must not depend on layout. The addresses of a, b and c
// serve only as distinct keys.
TEST(TreeViewEx, FindsNodesByDataInANeverShownTreeAndRejectsForeignNodes)
{
    TTreeViewEx tree;
    int a = 0, b = 0, c = 0;
    QTreeWidgetItem* first = tree.AddNode(QStringLiteral("a"), &a);
    QTreeWidgetItem* child = tree.AddNode(QStringLiteral("b"), &b, first);
    tree.AddNode(QStringLiteral("b again"), &b);
    EXPECT_EQ(tree.FindNodeByData(&a), first);
    // Two nodes carry the same data. The child is found because it comes before the later
    // top-level node.
    EXPECT_EQ(tree.FindNodeByData(&b), child);
    EXPECT_EQ(tree.FindNodeByData(&c), nullptr);
    EXPECT_EQ(TTreeViewEx::NodeData(child), &b);

    TTreeViewEx other;
    QTreeWidgetItem* foreign = other.AddNode(QStringLiteral("x"));
    // A node of another tree, null and an item in no tree are all refused with an exception, for
    // reading as well as for changing.
    EXPECT_THROW(tree.NodeState(foreign), Exception);
    EXPECT_THROW(tree.SetNodeBold(foreign, true), Exception);
    EXPECT_THROW(tree.NodeChecked(nullptr), Exception);
    QTreeWidgetItem loose;
    EXPECT_THROW(tree.SetNodeChecked(&loose, true), Exception);
}

// The box reacts to the press and selects its node as well.
TEST_F(TreeViewExTest, ALeftPressOnTheBoxTogglesItAndReportsOnce)
{
    m_tree.SetCheckboxes(true);
    MouseClick(Viewport(), BoxCenter(1));
    ASSERT_EQ(m_clicks.size(), 1u);
    EXPECT_EQ(m_clicks[0].node, m_nodes[1]);
    EXPECT_EQ(m_clicks[0].stateSeen, cbsChecked); // reported after the box changed
    EXPECT_EQ(m_tree.Selected(), m_nodes[1]);

    // The second press of a double click neither toggles nor reports.
    MouseDoubleClick(Viewport(), BoxCenter(2));
    // A double click on a box adds a single report, and the box ends up checked; had the second
    // press counted too, it would be unchecked again.
    ASSERT_EQ(m_clicks.size(), 2u);
    EXPECT_EQ(m_clicks[1].node, m_nodes[2]);
    EXPECT_TRUE(m_tree.NodeChecked(m_nodes[2]));
}

TEST_F(TreeViewExTest, PressesThatAreNotALeftPressOnABoxOnlySelect)
{
    m_tree.SetCheckboxes(true);
    struct TCase {
        const char* name;
        int node;
        bool onBox;
        Qt::MouseButton button;
    };
    // Each row uses another node, so the selection has to move every time and cannot pass by
    // staying where the previous row left it.
    const TCase cases[] = {
        {"left on the text", 1, false, Qt::LeftButton},
        {"right on the box", 2, true, Qt::RightButton},
        {"middle on the box", 0, true, Qt::MiddleButton},
    };
    for (const TCase& c : cases) {
        const QPoint point = c.onBox ? BoxCenter(c.node) : TextPoint(c.node);
        MouseClick(Viewport(), point, c.button);
        EXPECT_EQ(m_tree.Selected(), m_nodes[size_t(c.node)]) << c.name;
        EXPECT_TRUE(m_clicks.empty()) << c.name;
        EXPECT_EQ(m_tree.CheckedCount(), 0) << c.name;
    }
}

TEST_F(TreeViewExTest, AClickNeverLeavesTheTreeWithoutASelection)
{
    MouseClick(Viewport(), TextPoint(0));
    ASSERT_EQ(m_tree.Selected(), m_nodes[0]);
    // In single selection Qt lets Ctrl+click deselect the current item; the tree must prevent
    // that.
    MousePress(Viewport(), TextPoint(0), Qt::LeftButton, Qt::ControlModifier);
    MouseRelease(Viewport(), TextPoint(0), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(m_tree.Selected(), m_nodes[0]);
    // A click below the nodes keeps the selection.
    MouseClick(Viewport(), QPoint(20, Viewport()->height() - 5));
    EXPECT_EQ(m_tree.Selected(), m_nodes[0]);
}

// Space works on the selected node, not on whichever has the focus, so without a selection it does
// nothing.
TEST_F(TreeViewExTest, SpaceTogglesTheSelectedNodesBoxAndReports)
{
    m_tree.SetCheckboxes(true);
    KeyClick(&m_tree, Qt::Key_Space);
    EXPECT_TRUE(m_clicks.empty()); // no node selected

    m_tree.SetSelected(m_nodes[2]);
    KeyClick(&m_tree, Qt::Key_Space);
    ASSERT_EQ(m_clicks.size(), 1u);
    EXPECT_EQ(m_clicks[0].node, m_nodes[2]);
    EXPECT_EQ(m_clicks[0].stateSeen, cbsChecked);
    // Ctrl+Space toggles just like Space: the box checked by the first key is cleared again.
    KeyClick(&m_tree, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(m_tree.NodeChecked(m_nodes[2]));
    EXPECT_EQ(m_tree.Selected(), m_nodes[2]); // Qt's Ctrl+Space would deselect
}

// Ctrl+T sets and Ctrl+U clears, neither toggles. Both are ignored until SetCheckByKeys is on.
TEST_F(TreeViewExTest, CtrlTAndCtrlUSetTheBoxOnlyWithCheckByKeysAndReportAChange)
{
    m_tree.SetCheckboxes(true);
    m_tree.SetSelected(m_nodes[0]);
    KeyClick(&m_tree, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(m_tree.NodeChecked(m_nodes[0]));
    EXPECT_TRUE(m_clicks.empty());

    m_tree.SetCheckByKeys(true);
    KeyClick(&m_tree, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(m_tree.NodeChecked(m_nodes[0]));
    KeyClick(&m_tree, Qt::Key_T, Qt::ControlModifier); // already checked: nothing to report
    // The second Ctrl+T found the box checked and changed nothing, so there is still only one
    // report.
    ASSERT_EQ(m_clicks.size(), 1u);
    EXPECT_EQ(m_clicks[0].stateSeen, cbsChecked);
    KeyClick(&m_tree, Qt::Key_U, Qt::ControlModifier);
    EXPECT_FALSE(m_tree.NodeChecked(m_nodes[0]));
    ASSERT_EQ(m_clicks.size(), 2u);
    EXPECT_EQ(m_clicks[1].stateSeen, cbsUnchecked);
}

TEST_F(TreeViewExTest, WithoutBoxesSpaceAndClicksReportNothing)
{
    m_tree.SetSelected(m_nodes[1]);
    KeyClick(&m_tree, Qt::Key_Space);
    MouseClick(Viewport(), TextPoint(2));
    EXPECT_TRUE(m_clicks.empty());
    EXPECT_EQ(m_tree.NodeState(m_nodes[1]), cbsNone);
}

TEST_F(TreeViewExTest, DoubleClickFiresOnlyOverANode)
{
    int doubleClicks = 0;
    // An event binds an object and one of its methods, so the counter is wrapped in a small struct
    // that points to the local variable.
    struct TCounter {
        int* count;
        void Count(QObject*) { ++*count; }
    } counter{&doubleClicks};
    m_tree.SetOnDblClick(TNotifyEvent::Make<&TCounter::Count>(&counter));
    // Five pixels above the bottom of the viewport lies below the last node.
    MouseDoubleClick(Viewport(), QPoint(20, Viewport()->height() - 5));
    EXPECT_EQ(doubleClicks, 0);
    MouseDoubleClick(Viewport(), TextPoint(1));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(m_tree.Selected(), m_nodes[1]);
}

TEST_F(TreeViewExTest, TheChangeEventFollowsTheSelection)
{
    std::vector<QTreeWidgetItem*> changes;
    struct TRecorder {
        std::vector<QTreeWidgetItem*>* changes;
        void Change(QObject*, QTreeWidgetItem* node) { changes->push_back(node); }
    } recorder{&changes};
    m_tree.SetOnChange(TTVChangedEvent::Make<&TRecorder::Change>(&recorder));
    MouseClick(Viewport(), TextPoint(1));
    m_tree.SetSelected(m_nodes[2]);
    // Unlike the check event, this one fires both for a click and for a selection made by code,
    // once for each new node.
    EXPECT_EQ(changes, (std::vector<QTreeWidgetItem*>{m_nodes[1], m_nodes[2]}));
}

// The tip sits 12 to the right of the node's left edge, 30 + 12 = 42, and a cursor height of 32
// below its top, 40 + 32 = 72. Its width is limited to 1920 / 2 = 960, and the node's own
// rectangle is passed on as the cursor area.
TEST(TreeViewExHint, SitsRightOfTheNodeOneCursorBelowItsTopAndHalfTheScreenWide)
{
    THintInfo info;
    PlaceInfoTip(info, QRect(30, 40, 100, 18), 32, 1920);
    EXPECT_EQ(info.HintPos, QPoint(42, 72));
    EXPECT_EQ(info.HintMaxWidth, 960);
    EXPECT_EQ(info.CursorRect.ToQRect(), QRect(30, 40, 100, 18));
}

TEST_F(TreeViewExTest, TheHintShowsTheTextTheOwnerGives)
{
    struct TTipper {
        // The text arrives holding the node's own caption, which the handler may extend or
        // replace.
        void InfoTip(QObject*, QTreeWidgetItem* node, QString& text) { text = QStringLiteral("Tip of ") + text; }
    } tipper;
    const QPoint point = m_tree.NodeDisplayRect(m_nodes[1]).center();
    // Sent straight to the viewport, so the test need not wait for Qt's hover delay.
    QHelpEvent none(QEvent::ToolTip, point, Viewport()->mapToGlobal(point));
    QApplication::sendEvent(Viewport(), &none);
    EXPECT_FALSE(QToolTip::isVisible()); // neither hints nor the event are on

    // Assigning the handler is enough to get tips; no separate switch for hints is set here.
    m_tree.SetOnInfoTip(TTVInfoTipEvent::Make<&TTipper::InfoTip>(&tipper));
    QHelpEvent help(QEvent::ToolTip, point, Viewport()->mapToGlobal(point));
    QApplication::sendEvent(Viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Tip of Beta"));

    // A long text breaks into lines at half the screen's width.
    m_nodes[1]->setText(0, QStringLiteral("word ").repeated(200));
    QHelpEvent longHelp(QEvent::ToolTip, point, Viewport()->mapToGlobal(point));
    QApplication::sendEvent(Viewport(), &longHelp);
    const QStringList lines = QToolTip::text().split(u'\n');
    // The caption is 1000 characters long, so it must be broken into several lines, each measured
    // in the tooltip's own font.
    EXPECT_GT(lines.size(), 2);
    const int halfScreen = m_tree.screen()->geometry().width() / 2;
    for (const QString& line : lines) EXPECT_LE(QFontMetrics(QToolTip::font()).horizontalAdvance(line), halfScreen);
    // The tooltip is shared by the whole application and would otherwise still be visible for a
    // later test.
    QToolTip::hideText();
}

} // namespace
