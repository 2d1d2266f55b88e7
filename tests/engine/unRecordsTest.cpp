/*
 * Exercises lists of records: a master that owns them and views that refer to them, both bound to
 * one set of columns. A test changes a list, then compares the order of its records by their first
 * values and the messages it sent, as kept by a recorder whose log is emptied by each reading.
 * Sorting is held against a plain quicksort written here, through the list's own sort clicks and
 * through the sorter run directly on several threads. The last tests limit the threads that can
 * start and replace the clock, to check that the result depends on neither.
 */
#include "unRecords.h"

#include "baException.h"
#include "unBusRecorder.h"
#include "unColumns.h"
#include "unRecordSorter.h"
#include "unThreadTeam.h"

#include "baClock.h"
#include "threadstartlimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

// A master list "All" and a view "View" over three real columns; the recorder subscribes
// last, so it hears every message before the lists react to it.
struct RecordsTest : testing::Test {
    // Declared first, since both lists are built on it. Members are destroyed in reverse, so the
    // recorder goes first, then the view, the master and at last the columns.
    TColumns columns;
    TColumn* a;
    TColumn* b;
    TColumn* c;
    TRecords all{columns};
    TRecords view{columns, &all};
    std::unique_ptr<TBusRecorder> bus;

    RecordsTest()
    {
        columns.EnsureRealColumns(3);
        a = columns[0];
        b = columns[1];
        c = columns[2];
        bus = std::make_unique<TBusRecorder>();
        bus->Watch(&all, QStringLiteral("All"));
        bus->Watch(&view, QStringLiteral("View"));
    }

    // The master takes over the record. The pointer returned stays good only as long as the master
    // keeps the record.
    TRecord* Add(const QStringList& values)
    {
        auto record = std::make_unique<TRecord>(TFieldValues(values));
        TRecord* result = record.get();
        all.Add(std::move(record));
        return result;
    }
    // Records with the values "r0", "r1", ... in column a.
    std::vector<TRecord*> AddNumbered(int count)
    {
        std::vector<TRecord*> records;
        // One bracket around the adds, so the list reports once, not for each record. Take then
        // drops those messages, and the caller starts with an empty log.
        all.BeginUpdate();
        for (int i = 0; i < count; ++i) records.push_back(Add({QStringLiteral("r%1").arg(i)}));
        all.EndUpdate();
        bus->Take();
        return records;
    }
    static QString Names(const TRecords& list)
    {
        QStringList names;
        for (const TRecord* record : list) names.append(record->Values().Value(0));
        return names.join(QLatin1Char(' '));
    }
    static QString Column(const TRecords& list, int index)
    {
        QStringList values;
        for (const TRecord* record : list) values.append(record->Values().Value(index));
        return values.join(QLatin1Char(' '));
    }
};

} // namespace

TEST_F(RecordsTest, CapacityGrowsInSteps)
{
    // Each entry gives the capacity after that many records. It grows by 4 up to 12, then by 16 up
    // to 76, then by a quarter: 76 + 19 = 95 and 95 + 23 = 118.
    const std::map<int, int> expected{{1, 4},   {4, 4},   {5, 8},   {9, 12},  {13, 28},
                                      {29, 44}, {45, 60}, {61, 76}, {77, 95}, {96, 118}};
    for (int i = 1; i <= 96; ++i) {
        // A view accepts a null in place of a record, which is enough to make it grow.
        view.Add(nullptr);
        if (expected.count(i)) {
            EXPECT_EQ(view.Capacity(), expected.at(i)) << "after record " << i;
        }
    }
    // Clear gives up the storage too, not just the records.
    view.Clear();
    EXPECT_EQ(view.Capacity(), 0);
}

TEST_F(RecordsTest, CapacityAndCountAreBounded)
{
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // The view is empty for these calls, so even index 0 cannot be deleted, and an insert at 1
    // would leave a gap. The messages name the number asked for, here kMaxListSize + 1.
    const Case cases[] = {
        {[&] { view.SetCapacity(kMaxListSize + 1); }, "List capacity out of bounds (536870912)"},
        {[&] { view.SetCount(kMaxListSize + 1); }, "List count out of bounds (536870912)"},
        {[&] { view.SetCount(-1); }, "List count out of bounds (-1)"},
        {[&] { view.Delete(0); }, "List index out of bounds (0)"},
        {[&] { view.Insert(1, nullptr); }, "List index out of bounds (1)"},
    };
    for (const Case& c : cases) {
        try {
            // Reached only when the call did not throw.
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
    view.SetCount(3);
    EXPECT_EQ(view.Count(), 3);
    // A count set directly reserves exactly that much, not the step of 4 that adding would take.
    EXPECT_EQ(view.Capacity(), 3);
    // The log holds this one bracket and nothing before it, so the five refused calls sent no
    // messages.
    EXPECT_EQ(bus->Take(), "View:67 View:50 View:61 View:63 View:65 View:68");
    // The capacity may not fall below the three records counted.
    EXPECT_THROW(view.SetCapacity(2), Exception);
}

TEST_F(RecordsTest, TheBracketGathersChangesIntoOnePairOfMessages)
{
    // The outermost BeginUpdate announces itself at once with 67. The inner pair sends nothing,
    // and the changes are reported when the outermost one ends, between 50 and 68.
    all.BeginUpdate();
    EXPECT_EQ(bus->Take(), "All:67");
    Add({QStringLiteral("x")});
    all.BeginUpdate();
    Add({QStringLiteral("y")});
    all.EndUpdate();
    EXPECT_EQ(bus->Take(), "");
    all.EndUpdate();
    // The current index moves from -1 onto the first record (63, 65).
    EXPECT_EQ(bus->Take(), "All:50 All:63 All:65 All:68");
    EXPECT_EQ(all.ItemIndex(), 0);

    // Outside a bracket a move makes one of its own, and 55 tells that the order changed.
    all.Move(0, 1);
    EXPECT_EQ(Names(all), "y x");
    EXPECT_EQ(bus->Take(), "All:67 All:50 All:55 All:68");
    // A move onto its own place is no change and opens no bracket.
    all.Move(1, 1);
    EXPECT_EQ(bus->Take(), "");
    all.EndUpdate(); // unpaired: ignored
    EXPECT_EQ(bus->Take(), "");
}

TEST_F(RecordsTest, TheCurrentIndexIsClamped)
{
    // An empty list has no current record, so any index ends as -1, which it already was, and
    // nothing is sent.
    view.SetItemIndex(5);
    EXPECT_EQ(view.ItemIndex(), -1);
    EXPECT_EQ(bus->Take(), "");
    std::vector<TRecord*> records = AddNumbered(3);
    EXPECT_EQ(all.ItemIndex(), 0);
    // Clamped to the last of three records, index 2.
    all.SetItemIndex(5);
    EXPECT_EQ(all.ItemIndex(), 2);
    EXPECT_EQ(bus->Take(), "All:63");
    // The object sent along is 0, not the new index 2.
    EXPECT_EQ(bus->LastObj(), 0);
    // In a list with records -1 is raised to 0: only an empty list is without a current record.
    all.SetItemIndex(-1);
    EXPECT_EQ(all.ItemIndex(), 0);

    view.Add(records[1]);
    EXPECT_EQ(view.ItemIndex(), 0);
    bus->Take();
    view.Clear();
    EXPECT_EQ(view.ItemIndex(), -1);
    EXPECT_EQ(bus->Take(), "View:67 View:50 View:63 View:65 View:68");
}

TEST_F(RecordsTest, ListOperationsOnSmallLists)
{
    std::vector<TRecord*> r = AddNumbered(5);
    TRecords other(columns, &all);
    for (int i : {0, 1, 2}) other.Add(r[size_t(i)]);

    // Each record is inserted at the same index, pushing the earlier ones back, so the inserted
    // records end up reversed.
    view.InsertList(0, other);
    EXPECT_EQ(Names(view), "r2 r1 r0");
    view.InsertList(1, other);
    EXPECT_EQ(Names(view), "r2 r2 r1 r0 r1 r0");

    view.Assign(other);
    EXPECT_EQ(Names(view), "r0 r1 r2");
    // r1 is in the list and is taken out, r4 is not and goes to the end.
    view.Toggle(r[1]);
    view.Toggle(r[4]);
    EXPECT_EQ(Names(view), "r0 r2 r4");
    view.AddIfAbsent(r[0]);
    view.AddIfAbsent(r[3]);
    EXPECT_EQ(Names(view), "r0 r2 r4 r3");
    // Remove returns the place the record had, or -1 when it is not there.
    EXPECT_EQ(view.Remove(r[2]), 1);
    EXPECT_EQ(view.Remove(r[2]), -1);

    // The list is r0 r4 r3 at this point: r0 drops out, and r1 and r2 are added behind.
    view.ToggleList(other);
    EXPECT_EQ(Names(view), "r4 r3 r1 r2");
    view.Union(other);
    EXPECT_EQ(Names(view), "r4 r3 r1 r2 r0");

    view.Clear();
    // r0 is now in the other list twice. Toggled one by one into an empty list, the second r0
    // would undo the first and leave r1 r2, which is not what ToggleList gives.
    other.Add(r[0]);
    view.ToggleList(other); // an empty list takes the other's records as they are
    EXPECT_EQ(Names(view), "r0 r1 r2 r0");
    view.Clear();
    view.Union(other);
    EXPECT_EQ(Names(view), "r0 r1 r2 r0");
    // The list is its own source here: its four records are added once, and the pass must not run
    // on into those it has just added.
    view.AddList(view);
    EXPECT_EQ(view.Count(), 8);
    // For each record of the argument, in its order, the place of its first occurrence in this
    // list, or -1.
    EXPECT_EQ(all.IndexesOf(other), (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(other.IndexesOf(all), (std::vector<int>{0, 1, 2, -1, -1}));
}

// The one-pass forms give what record-by-record calls give, duplicates included.
TEST_F(RecordsTest, BulkOperationsMatchTheirRecordByRecordForm)
{
    std::vector<TRecord*> r = AddNumbered(8);
    // A fixed seed, so a failing round comes back the same on the next run.
    std::mt19937 random(12345);
    // Draws from only eight records, so lists of up to seven often hold one of them more than
    // once.
    auto fill = [&](TRecords& list, int count) {
        list.Clear();
        for (int i = 0; i < count; ++i) list.Add(r[random() % r.size()]);
    };
    TRecords bulk(columns, &all);
    TRecords single(columns, &all);
    TRecords other(columns, &all);
    for (int round = 0; round < 300; ++round) {
        // At least one record: on an empty list the bulk forms take the other's records as they
        // are, duplicates included, and would not match the single calls.
        fill(bulk, int(random() % 7) + 1);
        // Both lists must start the round in the same order, as the order is what is compared.
        single.Assign(bulk);
        fill(other, int(random() % 7));
        switch (round % 3) {
        case 0:
            bulk.ToggleList(other);
            for (TRecord* record : other) single.Toggle(record);
            break;
        case 1:
            bulk.Union(other);
            for (TRecord* record : other) single.AddIfAbsent(record);
            break;
        default: {
            // A record may be in here more than once. The single form then calls Remove for it
            // each time, and RemoveRecords has to match that.
            std::vector<const TRecord*> removed(other.begin(), other.end());
            bulk.RemoveRecords(removed);
            for (const TRecord* record : removed) single.Remove(record);
        }
        }
        ASSERT_EQ(Names(bulk), Names(single)) << "round " << round;
        std::vector<int> expected;
        for (const TRecord* record : other) expected.push_back(bulk.IndexOf(record));
        ASSERT_EQ(bulk.IndexesOf(other), expected) << "round " << round;
    }
}

TEST_F(RecordsTest, MoveRecordsMovesTheCurrentOrTheChosenRecords)
{
    std::vector<TRecord*> r = AddNumbered(5);
    struct Case {
        bool down;
        bool toEnd;
        const char* expected;
    };
    // Chosen records r0 and r2; the current record is r2.
    const Case chosenCases[] = {
        {true, false, "r1 r0 r3 r2 r4"},
        {false, false, "r0 r2 r1 r3 r4"},
        {true, true, "r1 r3 r4 r0 r2"},
        {false, true, "r0 r2 r1 r3 r4"},
    };
    // Each case gets a fresh list in the master's order, because the one before has moved its
    // records.
    for (const Case& c : chosenCases) {
        TRecords list(columns, &all);
        list.AddList(all);
        r[0]->SetChosen(true);
        r[2]->SetChosen(true);
        list.SetItemIndex(2);
        // The first argument picks the chosen records over the current one. Going down a step, r0
        // passes r1 and r2 passes r3. Going up, r0 is already first and stays, while r2 passes r1.
        // Sent to an end, the two keep their order.
        list.MoveRecords(true, c.down, c.toEnd);
        EXPECT_EQ(Names(list), c.expected) << c.down << c.toEnd;
        // The current index follows its record r2 to the new place and does not stay at 2.
        EXPECT_EQ(list[list.ItemIndex()], r[2]);
    }
    // The chosen mark sits on the record and not in a list, so it would outlast the lists of the
    // loop.
    r[0]->SetChosen(false);
    r[2]->SetChosen(false);

    all.SetItemIndex(3);
    // The current record alone moves: r3 passes r4, and the index goes from 3 to 4 with it.
    all.MoveRecords(false, true, false);
    EXPECT_EQ(Names(all), "r0 r1 r2 r4 r3");
    EXPECT_EQ(all.ItemIndex(), 4);
    all.MoveRecords(false, true, false); // already last
    EXPECT_EQ(all.ItemIndex(), 4);
    // Up and to the end means to the first place.
    all.MoveRecords(false, false, true);
    EXPECT_EQ(Names(all), "r3 r0 r1 r2 r4");
    EXPECT_EQ(all.ItemIndex(), 0);
}

TEST_F(RecordsTest, QueriesOverTheList)
{
    TRecord* first = Add({QStringLiteral("x"), QStringLiteral("long value")});
    TRecord* second = Add({QStringLiteral("x"), QStringLiteral("y")});
    TRecord* twin = Add({QStringLiteral("x"), QStringLiteral("y")});
    // A record is not its own duplicate. The second argument names one more record to pass over,
    // so without the twin nothing equal is left.
    EXPECT_TRUE(all.HasDuplicate(*second, nullptr, false));
    EXPECT_FALSE(all.HasDuplicate(*second, twin, false));
    EXPECT_FALSE(all.HasDuplicate(*first, nullptr, false));
    // The record passed is left out of the search, but its twin still holds "y".
    EXPECT_TRUE(all.ValueExists(QStringLiteral("y"), *b, second));
    // The search heeds letter case.
    EXPECT_FALSE(all.ValueExists(QStringLiteral("Y"), *b, nullptr));
    // Many at once, by hash: storage (Latin-1 or UTF-16) does not matter, only the values of
    // the columns; the record itself does not count.
    const QString e = QString::fromUtf16(u"\u00E9");
    TRecord* latin1 = Add({e, QStringLiteral("z")});
    // The fourth value lies beyond the three columns. It only forces the record into UTF-16, so
    // the hash has to come out the same as for the Latin-1 record with equal column values.
    TRecord wide(TFieldValues({e, QStringLiteral("z"), QString(), QString::fromUtf16(u"\u0101")}));
    TRecord outsider(TFieldValues({QStringLiteral("x"), QStringLiteral("other")}));
    // The second record has its twin, and the wide one equals a record of the list although it is
    // not in the list itself. The Latin-1 record would match only itself.
    EXPECT_EQ(all.HasDuplicates({second, first, latin1, &wide, &outsider}, false),
              (std::vector<bool>{true, false, false, true, false}));
    // Equal to the first record but for the third column. Once that column is a counter, the flag
    // decides whether the 7 counts as a difference.
    TRecord counted(TFieldValues({QStringLiteral("x"), QStringLiteral("long value"), QStringLiteral("7")}));
    c->SetColumnType(ctCounter);
    EXPECT_EQ(all.HasDuplicates({&counted}, false), std::vector<bool>{false});
    EXPECT_EQ(all.HasDuplicates({&counted}, true), std::vector<bool>{true});
    EXPECT_EQ(all.HasDuplicate(counted, nullptr, true), true);
    // "long value" has ten characters. The second argument caps the answer, and a column without
    // values gives 0.
    EXPECT_EQ(all.MaxFieldLength(*b, 254), 10);
    EXPECT_EQ(all.MaxFieldLength(*b, 4), 4);
    EXPECT_EQ(all.MaxFieldLength(*c, 254), 0);

    all.SetFlags(true, true, false, false);
    EXPECT_TRUE(first->Found() && twin->Found());
    EXPECT_FALSE(first->Chosen());
    // The first two arguments are false, yet the found marks set before stay: this call changes
    // only the chosen ones.
    all.SetFlags(false, false, true, true);
    EXPECT_TRUE(first->Found() && first->Chosen());
}

TEST_F(RecordsTest, TheMasterFollowsItsColumns)
{
    TRecord* record = Add({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    TRecord* shortRecord = Add({QStringLiteral("s")});
    // The view holds the record too, but only the master reports the column changes that follow.
    view.Add(record);
    bus->Take();

    TColumn* added = columns.AddNew(false);
    EXPECT_EQ(record->Values().Count(), 4);
    EXPECT_EQ(shortRecord->Values().Count(), 2); // one value at the end, as with EnsureIndex
    EXPECT_EQ(bus->Take(), "All:58");

    // The values move along with the column: the empty fourth one comes to the front.
    added->SetIndex(0);
    EXPECT_EQ(record->Values().ToStringList(), QStringList({"", "1", "2", "3"}));
    EXPECT_EQ(bus->Take(), "All:58");

    // The third column now holds "2", and that value leaves the record with it.
    delete columns[2];
    EXPECT_EQ(record->Values().ToStringList(), QStringList({"", "1", "3"}));
    EXPECT_EQ(bus->Take(), "All:58");

    // A formula column stores no value in the records, so neither adding nor moving one touches
    // them or sends a message.
    columns.AddNew(true)->SetIndex(0);
    EXPECT_EQ(record->Values().Count(), 3);
    EXPECT_EQ(bus->Take(), "");

    bus->Take();
    // Without columns no records can stay: the master drops them, and the view must not keep
    // pointers to them.
    columns.Clear();
    EXPECT_EQ(all.Count(), 0);
    EXPECT_EQ(view.Count(), 0);
}

TEST_F(RecordsTest, RemovingColumnsClearsTheSortStateWhereItMatters)
{
    AddNumbered(3);
    view.AddList(all);
    all.SortByColumn(b, false);
    view.SortByColumn(a, false);
    // The flag makes this a second key behind a, not a new sort column.
    view.SortByColumn(c, true);
    ASSERT_EQ(view.Secondary().size(), 1u);
    TColumn* extra = columns.AddNew(true);
    all.SortByColumn(b, false);
    bus->Take();

    delete extra; // neither list sorts by it; only the view has secondary keys
    EXPECT_EQ(all.SortColumn(), b);
    // Secondary keys make a list sensitive to the removal of any column, even one it does not sort
    // by: the whole sort state goes. A list with just a sort column loses it only with that
    // column.
    EXPECT_EQ(view.SortColumn(), nullptr);
    EXPECT_TRUE(view.Secondary().empty());

    delete b; // all's sort column
    EXPECT_EQ(all.SortColumn(), nullptr);
}

namespace {

// The quicksort as the record lists define it, on CompareRecords, recursing into the left part.
void ReferenceSort(std::vector<TRecord*>& items, int left, int right, const TColumn& primary,
                   const std::vector<TColumn*>& secondary, bool ascending)
{
    // Declared outside the loop because its condition reads it. There must be at least one item,
    // as the pivot is read before any bound is checked.
    int i = 0;
    do {
        i = left;
        int j = right;
        // Kept as a pointer, since the swaps may move the pivot away from the middle.
        TRecord* pivot = items[size_t((left + right) / 2)];
        do {
            if (ascending) {
                while (CompareRecords(*pivot, *items[size_t(i)], primary, secondary) > 0) ++i;
                while (CompareRecords(*pivot, *items[size_t(j)], primary, secondary) < 0) --j;
            } else {
                while (CompareRecords(*pivot, *items[size_t(j)], primary, secondary) > 0) --j;
                while (CompareRecords(*pivot, *items[size_t(i)], primary, secondary) < 0) ++i;
            }
            // Also swaps when both indexes meet on one item. That changes nothing but moves them
            // past each other, which ends the pass.
            if (i <= j) std::swap(items[size_t(i++)], items[size_t(j--)]);
        } while (i <= j);
        if (left < j) ReferenceSort(items, left, j, primary, secondary, ascending);
        // The right part is done by the outer loop instead of a second call.
        left = i;
    } while (i < right);
}

// The list sorted by the sorter must be in the order of the plain quicksort on CompareRecords.
struct SortCase {
    TColumn* primary;
    // Asked in this order when the primary column gives a tie.
    std::vector<TColumn*> secondary;
    bool ascending;
};

// Sorts the master's records by each case in several ways and expects the reference order each
// time. The master itself is never sorted, so the ways and cases share one starting order.
void ExpectSortsLikeReference(TColumns& columns, TRecords& all, const std::vector<SortCase>& cases)
{
    for (const SortCase& k : cases) {
        std::vector<TRecord*> expected(all.begin(), all.end());
        ReferenceSort(expected, 0, int(expected.size()) - 1, *k.primary, k.secondary, k.ascending);
        TRecords list(columns, &all);
        list.AddList(all);
        // SetSortOrder takes the columns by position, not by pointer.
        QList<int> secondary;
        for (const TColumn* column : k.secondary) secondary.append(column->Position());
        // A shift-click on the sort column keeps the secondary keys; a changed case rule, or
        // no direction yet, makes it a full sort.
        const bool caseRule = k.primary->SortCaseSensitive();
        // From no direction the click sorts ascending. For a descending sort the list is told it
        // is ascending under the opposite case rule: the click turns the direction, and the
        // changed rule keeps it from merely reversing the list.
        if (k.ascending) list.SetSortOrder(k.primary->Position(), secondary, caseRule, sdNone);
        else list.SetSortOrder(k.primary->Position(), secondary, !caseRule, sdAscending);
        list.SortByColumn(k.primary, true);
        // Makes sure the click led to the state meant by the case before the orders are compared.
        ASSERT_EQ(list.SortDirection(), k.ascending ? sdAscending : sdDescending);
        ASSERT_EQ(list.Secondary(), k.secondary);
        EXPECT_TRUE(std::equal(list.begin(), list.end(), expected.begin(), expected.end()))
            << "primary " << k.primary->Position() << " ascending " << k.ascending;
        // The same order on several threads, with the parts split by all of them down to a few
        // records, and by one thread each from a few dozen.
        const std::vector<TRecord*> items(all.begin(), all.end());
        for (const TSortThreads threads : {TSortThreads{4, 6}, TSortThreads{3, 40}}) {
            // A new sorter for each setting, so that it starts from the master's order and not
            // from a sorted one.
            TRecordSorter sorter(items, *k.primary, k.secondary, threads);
            EXPECT_TRUE(sorter.Sort(k.ascending));
            EXPECT_EQ(sorter.Records(), expected) << "primary " << k.primary->Position() << " ascending " << k.ascending
                                                  << " on " << threads.Threads << " threads";
        }
    }
}

} // namespace

TEST_F(RecordsTest, SortingGivesTheOrderOfCompareRecords)
{
    // Gives the length of the second value, so its sort key is computed from b and not stored in
    // the record.
    TColumn* computed = columns.AddNew(true);
    computed->Properties().Formula()->SetValue(QStringLiteral("Length(#2)"));
    // Numbers spelled two ways, dates, times, empty values, letter cases, wide characters, long
    // values.
    const QStringList pool{"",      "1",     "1.0",   "01",     "2,5",     "10",   "-3",  "1e2", "abc",
                           "ABC",   "b",     "12/31/2023", "1/2/2024", "2/1/2024", "10:30", "9:05 PM",
                           "x y",   "\u00E9", "\u0101", "Zz", "a10", "a9",
                           // as long as and longer than what the sorter keeps beside each record
                           "Long text value", "long text value", "Long text value one", "long text value two",
                           "Long text value one!", "sixteen letters.", "sixteen letters.x", "sixteen letterz", "123456789012",
                           "123456789012.5", "10:30:15 PM",
                           // zero characters, which the kept characters pad with
                           QString(QChar(0)), QStringLiteral("a") + QChar(0), QStringLiteral("a") + QChar(0) + "b", "a"};
    std::mt19937 random(7);
    all.BeginUpdate();
    // 400 records from a few dozen strings: ties are common, which brings the secondary keys and
    // the serial into play.
    for (int i = 0; i < 400; ++i) {
        QStringList values;
        for (int k = 0; k < 3; ++k) values.append(pool[int(random() % pool.size())]);
        Add(values);
    }
    all.EndUpdate();
    // Only b heeds case, so the cases below cover both rules.
    b->SetSortCaseSensitive(true);

    ExpectSortsLikeReference(columns, all, {
        {a, {}, true}, {a, {}, false}, {b, {c}, true}, {c, {computed, a}, false}, {computed, {}, true},
    });
}

// Random values of every kind in several scripts, with long shared starts, numbers spelled
// several ways, dates and times.
TEST_F(RecordsTest, SortingAnyScriptGivesTheOrderOfCompareRecords)
{
    const std::vector<QString> parts{"a", "B", "\u00E9", "\u00C9", "\u0436", "\u0416", "\u0430", "\u6771", "\u4EAC",
                                     "\U0001F600", "1", "0", "/", ".", ":", " ", "PM", "zz", QString(QChar(0))};
    const QStringList fixed{"", "1", "1.0", "-0", "0", "007", "7", "1e2", "12/31/2023", "1/2/24", "10:30", "9:05 PM"};
    std::mt19937 random(2028);
    const auto value = [&](int script) {
        // One value in four is a number, date, time or empty, the rest are put together from
        // parts.
        if (random() % 4 == 0) return fixed[int(random() % fixed.size())];
        QString text;
        // A column's values share a long start now and then, beyond what the keys hold.
        if (random() % 3 == 0) text = QStringLiteral("\u0436\u0436\u0436\u0436\u0436\u0436\u0436\u0436abcdefghijklmnopqrstuvwxyz");
        // Up to eleven parts from a window of six that starts at script: 0 gives Latin and
        // Cyrillic letters, 7 gives East Asian characters, the emoji, the digits and the slash.
        for (int n = int(random() % 12); n > 0; --n) text += parts[size_t(script + int(random() % 6)) % parts.size()];
        return text;
    };
    all.BeginUpdate();
    // A braced list is evaluated from left to right, so the fixed seed gives the same records with
    // any compiler.
    for (int i = 0; i < 1500; ++i) Add({value(0), value(4), value(7)});
    all.EndUpdate();
    b->SetSortCaseSensitive(true);
    ExpectSortsLikeReference(columns, all, {{a, {}, true}, {b, {}, false}, {c, {a}, true}, {c, {b}, false}, {b, {c, a}, true}});
}

// Columns of one script or kind each, of few distinct values so that ties are many, sorted on
// one thread and on several.
TEST_F(RecordsTest, SortingEveryKindOfColumnGivesTheOrderOfCompareRecords)
{
    // Seven in all, the three of the fixture included.
    columns.EnsureRealColumns(7);
    std::mt19937 random(35);
    const auto pick = [&](const std::vector<QString>& pool) { return pool[random() % pool.size()]; };
    const auto word = [&](const std::vector<QString>& syllables) {
        QString text;
        for (int n = 1 + int(random() % 3); n > 0; --n) text += pick(syllables);
        return text;
    };
    const std::vector<QString> latin{"ka", "Ro", "mi", "MAR", "mar", "\u00E9", "\u00C9", "zz", "a10", "a9"};
    const std::vector<QString> cyrillic{"\u043A\u0430", "\u0420\u043E", "\u0416", "\u0436", "\u0451", "\u0401"};
    const std::vector<QString> cjk{"\u5C71", "\u7530", "\u4E2D", "\u6771\u4EAC", "\U0001F600"};
    const auto number = [&] {
        // From -10 to 29. For 5 the spellings are 5, 5.0, 5,5, 05, 5e1 and +5. A negative number
        // also gives forms such as 0-3 and +-3, which are no plain numbers.
        const int n = int(random() % 40) - 10;
        const QStringList spellings{QString::number(n), QStringLiteral("%1.0").arg(n), QStringLiteral("%1,5").arg(n),
                                    QStringLiteral("0%1").arg(n), QStringLiteral("%1e1").arg(n), QStringLiteral("+%1").arg(n)};
        return spellings[int(random() % spellings.size())];
    };
    const auto date = [&] {
        // Only fifteen different days over two years, and 1/2/24 stands beside 1/2/2024, so one
        // day occurs in two spellings.
        const int month = 1 + int(random() % 3);
        const int day = 1 + int(random() % 5);
        return random() % 5 == 0 ? QStringLiteral("%1/%2/24").arg(month).arg(day)
                                 : QStringLiteral("%1/%2/%3").arg(month).arg(day).arg(2023 + int(random() % 2));
    };
    // A column that mixes numbers, dates, times and words of two scripts, so values of different
    // kinds have to be ordered against each other.
    const auto mixed = [&]() -> QString {
        switch (random() % 5) {
        case 0: return number();
        case 1: return date();
        case 2: return QStringLiteral("%1:%2").arg(random() % 24).arg(random() % 60, 2, 10, QLatin1Char('0'));
        case 3: return word(latin);
        default: return word(cjk);
        }
    };
    all.BeginUpdate();
    for (int i = 0; i < 800; ++i) {
        // Empties one value in eight. The last column goes the other way and is filled for about
        // one record in five.
        const auto sometimes = [&](QString value) { return random() % 8 == 0 ? QString() : value; };
        Add({sometimes(word(latin)), sometimes(word(cyrillic)), sometimes(word(cjk)), sometimes(number()),
             sometimes(date()), sometimes(mixed()), random() % 5 == 0 ? word(latin) : QString()});
    }
    all.EndUpdate();
    columns[0]->SetSortCaseSensitive(true);
    columns[5]->SetSortCaseSensitive(true);
    std::vector<SortCase> cases;
    // Each of the seven columns in both directions, 14 cases, before the three with secondary
    // keys.
    for (int k = 0; k < 7; ++k)
        for (const bool ascending : {true, false}) cases.push_back({columns[k], {}, ascending});
    cases.push_back({columns[4], {columns[1], columns[3]}, true});
    cases.push_back({columns[6], {columns[5], columns[2]}, false});
    cases.push_back({columns[3], {columns[0]}, false});
    ExpectSortsLikeReference(columns, all, cases);
}

TEST_F(RecordsTest, SortClicksAndTheSortState)
{
    int column = 0;
    QList<int> secondary;
    bool caseSensitive = true;
    TSortDirection direction = sdAscending;
    // The starting values above differ from those expected, which shows that the call writes them
    // even for a list never sorted.
    view.GetSortState(column, secondary, caseSensitive, direction); // never changed
    EXPECT_EQ(column, -1);
    EXPECT_FALSE(caseSensitive);
    EXPECT_EQ(direction, sdNone);

    all.SortByColumn(b, false); // empty: only the column is recorded
    EXPECT_EQ(all.SortColumn(), b);
    EXPECT_EQ(all.SortDirection(), sdNone);
    EXPECT_EQ(bus->Take(), "All:61");

    TRecord* r1 = Add({QStringLiteral("1"), QStringLiteral("b")});
    Add({QStringLiteral("2"), QStringLiteral("a")});
    TRecord* r3 = Add({QStringLiteral("3"), QStringLiteral("B")});
    all.SetItemIndex(2);
    bus->Take();

    // The column was recorded already, but without a direction, so this click sorts ascending. "b"
    // and "B" tie while case is ignored, and the older record 1 goes first.
    all.SortByColumn(b, false);
    EXPECT_EQ(Names(all), "2 1 3");
    EXPECT_EQ(all.SortDirection(), sdAscending);
    EXPECT_EQ(all.ItemIndex(), 2);
    EXPECT_EQ(bus->Take(), "All:67 All:55 All:68 All:61");

    all.SortByColumn(b, false);
    EXPECT_EQ(Names(all), "3 1 2"); // reversed, not sorted: the tie of b and B flips too
    EXPECT_EQ(all.SortDirection(), sdDescending);
    // The current index goes with the record, from the last place to the first.
    EXPECT_EQ(all[all.ItemIndex()], r3);

    // The changed rule takes effect at the next click, which sorts anew and starts from ascending
    // instead of turning the direction.
    b->SetSortCaseSensitive(true);
    all.SortByColumn(b, false);
    EXPECT_EQ(Names(all), "3 2 1"); // "B" < "a" < "b" case-sensitively
    EXPECT_EQ(all.SortDirection(), sdAscending);
    EXPECT_TRUE(all.SortCase());

    // A further column with the flag set becomes a secondary key, and the sort column and its
    // direction stay.
    all.SortByColumn(a, true);
    EXPECT_EQ(all.SortColumn(), b);
    EXPECT_EQ(all.Secondary(), std::vector<TColumn*>{a});
    EXPECT_EQ(all.SortDirection(), sdAscending);
    all.GetSortState(column, secondary, caseSensitive, direction);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(secondary, QList<int>{0});
    all.SortByColumn(c, true);
    all.SortByColumn(a, true); // again: to the end of the secondary keys
    EXPECT_EQ(all.Secondary(), (std::vector<TColumn*>{c, a}));

    bus->Take();
    // Position -1 stands for no sort column. Only the sort state is reported, as no record moves.
    all.SetSortOrder(-1, {}, false, sdNone);
    EXPECT_EQ(bus->Take(), "All:61");
    EXPECT_TRUE(all.Secondary().empty());
    all.SetSortOrder(0, {2, 1}, true, sdDescending);
    EXPECT_EQ(all.Secondary(), (std::vector<TColumn*>{c, b}));

    // A record edit announced by a list clears that list's sort mark only.
    view.AddList(all);
    view.SortByColumn(a, false);
    // Sent in the master's name. The view holds the edited record as well but keeps its sort mark.
    MsgSender().Send(&all, msgRecordEdited, 0, NativeInt(r1));
    EXPECT_EQ(all.SortColumn(), nullptr);
    EXPECT_EQ(all.SortDirection(), sdNone);
    EXPECT_EQ(view.SortColumn(), a);

    // One record: the self-swap counts as a change of order.
    TRecords single(columns, &all);
    single.Add(r1);
    bus->Watch(&single, QStringLiteral("S"));
    single.SortByColumn(a, false);
    EXPECT_TRUE(bus->Take().contains(QLatin1String("S:55")));
}

TEST_F(RecordsTest, KeepOnlyKeepsTheMarkedRecordsInOneBracket)
{
    AddNumbered(5);
    struct Case {
        // One mark for each record of the list, in its order. Zero drops the record.
        std::vector<char> keep;
        const char* names;
        const char* messages;
    };
    // With nothing to drop, no bracket is opened. In the third case the current record r0 goes,
    // yet 63 is not sent: the index is still 0, now on r4.
    const Case cases[] = {
        {{1, 1, 1, 1, 1}, "r0 r1 r2 r3 r4", ""},
        {{1, 0, 1, 0, 1}, "r0 r2 r4", "View:67 View:50 View:68"},
        {{0, 0, 0, 0, 1}, "r4", "View:67 View:50 View:68"},
        {{0, 0, 0, 0, 0}, "", "View:67 View:50 View:63 View:65 View:68"}, // no current record left
    };
    for (const Case& c : cases) {
        view.Assign(all);
        view.SetItemIndex(0);
        bus->Take();
        view.KeepOnly(c.keep);
        EXPECT_EQ(Names(view), QLatin1String(c.names));
        EXPECT_EQ(bus->Take(), QLatin1String(c.messages)) << c.names;
    }
    EXPECT_EQ(all.Count(), 5); // a view frees nothing
    view.Assign(all);
    // Two marks for five records are refused before anything is removed.
    EXPECT_THROW(view.KeepOnly({1, 0}), Exception);
    EXPECT_EQ(view.Count(), 5);
}

// A sort asked to spread over threads that cannot all start sorts on those that could, down
// to the calling thread alone, into the order of one thread.
TEST_F(RecordsTest, SortingWithTheThreadsThatCouldStart)
{
    const QStringList pool{"", "1", "1.0", "-3", "12/31/2023", "1/2", "10:30", "abc", "ABC", "\u0436", "b", "a10"};
    std::mt19937 random(42);
    all.BeginUpdate();
    for (int i = 0; i < 3000; ++i) Add({pool[int(random() % pool.size())], QString::number(random() % 50), ""});
    all.EndUpdate();
    const std::vector<TRecord*> items(all.begin(), all.end());
    // Default thread settings give the order that the runs below must repeat.
    TRecordSorter alone(items, *a, {b}, {});
    alone.Sort(true);
    const std::vector<TRecord*> expected = alone.Records();
    // With the team kept for sorts out on loan, each sort starts one of its own.
    const TLentTeam held(5);
    for (const int allowed : {0, 1, 3}) {
        // Made before the sorter, which starts its threads while it is constructed: the refusal is
        // already counted before Sort is called.
        const TThreadStartLimit limit(allowed);
        TRecordSorter sorter(items, *a, {b}, TSortThreads{5, 6});
        // One refusal whatever the limit, so after the first failed start no more are tried. With
        // 3 allowed it is the fourth that fails.
        EXPECT_EQ(limit.Refused(), 1);
        sorter.Sort(true);
        EXPECT_EQ(sorter.Records(), expected) << allowed;
    }
}

// Dates without a year take the current one: a sort reads it once, before its threads start,
// so that they neither race to read it nor sort by two years.
TEST_F(RecordsTest, ASortReadsTheYearOnceBeforeItsThreadsStart)
{
    // Each reading gives a later year, 2001, then 2002, so a second reading would be seen in the
    // count and could change the keys.
    struct TYearClock : TClock {
        qint64 TickMs() const override { return 0; }
        QDateTime Now() const override
        {
            const int call = ++Calls;
            // Counts readings made on any thread but the one that made the clock.
            if (std::this_thread::get_id() != Caller) ++Elsewhere;
            // The first reader stays a while, as a slow clock would, for the others to come by.
            for (int i = 0; i < 20000 && Calls.load() == 1; ++i) std::this_thread::yield();
            return QDateTime(QDate(2000 + call, 6, 1), QTime(12, 0));
        }
        // Atomic because the sort's threads might read the clock at once, and mutable because Now
        // is const.
        mutable std::atomic<int> Calls = 0;
        mutable std::atomic<int> Elsewhere = 0;
        std::thread::id Caller = std::this_thread::get_id();
    } clock;
    all.BeginUpdate();
    // Days stop at 28, so each date exists in any month and year.
    for (int i = 0; i < 4000; ++i) Add({QStringLiteral("%1/%2").arg(i % 12 + 1).arg(i % 28 + 1), "", ""});
    all.EndUpdate();
    const std::vector<TRecord*> items(all.begin(), all.end());
    // Keeps the shared team busy, so the sorter has to start threads of its own.
    const TLentTeam held(5);
    SetClock(&clock);
    {
        TRecordSorter sorter(items, *a, {}, TSortThreads{5, 6});
        sorter.Sort(true);
    }
    // The clock is a local object, so it must be taken back before the test returns. The block
    // above ends first, and the sorter is gone by then.
    SetClock(nullptr);
    EXPECT_EQ(clock.Calls.load(), 1);
    EXPECT_EQ(clock.Elsewhere.load(), 0);
}
