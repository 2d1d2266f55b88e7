// The calculation summary of a table of a million records, as the table properties dialog
// computes it when it opens: every column of "All" and of a "Chosen" list of 100,000
// records, each value classified as empty, sign, number, date or other text.
//   tableinfobench
// The "values" counter is the number of values classified per second.

#include "baFormatSettings.h"
#include "unColumns.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableInfo.h"

#include <QStringList>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

namespace {

constexpr int kRecords = 1000000;
constexpr int kChosen = 100000;
constexpr int kColumns = 8;

// Column contents: 0 a price with a decimal point, 1 an amount with a decimal comma, 2 a
// quantity, 3 a date, 4 "+", "-" or empty, 5 a word, 6 mostly empty, 7 a code.
class TValueGenerator {
public:
    QStringList Next()
    {
        const std::uint64_t a = m_random();
        return {QStringLiteral("%1.%2").arg(a % 100000).arg(a / 100000 % 100),
                QStringLiteral("-%1,%2").arg(a / 7 % 5000).arg(a / 11 % 10),
                QString::number(a / 13 % 500),
                QStringLiteral("%1/%2/%3").arg(1 + a / 17 % 12).arg(1 + a / 19 % 28).arg(1950 + a / 23 % 75),
                a / 29 % 3 == 0 ? QStringLiteral("+") : a / 29 % 3 == 1 ? QStringLiteral("-") : QString(),
                a / 31 % 2 ? QStringLiteral("open") : QStringLiteral("closed"),
                a / 37 % 10 ? QString() : QStringLiteral("note"),
                QStringLiteral("AB-%1").arg(a / 41 % 9000)};
    }

private:
    std::mt19937_64 m_random{20240611}; // fixed seed: every run classifies the same values
};

std::unique_ptr<TTable> MakeTable()
{
    SetFormatSettings(TFormatSettings::UnitedStates());
    auto table = std::make_unique<TTable>();
    TTableSources& sources = table->Sources();
    sources.Columns().EnsureRealColumns(kColumns);
    TValueGenerator generator;
    sources.All().BeginUpdate();
    sources.All().SetCapacity(kRecords);
    for (int i = 0; i < kRecords; ++i) sources.All().Add(std::make_unique<TRecord>(TFieldValues(generator.Next())));
    sources.All().EndUpdate();
    sources.Chosen().BeginUpdate();
    for (int i = 0; i < kChosen; ++i) sources.Chosen().Add(sources.All()[i * (kRecords / kChosen)]);
    sources.Chosen().EndUpdate();
    return table;
}

void CalculationsOfAMillionRecords(benchmark::State& state)
{
    static const std::unique_ptr<TTable> table = MakeTable();
    for (auto _ : state) {
        QStringList lines;
        TTableInfo::GetCalculations(*table, lines);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["values"] = benchmark::Counter(double(state.iterations()) * (kRecords + kChosen) * kColumns,
                                                  benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(CalculationsOfAMillionRecords)->Unit(benchmark::kMillisecond);
