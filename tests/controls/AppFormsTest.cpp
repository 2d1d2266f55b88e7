/*
 * Runs the modal input dialog and checks its layout, its keys and the value it hands back.
 * InputQueryEx returns only when the dialog has closed, so each test first creates a TModalAnswer
 * whose function receives the open dialog, inspects it and closes it. The result and the value are
 * checked after that. Exceptions raised while the dialog is open reach the fixture's handler,
 * which collects their messages in errors.
 */
#include "AppForms.h"

#include "baException.h"
#include "baExceptionGuard.h"
#include "fakeuserinterface.h"
#include "modalanswer.h"
#include "testinput.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

using namespace TestInput;

TExEdit* InputEdit(QWidget* modal)
{
    return modal->findChild<TExEdit*>(QStringLiteral("InputEdit"));
}

// Gives null when the dialog has no child of that name; the read-only test uses this to show that
// Cancel is missing.
QPushButton* Button(QWidget* modal, const char* name)
{
    return modal->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Validation refuses the text "bad".
struct TValidator {
    int calls = 0;
    QObject* sender = nullptr;
    void Validate(QObject* control)
    {
        // Counted before the text is tested, so a refused attempt counts too.
        ++calls;
        sender = control;
        if (static_cast<TExEdit*>(control)->text() == QStringLiteral("bad"))
            throw Exception(QStringLiteral("Not that one."));
    }
};

class InputQuery : public testing::Test {
protected:
    InputQuery() : m_handler([this](std::exception_ptr e) { errors << ExceptionMessage(e); }) {}

    TFakeUserInterface ui;
    QStringList errors;

private:
    // Declared after errors, so it is destroyed first and the handler cannot write to a list that
    // is already gone.
    TScopedExceptionHandler m_handler;
};

TEST_F(InputQuery, TheDialogIsTheEditsWidthPlusMarginsWithButtonsAtTheRight)
{
    QString value = QStringLiteral("x");
    TModalAnswer answer([](QWidget* modal) {
        const TExEdit* edit = InputEdit(modal);
        ASSERT_TRUE(edit);
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Caption"));
        EXPECT_EQ(edit->geometry().left(), 8);
        EXPECT_EQ(edit->width(), 320);
        EXPECT_EQ(edit->MaxLength(), 255);
        EXPECT_EQ(modal->width(), 336);
        // The content is at least 70 pixels high; the buttons stand 8 pixels below it.
        const QPushButton* ok = Button(modal, "OKButton");
        QPushButton* cancel = Button(modal, "CancelButton");
        ASSERT_TRUE(ok && cancel);
        // The right edge is 8 + 320 = 328. Two buttons of 73 with a gap of 7 take 153 pixels, so
        // OK starts at 175 and Cancel at 255.
        EXPECT_EQ(ok->geometry(), QRect(328 - 153, 78, 73, 25));
        EXPECT_EQ(cancel->geometry(), QRect(328 - 73, 78, 73, 25));
        EXPECT_EQ(modal->height(), 78 + 25 + 8);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_TRUE(ok->isEnabled());
        cancel->click();
    });
    EXPECT_FALSE(InputQueryEx(QStringLiteral("Caption"), QStringLiteral("Prompt:"), value));
    // A false result alone does not prove that the dialog was shown and the checks inside the
    // function ran.
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(value, QStringLiteral("x"));
}

TEST_F(InputQuery, AWidePromptWidensTheEditAndTheDialog)
{
    QString value;
    const QString prompt(120, u'W');
    int labelWidth = 0;
    TModalAnswer answer([&](QWidget* modal) {
        const QLabel* label = modal->findChild<QLabel*>();
        ASSERT_TRUE(label);
        labelWidth = label->width();
        EXPECT_GT(labelWidth, 320);
        EXPECT_EQ(InputEdit(modal)->width(), labelWidth);
        // The margins of 8 on both sides make up the 16.
        EXPECT_EQ(modal->width(), labelWidth + 16);
        // The slot is called by name because modal is a plain QWidget pointer, and reject belongs
        // to QDialog.
        QMetaObject::invokeMethod(modal, "reject");
    });
    EXPECT_FALSE(InputQueryEx(QStringLiteral("Caption"), prompt, value, {}, true));
    EXPECT_TRUE(answer.Answered());
}

struct TTrimCase {
    const char* name;
    bool password;
    QString typed;
    QString expected;
};

TEST_F(InputQuery, TheAnswerIsTrimmedExceptAPassword)
{
    const TTrimCase cases[] = {
        {"text", false, QStringLiteral("  a b  "), QStringLiteral("a b")},
        {"password", true, QStringLiteral("  a b  "), QStringLiteral("  a b  ")},
    };
    for (const TTrimCase& c : cases) {
        QString value = QStringLiteral("old");
        TModalAnswer answer([&](QWidget* modal) {
            TExEdit* edit = InputEdit(modal);
            EXPECT_EQ(edit->echoMode(), c.password ? QLineEdit::Password : QLineEdit::Normal) << c.name;
            // With the old text selected, typing replaces it instead of adding to it.
            edit->selectAll();
            TypeText(edit, c.typed);
            KeyClick(edit, Qt::Key_Return);
        });
        EXPECT_TRUE(InputQueryEx(QStringLiteral("Caption"), QStringLiteral("Prompt"), value, {}, false, c.password))
            << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

TEST_F(InputQuery, OKIsEnabledOnlyForAnAnswer)
{
    for (const bool password : {false, true}) {
        QString value = QStringLiteral("  ");
        TModalAnswer answer([&](QWidget* modal) {
            TExEdit* edit = InputEdit(modal);
            const QPushButton* ok = Button(modal, "OKButton");
            // The first test is for emptiness only.
            EXPECT_TRUE(ok->isEnabled());
            // Puts the cursor at the end without a selection, so the next characters are appended.
            edit->end(false);
            TypeText(edit, QStringLiteral(" "));
            // The text is now three blanks. As an ordinary answer it would be trimmed to nothing,
            // so OK goes off; a password keeps its blanks and counts as an answer.
            EXPECT_EQ(ok->isEnabled(), password);
            TypeText(edit, QStringLiteral("a"));
            EXPECT_TRUE(ok->isEnabled());
            edit->clear();
            EXPECT_FALSE(ok->isEnabled());
            QMetaObject::invokeMethod(modal, "reject");
        });
        EXPECT_FALSE(InputQueryEx(QStringLiteral("Caption"), QStringLiteral("Prompt"), value, {}, false, password));
        // A cancelled dialog leaves the caller's value as it was, blanks included.
        EXPECT_EQ(value, QStringLiteral("  "));
    }
    // An empty start disables OK unless empty answers are allowed.
    for (const bool allowEmpty : {false, true}) {
        QString value;
        TModalAnswer answer([&](QWidget* modal) {
            EXPECT_EQ(Button(modal, "OKButton")->isEnabled(), allowEmpty);
            QMetaObject::invokeMethod(modal, "reject");
        });
        InputQueryEx(QStringLiteral("Caption"), QStringLiteral("Prompt"), value, {}, allowEmpty);
    }
}

TEST_F(InputQuery, AFailedValidationKeepsTheDialogOpenWithTheEditFocused)
{
    TValidator validator;
    QString value = QStringLiteral("bad");
    TModalAnswer answer([&](QWidget* modal) {
        TExEdit* edit = InputEdit(modal);
        QPushButton* ok = Button(modal, "OKButton");
        // Moves the focus away from the edit, so that finding it there later proves that the
        // failed validation put it back.
        ok->setFocus();
        ok->click();
        EXPECT_TRUE(modal->isVisible());
        EXPECT_EQ(errors, QStringList{QStringLiteral("Not that one.")});
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(validator.sender, edit);
        edit->setText(QStringLiteral("good"));
        // The second click validates "good" and closes the dialog, which makes two calls in all.
        ok->click();
    });
    EXPECT_TRUE(InputQueryEx(QStringLiteral("Caption"), QStringLiteral("Prompt"), value,
                             TNotifyEvent::Make<&TValidator::Validate>(&validator)));
    EXPECT_EQ(validator.calls, 2);
    EXPECT_EQ(value, QStringLiteral("good"));
}

TEST_F(InputQuery, ReadOnlyHasNoCancelAndEscapeConfirms)
{
    // Both keys must return true: with nothing to change there is nothing to cancel.
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QString value = QStringLiteral("fixed");
        TModalAnswer answer([&](QWidget* modal) {
            TExEdit* edit = InputEdit(modal);
            EXPECT_TRUE(edit->isReadOnly());
            EXPECT_EQ(Button(modal, "CancelButton"), nullptr);
            // OK takes the place at the right end. The last pixel is 327, because QRect::right()
            // lies inside the rectangle.
            EXPECT_EQ(Button(modal, "OKButton")->geometry().right(), 8 + 320 - 1);
            KeyClick(edit, key);
        });
        EXPECT_TRUE(InputQueryEx(QStringLiteral("Caption"), QStringLiteral("Prompt"), value, {}, false, false, true));
        EXPECT_EQ(value, QStringLiteral("fixed"));
    }
}

TEST_F(InputQuery, EscapeCancelsAndALongValueIsShownWhole)
{
    const QString original(300, u'v');
    QString value = original;
    TModalAnswer answer([&](QWidget* modal) {
        TExEdit* edit = InputEdit(modal);
        // The value has 300 characters, more than the limit of 255 seen with a short value, and
        // must not be cut when it is loaded.
        EXPECT_EQ(edit->text(), original);
        KeyClick(edit, Qt::Key_Escape);
    });
    EXPECT_FALSE(InputQueryEx(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(value, original);
}

TEST_F(InputQuery, TheDialogStaysOnTopOfAWindowThatDoes)
{
    // Must be set before the dialog opens, since the flag is checked on the open dialog.
    ui.activeWindowStaysOnTop = true;
    QString value = QStringLiteral("x");
    TModalAnswer answer([](QWidget* modal) {
        EXPECT_TRUE(modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QMetaObject::invokeMethod(modal, "reject");
    });
    InputQueryEx(QStringLiteral("Caption"), QStringLiteral("Prompt"), value);
    EXPECT_TRUE(answer.Answered());
}

TEST(Former, ControlsKeepTheirSizeAndTheButtonsFollowThem)
{
    TFormer former(QStringLiteral("Caption"), true);
    auto* label = new QLabel(QStringLiteral("text"));
    // The size is set before AddControl, which moves the label and makes the form its parent but
    // does not resize it.
    label->resize(200, 150);
    EXPECT_EQ(former.AddControl(label, 20, 30), label);
    EXPECT_EQ(label->parentWidget(), former.Form());
    EXPECT_EQ(label->geometry(), QRect(20, 30, 200, 150));
    EXPECT_EQ(former.CancelButton(), nullptr);
    TModalAnswer answer([](QWidget* modal) {
        // The label ends at x = 20 + 200 = 220 and y = 30 + 150 = 180. OK ends at 220 and starts 8
        // below, at 188; another 8 on the right and below the button give the form's size.
        EXPECT_EQ(modal->findChild<QPushButton*>(QStringLiteral("OKButton"))->geometry(), QRect(220 - 73, 188, 73, 25));
        EXPECT_EQ(modal->size(), QSize(228, 188 + 25 + 8));
        QMetaObject::invokeMethod(modal, "reject");
    });
    EXPECT_FALSE(former.ShowDialog(label, 0, {}, 0));
}

} // namespace
