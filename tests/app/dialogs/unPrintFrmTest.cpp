/*
 * Prints a small table through the print dialog's form, with a fake service in place of the
 * desktop's dialog. Setup() gives the form either a table or one record; a click on bt1 then
 * writes an HTML page to the print folder, asks the service and prints the page to its PDF file.
 * The tests look at both ends, the page and the PDF, and at the messages shown. The written pages
 * are kept in a program-wide list that outlives the form, until DeletePrintTempFiles() removes
 * them.
 */
#include "unPrintFrm.h"

#include "appTestSupport.h"
#include "fakeprintservices.h"
#include "baHtmlPrint.h"
#include "cuLocalization.h"
#include "unAutomationFiles.h"
#include "unColumns.h"
#include "unExportHtml.h"
#include "unPicturesStorage.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTableBaseCtrls.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class PrintFormTest : public TAppTest {
protected:
    // The table has the columns Name and Town and the records Anna and Ben. Both live in Rome, so
    // the word must vanish from the page when Town is not printed.
    PrintFormTest()
    {
        InstallHtmlExportWriter();
        for (const char* caption : {"Name", "Town"})
            m_sources.Columns().AddNew(false)->SetCaption(QString::fromLatin1(caption));
        for (const char* name : {"Anna", "Ben"})
            m_sources.All().Add(std::make_unique<TRecord>(TFieldValues({QString::fromLatin1(name), "Rome"})));
        m_dialog.pdfFile = m_dir.filePath(QStringLiteral("out.pdf"));
    }
    // Runs before the members are destroyed, so HOME and the global object are still in place
    // while the files are removed. It also empties the list for the next test.
    ~PrintFormTest() override { DeletePrintTempFiles(); }

    QString Documents() const { return m_dir.filePath(QStringLiteral("home/Documents/")); }
    std::unique_ptr<TPrintForm> ListForm()
    {
        auto form = std::make_unique<TPrintForm>();
        // The table form of the call: sources but no record and no separate columns. A single
        // record is passed the other way round, with a null first argument.
        form->Setup(&m_sources, nullptr, QStringLiteral("People"), nullptr);
        return form;
    }
    std::vector<QString> Messages() const
    {
        std::vector<QString> texts;
        for (const auto& box : m_ui.messageBoxes) texts.push_back(box.text);
        return texts;
    }

    // Declared before m_global, so that HOME already points into the test's folder when the global
    // object is built. The path is only named here; no folder is made.
    TScopedEnvironment m_home{"HOME", m_dir.filePath(QStringLiteral("home"))};
    std::unique_ptr<TGlobal> m_global = MakeGlobal();
    TFakePrintDialogService m_dialog;
    TTableSources m_sources;
};

TEST_F(PrintFormTest, PrintsTheListThroughAnOwnerOnlyPageInTheDocumentsFolder)
{
    auto form = ListForm();
    EXPECT_EQ(form->windowTitle(), "Print");
    EXPECT_EQ(form->bt1()->text(), "Print...");
    EXPECT_EQ(form->tv1()->ColumnsChecking(), ccToPrint);
    // Row 1 is Town. The print hides it on the page and also stores the choice in the column, as
    // ToPrint() shows below.
    form->tv1()->SetNodeChecked(form->tv1()->topLevelItem(1), false);
    form->bt1()->click();

    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(PrintTempFiles(), QStringList{Documents() + "QuilleryPrint1.html"});
    // Read and write for the owner and nothing for group or others. Qt reports the rights twice,
    // once for the file's owner and once for the current user.
    EXPECT_EQ(QFileInfo(PrintTempFiles()[0]).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const QString page = QString::fromUtf8(ReadFileBytes(PrintTempFiles()[0]));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>Anna</td>")));
    EXPECT_FALSE(page.contains(QStringLiteral("Rome")));
    EXPECT_FALSE(m_sources.Columns()[1]->ToPrint());
    EXPECT_GE(PdfPageCount(ReadFileBytes(m_dialog.pdfFile)), 1);
}

// The file the desktop's print dialog proposes for printing to a file: the current folder,
// or the home folder when that is not below it, joined with the document's name less its
// last extension, and ".pdf".
QString ProposedPdfFile(const QString& documentName)
{
    const QString home = QDir::homePath() + u'/';
    // The slash at the end of both paths keeps a sibling such as /home/anna2 from passing as below
    // /home/anna, and lets the home folder itself count as inside.
    QString folder = QDir::currentPath() + u'/';
    if (!folder.startsWith(home)) folder = home;
    // "Budget 2.0" passed as it is would lose its ".0" and become "Budget 2.pdf". A name without a
    // dot, or with just a leading one, is kept whole.
    const qsizetype dot = documentName.lastIndexOf(u'.');
    return folder + (dot > 0 ? documentName.left(dot) : documentName) + QStringLiteral(".pdf");
}

// The document is the table's: the dialog proposes TABLE.pdf in a folder that exists, and
// the PDF's title is the table's name, not the print page's path.
TEST_F(PrintFormTest, ThePrintedDocumentIsNamedAfterTheTable)
{
    const QString tables = m_dir.filePath(QStringLiteral("home/tables"));
    ASSERT_TRUE(QDir().mkpath(tables));
    const QString before = QDir::currentPath();
    // The folder lies below HOME, so ProposedPdfFile() uses it and does not fall back to the home
    // folder. The current folder belongs to the whole process and is put back after the loop.
    QDir::setCurrent(tables);
    for (const QString& title : {QStringLiteral("People"), QStringLiteral("Budget 2.0")}) {
        auto form = std::make_unique<TPrintForm>();
        form->Setup(&m_sources, nullptr, title, nullptr);
        form->bt1()->click();
        ASSERT_EQ(form->result(), QDialog::Accepted);
        const QString proposed = ProposedPdfFile(m_dialog.documentName);
        EXPECT_EQ(proposed, QDir(tables).filePath(title + QStringLiteral(".pdf")));
        EXPECT_TRUE(QFileInfo(proposed).dir().exists());
        EXPECT_EQ(PdfTitle(m_dialog.pdfFile), title);
    }
    QDir::setCurrent(before);
}

// Number 2 is taken by a file the program did not write. The prints therefore use 1 and 3, and the
// clean-up leaves number 2 alone because it goes by the list of written pages and not by the name.
TEST_F(PrintFormTest, EachPrintTakesTheNextFreeNumberAndAllGoAtTheEnd)
{
    QDir().mkpath(Documents());
    WriteFileBytes(Documents() + "QuilleryPrint2.html", "mine");
    // Each form is destroyed at the end of its statement, yet its page remains.
    for (int i = 0; i < 2; ++i) ListForm()->bt1()->click();
    EXPECT_EQ(PrintTempFiles(),
              (QStringList{Documents() + "QuilleryPrint1.html", Documents() + "QuilleryPrint3.html"}));
    DeletePrintTempFiles();
    EXPECT_TRUE(PrintTempFiles().isEmpty());
    EXPECT_EQ(QDir(Documents()).entryList(QDir::Files), QStringList{"QuilleryPrint2.html"});
}

TEST_F(PrintFormTest, WithoutADocumentsFolderThePageGoesToTheProgramsOwnFolder)
{
    // With a plain file in the place of the home folder, no Documents folder can exist or be made
    // below it.
    WriteFileBytes(m_dir.filePath(QStringLiteral("home")), "a file where the home folder should be");
    EXPECT_EQ(PrintFolder(), ProgramTempFolder() + u'/');
    ListForm()->bt1()->click();
    ASSERT_EQ(PrintTempFiles().size(), 1);
    EXPECT_TRUE(PrintTempFiles()[0].startsWith(ProgramTempFolder()));
}

// Both refusals come before the print service is called and before a page is written. Having no
// column checked passes without a word, while an empty source brings a message.
TEST_F(PrintFormTest, NothingCheckedDoesNothingAndAnEmptyListIsRefused)
{
    auto form = ListForm();
    form->tv1()->SetAllChecked(false);
    form->bt1()->click();
    EXPECT_TRUE(m_ui.messageBoxes.empty());

    form->tv1()->SetAllChecked(true);
    // No record has been chosen, so this source is empty although the table holds two.
    form->tvSource()->SetSelected(form->tvSource()->FindNodeByData(&m_sources.Chosen()));
    form->bt1()->click();
    EXPECT_EQ(Messages(), std::vector<QString>{"The source is empty."});
    EXPECT_EQ(m_dialog.calls, 0);
    EXPECT_TRUE(PrintTempFiles().isEmpty());
    // Rejected is also the result a QDialog starts with, so this shows that the form was not
    // accepted.
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(PrintFormTest, ACancelledPrintDialogKeepsTheDialogOpenAndAFailedPrinterIsReported)
{
    auto form = ListForm();
    // The fake service takes an empty file name as the user's cancel.
    m_dialog.pdfFile.clear();
    form->bt1()->click();
    EXPECT_EQ(m_dialog.calls, 1);
    EXPECT_TRUE(m_ui.messageBoxes.empty());
    EXPECT_EQ(form->result(), QDialog::Rejected);

    // The folder "missing" does not exist, so opening the file fails with ENOENT, whose system
    // text is expected in the message.
    m_dialog.pdfFile = m_dir.filePath(QStringLiteral("missing/out.pdf"));
    form->bt1()->click();
    // The file and the system's reason, in the user's language (the box ends it with a full stop).
    EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("The print to \"%1\" could not be written. %2.")
                                                   .arg(m_dialog.pdfFile, qt_error_string(ENOENT))});
    // Cleared so that Messages() holds just the German text after the next click.
    m_ui.messageBoxes.clear();
    Localization().SetLanguage(1031);
    form->bt1()->click();
    Localization().SetLanguage(0);
    EXPECT_EQ(Messages(), std::vector<QString>{u"Der Druck nach „%1“ konnte nicht geschrieben werden. %2."_qs
                                                   .arg(m_dialog.pdfFile, qt_error_string(ENOENT))});
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // Every page is still removed at the end.
    EXPECT_EQ(PrintTempFiles().size(), 3);
}

TEST_F(PrintFormTest, OneRecordPrintsAsACardWhateverTheOptionAndStaysTheTables)
{
    // Turned off to show that a single record is laid out as a card regardless.
    Options().Print().CardMode().SetValue(false);
    TRecord* record = m_sources.All()[1];
    {
        // The form lives in a scope of its own, so the checks after it prove that destroying it
        // does not take the record with it or change its fields.
        TPrintForm form;
        form.Setup(nullptr, record, QStringLiteral("People"), &m_sources.Columns());
        EXPECT_TRUE(form.tvSource()->isHidden());
        EXPECT_FALSE(form.mm1()->isHidden());
        EXPECT_EQ(form.mm1()->toPlainText(), "Ben\nRome");
        form.bt1()->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    const QString page = QString::fromUtf8(ReadFileBytes(PrintTempFiles()[0]));
    EXPECT_TRUE(page.contains(QStringLiteral("<br>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>Ben</td>")));
    ASSERT_EQ(m_sources.All().Count(), 2);
    EXPECT_EQ(m_sources.All()[1], record);
    EXPECT_EQ(record->GetField(*m_sources.Columns()[0]), "Ben");
}

// A picture prints whatever its file's name holds: the page names it by an address that the
// print's layout follows back to the file from the print folder, for a path relative to the
// table's folder as for a full one.
TEST_F(PrintFormTest, PicturesPrintWhateverTheirFileNamesHold)
{
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("pictures/sub #2"))));
    // The names hold characters with a meaning in addresses (#, ?, %) or in HTML (quotes, <, &),
    // letters outside Latin, and a folder. "100%25 %.png" must be found under just that name, not
    // decoded to "100% %.png".
    const QString names[] = {"a b#c?.png", "100%25 %.png", u"Фото \u00FC\u65E5.png"_qs, "q\"u'o<t>&e;[1].png",
                             "sub #2/x+y=z.png"};
    TColumns& columns = m_sources.Columns();
    columns[1]->SetToPrint(false);
    TColumn* photo = columns.AddNew(false);
    photo->SetCaption(QStringLiteral("Photo"));
    photo->SetColumnType(ctPicture);
    // Anna and Ben go because the page should hold picture records alone, with a third field for
    // the new column.
    m_sources.All().FreeRecords();
    QStringList expected;
    for (const QString& name : names) {
        const QString path = m_dir.filePath(QStringLiteral("pictures/") + name);
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("images/alpha.png")), path)) << path.toStdString();
        // Every other one relative to the table's folder.
        const QString value = expected.size() % 2 ? QStringLiteral("pictures/") + name : path;
        m_sources.All().Add(std::make_unique<TRecord>(TFieldValues({name, "", value})));
        expected << path;
    }
    ListForm()->bt1()->click();
    ASSERT_EQ(PrintTempFiles().size(), 1);
    // A page count says nothing about pictures, so the written page is laid out once more below
    // with a loader that notes which files it is asked for.
    EXPECT_GE(PdfPageCount(ReadFileBytes(m_dialog.pdfFile)), 1);

    QStringList loaded;
    THtmlPageDocument document([&](const QString& fileName) {
        const QImage image = LoadPictureFile(fileName);
        loaded << fileName;
        return image;
    });
    document.LoadFile(PrintTempFiles()[0]);
    QImage page(600, 800, QImage::Format_RGB32);
    document.Paginate(page, QSizeF(page.size()));
    // The order of loading does not matter, so both lists are sorted. A missing, wrong or repeated
    // file still makes them differ.
    loaded.sort();
    expected.sort();
    EXPECT_EQ(loaded, expected);
}

} // namespace
