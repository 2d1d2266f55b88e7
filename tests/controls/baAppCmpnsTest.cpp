/*
 * Tests the recent files list from its stored form to the menu that shows it. A TSessionFile holds
 * a tree of knots and loads or saves it, TRecentFiles keeps its entries as "File" knots in that
 * tree with the newest first, and TReopenFilesMenuFiller turns the entries into menu items. The
 * fixtures build on each other in that order and count change events or record clicks. Clicks are
 * reported later through a timer, so those tests wait for the result.
 */
#include "baAppCmpns.h"

#include "baException.h"
#include "baExceptionGuard.h"
#include "baSafeFile.h"
#include "testinput.h"
#include "testsupport.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace TestInput;



// ---- TSessionFile ----

TEST(SessionFile, TheTreePassesItsWritingOptionsDown)
{
    TSessionFile session;
    EXPECT_EQ(session.Knot()->InheritedOptions(),
              TKnotOptions(koUniqueParams | koSkipEmpty | koBareValues | koQuoteDoubling));
    // Pins the number as well as the names: if an option were given another bit, the comparison
    // above would still pass and this one would fail.
    EXPECT_EQ(int(session.Knot()->InheritedOptions()), 0x008E);
}

TEST(SessionFile, LoadsAFileOfEitherEditionAndWritesItBackUnchanged)
{
    QTemporaryDir dir;
    TSessionFile session;
    session.SetFileName(FixturePath(QStringLiteral("knot/Quillery.recentfiles")));
    session.Load();
    TRecentFiles recent;
    // The list has no storage of its own; from here on it looks its entries up in the session's
    // tree.
    recent.SetSessionFile(&session);
    EXPECT_NE(recent.FileKnot(QStringLiteral("C:\\Data\\Say \"Hi\".psv")), nullptr);
    EXPECT_NE(recent.FileKnot(QStringLiteral("Tom&Jerry.csv")), nullptr);

    const QString copy = dir.filePath(QStringLiteral("Quillery.recentfiles"));
    session.SaveAs(copy);
    // This compares two different files only as long as SaveAs leaves FileName at the loaded one.
    EXPECT_EQ(ReadBytes(copy), ReadBytes(session.FileName()));

    // The other edition's name only renames the root.
    const QString portable = dir.filePath(QStringLiteral("QuilleryPortable.recentfiles"));
    session.SaveAs(portable);
    EXPECT_TRUE(ReadBytes(portable).startsWith("<QuilleryPortable>\r\n\t<File "));
}

TEST(SessionFile, AMissingFileLeavesTheTreeAndAFailedSaveIsSilent)
{
    QTemporaryDir dir;
    TSessionFile session;
    session.Knot()->AddKnot(QStringLiteral("File"))->WriteString(QStringLiteral("FileName"), QStringLiteral("a.csv"));
    session.SetFileName(dir.filePath(QStringLiteral("missing.recentfiles")));
    EXPECT_NO_THROW(session.Load());
    EXPECT_NE(session.Knot()->FindKnot(u"File"), nullptr);
    // The folder does not exist, so nothing can be written, and the failure must not reach the
    // caller as an exception.
    EXPECT_NO_THROW(session.SaveAs(dir.filePath(QStringLiteral("no folder/x.recentfiles"))));
}

TEST(SessionFile, AFailedSaveKeepsTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("Quillery.recentfiles"));
    WriteBytes(fileName, "<Quillery>\r\n\t<File FileName=old.csv/>\r\n</Quillery>\r\n");
    TSessionFile session;
    session.SetFileName(fileName);
    session.Load();
    TRecentFiles recent;
    recent.SetSessionFile(&session);
    recent.Add(QStringLiteral("/data/new.csv"));
    const QByteArray before = ReadBytes(fileName);
    {
        // Writing fails while this object lives. The block ends its life, so the second Save goes
        // through.
        TSafeFileWriteFault diskFull(10);
        session.Save();
    }
    EXPECT_EQ(ReadBytes(fileName), before);
    session.Save();
    // The new entry was still in the tree after the failed save, so saving again is enough to
    // store it.
    EXPECT_TRUE(ReadBytes(fileName).contains("/data/new.csv"));
}

// ---- TRecentFiles ----

struct TChanges {
    int count = 0;
    void Changed(QObject*) { ++count; }
};

class RecentFilesTest : public testing::Test {
protected:
    RecentFilesTest()
    {
        // The change handler is attached last, because setting a session file is itself announced;
        // this way the count starts at 0 in each test.
        recent.SetMaxStoredCount(6);
        recent.SetSessionFile(&session);
        recent.SetOnReopenChange(TNotifyEvent::Make<&TChanges::Changed>(&changes));
    }

    QStringList Names() const
    {
        QStringList names;
        const TKnot* list = recent.GetListKnot();
        // Steps from one "File" knot to the next, so elements with other names are passed over.
        // The order is that of the tree.
        for (const TKnot* knot = list->FindKnot(u"File"); knot; knot = knot->FindNextKnot(u"File"))
            names << knot->ReadString(u"FileName", QString());
        return names;
    }
    void AddAll(const QStringList& names)
    {
        for (const QString& name : names) recent.Add(name);
    }

    TSessionFile session;
    TRecentFiles recent;
    TChanges changes;
};

TEST_F(RecentFilesTest, AddPutsTheNewestFirstAndMovesAListedFile)
{
    AddAll({"/t/a.csv", "/t/b.csv", "/t/c.csv"});
    EXPECT_EQ(Names(), (QStringList{"/t/c.csv", "/t/b.csv", "/t/a.csv"}));
    TKnot* entry = recent.Add(QStringLiteral("/t/a.csv"));
    EXPECT_EQ(Names(), (QStringList{"/t/a.csv", "/t/c.csv", "/t/b.csv"}));
    EXPECT_EQ(entry, recent.FileKnot(QStringLiteral("/t/a.csv")));
    // Three additions and one move: moving a listed file is announced once, not as a removal and
    // an addition.
    EXPECT_EQ(changes.count, 4);
    recent.Add(QStringLiteral("/t/a.csv")); // already the newest: still announced
    EXPECT_EQ(changes.count, 5);
}

TEST_F(RecentFilesTest, NamesInAnotherLetterCaseAreOtherFiles)
{
    AddAll({"/t/Liste.csv", "/t/liste.csv"});
    EXPECT_EQ(Names(), (QStringList{"/t/liste.csv", "/t/Liste.csv"}));
    EXPECT_EQ(recent.FileKnot(QStringLiteral("/T/LISTE.CSV")), nullptr);
}

TEST_F(RecentFilesTest, TheSeventhFileDropsTheOldest)
{
    AddAll({"1", "2", "3", "4", "5", "6", "7"});
    EXPECT_EQ(Names(), (QStringList{"7", "6", "5", "4", "3", "2"}));
}

TEST_F(RecentFilesTest, LoweringTheMaximumTrimsOnceRaisingItChangesNothing)
{
    AddAll({"1", "2", "3", "4", "5", "6"});
    changes.count = 0;
    // Three entries go at once, but the change is announced a single time.
    recent.SetMaxStoredCount(3);
    EXPECT_EQ(Names(), (QStringList{"6", "5", "4"}));
    EXPECT_EQ(changes.count, 1);
    recent.SetMaxStoredCount(6);
    EXPECT_EQ(changes.count, 1);
    recent.SetMaxStoredCount(0);
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(changes.count, 2);
    // With a maximum of 0 nothing can be stored, so Add returns null and stays silent.
    EXPECT_EQ(recent.Add(QStringLiteral("8")), nullptr);
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(changes.count, 2);
}

TEST_F(RecentFilesTest, RemoveAnnouncesOnlyWhatItRemoved)
{
    AddAll({"a", "b"});
    changes.count = 0;
    // Neither an unknown nor an empty name matches an entry, so no event may follow.
    recent.Remove(QStringLiteral("x"));
    recent.Remove(QString());
    EXPECT_EQ(changes.count, 0);
    recent.Remove(QStringLiteral("a"));
    EXPECT_EQ(Names(), QStringList{"b"});
    EXPECT_EQ(changes.count, 1);
}

// A list file edited by hand may name one file twice: opening that table must drop both
// entries, and adding it must leave one.
TEST_F(RecentFilesTest, AFileListedTwiceLeavesNoStaleEntry)
{
    AddAll({"a", "b"});
    TKnot* root = session.Knot();
    // Writes to the tree directly, because Add would move the listed entry instead of making a
    // second one. The list is now b, a, b.
    root->AddKnot(QStringLiteral("File"))->WriteString(QStringLiteral("FileName"), QStringLiteral("b"));
    recent.Add(QStringLiteral("b"));
    EXPECT_EQ(Names(), (QStringList{"b", "a"}));
    root->AddKnot(QStringLiteral("File"))->WriteString(QStringLiteral("FileName"), QStringLiteral("a"));
    changes.count = 0;
    recent.Remove(QStringLiteral("a"));
    EXPECT_EQ(Names(), QStringList{"b"});
    EXPECT_EQ(changes.count, 1);
}

TEST_F(RecentFilesTest, OtherElementsAmongTheEntriesCountTowardTheMaximum)
{
    TKnot* root = session.Knot();
    AddAll({"1", "2"});
    // The second argument of InsertInto is the knot to stand before. The list 2, 1 becomes 2,
    // Note, 1, and the next line makes it Header, 2, Note, 1.
    root->AddKnot(QStringLiteral("Note"))->InsertInto(root, recent.FileKnot(QStringLiteral("1")));
    root->AddKnot(QStringLiteral("Header"))->InsertInto(root, root->FirstKnot());
    recent.SetMaxStoredCount(2); // keeps 2 and Note: the entries start at the first File
    EXPECT_EQ(Names(), QStringList{"2"});
    EXPECT_NE(root->FindKnot(u"Note"), nullptr);
    EXPECT_EQ(root->FirstKnot()->Name(), QStringLiteral("Header"));
    recent.Add(QStringLiteral("3")); // 3, Header | 2, Note
    // Add puts the new entry in front of Header, so counting now starts there: 3 and Header fill
    // the two places, and 2 and Note are removed.
    EXPECT_EQ(Names(), QStringList{"3"});
    EXPECT_NE(root->FindKnot(u"Header"), nullptr);
    EXPECT_EQ(root->FindKnot(u"Note"), nullptr);
}

TEST_F(RecentFilesTest, AKnotPathKeepsTheListDeeperInTheTree)
{
    recent.SetKnotPath(QStringLiteral("Lists.Recent"));
    // The knots Lists and Recent do not exist yet; adding the first entry creates them.
    recent.Add(QStringLiteral("a"));
    const TKnot* list = session.Knot()->GetKnotByPath(u"Lists.Recent", false);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->FindKnot(u"File"), nullptr);
    EXPECT_EQ(session.Knot()->FindKnot(u"File"), nullptr);
}

TEST_F(RecentFilesTest, WithoutASessionFileNothingHappens)
{
    recent.SetSessionFile(nullptr);
    // Detaching is announced once. After that the calls return null or false, or do nothing,
    // without further events.
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(recent.Add(QStringLiteral("a")), nullptr);
    recent.Remove(QStringLiteral("a"));
    EXPECT_FALSE(recent.Trim());
    EXPECT_EQ(recent.FileKnot(QStringLiteral("a")), nullptr);
    EXPECT_EQ(changes.count, 1);
}

TEST_F(RecentFilesTest, ADestroyedSessionFileDetachesItself)
{
    auto other = std::make_unique<TSessionFile>();
    recent.SetSessionFile(other.get());
    recent.SetSessionFile(other.get());
    // Setting the same session file again is no change, so the two calls above count as one.
    EXPECT_EQ(changes.count, 1);
    // Destroyed while recent still refers to it; the pointer must be cleared and the change
    // announced, or recent would keep a dangling one.
    other.reset();
    EXPECT_EQ(recent.SessionFile(), nullptr);
    EXPECT_EQ(changes.count, 2);
}

TEST_F(RecentFilesTest, TheFileHoldsOneElementPerEntryValuesBareWhereTheyCanBe)
{
    QTemporaryDir dir;
    recent.SetKnotPath(QStringLiteral("Recent"));
    AddAll({"plain.csv", "say \"hi\".csv"});
    const QString fileName = dir.filePath(QStringLiteral("Quillery.recentfiles"));
    session.SaveAs(fileName);
    // The name with quotes and a blank is written in quotes, with each inner quote doubled, while
    // plain.csv stays bare. It comes first because it was added last.
    EXPECT_EQ(ReadBytes(fileName), QByteArray("<Quillery>\r\n\t<Recent>\r\n"
                                              "\t\t<File FileName=\"say \"\"hi\"\".csv\"/>\r\n"
                                              "\t\t<File FileName=plain.csv/>\r\n"
                                              "\t</Recent>\r\n</Quillery>\r\n"));
}

// ---- TReopenFilesMenuFiller ----

struct TClicks {
    QStringList names;
    std::function<void()> reaction;
    void Clicked(QObject*, const QString& name)
    {
        // Recorded before the reaction runs, so the name is kept even when the reaction throws.
        names << name;
        if (reaction) reaction();
    }
    QStringList created;
    bool itemWasInMenu = false;
    QMenu* menu = nullptr;
    void Created(QObject*, const QString& name, QAction* item)
    {
        created << name;
        // Once true it stays true, so a single item found in the menu too early is enough to fail
        // the test. The menu pointer must be set before this runs.
        itemWasInMenu = itemWasInMenu || menu->actions().contains(item);
    }
};

class ReopenMenuTest : public RecentFilesTest {
protected:
    ReopenMenuTest()
    {
        open = menu.addAction(QStringLiteral("Open"));
        // The two separators are the markers between which the items go; Open and Exit stand
        // outside and must survive a refill.
        first = menu.addSeparator();
        last = menu.addSeparator();
        exit = menu.addAction(QStringLiteral("Exit"));
        filler.SetOnMenuItemClick(TRFMenuItemClickEvent::Make<&TClicks::Clicked>(&clicks));
        clicks.menu = &menu;
    }

    QStringList Captions() const
    {
        QStringList captions;
        for (const QAction* action : menu.actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return captions;
    }
    void Fill(int maxCount = 6)
    {
        // The two false values leave folder and extension out of the captions.
        filler.Fill(&recent, &menu, first, last, false, false, maxCount);
    }

    QMenu menu;
    QAction* open;
    QAction* first;
    QAction* last;
    QAction* exit;
    TReopenFilesMenuFiller filler;
    TClicks clicks;
};

TEST_F(ReopenMenuTest, FillsBetweenTheMarkersAndReplacesWhatWasThere)
{
    AddAll({"/t/a.csv", "/t/b.tsv", "/home/x/c"});
    Fill();
    // The newest is on top, so the actions are Open, separator, c, b, a, and index 3 below is b.
    // Its caption is short, but the status tip has the full path.
    EXPECT_EQ(Captions(), (QStringList{"Open", "-", "c", "b", "a", "-", "Exit"}));
    EXPECT_EQ(menu.actions()[3]->statusTip(), QStringLiteral("/t/b.tsv"));
    recent.Remove(QStringLiteral("/t/b.tsv"));
    // The list still holds c and a; the limit of 1 applies to the menu only and shows the newest.
    Fill(1);
    EXPECT_EQ(Captions(), (QStringList{"Open", "-", "c", "-", "Exit"}));
    filler.Fill(nullptr, &menu, first, last, false, false, 6);
    EXPECT_EQ(Captions(), (QStringList{"Open", "-", "-", "Exit"}));
    // No file is left to show, but the menu has other items and so stays enabled.
    EXPECT_TRUE(menu.menuAction()->isEnabled());
}

TEST_F(ReopenMenuTest, CaptionsShowFolderAndExtensionOnRequest)
{
    // Only the last extension is dropped. In the third case the dot belongs to the folder, so
    // nothing is removed.
    EXPECT_EQ(ReopenCaption(QStringLiteral("/t/a.b.csv"), false, false), QStringLiteral("a.b"));
    EXPECT_EQ(ReopenCaption(QStringLiteral("/t/a.b.csv"), false, true), QStringLiteral("a.b.csv"));
    EXPECT_EQ(ReopenCaption(QStringLiteral("/t.d/a"), true, false), QStringLiteral("/t.d/a"));
    EXPECT_EQ(ReopenCaption(QStringLiteral("/t/R&D.csv"), true, false), QStringLiteral("/t/R&D"));
}

TEST_F(ReopenMenuTest, WithoutAFirstMarkerItemsGoToTheTop)
{
    AddAll({"a", "b"});
    filler.Fill(&recent, &menu, nullptr, first, false, false, 6);
    // With no first marker the range starts at the top of the menu, so Open is replaced along with
    // the old items.
    EXPECT_EQ(Captions(), (QStringList{"b", "a", "-", "-", "Exit"}));
}

TEST_F(ReopenMenuTest, EachItemIsAnnouncedBeforeItIsInserted)
{
    AddAll({"a", "b"});
    filler.Fill(&recent, &menu, first, last, false, false, 6,
                TRFItemCreatedEvent::Make<&TClicks::Created>(&clicks));
    EXPECT_EQ(clicks.created, (QStringList{"b", "a"}));
    EXPECT_FALSE(clicks.itemWasInMenu);
}

TEST_F(ReopenMenuTest, AMenuWithoutItemsIsDisabled)
{
    QMenu reopen;
    AddAll({"a"});
    filler.Fill(&recent, &reopen, nullptr, nullptr, false, false, 6);
    EXPECT_TRUE(reopen.menuAction()->isEnabled());
    recent.Remove(QStringLiteral("a"));
    // Without markers the whole menu belongs to the filler, so an empty list leaves it with no
    // items, and it is disabled.
    filler.Fill(&recent, &reopen, nullptr, nullptr, false, false, 6);
    EXPECT_TRUE(reopen.actions().isEmpty());
    EXPECT_FALSE(reopen.menuAction()->isEnabled());
}

TEST_F(ReopenMenuTest, AClickIsReportedLaterAndTheHandlerMayRefillTheMenu)
{
    AddAll({"/t/a.csv", "/t/b.csv"});
    Fill();
    // Index 3 is a, behind Open, the separator and b. The QPointer turns null when the action is
    // destroyed, which is checked below.
    QPointer<QAction> item = menu.actions()[3];
    clicks.reaction = [&] {
        recent.Add(QStringLiteral("/t/a.csv"));
        // The refill destroys the clicked item. Inside its own trigger that would pull the action
        // away while it is still sending its signal, hence the later report.
        Fill();
    };
    item->trigger();
    EXPECT_TRUE(clicks.names.isEmpty());
    EXPECT_TRUE(WaitFor([&] { return !clicks.names.isEmpty(); }));
    EXPECT_EQ(clicks.names, QStringList{"/t/a.csv"});
    EXPECT_TRUE(item.isNull());
    EXPECT_EQ(Captions(), (QStringList{"Open", "-", "a", "b", "-", "Exit"}));
    EXPECT_TRUE(filler.children().isEmpty()); // the timer is gone
}

TEST_F(ReopenMenuTest, ARaisingHandlerStillFreesItsTimer)
{
    QStringList errors;
    TScopedExceptionHandler handler([&](std::exception_ptr e) { errors << ExceptionMessage(e); });
    AddAll({"/t/a.csv"});
    Fill();
    clicks.reaction = [] { throw Exception(QStringLiteral("cannot open")); };
    menu.actions()[2]->trigger();
    // Waits for the error rather than the name, because the name is recorded before the exception
    // is thrown.
    EXPECT_TRUE(WaitFor([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{"cannot open"});
    EXPECT_TRUE(filler.children().isEmpty());
}

} // namespace
