/*
 * Drives painter-drawn buttons and a colour button with synthetic mouse and key input as well as
 * direct calls, then reads back their state, the dialog's result and a click counter. The fixture
 * gives each test a fresh dialog with one line edit; exceptions raised in a click handler are
 * caught by a guard and land in a string list. The colour tests add fake dialog services, so
 * neither a real colour dialog nor the system clipboard takes part. Focus and key tests must show
 * and activate the window before they send input.
 */
#include "baColorBtn.h"
#include "baUserButtons.h"

#include "baException.h"
#include "baExceptionGuard.h"
#include "cuLocalization.h"
#include "fakedialogservices.h"
#include "testinput.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

using namespace TestInput;

// A painter whose answers the tests choose.
class TTestPainter : public TPainter {
public:
    // A test that changes these fields after SetPainter calls NotifyClients with the matching
    // flag, which makes the button ask the painter again.
    bool transparent = false;
    TCursor cursor = crDefault;
    bool IsTransparent() override { return transparent; }
    TCursor GetCursor() override { return cursor; }
};

struct TClicks {
    int count = 0;
    bool raise = false;
    void Click(QObject*)
    {
        // Counts before it throws, so a click that raises is still a counted click.
        ++count;
        if (raise) throw Exception(QStringLiteral("click failed"));
    }
};

class UserButtons : public testing::Test {
protected:
    UserButtons() : m_handler([this](std::exception_ptr e) { errors << ExceptionMessage(e); })
    {
        window.resize(400, 200);
        edit = new QLineEdit(&window);
        // Sits at y 150, well below the buttons, which AddButton places at y 10.
        edit->setGeometry(10, 150, 100, 25);
    }

    TCustomUserWinButton* AddButton(int x, int group = 0)
    {
        auto* button = new TCustomUserWinButton(&window);
        button->move(x, 10);
        button->SetGroupIndex(group);
        // The handler keeps a pointer to clicks. That member is declared before window and so
        // outlives the buttons, which the window deletes as its children.
        button->SetOnClick(TNotifyEvent::Make<&TClicks::Click>(&clicks));
        return button;
    }
    void ShowWindow()
    {
        window.show();
        // Qt gives keyboard focus only inside the active window; without this the hasFocus checks
        // would depend on the window system.
        QApplication::setActiveWindow(&window);
    }
    // The mouse events go to the viewport, the child widget that covers the button's area, and not
    // to the button itself.
    static void Click(TCustomUserWinButton* button) { MouseClick(button->viewport(), QPoint(5, 5)); }

    QStringList errors;
    TClicks clicks;
    QDialog window;
    QLineEdit* edit;

private:
    // Declared last and so destroyed first: its lambda writes to errors, which must still exist
    // while the handler is installed.
    TScopedExceptionHandler m_handler;
};

TEST_F(UserButtons, OneButtonOfAGroupIsDown)
{
    TCustomUserWinButton* first = AddButton(0, 1);
    TCustomUserWinButton* second = AddButton(80, 1);
    TCustomUserWinButton* third = AddButton(160, 1);
    TCustomUserWinButton* other = AddButton(240, 2);
    first->SetDown(true);
    other->SetDown(true);
    // Pressing second lifts first, which shares group 1, while the button in group 2 keeps its own
    // state.
    second->Click();
    EXPECT_FALSE(first->Down());
    EXPECT_TRUE(second->Down());
    EXPECT_FALSE(third->Down());
    EXPECT_TRUE(other->Down());
    // The last down button stays down...
    second->Click();
    EXPECT_TRUE(second->Down());
    second->SetDown(false);
    EXPECT_TRUE(second->Down());
    // ... unless the group allows all up, which one button sets for the whole group.
    third->SetOptions(boAllowAllUp);
    EXPECT_TRUE(first->Options() & boAllowAllUp);
    EXPECT_TRUE(second->Options() & boAllowAllUp);
    EXPECT_FALSE(other->Options() & boAllowAllUp);
    second->Click();
    EXPECT_FALSE(second->Down());
    // The three Click calls count, even the one that left second down. The SetDown calls raise no
    // click.
    EXPECT_EQ(clicks.count, 3);
}

TEST_F(UserButtons, AnUngroupedButtonNeverStaysDown)
{
    // Group index 0 means no group: SetDown(true) is ignored, and a click leaves the button up.
    TCustomUserWinButton* button = AddButton(0);
    button->SetDown(true);
    EXPECT_FALSE(button->Down());
    button->Click();
    EXPECT_FALSE(button->Down());
}

TEST_F(UserButtons, EnterAndEscapeReachTheDefaultAndCancelButtons)
{
    TCustomUserWinButton* ok = AddButton(0);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    TCustomUserWinButton* cancel = AddButton(80);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    ShowWindow();
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());

    // The keys go to the edit, not to a button. Only the unmodified key is passed on as cancel or
    // default, so Ctrl+Escape leaves the dialog open.
    KeyClick(edit, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_TRUE(window.isVisible());
    KeyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    // The click closes the dialog with the button's modal result as the dialog's own result.
    EXPECT_EQ(window.result(), mrCancel);

    // Escape has hidden the dialog, so it is shown and focused again for the Enter half.
    ShowWindow();
    edit->setFocus();
    KeyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(window.isVisible());
    KeyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), mrOk);
    // One click came from Escape and one from Enter; the two modified keys clicked nothing.
    EXPECT_EQ(clicks.count, 2);
}

TEST_F(UserButtons, TheFocusedButtonIsTheDefaultAndAnAcceleratorClicks)
{
    TCustomUserWinButton* ok = AddButton(0);
    ok->SetDefault(true);
    TCustomUserWinButton* apply = AddButton(80);
    apply->SetText(QStringLiteral("&Apply"));
    ShowWindow();
    apply->setFocus(Qt::TabFocusReason);
    // A focused button takes over the default role from the one marked with SetDefault. Once the
    // focus moves to a control that is no button, the role falls back to the marked one.
    EXPECT_TRUE(apply->Client().IsDefault());
    EXPECT_FALSE(ok->Client().IsDefault());
    edit->setFocus();
    EXPECT_FALSE(apply->Client().IsDefault());
    EXPECT_TRUE(ok->Client().IsDefault());

    // With Alt the accelerator of apply works even while the edit has the focus.
    KeyClick(edit, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(clicks.count, 1);
    // A plain letter goes into the edit, which takes text.
    KeyClick(edit, Qt::Key_A);
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    // On a button it is the accelerator.
    ok->setFocus(Qt::TabFocusReason);
    KeyClick(ok, Qt::Key_A);
    EXPECT_EQ(clicks.count, 2);
    // A doubled ampersand stands for a literal one and is skipped, so the single one before
    // "Chips" decides. A caption with only doubled ampersands gives a null QChar.
    EXPECT_EQ(CaptionAccelerator(QStringLiteral("Fish && &Chips")), QChar(u'C'));
    EXPECT_TRUE(CaptionAccelerator(QStringLiteral("A && B")).isNull());
}

TEST_F(UserButtons, TabbingShowsTheFocusMarkClickingDoesNot)
{
    TCustomUserWinButton* first = AddButton(0);
    TCustomUserWinButton* second = AddButton(80);
    ShowWindow();
    first->setFocus(Qt::TabFocusReason);
    // The mark depends on how the focus arrived: the Tab reason sets pcsFocused, while a mouse
    // click gives real focus without it.
    EXPECT_TRUE(first->Client().GetState() & pcsFocused);
    Click(second);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(second->Client().GetState() & pcsFocused);
    // Losing the focus clears the mark on the button that had it.
    EXPECT_FALSE(first->Client().GetState() & pcsFocused);
    EXPECT_EQ(clicks.count, 1);
    first->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(first->Client().GetState() & pcsFocused);
}

TEST_F(UserButtons, PressTrackAndReleaseOverTheButtonClicks)
{
    TCustomUserWinButton* button = AddButton(0);
    ShowWindow();
    QWidget* client = button->viewport();
    MousePress(client, QPoint(5, 5));
    EXPECT_TRUE(button->Client().GetState() & pcsPressed);
    // Dragging with the button held leaves the client area at x 200, which drops the hot state; a
    // release out there must not click.
    MouseMove(client, QPoint(200, 5), Qt::LeftButton);
    EXPECT_FALSE(button->Client().GetState() & pcsHot);
    MouseRelease(client, QPoint(200, 5));
    EXPECT_EQ(clicks.count, 0);
    EXPECT_FALSE(button->Client().GetState() & pcsPressed);
    // A quick second click is a click of its own.
    MouseDoubleClick(client, QPoint(5, 5));
    // Both halves of the double click count, and the release outside added nothing: 0 + 2.
    EXPECT_EQ(clicks.count, 2);
}

TEST_F(UserButtons, AnExceptionInTheClickIsReportedAndReleasesThePress)
{
    TCustomUserWinButton* button = AddButton(0);
    ShowWindow();
    clicks.raise = true;
    // Leaves the mouse press open on purpose, so that the throwing Click has a pressed state to
    // clear.
    MousePress(button->viewport(), QPoint(5, 5));
    button->Click();
    EXPECT_EQ(errors, QStringList{QStringLiteral("click failed")});
    EXPECT_FALSE(button->Client().GetState() & pcsPressed);
    clicks.raise = false;
    Click(button);
    // One click that threw and one that did not; the second added no error, so the list still has
    // one entry.
    EXPECT_EQ(clicks.count, 2);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(UserButtons, ADestroyedPainterLeavesTheDefaultLook)
{
    TCustomUserWinButton* button = AddButton(0);
    // Created on the heap so that the test can destroy it while the button still refers to it.
    auto* painter = new TTestPainter;
    painter->transparent = true;
    painter->cursor = crHandPoint;
    button->SetOptions(boTransparent);
    button->SetPainter(painter);
    // Takes both boTransparent on the button and a painter that says it is transparent.
    EXPECT_TRUE(button->Transparent());
    EXPECT_EQ(button->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // The button must notice the deletion: its pointer becomes null, and the transparency and
    // cursor that came from the painter go with it.
    delete painter;
    EXPECT_EQ(button->Painter(), nullptr);
    EXPECT_FALSE(button->Transparent());
    // Qt clears this attribute when a widget's own cursor is unset, so the hand is removed and not
    // just replaced by an arrow.
    EXPECT_FALSE(button->viewport()->testAttribute(Qt::WA_SetCursor));
    // Painting without a painter draws the black-framed white rectangle.
    const QImage image = button->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
}

TEST_F(UserButtons, PainterChangesReachTheButton)
{
    TCustomUserWinButton* button = AddButton(0);
    TTestPainter painter;
    button->SetPainter(&painter);
    painter.cursor = crCross;
    // Setting the field tells the button nothing; the notification makes it fetch the cursor
    // again.
    painter.NotifyClients(pcCursor);
    EXPECT_EQ(button->viewport()->cursor().shape(), Qt::CrossCursor);
    // The base painter asks for 20 x 20 for the automatic dimensions.
    button->SetOptions(boAutoWidth | boAutoHeight);
    EXPECT_EQ(button->size(), QSize(20, 20));
    // Forces a size that differs from the automatic one, so that pcResize has something to put
    // back.
    button->resize(50, 30);
    painter.NotifyClients(pcResize);
    EXPECT_EQ(button->size(), QSize(20, 20));
    // Opaque unless the option lets a transparent painter show the parent.
    painter.transparent = true;
    painter.NotifyClients(pcTransparency);
    EXPECT_FALSE(button->Transparent());
    button->SetOptions(boTransparent);
    EXPECT_TRUE(button->Transparent());
    // Detaches the local painter before it goes out of scope, since the button lives on until the
    // window is destroyed.
    button->SetPainter(nullptr);
}

TEST_F(UserButtons, ModalResultEndsTheDialogUnlessAMenuDropsDown)
{
    TCustomUserWinButton* button = AddButton(0);
    button->SetModalResult(mrYes);
    // Has no parent, so the test owns it and can delete it below.
    auto* menu = new QMenu;
    menu->addAction(QStringLiteral("Item"));
    button->SetDropDownMenu(menu);
    ShowWindow();
    // With a drop-down menu the click opens the menu, and the modal result is not applied.
    button->Click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(menu->isVisible());
    delete menu;
    // The button forgets a deleted menu, so the next click falls through to the modal result.
    EXPECT_EQ(button->DropDownMenu(), nullptr);
    button->Click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), mrYes);
}

// ---- Colour button ----

class ColorButtons : public UserButtons {
protected:
    // Answers the colour dialog from colorAnswer, records the colour each dialog opened with in
    // colorDialogs, and keeps the clipboard as a plain string.
    TFakeDialogServices dialogs;
};

TEST_F(ColorButtons, TheCaptionShowsTheColourAsAsked)
{
    TColorButton button(&window);
    EXPECT_EQ(button.Color(), 0xFFFFFF);
    EXPECT_EQ(button.Client().GetImageKind(), pikColor);
    button.SetText(QStringLiteral("Mine"));
    // TColor holds blue, green, red from the high byte down, so 0x0000FF is red and reads
    // "#FF0000" in the caption below.
    button.SetColor(0x0000FF);
    // Without cboCaptionShowsColor the button returns the text it was given, whatever its colour.
    EXPECT_EQ(button.Text(), QStringLiteral("Mine"));
    button.SetOptionsEx(cboCaptionShowsColor | cboSharpValue);
    EXPECT_EQ(button.Text(), QStringLiteral("#FF0000"));
    button.SetOptionsEx(cboCaptionShowsColor | cboSharpValue | cboNiceValues);
    EXPECT_EQ(button.Text(), ColorToText(0x0000FF, true, true));
    EXPECT_FALSE(button.Text().startsWith(u'#'));
    // This colour has no name to show, so even with cboNiceValues the caption falls back to hex:
    // bytes 56 34 12 turn round to "#123456".
    button.SetColor(0x563412);
    EXPECT_EQ(button.Text(), QStringLiteral("#123456"));
}

TEST_F(ColorButtons, AClickPicksAColourAndCancellingKeepsIt)
{
    TColorButton button(&window);
    button.SetOnClick(TNotifyEvent::Make<&TClicks::Click>(&clicks));
    dialogs.colorAnswer = QColor(0x12, 0x34, 0x56);
    button.Click();
    ASSERT_EQ(dialogs.colorDialogs.size(), 1u);
    // The dialog opens with the button's present colour, here the initial white.
    EXPECT_EQ(dialogs.colorDialogs[0], QColor(Qt::white));
    EXPECT_EQ(button.Color(), 0x563412);
    // An empty answer stands for a cancelled dialog.
    dialogs.colorAnswer.reset();
    button.Click();
    EXPECT_EQ(button.Color(), 0x563412);
    // OnClick is raised for the cancelled dialog too.
    EXPECT_EQ(clicks.count, 2);
}

TEST_F(ColorButtons, CopyAndPasteGoThroughTheClipboard)
{
    TColorButton button(&window);
    button.SetColor(0x00FF00);
    button.CopyColor();
    // The copied text uses the sharp and nice form even though this button has no options set.
    EXPECT_EQ(dialogs.clipboard, ColorToText(0x00FF00, true, true));
    dialogs.clipboard = QStringLiteral("#102030");
    button.PasteColor();
    // Red 10, green 20 and blue 30 are stored in reverse order as 0x302010.
    EXPECT_EQ(button.Color(), 0x302010);
    dialogs.clipboard = QStringLiteral("no colour");
    button.PasteColor();
    // Text that is no colour is ignored, and the button keeps what it had.
    EXPECT_EQ(button.Color(), 0x302010);
}

TEST_F(ColorButtons, TheSharedMenuOnlyWithoutAMenuOfItsOwn)
{
    TColorButton first(&window);
    TColorButton second(&window);
    EXPECT_EQ(first.ContextMenu(), nullptr);
    first.SetOptionsEx(cboOwnPopupMenu);
    second.SetOptionsEx(cboOwnPopupMenu);
    QMenu* shared = first.ContextMenu();
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->actions().size(), 2);
    // The menu works on the button it was opened for.
    second.SetColor(0x0000FF);
    // This call does more than compare: asking for the menu ties it to second, so the trigger
    // below copies red and not the colour of first.
    EXPECT_EQ(second.ContextMenu(), shared);
    shared->actions()[0]->trigger();
    EXPECT_EQ(dialogs.clipboard, ColorToText(0x0000FF, true, true));
    QMenu own;
    first.SetPopupMenu(&own);
    // A menu set with SetPopupMenu wins over the shared one, although cboOwnPopupMenu is still on.
    EXPECT_EQ(first.ContextMenu(), &own);
}

// The shared menu outlives a change of language: each opening speaks the language of the
// moment.
TEST_F(ColorButtons, TheSharedMenuSpeaksTheLanguageOfTheMoment)
{
    TColorButton button(&window);
    button.SetOptionsEx(cboOwnPopupMenu);
    // The first language comes back as the third case, so a caption translated only once would
    // fail.
    const struct {
        LANGID Language;
        QStringList Items;
    } cases[] = {
        {1033, {"Copy", "Paste"}},
        {1031, {"Kopieren", "Einfügen"}},
        {1033, {"Copy", "Paste"}},
    };
    for (const auto& c : cases) {
        // The language must be set before ContextMenu is called, because that call refreshes the
        // captions.
        Localization().SetLanguage(c.Language);
        QStringList items;
        for (const QAction* item : button.ContextMenu()->actions()) items << item->text();
        EXPECT_EQ(items, c.Items) << c.Language;
    }
    // The localization object is shared by the whole test program, so the setting must not leak
    // into later tests.
    Localization().SetLanguage(0);
}

} // namespace
