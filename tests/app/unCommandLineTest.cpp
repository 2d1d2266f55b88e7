/*
 * The tests turn argument lists into a parsed command line and check its switches, title, table
 * and settings file names, along with the messages for arguments it doesn't know. Parsing happens
 * in the constructor, so the edition and the environment must be set before Parse is called.
 * Relative names are resolved against the fixture's temporary folder, which acts as the start
 * folder. The last tests look at where settings live when no argument names them, partly by
 * calling the functions for the installed and portable names directly.
 */
#include "unCommandLine.h"

#include "appTestSupport.h"
#include "cuLocalization.h"
#include "cuUtils.h"

#include <QFileInfo>

namespace {

class CommandLineTest : public TAppTest {
protected:
    // Parses with the temporary folder as the start folder.
    TCommandLine Parse(const QStringList& arguments) const { return TCommandLine(arguments, m_dir.path()); }
    QString InStartFolder(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // The texts keep the order in which they were reported, so a comparison also checks that
    // arguments are handled from left to right.
    QStringList ReportedTexts() const
    {
        QStringList texts;
        for (const auto& box : m_ui.messageBoxes) texts << box.text;
        return texts;
    }
};

TEST_F(CommandLineTest, WithoutArgumentsEverythingShowsAndNothingIsRestricted)
{
    const TCommandLine line = Parse({});
    EXPECT_TRUE(line.ShowTable() && line.ShowOptions() && line.ShowHelp() && line.ShowAbout());
    EXPECT_FALSE(line.ReadOnly() || line.Single() || line.Simplest());
    EXPECT_TRUE(line.Title().isEmpty());
    EXPECT_TRUE(line.TableFileName().isEmpty());
    EXPECT_TRUE(m_ui.messageBoxes.empty());
}

TEST_F(CommandLineTest, SwitchesAreRecognisedInAnyLetterCase)
{
    const TCommandLine line = Parse({"notable", "NOOPTIONS", "NoHelp", "noABOUT", "READ", "single"});
    EXPECT_FALSE(line.ShowTable() || line.ShowOptions() || line.ShowHelp() || line.ShowAbout());
    EXPECT_TRUE(line.ReadOnly());
    EXPECT_TRUE(line.Single());
    // The implication runs one way: read-only and single together don't make the line simplest,
    // while simplest sets both of them.
    EXPECT_FALSE(line.Simplest());
    EXPECT_TRUE(m_ui.messageBoxes.empty());
}

TEST_F(CommandLineTest, SimplestAloneIsSingleAndReadOnlyToo)
{
    const TCommandLine line = Parse({"Simplest"});
    EXPECT_TRUE(line.Simplest());
    EXPECT_TRUE(line.Single());
    EXPECT_TRUE(line.ReadOnly());
    EXPECT_TRUE(line.ShowTable() && line.ShowOptions() && line.ShowHelp() && line.ShowAbout());
}

TEST_F(CommandLineTest, OnlyCsvAndTsvFilesAreTablesAndTheLastOneCounts)
{
    EXPECT_EQ(Parse({"Data/Books.CSV"}).TableFileName(), InStartFolder("Data/Books.CSV"));
    // Of two tables the later one wins, and an absolute name is kept without the start folder.
    EXPECT_EQ(Parse({"./a.csv", "/srv/b.Tsv"}).TableFileName(), "/srv/b.Tsv");
    // The path is cleaned after joining: x and the step back out of it cancel, which leaves c.tsv
    // in the parent of the start folder.
    EXPECT_EQ(Parse({"../x/../c.tsv"}).TableFileName(), QDir::cleanPath(m_dir.path() + "/../c.tsv"));
    // Names that Qt would take for its compiled-in resources are files in the start folder.
    EXPECT_EQ(Parse({":/books.csv"}).TableFileName(), InStartFolder(":/books.csv"));
    EXPECT_EQ(Parse({":b.csv"}).TableFileName(), InStartFolder(":b.csv"));
    EXPECT_TRUE(m_ui.messageBoxes.empty());

    // An argument with another extension is reported and doesn't displace the table already found,
    // even though it comes later.
    const TCommandLine line = Parse({"a.csv", "notes.txt", "list.tab"});
    EXPECT_EQ(line.TableFileName(), InStartFolder("a.csv"));
    EXPECT_EQ(ReportedTexts(), QStringList({"Unknown command line parameter \"notes.txt\".",
                                            "Unknown command line parameter \"list.tab\"."}));
}

TEST_F(CommandLineTest, OptionsNamesTheSettingsFileButLeavesTheRecentFiles)
{
    const TCommandLine defaults = Parse({});
    // A bare name lies beside the program, while one with a folder part is resolved against the
    // start folder. Quotes are removed only when they enclose the whole value, and then a doubled
    // quote inside becomes one. In ":/.." the colon counts as a folder name that the two dots
    // leave again, so the start folder itself remains.
    struct TCase {
        QString argument;
        QString settingsFile;
    } cases[] = {
        {"Options=my.settings", GetAppPath() + "my.settings"},
        {"OPTIONS=\"with blank.settings\"", GetAppPath() + "with blank.settings"},
        {"options=\"sub dir/a.settings\"", InStartFolder("sub dir/a.settings")},
        {"Options=/etc/quill \"x\".settings", "/etc/quill \"x\".settings"},
        {"Options=\"/srv/say \"\"hi\"\".settings\"", "/srv/say \"hi\".settings"},
        {"Options=:/..", m_dir.path()},
        {"Options=:/x.settings", InStartFolder(":/x.settings")},
    };
    for (const TCase& c : cases) {
        const TCommandLine line = Parse({c.argument});
        EXPECT_EQ(line.SettingsFileName(), c.settingsFile) << c.argument.toStdString();
        // The recent files stay at their default place whatever settings file is named.
        EXPECT_EQ(line.RecentFilesFileName(), defaults.RecentFilesFileName());
    }
    EXPECT_TRUE(m_ui.messageBoxes.empty());
}

TEST_F(CommandLineTest, TitleTakesTheDequotedValue)
{
    EXPECT_EQ(Parse({"Title=My Books"}).Title(), "My Books");
    EXPECT_EQ(Parse({"title=\"Say \"\"hi\"\"\""}).Title(), "Say \"hi\"");
    // A lone quote encloses nothing and is kept as the title.
    EXPECT_EQ(Parse({"Title=\""}).Title(), "\"");
    // Only the first equals sign separates the name from the value.
    EXPECT_EQ(Parse({"Title=a=b"}).Title(), "a=b");
    // An empty title is a valid value that clears the earlier one, unlike an empty Options, which
    // is reported as unknown.
    EXPECT_TRUE(Parse({"Title=x", "Title="}).Title().isEmpty());
    EXPECT_TRUE(m_ui.messageBoxes.empty());
}

TEST_F(CommandLineTest, EveryUnknownArgumentIsReportedAndParsingGoesOn)
{
    const TCommandLine defaults = Parse({});
    // Known and unknown arguments are mixed to show that a bad one stops nothing. A switch with a
    // value, a switch with a dash and an empty name are all unknown, and the empty Options leaves
    // the earlier a.settings in force.
    const TCommandLine line =
        Parse({"Options=a.settings", "foo", "Title=T", "=x", "Read=1", "Colour=red", "Options=", "-Read", "Single"});
    EXPECT_EQ(ReportedTexts(), QStringList({
                                   "Unknown command line parameter \"foo\".",
                                   "Unknown command line parameter \"=x\".",
                                   "Unknown command line parameter \"Read=1\".",
                                   "Unknown command line parameter \"Colour=red\".",
                                   "Unknown command line parameter \"Options=\".",
                                   "Unknown command line parameter \"-Read\".",
                               }));
    for (const auto& box : m_ui.messageBoxes) {
        EXPECT_EQ(box.flags, TMsgBoxFlags(mbIconError));
        EXPECT_EQ(box.caption, TitleText());
    }
    EXPECT_EQ(line.SettingsFileName(), GetAppPath() + "a.settings");
    EXPECT_EQ(line.Title(), "T");
    // Both "Read=1" and "-Read" were refused, so neither may have set the switch.
    EXPECT_FALSE(line.ReadOnly());
    EXPECT_TRUE(line.Single());
}

// ---- Where the settings live ----

TEST_F(CommandLineTest, TheInstalledEditionKeepsItsFilesInTheUsersConfigurationFolder)
{
    const QString folder = m_dir.filePath("config/Kestrivane/Quillery/");
    const TCommandLine line = Parse({});
    EXPECT_EQ(line.SettingsFileName(), folder + "Quillery.settings");
    EXPECT_EQ(line.RecentFilesFileName(), folder + "Quillery.recentfiles");
    // The test doesn't make this folder itself, so it checks that the folder is there once the
    // names have been worked out.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(CommandLineTest, WithoutXdgConfigHomeTheFolderIsUnderDotConfig)
{
    const TScopedEnvironment noConfig("XDG_CONFIG_HOME", QString());
    // HOME points to the temporary folder, so that any folder made on the way doesn't land in the
    // real home of whoever runs the tests.
    const TScopedEnvironment home("HOME", m_dir.path());
    EXPECT_EQ(Parse({}).SettingsFileName(), m_dir.filePath(".config/Kestrivane/Quillery/Quillery.settings"));
}

TEST_F(CommandLineTest, ThePortableEditionKeepsItsFilesBesideTheProgram)
{
    // The edition decides the names during parsing, so it is set first.
    SetEdition(TEdition::Portable);
    const QString program = QCoreApplication::applicationFilePath();
    const TCommandLine line = Parse({});
    EXPECT_EQ(line.SettingsFileName(), program + ".settings");
    EXPECT_EQ(line.RecentFilesFileName(), program + ".recentfiles");
    // The portable edition must leave no trace in the user's configuration folder.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("config")));
}

TEST_F(CommandLineTest, SettingsFilesBesideTheProgramAreNamedAfterIt)
{
    const QString config = m_dir.filePath("cfg");
    // Each of the first three cases leaves out one part of the folder's path: company, product or
    // configuration folder. One gap is enough to fall back to the program's own folder. The last
    // case shows that only the file's extension is replaced: run.bin gives run.settings, while the
    // dot in q.d stays.
    struct TCase {
        QString program, company, product, configFolder;
        QString settings, recentFiles;
    } cases[] = {
        {"/opt/q/quillery", "", "Quillery", config, "/opt/q/quillery.settings", "/opt/q/quillery.recentfiles"},
        {"/opt/q/quillery", "Kestrivane", "", config, "/opt/q/quillery.settings", "/opt/q/quillery.recentfiles"},
        {"/opt/q/quillery", "Kestrivane", "Quillery", "", "/opt/q/quillery.settings", "/opt/q/quillery.recentfiles"},
        {"/opt/q.d/run.bin", "", "", "", "/opt/q.d/run.settings", "/opt/q.d/run.recentfiles"},
    };
    for (const TCase& c : cases) {
        const TSettingsFileNames files = InstalledSettingsFileNames(c.program, c.company, c.product, c.configFolder);
        EXPECT_EQ(files.settingsFileName, c.settings) << c.program.toStdString();
        EXPECT_EQ(files.recentFilesFileName, c.recentFiles) << c.program.toStdString();
    }
    // Falling back must not make the configuration folder, although two of the cases name it.
    EXPECT_FALSE(QFileInfo::exists(config));
    EXPECT_EQ(PortableSettingsFileNames("/usb/quillery-portable").settingsFileName, "/usb/quillery-portable.settings");
}

TEST_F(CommandLineTest, AFolderThatCannotBeMadeSendsTheFilesBesideTheProgram)
{
    // An ordinary file stands where the configuration folder should be, so making a folder below
    // it fails for every user, whatever their permissions.
    const QString blocker = m_dir.filePath("file");
    WriteFileBytes(blocker, "not a folder");
    const TSettingsFileNames files = InstalledSettingsFileNames("/opt/q/quillery", "Kestrivane", "Quillery", blocker);
    EXPECT_EQ(files.settingsFileName, "/opt/q/quillery.settings");
    EXPECT_EQ(files.recentFilesFileName, "/opt/q/quillery.recentfiles");
}

} // namespace
