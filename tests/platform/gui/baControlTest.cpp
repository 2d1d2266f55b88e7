/*
 * Drives a probe edit with synthetic key, mouse and focus events, then checks which control hooks
 * ran and what became of the text, selection and focus. The fixture builds a fresh window for each
 * test, focuses the probe and empties its call log, so counts start at zero. The probe logs its
 * mouse, key, focus and cancel hooks and normally forwards to the base class, while its flags let
 * a test swallow a key, claim a special key, throw, or hold back a press. Exceptions that escape a
 * hook end up in the fixture's error list through a scoped handler.
 */
#include "baControl.h"
#include "baEdit.h"

#include "baException.h"
#include "testinput.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace TestInput;

// An edit that records its hooks and can be told to keep events from Qt.
class TProbeEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;

    QStringList calls;
    bool keepPress = false;
    // With the default 0 nothing is consumed, because a key that matched would already be 0.
    int consumeKey = 0;
    int claimKey = 0;
    bool raiseOnKey = false;
    QWidget* cancelSender = nullptr;
    int lastKey = 0;
    TShiftState lastShift;

    // Keeps the sender only so that tests can compare its identity; the null default means the
    // hook never ran.
    void CancelMode(QWidget* sender) override
    {
        calls << QStringLiteral("cancel");
        cancelSender = sender;
    }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        // Logged before the flag is checked, so a press that is kept from the base class still
        // shows in the log.
        calls << QStringLiteral("down %1,%2").arg(x).arg(y);
        if (!keepPress) TCustomEdit::MouseDown(button, shift, x, y);
    }
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override
    {
        calls << QStringLiteral("up");
        TCustomEdit::MouseUp(button, shift, x, y);
    }
    void KeyDown(int& key, TShiftState shift) override
    {
        // Key and shift state are stored before the throw and before the key can be zeroed, so a
        // test sees them as they arrived.
        lastKey = key;
        lastShift = shift;
        calls << QStringLiteral("key down");
        if (raiseOnKey) throw Exception(QStringLiteral("key failed"));
        // The key is a reference, so the 0 reaches the base class and also travels back to the
        // caller.
        if (key == consumeKey) key = 0;
        TCustomEdit::KeyDown(key, shift);
    }
    void KeyUp(int& key, TShiftState shift) override
    {
        calls << QStringLiteral("key up");
        TCustomEdit::KeyUp(key, shift);
    }
    // The shift state is ignored, so one claim covers the key with any modifier.
    bool WantSpecialKey(int key, TShiftState) override { return key == claimKey; }
    void DoEnter() override
    {
        calls << QStringLiteral("enter");
        TCustomEdit::DoEnter();
    }
    void DoExit() override
    {
        calls << QStringLiteral("exit");
        TCustomEdit::DoExit();
    }
};

class ControlTest : public testing::Test {
protected:
    ControlTest() : m_handler([this](std::exception_ptr e) { errors << ExceptionMessage(e); })
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new TProbeEdit(&window);
        other = new QLineEdit(&window);
        label = new QLabel(QStringLiteral("label"), &window);
        layout->addWidget(edit);
        layout->addWidget(other);
        layout->addWidget(label);
        window.show();
        // A widget reports focus only while its window is the active one, so activation has to
        // come before the focus checks.
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        // Showing and focusing can already log an "enter", which would upset tests that compare
        // the whole log.
        edit->calls.clear();
    }

    QStringList errors;
    QDialog window;
    TProbeEdit* edit;
    QLineEdit* other;
    QLabel* label;

private:
    // Declared last and therefore destroyed first, so the error list it writes to outlives it.
    TScopedExceptionHandler m_handler;
};

TEST_F(ControlTest, KeyDownSeesTheKeyFirstAndConsumesItBySettingItToZero)
{
    edit->consumeKey = Qt::Key_B;
    TypeText(edit, QStringLiteral("abc"));
    EXPECT_EQ(edit->text(), QStringLiteral("ac"));
    EXPECT_EQ(edit->calls.count(QStringLiteral("key down")), 3);
    // The consumed B still gets its key up: three presses give three of each call, though only two
    // letters arrive.
    EXPECT_EQ(edit->calls.count(QStringLiteral("key up")), 3);
}

TEST_F(ControlTest, OnKeyDownFiresFromTheBaseHook)
{
    struct TListener {
        int key = 0;
        void KeyDown(QObject*, int& k, TShiftState) { key = k; k = 0; }
    } listener;
    // The event fires only because the probe forwards to the base KeyDown. Zeroing the key in the
    // listener has the same effect as zeroing it in an override.
    edit->SetOnKeyDown(TKeyEvent::Make<&TListener::KeyDown>(&listener));
    KeyClick(edit, Qt::Key_X);
    EXPECT_EQ(listener.key, int(Qt::Key_X));
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(ControlTest, AnExceptionInAHookGoesToTheHandlerAndTheKeyGoesNoFurther)
{
    edit->raiseOnKey = true;
    KeyClick(edit, Qt::Key_A);
    EXPECT_EQ(errors, QStringList{QStringLiteral("key failed")});
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(ControlTest, HooksSeeKeypadEnterAsReturnAndBacktabAsShiftTab)
{
    // Without the claim, Tab would move the focus instead of reaching KeyDown.
    edit->claimKey = Qt::Key_Tab;
    KeyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(edit->lastKey, int(Qt::Key_Return));
    // The keypad modifier leaves no trace in the shift state.
    EXPECT_EQ(edit->lastShift, TShiftState());
    KeyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(edit->lastKey, int(Qt::Key_Tab));
    EXPECT_EQ(edit->lastShift, TShiftState(ssShift));
}

TEST_F(ControlTest, AClaimedTabStaysWithTheControlAnUnclaimedOneMovesTheFocus)
{
    edit->claimKey = Qt::Key_Tab;
    KeyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(edit->calls.contains(QStringLiteral("key down")));

    edit->claimKey = 0;
    // Clears the "key down" of the claimed Tab, which would otherwise make the check below fail.
    edit->calls.clear();
    KeyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(edit->calls.contains(QStringLiteral("key down")));
    EXPECT_TRUE(edit->calls.contains(QStringLiteral("exit")));
}

TEST_F(ControlTest, AClaimedEscapeNeverReachesTheDialog)
{
    edit->claimKey = Qt::Key_Escape;
    KeyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    // The same key without the claim closes the dialog, which shows that the claim alone kept it
    // open before.
    edit->claimKey = 0;
    KeyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ControlTest, KeyUpComesOnceForARepeatedKey)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The last argument marks this release as auto-repeat. The sequence press, repeat release,
    // press, real release must give two key downs and a single key up.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &repeatRelease);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
    EXPECT_EQ(edit->calls.count(QStringLiteral("key down")), 2);
    EXPECT_EQ(edit->calls.count(QStringLiteral("key up")), 1);
}

TEST_F(ControlTest, APressKeptFromQtIsNotFollowedByADragInIt)
{
    edit->setText(QStringLiteral("some longer text"));
    edit->selectAll();
    edit->keepPress = true;
    MousePress(edit, QPoint(40, 5));
    // A move event names no button of its own; the held left button appears in the buttons state,
    // and that makes it a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(4, 5), edit->mapToGlobal(QPointF(4, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drag);
    MouseRelease(edit, QPoint(4, 5));
    EXPECT_EQ(edit->selectedText(), edit->text());
    // The whole log is compared, so the kept press and the release must be the only hooks that
    // ran.
    EXPECT_EQ(edit->calls, (QStringList{QStringLiteral("down 40,5"), QStringLiteral("up")}));

    // With the press passed on, the same drag selects as usual.
    edit->keepPress = false;
    MousePress(edit, QPoint(40, 5));
    QApplication::sendEvent(edit, &drag);
    EXPECT_NE(edit->selectedText(), edit->text());
}

TEST_F(ControlTest, EnterAndLeaveTellWhetherThePointerIsInside)
{
    MouseEnter(edit);
    EXPECT_TRUE(edit->MouseInControl());
    MouseLeave(edit);
    EXPECT_FALSE(edit->MouseInControl());
}

TEST_F(ControlTest, APressOnAnyWidgetCancelsTheModesOfTheFocusedControl)
{
    SendCancelMode(label);
    EXPECT_EQ(edit->cancelSender, label);
    SendCancelMode(edit);
    EXPECT_EQ(edit->cancelSender, edit);
}

TEST_F(ControlTest, OnlyAControlOfOursHearsCancelMode)
{
    // The focus moves to a plain QLineEdit, so the sender must keep its null default.
    other->setFocus();
    SendCancelMode(label);
    EXPECT_EQ(edit->cancelSender, nullptr);
}

TEST_F(ControlTest, APressOnAScrollAreaViewportIsOnBehalfOfTheScrollArea)
{
    auto* list = new QListWidget(&window);
    // The list must not take the focus, since the edit hears the cancel only while it is focused.
    list->setFocusPolicy(Qt::NoFocus);
    window.layout()->addWidget(list);
    list->show();
    // In a Qt scroll area the viewport is a child widget that receives the mouse, yet the sender
    // must be the list around it.
    SendCancelMode(list->viewport());
    EXPECT_EQ(edit->cancelSender, list);
}

TEST_F(ControlTest, MouseCaptureGrabsAndReleasesTheMouse)
{
    edit->SetMouseCapture(true);
    EXPECT_TRUE(edit->MouseCapture());
    // Checks Qt's own grabber as well as the control's flag, so the two cannot drift apart.
    EXPECT_EQ(QWidget::mouseGrabber(), edit);
    edit->SetMouseCapture(false);
    EXPECT_FALSE(edit->MouseCapture());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(ControlTest, MaxLengthLimitsTypingButKeepsATextSetFromCode)
{
    edit->SetMaxLength(3);
    edit->setText(QStringLiteral("abcdef"));
    EXPECT_EQ(edit->text(), QStringLiteral("abcdef"));
    // Moves the cursor to the end without selecting; typing over a selection would replace text
    // and make room for the key.
    edit->end(false);
    KeyClick(edit, Qt::Key_X);
    EXPECT_EQ(edit->text(), QStringLiteral("abcdef"));
    // Six characters become five, still above the limit of 3, so deletion works while the Y that
    // follows is refused.
    KeyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("abcde"));
    KeyClick(edit, Qt::Key_Y);
    EXPECT_EQ(edit->text(), QStringLiteral("abcde"));

    edit->clear();
    TypeText(edit, QStringLiteral("wxyz"));
    EXPECT_EQ(edit->text(), QStringLiteral("wxy"));
}

TEST_F(ControlTest, ALongTextSetFromCodeStaysAcceptable)
{
    edit->SetMaxLength(3);
    edit->setText(QStringLiteral("abcdef"));
    int returns = 0;
    // QLineEdit holds this signal back when a validator or mask rejects the text, so one emission
    // shows that six characters pass despite the limit of 3.
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [&] { ++returns; });
    KeyClick(edit, Qt::Key_Return);
    EXPECT_EQ(returns, 1);

    // Longer than the 32767 characters a QLineEdit allows by default, so the text must not be cut
    // there either.
    const QString huge(70000, QLatin1Char('h'));
    edit->setText(huge);
    EXPECT_EQ(edit->text(), huge);
}

TEST_F(ControlTest, OnChangeFiresForEveryChangeOfTheText)
{
    struct TListener {
        int changes = 0;
        void Changed(QObject*) { ++changes; }
    } listener;
    edit->SetOnChange(TNotifyEvent::Make<&TListener::Changed>(&listener));
    edit->setText(QStringLiteral("from code"));
    KeyClick(edit, Qt::Key_A);
    // One change comes from setText and one from the typed key.
    EXPECT_EQ(listener.changes, 2);
}

TEST_F(ControlTest, ClientRectLiesInsideTheFrame)
{
    const QRect client = edit->ClientRect();
    EXPECT_TRUE(edit->rect().contains(client));
    // Equal centres mean the frame takes the same margin on opposite sides.
    EXPECT_EQ(client.center(), edit->rect().center());
    edit->setFrame(false);
    EXPECT_EQ(edit->ClientRect(), edit->rect());
}

} // namespace
