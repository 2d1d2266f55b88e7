/*
 * Drives a table's search manager with scripted dialogs and checks what each search leaves in the
 * found list, the undo history, the search history, the view and the message boxes. A test sets an
 * answer on the fake dialogs, then calls a Find method on the manager, which asks the registered
 * dialogs for input; some tests hand a ready search to Run instead. The fixture rebuilds the same
 * five records for every test, while search options and answers set inside a test persist until it
 * changes them. Undo history and recorded boxes are therefore cleared just before the step being
 * checked.
 */
#include "unSearch.h"

#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "fakeuserinterface.h"
#include "unColumns.h"
#include "unFileMask.h"
#include "unMsgSender.h"
#include "unSources.h"
#include "unTableTestSupport.h"

#include <functional>
#include <optional>

namespace {

// Search dialogs that show nothing: they record what each dialog was opened with and answer
// as scripted (an unset answer cancels the dialog).
class TScriptedSearchDialogs : public TSearchDialogs {
public:
    // Registration is global and holds a plain pointer to this object, so the destructor has to
    // withdraw it. It sets null whatever was registered before, which means two instances must not
    // overlap.
    TScriptedSearchDialogs() { SetSearchDialogs(this); }
    ~TScriptedSearchDialogs() override { SetSearchDialogs(nullptr); }

    bool EditSearchValuesByCard(TRecords& records, QStringList& values) override
    {
        cardRecords = &records;
        // The starting values are logged before the answer is looked at, so a cancelled dialog
        // still shows what it was opened with. Joining with a bar makes the number of values
        // visible: three empty values give "||".
        cardOpenedWith.append(values.join(u'|'));
        if (!cardAnswer) return false;
        values = *cardAnswer;
        return true;
    }
    bool ExecuteQuickSearch(QString& text) override
    {
        quickOpenedWith.append(text);
        if (!quickAnswer) return false;
        text = *quickAnswer;
        return true;
    }
    bool ExecuteAdvancedSearch(TTableSources& sources, std::unique_ptr<TSearch>& search) override
    {
        // Counted before the answer is checked, so cancelled calls count too.
        ++advancedCalls;
        if (!advancedAnswer) return false;
        // The scripted function may return null, which stands for a dialog that was confirmed but
        // produced no search; that differs from an unset function, which cancels.
        search = advancedAnswer(sources);
        return true;
    }

    std::optional<QStringList> cardAnswer;
    std::optional<QString> quickAnswer;
    std::function<std::unique_ptr<TSearch>(TTableSources&)> advancedAnswer;

    TRecords* cardRecords = nullptr;
    QStringList cardOpenedWith;
    QStringList quickOpenedWith;
    int advancedCalls = 0;
};

// A quick search that counts the live ones, to see the history free what it drops.
class TCountedSearch : public TFastSearch {
public:
    TCountedSearch(TRecords& records, const QString& text) : TFastSearch(records, text) { ++live; }
    ~TCountedSearch() override { --live; }
    // Shared by all instances, so it covers the current search and those in the history together.
    // It returns to zero only when every counted search has been destroyed.
    static inline int live = 0;
};

// An untitled table over the columns Name, Number, Tag with the records
// a;1;x b;2;x c;1;y d;3;y e;1;x, "Search Results" empty and nothing to undo.
class SearchManagerTest : public TTableTestBase {
protected:
    void SetUp() override
    {
        TTableTestBase::SetUp();
        // The three columns must exist before the records are added, as each row carries three
        // values.
        columns().EnsureRealColumns(3);
        for (const char* row : {"a;1;x", "b;2;x", "c;1;y", "d;3;y", "e;1;x"})
            AddRecord(QString::fromLatin1(row).split(u';'));
        // Starts each test with nothing to undo, so CanUndo() later tells whether the tested step
        // recorded an operation.
        table.UndoRedo().Clear();
    }

public: // the cases of a table reach the fixture through it
    TSearchManager& manager() const { return *dynamic_cast<TSearchManager*>(table.SearchManager()); }
    TTableSources& sources() const { return table.Sources(); }
    TColumns& columns() const { return sources().Columns(); }
    TRecords& all() const { return sources().All(); }
    TRecords& found() const { return sources().SearchResults(); }
    TUndoRedo& history() const { return table.UndoRedo(); }

    void AddRecord(const QStringList& values) { all().Add(std::make_unique<TRecord>(TFieldValues(values))); }
    // Goes by the value at index 0 and returns the first match, or null when no record has that
    // name. SetFound passes the result straight on, so its names must exist in the table.
    TRecord* Record(const QString& name) const
    {
        for (TRecord* record : all())
            if (record->Values().Value(0) == name) return record;
        return nullptr;
    }
    // Puts the named records into "Search Results" without an operation.
    void SetFound(const QString& names)
    {
        // Appends in the order given and does not empty the list first. Skipping empty parts lets
        // an empty string add nothing instead of looking up a record with an empty name.
        for (const QString& name : names.split(u' ', Qt::SkipEmptyParts)) found().Add(Record(name));
    }
    static QString Names(const TRecords& list)
    {
        QStringList names;
        for (const TRecord* record : list) names.append(record->Values().Value(0));
        return names.join(u' ');
    }
    // The texts of the message boxes shown since the last call.
    QStringList Boxes()
    {
        // Reading also empties the fake's list, so a call whose result is ignored serves to
        // discard boxes of earlier steps.
        QStringList texts;
        for (const auto& box : ui.messageBoxes) texts.append(box.text);
        ui.messageBoxes.clear();
        return texts;
    }
    // The column is a zero-based index, so 1 is Number and 2 is Tag. The source list limits which
    // records are examined; the mode decides how the matches are combined with the present
    // results.
    std::unique_ptr<TExtendedSearch> Contains(TRecords& source, int column, const char* text, TCollectMode mode) const
    {
        auto search = std::make_unique<TExtendedSearch>(source);
        search->AddCondition(std::make_unique<TCondition>(columns()[column], ckContain, 0, QString::fromLatin1(text)));
        search->SetCollectMode(mode);
        return search;
    }
    // Quick searches for text through the dialog.
    void FindFast(const QString& text)
    {
        // The answer stays set after the call, so a test that wants the next quick search
        // cancelled must reset it first.
        dialogs.quickAnswer = text;
        manager().FindFast();
    }

    // Members are destroyed in reverse order: the dialogs withdraw their registration first, then
    // the fake interface goes, and the table last.
    TTable table;
    TFakeUserInterface ui;
    TScriptedSearchDialogs dialogs;
};

TEST_F(SearchManagerTest, EveryTableHasItsOwnManager)
{
    ASSERT_NE(dynamic_cast<TSearchManager*>(table.SearchManager()), nullptr);
    EXPECT_EQ(&manager().Table(), &table);
    EXPECT_EQ(&manager().Sources(), &sources());
    EXPECT_EQ(manager().Current(), nullptr);
}

TEST_F(SearchManagerTest, EachCollectModeChangesSearchResultsWithOneUndoableOperationOrNone)
{
    struct Case {
        const char* before;    // "Search Results" before the search
        TCollectMode mode;
        const char* text;      // contained in the column Number
        const char* after;
        bool operation;        // an undoable operation was recorded
        const char* message;
    };
    // The message counts matches, not changes. Adding "1" to "c b" matches a, c and e; c is
    // already there, so only a and e are appended, yet the box says 3. Removing "3" from "c b"
    // matches only d, which is not in the list, so nothing changes but an operation is still
    // recorded. Replacing with no matches records an operation only if there was something to
    // empty.
    const Case cases[] = {
        {"b d", cmReplace, "1", "a c e", true, "Records found: 3."},
        {"b d", cmReplace, "9", "", true, "No results found."},
        {"", cmReplace, "9", "", false, "No results found."},
        {"c b", cmAdd, "1", "c b a e", true, "Records found: 3."},
        {"c b", cmAdd, "9", "c b", false, "No results found."},
        {"c b a", cmRemove, "1", "b", true, "Records found: 3."},
        {"c b", cmRemove, "3", "c b", true, "Records found: 1."},
        {"c b", cmRemove, "9", "c b", false, "No results found."},
    };
    for (const Case& c : cases) {
        const QString trace = QStringLiteral("%1 %2 %3").arg(QLatin1String(c.before)).arg(c.mode).arg(QLatin1String(c.text));
        found().Clear();
        SetFound(QLatin1String(c.before));
        // Comes after the starting list is set up, so the one operation left to undo can only be
        // the search.
        history().Clear();
        dialogs.advancedAnswer = [&](TTableSources& s) { return Contains(s.All(), 1, c.text, c.mode); };
        manager().FindAdvanced();
        EXPECT_EQ(Names(found()), QLatin1String(c.after)) << trace.toStdString();
        EXPECT_EQ(Boxes(), QStringList{QLatin1String(c.message)}) << trace.toStdString();
        // Stops the test on a mismatch, because LastDone() below is dereferenced and needs an
        // operation to exist.
        ASSERT_EQ(history().CanUndo(), c.operation) << trace.toStdString();
        if (!c.operation) continue;
        EXPECT_EQ(history().LastDone()->GetCaption(), QStringLiteral("Change records status"));
        history().Undo();
        EXPECT_EQ(Names(found()), QLatin1String(c.before)) << trace.toStdString();
        // One undo has to use up the history, which proves the search was recorded as a single
        // operation.
        EXPECT_FALSE(history().CanUndo());
    }
}

TEST_F(SearchManagerTest, EverySearchKindFindsItsRecords)
{
    struct Case {
        const char* kind;
        std::function<void(SearchManagerTest&)> run;
        const char* found;
    };
    // Quick and normal searches ignore case: "Y" finds the tag y. The normal search needs every
    // filled value to match and ignores empty ones, so "1" with "X" gives a and e but not b
    // (number 2) or c (tag y). The search over the found list leaves out e, which has tag x but
    // was not in it. For repeating records, a, c and e share number 1 and the first of them, a, is
    // not reported.
    const Case cases[] = {
        {"quick", [](SearchManagerTest& t) { t.FindFast(QStringLiteral("Y")); }, "c d"},
        {"normal",
         [](SearchManagerTest& t) {
             t.dialogs.cardAnswer = QStringList{QString(), QStringLiteral("1"), QStringLiteral("X")};
             t.manager().FindNormal();
         },
         "a e"},
        {"advanced over Search Results",
         [](SearchManagerTest& t) {
             t.SetFound(QStringLiteral("a b c"));
             t.dialogs.advancedAnswer = [&t](TTableSources& s) {
                 return t.Contains(s.SearchResults(), 2, "x", cmReplace);
             };
             t.manager().FindAdvanced();
         },
         "a b"},
        {"repeating records",
         [](SearchManagerTest& t) {
             t.dialogs.advancedAnswer = [&t](TTableSources& s) -> std::unique_ptr<TSearch> {
                 auto search = std::make_unique<TSearchEquals>(s.All());
                 search->SetColumns({t.columns()[1]});
                 return search;
             };
             t.manager().FindAdvanced();
         },
         "c e"},
    };
    for (const Case& c : cases) {
        found().Clear();
        c.run(*this);
        EXPECT_EQ(Names(found()), QLatin1String(c.found)) << c.kind;
        EXPECT_NE(manager().Current(), nullptr) << c.kind;
    }
    // Only the normal search opens the card, so this pointer comes from that case: the card was
    // given the full record list.
    EXPECT_EQ(dialogs.cardRecords, &all());
    EXPECT_EQ(all().Count(), 5); // the temporary list freed no record
}

TEST_F(SearchManagerTest, MessagesFollowTheirOptionsAndCountInGroups)
{
    struct Case {
        bool informCount;
        bool informEmpty;
        const char* text;
        QStringList boxes;
    };
    const Case cases[] = {
        {true, true, "x", {QStringLiteral("Records found: 3.")}},
        {false, true, "x", {}},
        {true, true, "zz", {QStringLiteral("No results found.")}},
        {true, false, "zz", {}},
    };
    for (const Case& c : cases) {
        Options().Search().InformCount().SetValue(c.informCount);
        Options().Search().InformEmpty().SetValue(c.informEmpty);
        FindFast(QLatin1String(c.text));
        EXPECT_EQ(Boxes(), c.boxes) << c.text << c.informCount << c.informEmpty;
    }
    // The last case left the count message on, so this search shows exactly one box whose flags
    // and caption can be checked.
    FindFast(QStringLiteral("x"));
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].flags, unsigned(mbOK | mbIconInformation));
    EXPECT_EQ(ui.messageBoxes[0].caption, TitleText());
    Boxes();

    // Three of the five starting records already have tag x, so 12342 more bring the matches to
    // 12345. The expected text groups the digits with a no-break space.
    for (int i = 0; i < 12345 - 3; ++i) AddRecord({QStringLiteral("r"), QString(), QStringLiteral("x")});
    FindFast(QStringLiteral("x"));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Records found: 12\u00A0345.")});
}

TEST_F(SearchManagerTest, TheViewMovesToTheResult)
{
    // With the option off, the view stays on the full list and its selection moves to the first
    // match, c at index 2. With it on, the view switches to the found list and the selection of
    // the full list stays at 0. Running true last sets up the check after the loop.
    for (const bool openFoundPage : {false, true}) {
        Options().Search().OpenFoundPage().SetValue(openFoundPage);
        sources().SetCurrent(TTableSources::siAll);
        all().SetItemIndex(0);
        FindFast(QStringLiteral("y"));
        EXPECT_EQ(sources().Current(), openFoundPage ? int(TTableSources::siSearchResults) : int(TTableSources::siAll));
        EXPECT_EQ(all().ItemIndex(), openFoundPage ? 0 : 2);
    }
    FindFast(QStringLiteral("zz")); // nothing found: the view stays
    EXPECT_EQ(sources().Current(), int(TTableSources::siSearchResults));
    EXPECT_EQ(all().ItemIndex(), 0);
}

TEST_F(SearchManagerTest, DialogsOpenWithTheLastSearchOfTheirKind)
{
    struct Case {
        bool storeHistory;
        bool reset;
        const char* cardOpensWith;
        const char* quickOpensWith;
    };
    // A normal search for "a", then a quick search for "q"; then both dialogs again.
    const Case cases[] = {
        {false, false, "||", "q"},  // the quick search freed the normal one
        {true, false, "a||", "q"},  // the normal one is in the history
        {true, true, "||", ""},     // every dialog starts empty
    };
    for (const Case& c : cases) {
        // Also drops the current search, so no case sees the searches of the one before.
        manager().ClearHistory();
        Options().Search().StoreHistory().SetValue(c.storeHistory);
        Options().Search().Reset().SetValue(c.reset);
        dialogs.cardAnswer = QStringList{QStringLiteral("a"), QString(), QString()};
        manager().FindNormal();
        FindFast(QStringLiteral("q"));
        // From here both dialogs cancel, so the second round only logs what they open with and the
        // first call cannot disturb what the second one sees.
        dialogs.cardAnswer.reset();
        dialogs.quickAnswer.reset();
        dialogs.cardOpenedWith.clear();
        dialogs.quickOpenedWith.clear();
        manager().FindNormal();
        manager().FindFast();
        EXPECT_EQ(dialogs.cardOpenedWith, QStringList{QLatin1String(c.cardOpensWith)}) << c.storeHistory << c.reset;
        EXPECT_EQ(dialogs.quickOpenedWith, QStringList{QLatin1String(c.quickOpensWith)}) << c.storeHistory << c.reset;
    }
}

TEST_F(SearchManagerTest, ACancelledDialogChangesNothing)
{
    Options().Search().StoreHistory().SetValue(true);
    // Two searches are needed: the second becomes current and pushes the first into the search
    // history, giving both something to lose.
    FindFast(QStringLiteral("1"));
    FindFast(QStringLiteral("y"));
    TSearch* const current = manager().Current();
    const QString before = Names(found());
    Boxes();
    // This is the undo history, not the search history; the two searches above may have left
    // operations in it.
    history().Clear();
    dialogs.quickAnswer.reset();
    manager().FindFast();
    manager().FindNormal();
    manager().FindAdvanced();
    dialogs.advancedAnswer = [](TTableSources&) { return nullptr; }; // finished without a search
    manager().FindAdvanced();
    // The cancelled call and the one that finished with a null search; neither replaced the
    // current search.
    EXPECT_EQ(dialogs.advancedCalls, 2);
    EXPECT_EQ(manager().Current(), current);
    EXPECT_EQ(manager().History().size(), 1u);
    EXPECT_EQ(Names(found()), before);
    EXPECT_FALSE(history().CanUndo());
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(SearchManagerTest, TheHistoryKeepsTheLast32SearchesAndFreesTheOlderOnes)
{
    Options().Search().InformCount().SetValue(false);
    Options().Search().StoreHistory().SetValue(true);
    for (int i = 1; i <= 40; ++i) manager().Run(std::make_unique<TCountedSearch>(all(), QStringLiteral("t%1").arg(i)));
    ASSERT_EQ(manager().History().size(), size_t(TSearchManager::kMaxHistory));
    // A search enters the history when the next one replaces it, so 40 runs push t1 to t39 and the
    // 32 kept are t8 to t39. With t40 as current, 33 objects are alive. The casts hold because
    // only TCountedSearch objects were run.
    EXPECT_EQ(static_cast<TFastSearch*>(manager().History().front().Search.get())->Text(), QStringLiteral("t8"));
    EXPECT_EQ(static_cast<TFastSearch*>(manager().History().back().Search.get())->Text(), QStringLiteral("t39"));
    EXPECT_EQ(static_cast<TFastSearch*>(manager().Current())->Text(), QStringLiteral("t40"));
    EXPECT_EQ(TCountedSearch::live, 33);

    Options().Search().StoreHistory().SetValue(false);
    manager().Run(std::make_unique<TCountedSearch>(all(), QStringLiteral("t41")));
    EXPECT_EQ(TCountedSearch::live, 33); // t40 freed, the history kept
    EXPECT_EQ(manager().History().size(), size_t(TSearchManager::kMaxHistory));
    manager().ClearHistory();
    EXPECT_EQ(TCountedSearch::live, 0);
    EXPECT_EQ(manager().Current(), nullptr);
}

TEST_F(SearchManagerTest, FoundCellsAreHighlightedUntilTheColumnListChanges)
{
    struct Case {
        const char* change;
        std::function<void(SearchManagerTest&)> run;
        bool clears;
    };
    // All cases work on the same table, so each change stays in place for the following ones. The
    // last sends the column message from another sender, which must be ignored: only messages from
    // this table's own column list count.
    const Case cases[] = {
        {"column added", [](SearchManagerTest& t) { t.table.AddColumn(true); }, true},
        {"column deleted", [](SearchManagerTest& t) { t.table.DeleteColumn(*t.columns()[0]); }, true},
        {"column moved", [](SearchManagerTest& t) { t.table.MoveColumn(*t.columns()[0], 1); }, true},
        {"column width", [](SearchManagerTest& t) { t.table.SetColumnWidth(*t.columns()[0], 77); }, false},
        {"column hidden", [](SearchManagerTest& t) { t.table.SetColumnVisible(*t.columns()[0], false); }, false},
        {"other sender", [](SearchManagerTest& t) { MsgSender().Send(&t.sources(), msgColumnAdded); }, false},
    };
    Options().Search().StoreHistory().SetValue(true);
    // Column and record are fetched once, before columns are deleted and moved, since the index of
    // Tag shifts and Record() depends on the value at index 0.
    TColumn* const tag = columns()[2];
    TRecord* const c = Record(QStringLiteral("c"));
    for (const Case& change : cases) {
        manager().ClearHistory();
        FindFast(QStringLiteral("1"));
        FindFast(QStringLiteral("y"));
        // FoundRange leaves the range untouched when there is nothing to highlight, so -1 serves
        // as the mark for no match. Positions start at 1: the tag y of record c is matched at its
        // first character.
        TMatchRange range{-1, -1};
        table.FoundRange(*tag, range, *c);
        EXPECT_EQ(range.First, 1) << change.change;
        change.run(*this);
        range = {-1, -1};
        table.FoundRange(*tag, range, *c);
        EXPECT_EQ(range.First, change.clears ? -1 : 1) << change.change;
        EXPECT_EQ(manager().History().empty(), change.clears) << change.change;
    }
    // A rebuilt column list (the records go with the old columns).
    MsgSender().Send(&columns(), msgColumnsReset);
    EXPECT_EQ(manager().Current(), nullptr);
    EXPECT_TRUE(manager().History().empty());
}

TEST_F(SearchManagerTest, AfterAColumnIsAddedTheDialogsStartEmpty)
{
    dialogs.cardAnswer = QStringList{QStringLiteral("a"), QString(), QString()};
    manager().FindNormal();
    table.AddColumn(false);
    dialogs.cardAnswer.reset();
    manager().FindNormal();
    // Four empty values, one more than before the new column; the earlier "a" is not offered
    // because the column change dropped that search. The last entry is taken since the first
    // dialog was logged too.
    EXPECT_EQ(dialogs.cardOpenedWith.last(), QStringLiteral("|||"));
    EXPECT_EQ(manager().Current(), nullptr);
    EXPECT_EQ(Names(found()), QStringLiteral("a")); // the result itself stays
}

TEST_F(SearchManagerTest, AFailingFilterLeavesSearchResultsButTheSearchIsCurrent)
{
    SetFound(QStringLiteral("b"));
    auto search = std::make_unique<TExtendedSearch>(all());
    // The mask opens a bracket and never closes it, so the error arises while the filter is
    // applied, not while the condition is built.
    search->AddCondition(std::make_unique<TCondition>(columns()[0], ckMatchMask, 0, QStringLiteral("[a")));
    // Run takes ownership, so the address is kept for comparison. Finding it as current afterwards
    // shows that the search is stored before its filter runs, and that the exception does not free
    // it.
    TSearch* const failing = search.get();
    EXPECT_THROW(manager().Run(std::move(search)), EMaskError);
    EXPECT_EQ(manager().Current(), failing);
    EXPECT_EQ(Names(found()), QStringLiteral("b"));
    EXPECT_FALSE(history().CanUndo());
    EXPECT_TRUE(Boxes().isEmpty());
}

} // namespace
