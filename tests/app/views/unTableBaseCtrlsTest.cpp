/*
 * Checks two tree views that mirror lists: TSourcesView over the record lists of a TTableSources,
 * and TColumnsView over a TColumns. The tests change the lists and then read the nodes back, which
 * shows whether a change reached the view without the test telling it. In the column view, boxes
 * go the other way too: ticking a box alters just the view until ApplyChecks writes the flags to
 * the columns and one bus message refreshes other views in the same mode. Each fixture resets the
 * shared test environment before it fills its lists.
 */
#include "unTableBaseCtrls.h"

#include "testinput.h"
#include "testsupport.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace TestInput;

// Reads the first text of the top-level nodes in their order, so one comparison covers the number,
// order and captions of the nodes.
QStringList NodeTexts(const QTreeWidget& tree)
{
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) texts << tree.topLevelItem(i)->text(0);
    return texts;
}

// ---- TSourcesView ----

class SourcesViewTest : public testing::Test {
protected:
    SourcesViewTest()
    {
        ResetTestEnvironment();
        TRecords& all = m_sources.All();
        for (int i = 0; i < 3; ++i) all.Add(std::make_unique<TRecord>(1));
        // The second record is put in a second list as well, so the captions must count 3 for one
        // list and 1 for the other.
        m_sources.Chosen().Add(all[1]);
        m_view.SetSources(&m_sources);
    }

    // Joins the texts of the bold nodes. Two bold nodes would give a joined text, so comparing
    // with one caption also proves that no other node is bold.
    QString BoldText() const
    {
        QString bold;
        for (int i = 0; i < m_view.topLevelItemCount(); ++i)
            if (m_view.NodeBold(m_view.topLevelItem(i))) bold += m_view.topLevelItem(i)->text(0);
        return bold;
    }

    // The view is declared after the lists it shows, so it is destroyed before them. The same
    // holds for the column fixture.
    TTableSources m_sources;
    TSourcesView m_view;
};

TEST_F(SourcesViewTest, ShowsTheVisibleListsWithTheCurrentOneSelectedAndBold)
{
    // The empty list is shown without a count, while the filled ones have theirs after a colon.
    EXPECT_EQ(NodeTexts(m_view), (QStringList{"All: 3", "Search Results", "Chosen: 1"}));
    EXPECT_EQ(m_view.SelectedSource(), &m_sources.All());
    EXPECT_EQ(BoldText(), "All: 3");

    m_sources.SetCurrent(TTableSources::siChosen);
    // After the current list is switched, the view is brought up to date by hand; hiding a list,
    // in the next test, needs no such call.
    m_view.Rebuild();
    EXPECT_EQ(m_view.SelectedSource(), &m_sources.Chosen());
    EXPECT_EQ(BoldText(), "Chosen: 1");
}

TEST_F(SourcesViewTest, HidingAListRemovesItsNodeAndTheBoldNodeFollowsTheCurrentList)
{
    // Two views share the lists, so hiding one list has to reach both of them and not just the
    // view that was there first.
    TSourcesView second;
    second.SetSources(&m_sources);
    m_sources.SetCurrent(TTableSources::siChosen);
    m_sources.SetVisible(TTableSources::siChosen, false); // the next visible list becomes current
    for (const TSourcesView* view : {&m_view, &second}) {
        EXPECT_EQ(NodeTexts(*view), (QStringList{"All: 3", "Search Results"}));
        EXPECT_EQ(view->SelectedSource(), m_sources.CurrentRecords());
    }
    EXPECT_EQ(BoldText(), m_view.Selected()->text(0));

    // A view may be detached from its lists: it drops its nodes and reports no selected list.
    m_view.SetSources(nullptr);
    EXPECT_EQ(m_view.topLevelItemCount(), 0);
    EXPECT_EQ(m_view.SelectedSource(), nullptr);
}

// ---- TColumnsView ----

// Counts the column list's messages on the bus.
class TColumnMessages {
public:
    // Listens from construction to destruction, so messages sent before it is made are not
    // counted. The columns must outlive it.
    explicit TColumnMessages(const TColumns& columns) : m_columns(&columns)
    {
        MsgSender().AddListener(TMsgListener::Make<&TColumnMessages::Handle>(this));
    }
    // The listener is built anew from the same object and method, which is enough for the bus to
    // find the one added above.
    ~TColumnMessages() { MsgSender().RemoveListener(TMsgListener::Make<&TColumnMessages::Handle>(this)); }

    std::vector<int> codes;

private:
    void Handle(const void* sender, int code, int, NativeInt)
    {
        // The bus is shared, so messages of other senders are dropped; codes keep the order in
        // which they came.
        if (sender == m_columns) codes.push_back(code);
    }
    const TColumns* m_columns;
};

class ColumnsViewTest : public testing::Test {
protected:
    ColumnsViewTest()
    {
        ResetTestEnvironment();
        for (const char* caption : {"Name", "Town", "Phone"}) m_columns.AddNew(false)->SetCaption(QString::fromLatin1(caption));
        // One column starts with its flag off, so boxes that follow ToExport read true, false,
        // true and cannot be mistaken for a default.
        m_columns[1]->SetToExport(false);
        m_view.resize(200, 200);
        // The handlers are set before the columns are given, so the change caused by the first
        // filling is recorded too.
        m_view.SetOnClickCheck(TTVChangedEvent::Make<&ColumnsViewTest::ClickCheck>(this));
        m_view.SetOnChange(TTVChangedEvent::Make<&ColumnsViewTest::Change>(this));
        m_view.SetColumns(&m_columns);
    }

    void ClickCheck(QObject*, QTreeWidgetItem* node) { m_clicks.push_back(node); }
    void Change(QObject*, QTreeWidgetItem* node) { m_changes.push_back(node); }
    // The boxes from top to bottom, read from the nodes and not from the columns, so the two can
    // be compared while they differ.
    QList<bool> Checks() const
    {
        QList<bool> checks;
        for (int i = 0; i < m_view.topLevelItemCount(); ++i) checks << m_view.NodeChecked(m_view.topLevelItem(i));
        return checks;
    }

    TColumns m_columns;
    TColumnsView m_view;
    std::vector<QTreeWidgetItem*> m_clicks;
    std::vector<QTreeWidgetItem*> m_changes;
};

TEST_F(ColumnsViewTest, ShowsTheColumnsAndKeepsTheSelectedPlaceAcrossChanges)
{
    EXPECT_EQ(NodeTexts(m_view), (QStringList{"Name", "Town", "Phone"}));
    EXPECT_EQ(m_view.SelectedColumn(), m_columns[0]);
    EXPECT_EQ(m_changes, std::vector<QTreeWidgetItem*>{nullptr}); // one change, without a node

    m_view.SetSelected(m_view.topLevelItem(1));
    // The new column is added at the end and then moved to the front. Place 1 held Town and now
    // holds Name, which is what must be selected.
    m_columns.AddNew(false)->SetIndex(0); // a column before the selected one
    EXPECT_EQ(NodeTexts(m_view).size(), 4);
    EXPECT_EQ(m_view.SelectedColumn(), m_columns[1]); // the same place, another column

    m_view.SetSelected(m_view.topLevelItem(3));
    // Four nodes become three, so place 3 no longer exists and the selection falls to place 2.
    delete m_columns[3];
    EXPECT_EQ(m_view.SelectedColumn(), m_columns[2]); // lowered to the last node

    m_columns[0]->SetCaption(QStringLiteral("First"));
    EXPECT_EQ(m_view.topLevelItem(0)->text(0), "First");
    m_columns.Clear();
    EXPECT_EQ(m_view.topLevelItemCount(), 0);
    EXPECT_EQ(m_view.SelectedColumn(), nullptr);
}

TEST_F(ColumnsViewTest, HidingVirtualColumnsLeavesThemWithoutNodes)
{
    // True makes it a virtual column, which has a node like the others until hiding is turned on.
    TColumn* formula = m_columns.AddNew(true);
    EXPECT_EQ(m_view.FindNodeByData(formula)->text(0), formula->Caption());
    m_view.SetHideVirtualColumns(true);
    EXPECT_EQ(m_view.FindNodeByData(formula), nullptr);
    // Hiding also holds for columns added later, not just for those present when it was turned on.
    TColumn* another = m_columns.AddNew(true);
    EXPECT_EQ(m_view.FindNodeByData(another), nullptr);
    another->SetCaption(QStringLiteral("Sum")); // a change of a column without a node
    EXPECT_EQ(NodeTexts(m_view), (QStringList{"Name", "Town", "Phone"}));
}

TEST_F(ColumnsViewTest, BoxesFollowTheChosenFlagOfTheColumns)
{
    m_view.SetCheckboxes(true);
    m_view.SetColumnsChecking(ccToExport);
    EXPECT_EQ(Checks(), (QList<bool>{true, false, true}));
    m_columns[1]->SetToExport(true); // a change of one column reaches its box
    EXPECT_EQ(Checks(), (QList<bool>{true, true, true}));
    m_columns[1]->SetToPrint(false); // another flag's box would not change
    EXPECT_FALSE(m_view.ColumnFlag(m_columns[1]) != m_columns[1]->ToExport());

    m_view.SetColumnsChecking(ccCustom);
    // The boxes were all ticked and the export flags are all set, so a refresh from the columns
    // after the caption change would show up as ticked boxes.
    m_view.SetAllChecked(false);
    m_columns[0]->SetCaption(QStringLiteral("Given name"));
    EXPECT_EQ(Checks(), (QList<bool>{false, false, false})); // custom boxes are the owner's
    EXPECT_FALSE(m_view.ColumnFlag(m_columns[0]));
}

TEST_F(ColumnsViewTest, ApplyChecksSendsOneMessageOfItsFlagAndRefreshesViewsInThatMode)
{
    // Ties a checking mode to the message it must send and to the getter of the flag it must
    // write.
    struct TCase {
        TColumnsChecking mode;
        int code;
        bool (TColumn::*flag)() const;
    };
    const TCase cases[] = {
        {ccVisible, msgColumnsVisibleChanged, &TColumn::Visible},
        {ccToExport, msgColumnsToExportChanged, &TColumn::ToExport},
        {ccToPrint, msgColumnsToPrintChanged, &TColumn::ToPrint},
    };
    m_view.SetCheckboxes(true);
    for (const TCase& c : cases) {
        // A second view in the same mode, whose boxes the test never touches: they can change only
        // because the columns did.
        TColumnsView other;
        other.SetCheckboxes(true);
        other.SetColumnsChecking(c.mode);
        other.SetColumns(&m_columns);
        m_view.SetColumnsChecking(c.mode);

        // Made after both views are set up and anew for each mode, so the list holds nothing but
        // what ApplyChecks sends.
        TColumnMessages messages(m_columns);
        m_view.ApplyChecks();
        EXPECT_TRUE(messages.codes.empty()) << c.code; // nothing differs

        m_view.SetNodeChecked(m_view.topLevelItem(0), false);
        m_view.SetNodeChecked(m_view.topLevelItem(2), false);
        m_view.ApplyChecks();
        // Two columns changed, yet there is one message for the whole batch and not one for each
        // column.
        EXPECT_EQ(messages.codes, std::vector<int>{c.code});
        EXPECT_FALSE((m_columns[0]->*c.flag)());
        EXPECT_FALSE((m_columns[2]->*c.flag)());
        EXPECT_FALSE(other.NodeChecked(other.topLevelItem(0)));
        EXPECT_FALSE(other.NodeChecked(other.topLevelItem(2)));
    }
}

TEST_F(ColumnsViewTest, ARightClickChecksAllOrNoneExceptForTheVisibility)
{
    m_view.SetCheckboxes(true);
    // The view is shown so that its rows are laid out before the place of a node is asked for.
    m_view.show();
    const QPoint point = m_view.visualItemRect(m_view.topLevelItem(1)).center();

    m_view.SetColumnsChecking(ccToExport);
    // The boxes start as true, false, true. The first right click clears them all, the second
    // ticks them all. Both are reported with a null node, as no single node was clicked.
    MouseClick(m_view.viewport(), point, Qt::RightButton);
    EXPECT_EQ(Checks(), (QList<bool>{false, false, false}));
    MouseClick(m_view.viewport(), point, Qt::RightButton);
    EXPECT_EQ(Checks(), (QList<bool>{true, true, true}));
    EXPECT_EQ(m_clicks, (std::vector<QTreeWidgetItem*>{nullptr, nullptr}));
    EXPECT_FALSE(m_columns[1]->ToExport()); // the columns change only with ApplyChecks

    m_view.SetColumnsChecking(ccVisible);
    MouseClick(m_view.viewport(), point, Qt::RightButton);
    EXPECT_EQ(Checks(), (QList<bool>{true, true, true}));
    // Still the two clicks from before: in this mode a right click neither changes a box nor
    // reports anything.
    EXPECT_EQ(m_clicks.size(), 2u);
}

TEST_F(ColumnsViewTest, TheHintOfANodeIsItsColumnsHintText)
{
    m_columns[2]->Properties().Description().SetValue(QStringLiteral("Home or mobile"));
    // Keeps the text the view hands to its hint handler, so the test need not look for a tooltip
    // window.
    struct TTipper {
        QString seen;
        void InfoTip(QObject*, QTreeWidgetItem*, QString& text) { seen = text; }
    } tipper;
    m_view.SetOnInfoTip(TTVInfoTipEvent::Make<&TTipper::InfoTip>(&tipper));
    m_view.show();
    const QPoint point = m_view.visualItemRect(m_view.topLevelItem(2)).center();
    // Tooltip events go to the viewport, with the point in its own coordinates and again in those
    // of the screen.
    QHelpEvent help(QEvent::ToolTip, point, m_view.viewport()->mapToGlobal(point));
    QApplication::sendEvent(m_view.viewport(), &help);
    EXPECT_EQ(tipper.seen, m_columns[2]->HintText());
    EXPECT_TRUE(tipper.seen.contains(QStringLiteral("Home or mobile")));
}

} // namespace
