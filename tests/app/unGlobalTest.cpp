/*
 * Exercises the program-wide module that MakeGlobal builds: start-up, the settings and
 * recent-files files, the language, the picture lists, window icons, the help button and the
 * date-macro menu. The module reads its files when it is made and writes them when it is
 * destroyed, so the tests bracket its life with a block or a reset() and compare the bytes on disk
 * on either side. In between, Settings(), GetFormSessionKnot and RecentFilesFile() reach the data
 * it holds. Opened pages and message boxes are gathered in m_ui, where the tests count them.
 */
#include "unGlobal.h"

#include "appTestSupport.h"
#include "baAppCmpns.h"
#include "baComEdit.h"
#include "baFileStream.h"
#include "cuLocalization.h"
#include "testinput.h"
#include "unForms.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

using namespace TestInput;

using GlobalTest = TAppTest;

// Stops at the first pixel that is not fully transparent; an image without pixels counts as
// drawing nothing.
bool DrawsSomething(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

// Walks the knots of the list in their stored order, so a comparison with the result checks the
// order of the files as well as their names.
QStringList RecentFileNames(TRecentFiles& recent)
{
    QStringList names;
    for (TKnot* file = recent.GetListKnot()->FirstKnot(); file; file = file->NextKnot())
        names << file->ReadString(u"FileName", QString());
    return names;
}

TEST_F(GlobalTest, StartUpSetsTheLanguagesAndTheApplicationTitle)
{
    auto global = MakeGlobal();
    EXPECT_EQ(Localization().DefaultLanguage(), 1033);
    EXPECT_EQ(Localization().Language(), 1033);
    EXPECT_EQ(QCoreApplication::applicationName(), "Quillery");
    EXPECT_EQ(global->ApplicationTitle(), "Quillery");
    // The old module has to go first: a plain assignment would build the second one while the
    // first is still alive, because the right-hand side is evaluated before the old object is
    // deleted.
    global.reset();

    global = MakeGlobal({"Title=My Books"});
    EXPECT_EQ(QCoreApplication::applicationName(), "My Books");
    global.reset();
    // A title option with nothing after the equals sign falls back to the default title and does
    // not blank it.
    global = MakeGlobal({"Title="});
    EXPECT_EQ(QCoreApplication::applicationName(), "Quillery");
}

TEST_F(GlobalTest, TheImageListsAreCutFromTheirStrips)
{
    auto global = MakeGlobal();
    ASSERT_EQ(global->iml1().size(), 32);
    ASSERT_EQ(global->iml2().size(), 2);
    // Both lists are joined so that one loop holds every picture to the same size and to an alpha
    // channel, which the transparency checks below depend on.
    for (const QImage& image : global->iml1() + global->iml2()) {
        EXPECT_EQ(image.size(), QSize(16, 16));
        EXPECT_TRUE(image.hasAlphaChannel());
    }
    // Every picture draws something and leaves its corners transparent.
    for (const QImage& image : global->iml1() + global->iml2()) {
        EXPECT_TRUE(DrawsSomething(image));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
    // A cut that took the same piece of the strip twice would pass all the checks above, so the
    // two pictures are also compared with each other.
    EXPECT_NE(global->iml2()[0], global->iml2()[1]);
    EXPECT_TRUE(global->imlWorkDir().isEmpty());
}

TEST_F(GlobalTest, TheSettingsAreReadAtStartAndWrittenAtTheEnd)
{
    // The root is named differently on purpose: after reading it is called Quillery, while the
    // session data below it is kept.
    WriteFileBytes(SettingsFile(), "<Old>\r\n\t<Session>\r\n\t\t<CardForm Left=\"10\"/>\r\n\t</Session>\r\n</Old>\r\n");
    {
        // The module dies at the end of this block, and that is what writes the file; the bytes
        // can only be compared after it.
        auto global = MakeGlobal();
        EXPECT_EQ(global->Settings()->Name(), "Quillery");
        EXPECT_EQ(GetFormSessionKnot(QStringLiteral("CardForm"))->ReadInteger(u"Left", 0, 0, 0), 10);
        TKnot* chart = GetFormSessionKnot(QStringLiteral("ChartForm"));
        chart->WriteInteger(QStringLiteral("Left"), 1);
        chart->WriteInteger(QStringLiteral("Left"), 2); // replaces the first one
        // The same attribute is written as true and then as false through a second lookup, so the
        // single On="N" in the file shows that FindKnot returned the knot just added and that the
        // value was replaced.
        chart->AddKnot(QStringLiteral("Deeper"))->WriteBool(QStringLiteral("On"), true);
        chart->FindKnot(u"Deeper")->WriteBool(QStringLiteral("On"), false);
    }
    // The whole file is compared byte for byte: CRLF line ends, one tab per level, knots without
    // children closed in the short form, and the value read at the start still in place.
    EXPECT_EQ(ReadFileBytes(SettingsFile()).toStdString(),
              "<Quillery>\r\n"
              "\t<Session>\r\n"
              "\t\t<CardForm Left=\"10\"/>\r\n"
              "\t\t<ChartForm Left=\"2\">\r\n"
              "\t\t\t<Deeper On=\"N\"/>\r\n"
              "\t\t</ChartForm>\r\n"
              "\t</Session>\r\n"
              "</Quillery>\r\n");
}

TEST_F(GlobalTest, SettingsThatCannotBeReadOrWrittenAreIgnored)
{
    // Three kinds of damage in one text: a byte that is not valid UTF-8, a tag that is never
    // closed properly and a zero byte in the middle of a name.
    const char raw[] = "<Quillery><Session><MainForm Left=\"1\xff\"</Sess\0ion>";
    // The length is passed because the text holds a zero byte, at which a construction from the
    // pointer alone would stop; the minus one drops the terminator.
    const QByteArray malformed(raw, sizeof raw - 1);
    struct TCase {
        const char* name;
        // Puts the settings path into the state to be tested. The order of the cases matters: the
        // folder is made only if a file could be removed first, and that file is what the earlier
        // cases leave behind.
        std::function<void()> prepare;
    } cases[] = {
        {"missing", [] {}},
        {"malformed", [&] { WriteFileBytes(SettingsFile(), malformed); }},
        {"a folder", [&] { QFile::remove(SettingsFile()) && QDir().mkpath(SettingsFile()); }},
    };
    for (const TCase& c : cases) {
        c.prepare();
        // One expression covers both ends of the module's life: making it reads the path, and
        // reset() destroys it, which tries to save there.
        EXPECT_NO_THROW(MakeGlobal().reset()) << c.name;
    }
    EXPECT_TRUE(QFileInfo(SettingsFile()).isDir()); // the last save failed silently
    EXPECT_TRUE(m_ui.messageBoxes.empty());
}

// A settings or recent-files file that is there but cannot be read whole would be replaced by
// defaults at exit: it is kept aside as "<name>.damaged", the user is told once, and the file is
// written anew at exit. One that cannot be read at all is left as it is, and the user is told
// why.
TEST_F(GlobalTest, AProgramFileThatCannotBeReadWholeIsKeptAsideAndTold)
{
    // A whole and readable file, used for the last case, where only the opening fails and nothing
    // is wrong with the contents.
    const QByteArray valid = "<Quillery>\r\n\t<Session>\r\n\t\t<CardForm Left=\"10\"/>\r\n\t</Session>\r\n</Quillery>\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
    } damages[] = {
        {"two stray bytes in front", "\x01\x02" + valid},
        {"10 MB of garbage", QByteArray(10 << 20, '\x9b')},
        {"a tag left open", "<Quillery><Session><CardForm Left=\"10\"/></Quillery>\r\n"},
    };
    // The folder of the recent-files file is made beforehand, because the test writes its damaged
    // bytes there before any module has run.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(RecentFilesFile()).path()));
    for (const QString& fileName : {SettingsFile(), RecentFilesFile()}) {
        for (const auto& damage : damages) {
            SCOPED_TRACE(fileName.toStdString() + ": " + damage.name);
            const QString kept = fileName + QStringLiteral(".damaged");
            QFile::remove(kept);
            WriteFileBytes(fileName, damage.bytes);
            auto global = MakeGlobal();
            EXPECT_EQ(global->TakeStartNotices(), QStringList{LoadMessageFmt(3362, {fileName, kept})});
            // Taking the notices empties the list, so a second call returns nothing.
            EXPECT_TRUE(global->TakeStartNotices().isEmpty()) << "told once";
            // The file is replaced only when the module is destroyed, so this has to come before
            // the bytes are read.
            global.reset();
            EXPECT_EQ(ReadFileBytes(kept), damage.bytes);
            // The closing bracket is left out of the comparison, so a root with no contents,
            // written as one short tag, matches too.
            EXPECT_TRUE(ReadFileBytes(fileName).startsWith("<Quillery")) << "written anew at exit";
            QFile::remove(fileName);
            QFile::remove(kept);
        }
        SCOPED_TRACE(fileName.toStdString() + ": unreadable");
        WriteFileBytes(fileName, valid);
        // Declared outside the block below so that the module outlives the simulated fault.
        std::unique_ptr<TGlobal> global;
        {
            // The fault covers only the start. By the time the module is destroyed the file can be
            // opened again, so finding it unchanged shows that the module itself refrained from
            // writing and was not merely stopped by the error.
            const TFileFault unreadable(TFileCall::Open, 1, EACCES, fileName);
            global = MakeGlobal();
        }
        const QStringList notices = global->TakeStartNotices();
        ASSERT_EQ(notices.size(), 1);
        // The message is built with an empty reason and cut at its first colon, which leaves the
        // fixed part with the file name; the system's reason is checked separately below.
        EXPECT_TRUE(notices[0].startsWith(LoadMessageFmt(3363, {fileName, QString()}).section(u':', 0, 0)))
            << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(qt_error_string(EACCES))) << notices[0].toStdString();
        global.reset();
        EXPECT_EQ(ReadFileBytes(fileName), valid) << "left as it is";
        EXPECT_FALSE(QFileInfo::exists(fileName + QStringLiteral(".damaged")));
        QFile::remove(fileName);
    }
    EXPECT_TRUE(m_ui.messageBoxes.empty()) << "the main window tells";
}

// A settings or recent-files file linked to a pipe or a device (as people link a program's file
// to /dev/null) is neither read nor replaced: the link and what it leads to stay as they are.
TEST_F(GlobalTest, AProgramFileLinkedToAPipeOrADeviceIsLeftAlone)
{
    const QString pipe = m_dir.filePath(QStringLiteral("pipe"));
    const QString device = m_dir.filePath(QStringLiteral("null"));
    // Nothing ever writes to this pipe. Opening it for reading in the ordinary blocking way would
    // wait for a writer, so a module that tried to read it would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    QStringList targets{pipe};
    if (::geteuid() == 0) { // making a device needs root
        // Major 1, minor 3 is the null device on Linux.
        ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        targets << device;
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(RecentFilesFile()).path()));
    for (const QString& fileName : {SettingsFile(), RecentFilesFile()}) {
        for (const QString& target : targets) {
            SCOPED_TRACE(fileName.toStdString() + " -> " + target.toStdString());
            // QFile::link does not replace an existing name, so the link of the previous round has
            // to go first.
            QFile::remove(fileName);
            ASSERT_TRUE(QFile::link(target, fileName));
            struct stat before {};
            // Taken from the target and not from the link. A file put in its place would show
            // another inode number, or another type in the mode.
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
            auto global = MakeGlobal();
            // Gives the settings a change, so that the save at exit has something to write.
            global->Settings()->GetKnot(QStringLiteral("Session"))->WriteInteger(QStringLiteral("Left"), 1);
            global.reset();
            struct stat after {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_TRUE(QFileInfo(fileName).isSymLink());
        }
        QFile::remove(fileName);
    }
    // No temporary file may stay behind either. Their names begin with a dot, and entryList leaves
    // such names out unless hidden files are asked for.
    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral(".*tmp-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(GlobalTest, TheRecentFilesListIsReadAtStartAndWrittenAtTheEnd)
{
    {
        auto global = MakeGlobal();
        EXPECT_EQ(global->RecentFilesFile()->FileName(), RecentFilesFile());
        // Declared after the module and so destroyed before it, while the session file it points
        // to still exists; the module then writes the file.
        TRecentFiles recent;
        recent.SetSessionFile(global->RecentFilesFile());
        recent.Add(QStringLiteral("/data/a.csv"));
        recent.Add(QStringLiteral("/data/b.csv"));
    }
    ASSERT_TRUE(QFileInfo::exists(RecentFilesFile()));
    auto global = MakeGlobal();
    TRecentFiles recent;
    recent.SetSessionFile(global->RecentFilesFile());
    // The file added last comes first, and this order survives the round trip.
    EXPECT_EQ(RecentFileNames(recent), QStringList({"/data/b.csv", "/data/a.csv"}));
}

TEST_F(GlobalTest, TheLanguageFollowsTheOptionWhileTheModuleLives)
{
    Options().Language().SetValue(QStringLiteral("DEU"));
    auto global = MakeGlobal();
    EXPECT_EQ(Localization().Language(), 1031);
    // Codes are matched exactly, capitals included: "deu" and "XYZ" give the default 1033 and do
    // not keep the language set before. JPN comes last so that the language differs from the
    // default when the module ends.
    struct TCase {
        const char* code;
        LANGID language;
    } cases[] = {{"RUS", 1049}, {"deu", 1033}, {"", 1033}, {"XYZ", 1033}, {"JPN", 1041}};
    for (const TCase& c : cases) {
        Options().Language().SetValue(QString::fromLatin1(c.code));
        EXPECT_EQ(Localization().Language(), c.language) << c.code;
    }
    global.reset();
    // With the module gone the option no longer has an effect: the language stays at 1041 from the
    // last case.
    Options().Language().SetValue(QStringLiteral("FRA"));
    EXPECT_EQ(Localization().Language(), 1041);
}

// Qt's own buttons and dialogs speak the chosen language, and change with it; they are
// English again once the module is gone.
TEST_F(GlobalTest, QtsOwnTextsFollowTheLanguage)
{
    // A new button box is made on each call, so the text is looked up in the language of that
    // moment and not kept from an earlier one.
    const auto yes = [] { return QDialogButtonBox(QDialogButtonBox::Yes).button(QDialogButtonBox::Yes)->text(); };
    const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    Options().Language().SetValue(QStringLiteral("DEU"));
    auto global = MakeGlobal();
    EXPECT_EQ(yes(), QStringLiteral("&Ja"));
    EXPECT_EQ(lookIn(), QStringLiteral("Suchen in:"));
    Options().Language().SetValue(QStringLiteral("RUS"));
    EXPECT_EQ(yes(), QStringLiteral("&\u0414\u0430"));
    Options().Language().SetValue(QStringLiteral("ENU"));
    EXPECT_EQ(yes(), QStringLiteral("&Yes"));
    // German is chosen again before the end; otherwise the English text below could simply be left
    // over from the previous step.
    Options().Language().SetValue(QStringLiteral("DEU"));
    global.reset();
    EXPECT_EQ(yes(), QStringLiteral("&Yes"));
}

TEST_F(GlobalTest, FormSessionKnotsAreMadeOnFirstUse)
{
    auto global = MakeGlobal();
    QWidget form;
    form.setObjectName(QStringLiteral("PrintForm"));
    // Starting the module does not create the Session knot, and looking for it with FindKnot does
    // not either.
    EXPECT_EQ(global->Settings()->FindKnot(u"Session"), nullptr);
    TKnot* knot = GetFormSessionKnot(&form);
    EXPECT_EQ(knot, global->Settings()->GetKnotByPath(u"Session.PrintForm", false));
    EXPECT_EQ(GetFormSessionKnot(&form), knot);
    // The second request found the same knot, and the root still has Session as its one child.
    EXPECT_EQ(global->Settings()->SubCount(), 1);
}

// Two actions share a name to show that the earlier one in the list wins. The comparison is
// case-sensitive, and an empty or unknown name gives null.
TEST(FindActionByName, FindsTheFirstActionOfExactlyThatName)
{
    QObject owner;
    QList<QAction*> actions;
    for (const char* name : {"f_New", "f_Open", "f_New"}) {
        actions << new QAction(&owner);
        actions.back()->setObjectName(QString::fromLatin1(name));
    }
    EXPECT_EQ(FindActionByName(actions, QStringLiteral("f_New")), actions[0]);
    EXPECT_EQ(FindActionByName(actions, QStringLiteral("f_Open")), actions[1]);
    EXPECT_EQ(FindActionByName(actions, QStringLiteral("F_NEW")), nullptr);
    EXPECT_EQ(FindActionByName(actions, QString()), nullptr);
    EXPECT_EQ(FindActionByName(actions, QStringLiteral("f_Close")), nullptr);
}

// ---- Window icons ----

TEST_F(GlobalTest, OnlySingleAndSizeableWindowsTakeTheirIcon)
{
    auto global = MakeGlobal();
    const QImage expected = ImageListIcon(global->iml1(), 17).pixmap(16, 16).toImage();
    // Only the single and sizeable styles accept an icon, and a negative index changes nothing
    // even for a sizeable window.
    struct TCase {
        TFormBorderStyle style;
        int index;
        bool takesIcon;
    } cases[] = {
        {TFormPlacement::bsSingle, 17, true},      {TFormPlacement::bsSizeable, 17, true},
        {TFormPlacement::bsDialog, 17, false},     {TFormPlacement::bsToolWindow, 17, false},
        {TFormPlacement::bsSizeToolWin, 17, false}, {TFormPlacement::bsNone, 17, false},
        {TFormPlacement::bsSizeable, -1, false},
    };
    for (const TCase& c : cases) {
        QWidget form;
        SetFormBorderStyle(&form, c.style);
        // Compared by key and not tested for null, because a widget without an icon of its own
        // reports the application's icon.
        const qint64 before = form.windowIcon().cacheKey();
        global->SetFormIcon(&form, c.index);
        if (c.takesIcon)
            EXPECT_EQ(form.windowIcon().pixmap(16, 16).toImage(), expected) << c.style;
        else
            EXPECT_EQ(form.windowIcon().cacheKey(), before) << c.style << " " << c.index;
    }
}

TEST(FormBorderStyle, UndeclaredStylesFollowTheWindowType)
{
    QWidget window;
    EXPECT_EQ(FormBorderStyle(&window), TFormPlacement::bsSizeable);
    QWidget dialog(nullptr, Qt::Dialog);
    EXPECT_EQ(FormBorderStyle(&dialog), TFormPlacement::bsDialog);
    QWidget tool(nullptr, Qt::Tool);
    EXPECT_EQ(FormBorderStyle(&tool), TFormPlacement::bsSizeToolWin);
    QWidget frameless(nullptr, Qt::Window | Qt::FramelessWindowHint);
    EXPECT_EQ(FormBorderStyle(&frameless), TFormPlacement::bsNone);
    // A style that was set explicitly wins over the one derived from the window type, here
    // bsDialog.
    SetFormBorderStyle(&dialog, TFormPlacement::bsSingle);
    EXPECT_EQ(FormBorderStyle(&dialog), TFormPlacement::bsSingle);
}

// ---- The help button ----

TEST_F(GlobalTest, TheHelpButtonTakesThePlaceholdersPlaceInALayout)
{
    auto global = MakeGlobal();
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(new QLineEdit);
    // A QPointer becomes null when its object is deleted, which is how the test sees that the
    // placeholder is really gone and not just hidden.
    QPointer<QWidget> placeholder = new QWidget;
    layout->addWidget(placeholder);
    layout->addWidget(new QLineEdit);

    QToolBar* toolBar = global->CreateHelpButton(placeholder, QStringLiteral("print"));
    EXPECT_TRUE(placeholder.isNull());
    // Index 1 is the slot between the two edits, where the placeholder was.
    EXPECT_EQ(layout->indexOf(toolBar), 1);
    EXPECT_EQ(toolBar->parentWidget(), &form);
    EXPECT_EQ(toolBar->iconSize(), QSize(16, 16));
    // A button of 23 x 22 in a border of 1 keeps the row of dialog buttons 25 pixels high.
    EXPECT_EQ(toolBar->sizeHint(), QSize(25, 24));
    ASSERT_EQ(toolBar->actions().size(), 1);
    QAction* help = toolBar->actions().first();
    EXPECT_EQ(help->parent(), &form);
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(help->toolTip(), "Online Help");
    EXPECT_EQ(help->data().toString(), "print");
    EXPECT_TRUE(help->isVisible() && help->isEnabled());
    help->trigger();
    ASSERT_EQ(m_ui.openedUrls.size(), 1u);
    EXPECT_EQ(m_ui.openedUrls[0].url, QUrl(HelpPageAddress(QStringLiteral("print"))));
}

TEST_F(GlobalTest, TheHelpButtonTakesThePlaceholdersPositionWithoutALayout)
{
    // With this option the tool bar is still made and placed, but its action is hidden and
    // disabled, so triggering it opens no page.
    auto global = MakeGlobal({"NoHelp"});
    QWidget form;
    auto* placeholder = new QWidget(&form);
    placeholder->setGeometry(8, 100, 23, 22);
    QToolBar* toolBar = global->CreateHelpButton(placeholder, QStringLiteral("export"));
    EXPECT_EQ(toolBar->parentWidget(), &form);
    EXPECT_EQ(toolBar->pos(), QPoint(8, 100));
    QAction* help = toolBar->actions().first();
    EXPECT_FALSE(help->isVisible());
    EXPECT_FALSE(help->isEnabled());
    help->trigger();
    EXPECT_TRUE(m_ui.openedUrls.empty());
}

TEST(HelpPageAddress, IsTheTopicsPageInTheHelpFolder)
{
    // An empty topic gives the folder itself, ending in a slash; a topic adds its name and ".html"
    // to that.
    const QString folder = HelpPageAddress(QString());
    EXPECT_TRUE(folder.startsWith("https://") && folder.endsWith('/')) << folder.toStdString();
    EXPECT_EQ(HelpPageAddress(QStringLiteral("quicksearch")), folder + "quicksearch.html");
}

// ---- The date-macro menu on an edit's side button ----

class MacrosMenuTest : public TAppTest {
protected:
    // Members are initialised in the order of their declaration, not of this list: window stands
    // before edit and can therefore serve as its parent.
    MacrosMenuTest() : global(MakeGlobal()), edit(new TComEdit(&window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        edit->SetEditKind(ekEllipsis);
        window.resize(300, 100);
        window.move(50, 50);
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        global->AttachMacrosMenu(edit);
    }
    // The menu is a popup of the module, so it is closed here, while the window and the edit it
    // was opened for still exist; members are destroyed only after this body.
    ~MacrosMenuTest() override { global->pmMacros()->hide(); }

    // Goes through a real mouse click, so the edit's own handling of the press, such as selecting
    // the text, takes part in the tests.
    void ClickButton() { MouseClick(edit, edit->ButtonRect().center()); }
    QStringList MenuCaptions() const
    {
        QStringList captions;
        for (const QAction* item : global->pmMacros()->actions()) captions << item->text();
        return captions;
    }

    std::unique_ptr<TGlobal> global;
    QWidget window;
    // Owned by the window as its parent, so it is not deleted here.
    TComEdit* edit;
};

TEST_F(MacrosMenuTest, TheSideButtonPopsTheMenuUpAtTheEditsRightEnd)
{
    EXPECT_EQ(MenuCaptions(), QStringList({"$Date$", "$Time$", "$Year$", "$Month$", "$Day$", "$Hour$",
                                           "$Minute$", "$Second$"}));
    EXPECT_FALSE(global->pmMacros()->isVisible());
    ClickButton();
    ASSERT_TRUE(global->pmMacros()->isVisible());
    // The menu starts 4 pixels inside the right edge and 2 above the top: an edit 280 wide gives
    // the point (276, -2) in its own coordinates.
    EXPECT_EQ(global->pmMacros()->pos(), edit->mapToGlobal(QPoint(edit->width() - 4, -2)));
}

TEST_F(MacrosMenuTest, AnItemReplacesTheSelectionOfTheEditThatPoppedItUp)
{
    // Attached last but never clicked: the menu is shared, and its text must go to the edit whose
    // button was pressed, not to the latest one attached.
    auto* other = new TComEdit(&window);
    global->AttachMacrosMenu(other);
    EXPECT_EQ(global->pmMacros()->actions().size(), 8); // made once

    // Pressing the button selects the whole text, unless the edit is told not to.
    edit->setText(QStringLiteral("old"));
    ClickButton();
    global->pmMacros()->actions()[0]->trigger();
    EXPECT_EQ(edit->text(), "$Date$");

    edit->SetOptions(eoNoSelectAll);
    edit->setText(QStringLiteral("a-b"));
    // Selects one character from position 1, the "-", so only that is replaced and "a" and "b"
    // stay.
    edit->setSelection(1, 1);
    ClickButton();
    global->pmMacros()->actions()[1]->trigger();
    EXPECT_EQ(edit->text(), "a$Time$b");

    // Moving the cursor drops the selection, so the macro is inserted at the start and nothing is
    // replaced.
    edit->setCursorPosition(0);
    ClickButton();
    global->pmMacros()->actions()[2]->trigger();
    EXPECT_EQ(edit->text(), "$Year$a$Time$b");
    EXPECT_TRUE(other->text().isEmpty());
}

} // namespace
