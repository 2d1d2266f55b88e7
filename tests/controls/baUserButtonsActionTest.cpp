/*
 * Checks the link between a button and a QAction, with or without the extra picture and group of a
 * TButtonAction. Linking copies the action's values into the button, and later changes of the
 * action flow on while the button still holds the value it got from it. In the other direction a
 * click runs the action, and a button popped up by its group unchecks it. Either side may be
 * destroyed first. The fixture turns exceptions caught during a click into text that a test can
 * compare.
 */
#include "baButtonAction.h"
#include "baUserButtons.h"

#include "baException.h"
#include "baExceptionGuard.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ButtonActions : public testing::Test {
protected:
    ButtonActions() : m_handler([this](std::exception_ptr e) { errors << ExceptionMessage(e); })
    {
        action.setText(QStringLiteral("&Open"));
        action.setToolTip(QStringLiteral("Opens a table"));
        action.SetImageIndex(7);
        action.SetGroupIndex(2);
    }

    // The window owns the button and deletes it at the end. A test may delete it earlier, since a
    // QObject then removes itself from its parent.
    TCustomUserWinButton* AddButton(int group = 0)
    {
        auto* button = new TCustomUserWinButton(&window);
        button->SetGroupIndex(group);
        return button;
    }

    QStringList errors;
    QWidget window;
    // Destroyed before the window and its buttons, so linked buttons must cope with losing their
    // action.
    TButtonAction action;

private:
    // Declared after the error list, so the handler is gone before the list it writes to.
    TScopedExceptionHandler m_handler;
};

// The action brings group 2, which a button in group 3 must refuse. A plain QAction has no group
// to give, so group 0 stays.
TEST_F(ButtonActions, LinkingCopiesTheActionAndTheGroupOnlyIntoAnUngroupedButton)
{
    struct TCase {
        const char* name;
        bool plain;      // a QAction without picture and group
        int buttonGroup; // before linking
        int group;       // after
        int image;
    };
    const TCase cases[] = {
        {"ungrouped button", false, 0, 2, 7},
        {"grouped button keeps its group", false, 3, 3, 7},
        {"plain action", true, 0, 0, -1},
    };
    QAction plain(QStringLiteral("&Open"));
    plain.setToolTip(QStringLiteral("Opens a table"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomUserWinButton* button = AddButton(c.buttonGroup);
        // A picture different from any expected one shows that linking overwrites it, even with -1
        // when the action has none.
        button->SetImageIndex(4);
        QAction* linked = c.plain ? &plain : &action;
        // Disabled before linking, so the button can only be disabled by the copy. Enabling it
        // afterwards then tests that later changes follow.
        linked->setEnabled(false);
        button->SetAction(linked);
        EXPECT_EQ(button->Action(), linked);
        EXPECT_EQ(button->GroupIndex(), c.group);
        EXPECT_EQ(button->ImageIndex(), c.image);
        EXPECT_EQ(button->Text(), QStringLiteral("&Open"));
        EXPECT_EQ(button->toolTip(), QStringLiteral("Opens a table"));
        EXPECT_FALSE(button->isEnabled());
        linked->setEnabled(true);
        EXPECT_TRUE(button->isEnabled());
    }
}

// Each value follows a change of the action, unless the button was given a value of its own.
TEST_F(ButtonActions, ValuesFollowTheActionWhileTheButtonKeepsItsPreviousOne)
{
    // Each row changes one value of the action, optionally gives the button its own value first,
    // and asks whether the button followed. A null own means that case does not apply.
    struct TCase {
        const char* name;
        std::function<void(TButtonAction&)> change;
        std::function<void(TCustomUserWinButton&)> own;
        std::function<bool(const TCustomUserWinButton&)> followed;
    };
    const TCase cases[] = {
        {"caption", [](TButtonAction& a) { a.setText(QStringLiteral("&Close")); },
         [](TCustomUserWinButton& b) { b.SetText(QStringLiteral("Mine")); },
         [](const TCustomUserWinButton& b) { return b.Text() == QStringLiteral("&Close"); }},
        // A flag that differs from the action's previous one already has the new one.
        {"enabled", [](TButtonAction& a) { a.setEnabled(false); }, nullptr,
         [](const TCustomUserWinButton& b) { return !b.isEnabled(); }},
        // Qt disables a hidden action, and the button with it.
        {"visible", [](TButtonAction& a) { a.setVisible(false); }, nullptr,
         [](const TCustomUserWinButton& b) { return b.isHidden() && !b.isEnabled(); }},
        {"hint", [](TButtonAction& a) { a.setToolTip(QStringLiteral("Closes")); },
         [](TCustomUserWinButton& b) { b.setToolTip(QStringLiteral("Mine")); },
         [](const TCustomUserWinButton& b) { return b.toolTip() == QStringLiteral("Closes"); }},
        {"picture", [](TButtonAction& a) { a.SetImageIndex(9); },
         [](TCustomUserWinButton& b) { b.SetImageIndex(1); },
         [](const TCustomUserWinButton& b) { return b.ImageIndex() == 9; }},
        {"group", [](TButtonAction& a) { a.SetGroupIndex(5); },
         [](TCustomUserWinButton& b) { b.SetGroupIndex(1); },
         [](const TCustomUserWinButton& b) { return b.GroupIndex() == 5; }},
    };
    for (const TCase& c : cases) {
        for (const bool own : {false, true}) {
            if (own && !c.own) continue;
            SCOPED_TRACE(testing::Message() << c.name << (own ? " of its own" : " linked"));
            // A new action for each pass, so a value changed by one row cannot reach the next.
            TButtonAction linked;
            linked.setText(QStringLiteral("&Open"));
            linked.SetImageIndex(7);
            linked.SetGroupIndex(2);
            TCustomUserWinButton* button = AddButton();
            button->SetAction(&linked);
            if (own) c.own(*button);
            c.change(linked);
            // With its own caption "Mine" the button no longer matches the action's earlier
            // "&Open" and keeps it; a button still showing "&Open" changes to "&Close".
            EXPECT_EQ(c.followed(*button), !own);
            delete button;
        }
    }
}

// The action's checked state moves Down only if the button has a group and boAllowAllUp is set.
// Without that option the action may not even press the button.
TEST_F(ButtonActions, CheckedMovesDownOnlyInAGroupThatMayBeAllUp)
{
    struct TCase {
        const char* name;
        int group;
        bool allowAllUp;
        bool checked; // before, and Down with it
        bool down;    // after the action's checked state turned
    };
    const TCase cases[] = {
        {"goes down", 1, true, false, true},
        {"comes up", 1, true, true, false},
        {"ungrouped", 0, true, false, false},
        {"the group keeps one down", 1, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QAction linked;
        linked.setCheckable(true);
        linked.setChecked(c.checked);
        TCustomUserWinButton* button = AddButton(c.group);
        button->SetOptions(c.allowAllUp ? TButtonOptions(boAllowAllUp) : TButtonOptions());
        // Button and action start out equal, so any difference at the end comes from the action's
        // change and not from linking.
        button->SetDown(c.checked);
        button->SetAction(&linked);
        linked.setChecked(!c.checked);
        EXPECT_EQ(button->Down(), c.down);
        delete button;
    }
}

// Both buttons share a window and group 1, so pressing the second releases the first. The release
// has to travel back to the action, or the action would stay checked with its button up.
TEST_F(ButtonActions, AButtonPoppedUpByItsGroupUnchecksItsAction)
{
    action.setCheckable(true);
    action.setChecked(true);
    TCustomUserWinButton* first = AddButton(1);
    TCustomUserWinButton* second = AddButton(1);
    first->SetAction(&action);
    first->SetDown(true);
    second->Click();
    EXPECT_TRUE(second->Down());
    EXPECT_FALSE(first->Down());
    EXPECT_FALSE(action.isChecked());
}

TEST_F(ButtonActions, AClickRunsOnClickOrElseTheAction)
{
    struct TClicks {
        int count = 0;
        void Click(QObject*) { ++count; }
    } clicks;
    int triggered = 0;
    bool raise = false;
    // The lambda refers to locals of this test, so the action must not be triggered once the test
    // body has ended.
    QObject::connect(&action, &QAction::triggered, [&] {
        ++triggered;
        if (raise) throw Exception(QStringLiteral("action failed"));
    });
    TCustomUserWinButton* button = AddButton();
    button->SetAction(&action);
    button->Click();
    EXPECT_EQ(triggered, 1);

    // A disabled action does not run, even when the button was enabled again.
    action.setEnabled(false);
    // Disabling the action has disabled the button too. Enabling just the button lets the click
    // through, and the action itself then refuses to run.
    button->setEnabled(true);
    button->Click();
    EXPECT_EQ(triggered, 1);
    action.setEnabled(true);

    // An exception of the action is reported and releases the press.
    raise = true;
    // The press is set by hand so that there is something for the failing click to release.
    button->Client().SetPressed();
    button->Click();
    // The exception does not leave Click; it reaches the fixture's handler, which stores its
    // message.
    EXPECT_EQ(errors, QStringList{QStringLiteral("action failed")});
    EXPECT_FALSE(button->Client().GetState() & pcsPressed);
    raise = false;

    button->SetOnClick(TNotifyEvent::Make<&TClicks::Click>(&clicks));
    button->Click();
    EXPECT_EQ(clicks.count, 1);
    // Still 2, from the first click and the one that threw: with OnClick assigned, the action is
    // passed over.
    EXPECT_EQ(triggered, 2);
}

TEST_F(ButtonActions, EitherSideMayGoFirst)
{
    TCustomUserWinButton* button = AddButton();
    // Created on the heap so that it can be destroyed while the button is still linked to it.
    auto* doomed = new TButtonAction;
    doomed->SetImageIndex(3);
    button->SetAction(doomed);
    delete doomed;
    EXPECT_EQ(button->Action(), nullptr);
    button->Click();
    // The picture was copied on linking, so it outlives the action, and a click with no action
    // left does nothing.
    EXPECT_EQ(button->ImageIndex(), 3);

    button->SetAction(&action);
    EXPECT_EQ(button->ImageIndex(), 7);
    delete button;
    // With the button gone, a change, a new caption and a trigger must not reach it any more.
    action.SetImageIndex(8);
    action.setText(QStringLiteral("Still here"));
    action.trigger();
    EXPECT_EQ(action.text(), QStringLiteral("Still here"));

    // Unlinking leaves the button as it is.
    button = AddButton();
    button->SetAction(&action);
    button->SetAction(nullptr);
    action.SetImageIndex(9);
    EXPECT_EQ(button->Action(), nullptr);
    // The picture is 8, the action's value at the time of linking; the later 9 no longer arrives.
    EXPECT_EQ(button->ImageIndex(), 8);
}

} // namespace
