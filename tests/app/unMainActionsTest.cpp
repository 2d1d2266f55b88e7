/*
 * Checks the main window's actions without that window: a fixture builds the list over a bare
 * widget, Refresh hands it a TActionContext, and the tests compare what is then enabled and
 * visible with the rules. The actions keep their state between calls, so the order of ShowAction,
 * Suspend and Refresh matters within a test. The toolbar test builds its buttons from the same
 * list, while the caption helpers are called on their own.
 */
#include "unMainActions.h"

#include "cuEdition.h"
#include "cuLocalization.h"

#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Goes by the action's own Enabled(), not Qt's isEnabled(), and keeps the order of the list, so
// comparing the result checks the order too. The cast is unchecked: whatever is in the list must
// be a TMainAction.
QStringList EnabledNames(const TMainActions& actions)
{
    QStringList names;
    for (QAction* action : actions.List())
        if (static_cast<TMainAction*>(action)->Enabled()) names << action->objectName();
    return names;
}

class MainActionsTest : public testing::Test {
protected:
    // Declared before the actions, so it is destroyed after them and the pointer they were given
    // stays valid.
    QWidget owner;
    TMainActions actions{&owner, {}};
};

TEST_F(MainActionsTest, ListOrderCaptionsAndShortcuts)
{
    ASSERT_EQ(actions.List().size(), 38);
    EXPECT_EQ(actions.List().first()->objectName(), "f_New");
    EXPECT_EQ(actions.List().last()->objectName(), "h_About");
    EXPECT_EQ(actions["f_Open"]->text(), LoadMessage(2036));
    EXPECT_EQ(actions["r_Add"]->shortcuts().size(), 4);
    EXPECT_EQ(actions["e_Redo"]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_TRUE(actions["v_ToolBar"]->isChecked());
    EXPECT_TRUE(actions["v_NoSections"]->isChecked());
    // The section items exclude one another: checking this one must uncheck the default.
    actions["v_SectionRight"]->setChecked(true);
    EXPECT_FALSE(actions["v_NoSections"]->isChecked());
}

// Which actions each state enables.
TEST_F(MainActionsTest, EnablingRules)
{
    TActionContext none;
    // With modified set, f_Save depends on readOnly alone: it is missing from this context's row
    // and present in the writable one.
    TActionContext readOnly{.table = true, .readOnly = true, .modified = true, .current = true, .useChoice = true,
                            .list = 0, .allEmpty = false, .foundEmpty = true, .chosenEmpty = true};
    TActionContext writable = readOnly;
    writable.readOnly = false;
    TActionContext chosenList = writable;
    // List 2 is Chosen, here not empty: the c_ actions come on, and aw_Choice, enabled in list 0,
    // goes off.
    chosenList.list = 2;
    chosenList.chosenEmpty = false;
    TActionContext noChoice = chosenList;
    // Only the option differs from the context before: a_ChoiceAll and the c_ actions go off with
    // it, while wc_Show stays.
    noChoice.useChoice = false;
    const struct {
        const char* what;
        TActionContext context;
        // In the order of the action list, as EnabledNames returns them, so a name out of its
        // place fails the comparison.
        QStringList enabled;
    } cases[] = {
        {"no table", none,
         {"f_New", "f_Open", "f_WorkDir", "f_Exit", "t_Options", "v_ToolBar", "h_Help", "h_About"}},
        {"read-only", readOnly,
         {"f_New", "f_Open", "f_WorkDir", "f_SaveAs", "f_Close", "f_Exit", "r_Edit", "r_FindFast", "r_Find",
          "r_FindEx", "aw_Choice", "a_ChoiceAll", "t_Table", "t_Chart", "t_Export", "t_Print", "t_Options",
          "v_ToolBar", "v_NoSections", "v_SectionBottom", "v_SectionRight", "h_Help", "h_About"}},
        {"writable", writable,
         {"f_New", "f_Open", "f_WorkDir", "f_Save", "f_SaveAs", "f_Close", "f_Exit", "r_Add", "r_Edit",
          "r_Delete", "r_FindFast", "r_Find", "r_FindEx", "aw_Choice", "a_ChoiceAll", "t_Table", "t_Chart",
          "t_Import", "t_Export", "t_Print", "t_Operations", "t_Options", "v_ToolBar", "v_NoSections",
          "v_SectionBottom", "v_SectionRight", "h_Help", "h_About"}},
        {"in Chosen", chosenList,
         {"f_New", "f_Open", "f_WorkDir", "f_Save", "f_SaveAs", "f_Close", "f_Exit", "r_Add", "r_Edit",
          "r_Delete", "r_FindFast", "r_Find", "r_FindEx", "a_ChoiceAll", "c_Return", "c_ReturnAll", "c_Invert",
          "c_DeleteAll", "wc_Show", "t_Table", "t_Chart", "t_Import", "t_Export", "t_Print", "t_Operations",
          "t_Options", "v_ToolBar", "v_NoSections", "v_SectionBottom", "v_SectionRight", "h_Help", "h_About"}},
        {"choice off", noChoice,
         {"f_New", "f_Open", "f_WorkDir", "f_Save", "f_SaveAs", "f_Close", "f_Exit", "r_Add", "r_Edit",
          "r_Delete", "r_FindFast", "r_Find", "r_FindEx", "wc_Show", "t_Table", "t_Chart", "t_Import",
          "t_Export", "t_Print", "t_Operations", "t_Options", "v_ToolBar", "v_NoSections", "v_SectionBottom",
          "v_SectionRight", "h_Help", "h_About"}},
    };
    for (const auto& c : cases) {
        // One set of actions goes through the states in turn, so a refresh must also turn off what
        // the last one enabled, such as c_Return between the last two rows.
        actions.Refresh(c.context);
        EXPECT_EQ(EnabledNames(actions), c.enabled) << c.what;
        EXPECT_EQ(actions["v_NoSections"]->Visible(), c.context.table) << c.what;
        EXPECT_EQ(actions["c_Return"]->Visible(), c.context.useChoice) << c.what;
        // Qt's state follows ours, so that shortcuts of disabled actions do not fire.
        for (QAction* action : actions.List())
            EXPECT_EQ(action->isEnabled(), static_cast<TMainAction*>(action)->Enabled()) << c.what;
    }
}

TEST_F(MainActionsTest, SearchResultsRules)
{
    // List 1 holds the search results: aw_Choice works here as in list 0, but c_Return does not.
    TActionContext found{.table = true, .current = true, .useChoice = true, .list = 1, .foundEmpty = false};
    actions.Refresh(found);
    for (const char* name : {"aw_Choice", "w_ChoiceAll", "w_Invert", "w_Clear", "wc_Show"})
        EXPECT_TRUE(actions[name]->Enabled()) << name;
    EXPECT_FALSE(actions["c_Return"]->Enabled());
}

// A switch hides; the rules still decide what runs.
TEST_F(MainActionsTest, AnActionHiddenByASwitchRunsByItsRule)
{
    actions.ShowAction("t_Table", false);
    actions.ShowAction("c_DeleteAll", false);
    EXPECT_FALSE(actions["t_Table"]->Enabled());
    TActionContext context{.table = true, .current = true, .useChoice = true, .list = 2, .allEmpty = false,
                           .chosenEmpty = false};
    actions.Refresh(context);
    EXPECT_FALSE(actions["t_Table"]->Visible());
    EXPECT_FALSE(actions["t_Table"]->isVisible());
    EXPECT_TRUE(actions["t_Table"]->Enabled());
    // The choice actions' visibility follows the option.
    EXPECT_TRUE(actions["c_DeleteAll"]->Visible());
    EXPECT_TRUE(actions["c_DeleteAll"]->Enabled());
    actions.Refresh(TActionContext{});
    EXPECT_FALSE(actions["t_Table"]->Enabled());
}

TEST_F(MainActionsTest, SuspendedActionsNeverRun)
{
    actions.Suspend();
    // This context alone would enable f_New and seven others; after Suspend a refresh must not
    // bring them back.
    actions.Refresh(TActionContext{});
    for (QAction* action : actions.List()) EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
}

TEST(ToolButtonCaption, PaddingAndCuts)
{
    // Mode 2 drops the closing dots and pads both sides equally up to the width: Save has 4
    // characters, so 3 + 4 + 3 makes 10. An odd remainder is rounded up, so the 9 characters of
    // "Nine char" get one space on each side and come to 11. A caption longer than the width stays
    // whole. Modes 0 and 1 add no spaces.
    const struct {
        const char* caption;
        int mode;
        int width;
        const char* expected;
    } cases[] = {
        {"Save", 2, 10, "   Save   "},
        {"Open...", 2, 10, "   Open   "},
        {"Nine char", 2, 10, " Nine char "},
        {"&Find...", 1, 10, "Find"},
        {"Save", 0, 10, "Save"},
        {"Save", 2, 8, "  Save  "},
        {"A long caption", 2, 10, "A long caption"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolButtonCaption(c.caption, c.mode, c.width), c.expected) << c.caption << " " << c.mode;
    // The hint loses only the ampersand and keeps the dots.
    EXPECT_EQ(ToolButtonHint("Find&..."), "Find...");
}

TEST_F(MainActionsTest, ToolBarFollowsTheItems)
{
    QToolBar toolBar;
    // The empty name and the unknown one each still give an entry, so the indexes below match
    // those of the items.
    RebuildToolBar(&toolBar, {"f_Save", "", "nothing", "f_Save", "f_Open"}, actions.List(), 2);
    const QList<QAction*> entries = toolBar.actions();
    ASSERT_EQ(entries.size(), 5);
    auto button = [&](int i) { return qobject_cast<QToolButton*>(toolBar.widgetForAction(entries[i])); };
    ASSERT_NE(button(0), nullptr);
    EXPECT_EQ(button(0)->defaultAction(), actions["f_Save"]);
    EXPECT_EQ(button(0)->text(), "   Save   ");
    EXPECT_EQ(button(0)->toolTip(), LoadMessage(2038));
    EXPECT_EQ(button(1), nullptr); // separators
    EXPECT_EQ(toolBar.widgetForAction(entries[2])->width(), 8);
    EXPECT_EQ(button(3)->defaultAction(), actions["f_Save"]);
    EXPECT_EQ(button(4)->text(), "   Open   ");
    EXPECT_EQ(button(4)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    // The toolbar's entry is a different QAction from the command's, so a change of visibility has
    // to be passed on to it.
    actions["f_Save"]->SetVisible(false);
    EXPECT_FALSE(entries[0]->isVisible());
    actions["f_Save"]->SetVisible(true);
    EXPECT_TRUE(entries[0]->isVisible());

    // A rebuild replaces the entries instead of adding to them; the pointers in entries belong to
    // the earlier build.
    RebuildToolBar(&toolBar, {"f_Open"}, actions.List(), 0);
    ASSERT_EQ(toolBar.actions().size(), 1);
    EXPECT_EQ(toolBar.widgetForAction(toolBar.actions()[0])->size(), QSize(23, 22));
}

} // namespace
