// The main window's commands: what they enable in each state, the command-line switches,
// the menus, the toolbar, the caption and the window's own keys.

#include "baQtUserInterface.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "mainFormTestSupport.h"
#include "modalanswer.h"
#include "unCardFrm.h"
#include "unGrid.h"
#include "unMsgSender.h"
#include "unMainActions.h"
#include "unSaveQuestionFrm.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableHost.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

class MainFrmCommandsTest : public TMainFormTest {
protected:
    void OpenBirds()
    {
        const QString fileName = m_dir.filePath(QStringLiteral("birds.csv"));
        WriteFileBytes(fileName, "Owl;Night\r\nLark;Day\r\nWren;Day\r\n");
        ASSERT_TRUE(m_form->OpenTable(fileName));
    }
    TMainAction* Action(const char* name) const { return m_form->MainActions()[name]; }
    QStringList Enabled() const
    {
        QStringList names;
        for (QAction* action : m_form->Actions())
            if (static_cast<TMainAction*>(action)->Enabled()) names << action->objectName();
        return names;
    }
    QStringList Names(const TRecords& records) const
    {
        QStringList names;
        for (const TRecord* record : records) names << record->Values().ToStringList().first();
        return names;
    }

    // The program's grid, so that the window's keys reach a record list.
    struct TInstalledHost : TProgramTableHost {
        TInstalledHost() { SetTableHost(this); }
        ~TInstalledHost() override { SetTableHost(nullptr); }
    } m_host;

    // The window goes while the program's grid is still installed.
    ~MainFrmCommandsTest() override { DropForm(); }
};

TEST_F(MainFrmCommandsTest, WithoutATableOnlyTheGeneralCommandsRun)
{
    MakeForm();
    EXPECT_EQ(Enabled(), QStringList({"f_New", "f_Open", "f_WorkDir", "f_Exit", "t_Options", "v_ToolBar", "h_Help",
                                      "h_About"}));
    EXPECT_FALSE(Action("v_SectionBottom")->Visible());
    EXPECT_EQ(m_form->windowTitle(), LoadMessage(3000));
    // The toolbar of the default tools: eight buttons and three separators.
    auto* toolBar = m_form->findChild<QToolBar*>("tbr1");
    EXPECT_EQ(toolBar->actions().size(), 11);
    int buttons = 0;
    for (QAction* entry : toolBar->actions())
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(entry)); button && button->defaultAction())
            ++buttons;
    EXPECT_EQ(buttons, 8);
}

TEST_F(MainFrmCommandsTest, AnOpenTableEnablesItsCommandsAndNamesTheWindow)
{
    MakeForm();
    OpenBirds();
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("birds \u2014 ") + LoadMessage(3000));
    for (const char* name : {"f_SaveAs", "r_Add", "r_Edit", "r_Delete", "r_FindFast", "t_Export", "t_Print", "t_Table"})
        EXPECT_TRUE(Action(name)->Enabled()) << name;
    EXPECT_FALSE(Action("f_Save")->Enabled());
    EXPECT_TRUE(Action("v_SectionBottom")->Visible());

    // A change enables Save and names the operation Undo would reverse.
    m_form->Table()->DeleteRecord(*m_form->Table()->Sources().All()[0]);
    EXPECT_TRUE(Action("f_Save")->Enabled());
    EXPECT_TRUE(Action("e_Undo")->Enabled());
    EXPECT_TRUE(Action("e_Undo")->text().startsWith(LoadMessage(2047) + ": "));
    Action("e_Undo")->trigger();
    EXPECT_EQ(m_form->Table()->Sources().All().Count(), 3);
    EXPECT_TRUE(Action("e_Redo")->Enabled());

    // Choosing every record through its command fills Chosen and enables its commands.
    Action("a_ChoiceAll")->trigger();
    EXPECT_EQ(m_form->Table()->Sources().Sources(TTableSources::siChosen).Count(), 3);
    EXPECT_TRUE(Action("c_ReturnAll")->Enabled());
    Action("c_ReturnAll")->trigger();
    EXPECT_EQ(m_form->Table()->Sources().Sources(TTableSources::siChosen).Count(), 0);
}

// The switch hides the commands that write; whether a command runs is still its rule's
// business, so a record of the read-only table still opens, in the card's view mode.
TEST_F(MainFrmCommandsTest, ReadOnlyTableCaptionAndCommands)
{
    MakeForm({"Read"});
    OpenBirds();
    EXPECT_EQ(m_form->windowTitle(),
              QStringLiteral("birds \u2014 %1 [%2]").arg(LoadMessage(3000), LoadMessage(3237)));
    for (const char* name : {"f_Save", "f_SaveAs", "r_Add", "r_Edit", "r_Delete", "t_Import", "t_Operations"})
        EXPECT_FALSE(Action(name)->Visible()) << name;
    for (const char* name : {"f_Save", "r_Add", "r_Delete", "t_Import", "t_Operations"})
        EXPECT_FALSE(Action(name)->Enabled()) << name;
    for (const char* name : {"f_SaveAs", "r_Edit", "r_FindFast"}) EXPECT_TRUE(Action(name)->Enabled()) << name;

    TCardMode mode = cdmNewRecord;
    TModalAnswer answer([&](QWidget* modal) {
        auto* card = dynamic_cast<TCardForm*>(modal);
        ASSERT_NE(card, nullptr);
        mode = card->Mode();
        card->bt2()->click();
    });
    MsgSender().Send(m_form->Table(), msgRecordActivated);
    EXPECT_EQ(mode, cdmView);
}

TEST_F(MainFrmCommandsTest, SwitchesHideCommandsAndMenusButTheRulesStillRunThem)
{
    MakeForm({"NoHelp", "NoAbout", "NoTable", "NoOptions"});
    for (const char* name : {"h_Help", "h_About", "t_Table", "t_Options"})
        EXPECT_FALSE(Action(name)->Visible()) << name;
    EXPECT_FALSE(m_form->findChild<QMenu*>("miHelp")->menuAction()->isVisible());
    EXPECT_FALSE(Action("t_Table")->Enabled());
    OpenBirds();
    EXPECT_TRUE(Action("t_Table")->Enabled());

    MakeForm({"Single"});
    for (const char* name : {"f_New", "f_Open", "f_WorkDir", "f_SaveAs", "f_Close"})
        EXPECT_FALSE(Action(name)->Visible()) << name;
    EXPECT_TRUE(Action("f_Open")->Enabled());
    EXPECT_TRUE(m_form->findChild<QMenu*>("miHelp")->menuAction()->isVisible());
    // A hidden command's shortcut runs while its rule enables it.
    OpenBirds();
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    QTest::keyClick(m_form.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(m_form->Table(), nullptr);
}

TEST_F(MainFrmCommandsTest, SimplestLeavesNoCommandMenuOrKey)
{
    MakeForm({"Simplest"});
    OpenBirds();
    for (QAction* action : m_form->Actions()) EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_FALSE(m_form->menuBar()->isVisibleTo(m_form.get()));
    EXPECT_EQ(m_form->findChild<QMenu*>("pm1"), nullptr);
    m_form->show();
    QTest::keyClick(m_form.get(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Names(m_form->Table()->Sources().All()), QStringList({"Owl", "Lark", "Wren"}));
}

TEST_F(MainFrmCommandsTest, WithoutChoiceTheChoiceMenusAreHidden)
{
    MakeForm();
    Options().Main().UseChoice().SetValue(false);
    OpenBirds();
    EXPECT_FALSE(m_form->findChild<QMenu*>("miAll")->menuAction()->isVisible());
    EXPECT_FALSE(m_form->findChild<QMenu*>("miChoiced")->menuAction()->isVisible());
    EXPECT_TRUE(m_form->findChild<QMenu*>("miFound")->menuAction()->isVisible());
    EXPECT_FALSE(Action("aw_Choice")->Enabled());
    EXPECT_FALSE(Action("c_Return")->Enabled());
}

TEST_F(MainFrmCommandsTest, TheWindowsOwnKeysMoveRecordsBeforeAnyShortcut)
{
    MakeForm();
    OpenBirds();
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    TRecords& all = m_form->Table()->Sources().All();
    all.SetItemIndex(0);
    QTest::keyClick(m_form.get(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Names(all), QStringList({"Lark", "Owl", "Wren"}));
    QTest::keyClick(m_form.get(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Names(all), QStringList({"Lark", "Wren", "Owl"}));
}

TEST_F(MainFrmCommandsTest, AnActivatedRecordOpensInTheCard)
{
    MakeForm();
    OpenBirds();
    bool shown = false;
    TModalAnswer answer([&](QWidget* modal) {
        auto* card = dynamic_cast<TCardForm*>(modal);
        ASSERT_NE(card, nullptr);
        shown = true;
        card->bt2()->click();
    });
    MsgSender().Send(m_form->Table(), msgRecordActivated);
    EXPECT_TRUE(shown);
}

// View › Tool Bar alone shows and hides the toolbar: a right click on the bars offers no menu
// of Qt's that would hide it behind the item's back.
TEST_F(MainFrmCommandsTest, ARightClickOnTheBarsShowsNoMenu)
{
    MakeForm();
    m_form->show();
    auto* toolBar = m_form->findChild<QToolBar*>("tbr1");
    for (QWidget* bar : {static_cast<QWidget*>(toolBar), static_cast<QWidget*>(m_form->menuBar())}) {
        const QPoint at(bar->width() - 4, bar->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &event);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << bar->objectName().toStdString();
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    EXPECT_TRUE(toolBar->isVisible());
    EXPECT_TRUE(Action("v_ToolBar")->isChecked());
}

TEST_F(MainFrmCommandsTest, InsChoosesTheCurrentRecordAndMovesOn)
{
    MakeForm();
    OpenBirds();
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    TRecords& all = m_form->Table()->Sources().All();
    all.SetItemIndex(0);
    QTest::keyClick(m_form.get(), Qt::Key_Insert);
    EXPECT_EQ(Names(m_form->Table()->Sources().Sources(TTableSources::siChosen)), QStringList({"Owl"}));
    EXPECT_EQ(all.ItemIndex(), 1);
}

// The screen cursor each time the table's history reports a change.
struct TCursorAtChanges {
    const TFakeUserInterface* ui;
    std::vector<TCursor> seen;
    void Changed(TItfObject*, NativeInt, NativeInt, NativeInt) { seen.push_back(ui->cursor); }
};

// A command that works on the table shows the busy cursor to its very end, the table's
// notifications and the window's refreshing included, not only while records change.
TEST_F(MainFrmCommandsTest, CommandsThatWorkInPlaceKeepTheBusyCursorToTheirEnd)
{
    MakeForm();
    OpenBirds();
    TCursorAtChanges watch{&m_ui, {}};
    const auto handler = TItfNotifyEvent::Make<&TCursorAtChanges::Changed>(&watch);
    m_form->Table()->UndoRedo().AddNotifyEvent(handler);
    m_ui.messageBoxAnswers = {idYes};
    for (const char* name : {"a_ChoiceAll", "e_Undo", "e_Redo", "c_DeleteAll"}) {
        watch.seen.clear();
        ASSERT_TRUE(Action(name)->Enabled()) << name;
        Action(name)->trigger();
        ASSERT_FALSE(watch.seen.empty()) << name;
        for (TCursor cursor : watch.seen) EXPECT_EQ(cursor, crHourGlass) << name;
        EXPECT_EQ(m_ui.cursor, crDefault) << name;
    }
    EXPECT_EQ(m_form->Table()->Sources().All().Count(), 0);
    m_form->Table()->UndoRedo().RemoveNotifyEvent(handler);
}

// The application's override cursor (CustomCursor when there is none) each time the bus
// carries a message or the grid goes: moments inside a command's work.
struct TShapesAtWork {
    std::vector<Qt::CursorShape> seen;
    static Qt::CursorShape Shape()
    {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::CustomCursor;
    }
    void Message(const void*, int, int, NativeInt) { seen.push_back(Shape()); }
};

// On a desktop: the window is active and a question takes the keyboard from it (its controls
// then leave their own drags and cursors). The question shows the arrow, the work after the
// answer the busy cursor to its end, and then the window's own cursor is back.
TEST_F(MainFrmCommandsTest, AQuestionShowsTheArrowAndTheWorkAfterItTheBusyCursor)
{
    TQtUserInterface qtInterface;
    SetUserInterface(&qtInterface);
    MakeForm();
    OpenBirds();
    m_form->show();
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    Action("a_ChoiceAll")->trigger(); // chooses the records and modifies the table
    const struct {
        const char* Command;
        std::function<QAbstractButton*(QWidget*)> Answer;
    } cases[] = {
        {"c_DeleteAll", [](QWidget* box) { return static_cast<QMessageBox*>(box)->button(QMessageBox::Yes); }},
        {"f_Close", [](QWidget* form) { return static_cast<TSaveQuestionForm*>(form)->btDontSave(); }},
    };
    TShapesAtWork work;
    const auto listener = TMsgListener::Make<&TShapesAtWork::Message>(&work);
    MsgSender().AddListener(listener);
    for (const auto& c : cases) {
        work.seen.clear();
        QObject::connect(dynamic_cast<TGrid*>(m_form->Table()->Grid()), &QObject::destroyed, [&work] { work.seen.push_back(TShapesAtWork::Shape()); });
        Qt::CursorShape asked = Qt::CustomCursor;
        TModalAnswer answer([&](QWidget* modal) {
            asked = TShapesAtWork::Shape();
            work.seen.clear(); // from the answer on
            c.Answer(modal)->click();
        });
        Action(c.Command)->trigger();
        EXPECT_TRUE(answer.Answered()) << c.Command;
        EXPECT_EQ(asked, Qt::ArrowCursor) << c.Command;
        EXPECT_FALSE(work.seen.empty()) << c.Command;
        for (Qt::CursorShape shape : work.seen) EXPECT_EQ(shape, Qt::WaitCursor) << c.Command;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.Command;
    }
    EXPECT_EQ(m_form->Table(), nullptr);
    MsgSender().RemoveListener(listener);
    SetUserInterface(&m_ui);
}

TEST_F(MainFrmCommandsTest, TheOptionsRebuildTheToolbarAndMenuPictures)
{
    MakeForm();
    Options().Tools().Items().SetValue({"f_Open", "", "r_Add"});
    Options().Tools().Captions().SetValue(0);
    Options().Other().MenuImages().SetValue(false);
    Options().Changed();
    auto* toolBar = m_form->findChild<QToolBar*>("tbr1");
    ASSERT_EQ(toolBar->actions().size(), 3);
    EXPECT_EQ(toolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(Action("f_Open")->isIconVisibleInMenu());
}

} // namespace
