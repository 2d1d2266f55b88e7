// Times the undoable record operations of a table of a million records of which every tenth
// (100,000) is chosen: moving and deleting the chosen records, their undo, and changing the
// membership of "Chosen". Each figure is one operation; building the table is not timed.

#include "baFormatSettings.h"
#include "cuUndoRedo.h"
#include "unColumns.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

constexpr int kRecords = 1000000;
constexpr int kChosenEvery = 10;

// Builds the records in a plain loop and fills a local list of the chosen ones alongside, which
// then goes to the table's own list in a single call.
std::unique_ptr<TTable> MakeTable()
{
    SetFormatSettings(TFormatSettings::UnitedStates());
    auto table = std::make_unique<TTable>();
    TTableSources& sources = table->Sources();
    // One column for each of the three values a record gets below.
    sources.Columns().EnsureRealColumns(3);
    TRecords& all = sources.All();
    TRecords chosen(sources.Columns(), &all);
    all.BeginUpdate();
    chosen.BeginUpdate();
    all.SetCapacity(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        // The same pointer goes into both lists, so a chosen record is the very object in the full
        // list and not a copy. Record 1954 holds "1954", "name 0" and "x".
        auto* record = new TRecord(TFieldValues(
            QStringList{QString::number(i), QStringLiteral("name %1").arg(i % 977), QStringLiteral("x")}));
        all.Add(record);
        if (i % kChosenEvery == 0) chosen.Add(record);
    }
    chosen.EndUpdate();
    all.EndUpdate();
    sources.Chosen().AddList(chosen);
    // Leaves the history empty, so that a later Undo meets the step of the measured operation and
    // nothing from the building.
    table->UndoRedo().Clear();
    return table;
}

// Times work on a fresh table after prepare (not timed) has run on it.
void TimeOnFreshTable(benchmark::State& state, const std::function<void(TTable&)>& prepare,
                      const std::function<void(TTable&)>& work)
{
    // The work changes the table, so each iteration needs its own: records deleted in one pass
    // would be missing in the next.
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TTable> table = MakeTable();
        prepare(*table);
        state.ResumeTiming();
        work(*table);
        state.PauseTiming();
        // Freed while the clock is paused, as destroying a million records would otherwise count
        // as part of the work.
        table.reset();
        state.ResumeTiming();
    }
}

// A prepare step that does nothing; an empty std::function would throw when called.
void Nothing(TTable&) {}

void MoveChosenDown(TTable& table)
{
    table.MoveRecords(TTableSources::siAll, true, true, false);
}

void MoveChosenToEnd(TTable& table)
{
    // Differs from MoveChosenDown in the last flag alone.
    table.MoveRecords(TTableSources::siAll, true, true, true);
}

void DeleteChosen(TTable& table)
{
    table.DeleteRecords(table.Sources().Chosen());
}

void Undo(TTable& table)
{
    // Takes back one step, so the prepare function must have made exactly the one to be measured.
    table.UndoRedo().Undo();
}

void BM_MoveChosenDown(benchmark::State& state)
{
    TimeOnFreshTable(state, Nothing, MoveChosenDown);
}

void BM_MoveChosenToEnd(benchmark::State& state)
{
    TimeOnFreshTable(state, Nothing, MoveChosenToEnd);
}

void BM_UndoMoveChosenToEnd(benchmark::State& state)
{
    TimeOnFreshTable(state, MoveChosenToEnd, Undo);
}

void BM_DeleteChosen(benchmark::State& state)
{
    TimeOnFreshTable(state, Nothing, DeleteChosen);
}

void BM_UndoDeleteChosen(benchmark::State& state)
{
    TimeOnFreshTable(state, DeleteChosen, Undo);
}

void BM_InvertChosen(benchmark::State& state)
{
    // No record is named, as the whole list is inverted: 100,000 chosen become 900,000.
    TimeOnFreshTable(state, Nothing, [](TTable& table) { table.ChangeRecordsStatus(rsInvertChosen, nullptr, nullptr); });
}

void BM_ToggleOneChosen(benchmark::State& state)
{
    TimeOnFreshTable(state, Nothing, [](TTable& table) {
        // Record 500,000 is a multiple of kChosenEvery and so starts out chosen; the toggle takes
        // it out of the list.
        table.ChangeRecordsStatus(rsToggleChosen, table.Sources().All()[kRecords / 2], nullptr);
    });
}

} // namespace

// The count is fixed because the library would otherwise repeat until enough timed work adds up,
// and for a quick operation that means building a great many untimed tables.
BENCHMARK(BM_MoveChosenDown)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveChosenToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoMoveChosenToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteChosen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoDeleteChosen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InvertChosen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ToggleOneChosen)->Unit(benchmark::kMillisecond)->Iterations(3);
