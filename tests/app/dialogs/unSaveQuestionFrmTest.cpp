// The save question: its buttons in their order, what each answers, and that closing the
// window answers Cancel.

#include "appTestSupport.h"
#include "cuLocalization.h"
#include "modalanswer.h"
#include "testinput.h"
#include "unSaveQuestionFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The base class supplies the application environment; the fixture itself adds only the global,
// which every test here needs before a form is built.
class SaveQuestionFrmTest : public TAppTest {
protected:
    // The first test expects this title as the window title, so the two texts change together.
    std::unique_ptr<TGlobal> m_global = MakeGlobal({"Title=Birds app"});
};

TEST_F(SaveQuestionFrmTest, ShowsTheQuestionOverSaveDoNotSaveAndCancelInThatOrder)
{
    TSaveQuestionForm form(QStringLiteral("Save changes in \"birds\"?"));
    EXPECT_EQ(form.windowTitle(), "Birds app");
    EXPECT_EQ(form.lbQuestion()->text(), "Save changes in \"birds\"?");
    EXPECT_GT(form.lbQuestion()->font().pointSizeF(), form.font().pointSizeF()) << "the question is a heading";
    const QList<QPushButton*> buttons = {form.btSave(), form.btDontSave(), form.btCancel()};
    EXPECT_EQ(buttons[0]->text(), LoadMessage(2028));
    EXPECT_EQ(buttons[1]->text(), LoadMessage(2029));
    EXPECT_EQ(buttons[2]->text(), LoadMessage(2024));
    EXPECT_TRUE(buttons[0]->isDefault());
    // The layout places the buttons when the form is shown, so their x positions mean something
    // only from here on.
    form.show();
    EXPECT_LT(buttons[0]->x(), buttons[1]->x());
    EXPECT_LT(buttons[1]->x(), buttons[2]->x());
}

TEST_F(SaveQuestionFrmTest, EachWayOutGivesItsAnswer)
{
    struct Case {
        const char* name;
        std::function<void(TSaveQuestionForm&)> act;
        TMsgBoxResult answer;
    };
    // Enter and Esc are sent to the form, not to a button, so these rows also check which button
    // each key reaches.
    const Case cases[] = {
        {"Save", [](TSaveQuestionForm& f) { f.btSave()->click(); }, idYes},
        {"Enter", [](TSaveQuestionForm& f) { TestInput::KeyClick(&f, Qt::Key_Return); }, idYes},
        {"Do not Save", [](TSaveQuestionForm& f) { f.btDontSave()->click(); }, idNo},
        {"Cancel", [](TSaveQuestionForm& f) { f.btCancel()->click(); }, idCancel},
        {"Esc", [](TSaveQuestionForm& f) { TestInput::KeyClick(&f, Qt::Key_Escape); }, idCancel},
        {"closed", [](TSaveQuestionForm& f) { f.close(); }, idCancel},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh form, because every way out closes the one it was used on.
        TSaveQuestionForm form(QStringLiteral("?"));
        form.show();
        c.act(form);
        EXPECT_FALSE(form.isVisible()) << c.name;
        EXPECT_EQ(form.Answer(), c.answer) << c.name;
    }
}

TEST_F(SaveQuestionFrmTest, AskSaveChangesAsksTheDialogAboutTheTable)
{
    QString question;
    // The answer has to be in place before AskSaveChanges, which returns only when its dialog has
    // been closed.
    TModalAnswer answer([&](QWidget* modal) {
        auto* form = dynamic_cast<TSaveQuestionForm*>(modal);
        // A failed ASSERT leaves only this lambda, not the test around it.
        ASSERT_NE(form, nullptr);
        question = form->lbQuestion()->text();
        form->btDontSave()->click();
    });
    EXPECT_EQ(AskSaveChanges(QStringLiteral("birds")), idNo);
    // The text was copied out while the dialog was open, as the form is out of reach after the
    // call.
    EXPECT_EQ(question, LoadMessageFmt(2073, {"birds"}));
}

} // namespace
