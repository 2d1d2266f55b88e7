/*
 * Tests a push button that holds a font, shows it in its caption and lets the user pick another
 * one on a click. The dialog is replaced by a fake that records the font it was opened with and
 * returns a prepared answer, or none for a cancel. The caption is built from an optional note, the
 * font's name and its size.
 */
#include "baSaper.h"

#include "cuSystemColors.h"
#include "fakedialogservices.h"

#include <gtest/gtest.h>

namespace {

TFontSpec Font(const QString& name, int size)
{
    TFontSpec font;
    font.Name = name;
    font.Size = size;
    return font;
}

TEST(FontButton, TheCaptionShowsNameAndSizeAfterTheNote)
{
    TFontButton button;
    EXPECT_EQ(button.text(), QStringLiteral("MS Sans Serif, 8"));
    EXPECT_EQ(button.Selected().Color, clWindowText);
    EXPECT_EQ(button.Device(), fdScreen);
    button.SetNoteText(QStringLiteral("Cards"));
    EXPECT_EQ(button.text(), QStringLiteral("Cards: MS Sans Serif, 8"));
    button.SetSelected(Font(QStringLiteral("DejaVu Sans"), 11));
    EXPECT_EQ(button.text(), QStringLiteral("Cards: DejaVu Sans, 11"));
    // The same note again rebuilds nothing.
    button.setText(QStringLiteral("changed"));
    // The caption was overwritten by hand, so its survival shows that an unchanged note returns
    // early. The empty note below is a change and rebuilds it without the prefix.
    button.SetNoteText(QStringLiteral("Cards"));
    EXPECT_EQ(button.text(), QStringLiteral("changed"));
    button.SetNoteText(QString());
    EXPECT_EQ(button.text(), QStringLiteral("DejaVu Sans, 11"));
}

TEST(FontButton, AClickPicksAFontAndClickedSlotsRunAfterTheDialog)
{
    TFakeDialogServices dialogs;
    TFontButton button;
    button.SetNoteText(QStringLiteral("List"));
    QStringList seen;
    // Each entry joins the number of dialogs shown so far and the caption at that moment. "1 List:
    // DejaVu Serif, 12" therefore proves that the dialog was finished and the font stored before
    // this slot ran.
    QObject::connect(&button, &QPushButton::clicked,
                     [&] { seen << QString::number(dialogs.fontDialogs.size()) + QStringLiteral(" ") + button.text(); });

    dialogs.fontAnswer = Font(QStringLiteral("DejaVu Serif"), 12);
    button.click();
    ASSERT_EQ(dialogs.fontDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fontDialogs[0].Name, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(button.Selected(), Font(QStringLiteral("DejaVu Serif"), 12));

    // Cancelled: nothing changes, the slots still run.
    dialogs.fontAnswer.reset();
    button.click();
    EXPECT_EQ(button.Selected(), Font(QStringLiteral("DejaVu Serif"), 12));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1 List: DejaVu Serif, 12"), QStringLiteral("2 List: DejaVu Serif, 12")}));
}

} // namespace
