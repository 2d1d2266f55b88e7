// Runs the searches over a generated table of a million records of ten short values: the
// quick search for a word over all columns, condition searches on one column, the
// repeating-records search and the type-ahead search through the whole list. Each filter
// runs on a fresh copy of "All", as the search manager runs it; making the copy is not timed.
//   searchbench --benchmark_counters_tabular=true
// The "found" counter is the number of records the search kept.

#include "baFormatSettings.h"
#include "unBlindSearch.h"
#include "unColumns.h"
#include "unConditions.h"
#include "unRecords.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>

namespace {

constexpr int kRecords = 1000000;
constexpr int kColumns = 10;

// Column contents: 0 a surname, 1 a city, 2 a price, 3 a date, 4 a status word, 5 a code,
// 6 a quantity, 7 a first name, 8 a colour, 9 a note of two words.
const std::array<const char*, 12> kSurnames = {"Smith", "Jones", "Müller", "García", "Rossi", "Novak",
                                               "Dubois", "Kowalski", "Silva", "Larsen", "Brown", "Ito"};
const std::array<const char*, 8> kCities = {"Berlin", "Paris", "Rome", "Madrid", "Oslo", "Lisbon", "Prague", "Vienna"};
const std::array<const char*, 5> kStatus = {"open", "closed", "pending", "draft", "final"};
const std::array<const char*, 10> kFirstNames = {"Anna", "Ben", "Clara", "David", "Eva",
                                                 "Felix", "Greta", "Hugo", "Ines", "Jonas"};
const std::array<const char*, 7> kColours = {"red", "green", "blue", "yellow", "black", "white", "grey"};
const std::array<const char*, 9> kNoteWords = {"call", "back", "urgent", "invoice", "sent",
                                               "paid", "visit", "later", "café"};

class TTableGenerator {
public:
    std::unique_ptr<TRecord> Next()
    {
        m_builder.Clear();
        Word(kSurnames);
        Word(kCities);
        Text(QString::number(Below(100000)) + u'.' + QString::number(10 + Below(90)));
        Text(QStringLiteral("%1/%2/%3").arg(1 + Below(12)).arg(1 + Below(28)).arg(1950 + Below(75)));
        Word(kStatus);
        Text(QStringLiteral("%1%2-%3").arg(QChar(u'A' + Below(26))).arg(QChar(u'A' + Below(26))).arg(1000 + Below(9000)));
        Text(QString::number(Below(500)));
        Word(kFirstNames);
        Word(kColours);
        Text(QString::fromUtf8(kNoteWords[Below(kNoteWords.size())]) + u' '
             + QString::fromUtf8(kNoteWords[Below(kNoteWords.size())]));
        return std::make_unique<TRecord>(m_builder.Build());
    }

private:
    std::uint64_t Random()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    int Below(size_t n) { return int(Random() % n); }
    void Text(const QString& text)
    {
        m_builder.Append(text);
        m_builder.EndValue();
    }
    template <size_t N>
    void Word(const std::array<const char*, N>& words)
    {
        Text(QString::fromUtf8(words[size_t(Below(N))]));
    }

    TFieldValuesBuilder m_builder;
    std::uint64_t m_state = 0x2545F4914F6CDD1DULL;
};

struct TBenchTable {
    TColumns Columns;
    TRecords All{Columns};

    TBenchTable()
    {
        SetFormatSettings(TFormatSettings::UnitedStates());
        Columns.EnsureRealColumns(kColumns);
        TTableGenerator generator;
        All.BeginUpdate();
        All.SetCapacity(kRecords);
        for (int i = 0; i < kRecords; ++i) All.Add(generator.Next());
        All.EndUpdate();
    }
};

TBenchTable& Table()
{
    static TBenchTable table;
    return table;
}

// Filters a fresh copy of "All" by the search on every iteration.
void RunFilter(benchmark::State& state, const TSearch& search)
{
    TBenchTable& table = Table();
    TRecords found(table.Columns, &table.All);
    for (auto _ : state) {
        state.PauseTiming();
        found.Assign(table.All);
        state.ResumeTiming();
        search.Filter(found);
    }
    state.counters["found"] = found.Count();
}

void QuickSearchForAWord(benchmark::State& state)
{
    RunFilter(state, TFastSearch(Table().All, QStringLiteral("GREEN")));
}

void QuickSearchForARareText(benchmark::State& state)
{
    RunFilter(state, TFastSearch(Table().All, QStringLiteral("Kowalski zz")));
}

std::unique_ptr<TExtendedSearch> OneCondition(int column, TConditionKind kind, const QString& text)
{
    TRecords& all = Table().All;
    auto search = std::make_unique<TExtendedSearch>(all);
    search->SetIgnoreCase(true);
    search->AddCondition(std::make_unique<TCondition>(all.Columns()[column], kind, 0, text));
    return search;
}

void ConditionContainOnOneColumn(benchmark::State& state)
{
    RunFilter(state, *OneCondition(9, ckContain, QStringLiteral("CAFÉ")));
}

void ConditionGreaterOrEqualOnPrices(benchmark::State& state)
{
    RunFilter(state, *OneCondition(2, ckGreaterOrEqual, QStringLiteral("50000")));
}

void ConditionMaskOnCodes(benchmark::State& state)
{
    RunFilter(state, *OneCondition(5, ckMatchMask, QStringLiteral("A?-1*")));
}

// Repeating records by the first n of the columns surname, price, code and first name, n the
// benchmark's argument.
void RepeatingRecords(benchmark::State& state, bool anyField, bool originalsToo)
{
    TSearchEquals search(Table().All);
    std::vector<TColumn*> compared;
    for (const int column : {0, 2, 5, 7})
        if (compared.size() < size_t(state.range(0))) compared.push_back(Table().Columns[column]);
    search.SetColumns(compared);
    search.SetAnyField(anyField);
    search.SetOriginalsToo(originalsToo);
    search.SetIgnoreCase(true);
    RunFilter(state, search);
}

void RepeatingRecordsAllColumns(benchmark::State& state)
{
    RepeatingRecords(state, false, true);
}

void RepeatingRecordsAnyColumn(benchmark::State& state)
{
    RepeatingRecords(state, true, false);
}

// The type-ahead search from the first record for a text no record holds: the whole list.
void TypeAheadThroughTheWholeList(benchmark::State& state)
{
    TRecords& all = Table().All;
    for (auto _ : state) {
        all.SetItemIndex(0);
        benchmark::DoNotOptimize(TBlindSearch::Find(QStringLiteral("nowhere"), all, true, true, 1));
    }
}

} // namespace

BENCHMARK(QuickSearchForAWord)->Unit(benchmark::kMillisecond);
BENCHMARK(QuickSearchForARareText)->Unit(benchmark::kMillisecond);
BENCHMARK(ConditionContainOnOneColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(ConditionGreaterOrEqualOnPrices)->Unit(benchmark::kMillisecond);
BENCHMARK(ConditionMaskOnCodes)->Unit(benchmark::kMillisecond);
BENCHMARK(RepeatingRecordsAllColumns)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(RepeatingRecordsAnyColumn)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeAheadThroughTheWholeList)->Unit(benchmark::kMillisecond);
