// What runs that were killed leave behind holds the user's records (print pages, the
// temporary folders of the office files): a start-up removes it, and never what a live
// instance still uses.
#include "appTestSupport.h"
#include "baFileLock.h"
#include "fakeprintservices.h"
#include "unAutomationFiles.h"
#include "unColumns.h"
#include "unExportHtml.h"
#include "unPrintFrm.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

namespace {

class LeftoversTest : public TAppTest {
protected:
    ~LeftoversTest() override
    {
        DeletePrintTempFiles();
        for (const int fd : m_held) ::close(fd);
    }

    QString Temporary(const QString& name) const { return m_dir.filePath(QStringLiteral("tmp/") + name); }
    QString Documents(const QString& name) const { return m_dir.filePath(QStringLiteral("home/Documents/") + name); }

    // A file of the given mode holding records, as a run leaves it.
    static void MakeFile(const QString& fileName, QFile::Permissions permissions)
    {
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        WriteFileBytes(fileName, "<td>Anna</td>");
        ASSERT_TRUE(QFile::setPermissions(fileName, permissions));
    }
    // Holds the file locked, as the live instance that made it does.
    void Hold(const QString& fileName)
    {
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(TryLockForWriting(fd));
        m_held.push_back(fd);
    }

    TScopedEnvironment m_home{"HOME", m_dir.filePath(QStringLiteral("home"))};
    TScopedEnvironment m_temporary{"TMPDIR", m_dir.filePath(QStringLiteral("tmp"))};
    std::vector<int> m_held;
};

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
constexpr QFile::Permissions kShared = kOwnerOnly | QFile::ReadGroup | QFile::ReadOther;

TEST_F(LeftoversTest, TemporaryFoldersOfRunsThatWereKilledGoAndLiveOnesStay)
{
    const struct {
        const char* name;
        bool lockFile;
        bool held;
        bool stays;
    } cases[] = {
        {"quillery-Aa1Bb2", true, false, false},  // killed while running
        {"quillery-Cc3Dd4", false, false, false}, // killed before it locked its folder
        {"quillery-Ee5Ff6", true, true, true},    // a live instance's
        {"quillery-other", true, false, true},    // not a name the program makes
        {"keepme-Gg7Hh8", true, false, true},
    };
    for (const auto& c : cases) {
        const QString folder = Temporary(QString::fromLatin1(c.name));
        MakeFile(folder + QStringLiteral("/Book1.xlsx"), kOwnerOnly);
        if (c.lockFile) MakeFile(folder + QStringLiteral("/.lock"), kOwnerOnly);
        if (c.held) Hold(folder + QStringLiteral("/.lock"));
    }
    // A link of the program's name leads elsewhere: neither it nor what it leads to is taken.
    MakeFile(m_dir.filePath(QStringLiteral("elsewhere/Book1.xlsx")), kOwnerOnly);
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("elsewhere")), Temporary(QStringLiteral("quillery-Ii9Jj0"))));

    RemoveStaleProgramFolders();

    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(Temporary(QString::fromLatin1(c.name) + QStringLiteral("/Book1.xlsx"))), c.stays)
            << c.name;
    EXPECT_TRUE(QFileInfo(Temporary(QStringLiteral("quillery-Ii9Jj0"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("elsewhere/Book1.xlsx"))));
}

TEST_F(LeftoversTest, TheProgramsOwnFolderIsHeldWhileItRuns)
{
    const QString lock = ProgramTempFolder() + QStringLiteral("/.lock");
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(IsLockedByOthers(fd));
    EXPECT_FALSE(RemoveUnlockedFile(lock));
    ::close(fd);
    EXPECT_TRUE(QFileInfo::exists(lock));
}

TEST_F(LeftoversTest, PrintPagesOfRunsThatWereKilledGoAndTheUsersOwnFilesStay)
{
    InstallHtmlExportWriter();
    const auto global = MakeGlobal();
    TFakePrintDialogService dialog;
    dialog.pdfFile = m_dir.filePath(QStringLiteral("out.pdf"));
    TTableSources sources;
    sources.Columns().AddNew(false)->SetCaption(QStringLiteral("Name"));
    sources.All().Add(std::make_unique<TRecord>(TFieldValues({QStringLiteral("Anna")})));

    MakeFile(Documents(QStringLiteral("QuilleryPrint1.html")), kOwnerOnly); // a killed run's
    MakeFile(Documents(QStringLiteral("QuilleryPrint2.html")), kShared);    // the user's own
    MakeFile(Documents(QStringLiteral("Letter.html")), kOwnerOnly);
    TPrintForm form;
    form.Setup(&sources, nullptr, QStringLiteral("People"), nullptr);
    form.bt1()->click();
    ASSERT_EQ(PrintTempFiles(), QStringList{Documents(QStringLiteral("QuilleryPrint3.html"))});

    RemoveStalePrintFiles();

    EXPECT_EQ(QDir(Documents(QString())).entryList(QDir::Files),
              (QStringList{"Letter.html", "QuilleryPrint2.html", "QuilleryPrint3.html"}));
}

} // namespace
