/*
 * Exercises the open-picture dialog from its filter list through to the file name handed back to
 * the caller. The fixture gives each test its own temporary folder holding a real 640x480 image
 * and a plain text file. The preview tests call SelectionChanged directly and read back the label,
 * panel and remembered name, so no user input is needed. The last two tests go through
 * ExecuteOpenFileDialog instead, with a TModalAnswer set up beforehand to accept or reject the
 * modal dialog.
 */
#include "unOpenPicDialog.h"

#include "baDialogServices.h"
#include "modalanswer.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class OpenPicDialog : public testing::Test {
protected:
    OpenPicDialog()
    {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(Path("photo.png"));
        // The QFile is local, so its destructor flushes and closes the text before a test body
        // reads the folder.
        QFile text(Path("notes.txt"));
        text.open(QIODevice::WriteOnly);
        text.write("no picture here\n");
    }
    QString Path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    // Members are initialised before the constructor body runs, so Path already works there. The
    // folder and its contents are removed with the fixture.
    QTemporaryDir m_folder;
};

TEST_F(OpenPicDialog, TheFilterListsThePictureFormatsAllPicturesFirst)
{
    const QStringList filters = QtNameFilters(PictureFilter());
    ASSERT_GE(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("All pictures (*.bmp *.gif *.ico *.cur *.jpg"))) << filters[0].toStdString();
    for (const char* pattern : {"*.png", "*.tga", "*.tif", "*.jpeg"})
        EXPECT_TRUE(filters[0].contains(QString::fromLatin1(pattern))) << pattern;
    EXPECT_TRUE(filters.contains(QStringLiteral("PNG (*.png)")));
    EXPECT_TRUE(filters.contains(QStringLiteral("Targa (*.tga)")));
}

TEST_F(OpenPicDialog, APicturePreviewsWithItsSize)
{
    TOpenPicDialog dialog;
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.PaintPanel()->Caption(), QStringLiteral("(None)"));
    dialog.SelectionChanged(Path("photo.png"));
    EXPECT_EQ(dialog.PictureLabel()->text(), QStringLiteral(" (640x480)"));
    EXPECT_EQ(dialog.PaintPanel()->Image().size(), QSize(640, 480));
    EXPECT_EQ(dialog.PaintPanel()->Caption(), QString());
    EXPECT_EQ(dialog.LastFileName(), Path("photo.png"));
}

TEST_F(OpenPicDialog, WhatIsNoPictureShowsNone)
{
    const QString fifo = Path("pipe");
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a
    // regression would hang the test rather than fail an expectation.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    TOpenPicDialog dialog;
    for (const QString& name : {Path("notes.txt"), fifo, Path("missing.png"), m_folder.path()}) {
        // Loading the photo before each bad name ensures there is a preview to clear; a fresh
        // dialog already shows "(None)" and would prove less.
        dialog.SelectionChanged(Path("photo.png"));
        dialog.SelectionChanged(name); // a FIFO must neither block nor be read
        EXPECT_EQ(dialog.PictureLabel()->text(), QStringLiteral("Picture:")) << name.toStdString();
        EXPECT_TRUE(dialog.PaintPanel()->Image().isNull()) << name.toStdString();
        EXPECT_EQ(dialog.PaintPanel()->Caption(), QStringLiteral("(None)")) << name.toStdString();
    }
}

TEST_F(OpenPicDialog, TheSameNameIsNotLoadedAgainAndShowingClearsThePreview)
{
    TOpenPicDialog dialog;
    dialog.SelectionChanged(Path("photo.png"));
    // A reload would overwrite this text with " (640x480)", so its survival shows that the
    // repeated name was skipped.
    dialog.PictureLabel()->setText(QStringLiteral("marker"));
    dialog.SelectionChanged(Path("photo.png"));
    EXPECT_EQ(dialog.PictureLabel()->text(), QStringLiteral("marker"));

    dialog.show();
    EXPECT_EQ(dialog.LastFileName(), QString());
    // Showing empties the label, unlike a failed selection, which leaves "Picture:".
    EXPECT_EQ(dialog.PictureLabel()->text(), QString());
    EXPECT_TRUE(dialog.PaintPanel()->Image().isNull());
    EXPECT_EQ(dialog.PaintPanel()->Caption(), QStringLiteral("(None)"));
    EXPECT_TRUE(dialog.PreviewPanel()->isVisible());
    // The preview's left edge must lie beyond the middle of the dialog.
    EXPECT_GT(dialog.PreviewPanel()->x(), dialog.width() / 2);
}

TEST_F(OpenPicDialog, TheCardsPictureDialogStartsOnTheFileAndReturnsTheChoice)
{
    TModalAnswer answer([&](QWidget* modal) {
        auto* dialog = dynamic_cast<TOpenPicDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->directory().path(), m_folder.path());
        EXPECT_TRUE(dialog->nameFilters().constFirst().startsWith(QStringLiteral("All pictures")));
        EXPECT_EQ(dialog->nameFilters().constLast(), QStringLiteral("All files (*)"));
        EXPECT_EQ(dialog->selectedFiles(), QStringList{Path("photo.png")});
        // QFileDialog makes accept protected, so the call goes through the QDialog base; virtual
        // dispatch still runs the override.
        static_cast<QDialog*>(dialog)->accept();
    });
    const QString saved = QDir::currentPath();
    // The bare name "photo.png" resolves against the current directory, while the returned name
    // must carry the full path. The old directory is restored before the results are checked.
    QDir::setCurrent(m_folder.path());
    QString fileName = QStringLiteral("photo.png");
    EXPECT_TRUE(ExecuteOpenFileDialog(nullptr, true, fileName));
    QDir::setCurrent(saved);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(fileName, Path("photo.png"));
}

TEST_F(OpenPicDialog, ACancelledDialogKeepsTheName)
{
    TModalAnswer answer([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    QString fileName = QStringLiteral("kept");
    EXPECT_FALSE(ExecuteOpenFileDialog(nullptr, true, fileName));
    EXPECT_EQ(fileName, QStringLiteral("kept"));
}

} // namespace
