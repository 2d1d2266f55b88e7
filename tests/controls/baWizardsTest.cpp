/*
 * Walks a wizard through linked pages on a dialog and checks which page and buttons show, the path
 * kept for going back, and the dialog's result. Going on first calls the page's before-next
 * handler, which may choose another next page or throw to stay; only then does the page join the
 * history that Back follows. A page without a next page offers Done in place of Next. The wizard's
 * buttons exist only once it has executed, directly or through Loaded, so a test must do that
 * before it uses them.
 */
#include "baWizards.h"

#include "baException.h"
#include "baExceptionGuard.h"
#include "baThemes.h"
#include "cuSystemColors.h"
#include "testinput.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace TestInput;

// A form with a start page (half) and the headed pages A, B and C: start -> A -> B, C last.
class WizardTest : public testing::Test {
protected:
    WizardTest()
        : m_handler([this](std::exception_ptr e) { m_errors << ExceptionMessage(e); }),
          m_wizard(new TWizard(&m_form))
    {
        for (TWizardPage*& page : m_pages) {
            page = new TWizardPage(&m_form);
            page->SetWizard(m_wizard);
            // The pages all report to one member that forwards to m_beforeNext, so a test can
            // change the reaction at any time without connecting again.
            page->SetOnBeforeNext(TNotifyEvent::Make<&WizardTest::BeforeNext>(this));
        }
        m_pages[0]->SetPageKind(pkHalf);
        m_pages[0]->SetNextPage(m_pages[1]);
        // B and C get no next page: B ends the normal path, and C is reached only when a test
        // links to it.
        m_pages[1]->SetNextPage(m_pages[2]);
        m_edit = new QLineEdit(m_pages[2]);
        m_wizard->SetStartPage(m_pages[0]);
    }

    void BeforeNext(QObject* sender)
    {
        // With no function set, the page is left without objection.
        if (m_beforeNext) m_beforeNext(static_cast<TWizardPage*>(sender));
    }

    TWizardPage* Start() const { return m_pages[0]; }
    TWizardPage* A() const { return m_pages[1]; }
    TWizardPage* B() const { return m_pages[2]; }
    TWizardPage* C() const { return m_pages[3]; }
    // Asks relative to the form, because isVisible would be false for everything while the form
    // itself is not shown.
    bool Shows(const QPushButton* button) const { return button->isVisibleTo(&m_form); }

    TScopedExceptionHandler m_handler;
    QStringList m_errors;
    QDialog m_form;
    TWizard* m_wizard;
    TWizardPage* m_pages[4] = {};
    QLineEdit* m_edit;
    std::function<void(TWizardPage*)> m_beforeNext;
};

TEST_F(WizardTest, ExecuteBuildsTheButtonsUnderTheStartPage)
{
    m_wizard->Loaded();
    // The height is the page's 347 plus a button row of 9 + 25 + 9, which makes 390.
    EXPECT_EQ(m_form.size(), QSize(545, 390));
    EXPECT_EQ(m_wizard->CurrentPage(), Start());
    EXPECT_TRUE(Start()->isVisibleTo(&m_form));
    EXPECT_EQ(Start()->geometry(), QRect(0, 0, 545, 347));
    EXPECT_FALSE(A()->isVisibleTo(&m_form));

    struct TCase {
        QPushButton* button;
        const char* caption;
        int left;
    };
    // Back ends where Next starts, 262 + 89 = 351, and Cancel follows after a gap of 8, 351 + 89 +
    // 8 = 448. Next and Done share one place, since only one of them shows at a time.
    const TCase cases[] = {
        {m_wizard->BackButton(), "< &Back", 262},
        {m_wizard->NextButton(), "&Next >", 351},
        {m_wizard->DoneButton(), "Done", 351},
        {m_wizard->CancelButton(), "Cancel", 448},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_EQ(c.button->geometry(), QRect(c.left, 356, 89, 25)) << c.caption;
        EXPECT_EQ(c.button->parentWidget(), &m_form);
    }
    EXPECT_FALSE(m_wizard->BackButton()->isEnabled());
    EXPECT_TRUE(Shows(m_wizard->NextButton()));
    EXPECT_TRUE(m_wizard->NextButton()->isDefault());
    EXPECT_FALSE(Shows(m_wizard->DoneButton()));
}

TEST_F(WizardTest, WithoutAStartPageOrWithNoAutoExecuteLoadingStartsNothing)
{
    m_wizard->SetOptions(woNoAutoExecute);
    m_wizard->Loaded();
    EXPECT_EQ(m_wizard->CurrentPage(), nullptr);
    EXPECT_EQ(m_wizard->NextButton(), nullptr);
    // Clears the option, so that the missing start page alone keeps the second Loaded from
    // starting.
    m_wizard->SetOptions({});
    m_wizard->SetStartPage(nullptr);
    m_wizard->Loaded();
    EXPECT_EQ(m_wizard->NextButton(), nullptr);
}

TEST_F(WizardTest, BackReturnsAlongThePathTaken)
{
    // A goes on to C, chosen while leaving it.
    m_beforeNext = [this](TWizardPage* page) {
        // Runs before the wizard looks up the next page, so the new link already counts for the
        // click in progress.
        if (page == A()) A()->SetNextPage(C());
    };
    int shown = 0;
    struct TCounter {
        int* count;
        void Count(QObject*) { ++*count; }
    } counter{&shown};
    C()->SetOnShow(TNotifyEvent::Make<&TCounter::Count>(&counter));
    m_wizard->Execute();
    m_wizard->NextButton()->click();
    m_wizard->NextButton()->click();
    EXPECT_EQ(m_wizard->CurrentPage(), C());
    EXPECT_EQ(shown, 1);
    // Holds the pages that were left, oldest first, without the current one.
    EXPECT_EQ(m_wizard->History(), (QList<TWizardPage*>{Start(), A()}));
    EXPECT_TRUE(Shows(m_wizard->DoneButton()));
    EXPECT_TRUE(m_wizard->DoneButton()->isDefault());
    EXPECT_FALSE(Shows(m_wizard->NextButton()));

    // Any call from here on fails the test, as going back must not run the handler.
    m_beforeNext = [](TWizardPage*) { ADD_FAILURE() << "Back must not ask the page"; };
    m_wizard->BackButton()->click();
    EXPECT_EQ(m_wizard->CurrentPage(), A());
    m_wizard->BackButton()->click();
    EXPECT_EQ(m_wizard->CurrentPage(), Start());
    EXPECT_FALSE(m_wizard->BackButton()->isEnabled());
    EXPECT_FALSE(C()->isVisibleTo(&m_form));
}

TEST_F(WizardTest, APageVetoesLeavingWithAnErrorOrSilently)
{
    m_wizard->Execute();
    // An ordinary exception keeps the page and reaches the exception handler; the page must not
    // enter the history either.
    m_beforeNext = [](TWizardPage*) { throw Exception(QStringLiteral("The source is empty")); };
    m_wizard->NextButton()->click();
    EXPECT_EQ(m_wizard->CurrentPage(), Start());
    EXPECT_EQ(m_errors, QStringList{"The source is empty"});
    EXPECT_TRUE(m_wizard->History().isEmpty());

    m_beforeNext = [](TWizardPage*) { throw EAbort(); };
    m_wizard->NextButton()->click();
    EXPECT_EQ(m_wizard->CurrentPage(), Start());
    // EAbort stops the move just the same but reports nothing, so the earlier error is still the
    // only one.
    EXPECT_EQ(m_errors.size(), 1);

    m_beforeNext = nullptr;
    m_wizard->NextButton()->click();
    m_wizard->NextButton()->click();
    ASSERT_EQ(m_wizard->CurrentPage(), B());
    m_beforeNext = [](TWizardPage*) { throw EAbort(); };
    // Done asks the last page in the same way as Next, and a veto leaves the dialog's result at 0.
    m_wizard->DoneButton()->click();
    EXPECT_EQ(m_form.result(), 0);
    m_beforeNext = nullptr;
    m_wizard->DoneButton()->click();
    EXPECT_EQ(m_form.result(), QDialog::Accepted);
}

TEST_F(WizardTest, AShownPageSwitchesBetweenNextAndDoneAtOnce)
{
    m_wizard->Execute();
    m_wizard->Next();
    // Changes the page on show, so the buttons must follow at once and not at the next move.
    A()->SetNextPage(nullptr);
    EXPECT_TRUE(Shows(m_wizard->DoneButton()));
    EXPECT_FALSE(Shows(m_wizard->NextButton()));
    // The link to itself is ignored, so A still has no next page and Done stays.
    A()->SetNextPage(A()); // never itself
    EXPECT_TRUE(Shows(m_wizard->DoneButton()));
    A()->SetNextPage(C());
    EXPECT_TRUE(Shows(m_wizard->NextButton()));
    EXPECT_TRUE(m_wizard->NextButton()->isDefault());
}

TEST_F(WizardTest, DoneDisabledAndSkippingTheFirstPage)
{
    m_wizard->SetOptions(woDoneDisabled | woSkipFirstPage);
    m_wizard->Execute();
    // The start page is passed over, although it remains the one that was set.
    EXPECT_EQ(m_wizard->CurrentPage(), A());
    m_wizard->Next();
    EXPECT_TRUE(Shows(m_wizard->DoneButton()));
    // The last page still shows Done in place of Next; the option only disables it.
    EXPECT_FALSE(m_wizard->DoneButton()->isEnabled());
}

TEST_F(WizardTest, EscCancelsOnTheStartPageOnly)
{
    m_wizard->Execute();
    m_form.show();
    m_wizard->Next();
    KeyClick(&m_form, Qt::Key_Escape);
    EXPECT_TRUE(m_form.isVisible());
    m_wizard->Next();
    // Escape must not close the form from a control inside the page either.
    m_edit->setFocus();
    KeyClick(m_edit, Qt::Key_Escape);
    EXPECT_TRUE(m_form.isVisible());

    // Two steps back, from B over A, reach the start page, where Escape does cancel.
    m_wizard->Back();
    m_wizard->Back();
    KeyClick(&m_form, Qt::Key_Escape);
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_EQ(m_form.result(), QDialog::Rejected);
}

TEST_F(WizardTest, TheCancelButtonCancelsOnAnyPage)
{
    m_wizard->Execute();
    m_form.show();
    m_wizard->Next();
    // Page A ignores Escape, but the button works there.
    m_wizard->CancelButton()->click();
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_EQ(m_form.result(), QDialog::Rejected);
}

TEST_F(WizardTest, ThePageThatShowsFocusesItsFirstControl)
{
    m_wizard->Execute();
    m_form.show();
    m_wizard->Next();
    m_wizard->Next();
    // The focus may arrive only after events have been processed, so the check waits for it.
    EXPECT_TRUE(WaitFor([this] { return m_edit->hasFocus(); }));
}

TEST_F(WizardTest, EverySizeScalesOnItsOwn)
{
    EXPECT_EQ(MulDiv(545, 5, 4), 681);
    EXPECT_EQ(MulDiv(9, 5, 4), 11);
    EXPECT_EQ(MulDiv(2, 5, 4), 3); // 2.5 rounds up
    m_wizard->SetScale(5, 4);
    m_wizard->Execute();
    // Each length is scaled and rounded by itself: 545 gives 681.25 and so 681, 347 gives 433.75
    // and so 434.
    EXPECT_EQ(Start()->size(), QSize(681, 434));
    EXPECT_EQ(C()->size(), QSize(681, 434));
    EXPECT_EQ(m_wizard->NextButton()->size(), QSize(111, 31));
    EXPECT_EQ(m_wizard->NextButton()->y(), 445);
    // The height is the sum of the scaled parts, 434 + 11 + 31 + 11 = 487, while scaling 390 as a
    // whole would give 487.5 and round up to 488.
    EXPECT_EQ(m_form.size(), QSize(681, 487));
    // Leaves 60 on the left and right, 681 - 60 = 621, and 12 at the bottom, 434 - 12 = 422.
    EXPECT_EQ(A()->GetContentRect(), TRect(60, 89, 621, 422));
}

TEST_F(WizardTest, PagesPaintTheirBandOrPanel)
{
    m_wizard->Execute();
    // The bytes run blue, green, red, so this is red 83, green AD and blue FC.
    const QColor half = ColorToQColor(0xFCAD83);
    QImage image = Start()->grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 100), half);
    EXPECT_EQ(image.pixelColor(400, 100), QColor(Qt::white));
    // The last two rows of the 347 high page form an etched line, shadow above highlight.
    EXPECT_EQ(image.pixelColor(20, 345), ColorToQColor(clBtnShadow));
    EXPECT_EQ(image.pixelColor(20, 346), ColorToQColor(clBtnHighlight));

    // A half page whose panel the owner paints leaves it in the page's colour itself.
    struct TPainter {
        void Paint(QObject*, TCanvas&, const TRect&) {}
    } painter;
    m_wizard->SetOnHalfPaint(TWizardPaintEvent::Make<&TPainter::Paint>(&painter));
    image = Start()->grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 100), QColor(Qt::white));

    image = A()->grab().toImage();
    EXPECT_EQ(image.pixelColor(300, 20), ColorToQColor(clWindow)); // the band
    // The shadow line at y 54 closes off the band; below it the page has the button face colour.
    EXPECT_EQ(image.pixelColor(300, 54), ColorToQColor(clBtnShadow));
    EXPECT_EQ(image.pixelColor(300, 200), ColorToQColor(clBtnFace));
}

} // namespace
