// Evaluates a virtual column over a million generated records: the work of painting,
// sorting or exporting a table whose column computes its value by a formula.
//   formulabench --benchmark_counters_tabular=true
// The "evaluations" counter is the number of records evaluated per second.

#include "unFormulaCalculator.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

constexpr int kRecords = 1000000;
constexpr int kColumns = 3;

// Sixteen operators and functions over a number, a text and an integer.
const char* const kFormula =
    "If(Val(#1)*1.5 > 100; UpperCase(Trim(#2)); LowerCase(CopyLeft(#2;5)))"
    " + \" \" + Str(Round(Sqrt(Abs(#3)) + #1/2; 2))";

// The values of all records, record after record: a price with a decimal comma or point,
// a padded name, a signed integer.
std::vector<QString> GenerateTable()
{
    std::vector<QString> values;
    values.reserve(size_t(kRecords) * kColumns);
    std::uint64_t state = 88172645463325252ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int r = 0; r < kRecords; ++r) {
        const std::uint64_t a = next();
        const QChar separator = (a & 1) ? u',' : u'.';
        values.push_back(QString::number(a % 200) + separator + QString::number(a / 200 % 100));
        values.push_back(QStringLiteral("  Item %1 of batch %2 ").arg(r).arg(a % 977));
        values.push_back(QString::number(qint64(next() % 2000001) - 1000000));
    }
    return values;
}

const std::vector<QString>& Table()
{
    static const std::vector<QString> table = GenerateTable();
    return table;
}

// One record of the generated table, as the record model serves a formula's links.
class TBenchRecord : public TFoLinkResolver {
public:
    explicit TBenchRecord(const std::vector<QString>& table) : m_table(table) {}
    void Select(int record) { m_first = size_t(record) * kColumns; }
    bool LinkValue(int linkNumber, QString& value) override
    {
        if (linkNumber < 1 || linkNumber > kColumns) return false;
        value = m_table[m_first + size_t(linkNumber - 1)];
        return true;
    }

private:
    const std::vector<QString>& m_table;
    size_t m_first = 0;
};

// Compiles the formula at every iteration and evaluates it over the first records of the
// table; the "evaluations" counter is the records evaluated a second.
void EvaluateOverRecords(benchmark::State& state, const QString& formula, int records)
{
    TBenchRecord record(Table());
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        TFormulaCalculator calculator;
        calculator.SetFormula(formula);
        for (int r = 0; r < records; ++r) {
            record.Select(r);
            benchmark::DoNotOptimize(calculator.Calculate(record));
        }
        evaluations += records;
    }
    state.counters["evaluations"] = benchmark::Counter(double(evaluations), benchmark::Counter::kIsRate);
}

void VirtualColumnOverAMillionRecords(benchmark::State& state)
{
    EvaluateOverRecords(state, QString::fromLatin1(kFormula), kRecords);
}

BENCHMARK(VirtualColumnOverAMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// A long flat formula, a sum of 5,000 numbers read through links, over 10,000 records: a chain
// of operators is read and evaluated in one pass, not one level of nesting per operator.
void SumOfFiveThousandTerms(benchmark::State& state)
{
    QString formula = QStringLiteral("Val(#1)");
    for (int i = 1; i < 5000; ++i) formula += i % 2 ? QStringLiteral("+Val(#3)") : QStringLiteral("+Val(#1)");
    EvaluateOverRecords(state, formula, 10000);
}

BENCHMARK(SumOfFiveThousandTerms)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
