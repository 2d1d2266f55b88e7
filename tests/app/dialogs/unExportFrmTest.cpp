/*
 * Runs the export dialog from the choice of list, format and columns to the written file. Faked
 * dialog services record each file request and give a prepared answer, so no real file dialog
 * opens. The tests follow the order of an export: checked columns and a non-empty list first, then
 * the file name, then the writing. Only a finished export accepts the dialog and stores the format
 * in the session, so failed and cancelled runs are checked for leaving neither trace.
 */
#include "unExportFrm.h"

#include "appTestSupport.h"
#include "baTreeViewEx.h"
#include "cuKnot.h"
#include "fakedialogservices.h"
#include "testinput.h"
#include "unColumns.h"
#include "unExport.h"
#include "unExportOffice.h"
#include "unMacros.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTableBaseCtrls.h"

#include <QDir>
#include <QPushButton>

namespace {

// The faked services are declared before the form, so they are in place for its whole life. Both
// records have the same town, so a single search for "Rome" shows whether that column was written.
class ExportFormTest : public TAppTest {
protected:
    ExportFormTest()
    {
        InstallOfficeExportWriters();
        for (const char* caption : {"Name", "Town"})
            m_sources.Columns().AddNew(false)->SetCaption(QString::fromLatin1(caption));
        for (const char* name : {"Anna", "Ben"})
            m_sources.All().Add(std::make_unique<TRecord>(TFieldValues({QString::fromLatin1(name), "Rome"})));
        m_form.Setup(m_sources, QStringLiteral("People"));
        m_form.show();
    }

    // The settings kept for this dialog; tests write to them before a form is made and read them
    // after it has finished.
    TKnot& Session() const { return *GetFormSessionKnot(QStringLiteral("ExportForm")); }
    QString Target(const QString& name) const { return m_dir.filePath(name); }
    // The save dialog answers with the file.
    void AnswerFile(const QString& fileName) { m_dialogs.fileAnswer = TFileDialogResult{{fileName}, 1}; }
    // The rows of the tree are in the order of TExportFormat, so the value serves as the row
    // index.
    void SelectFormat(TExportFormat format)
    {
        m_form.tvFormat()->SetSelected(m_form.tvFormat()->topLevelItem(format));
    }
    // The node is found by the address of its list rather than by its row or caption.
    void SelectSource(int index)
    {
        m_form.tvSource()->SetSelected(m_form.tvSource()->FindNodeByData(&m_sources.Sources(index)));
    }
    std::vector<QString> Messages() const
    {
        std::vector<QString> texts;
        for (const auto& box : m_ui.messageBoxes) texts.push_back(box.text);
        return texts;
    }

    std::unique_ptr<TGlobal> m_global = MakeGlobal();
    TFakeDialogServices m_dialogs;
    TTableSources m_sources;
    TExportForm m_form;
};

// Nothing is stored yet, so the first format is selected. Both columns start out flagged for
// export, which gives two checks in the column tree.
TEST_F(ExportFormTest, OffersTheNineFormatsAndTheColumnsByTheirExportFlags)
{
    EXPECT_EQ(m_form.windowTitle(), "Export");
    EXPECT_EQ(m_form.bt1()->text(), "Export...");
    EXPECT_EQ(m_form.size(), QSize(521, 385));
    ASSERT_EQ(m_form.tvFormat()->topLevelItemCount(), kExportFormatCount);
    EXPECT_EQ(m_form.tvFormat()->topLevelItem(7)->text(0), "Word (COM)");
    EXPECT_EQ(m_form.tvFormat()->Selected(), m_form.tvFormat()->topLevelItem(0));
    EXPECT_EQ(m_form.tv1()->ColumnsChecking(), ccToExport);
    EXPECT_EQ(m_form.tv1()->CheckedCount(), 2);
}

// The valid indexes are 0 to 8. So 9, one past the end, falls back to 0, as do the negative number
// and the text that is no number.
TEST_F(ExportFormTest, TheRememberedFormatIsSelectedAndAnythingElseSelectsTheFirst)
{
    const struct {
        const char* stored;
        int selected;
    } cases[] = {{"6", 6}, {"8", 8}, {"9", 0}, {"-1", 0}, {"xml", 0}};
    for (const auto& c : cases) {
        Session().WriteString(QStringLiteral("Format"), QString::fromLatin1(c.stored));
        // A new form for each case, since the stored format is read while a form is being opened.
        TExportForm form;
        form.Setup(m_sources, QString());
        form.show();
        EXPECT_EQ(form.tvFormat()->indexOfTopLevelItem(form.tvFormat()->Selected()), c.selected) << c.stored;
    }
}

// Both the answer and the choices have to be set before the click, which runs the whole export.
// Unchecking Town is written back to the column's flag only because the export goes through.
TEST_F(ExportFormTest, ExportsTheSelectedListToTheChosenFileAndRemembersTheFormat)
{
    const QString target = Target(QStringLiteral("people.xml"));
    AnswerFile(target);
    SelectFormat(efXML);
    m_form.tv1()->SetNodeChecked(m_form.tv1()->topLevelItem(1), false);
    m_form.bt1()->click();

    ASSERT_EQ(m_dialogs.fileDialogs.size(), 1u);
    const TFileDialogRequest& request = m_dialogs.fileDialogs[0];
    EXPECT_EQ(request.Kind, fdkSave);
    EXPECT_EQ(request.Filter, "XML (*.xml)|*.xml|All files (*)|*");
    EXPECT_EQ(request.DefaultExt, "xml");
    EXPECT_EQ(request.FileName, "Export.xml");
    EXPECT_EQ(m_form.result(), QDialog::Accepted);
    EXPECT_EQ(Session().ReadInteger(u"Format", -1, 0, 0), int(efXML));
    // The unchecked column is no longer flagged for export, and is not in the file.
    EXPECT_FALSE(m_sources.Columns()[1]->ToExport());
    const QString text = QString::fromUtf8(ReadFileBytes(target));
    EXPECT_TRUE(text.contains(QStringLiteral("<i1>Anna</i1>")));
    EXPECT_FALSE(text.contains(QStringLiteral("Rome")));
}

// No format is selected beforehand: the double-click has to choose the row and start the export.
// visualItemRect is in viewport coordinates, so the event goes to the viewport.
TEST_F(ExportFormTest, ADoubleClickOnAFormatExportsLikeTheButton)
{
    const QString target = Target(QStringLiteral("people.csv"));
    AnswerFile(target);
    const QRect rect = m_form.tvFormat()->visualItemRect(m_form.tvFormat()->topLevelItem(efCSV));
    TestInput::MouseDoubleClick(m_form.tvFormat()->viewport(), rect.center());
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(m_form.result(), QDialog::Accepted);
}

// A file answer is ready, so an empty request list proves that the dialog stopped before asking.
// The unchecked boxes are not written back to the columns either. Rejected is also the value
// result() has before a dialog ends.
TEST_F(ExportFormTest, WithoutACheckedColumnTheButtonDoesNothing)
{
    m_form.tv1()->SetAllChecked(false);
    AnswerFile(Target(QStringLiteral("x.csv")));
    m_form.bt1()->click();
    EXPECT_TRUE(m_dialogs.fileDialogs.empty());
    EXPECT_TRUE(m_ui.messageBoxes.empty());
    EXPECT_EQ(m_form.result(), QDialog::Rejected);
    EXPECT_TRUE(m_sources.Columns()[0]->ToExport());
}

// Nothing was added to the chosen list. It is refused before a file is asked for, so the user does
// not pick a name in vain.
TEST_F(ExportFormTest, AnEmptyListIsRefusedWithTheDialogLeftOpen)
{
    SelectSource(TTableSources::siChosen);
    m_form.bt1()->click();
    EXPECT_EQ(Messages(), std::vector<QString>{"The source is empty."});
    EXPECT_TRUE(m_dialogs.fileDialogs.empty());
    EXPECT_EQ(m_form.result(), QDialog::Rejected);
}

// No answer was prepared, which counts as a cancelled file dialog. The request was made, but the
// unchecked box has not reached the column's flag yet.
TEST_F(ExportFormTest, CancellingTheFileDialogChangesNothingNotEvenTheExportFlags)
{
    m_form.tv1()->SetNodeChecked(m_form.tv1()->topLevelItem(0), false);
    m_form.bt1()->click();
    EXPECT_EQ(m_dialogs.fileDialogs.size(), 1u);
    EXPECT_TRUE(m_sources.Columns()[0]->ToExport());
    EXPECT_FALSE(Session().HasParam(u"Format"));
    EXPECT_EQ(m_form.result(), QDialog::Rejected);
    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.csv")}).isEmpty());
}

// The folder in the path does not exist, so the file cannot be created. The format is stored only
// after the export has succeeded.
TEST_F(ExportFormTest, AFailedExportIsShownAndTheFormatIsNotRemembered)
{
    AnswerFile(Target(QStringLiteral("missing/folder/people.csv")));
    SelectFormat(efText);
    m_form.bt1()->click();
    ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
    EXPECT_FALSE(Session().HasParam(u"Format"));
    EXPECT_EQ(m_form.result(), QDialog::Rejected);
}

// With ViewCOM on, no target is asked for; the document goes to a file of the dialog's own
// choosing, whose address is then opened.
TEST_F(ExportFormTest, AutomationFormatsShownInTheApplicationAskForNoFile)
{
    Options().Export().ViewCOM().SetValue(true);
    SelectFormat(efWordCOM);
    m_form.bt1()->click();
    EXPECT_TRUE(m_dialogs.fileDialogs.empty());
    // The filled document is handed to the desktop's application for the user.
    ASSERT_EQ(m_ui.openedUrls.size(), 1u);
    EXPECT_TRUE(m_ui.openedUrls[0].url.toLocalFile().endsWith(QStringLiteral(".docx")));
    EXPECT_EQ(m_form.result(), QDialog::Accepted);
}

// The characters <, >, | and ? are dropped, so "a<b>|c?" becomes "abc" before the extension. The
// year is expanded by the same macro function, so the expected name holds in any year.
TEST(ExportFileName, ThePatternIsExpandedGivenTheExtensionAndCleaned)
{
    EXPECT_EQ(ProposedExportFileName(QStringLiteral("Export"), QStringLiteral("csv")), "Export.csv");
    EXPECT_EQ(ProposedExportFileName(QStringLiteral("a<b>|c?"), QStringLiteral("txt")), "abc.txt");
    const QString year = ExpandDateTimeMacros(QStringLiteral("$Year$"));
    EXPECT_EQ(ProposedExportFileName(QStringLiteral("List $Year$"), QStringLiteral("xml")), "List " + year + ".xml");
}

} // namespace
