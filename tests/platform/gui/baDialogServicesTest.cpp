/*
 * Checks three things: the conversion of filter strings to Qt's name filters, the fake dialog
 * services, and the Qt services with real modal dialogs. A dialog test first creates a
 * TModalAnswer holding a step, then calls an Execute method that blocks until the dialog closes.
 * The step runs in between, inspects the dialog and accepts or rejects it, so it has to be
 * scheduled before the call. Answered() then confirms that the step really ran, since its checks
 * would otherwise be skipped unnoticed.
 */
#include "baDialogServices.h"

#include "fakedialogservices.h"
#include "modalanswer.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(QtNameFilters, EachEntryInQtsForm)
{
    // Each case pairs an input with the expected list. The input alternates text and patterns,
    // separated by bars, with semicolons between patterns: "Pictures|*.jpg; *.png" gives "Pictures
    // (*.jpg *.png)". Parentheses that already list the patterns are replaced rather than doubled,
    // and both "*.*" and an empty pattern part become "*".
    const std::pair<QString, QStringList> cases[] = {
        {QString(), {}},
        {QStringLiteral("All Files (*.*)|*.*"), {QStringLiteral("All Files (*)")}},
        {QStringLiteral("Comma separated values (*.csv)|*.csv"), {QStringLiteral("Comma separated values (*.csv)")}},
        {QStringLiteral("All supported formats (*.csv, *.tsv, *.tab)|*.csv;*.tsv;*.tab|All Files (*.*)|*.*"),
         {QStringLiteral("All supported formats (*.csv *.tsv *.tab)"), QStringLiteral("All Files (*)")}},
        // Parentheses that hold no patterns belong to the text.
        {QStringLiteral("Text (Unicode)|*.txt"), {QStringLiteral("Text (Unicode) (*.txt)")}},
        {QStringLiteral("Pictures|*.jpg; *.png"), {QStringLiteral("Pictures (*.jpg *.png)")}},
        {QStringLiteral("(*.a)|*.a"), {QStringLiteral("(*.a)")}},
        {QStringLiteral("Anything|"), {QStringLiteral("Anything (*)")}},
        // A text without its pattern part is no entry.
        {QStringLiteral("Only a text"), {}},
        {QStringLiteral("A|*.a|B"), {QStringLiteral("A (*.a)")}},
    };
    // Streams the input so that a failure inside the loop names its case.
    for (const auto& [filter, expected] : cases) EXPECT_EQ(QtNameFilters(filter), expected) << filter.toStdString();
}

TEST(FakeDialogServices, InstallsItselfRecordsAndAnswers)
{
    // Taken before the fake exists, to check at the end that leaving the scope puts the same
    // object back.
    TDialogServices* qt = &DialogServices();
    {
        TFakeDialogServices fake;
        EXPECT_EQ(&DialogServices(), &fake);
        TFileDialogResult result;
        // With no answer set, the fake behaves like a cancelled dialog but still records the
        // request.
        EXPECT_FALSE(DialogServices().ExecuteFileDialog({fdkSave}, result));
        fake.fileAnswer = TFileDialogResult{{QStringLiteral("/tmp/a.csv")}, 2};
        EXPECT_TRUE(DialogServices().ExecuteFileDialog({fdkOpen}, result));
        EXPECT_EQ(result.Files, QStringList{QStringLiteral("/tmp/a.csv")});
        // Must stop the test on failure, because the next line indexes the list. The unanswered
        // request counts too, hence 2.
        ASSERT_EQ(fake.fileDialogs.size(), 2u);
        EXPECT_EQ(fake.fileDialogs[0].Kind, fdkSave);
        DialogServices().SetClipboardText(QStringLiteral("#FF0000"));
        EXPECT_EQ(DialogServices().ClipboardText(), QStringLiteral("#FF0000"));
    }
    EXPECT_EQ(&DialogServices(), qt);
}

// The Qt dialogs, run modally and answered by a scheduled step.
class QtFileDialog : public testing::Test {
protected:
    // The fatal assertions return from the function they are in, so this work belongs in SetUp and
    // not in a constructor. The empty table.csv gives the open dialog an existing file to choose.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        QFile file(Path(QStringLiteral("table.csv")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString Path(const QString& name) const { return QDir(m_folder.path()).filePath(name); }

    QTemporaryDir m_folder;
    TQtDialogServices m_services;
};

TEST_F(QtFileDialog, OpenShowsTheFiltersAndReturnsTheChosenFile)
{
    TFileDialogRequest request;
    request.Kind = fdkOpen;
    request.Title = QStringLiteral("Open table");
    request.Filter = QStringLiteral("Text (*.txt)|*.txt|Comma separated values (*.csv)|*.csv|All Files (*.*)|*.*");
    // Counts from 1, so 2 preselects the CSV entry, the second of three; the result reports its
    // index the same way.
    request.FilterIndex = 2;
    request.InitialDir = m_folder.path();
    TModalAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // A fatal assertion here leaves only the lambda, not the test around it.
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open table"));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->nameFilters(), (QStringList{QStringLiteral("Text (*.txt)"),
                                                      QStringLiteral("Comma separated values (*.csv)"),
                                                      QStringLiteral("All Files (*)")}));
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Comma separated values (*.csv)"));
        dialog->selectFile(Path(QStringLiteral("table.csv")));
        // QFileDialog declares accept as protected, so the slot is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    TFileDialogResult result;
    EXPECT_TRUE(m_services.ExecuteFileDialog(request, result));
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(result.Files, QStringList{Path(QStringLiteral("table.csv"))});
    EXPECT_EQ(result.FilterIndex, 2);
}

TEST_F(QtFileDialog, OpenManyAsksForExistingFilesAndCancelChangesNothing)
{
    TModalAnswer answer([](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->reject();
    });
    TFileDialogResult result;
    // Filled beforehand so that any write to the result on cancel would show.
    result.Files = {QStringLiteral("kept")};
    EXPECT_FALSE(m_services.ExecuteFileDialog({fdkOpenMulti}, result));
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(result.Files, QStringList{QStringLiteral("kept")});
}

TEST_F(QtFileDialog, SaveAddsTheDefaultExtensionAndConfirmsOverwriting)
{
    TFileDialogRequest request;
    request.Kind = fdkSave;
    request.Filter = QStringLiteral("Comma separated values (*.csv)|*.csv");
    request.DefaultExt = QStringLiteral("csv");
    // A full path without an extension: accepting it with the default suffix "csv" must return
    // "new.csv" in the same folder.
    request.FileName = Path(QStringLiteral("new"));
    TModalAnswer answer([](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
        // The option is a negative one, so false means Qt asks before replacing a file. No new.csv
        // exists in the temporary folder, so no question interrupts this run.
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("csv"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    TFileDialogResult result;
    EXPECT_TRUE(m_services.ExecuteFileDialog(request, result));
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(result.Files, QStringList{Path(QStringLiteral("new.csv"))});
}

TEST(QtDialogs, FontAndColourTakeTheChoiceCancelKeepsTheValue)
{
    TQtDialogServices services;
    TFontSpec font;
    font.Name = QStringLiteral("DejaVu Sans");
    font.Size = 10;
    // A QFont carries no colour, so this value cannot come back from the dialog and must survive
    // the call unchanged.
    font.Color = 0x0000FF;
    {
        // The inner scope ends this answer before the next dialog gets its own.
        TModalAnswer answer([](QWidget* modal) {
            auto* dialog = qobject_cast<QFontDialog*>(modal);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->currentFont().family(), QStringLiteral("DejaVu Sans"));
            QFont chosen(QStringLiteral("DejaVu Serif"));
            chosen.setPointSize(14);
            chosen.setBold(true);
            dialog->setCurrentFont(chosen);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        EXPECT_TRUE(services.ExecuteFontDialog(font));
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ(font.Name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(font.Size, 14);
    // Equality, not a bit test: bold must be the only style set.
    EXPECT_EQ(font.Style, TFontSpec::fsBold);
    EXPECT_EQ(font.Color, 0x0000FF);

    QColor color(Qt::red);
    {
        TModalAnswer answer([](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->currentColor(), QColor(Qt::red));
            dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        EXPECT_TRUE(services.ExecuteColorDialog(color));
    }
    EXPECT_EQ(color, QColor(0x12, 0x34, 0x56));
    {
        // Rejecting needs no cast, since the slot is found by name. The colour must stay at the
        // value accepted in the previous step.
        TModalAnswer answer([](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); });
        EXPECT_FALSE(services.ExecuteColorDialog(color));
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ(color, QColor(0x12, 0x34, 0x56));
}

TEST(QtDialogs, ClipboardPlainText)
{
    TQtDialogServices services;
    // Text written through the services must read back unchanged.
    services.SetClipboardText(QStringLiteral("#00FF00"));
    EXPECT_EQ(services.ClipboardText(), QStringLiteral("#00FF00"));
}

} // namespace
