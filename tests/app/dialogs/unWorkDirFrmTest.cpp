/*
 * These tests follow a table from the list of working folders to the program or callback that
 * opens it: folders are scanned into one sorted list, the dialog preselects a row from it, and the
 * chosen row leads back to the real file. The fixture writes real files to a temporary folder,
 * stores the folders in the options and replaces the lookup of desktop programs. A form is made
 * only after these are set, and what it starts, opens or reports is read back from m_ui. The tests
 * that don't use the fixture cover the desktop lookup itself and the icon images.
 */
#include "unWorkDirFrm.h"

#include "appTestSupport.h"
#include "baTreeViewEx.h"
#include "cuUtils.h"
#include "modalanswer.h"
#include "testinput.h"
#include "unDefaultApps.h"
#include "unWorkDirSettingsFrm.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdio>
#include <functional>

namespace {

using namespace TestInput;

// A local code (%f or %F) becomes the path and %U becomes the URL, while %i, %c and %k vanish and
// %% becomes a single percent sign. A command with no file code gets the path appended, so
// {"plain"} becomes {"plain", file}.
TEST(DefaultApps, TheFileTakesThePlaceOfTheFieldCodesAsOneArgument)
{
    // The blanks, the semicolon and the tilde mean something to a shell. The name must still
    // arrive as one list element, unchanged as a path and with only its blanks encoded as a URL.
    const QString file = QStringLiteral("/t/My Books; rm -rf ~.csv");
    const QString url = QStringLiteral("file:///t/My%20Books;%20rm%20-rf%20~.csv");
    struct TCase {
        QStringList command;
        QStringList expected;
    };
    const TCase cases[] = {
        {{"gedit", "%U"}, {"gedit", url}},
        {{"editor", "--new-window", "%f"}, {"editor", "--new-window", file}},
        {{"calc", "%F", "%i", "%c", "%k"}, {"calc", file}},
        {{"viewer", "--percent=100%%"}, {"viewer", "--percent=100%", file}},
        {{"plain"}, {"plain", file}},
    };
    for (const TCase& c : cases) EXPECT_EQ(ExpandAppTemplate(c.command, file), c.expected) << c.command.join(' ').toStdString();
}

// Looks up a text editor that private data and configuration folders name, and exits with 0
// when it is found and an unknown type has none.
[[noreturn]] void LookUpInPrivateFolders()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("data/applications"));
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    // The field code is quoted here, but the lookup has to return it as the bare word %f, or the
    // later expansion would pass the quotes on with the file name.
    WriteFileBytes(dir.filePath(QStringLiteral("data/applications/quillery-test-editor.desktop")),
                   "[Desktop Entry]\nType=Application\nName=Test Editor\n"
                   "Exec=cat --number \"%f\"\nMimeType=text/plain;\n");
    WriteFileBytes(dir.filePath(QStringLiteral("config/mimeapps.list")),
                   "[Default Applications]\ntext/plain=quillery-test-editor.desktop\n");
    // The variables must be set before the first lookup, because the folders are read once and
    // then cached. The two lists of system folders point to a folder that is never made, so an
    // editor installed on the machine can't answer instead.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("none")).toLocal8Bit());
    const QStringList editor = DefaultAppTemplate(QStringLiteral("text/plain"));
    const QStringList none = DefaultAppTemplate(QStringLiteral("application/x-quillery-nothing"));
    // The parent matches this output against its pattern, and a failing run shows here which
    // command was found.
    std::fprintf(stderr, "%s\n", qPrintable(editor.join(u'|')));
    std::exit(editor == QStringList{"cat", "--number", "%f"} && none.isEmpty() ? 0 : 1);
}

// The desktop's lookup caches its folders for the life of the process, so it runs in a
// process of its own.
TEST(DefaultApps, TheDesktopsChoiceForATypeIsFoundInTheUsersFolders)
{
    // In this style the child starts the test program afresh. A plain fork would inherit whatever
    // an earlier test had already put into the cache.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LookUpInPrivateFolders(), testing::ExitedWithCode(0), "cat");
}

TEST(FileTypeIcons, AnIconIsCentredOnATransparentCellAndNoIconAddsNothing)
{
    QList<QImage> images{QImage(16, 16, QImage::Format_ARGB32)};
    // A null icon returns -1 and leaves the list alone, which is why the next icon still gets
    // index 1.
    EXPECT_EQ(AddIconToImageList(QIcon(), images), -1);
    // Centring 8 pixels in 16 leaves (16 - 8) / 2 = 4 on each side, so red covers 4 to 11 in both
    // directions. The checks take both corners of that square and the first pixel beyond it.
    QPixmap small(8, 8);
    small.fill(Qt::red);
    ASSERT_EQ(AddIconToImageList(QIcon(small), images), 1);
    const QImage& cell = images[1];
    EXPECT_EQ(cell.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(cell.pixel(0, 0)), 0);
    EXPECT_EQ(cell.pixelColor(4, 4), QColor(Qt::red));
    EXPECT_EQ(cell.pixelColor(11, 11), QColor(Qt::red));
    EXPECT_EQ(qAlpha(cell.pixel(12, 12)), 0);
}

// Working folders with tables in them: two with a Books table, names in any letter case, a
// folder whose name looks like a table and a text file that is no table.
class WorkDirTest : public TAppTest {
protected:
    // The global data module is made in the initialiser list because the body already writes to
    // the options.
    WorkDirTest() : m_global(MakeGlobal())
    {
        m_first = MakeFolder("first");
        m_second = MakeFolder("second");
        for (const char* name : {"Books.csv", "atlas.CSV", "Zoo.csv", "notes.txt"}) Touch(m_first + name);
        for (const char* name : {"books.csv", "Cars.Csv"}) Touch(m_second + name);
        QDir(m_second).mkdir(QStringLiteral("folder.csv"));
        // A table's folder number is its position in this list. The last entry doesn't exist and
        // must add no tables and cause no failure.
        Options().Main().WorkDir().SetValue({m_first, m_second, m_dir.filePath(QStringLiteral("missing/"))});
        // The two templates differ in their field code, so a test can tell which type was asked
        // for and whether a path or a URL was passed.
        SetAppTemplateLookup([](const QString& type) {
            if (type == QLatin1String("text/plain")) return QStringList{"editor", "--new", "%f"};
            if (type == QLatin1String("text/csv")) return QStringList{"spreadsheet", "%U"};
            return QStringList();
        });
    }
    // The replacement is set outside the fixture, so it is taken back here to keep it from
    // reaching later tests.
    ~WorkDirTest() override { SetAppTemplateLookup(nullptr); }

    // The result ends in a slash, so a file name can be appended directly and the value equals the
    // folder as the options hold it.
    QString MakeFolder(const char* name) const
    {
        QDir(m_dir.path()).mkdir(QString::fromLatin1(name));
        return m_dir.filePath(QString::fromLatin1(name)) + u'/';
    }
    // The content is exactly five bytes, a size that the info tip test relies on.
    static void Touch(const QString& fileName) { WriteFileBytes(fileName, "a;b\r\n"); }
    static QStringList Texts(const TTreeViewEx& tree)
    {
        QStringList texts;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) texts << tree.topLevelItem(i)->text(0);
        return texts;
    }

    std::unique_ptr<TGlobal> m_global;
    QString m_first;
    QString m_second;
};

TEST_F(WorkDirTest, TablesOfAllFoldersComeSortedWithoutRegardToCaseUnderTheirRealNames)
{
    // Books.csv and books.csv are equal when case is ignored, so they come in folder order, 0
    // before 1. The text file, the folder named like a table and the missing folder leave no
    // entry.
    const std::vector<TWorkDirTable> tables = ListWorkDirTables(Options().Main().WorkDir().Value());
    QStringList names;
    for (const TWorkDirTable& table : tables) names << QStringLiteral("%1:%2").arg(table.Folder).arg(table.FileName);
    EXPECT_EQ(names, (QStringList{"0:atlas.CSV", "0:Books.csv", "1:books.csv", "1:Cars.Csv", "0:Zoo.csv"}));
}

TEST_F(WorkDirTest, TheCurrentTableIsPreselectedAndBoldInItsOwnFolder)
{
    TWorkDirForm form;
    // The name differs in case from the file on disk. It must match books.csv of the second folder
    // at row 2, not the equal name of the first folder at row 1.
    form.Setup(m_second + QStringLiteral("BOOKS.csv"), {});
    TTreeViewEx* tree = form.tv1();
    EXPECT_EQ(Texts(*tree), (QStringList{"atlas", "Books", "books", "Cars", "Zoo"}));
    ASSERT_EQ(tree->Selected(), tree->topLevelItem(2));
    EXPECT_TRUE(tree->NodeBold(tree->topLevelItem(2)));
    EXPECT_FALSE(tree->NodeBold(tree->topLevelItem(1)));
    EXPECT_EQ(form.ed1()->text(), "books");
    EXPECT_TRUE(form.bt1()->isEnabled());

    // Without a current table the first row is selected, so OK has something to open at once.
    TWorkDirForm other;
    other.Setup(QString(), {});
    EXPECT_EQ(other.tv1()->Selected(), other.tv1()->topLevelItem(0));
    EXPECT_EQ(other.ed1()->text(), "atlas");
}

TEST_F(WorkDirTest, TypingSelectsTheFirstTableBeginningWithTheTextAndKeepsItAsTyped)
{
    TWorkDirForm form;
    form.Setup(QString(), {});
    form.show();
    QLineEdit* edit = form.ed1();
    // Setup has filled the edit with the preselected name, which would otherwise stand in front of
    // the typed letters.
    edit->clear();
    edit->setFocus();
    KeyClick(edit, Qt::Key_B);
    KeyClick(edit, Qt::Key_O);
    EXPECT_EQ(edit->text(), "bo");
    EXPECT_EQ(form.tv1()->Selected(), form.tv1()->topLevelItem(1));
    // No table begins with "box", so the selection stays on the last match and the text isn't
    // replaced.
    KeyClick(edit, Qt::Key_X);
    EXPECT_EQ(edit->text(), "box");
    EXPECT_EQ(form.tv1()->Selected(), form.tv1()->topLevelItem(1));

    // Moving through the list from the edit does replace the text, and selects all of it so that
    // the next letter starts a new search.
    KeyClick(edit, Qt::Key_Down);
    EXPECT_EQ(form.tv1()->Selected(), form.tv1()->topLevelItem(2));
    EXPECT_EQ(edit->text(), "books");
    EXPECT_EQ(edit->selectedText(), "books");
    KeyClick(edit, Qt::Key_End);
    EXPECT_EQ(edit->text(), "Zoo");
}

TEST_F(WorkDirTest, OkOpensTheRealFileAndAFailedOpenKeepsTheDialogOpen)
{
    QStringList opened;
    bool result = false;
    TWorkDirForm form;
    // The callback captures result by reference, so changing the variable later decides how the
    // next attempt ends.
    form.Setup(QString(), [&](const QString& fileName) {
        opened << fileName;
        return result;
    });
    form.show();
    form.bt1()->click();
    EXPECT_EQ(opened, QStringList{m_first + "atlas.CSV"});
    // A result of 0 also stands for a rejected dialog, so only the visibility shows that it is
    // still open.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
    result = true;
    form.tv1()->SetSelected(form.tv1()->topLevelItem(3));
    // The item's rectangle is in viewport coordinates, so the double click has to go to the
    // viewport and not to the tree.
    const QRect row = form.tv1()->visualItemRect(form.tv1()->topLevelItem(3));
    MouseDoubleClick(form.tv1()->viewport(), row.center());
    EXPECT_EQ(opened.last(), m_second + "Cars.Csv");
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// The entry routine runs the dialog in its own loop: Cancel and Esc, in the edit or in the
// list, end it without opening anything; OK opens the selected table and ends it.
TEST_F(WorkDirTest, TheModalDialogEndsByCancelOrEscWithoutOpeningAndByOkOpening)
{
    struct TCase {
        const char* name;
        std::function<void(TWorkDirForm&)> answer;
        QStringList opened;
    };
    const TCase cases[] = {
        {"Cancel", [](TWorkDirForm& form) { form.bt2()->click(); }, {}},
        {"Esc in the edit", [](TWorkDirForm& form) { KeyClick(form.ed1(), Qt::Key_Escape); }, {}},
        {"Esc in the list", [](TWorkDirForm& form) { KeyClick(form.tv1(), Qt::Key_Escape); }, {}},
        {"OK", [](TWorkDirForm& form) { form.bt1()->click(); }, {m_second + "books.csv"}},
    };
    for (const TCase& c : cases) {
        QStringList opened;
        // The answer must be in place before the dialog starts, since the call below returns only
        // when the dialog has ended.
        TModalAnswer answer([&](QWidget* modal) {
            auto* form = dynamic_cast<TWorkDirForm*>(modal);
            ASSERT_NE(form, nullptr);
            c.answer(*form);
        });
        ExecuteSelectTable(nullptr, m_second + "books.csv", [&](const QString& fileName) {
            opened << fileName;
            return true;
        });
        // Three cases expect an empty list, which would also come out if no dialog had appeared at
        // all.
        EXPECT_TRUE(answer.Answered()) << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
    }
}

TEST_F(WorkDirTest, TheActionsOpenTheFilesWithTheDesktopsProgramsForTheirTypes)
{
    TWorkDirForm form;
    form.Setup(QString(), {});
    form.tv1()->SetSelected(form.tv1()->topLevelItem(3)); // Cars.Csv
    // The settings file takes the table's name with the extension gg. The fixture never makes this
    // file, yet the action below still passes its name on.
    EXPECT_EQ(form.NodeFileName(form.tv1()->Selected(), TWorkDirForm::nfkSettings), m_second + "Cars.gg");
    form.a_NotepadCSV()->trigger();
    form.a_NotepadGG()->trigger();
    form.a_Excel()->trigger();
    form.a_Dir()->trigger();
    ASSERT_EQ(m_ui.startedPrograms.size(), 3u);
    EXPECT_EQ(m_ui.startedPrograms[0].program, "editor");
    EXPECT_EQ(m_ui.startedPrograms[0].arguments, (QStringList{"--new", m_second + "Cars.Csv"}));
    EXPECT_EQ(m_ui.startedPrograms[1].arguments, (QStringList{"--new", m_second + "Cars.gg"}));
    EXPECT_EQ(m_ui.startedPrograms[2].program, "spreadsheet");
    // The spreadsheet's template has %U, so it receives a URL where the editor received plain
    // paths.
    EXPECT_EQ(m_ui.startedPrograms[2].arguments, QStringList{QUrl::fromLocalFile(m_second + "Cars.Csv").toString()});
    ASSERT_EQ(m_ui.openedUrls.size(), 1u);
    EXPECT_EQ(m_ui.openedUrls[0].url, QUrl::fromLocalFile(m_second));

    QString tip;
    form.tv1()->OnInfoTip()(form.tv1(), form.tv1()->Selected(), tip);
    EXPECT_EQ(tip, QStringLiteral("File: %1Cars.Csv\nFile size: 5 B").arg(m_second));
}

TEST_F(WorkDirTest, ActionsWithoutAProgramAreHiddenAndNothingIsEnabledWithoutTables)
{
    // This takes over from the fixture's lookup and must come before the form is made and set up.
    SetAppTemplateLookup([](const QString&) { return QStringList(); });
    Options().Main().WorkDir().SetValue({m_dir.filePath(QStringLiteral("missing/"))});
    TWorkDirForm form;
    form.Setup(QString(), {});
    EXPECT_FALSE(form.a_Excel()->isVisible());
    EXPECT_FALSE(form.a_NotepadCSV()->isVisible());
    EXPECT_FALSE(form.a_NotepadGG()->isVisible());
    // Opening the folder needs no program, so this action stays visible, but with no table
    // selected it is disabled.
    EXPECT_TRUE(form.a_Dir()->isVisible());
    EXPECT_EQ(form.tv1()->topLevelItemCount(), 0);
    EXPECT_FALSE(form.bt1()->isEnabled());
    EXPECT_FALSE(form.a_Dir()->isEnabled());
}

TEST_F(WorkDirTest, ConfirmedPathsFillTheListAgain)
{
    TWorkDirForm form;
    form.Setup(QString(), {});
    // The button opens the settings dialog modally, so its answer is prepared before the click.
    TModalAnswer answer1([this](QWidget* modal) {
        auto& settings = static_cast<TWorkDirSettingsForm&>(*modal);
        settings.mmDirs()->setPlainText(m_second);
        settings.bt1()->click();
    });
    form.btPaths()->click();
    EXPECT_EQ(Texts(*form.tv1()), (QStringList{"books", "Cars"}));
}

TEST_F(WorkDirTest, TheFolderEditorTrimsEndsAndWarnsOfMissingFolders)
{
    Options().Main().WorkDir().SetValue({});
    TWorkDirSettingsForm form;
    EXPECT_TRUE(form.mmDirs()->toPlainText().isEmpty());
    // Confirming an empty text stores the default folder, without a warning.
    form.bt1()->click();
    EXPECT_EQ(Options().Main().WorkDir().Value(), QStringList{GetDefaultWorkDir()});
    EXPECT_TRUE(m_ui.messageBoxes.empty());

    const QString missing1 = m_dir.filePath(QStringLiteral("gone1"));
    const QString missing2 = m_dir.filePath(QStringLiteral("gone2"));
    TWorkDirSettingsForm second;
    // The input has blanks around a line, an empty line and two missing folders. Ends are trimmed,
    // the empty line is dropped and each folder gains a closing slash.
    second.mmDirs()->setPlainText(QStringLiteral("  %1  \n\n%2\n%3\n").arg(m_dir.filePath("first"), missing1, missing2));
    second.bt1()->click();
    EXPECT_EQ(Options().Main().WorkDir().Value(), (QStringList{m_first, missing1 + "/", missing2 + "/"}));
    // Missing folders are stored all the same. One message names them together, the later one
    // first.
    ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
    EXPECT_EQ(m_ui.messageBoxes[0].caption, "Warning");
    EXPECT_EQ(m_ui.messageBoxes[0].text, QStringLiteral("Specified program directory does not exist\n\n%1/\n%2/.")
                                             .arg(missing2, missing1));
    EXPECT_EQ(second.result(), QDialog::Accepted);

    // Esc pressed inside the text field must reach the dialog and drop the edit, leaving the three
    // folders stored above.
    TWorkDirSettingsForm third;
    third.show();
    third.mmDirs()->setFocus();
    third.mmDirs()->setPlainText(QStringLiteral("/elsewhere/"));
    KeyClick(third.mmDirs(), Qt::Key_Escape);
    EXPECT_EQ(third.result(), QDialog::Rejected);
    EXPECT_EQ(Options().Main().WorkDir().Value().size(), 3);
}

TEST_F(WorkDirTest, AddPathStartsAtTheCaretsLineAndAppendsTheChosenFolder)
{
    Options().Main().WorkDir().SetValue({m_first, m_second});
    TWorkDirSettingsForm form;
    m_ui.folderChosen = true;
    m_ui.chosenFolder = m_dir.filePath(QStringLiteral("third"));
    // textCursor() returns a copy, so the moved cursor has to be set again. With the caret in the
    // first line, browsing starts at the first folder, yet the chosen one is added at the end.
    QTextCursor cursor = form.mmDirs()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    form.mmDirs()->setTextCursor(cursor);
    form.btAddPath()->click();
    ASSERT_EQ(m_ui.browseCalls.size(), 1u);
    EXPECT_EQ(m_ui.browseCalls[0].caption, "Add Path...");
    EXPECT_EQ(m_ui.browseCalls[0].folder, m_first);
    EXPECT_EQ(form.mmDirs()->toPlainText(), QStringList({m_first, m_second, m_ui.chosenFolder + "/"}).join('\n'));
}

} // namespace
