/*
 * Checks the about form through its widgets: caption, product line, logo, link and closing. The
 * title message id and the edition are global settings that the form takes in when it is built, so
 * each test sets them before constructing a form, and the fixture resets the environment
 * afterwards. Opened links are recorded by the fixture's fake user interface, and the modal box is
 * answered by a callback.
 */
#include "cuAboutForm.h"

#include "cuEdition.h"
#include "cuLocalization.h"
#include "cuUtils.h"
#include "fakeuserinterface.h"
#include "modalanswer.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AboutFormTest : public testing::Test {
protected:
    AboutFormTest() { SetTitleMessageId(3000); }
    ~AboutFormTest() override { ResetTestEnvironment(); }

    TFakeUserInterface ui;
};

TEST_F(AboutFormTest, CaptionAndProductLineNameTheProductAndItsVersion)
{
    TAboutForm form;
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("About\u00a0Quillery"));
    EXPECT_EQ(form.edProduct()->text(), "Quillery " + GetAppVersion());
    EXPECT_EQ(form.btOK()->text(), LoadMessage(2023));
    EXPECT_TRUE(form.edProduct()->isReadOnly());
    EXPECT_TRUE(form.mm1()->isReadOnly());
    EXPECT_EQ(form.size(), QSize(489, 377));

    SetEdition(TEdition::Portable);
    TAboutForm portable;
    // Set back before the check, so the suffix must already be in the text of the form built under
    // the Portable edition.
    SetEdition(TEdition::Installed);
    EXPECT_TRUE(portable.edProduct()->text().endsWith(GetAppVersion() + " Portable"));
}

TEST_F(AboutFormTest, WithoutATitleMessageTheApplicationsNameIsTheTitle)
{
    SetTitleMessageId(0);
    TAboutForm form;
    EXPECT_EQ(form.windowTitle(), LoadMessageFmt(2070, {QCoreApplication::applicationName()}));
}

TEST_F(AboutFormTest, TheLogoLiesOnTheFormsColour)
{
    TAboutForm form;
    const TBitmap32& logo = form.Logo();
    ASSERT_FALSE(logo.Empty());
    EXPECT_EQ(QSize(logo.Width(), logo.Height()), QSize(28, 20));
    // The rounded corner is transparent in the picture.
    EXPECT_EQ(QColor::fromRgba(logo.ScanLine(0)[0]), form.palette().color(QPalette::Window));
    // Column 14 of row 10 is the middle of the 28 x 20 picture, far from the transparent corner.
    EXPECT_EQ(qAlpha(logo.ScanLine(10)[14]), 255);
}

TEST_F(AboutFormTest, TheLogoOpensTheLinkItShowsAsItsHint)
{
    TAboutForm form;
    // The hint doubles as the link target, so changing the hint alone changes what the click
    // opens.
    form.pbLogo()->setToolTip("https://maker.example/");
    form.show();
    QTest::mouseClick(form.pbLogo(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(ui.openedUrls.size(), 1u);
    EXPECT_EQ(ui.openedUrls[0].url.toString(), "https://maker.example/");
    EXPECT_EQ(form.pbLogo()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(AboutFormTest, EscapeAndTheButtonBothCloseWithOK)
{
    for (const bool byEscape : {true, false}) {
        TAboutForm form;
        form.show();
        if (byEscape)
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            QTest::mouseClick(form.btOK(), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted) << byEscape;
    }
}

TEST_F(AboutFormTest, ShowAboutBoxShowsTheCallersTextAndLink)
{
    QString text, link;
    // Must exist before ShowAboutBox, which runs modally: the callback copies text and link out
    // while the box is open, then clicks OK to end it.
    TModalAnswer answer([&](QWidget* modal) {
        auto* form = dynamic_cast<TAboutForm*>(modal);
        ASSERT_NE(form, nullptr);
        text = form->mm1()->toPlainText();
        link = form->pbLogo()->toolTip();
        form->btOK()->click();
    });
    ShowAboutBox(nullptr, "line one\nline two", "https://maker.example/");
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(text, "line one\nline two");
    EXPECT_EQ(link, "https://maker.example/");
}

} // namespace
