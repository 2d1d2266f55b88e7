// The password dialog: the current password checked exactly, the new one typed twice, an
// empty new one removing the protection, and the edits emptied on closing.

#include "appTestSupport.h"
#include "baExceptionGuard.h"
#include "cuLocalization.h"
#include "unSetPasswordFrm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class SetPasswordFrmTest : public TAppTest {
protected:
    std::unique_ptr<TGlobal> m_global = MakeGlobal();
    QStringList m_errors;
    // Refusals reach the test as exceptions, recorded here as message text, while the confirmation
    // of a new password arrives as a message box in m_ui.
    TScopedExceptionHandler m_recordErrors{[this](std::exception_ptr error) { m_errors << ExceptionMessage(error); }};
};

TEST_F(SetPasswordFrmTest, ConfirmsOnlyTheRightCurrentPasswordAndTwoEqualNewOnes)
{
    struct Case {
        const char* name;
        QString current, typedCurrent, newOne, repeated;
        int error; // 0: confirmed
    };
    // A case without a current password leaves both fields for it empty. The two failing rows
    // differ in their message: 3233 for a wrong current password, 3121 for two new ones that are
    // not equal.
    const Case cases[] = {
        {"set", "", "", "Secret", "Secret", 0},
        {"change", "Old", "Old", "New", "New", 0},
        {"remove", "Old", "Old", "", "", 0},
        {"wrong case", "Old", "old", "New", "New", 3233},
        {"typing error", "", "", "Secret", "Secrets", 3121},
    };
    for (const Case& c : cases) {
        // Both records belong to the fixture and outlive the form, so without clearing them a case
        // would see the results of the one before.
        m_errors.clear();
        m_ui.messageBoxes.clear();
        TSetPasswordForm form;
        form.SetPassword(c.current);
        form.show();
        // There is nothing to ask for when no password is set, so the edit and its label are
        // disabled in that case.
        EXPECT_EQ(form.ed1()->isEnabled(), !c.current.isEmpty()) << c.name;
        EXPECT_EQ(form.lb2()->isEnabled(), !c.current.isEmpty()) << c.name;
        form.ed1()->setText(c.typedCurrent);
        form.ed2()->setText(c.newOne);
        form.ed3()->setText(c.repeated);
        form.bt1()->click();
        if (c.error) {
            EXPECT_EQ(m_errors, QStringList{LoadMessage(c.error)}) << c.name;
            EXPECT_TRUE(form.isVisible()) << c.name;
            EXPECT_EQ(form.ed2()->text(), c.newOne) << "the input stays";
            // After a refusal the form still reports the old password, so a caller never receives
            // one that was not confirmed.
            EXPECT_EQ(form.Password(), c.current) << c.name;
        } else {
            EXPECT_TRUE(m_errors.isEmpty()) << c.name;
            EXPECT_EQ(form.result(), QDialog::Accepted) << c.name;
            EXPECT_EQ(form.Password(), c.newOne) << c.name;
            // ASSERT stops the test here, because the next line reads the first box.
            ASSERT_EQ(m_ui.messageBoxes.size(), 1u) << c.name;
            EXPECT_TRUE(m_ui.messageBoxes[0].text.startsWith(LoadMessage(3122)));
        }
    }
}

TEST_F(SetPasswordFrmTest, TheEditsAreEmptiedWhenTheDialogCloses)
{
    // Both ways of closing are tried, as a cancelled dialog must not keep typed passwords either.
    for (const bool confirm : {true, false}) {
        TSetPasswordForm form;
        form.SetPassword(QStringLiteral("Old"));
        form.show();
        form.ed1()->setText(QStringLiteral("Old"));
        form.ed2()->setText(QStringLiteral("New"));
        form.ed3()->setText(QStringLiteral("New"));
        EXPECT_EQ(form.ed2()->echoMode(), QLineEdit::Password);
        (confirm ? form.bt1() : form.bt2())->click();
        EXPECT_FALSE(form.isVisible());
        for (const QLineEdit* edit : {form.ed1(), form.ed2(), form.ed3()}) EXPECT_TRUE(edit->text().isEmpty()) << confirm;
        // The result is read after the edits have been emptied, so the form has to hold it apart
        // from them.
        EXPECT_EQ(form.Password(), confirm ? "New" : "Old");
    }
}

} // namespace
