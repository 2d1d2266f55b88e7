/*
 * Drives the progress window in two ways: as a bare form, to pin its layout and its refusal to
 * close, and through the factory, which hands out a window that stays up until the pointer to it
 * is reset. While it is up the program's other windows are disabled; the reset enables those it
 * disabled and gives the keyboard back. The tests reach the form behind that pointer with
 * ShownProgressForm, where null means that none is up. Activation arrives through the event loop,
 * so events are processed before a test relies on the active window.
 */
#include "baProgressForm.h"

#include "baClock.h"
#include "baModalFocus.h"
#include "modalanswer.h"
#include "shownprogressform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A visible, active main window with a focused edit.
struct TMainWindow {
    QWidget window;
    // Declared after window, because its initialiser takes the window as parent; the window
    // deletes it.
    QLineEdit* edit = new QLineEdit(&window);

    TMainWindow()
    {
        window.setGeometry(100, 100, 600, 400);
        window.show();
        window.activateWindow();
        edit->setFocus();
        // Activation and focus come as events; without this round the check below may find no
        // active window yet.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &window);
    }
};

// Time stands still until a test sets ms, so the delay before the form appears needs no real
// waiting. Now returns an invalid date.
class TFakeClock : public TClock {
public:
    qint64 ms = 0;
    qint64 TickMs() const override { return ms; }
    QDateTime Now() const override { return {}; }
};

} // namespace

// The width of 284 is 16 + 252 + 16 across the label and 22 + 240 + 22 across the bar. With the
// bar shown the label loses 20 of its 91 pixels of height, so its centred text has its middle at
// about 35 instead of 45, above the bar's top at 52.
TEST(ProgressForm, LayoutMakesRoomForTheBar)
{
    TProgressForm form;
    EXPECT_EQ(form.size(), QSize(284, 91));
    // Equal limits mean a fixed size: the user cannot stretch the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.Label()->geometry(), QRect(16, 0, 252, 91));
    EXPECT_TRUE(form.Label()->wordWrap());
    EXPECT_EQ(form.Label()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(form.Bar()->geometry(), QRect(22, 52, 240, 19));
    EXPECT_EQ(form.Bar()->minimum(), 1);
    EXPECT_EQ(form.Bar()->maximum(), 1);
    // The form is never shown here, so isVisible would be false either way; isVisibleTo asks
    // whether the bar would show along with its form.
    EXPECT_FALSE(form.Bar()->isVisibleTo(&form));

    form.SetBarVisible(true);
    EXPECT_TRUE(form.Bar()->isVisibleTo(&form));
    EXPECT_EQ(form.Label()->geometry(), QRect(16, 0, 252, 71));
    form.SetBarVisible(false);
    EXPECT_FALSE(form.Bar()->isVisibleTo(&form));
    EXPECT_EQ(form.Label()->geometry(), QRect(16, 0, 252, 91));
}

TEST(ProgressForm, UserCannotCloseIt)
{
    TProgressForm form;
    form.show();
    // close returns false when the window turns the close event down.
    EXPECT_FALSE(form.close());
    form.reject(); // what Escape does
    EXPECT_TRUE(form.isVisible());
}

TEST(ProgressForm, ShownWindowDisablesTheOthersUntilItGoes)
{
    TMainWindow main;
    // Disabled before the progress starts: the progress window must tell the windows it disabled
    // itself from this one, or its end would enable this one too.
    QWidget disabledBefore;
    disabledBefore.show();
    disabledBefore.setEnabled(false);

    TProgressFormFactory factory;
    auto window = factory.ShowProgressWindow("Loading");
    TProgressForm* form = ShownProgressForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Loading");
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(main.window.isEnabled());
    EXPECT_FALSE(form->Bar()->isVisibleTo(form));
    EXPECT_LE((form->frameGeometry().center() - main.window.frameGeometry().center()).manhattanLength(), 4)
        << "centred on the active window";

    window->SetText("Record 5");
    window->SetBar(5, 10);
    window->ProcessMessages();
    EXPECT_EQ(form->Label()->text(), "Record 5");
    EXPECT_TRUE(form->Bar()->isVisibleTo(form));
    EXPECT_EQ(form->Bar()->maximum(), 10);
    EXPECT_EQ(form->Bar()->value(), 5);

    window.reset();
    // The form is gone and the main window enabled as soon as reset returns; only the activation
    // needs the event loop.
    EXPECT_EQ(ShownProgressForm(), nullptr);
    EXPECT_TRUE(main.window.isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &main.window);
    EXPECT_EQ(QApplication::focusWidget(), main.edit);
    EXPECT_FALSE(disabledBefore.isEnabled()) << "a window disabled before stays disabled";
}

// Right after a dialog closes no window may be active: the main window owns the progress
// window then, so that the window manager keeps it above the program's windows.
TEST(ProgressForm, WithoutAnActiveWindowTheMainWindowOwnsIt)
{
    TMainWindow main;
    QWidget dialog;
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    dialog.hide();
    QApplication::processEvents();
    // The case rests on this: with some window still active, the owner found below would say
    // nothing about the fallback to the main window.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    TProgressFormFactory factory;
    factory.SetMainWindow(&main.window);
    auto window = factory.ShowProgressWindow("Printing");
    TProgressForm* form = ShownProgressForm();
    ASSERT_NE(form, nullptr);
    // transientParent belongs to the native window, which exists once the form has been shown.
    ASSERT_NE(form->windowHandle(), nullptr);
    EXPECT_EQ(form->windowHandle()->transientParent(), main.window.windowHandle());
    EXPECT_LE((form->frameGeometry().center() - main.window.frameGeometry().center()).manhattanLength(), 4);
    window.reset();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &main.window);
}

// A dialog's button started the work, and the dialog is no longer the active window (another
// window of the program came and went): the progress window must still stand above it, so
// the topmost modal window owns it, not the active or the main window.
TEST(ProgressForm, TheTopmostModalWindowOwnsIt)
{
    TMainWindow main;
    QDialog dialog(&main.window);
    dialog.setGeometry(150, 150, 300, 200);
    // Filled while the form is up, since the form is gone once exec returns. It stays null, and
    // fails the last check, when no form or no native window was found.
    QWindow* owner = nullptr;
    // Runs while exec below shows the dialog, and has to accept it, or exec would not return.
    TModalAnswer answer([&](QWidget*) {
        QWidget passing;
        passing.show();
        passing.activateWindow();
        QApplication::processEvents();
        passing.hide();
        QApplication::processEvents();
        EXPECT_NE(QApplication::activeWindow(), &dialog);
        TProgressFormFactory factory;
        factory.SetMainWindow(&main.window);
        auto window = factory.ShowProgressWindow("Printing");
        if (TProgressForm* form = ShownProgressForm(); form && form->windowHandle())
            owner = form->windowHandle()->transientParent();
        window.reset();
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(owner, dialog.windowHandle());
}

// A long work started from a dialog: the progress window disables every window meanwhile.
// When the dialog closes, the main window's keyboard is where it was (on its edit), not on
// its first control.
TEST(ProgressForm, EachWindowKeepsItsKeyboardControl)
{
    TModalFocusReturn focusReturn;
    QWidget main;
    new QPushButton(QStringLiteral("Add"), &main); // first in the window's tab order
    auto* edit = new QLineEdit(&main);
    edit->move(0, 50);
    main.setGeometry(100, 100, 600, 400);
    main.show();
    main.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    QDialog dialog(&main);
    auto* start = new QPushButton(QStringLiteral("Export"), &dialog);
    start->setFocus();
    TModalAnswer answer([&](QWidget*) {
        EXPECT_EQ(QApplication::focusWidget(), start);
        TProgressFormFactory factory;
        factory.SetMainWindow(&main);
        // The pointer is reset in the same statement: opening and closing once is enough to
        // disable the windows and enable them again, which is what can take the focus from their
        // controls.
        factory.ShowProgressWindow("Exporting").reset();
        dialog.accept();
    });
    dialog.exec();
    // Several rounds, since an event handled in one can queue the activation that a later one
    // delivers.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &main);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST(ProgressForm, OwnerDestroyedDuringTheProgress)
{
    // On the heap, so that the window under the progress window can be destroyed first; neither
    // SetBar nor the reset may touch it after that.
    auto main = std::make_unique<TMainWindow>();
    TProgressFormFactory factory;
    auto window = factory.ShowProgressWindow("Saving");
    main.reset();
    window->SetBar(1, 2);
    window.reset(); // nothing left to enable or activate
    EXPECT_EQ(ShownProgressForm(), nullptr);
}

TEST(ProgressForm, ProgressShowsTheFormAfterTheDelay)
{
    TFakeClock clock;
    SetClock(&clock);
    TProgressFormFactory factory;
    SetProgressWindowFactory(&factory);

    TProgress::Start("Searching");
    TProgress::Step(0, 100);
    EXPECT_EQ(ShownProgressForm(), nullptr);
    // At 0 ms the first step shows nothing; at 200 ms the next one opens the form. The figure
    // shown is one more than the step passed: Step(4, 100) gives 5% and a bar at 5, the steps
    // counting from 0.
    clock.ms = 200;
    TProgress::Step(4, 100);
    TProgressForm* form = ShownProgressForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Searching");
    EXPECT_EQ(form->Label()->text(), "5%");
    EXPECT_EQ(form->Bar()->value(), 5);
    TProgress::Finish();
    EXPECT_EQ(ShownProgressForm(), nullptr);

    // Factory and clock are locals registered for the whole program, so both are taken back before
    // they go out of scope.
    SetProgressWindowFactory(nullptr);
    SetClock(nullptr);
}
