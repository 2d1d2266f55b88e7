#include "unProgram.h"

#include "appTestSupport.h"
#include "baExceptionGuard.h"
#include "baTimers.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "modalanswer.h"
#include "unMainActions.h"
#include "unMainFrm.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// What the running program looked like when the test closed its main window.
struct TRunningProgram {
    bool mainFormShown = false;
    QString caption;
    LANGID language = 0;
    QString currentFolder;
};
TRunningProgram g_running;

void CloseMainForm()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() != QLatin1String("MainForm")) continue;
        g_running = {widget->isVisible(), widget->windowTitle(), Localization().Language(), QDir::currentPath()};
        widget->close();
    }
}

using ProgramTest = TAppTest;

TEST_F(ProgramTest, StartsUpRunsUntilTheMainWindowClosesAndWritesTheSettingsBack)
{
    WriteFileBytes(SettingsFile(), "<Quillery>\r\n"
                                   "\t<Options>\r\n"
                                   "\t\t<Language value=\"DEU\"/>\r\n"
                                   "\t\t<Main><WorkDir value=\"" +
                                       m_dir.path().toUtf8() +
                                       "\"/><StartMode value=\"2\"/></Main>\r\n"
                                       "\t</Options>\r\n"
                                       "</Quillery>\r\n");
    // A failure inside would show a modal box; record it instead.
    QStringList errors;
    const TScopedExceptionHandler recordErrors([&](std::exception_ptr error) { errors << ExceptionMessage(error); });
    CallLater(50, TDelegate<>::MakeFree<&CloseMainForm>());
    EXPECT_EQ(RunProgram(Arguments({"Title=Test run"}), m_dir.path()), 0);
    SetUserInterface(&m_ui); // the program's own interface went with it

    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(g_running.mainFormShown);
    EXPECT_EQ(g_running.caption, "Test run");
    EXPECT_EQ(g_running.language, 1031);
    EXPECT_EQ(QDir(g_running.currentFolder), QDir(m_dir.path()));

    auto settings = MakeNode<TKnot>();
    settings->LoadFromFile(SettingsFile());
    EXPECT_EQ(settings->Name(), "Quillery");
    EXPECT_EQ(settings->GetKnotByPath(u"Options.Language", false)->ReadString(u"value", QString()), "DEU");
    const TKnot* mainForm = settings->GetKnotByPath(u"Session.MainForm", false);
    ASSERT_NE(mainForm, nullptr);
    EXPECT_TRUE(mainForm->HasParam(u"Maximized"));
    EXPECT_TRUE(QFileInfo::exists(RecentFilesFile()));
}

// A logout (SIGTERM) or a closed terminal (SIGHUP) while a modified table is open: the
// program ends as a close does, without a question and without saving the table, and writes
// its settings and recent files; the table's lock goes with it.
struct TSignalledProgram {
    int signal = 0;
    bool modified = false;
    QStringList windows; // modal windows that showed up
};
TSignalledProgram g_signalled;

void ModifyTableAndSignal()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* form = dynamic_cast<TMainForm*>(widget);
        if (!form || !form->Table()) continue;
        form->Table()->DeleteRecord(*form->Table()->Sources().All()[0]);
        g_signalled.modified = form->Table()->UndoRedo().Modified();
        ::kill(::getpid(), g_signalled.signal);
    }
}

// Any question would stop the run: it is recorded and cancelled.
void CancelModalWindows()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        g_signalled.windows << modal->objectName();
        modal->close();
    }
    CallLater(20, TDelegate<>::MakeFree<&CancelModalWindows>());
}

TEST_F(ProgramTest, ASessionSignalEndsItAsACloseDoesWithoutSavingTheTable)
{
    const QString table = m_dir.filePath(QStringLiteral("birds.csv"));
    const QByteArray data = "Owl;Night\r\nLark;Day\r\n";
    for (const int signal : {SIGTERM, SIGHUP}) {
        WriteFileBytes(table, data);
        QFile::remove(SettingsFile());
        g_signalled = {signal};
        CallLater(100, TDelegate<>::MakeFree<&ModifyTableAndSignal>());
        CallLater(20, TDelegate<>::MakeFree<&CancelModalWindows>());
        EXPECT_EQ(RunProgram(Arguments({table}), m_dir.path()), 0);
        SetUserInterface(&m_ui);
        EXPECT_TRUE(g_signalled.modified) << signal;
        EXPECT_TRUE(g_signalled.windows.isEmpty()) << g_signalled.windows.join(',').toStdString();
        EXPECT_EQ(ReadFileBytes(table), data);
        auto settings = MakeNode<TKnot>();
        settings->LoadFromFile(SettingsFile());
        EXPECT_NE(settings->GetKnotByPath(u"Session.MainForm", false), nullptr);
        EXPECT_TRUE(ReadFileBytes(RecentFilesFile()).contains("birds.csv"));
        TTable reopened;
        reopened.Open(table, QString(), false);
        EXPECT_FALSE(reopened.ReadOnly()) << signal;
    }
}

// ---- The portable edition ----

// The portable program writes nothing outside its folder but the temporary files it removes:
// not even the state of Qt's own file dialogs. The test runs itself again as a portable
// program in a folder of its own, with a home folder of its own; the child opens the Open
// dialog, cancels it and closes the program.
const char* const kPortableChild = "QUILLERY_TEST_PORTABLE_CHILD";
bool g_fileDialogShown = false;

void CancelTheOpenDialogAndClose()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* form = dynamic_cast<TMainForm*>(widget);
        if (!form) continue;
        TModalAnswer answer([](QWidget* modal) {
            g_fileDialogShown = qobject_cast<QFileDialog*>(modal) != nullptr;
            static_cast<QDialog*>(modal)->reject();
        });
        form->MainActions()["f_Open"]->trigger();
        form->close();
    }
}

// Every file and folder below folder, as paths relative to it.
QStringList EntriesBelow(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) entries << QDir(folder).relativeFilePath(it.next());
    return entries;
}

TEST(PortableRun, WritesNothingOutsideItsFolder)
{
    if (qEnvironmentVariableIsSet(kPortableChild)) {
        SetEdition(TEdition::Portable);
        CallLater(50, TDelegate<>::MakeFree<&CancelTheOpenDialogAndClose>());
        EXPECT_EQ(RunProgram({}, QDir::currentPath()), 0);
        EXPECT_TRUE(g_fileDialogShown);
        return;
    }
    // The program's folder holds the program itself: a hard link of this test beside which
    // the child's portable settings go (a copy where a link cannot be made).
    QTemporaryDir program(QCoreApplication::applicationDirPath() + QStringLiteral("/portable-XXXXXX"));
    QTemporaryDir home;
    ASSERT_TRUE(program.isValid() && home.isValid());
    const QString self = QCoreApplication::applicationFilePath();
    const QString copy = program.filePath(QFileInfo(self).fileName());
    ASSERT_TRUE(::link(QFile::encodeName(self).constData(), QFile::encodeName(copy).constData()) == 0
                || QFile::copy(self, copy));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPortableChild), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.remove(QString::fromLatin1(name));
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(program.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {QStringLiteral("--gtest_filter=PortableRun.WritesNothingOutsideItsFolder"),
                       QStringLiteral("--gtest_brief=1")});
    // A watchdog against a hang, not a measure of speed.
    const bool finished = child.waitForFinished(120000);
    EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << child.readAll().toStdString();
    EXPECT_EQ(EntriesBelow(home.path()), QStringList());
    EXPECT_TRUE(QFileInfo::exists(program.filePath(QFileInfo(self).completeBaseName() + QStringLiteral(".settings"))));
}

// The signal comes while a start-up message is on screen (an unknown argument, twice): the
// start ends there as a close does, the second message cancelled as well, the main window
// never shown, the settings and the recent files written. In a process of its own, as the
// signal ended the whole process before; a watchdog ends a run that hangs.
struct TSignalledStart {
    QStringList messages; // the modal windows the signal found
    bool mainFormShown = false;
};
TSignalledStart g_start;

// Sends the signal once, when the first message shows, and keeps watching for the window.
void WatchTheStart()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("MainForm") && widget->isVisible()) g_start.mainFormShown = true;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && g_start.messages.isEmpty()) {
        g_start.messages << modal->metaObject()->className();
        ::kill(::getpid(), SIGTERM);
    }
    CallLater(20, TDelegate<>::MakeFree<&WatchTheStart>());
}

void EndWithoutAnEnd()
{
    std::_Exit(3);
}

void StartSignalledDuringAMessage(const QStringList& arguments, const QString& folder, const QString& settingsFile,
                                  const QString& recentFilesFile)
{
    CallLater(20, TDelegate<>::MakeFree<&WatchTheStart>());
    CallLater(20000, TDelegate<>::MakeFree<&EndWithoutAnEnd>());
    const int result = RunProgram(arguments, folder);
    std::fprintf(stderr, "result %d, messages %s, main window shown %d\n", result,
                 qPrintable(g_start.messages.join(u',')), g_start.mainFormShown);
    const bool written = QFileInfo::exists(settingsFile) && QFileInfo::exists(recentFilesFile);
    std::exit(result == 0 && g_start.messages == QStringList{"QMessageBox"} && !g_start.mainFormShown && written ? 0 : 1);
}

TEST_F(ProgramTest, ASessionSignalDuringAStartUpMessageEndsTheStartAsACloseDoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartSignalledDuringAMessage(Arguments({"Unknown", "Unknown too"}), m_dir.path(), SettingsFile(),
                                             RecentFilesFile()),
                testing::ExitedWithCode(0), "");
}

// ---- The main window's part of the settings ----

class MainFormTest : public TAppTest {
protected:
    TKnot* OptionsKnot() const { return Global().Settings()->GetKnot(QStringLiteral("Options")); }
};

TEST_F(MainFormTest, LoadsTheOptionsAndEmptiesTheirElementThenWritesThemAnew)
{
    WriteFileBytes(SettingsFile(), "<Quillery><Options><Language value=\"FRA\"/><Card><Lines value=\"7\"/></Card>"
                                   "<Obsolete value=\"1\"/></Options></Quillery>");
    auto global = MakeGlobal();
    auto form = std::make_unique<TMainForm>();
    EXPECT_EQ(Options().Language().Value(), "FRA");
    EXPECT_EQ(Localization().Language(), 1036);
    EXPECT_EQ(Options().Card().Lines().Value(), 7);
    EXPECT_EQ(OptionsKnot()->FirstKnot(), nullptr);
    EXPECT_EQ(Options().Tools().Items().Value().size(), 11);
    EXPECT_TRUE(Options().Tools().Items().IsDefault());

    Options().Card().Lines().SetValue(Options().Card().Lines().Default());
    form.reset();
    EXPECT_EQ(OptionsKnot()->GetKnotByPath(u"Language", false)->ReadString(u"value", QString()), "FRA");
    EXPECT_EQ(OptionsKnot()->FindKnot(u"Obsolete"), nullptr);
    EXPECT_EQ(OptionsKnot()->GetKnotByPath(u"Card.Lines", false), nullptr);
    EXPECT_EQ(OptionsKnot()->GetKnotByPath(u"Tools.Items", false), nullptr);
}

TEST_F(MainFormTest, RestoresAndRemembersItsPlacement)
{
    auto global = MakeGlobal();
    GetFormSessionKnot(QStringLiteral("MainForm"))->LoadFromString(
        QStringLiteral("<MainForm Maximized=\"N\" Left=\"20\" Top=\"30\" Width=\"400\" Height=\"300\"/>"));
    auto form = std::make_unique<TMainForm>();
    EXPECT_EQ(form->geometry(), QRect(20, 30, 400, 300));
    form->setGeometry(25, 35, 410, 310);
    form.reset();
    const TKnot* knot = GetFormSessionKnot(QStringLiteral("MainForm"));
    EXPECT_EQ(knot->ReadInteger(u"Left", 0, 0, 0), 25);
    EXPECT_EQ(knot->ReadInteger(u"Width", 0, 0, 0), 410);
    EXPECT_FALSE(knot->ReadBool(u"Maximized", true));
}

TEST_F(MainFormTest, BlanksTheQuickSearchHistoryOnlyWhenItIsNotToBeKept)
{
    for (const bool keep : {true, false}) {
        auto global = MakeGlobal();
        auto form = std::make_unique<TMainForm>();
        GetFormSessionKnot(QStringLiteral("SearchFastForm"))->WriteString(QStringLiteral("History"), "a,b");
        Options().Search().StoreQuickSearchHistory().SetValue(keep);
        form.reset();
        EXPECT_EQ(GetFormSessionKnot(QStringLiteral("SearchFastForm"))->ReadString(u"History", QString()),
                  keep ? "a,b" : "")
            << keep;
    }
}

} // namespace
