/*
 * Runs the undoable operations of a table against a small fixture of six records and checks what
 * each does to the document, to the two sub-lists and to the undo history. A test calls an
 * operation on the table, which records itself in the history; undo and redo are then driven
 * through that history, and the lists are compared as short strings. The modified flag is shared
 * by all steps of a test, so it is reset wherever the effect of the next step alone is to be seen.
 * Other tests listen for the messages the lists and columns send, or check that a refused
 * operation leaves no trace.
 */
#include "unTableTestSupport.h"

#include "baSafeFile.h"
#include "cuUndoRedo.h"
#include "unCardDesign.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unProtection.h"
#include "unSources.h"

#include <functional>
#include <memory>

namespace {

// The table "letters": All = b a d c f e (values "b;2", "a;5", ...), "Search Results" = c a,
// "Chosen" = d b, nothing modified, nothing to undo.
class TableOperationsTest : public TTableTestBase {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since Reopen works with the test's folder and
        // fixtures.
        TTableTestBase::SetUp();
        Reopen();
    }
    // A fresh table over a fresh copy of the file.
    void Reopen()
    {
        // The old table goes before its file is removed, because a table may still write its view
        // state when it closes. References to its records, columns and lists end here too, so a
        // test must fetch them again after Reopen.
        m_table.reset();
        QFile::remove(Path(QStringLiteral("letters.csv")));
        m_table = std::make_unique<TTable>();
        m_table->Open(CopyFixture(QStringLiteral("letters.csv")), QString(), false);
        // Found gets c before a and chosen gets d before b, the reverse of their order in All. An
        // undo that rebuilt a sub-list in the order of All would therefore be noticed.
        found().Add(all()[3]);
        found().Add(all()[1]);
        chosen().Add(all()[2]);
        chosen().Add(all()[0]);
        m_table->UndoRedo().ResetModified();
    }

public:
    // These accessors are public because the case lambdas reach them through a
    // TableOperationsTest&. A test body belongs to a class derived from the fixture, and C++ does
    // not let it use protected members through a reference to the base.
    TTable& table() const { return *m_table; }
    TRecords& all() const { return m_table->Sources().All(); }
    TRecords& found() const { return m_table->Sources().SearchResults(); }
    TRecords& chosen() const { return m_table->Sources().Chosen(); }
    TColumns& columns() const { return m_table->Sources().Columns(); }
    TUndoRedo& history() const { return m_table->UndoRedo(); }
protected:
    // The record of All whose first value is name.
    TRecord* Record(const char* name) const
    {
        // The search goes by the present value, so after an edit a record answers to its new name;
        // with equal names the first in All wins.
        for (TRecord* record : all())
            if (record->Values().Value(0) == QLatin1String(name)) return record;
        // No match gives null, which callers pass on or dereference unchecked: a misspelt name
        // shows up there and not here.
        return nullptr;
    }
    // The first values of the list's records.
    static std::string Names(const TRecords& list)
    {
        // An empty list gives an empty string, which is why an emptied sub-list appears in the
        // expected states as two spaces between slashes or as a trailing "/ ".
        QStringList names;
        for (const TRecord* record : list) names.append(record->Values().Value(0));
        return names.join(u' ').toStdString();
    }
    // The three lists, and whether every record's flags tell its memberships.
    std::string State() const
    {
        // Flags are compared with real membership in both directions, so a flag left set after a
        // removal counts as much as one not set after an addition. The text returned then matches
        // no expected state, and the comparison fails with it as the reason.
        for (const TRecord* record : all())
            if (record->Found() != (found().IndexOf(record) >= 0) || record->Chosen() != (chosen().IndexOf(record) >= 0))
                return "flags out of step";
        return Names(all()) + " / " + Names(found()) + " / " + Names(chosen());
    }

    std::unique_ptr<TTable> m_table;
};

// Must agree with the fixture file and with the order in which Reopen fills the sub-lists.
const char* const kInitial = "b a d c f e / c a / d b";

TEST_F(TableOperationsTest, EveryOperationHasItsCaptionAndModifiesOnlyWhenItChangesTheDocument)
{
    struct TCase {
        const char* caption;
        bool modifies;
        // The fixture is passed in when the case runs, because Reopen replaces the table before
        // each one; a column or record fetched while the list of cases is built would belong to a
        // table already gone.
        std::function<void(TableOperationsTest&)> run;
    };
    // The cases expecting false touch just the membership or order of a sub-list, which is not
    // part of the document. Setting the options to the table's own values still counts as a
    // modification. Index 6 for the inserted record equals the count of six and so appends.
    const std::vector<TCase> cases = {
        {"Add column", true, [](auto& t) { t.table().AddColumn(true); }},
        {"Change records status", false, [](auto& t) { t.table().ChangeRecordsStatus(rsChooseAll, nullptr, nullptr); }},
        {"Delete column", true, [](auto& t) { t.table().DeleteColumn(*t.columns()[1]); }},
        {"Delete records", true, [](auto& t) { t.table().DeleteRecords(t.chosen()); }},
        {"Delete records", true, [](auto& t) { t.table().DeleteRecord(*t.all()[5]); }},
        {"Edit record", true, [](auto& t) { t.table().EditRecord(*t.all()[0], {"x", "y"}); }},
        {"Edit records", true, [](auto& t) { t.table().EditRecords({t.all()[0]}, {t.columns()[1]}, {"7"}); }},
        {"Insert record", true, [](auto& t) { t.table().InsertRecord(6, {"g", "0"}); }},
        {"Move column", true, [](auto& t) { t.table().MoveColumn(*t.columns()[0], 1); }},
        {"Move records", true, [](auto& t) { t.table().MoveRecords(TTableSources::siAll, true, false, true); }},
        {"Move records", false, [](auto& t) { t.table().MoveRecords(TTableSources::siChosen, true, true, true); }},
        {"Set card design", true, [](auto& t) { t.table().SetCardDesign(TCardDesign()); }},
        {"Set column properties", true,
         [](auto& t) { t.table().SetColumnProperties(*t.columns()[0], t.columns()[1]->Properties()); }},
        {"Change column visibility", true, [](auto& t) { t.table().SetColumnVisible(*t.columns()[0], false); }},
        {"Set column width", true, [](auto& t) { t.table().SetColumnWidth(*t.columns()[0], 99); }},
        {"Set table options", true, [](auto& t) { t.table().SetTableOptions(t.table().Options()); }},
        {"Set table password", true, [](auto& t) { t.table().SetPassword(QStringLiteral("pw")); }},
        {"Sort records", true, [](auto& t) { t.table().SortRecords(TTableSources::siAll, *t.columns()[1], false); }},
        {"Sort records", false, [](auto& t) { t.table().SortWithoutColumn(TTableSources::siSearchResults); }},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.caption);
        Reopen();
        each.run(*this);
        // An assertion and not an expectation, as the next line dereferences the pointer.
        ASSERT_NE(history().LastDone(), nullptr);
        EXPECT_EQ(history().LastDone()->GetCaption(), each.caption);
        EXPECT_EQ(history().Modified(), each.modifies);
        const std::string done = State();
        // With the flag cleared, the check after the undo tells whether the undo itself modifies:
        // going back from a clean state is a change just as the operation was.
        history().ResetModified();
        history().Undo();
        EXPECT_EQ(history().Modified(), each.modifies);
        history().Redo();
        EXPECT_EQ(State(), done);
    }
}

TEST_F(TableOperationsTest, EveryStatusKindChangesItsListAndUndoRestoresItsContentAndOrder)
{
    struct TCase {
        TRecordsStatusKind kind;
        const char* record;
        // Names of the records handed over as a list; the kinds that work on one record or on a
        // whole list leave it empty.
        std::vector<const char*> given;
        const char* expected;
    };
    // Added records go to the end, and those already present keep their place: choosing all turns
    // "d b" into "d b a c f e", the rest following in the order of All. Choosing the found ones
    // appends c a in the order of the found list. Adding f a e f to "c a" gives "c a f e", with a
    // and the second f ignored. Inverting rebuilds the list in the order of All, while replacing
    // takes the order given.
    const std::vector<TCase> cases = {
        {rsToggleChosen, "a", {}, "b a d c f e / c a / d b a"},
        {rsToggleChosen, "d", {}, "b a d c f e / c a / b"},
        {rsReturn, "b", {}, "b a d c f e / c a / d"},
        {rsChooseAll, nullptr, {}, "b a d c f e / c a / d b a c f e"},
        {rsChooseAllFound, nullptr, {}, "b a d c f e / c a / d b c a"},
        {rsInvertFound, nullptr, {}, "b a d c f e / b d f e / d b"},
        {rsClearFound, nullptr, {}, "b a d c f e /  / d b"},
        {rsInvertChosen, nullptr, {}, "b a d c f e / c a / a c f e"},
        {rsReturnAll, nullptr, {}, "b a d c f e / c a / "},
        {rsAddFound, nullptr, {"f", "a", "e", "f"}, "b a d c f e / c a f e / d b"},
        {rsRemoveFound, nullptr, {"a", "b"}, "b a d c f e / c / d b"},
        {rsReplaceFound, nullptr, {"e", "c"}, "b a d c f e / e c / d b"},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(int(each.kind));
        Reopen();
        // A current record other than the first, so that the check after the undo can tell a
        // restored index from a reset one.
        found().SetItemIndex(1);
        TRecords given(columns(), &all());
        for (const char* name : each.given) given.Add(Record(name));

        table().ChangeRecordsStatus(each.kind, each.record ? Record(each.record) : nullptr, &given);
        EXPECT_EQ(State(), each.expected);
        history().Undo();
        EXPECT_EQ(State(), kInitial);
        EXPECT_EQ(found().ItemIndex(), 1);
        history().Redo();
        EXPECT_EQ(State(), each.expected);
        EXPECT_FALSE(history().Modified());
    }
}

TEST_F(TableOperationsTest, DeletedRecordsComeBackAtTheirPlacesInAllThreeLists)
{
    // The records are listed as e b c, not in the order of All, and come from positions 5, 0 and
    // 3; the undo has to put each back by its own place and not by the order of this list.
    TRecords deleted(columns(), &all());
    deleted.Add(Record("e"));
    deleted.Add(Record("b")); // chosen
    deleted.Add(Record("c")); // found
    all().SetItemIndex(4);
    table().DeleteRecords(deleted);
    EXPECT_EQ(State(), "a d f / a / d");

    history().Undo();
    EXPECT_EQ(State(), kInitial);
    EXPECT_EQ(Rows(all()), "b,2|a,5|d,1|c,4|f,3|e,6");
    EXPECT_EQ(all().ItemIndex(), 4);
    history().Redo();
    EXPECT_EQ(State(), "a d f / a / d");
    // A second undo shows that the redo leaves the history able to restore the places again.
    history().Undo();
    EXPECT_EQ(State(), kInitial);
}

TEST_F(TableOperationsTest, AnInsertedRecordIsCurrentAndUndoRedoKeepItsPlace)
{
    // The current record starts away from the insertion point, so that the undo must bring back
    // index 0 and the redo must select index 2 again.
    all().SetItemIndex(0);
    table().InsertRecord(2, {QStringLiteral("g"), QStringLiteral("7")});
    EXPECT_EQ(Names(all()), "b a g d c f e");
    EXPECT_EQ(all().ItemIndex(), 2);
    EXPECT_FALSE(all()[2]->Found() || all()[2]->Chosen());

    history().ResetModified();
    history().Undo();
    EXPECT_EQ(Names(all()), "b a d c f e");
    EXPECT_EQ(all().ItemIndex(), 0);
    EXPECT_TRUE(history().Modified());

    // Cleared once more because the undo has just set the flag, which would hide whether the redo
    // sets it.
    history().ResetModified();
    history().Redo();
    EXPECT_EQ(Names(all()), "b a g d c f e");
    EXPECT_EQ(all().ItemIndex(), 2);
    EXPECT_TRUE(history().Modified());
}

TEST_F(TableOperationsTest, EditsAreAnnouncedOnceAndUndone)
{
    TBusRecorder bus;
    bus.Watch(&all(), QStringLiteral("all"));
    table().EditRecord(*all()[0], {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(Rows(all()).substr(0, 8), "x,y|a,5|");
    // The three lists run in parallel, one entry per cell: record 0 gets "20" in column 1, record
    // 2 gets "D" in column 0, and record 0 gets "X" in column 0. A record may thus occur more than
    // once.
    table().EditRecords({all()[0], all()[2], all()[0]}, {columns()[1], columns()[0], columns()[0]},
                        {QStringLiteral("20"), QStringLiteral("D"), QStringLiteral("X")});
    EXPECT_EQ(Rows(all()).substr(0, 16), "X,20|a,5|D,1|c,4");
    // Three cells in two records still give a single message for the second operation. Take also
    // empties the recorder, so the later check sees the messages of the two undos alone, in
    // reverse order.
    EXPECT_EQ(bus.Take().toStdString(), "all:57 all:58");

    history().Undo();
    EXPECT_EQ(Rows(all()).substr(0, 16), "x,y|a,5|d,1|c,4|");
    history().Undo();
    EXPECT_EQ(Rows(all()), "b,2|a,5|d,1|c,4|f,3|e,6");
    EXPECT_EQ(bus.Take().toStdString(), "all:58 all:57");
}

TEST_F(TableOperationsTest, SortingASubListNeitherModifiesNorLosesTheFormerOrderAndIndicator)
{
    TColumn* first = columns()[0];
    table().SortRecords(TTableSources::siSearchResults, *first, false);
    EXPECT_EQ(Names(found()), "a c");
    EXPECT_FALSE(history().Modified());
    history().Undo();
    EXPECT_EQ(Names(found()), "c a");
    EXPECT_EQ(found().SortColumn(), nullptr);

    table().SortRecords(TTableSources::siAll, *first, false);
    // Sorting again by the column that is already the sort column reverses the direction, hence
    // the descending order; one undo then returns to the ascending order together with its
    // indicator.
    table().SortRecords(TTableSources::siAll, *first, false);
    EXPECT_EQ(Names(all()), "f e d c b a");
    EXPECT_EQ(all().SortDirection(), sdDescending);
    EXPECT_TRUE(history().Modified());
    history().Undo();
    EXPECT_EQ(Names(all()), "a b c d e f");
    EXPECT_EQ(all().SortColumn(), first);
    EXPECT_EQ(all().SortDirection(), sdAscending);
    history().Undo();
    EXPECT_EQ(State(), kInitial);
    EXPECT_EQ(all().SortColumn(), nullptr);
}

TEST_F(TableOperationsTest, SortingWithoutAColumnOrdersByEveryColumnAndLeavesNoSortColumn)
{
    // Renaming c to a makes two records with the same first value, so that the second column must
    // decide between "a,1" and "a,5".
    table().EditRecord(*Record("c"), {QStringLiteral("a"), QStringLiteral("1")});
    table().SortRecords(TTableSources::siAll, *columns()[1], false);
    table().SortWithoutColumn(TTableSources::siAll);
    EXPECT_EQ(Rows(all()), "a,1|a,5|b,2|d,1|e,6|f,3");
    EXPECT_EQ(all().SortColumn(), nullptr);
    history().Undo();
    // Order by the second column: 1 1 2 3 5 6. Of the two records with 1, d stood before a in the
    // file, yet a comes first here, so ties do not simply keep their former order.
    EXPECT_EQ(Names(all()), "a d b f a e");
    EXPECT_EQ(all().SortColumn(), columns()[1]);
}

TEST_F(TableOperationsTest, MovingChosenRecordsIsUndoneAndMovingInASubListDoesNotModify)
{
    // With the second argument true the chosen records b and d move, each one place down: "b a d
    // c" becomes "a b c d".
    table().MoveRecords(TTableSources::siAll, true, true, false);
    EXPECT_EQ(Names(all()), "a b c d f e");
    history().Undo();
    EXPECT_EQ(State(), kInitial);

    history().ResetModified();
    // Neither c nor a is chosen; with the second argument false it is the current record, c, that
    // moves down, and the current index follows it from 0 to 1.
    found().SetItemIndex(0);
    table().MoveRecords(TTableSources::siSearchResults, false, true, false);
    EXPECT_EQ(Names(found()), "a c");
    EXPECT_EQ(found().ItemIndex(), 1);
    EXPECT_FALSE(history().Modified());
    history().Undo();
    EXPECT_EQ(Names(found()), "c a");
    EXPECT_EQ(found().ItemIndex(), 0);
    history().Redo(); // the move depends on the current record, which the undo put back
    EXPECT_EQ(Names(found()), "a c");
}

TEST_F(TableOperationsTest, ADeletedColumnComesBackWithItsPlaceSettingsAndValues)
{
    // Width and caption are set on the column itself and not by an operation, so the undos below
    // meet just the deletion and the move.
    columns()[0]->SetWidth(55);
    columns()[0]->SetCaption(QStringLiteral("Letter"));
    table().AddColumn(true);
    // The virtual column goes from the end to the front, which makes the position of "Letter"
    // among the columns differ from the position of its values in the records.
    table().MoveColumn(*columns()[2], 0);
    ASSERT_EQ(columns()[1]->Caption(), "Letter");

    table().DeleteColumn(*columns()[1]);
    EXPECT_EQ(columns().Count(), 2);
    // A virtual column holds no value in the records, so one value per record is left although two
    // columns remain.
    EXPECT_EQ(Rows(all()), "2|5|1|4|3|6");
    history().Undo();
    EXPECT_EQ(columns()[1]->Caption(), "Letter");
    EXPECT_EQ(columns()[1]->Width(), 55);
    EXPECT_EQ(Rows(all()), "b,2|a,5|d,1|c,4|f,3|e,6");
    history().Redo();
    EXPECT_EQ(Rows(all()), "2|5|1|4|3|6");
    history().Undo();
    history().Undo(); // the move of the virtual column
    EXPECT_EQ(columns()[0]->Caption(), "Letter");
    EXPECT_TRUE(columns()[2]->IsVirtual());
}

TEST_F(TableOperationsTest, TheLastRealColumnIsNeverDeleted)
{
    table().AddColumn(true);
    table().DeleteColumn(*columns()[0]);
    // Kept to compare by address: the refused deletion must leave the same operation on top of the
    // history.
    const TOperation* last = history().LastDone();
    try {
        table().DeleteColumn(*columns()[0]);
        ADD_FAILURE() << "the last real column was deleted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Table must contain at least one nonvirtual column");
    }
    EXPECT_EQ(columns().RealCount(), 1);
    EXPECT_EQ(Rows(all()), "2|5|1|4|3|6");
    EXPECT_EQ(history().LastDone(), last);
    table().DeleteColumn(*columns()[1]); // a virtual column still goes
    EXPECT_EQ(columns().Count(), 1);
}

TEST_F(TableOperationsTest, ColumnChangesAreAnnouncedAndUndone)
{
    TBusRecorder bus;
    bus.Watch(&columns(), QStringLiteral("columns"));
    TColumn* column = columns()[0];
    TColumnProperties properties(false);
    // Works on a copy, so the column stays as it is until the operation applies caption and width
    // together, announced by one message.
    properties.Assign(column->Properties());
    properties.Caption().SetValue(QStringLiteral("Name"));
    properties.Width().SetValue(120);
    table().SetColumnProperties(*column, properties);
    EXPECT_EQ(column->Caption(), "Name");
    EXPECT_EQ(bus.Take().toStdString(), "columns:28");
    history().Undo();
    EXPECT_EQ(column->Width(), TColumn(false).Width());
    EXPECT_EQ(bus.Take().toStdString(), "columns:28");

    table().SetColumnVisible(*column, false);
    EXPECT_FALSE(column->Visible());
    // Just the last message is compared, since hiding a column may send others before it.
    EXPECT_TRUE(bus.Take().endsWith(u"columns:29"));
    history().Undo();
    EXPECT_TRUE(column->Visible());
    EXPECT_TRUE(bus.Take().endsWith(u"columns:29"));

    table().SetColumnWidth(*column, 33);
    EXPECT_EQ(column->Width(), 33);
    history().Undo();
    EXPECT_NE(column->Width(), 33);
}

TEST_F(TableOperationsTest, AFailedOperationChangesNothingAndIsNotRecorded)
{
    while (columns().Count() < kMaxColumns) columns().AddNew(false);
    // Filling up the columns is preparation; with an empty history, CanUndo staying false proves
    // that the failed operations were not recorded.
    history().Clear();
    EXPECT_THROW(table().AddColumn(false), Exception);
    EXPECT_EQ(columns().Count(), kMaxColumns);
    EXPECT_FALSE(history().CanUndo());

    // A record that is in no list of the table.
    TRecord stranger;
    EXPECT_THROW(table().DeleteRecord(stranger), Exception);
    // One past the end of six records is index 6, which is still accepted; 7 is the first index
    // out of range. For the column move below, kMaxColumns is likewise just past the last column.
    EXPECT_THROW(table().InsertRecord(7, {}), Exception);
    EXPECT_THROW(table().MoveColumn(*columns()[0], kMaxColumns), Exception);
    EXPECT_EQ(State(), kInitial);
    EXPECT_FALSE(history().CanUndo());
}

TEST_F(TableOperationsTest, TableOptionsAndCardDesignAreAppliedAndUndone)
{
    TTableOptions options;
    // Editing the table's own options would modify it at once and outside the history, so the
    // change is made in a copy.
    options.Assign(table().Options());
    options.DenySort().SetValue(true);
    table().SetTableOptions(options);
    // The option must reach the list of records too, not only the stored options; the undo has to
    // take it back in both places.
    EXPECT_TRUE(all().DenySort());
    EXPECT_TRUE(history().Modified());
    history().Undo();
    EXPECT_FALSE(table().Options().DenySort().Value());
    EXPECT_FALSE(all().DenySort());

    TCardDesign design;
    design.SetUseCustomArrangement(true);
    design.AddItem()->Column = QStringLiteral("Column2");
    table().SetCardDesign(design);
    EXPECT_NE(table().CardDesign().FindItem(QStringLiteral("Column2")), nullptr);
    history().Undo();
    EXPECT_FALSE(table().CardDesign().UseCustomArrangement());
    EXPECT_EQ(table().CardDesign().FirstItem(), nullptr);
}

TEST_F(TableOperationsTest, UndoingThePasswordGivesTheFormerOneAndTheFileFollowsAtTheNextSave)
{
    table().SetPassword(QStringLiteral("secret"));
    EXPECT_EQ(table().Password(), "secret");
    table().Save();
    EXPECT_EQ(TProtecter::GetFileKind(table().FileName()), pfProtected);
    const QByteArray container = ReadBytes(table().FileName());
    // Gives the failing save something to lose, and puts a second operation on top of the password
    // in the history.
    table().InsertRecord(0, {QStringLiteral("g"), QStringLiteral("7")});
    {
        // The fault lives in this block only, so that the later save can succeed.
        const TSafeFileWriteFault diskFull(60, table().FileName());
        EXPECT_THROW(table().Save(), EFileError);
    }
    EXPECT_EQ(ReadBytes(table().FileName()), container);
    EXPECT_TRUE(history().Modified());
    // Takes back the inserted record; the next undo reaches the password, which shows that neither
    // the successful save nor the failed one cleared the history.
    history().Undo();

    history().Undo();
    EXPECT_TRUE(table().Password().isEmpty());
    table().Save();
    // The literal is split after the byte order mark because a hex escape takes as many hex digits
    // as follow, and the "b" would become part of it.
    EXPECT_TRUE(ReadBytes(table().FileName()).startsWith("\xEF\xBB\xBF" "b;2\r\n"));
    // Changes the password in the table alone; the file stays plain text until another save.
    history().Redo();
    EXPECT_EQ(table().Password(), "secret");
}

} // namespace
