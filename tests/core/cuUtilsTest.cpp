/*
 * Checks a set of general helpers: file names and folders, unique files, folder listings, owned
 * lists, number and text formatting, message boxes, the busy cursor, opening of files and
 * addresses, version strings and resources. Most tests run a table of inputs through one helper.
 * File tests work in a temporary folder. Where a helper would show or start something, a fake user
 * interface takes its place as soon as it is declared, returns preset answers and records the
 * calls. The environment, the current folder and the edition are shared by the whole process, so
 * tests that change them put them back.
 */
#include "cuUtils.h"

#include "baException.h"
#include "baStream.h"
#include "cuEdition.h"
#include "cuLocalization.h"
#include "fakeuserinterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

namespace {

void WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    // In a helper an ASSERT only leaves the helper, so the calling test goes on after a failure
    // here. The bytes reach the disk when the QFile is destroyed on return.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened gives the same empty result as an empty file.
QByteArray ReadFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- Folders and file names ----

struct TFileNameCase {
    const char* fileName;
    const char* extension;
    const char* nameNoExt;
};

// Only the last dot of the file name counts: "b.c.txt" gives "txt" and "b.c", while the dot in
// "dir.d/file" belongs to the folder. A dot that starts the name begins no extension, so
// ".profile" stays whole. The closing dot of "a." goes to neither part.
TEST(FileNames, ExtensionAndNameWithoutIt)
{
    const TFileNameCase cases[] = {
        {"/data/books.csv", "csv", "books"},
        {"a/b.c.txt", "txt", "b.c"},
        {"noext", "", "noext"},
        {"dir.d/file", "", "file"},
        {"a.", "", "a"},
        {".profile", "", ".profile"},
        {"/x/.cfg.gz", "gz", ".cfg"},
        {"", "", ""},
    };
    for (const TFileNameCase& c : cases) {
        EXPECT_EQ(ExtractFileExtNoDot(QString::fromUtf8(c.fileName)), QString::fromUtf8(c.extension)) << c.fileName;
        EXPECT_EQ(ExtractFileNameNoExt(QString::fromUtf8(c.fileName)), QString::fromUtf8(c.nameNoExt)) << c.fileName;
    }
}

// Only the slash is a delimiter; a backslash is an ordinary character here. An empty path must
// stay empty, because adding a slash would turn it into the root folder. Names that differ in case
// are different files.
TEST(FileNames, DelimitersAndComparison)
{
    EXPECT_TRUE(EndsWithPathDelimiter(QStringLiteral("/tmp/")));
    EXPECT_FALSE(EndsWithPathDelimiter(QStringLiteral("/tmp")));
    EXPECT_FALSE(EndsWithPathDelimiter(QString()));
    EXPECT_FALSE(EndsWithPathDelimiter(QStringLiteral("C:\\data\\")));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/tmp")), QStringLiteral("/tmp/"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/tmp/")), QStringLiteral("/tmp/"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QString()), QString());

    EXPECT_TRUE(SameFileNames(QStringLiteral("/a/b.csv"), QStringLiteral("/a/b.csv")));
    EXPECT_FALSE(SameFileNames(QStringLiteral("/a/b.csv"), QStringLiteral("/a/B.csv")));
}

// Qt treats a leading ":/" as the root of compiled-in resources, but here ":" must be an ordinary
// folder name. So ":/b.csv" lands below /srv/data, and in ":/.." the two parts cancel and leave
// the base folder. In "/etc//x/../y" the doubled slash collapses and "x/.." drops out. A slash at
// the end of the base is not doubled.
TEST(FileNames, AbsoluteFileNameTakesEveryNameAsAFile)
{
    struct TCase {
        const char* fileName;
        const char* absolute;
    } cases[] = {
        {"b.csv", "/srv/data/b.csv"},     {"../b.csv", "/srv/b.csv"},
        {"/etc//x/../y", "/etc/y"},       {":/b.csv", "/srv/data/:/b.csv"},
        {":b.csv", "/srv/data/:b.csv"},   {":/..", "/srv/data"},
        {"", "/srv/data"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AbsoluteFileName(QString::fromUtf8(c.fileName), QStringLiteral("/srv/data")), c.absolute) << c.fileName;
    EXPECT_EQ(AbsoluteFileName(QStringLiteral("b.csv"), QStringLiteral("/srv/data/")), QStringLiteral("/srv/data/b.csv"));
}

TEST(Folders, ProgramAndTemporaryFolders)
{
    EXPECT_EQ(GetAppPath(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    EXPECT_TRUE(GetTempDir().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(GetTempDir()).isDir());
}

// The installed program lies in a folder the user cannot write: its first working folder is
// the user's documents folder (home when there is none). The portable one keeps its own.
TEST(Folders, DefaultWorkingFolderByEdition)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Qt looks in the configuration folder for the user's own choice of documents folder. Pointing
    // it into the empty home keeps the settings of the machine out of the test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const QString documents = home.filePath(QStringLiteral("Documents"));
    const struct {
        const char* Name;
        TEdition Edition;
        bool DocumentsExist;
        QString Expected;
    } cases[] = {
        {"installed", TEdition::Installed, true, documents + u'/'},
        {"installed without documents", TEdition::Installed, false, home.path() + u'/'},
        {"portable", TEdition::Portable, true, GetAppPath()},
    };
    for (const auto& c : cases) {
        // Each row creates or removes the folder itself, so its result doesn't depend on the rows
        // before it.
        if (c.DocumentsExist) QDir().mkpath(documents);
        else QDir(documents).removeRecursively();
        SetEdition(c.Edition);
        EXPECT_EQ(GetDefaultWorkDir(), c.Expected) << c.Name;
    }
    // The edition is global to the process, and later tests rely on the installed one.
    SetEdition(TEdition::Installed);
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    // qgetenv gives an empty array for a variable that was not set, so an empty value is turned
    // back into an unset one.
    if (oldConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
}

// A missing file gives an invalid time rather than an error. The stamp has whole seconds, so it
// compares equal even on file systems that store no fractions.
TEST(Files, LastChangeTime)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.txt"));
    EXPECT_FALSE(GetFileDateTime(name).isValid());
    WriteFile(name, "x");
    const QDateTime stamp(QDate(2021, 3, 4), QTime(5, 6, 7));
    {
        // The inner scope closes the file before its time is read back.
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(GetFileDateTime(name), stamp);
}

// ---- Unique files ----

class CreateUniqueFileTest : public testing::Test {
protected:
    // The path ends with a slash, so tests can append a file name directly. Each test gets a new
    // fixture object and with it an empty folder.
    QString Folder() const { return m_dir.path() + QLatin1Char('/'); }
    QTemporaryDir m_dir;
};

// With File1 created and File3 put there by hand, the next calls give File2 and then File4. The
// name that was taken keeps its content.
TEST_F(CreateUniqueFileTest, NumbersFromOneAndSkipsTakenNames)
{
    QString name;
    auto first = CreateUniqueFile(QStringLiteral("File%d"), QStringLiteral("csv"), name, Folder());
    EXPECT_EQ(name, Folder() + QStringLiteral("File1.csv"));
    WriteFile(Folder() + QStringLiteral("File3.csv"), "keep");

    auto second = CreateUniqueFile(QStringLiteral("File%d"), QStringLiteral("csv"), name, Folder());
    EXPECT_EQ(name, Folder() + QStringLiteral("File2.csv"));
    auto fourth = CreateUniqueFile(QStringLiteral("File%d"), QStringLiteral("csv"), name, Folder());
    EXPECT_EQ(name, Folder() + QStringLiteral("File4.csv"));
    EXPECT_EQ(ReadFile(Folder() + QStringLiteral("File3.csv")), QByteArray("keep"));
}

// The extension is given with its dot and the folder without its slash, the reverse of the test
// above; the name must come out with exactly one of each.
TEST_F(CreateUniqueFileTest, ReturnsAnOpenWritableStream)
{
    QString name;
    auto stream = CreateUniqueFile(QStringLiteral("QuilleryPrint%d"), QStringLiteral(".html"), name, m_dir.path());
    EXPECT_EQ(name, Folder() + QStringLiteral("QuilleryPrint1.html"));
    stream->WriteBytes("<html>");
    // Destroying the stream closes the file, so the bytes are on disk before they are read back.
    stream.reset();
    EXPECT_EQ(ReadFile(name), QByteArray("<html>"));
}

// Without an extension the name gets no closing dot. Without a folder argument the file goes to
// the temporary folder.
TEST_F(CreateUniqueFileTest, NoExtensionAndTheTemporaryFolder)
{
    QString name;
    auto inFolder = CreateUniqueFile(QStringLiteral("n%d"), QString(), name, Folder());
    EXPECT_EQ(name, Folder() + QStringLiteral("n1"));

    auto inTemp = CreateUniqueFile(QStringLiteral("quillery-unique-test-%d"), QStringLiteral("tmp"), name);
    // The number is not checked, since the temporary folder is shared and earlier names may be
    // taken.
    EXPECT_TRUE(name.startsWith(GetTempDir())) << name.toStdString();
    EXPECT_TRUE(QFile::exists(name));
    QFile::remove(name);
}

TEST_F(CreateUniqueFileTest, NeverFollowsALinkInTheWay)
{
    // A link planted under the first name must not redirect the new file to its target.
    const QString target = Folder() + QStringLiteral("target");
    // The link points to a file that doesn't exist. A check that follows links would report
    // File1.csv as free, and opening it for writing would create the target. The name must count
    // as taken, so the result is File2.csv.
    ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), (Folder() + QStringLiteral("File1.csv")).toLocal8Bit().constData()), 0);
    QString name;
    auto stream = CreateUniqueFile(QStringLiteral("File%d"), QStringLiteral("csv"), name, Folder());
    EXPECT_EQ(name, Folder() + QStringLiteral("File2.csv"));
    EXPECT_FALSE(QFile::exists(target));
}

// A pattern without %d offers a single name, so the second call has nothing to move on to and must
// raise instead of overwriting. A missing folder also raises and is not created.
TEST_F(CreateUniqueFileTest, FailuresRaise)
{
    QString name;
    auto once = CreateUniqueFile(QStringLiteral("fixed"), QStringLiteral("txt"), name, Folder());
    EXPECT_THROW(CreateUniqueFile(QStringLiteral("fixed"), QStringLiteral("txt"), name, Folder()), EFileError);
    EXPECT_THROW(CreateUniqueFile(QStringLiteral("f%d"), QString(), name, Folder() + QStringLiteral("missing/")),
                 EFileError);
}

// ---- Listing a folder ----

class ListFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The set covers a second letter case, a name without a dot, a hidden file and, below, a
        // folder whose name looks like a CSV file.
        for (const char* name : {"a.csv", "B.CSV", "c.txt", "README", ".hidden.csv"})
            WriteFile(m_dir.filePath(QString::fromLatin1(name)), "");
        QDir(m_dir.path()).mkdir(QStringLiteral("sub.csv"));
    }
    QTemporaryDir m_dir;
};

struct TListFilesCase {
    const char* mask;
    bool withExtension;
    QStringList expected;
};

// Masks ignore case, so "*.csv" also finds B.CSV, and they match hidden files and folders too.
// "*.*" means every name, even README with no dot. The order ignores case as well: a, B, c,
// README, sub. Without extensions ".hidden.csv" becomes ".hidden".
TEST_F(ListFilesTest, MasksAndNameForms)
{
    const TListFilesCase cases[] = {
        {"*.csv", false, {".hidden", "a", "B", "sub"}},
        {"*.csv", true, {".hidden.csv", "a.csv", "B.CSV", "sub.csv"}},
        {"*.*", true, {".hidden.csv", "a.csv", "B.CSV", "c.txt", "README", "sub.csv"}},
        {"*", false, {".hidden", "a", "B", "c", "README", "sub"}},
        {"?.txt", true, {"c.txt"}},
        {"*.xls", true, {}},
    };
    for (const TListFilesCase& c : cases) {
        QStringList list;
        ListFiles(m_dir.path() + QLatin1Char('/'), QString::fromLatin1(c.mask), list, c.withExtension, false);
        EXPECT_EQ(list, c.expected) << c.mask;
    }
}

// Results are added behind what the list already holds. The folder is given without a slash and
// gets one in the result. A missing folder adds nothing and raises nothing, so the size stays 2.
TEST_F(ListFilesTest, AppendsWithTheFolderWhenAsked)
{
    QStringList list = {QStringLiteral("earlier")};
    ListFiles(m_dir.path(), QStringLiteral("c.*"), list, false, true);
    EXPECT_EQ(list, QStringList({QStringLiteral("earlier"), m_dir.path() + QStringLiteral("/c")}));

    ListFiles(m_dir.path() + QStringLiteral("/missing/"), QStringLiteral("*"), list, true, true);
    EXPECT_EQ(list.size(), 2);
}

// ---- Lists of owned objects ----

struct TTracked {
    TTracked(int id, std::vector<int>& log) : m_id(id), m_log(log) {}
    ~TTracked() { m_log.push_back(m_id); }
    int m_id;
    std::vector<int>& m_log;
};

// A vector doesn't promise the order in which it destroys its elements, so the helper has to
// release them itself from the back: 3, 2, 1. In the list of pairs the null entry in the middle is
// passed over and leaves no trace in the log.
TEST(FreeObjects, LastToFirstThenEmpty)
{
    std::vector<int> log;
    std::vector<std::unique_ptr<TTracked>> list;
    for (int i = 1; i <= 3; ++i) list.push_back(std::make_unique<TTracked>(i, log));
    FreeListObjects(list);
    EXPECT_EQ(log, std::vector<int>({3, 2, 1}));
    EXPECT_TRUE(list.empty());

    log.clear();
    std::vector<std::pair<QString, std::unique_ptr<TTracked>>> strings;
    strings.emplace_back(QStringLiteral("a"), std::make_unique<TTracked>(1, log));
    strings.emplace_back(QStringLiteral("b"), nullptr);
    strings.emplace_back(QStringLiteral("c"), std::make_unique<TTracked>(3, log));
    FreeStringsObjects(strings);
    EXPECT_EQ(log, std::vector<int>({3, 1}));
    EXPECT_TRUE(strings.empty());
}

// ---- Numbers and texts ----

TEST(IntToStrGrouped, NoBreakSpaceBeforeEveryGroupOfThree)
{
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"},
        {100, "100"},
        {999, "999"},
        {1000, "1\u00A0000"},
        {100000, "100\u00A0000"},
        {1234567, "1\u00A0234\u00A0567"},
        {std::numeric_limits<qint64>::max(), "9\u00A0223\u00A0372\u00A0036\u00A0854\u00A0775\u00A0807"},
        {-1234, "-1\u00A0234"},
        {-100, "-100"},
        {std::numeric_limits<qint64>::min(), "-9\u00A0223\u00A0372\u00A0036\u00A0854\u00A0775\u00A0808"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(IntToStrGrouped(value), QString::fromUtf8(text)) << value;
}

// A number in a message is one piece for the line breaking of any window that shows it.
TEST(IntToStrGrouped, AMessageNeverBreaksInsideTheNumber)
{
    const QString number = IntToStrGrouped(1000000);
    const QString message = QStringLiteral("Delete All (%1)?").arg(number);
    const qsizetype start = message.indexOf(number);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, message);
    // toNextBoundary returns -1 after the last boundary, which ends the loop. The number starts at
    // 12 and has 9 characters, so breaks at 13 to 20 are forbidden, while one directly before or
    // after it is allowed.
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary())
        EXPECT_FALSE(at > start && at < start + number.size()) << at;
}

// The width is a minimum: 1234 is not cut to 2 digits, and 0 keeps its digit even at width 0.
TEST(IntToStrZeroPad, PadsToTheWidthOnly)
{
    EXPECT_EQ(IntToStrZeroPad(5, 3), QStringLiteral("005"));
    EXPECT_EQ(IntToStrZeroPad(1234, 2), QStringLiteral("1234"));
    EXPECT_EQ(IntToStrZeroPad(0, 0), QStringLiteral("0"));
}

struct TSplitCase {
    const char* text;
    bool result;
    const char* name;
    const char* value;
};

// Quotes are removed only as a pair around the whole value, and only one pair: three quotes leave
// one. A single quote can't be both ends of a pair, so it stays. Later equals signs belong to the
// value. Without an equals sign the whole text is the name and the result is false.
TEST(SplitNameValue, FirstEqualsSignAndEnclosingQuotes)
{
    const TSplitCase cases[] = {
        {"a=\"b c\"", true, "a", "b c"},
        {"a=\"", true, "a", "\""},
        {"abc", false, "abc", ""},
        {"a=b=c", true, "a", "b=c"},
        {"=x", true, "", "x"},
        {"a=", true, "a", ""},
        {"a=\"\"", true, "a", ""},
        {"a=\"\"\"", true, "a", "\""},
        {"a=\"x", true, "a", "\"x"},
        {"a=x\"", true, "a", "x\""},
        {"", false, "", ""},
    };
    for (const TSplitCase& c : cases) {
        // Both start with old content to show that they are overwritten in every row, also when
        // the result is false.
        QString name = QStringLiteral("old"), value = QStringLiteral("old");
        EXPECT_EQ(SplitNameValue(QString::fromUtf8(c.text), name, value), c.result) << c.text;
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.text;
    }
}

TEST(IsEmailAddress, Shapes)
{
    const std::pair<const char*, bool> cases[] = {
        {"ann@example.com", true},
        {"a.b-c_d@mail.example.org", true},
        {"a@b.cd", true},
        {"a@b.c", false},         // shorter than 6
        {"@bb.com", false},       // nothing before the at sign
        {".ann@example.com", false},
        {"-ann@example.com", false},
        {"ann@.example.com", false},
        {"ann@-example.com", false},
        {"ann@example", false},   // no dot in the domain
        {"ann@ex@ample.com", false},
        {"ann smith@example.com", false},
        {"ann@exämple.com", false},
        {"ann@example.com.", true},
        {"", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(IsEmailAddress(QString::fromUtf8(text)), valid) << text;
}

// ---- Message box ----

TEST(ShowMessageBox, FullStopRule)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Hello", "Hello."},
        {"Sure?", "Sure?"},
        {"Stop!", "Stop!"},
        {"Done.", "Done."},
        {"", ""},
        {"Value:", "Value:."},
        {"(x)", "(x)."},
        {"say \"x\"", "say \"x\"."},
        {"ends blank ", "ends blank "},
        {"line\n", "line\n"},
        {"Größe", "Größe."},
        // The marks that end a sentence in other scripts end it as '.' and '?' do.
        {"保存しますか？", "保存しますか？"},
        {"完了しました。", "完了しました。"},
        {"هل تريد حفظ التغييرات؟", "هل تريد حفظ التغييرات؟"},
        {"हाँ।", "हाँ।"},
        {"列", "列."},
    };
    TFakeUserInterface ui;
    for (const auto& [text, shown] : cases) {
        ShowMessageBox(QString::fromUtf8(text), QStringLiteral("Caption"));
        EXPECT_EQ(ui.messageBoxes.back().text, QString::fromUtf8(shown)) << text;
    }
}

// An empty caption is replaced by the program's title, while the flags pass through unchanged.
// Whether the box is topmost follows the active window at the time of the call, so the second box
// differs from the first.
TEST(ShowMessageBox, CaptionFlagsTopmostAndAnswer)
{
    TFakeUserInterface ui;
    ui.messageBoxAnswers = {idNo};
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Delete?"), QString(), mbYesNo | mbIconWarning | mbDefButton2), idNo);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].caption, TitleText());
    EXPECT_EQ(ui.messageBoxes[0].flags, mbYesNo | mbIconWarning | mbDefButton2);
    EXPECT_FALSE(ui.messageBoxes[0].topmost);

    ui.activeWindowStaysOnTop = true;
    EXPECT_EQ(ShowMessageBox(QStringLiteral("x"), QStringLiteral("Warning"), mbOK), idOK);
    EXPECT_EQ(ui.messageBoxes[1].caption, QStringLiteral("Warning"));
    EXPECT_TRUE(ui.messageBoxes[1].topmost);
}

// ---- Busy cursor ----

TEST(BusyCursor, NestedWaitsRestoreTheFirstRememberedCursor)
{
    TFakeUserInterface ui;
    SetScreenCursor(crIBeam);
    EXPECT_EQ(ui.cursor, crIBeam);

    BeginWait();
    EXPECT_EQ(ui.cursor, crHourGlass);
    BeginWait();
    EndWait();
    EXPECT_EQ(ui.cursor, crHourGlass);
    EndWait();
    EXPECT_EQ(ui.cursor, crIBeam);
    EXPECT_EQ(ui.cursorChanges, std::vector<TCursor>({crIBeam, crHourGlass, crIBeam}));
}

// During a wait a new cursor is only remembered, and the hourglass stays. When the wait ends the
// remembered one appears, in place of the one from before the wait.
TEST(BusyCursor, CursorSetDuringAWaitShowsWhenItEnds)
{
    TFakeUserInterface ui;
    {
        TBusyCursor busy;
        SetScreenCursor(crNone);
        EXPECT_EQ(ui.cursor, crHourGlass);
    }
    EXPECT_EQ(ui.cursor, crNone);
    SetScreenCursor(crDefault);
}

// A stray EndWait must not be counted, or the next BeginWait would start from a wrong depth and
// its hourglass could fail to appear.
TEST(BusyCursor, UnpairedEndWaitChangesNothing)
{
    TFakeUserInterface ui;
    EndWait();
    EXPECT_TRUE(ui.cursorChanges.empty());
    BeginWait();
    EndWait();
    EXPECT_EQ(ui.cursorChanges, std::vector<TCursor>({crHourGlass, crDefault}));
}

// ---- Folder dialog ----

TEST(SelectFolder, MissingStartFolderIsClearedAndChoiceReplacesIt)
{
    TFakeUserInterface ui;
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/gone");
    EXPECT_FALSE(SelectFolder(QStringLiteral("Backup"), QString(), folder));
    EXPECT_TRUE(folder.isEmpty());
    ASSERT_EQ(ui.browseCalls.size(), 1u);
    EXPECT_EQ(ui.browseCalls[0].caption, QStringLiteral("Backup"));
    EXPECT_TRUE(ui.browseCalls[0].folder.isEmpty());

    ui.folderChosen = true;
    ui.chosenFolder = QStringLiteral("/chosen");
    folder = dir.path();
    EXPECT_TRUE(SelectFolder(QStringLiteral("Add"), QStringLiteral("/root"), folder));
    EXPECT_EQ(ui.browseCalls[1].folder, dir.path());
    EXPECT_EQ(ui.browseCalls[1].root, QStringLiteral("/root"));
    EXPECT_EQ(folder, QStringLiteral("/chosen"));
}

// ---- Opening files and addresses ----

TEST(OpenURL, OnlyWebAndMailAddressesUnderTheBusyCursor)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com/a?b=c", true},
        {"https://example.com", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"ftp://files.example.com/x", true},
        {"mailto:ann@example.com?Body=Hi", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://host/share", false},
        {"/home/ann/file.txt", false},
        {"www.example.com", false},
        {"", false},
    };
    for (const auto& [address, opens] : cases) {
        // A new fake for each row starts with empty records.
        TFakeUserInterface ui;
        EXPECT_EQ(OpenURL(QString::fromUtf8(address)), opens) << address;
        ASSERT_EQ(ui.openedUrls.size(), opens ? 1u : 0u) << address;
        if (opens) {
            EXPECT_EQ(ui.openedUrls[0].url, QUrl(QString::fromUtf8(address)));
            // The fake keeps the cursor that was showing when it was called, which proves that the
            // wait had begun before the opening. By now it has ended.
            EXPECT_EQ(ui.openedUrls[0].cursor, crHourGlass);
            EXPECT_EQ(ui.cursor, crDefault);
        }
        EXPECT_TRUE(ui.startedPrograms.empty());
    }
}

// Only the failure is returned. Unlike ShellOpen for a file, OpenURL offers no choice of another
// program.
TEST(OpenURL, HandlerFailureIsReported)
{
    TFakeUserInterface ui;
    ui.openUrlResult = false;
    EXPECT_FALSE(OpenURL(QStringLiteral("https://example.com")));
    EXPECT_TRUE(ui.chooseProgramFiles.isEmpty());
}

// Gives each test an existing file and a user interface that opens nothing for real.
class ShellOpenTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_file = m_dir.filePath(QStringLiteral("notes.txt"));
        WriteFile(m_file, "x");
    }
    QTemporaryDir m_dir;
    QString m_file;
    TFakeUserInterface m_ui;
};

// A path is turned into a file address before it goes to the desktop, for folders as well as
// files. The verb "Open" is the same as giving none. A mail address is passed on as an address and
// is not looked up as a file.
TEST_F(ShellOpenTest, FileGoesToTheDesktopHandler)
{
    EXPECT_TRUE(ShellOpen(m_file));
    ASSERT_EQ(m_ui.openedUrls.size(), 1u);
    EXPECT_EQ(m_ui.openedUrls[0].url, QUrl::fromLocalFile(m_file));
    EXPECT_EQ(m_ui.openedUrls[0].cursor, crHourGlass);
    EXPECT_EQ(m_ui.cursor, crDefault);

    EXPECT_TRUE(ShellOpen(m_dir.path(), {}, QStringLiteral("Open")));
    EXPECT_EQ(m_ui.openedUrls[1].url, QUrl::fromLocalFile(m_dir.path()));
    EXPECT_TRUE(ShellOpen(QStringLiteral("mailto:ann@example.com")));
    EXPECT_EQ(m_ui.openedUrls[2].url, QUrl(QStringLiteral("mailto:ann@example.com")));
}

TEST_F(ShellOpenTest, RelativeFileResolvesAgainstTheCurrentFolder)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const bool opened = ShellOpen(QStringLiteral("notes.txt"));
    // Restored before the checks, because a failing ASSERT leaves the test at once and would leave
    // the process in a folder that is about to be deleted.
    QDir::setCurrent(previous);
    EXPECT_TRUE(opened);
    ASSERT_EQ(m_ui.openedUrls.size(), 1u);
    EXPECT_EQ(m_ui.openedUrls[0].url, QUrl::fromLocalFile(m_file));
}

// None of the three reaches the desktop, and none leads to the program chooser, which is kept for
// a file whose handler failed.
TEST_F(ShellOpenTest, NothingHappensForMissingFilesOtherVerbsAndOtherSchemes)
{
    EXPECT_FALSE(ShellOpen(m_dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(ShellOpen(m_file, {}, QStringLiteral("print")));
    EXPECT_FALSE(ShellOpen(QStringLiteral("javascript:alert(1)")));
    EXPECT_TRUE(m_ui.openedUrls.empty());
    EXPECT_TRUE(m_ui.chooseProgramFiles.isEmpty());
    // An even count means that each change to the hourglass was followed by a change back; no
    // change at all passes too.
    EXPECT_TRUE(m_ui.cursorChanges.size() % 2 == 0);
    EXPECT_EQ(m_ui.cursor, crDefault);
}

// The arguments stay a list from the caller to the program. The one with blanks and a semicolon
// arrives as a single argument, so nothing in it is split or read as a command.
TEST_F(ShellOpenTest, ParametersStartTheFileAsAProgram)
{
    const QStringList arguments = {QStringLiteral("--new-window"), QStringLiteral("a b; rm -rf x")};
    EXPECT_TRUE(ShellOpen(QStringLiteral("/usr/bin/viewer"), arguments));
    ASSERT_EQ(m_ui.startedPrograms.size(), 1u);
    EXPECT_EQ(m_ui.startedPrograms[0].program, QStringLiteral("/usr/bin/viewer"));
    EXPECT_EQ(m_ui.startedPrograms[0].arguments, arguments);
    EXPECT_EQ(m_ui.startedPrograms[0].cursor, crHourGlass);
    EXPECT_TRUE(m_ui.openedUrls.empty());
    EXPECT_EQ(m_ui.cursor, crDefault);
}

// When the desktop can't open the file, the user is asked for a program. No choice means false and
// nothing started; a chosen program is started with the file as its only argument, and that
// success becomes the result.
TEST_F(ShellOpenTest, HandlerFailureOffersTheProgramChooser)
{
    m_ui.openUrlResult = false;
    EXPECT_FALSE(ShellOpen(m_file));
    EXPECT_EQ(m_ui.chooseProgramFiles, QStringList({m_file}));
    EXPECT_TRUE(m_ui.startedPrograms.empty());

    m_ui.chosenProgram = QStringLiteral("/usr/bin/editor");
    EXPECT_TRUE(ShellOpen(m_file));
    ASSERT_EQ(m_ui.startedPrograms.size(), 1u);
    EXPECT_EQ(m_ui.startedPrograms[0].program, QStringLiteral("/usr/bin/editor"));
    EXPECT_EQ(m_ui.startedPrograms[0].arguments, QStringList({m_file}));
    EXPECT_EQ(m_ui.cursor, crDefault);
}

// The file comes first and the parameters follow. The false result is that of the failed start,
// since a program was chosen.
TEST_F(ShellOpenTest, OpenWithPassesTheFileThenTheParameters)
{
    m_ui.chosenProgram = QStringLiteral("/usr/bin/editor");
    m_ui.startProgramResult = false;
    EXPECT_FALSE(ShellOpenWith(m_file, {QStringLiteral("-r")}));
    ASSERT_EQ(m_ui.startedPrograms.size(), 1u);
    EXPECT_EQ(m_ui.startedPrograms[0].arguments, QStringList({m_file, QStringLiteral("-r")}));
}

// ---- Version information ----

TEST(Version, ProgramFileCarriesTheBuildStampAndTheEdition)
{
    const QString program = QCoreApplication::applicationFilePath();
    QString company, product, version;
    EXPECT_TRUE(GetVersionStrings(program, company, product, version));
    EXPECT_EQ(company, QStringLiteral("Kestrivane"));
    EXPECT_EQ(product, QStringLiteral("Quillery"));
    EXPECT_FALSE(version.isEmpty());
    EXPECT_EQ(GetAppVersion(), version);

    // The edition is looked up at each call: the same file now reports another product name, and
    // the program version gets a suffix that the file version lacks.
    SetEdition(TEdition::Portable);
    EXPECT_TRUE(GetVersionStrings(program, company, product, version));
    EXPECT_EQ(product, QStringLiteral("Quillery Portable"));
    EXPECT_EQ(GetAppVersion(), version + QStringLiteral(" Portable"));
    SetEdition(TEdition::Installed);

    // A readable file without a stamp is not an error: the result is true, and the strings from
    // the call before are emptied.
    EXPECT_TRUE(GetVersionStrings(QStringLiteral("/bin/sh"), company, product, version));
    EXPECT_TRUE(company.isEmpty() && product.isEmpty() && version.isEmpty());
}

// ---- Resources ----

TEST(CreateResourceStream, ReadsACompiledInResource)
{
    const QString name = QStringLiteral(":/strings/1033-ENU.txt");
    QFile resource(name);
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const std::unique_ptr<TStream> stream = CreateResourceStream(name);
    EXPECT_EQ(stream->ReadRemaining(), resource.readAll());
    EXPECT_THROW(CreateResourceStream(QStringLiteral(":/strings/none.txt")), Exception);
    // A path on disk is refused even if the file exists; only names of compiled-in resources are
    // accepted.
    EXPECT_THROW(CreateResourceStream(QStringLiteral("/etc/hostname")), Exception);
}

} // namespace
