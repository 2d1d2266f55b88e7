#include "unConditions.h"

#include "baClock.h"
#include "cuProgress.h"
#include "unBusRecorder.h"
#include "unColumns.h"
#include "unFileMask.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unThreadTeam.h"

#include "threadstartlimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

// "All" over the columns Name, City, Note, a hidden Secret and a virtual column that prefixes
// the name with "v:"; searches filter a copy of it.
struct SearchTest : testing::Test {
    TColumns columns;
    TRecords all{columns};
    TRecords list{columns, &all};

    SearchTest()
    {
        columns.EnsureRealColumns(4);
        columns[3]->SetVisible(false);
        columns.AddNew(true)->Properties().Formula()->SetValue(QStringLiteral("\"v:\"+#1"));
    }

    TRecord* Add(const QStringList& values)
    {
        auto record = std::make_unique<TRecord>(TFieldValues(values));
        TRecord* result = record.get();
        all.Add(std::move(record));
        return result;
    }
    void AddPeople()
    {
        Add({"Anna", "Berlin", "12", "owl"});
        Add({"Bob", "Paris", "7", ""});
        Add({"carl", "berlin", "x1", ""});
        Add({"Dora", "Rome", "", "fox"});
    }
    // The names left after the search filtered a copy of "All".
    QString Found(const TSearch& search)
    {
        list.Assign(all);
        search.Filter(list);
        QStringList names;
        for (const TRecord* record : list) names.append(record->Values().Value(0));
        return names.join(u' ');
    }
};

struct TConditionRow {
    int Column;
    TConditionKind Kind;
    int Number;
    const char* Text;
};

std::unique_ptr<TExtendedSearch> MakeExtended(TRecords& records, bool any, bool ignoreCase,
                                              const std::vector<TConditionRow>& rows)
{
    auto search = std::make_unique<TExtendedSearch>(records);
    search->SetAnyCondition(any);
    search->SetIgnoreCase(ignoreCase);
    for (const TConditionRow& row : rows)
        search->AddCondition(std::make_unique<TCondition>(records.Columns()[row.Column], row.Kind, row.Number,
                                                          QString::fromUtf8(row.Text)));
    return search;
}

} // namespace

TEST_F(SearchTest, QuickSearchLooksInEveryColumnIgnoringCase)
{
    AddPeople();
    const struct {
        const char* Text;
        const char* Found;
    } cases[] = {
        {"BERLIN", "Anna carl"},
        {"o", "Anna Bob Dora"},  // "owl" in the hidden column
        {"", "Anna Bob carl Dora"},
        {"fox", "Dora"},   // the hidden column
        {"v:ca", "carl"},  // the virtual column
        {"zz", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Found(TFastSearch(all, QString::fromUtf8(c.Text))), QString(c.Found)) << c.Text;
}

TEST_F(SearchTest, QuickSearchHasOneContainConditionPerColumn)
{
    const TFastSearch search(all, QStringLiteral("Ab"));
    ASSERT_EQ(search.Conditions().size(), size_t(columns.Count()));
    for (int i = 0; i < columns.Count(); ++i) {
        const TCondition& condition = *search.Conditions()[size_t(i)];
        EXPECT_EQ(condition.Column(), columns[i]);
        EXPECT_EQ(condition.Kind(), ckContain);
        EXPECT_EQ(condition.Number(), 0);
        EXPECT_EQ(condition.Text(), QStringLiteral("Ab"));
    }
    EXPECT_TRUE(search.AnyCondition());
    EXPECT_TRUE(search.IgnoreCase());
    EXPECT_EQ(search.CollectMode(), cmReplace);
    EXPECT_EQ(&search.Records(), &all);
}

TEST_F(SearchTest, NormalSearchNeedsEveryFilledValue)
{
    AddPeople();
    const struct {
        QStringList Values;
        size_t Conditions;
        const char* Found;
    } cases[] = {
        {{"", "berlin", "", ""}, 1, "Anna carl"},
        {{"A", "BERLIN", "", ""}, 2, "Anna carl"},
        {{"ann", "berlin", "", ""}, 2, "Anna"},
        {{"", "", "", "", ""}, 0, "Anna Bob carl Dora"},
        {{"o"}, 1, "Bob Dora"},  // fewer values than columns
        {{"", "", "", "o"}, 1, "Anna Dora"},
        {{"", "", "", "", "v:b"}, 1, "Bob"},
    };
    for (const auto& c : cases) {
        const TUsualSearch search(all, c.Values);
        EXPECT_EQ(search.Values(), c.Values);
        EXPECT_EQ(search.Conditions().size(), c.Conditions) << c.Values.join(u',').toStdString();
        EXPECT_FALSE(search.AnyCondition());
        EXPECT_TRUE(search.IgnoreCase());
        EXPECT_EQ(Found(search), QString(c.Found)) << c.Values.join(u',').toStdString();
    }
}

TEST_F(SearchTest, AdvancedSearchCombinesConditions)
{
    AddPeople();
    const struct {
        bool Any;
        bool IgnoreCase;
        std::vector<TConditionRow> Rows;
        const char* Found;
    } cases[] = {
        {true, true, {{2, ckNotContain, 0, "x"}}, "Anna Bob Dora"},
        {true, true, {}, "Anna Bob carl Dora"},
        {false, false, {}, "Anna Bob carl Dora"},
        {false, false, {{1, ckEqual, 0, "berlin"}}, "carl"},
        {false, true, {{1, ckEqual, 0, "berlin"}}, "Anna carl"},
        {false, true, {{1, ckEqual, 0, "berlin"}, {2, ckLongerThan, 1, ""}}, "Anna carl"},
        {false, true, {{1, ckEqual, 0, "berlin"}, {2, ckBeginWith, 0, "X"}}, "carl"},
        {true, false, {{0, ckEndWith, 0, "a"}, {2, ckShorterThan, 1, ""}}, "Anna Dora"},
        {false, false, {{2, ckGreaterOrEqual, 0, "8"}}, "Anna carl"},  // numbers before texts
        {false, false, {{2, ckLessOrEqual, 0, "8"}}, "Bob Dora"},
        {false, false, {{0, ckMatchMask, 0, "?o*"}}, "Bob Dora"},
        {false, false, {{2, ckSameLength, 0, ""}}, "Dora"},
        {true, true, {{3, ckNotEqual, 0, ""}, {4, ckEqual, 0, "V:BOB"}}, "Anna Bob Dora"},
    };
    for (const auto& c : cases) {
        const auto search = MakeExtended(all, c.Any, c.IgnoreCase, c.Rows);
        EXPECT_EQ(Found(*search), QString(c.Found)) << "case " << (&c - cases);
    }
}

// The filter tests each value with a matcher that reads the values without a string each
// and upper-cases the pattern once; its answers must be those of MatchCondition for every
// kind, including the characters whose upper case lies outside Latin-1 or takes more than
// one character, values stored as Latin-1 or as UTF-16, and virtual columns.
TEST_F(SearchTest, MatchersAnswerAsMatchCondition)
{
    const QStringList values = {"", "abc", "ABC", "straße", "STRASSE", "ÿ", "Ÿ", "µ", "Μ", "12", "12.0",
                                "9", "1/2/2020", "10:30", "Ärger", "ärger", "x*y", "😀a", "İ", "ı", "ab"};
    const QStringList patterns = {"", "a", "ABC", "ß", "ÿ", "Ÿ", "µ", "10", "1/3/2020", "*r*", "[", "ä", "😀", "i", "ab*"};
    for (const QString& value : values) {
        Add({value, "latin"});
        Add({value, "€"});  // the whole record in UTF-16
    }
    auto outcome = [](const std::function<bool()>& test) {
        try {
            return test() ? 1 : 0;
        } catch (const EMaskError&) {
            return 2;
        }
    };
    for (TColumn* column : {columns[0], columns[4]}) {
        for (int kind = ckContain; kind <= ckShorterThan; ++kind) {
            for (const QString& pattern : patterns) {
                for (const bool ignoreCase : {false, true}) {
                    const TCondition condition(column, TConditionKind(kind), 3, pattern);
                    TConditionMatcher matcher = condition.Matcher(ignoreCase);
                    for (const TRecord* record : all) {
                        EXPECT_EQ(outcome([&] { return matcher.Matches(*record); }),
                                  outcome([&] { return condition.Matches(*record, ignoreCase); }))
                            << "kind " << kind << " pattern " << pattern.toStdString() << " value "
                            << record->GetField(*column).toStdString() << " ignoreCase " << ignoreCase;
                    }
                }
            }
        }
    }
}

// The filter answers record by record as Matches does, for random conditions. (Without any
// condition the filter keeps every record, even where Matches with AnyCondition says false.)
TEST_F(SearchTest, FilterKeepsWhatMatchesAccepts)
{
    std::mt19937 random(7);
    const QStringList words = {"", "a", "B", "ab", "Ba", "abc", "10", "9", "é", "É"};
    auto pick = [&](const QStringList& from) { return from[int(random() % from.size())]; };
    for (int i = 0; i < 40; ++i) Add({pick(words), pick(words), pick(words), pick(words)});
    for (int round = 0; round < 200; ++round) {
        TExtendedSearch search(all);
        search.SetAnyCondition(random() % 2);
        search.SetIgnoreCase(random() % 2);
        for (int n = 1 + int(random() % 3); n > 0; --n)
            search.AddCondition(std::make_unique<TCondition>(columns[int(random() % 5)],
                                                             TConditionKind(random() % (ckShorterThan + 1)),
                                                             int(random() % 3), pick(words)));
        std::vector<const TRecord*> expected;
        for (const TRecord* record : all)
            if (search.Matches(*record)) expected.push_back(record);
        list.Assign(all);
        search.Filter(list);
        EXPECT_EQ(std::vector<const TRecord*>(list.begin(), list.end()), expected) << "round " << round;
    }
}

TEST_F(SearchTest, HighlightTakesTheFirstConditionOfTheCell)
{
    const TRecord* record = Add({"Banana", "Anna", "", ""});
    const auto search = MakeExtended(all, true, true,
                                     {{0, ckNotContain, 0, "q"}, {0, ckContain, 0, "NA"}, {0, ckEndWith, 0, "a"},
                                      {1, ckEqual, 0, "anna"}});
    const TMatchRange untouched{7, 9};
    const struct {
        int Column;
        bool Found;
        TMatchRange Range;
    } cases[] = {
        {0, true, {3, 4}},     // the kind without ranges gives none, so "NA" comes first
        {1, true, {1, 4}},
        {2, false, {7, 9}},    // no condition on the column: the range stays
    };
    for (const auto& c : cases) {
        TMatchRange range = untouched;
        EXPECT_EQ(search->Highlight(*columns[c.Column], *record, range), c.Found) << c.Column;
        EXPECT_EQ(range.First, c.Range.First) << c.Column;
        EXPECT_EQ(range.Last, c.Range.Last) << c.Column;
    }
    TMatchRange range = untouched;
    const auto missing = MakeExtended(all, true, true, {{0, ckContain, 0, "zz"}});
    EXPECT_FALSE(missing->Highlight(*columns[0], *record, range));
    EXPECT_EQ(range.First, 0); // the condition's column was searched: the range is cleared

    TSearchEquals equals(all);
    equals.SetColumns({columns[0]});
    range = untouched;
    EXPECT_FALSE(equals.Highlight(*columns[0], *record, range));
    EXPECT_EQ(range.First, 7);
}

TEST_F(SearchTest, FilterChangesTheListOnceOrNotAtAll)
{
    AddPeople();
    TBusRecorder bus;
    bus.Watch(&list, QStringLiteral("L"));
    list.Assign(all);
    bus.Take();
    TFastSearch(all, QStringLiteral("a")).Filter(list);
    EXPECT_EQ(bus.Take(), QString());
    EXPECT_EQ(list.Count(), 4);
    TFastSearch(all, QStringLiteral("berlin")).Filter(list);
    EXPECT_EQ(bus.Take(), QStringLiteral("L:67 L:50 L:68"));
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(SearchTest, ErrorLeavesTheListAndEndsTheProgress)
{
    AddPeople();
    const auto search = MakeExtended(all, false, false, {{0, ckMatchMask, 0, "[a"}});
    list.Assign(all);
    EXPECT_THROW(search->Filter(list), EMaskError);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_NO_THROW(TProgress::Start(QString())); // no progress was left running
    TProgress::Finish();

    list.Clear();
    EXPECT_NO_THROW(search->Filter(list)); // no record, no test of the mask
}

namespace {

// Every reading of the time is 60 ms later than the one before.
class TRunningClock : public TClock {
public:
    qint64 TickMs() const override { return m_ms += 60; }
    QDateTime Now() const override { return {}; }

private:
    mutable qint64 m_ms = 0;
};

class TWindowCounter : public TProgressWindowFactory {
public:
    int shown = 0;
    std::unique_ptr<TProgressWindow> ShowProgressWindow(const QString&) override
    {
        ++shown;
        return std::make_unique<TWindow>();
    }

private:
    struct TWindow : TProgressWindow {
        void SetText(const QString&) override {}
        void SetBar(int, int) override {}
        void ProcessMessages() override {}
    };
};

} // namespace

// A long filter shows the progress window only while the option asks for steps.
TEST_F(SearchTest, ProgressStepsOnlyWithTheOption)
{
    for (int i = 0; i < 100; ++i) Add({QString::number(i), "", "", ""});
    TRunningClock clock;
    TWindowCounter windows;
    SetClock(&clock);
    SetProgressWindowFactory(&windows);
    TSearchEquals equals(all);
    equals.SetColumns({columns[1]});
    for (const bool show : {false, true}) {
        Options().Other().ShowProgress().SetValue(show);
        windows.shown = 0;
        Found(TFastSearch(all, QStringLiteral("1")));
        Found(equals);
        EXPECT_EQ(windows.shown, show ? 2 : 0);
    }
    Options().Other().ShowProgress().ResetToDefault();
    SetProgressWindowFactory(nullptr);
    SetClock(nullptr);
}

// ---- Repeating records ----

namespace {

// The repeating-records filter done the plain way: every record compared with the records
// before it and, with OriginalsToo, with those after it that are still there, from the last
// record to the first.
void DeletePairwise(const TSearchEquals& search, TRecords& records)
{
    for (int n = records.Count() - 1; n >= 0; --n) {
        bool keep = false;
        for (int m = 0; m < records.Count() && !keep; ++m)
            if (m < n || (search.OriginalsToo() && m > n)) keep = search.Matches(*records[n], *records[m]);
        if (!keep) records.Delete(n);
    }
}

} // namespace

TEST_F(SearchTest, RepeatingRecordsByCases)
{
    // Column 0 names the records r0, r1, ...; the values stand in columns 1 and 2.
    const struct {
        std::vector<std::pair<const char*, const char*>> Values;
        std::vector<int> Columns;
        bool AnyField;
        bool IgnoreCase;
        bool IgnoreEmpty;
        const char* Recurrences;
        const char* WithOriginals;
    } cases[] = {
        {{{"a", ""}, {"b", ""}, {"a", ""}, {"a", ""}}, {1}, false, false, true, "r2 r3", "r0 r2 r3"},
        {{{"", ""}, {"", ""}, {"a", ""}, {"a", ""}}, {1}, false, false, true, "r3", "r2 r3"},
        {{{"", ""}, {"", ""}, {"a", ""}, {"a", ""}}, {1}, false, false, false, "r1 r3", "r0 r1 r2 r3"},
        {{{"a", ""}, {"A", ""}}, {1}, false, false, true, "", ""},
        {{{"a", ""}, {"A", ""}}, {1}, false, true, true, "r1", "r0 r1"},
        {{{"é", ""}, {"É", ""}}, {1}, false, true, true, "", ""},  // only a-z fold
        {{{"a", "1"}, {"a", "2"}, {"b", "1"}, {"a", "1"}}, {1, 2}, false, false, true, "r3", "r0 r3"},
        {{{"a", "1"}, {"a", "2"}, {"b", "1"}, {"a", "1"}}, {1, 2}, true, false, true, "r1 r2 r3", "r0 r1 r2 r3"},
        {{{"a", ""}, {"a", ""}, {"b", ""}}, {1, 2}, false, false, true, "", ""},  // an empty key column
        {{{"a", ""}, {"b", ""}, {"c", ""}}, {}, false, false, true, "r1 r2", "r0 r1 r2"},
        {{{"a", ""}, {"a", ""}}, {}, true, false, true, "", ""},
    };
    for (const auto& c : cases) {
        all.FreeRecords();
        for (size_t i = 0; i < c.Values.size(); ++i)
            Add({QStringLiteral("r%1").arg(i), QString::fromUtf8(c.Values[i].first),
                 QString::fromUtf8(c.Values[i].second), ""});
        TSearchEquals search(all);
        EXPECT_TRUE(search.IgnoreEmpty());
        std::vector<TColumn*> compared;
        for (const int column : c.Columns) compared.push_back(columns[column]);
        search.SetColumns(compared);
        search.SetAnyField(c.AnyField);
        search.SetIgnoreCase(c.IgnoreCase);
        search.SetIgnoreEmpty(c.IgnoreEmpty);
        EXPECT_EQ(Found(search), QString(c.Recurrences)) << "case " << (&c - cases);
        search.SetOriginalsToo(true);
        EXPECT_EQ(Found(search), QString(c.WithOriginals)) << "case " << (&c - cases);
    }
}

// The grouping by hashes gives what comparing every record with every other gives, as the
// records are deleted from the end: on small random lists, with a record standing more than
// once in a list, for every setting and random column choices.
TEST_F(SearchTest, RepeatingRecordsAsThePairwiseComparison)
{
    std::mt19937 random(11);
    const QStringList words = {"", "a", "A", "b", "ab", "aB", "é", "É"};
    auto word = [&] { return words[int(random() % words.size())]; };
    for (int i = 0; i < 14; ++i) Add({word(), word(), word(), word()});

    TRecords reference(columns, &all);
    for (int round = 0; round < 300; ++round) {
        list.Clear();
        for (int n = int(random() % 16); n > 0; --n) list.Add(all[int(random() % all.Count())]);
        reference.Assign(list);
        TSearchEquals search(all);
        std::vector<TColumn*> compared;
        for (int n = int(random() % 4); n > 0; --n) compared.push_back(columns[int(random() % 5)]);
        search.SetColumns(compared);
        search.SetAnyField(random() % 2);
        search.SetIgnoreCase(random() % 2);
        search.SetIgnoreEmpty(random() % 2);
        search.SetOriginalsToo(random() % 2);
        search.Filter(list);
        DeletePairwise(search, reference);
        EXPECT_EQ(std::vector<TRecord*>(list.begin(), list.end()),
                  std::vector<TRecord*>(reference.begin(), reference.end()))
            << "round " << round;
    }
}

// A list long enough for the hash table to grow several times and for the records to go
// through it in many batches.
TEST_F(SearchTest, RepeatingRecordsInALongList)
{
    std::mt19937 random(5);
    for (int i = 0; i < 700; ++i)
        Add({QString::number(random() % 3000), QString::number(random() % 3000), i % 7 ? "a" : "", ""});
    TRecords reference(columns, &all);
    for (const bool anyField : {false, true}) {
        for (const bool originalsToo : {false, true}) {
            TSearchEquals search(all);
            search.SetColumns({columns[0], columns[1], columns[2]});
            search.SetAnyField(anyField);
            search.SetOriginalsToo(originalsToo);
            list.Assign(all);
            reference.Assign(all);
            search.Filter(list);
            DeletePairwise(search, reference);
            EXPECT_EQ(std::vector<TRecord*>(list.begin(), list.end()),
                      std::vector<TRecord*>(reference.begin(), reference.end()))
                << anyField << originalsToo;
        }
    }
}

// The quick search scans the stored values; the same conditions in a search of their own are
// tested one column at a time. Both must keep the same records, in tables of one byte a
// character and wider, with the computed column first or last.
namespace {

// Records of up to five values made of words in several scripts and letter cases.
void AddRandomRecords(TRecords& all, int count)
{
    const QStringList words{"Anna", "BERLIN", "stra\u00DFe", "\u00FFves", "\u0178VES", "\u00B5m", "\u039Cm",
                            "\u0416\u0443\u043A", "\u0436\u0443\u043a", "\u6771\u4EAC", "\U0001F600", "", "x1", "a b"};
    std::mt19937 random(99);
    all.BeginUpdate();
    for (int i = 0; i < count; ++i) {
        QStringList values;
        for (int k = int(random() % 6); k > 0; --k) {
            QString value;
            for (int n = int(random() % 3); n >= 0; --n) value += words[int(random() % words.size())];
            values.append(value);
        }
        all.Add(std::make_unique<TRecord>(TFieldValues(values)));
    }
    all.EndUpdate();
}

// The quick search over source (all, or a list of its records) keeps what a search of its
// conditions keeps, for each text.
void ExpectQuickSearchAsConditions(TRecords& all, const QStringList& texts, const TRecords* source = nullptr)
{
    if (!source) source = &all;
    for (const QString& text : texts) {
        TExtendedSearch plain(all);
        for (TColumn* column : all.Columns()) plain.AddCondition(std::make_unique<TCondition>(column, ckContain, 0, text));
        plain.SetAnyCondition(true);
        plain.SetIgnoreCase(true);
        TRecords expected(all.Columns(), &all);
        expected.Assign(*source);
        plain.Filter(expected);
        TRecords list(all.Columns(), &all);
        list.Assign(*source);
        TFastSearch(all, text).Filter(list);
        EXPECT_TRUE(std::equal(list.begin(), list.end(), expected.begin(), expected.end()))
            << text.toStdString() << " found " << list.Count() << " of " << expected.Count();
    }
}

} // namespace

TEST_F(SearchTest, QuickSearchFindsWhatItsConditionsFind)
{
    AddRandomRecords(all, 400);
    const QStringList texts{"a",   "ANNA",  "nna",   "v:",     "V:AN", "\u00FF", "\u0178ves", "\u00B5", "\u039C",
                            "STRASSE", "stra\u00DF", "\u0416\u0423", "\u4EAC", "\U0001F600", "1", "a b", "zzz", "erlinst"};
    ExpectQuickSearchAsConditions(all, texts);
    columns[4]->SetIndex(0); // the computed column first
    ExpectQuickSearchAsConditions(all, texts);
}

// A long list of stored values only is searched on every core, in pieces of the list when it
// goes through memory forward, else in the order of the records' places; the result keeps the
// order of the list either way.
TEST(QuickSearch, OnEveryCoreFindsWhatItsConditionsFind)
{
    TColumns columns;
    columns.EnsureRealColumns(5);
    TRecords all(columns);
    AddRandomRecords(all, 36000);
    std::vector<TRecord*> byAddress(all.begin(), all.end());
    std::sort(byAddress.begin(), byAddress.end(), std::less<TRecord*>());
    std::vector<TRecord*> shuffled(byAddress);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    const auto listOf = [&](const std::vector<TRecord*>& records, size_t leftOut) {
        auto list = std::make_unique<TRecords>(columns, &all);
        list->BeginUpdate();
        for (size_t i = 0; i < records.size(); ++i)
            if (leftOut == 0 || i % leftOut != 0) list->Add(records[i]);
        list->EndUpdate();
        return list;
    };
    auto sorted = std::make_unique<TRecords>(columns, &all);
    sorted->Assign(all);
    sorted->SortByColumn(columns[1], false);
    struct TCase {
        const char* Name;
        std::unique_ptr<TRecords> List;
    } cases[] = {
        {"in the order of their addresses", listOf(byAddress, 0)},
        {"shuffled", listOf(shuffled, 0)},
        {"shuffled, a third left out", listOf(shuffled, 3)},
        {"sorted by a column", std::move(sorted)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectQuickSearchAsConditions(all, {"a", "\u0178ves", "\u0416\u0423", "\U0001F600", "zzz"}, c.List.get());
    }
    // With the team kept for searches out on loan, the search starts one of its own, and gets
    // fewer threads than it asks for, or none.
    const TLentTeam held(UsableCores());
    for (const int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        const TThreadStartLimit limit(allowed);
        ExpectQuickSearchAsConditions(all, {"a", "\u0416\u0423"}, cases[1].List.get());
    }
}
