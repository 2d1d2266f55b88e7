// Reading and writing a generated element tree of about 50 MB (200,000 elements with
// attributes, as a huge ".gg" or settings file would hold them). Reading must stay linear in
// the size of the file, so it is timed at a quarter, a half and the whole tree: the MB/s
// figures should match.

#include "baStream.h"
#include "cuKnot.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kElements = 200000;
constexpr int kPerGroup = 200;

// Groups of elements, each element with six attributes: plain and quoted text, numbers,
// a colour and a value that needs escaping.
TNodePtr<TKnot> MakeTree(int elements)
{
    auto root = MakeNode<TKnot>("Table");
    root->SetInheritedOptions(koUniqueParams);
    TKnot* group = nullptr;
    for (int i = 0; i < elements; ++i) {
        if (i % kPerGroup == 0) group = root->AddKnot(QStringLiteral("Group"));
        TKnot* item = group->AddKnot(QStringLiteral("Column"));
        item->WriteString(QStringLiteral("Caption"), QStringLiteral("Column number %1 of the table").arg(i));
        item->WriteInteger(QStringLiteral("Width"), 80 + i % 400);
        item->WriteBool(QStringLiteral("Visible"), i % 3 != 0);
        item->WriteColor(QStringLiteral("Color"), 0x102030 * (i % 7));
        item->WriteString(QStringLiteral("Formula"),
                          QStringLiteral("If([Price] > %1; \"expensive & rare\"; \"<cheap>\")\tline\r\nnext").arg(i));
        item->WriteString(QStringLiteral("Path"), QStringLiteral("/home/user/Documents/Tables/pictures/%1.png").arg(i));
    }
    return root;
}

QByteArray Saved(const TKnot& knot)
{
    TMemoryStream stream;
    knot.SaveToStream(stream);
    return stream.Data();
}

void BM_KnotWrite(benchmark::State& state)
{
    const auto tree = MakeTree(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text = Saved(*tree);
        bytes = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["MB"] = double(bytes) / 1e6;
}

void BM_KnotRead(benchmark::State& state)
{
    const QByteArray text = Saved(*MakeTree(int(state.range(0))));
    for (auto _ : state) {
        auto knot = MakeNode<TKnot>();
        TMemoryStream stream(text);
        knot->LoadFromStream(stream);
        benchmark::DoNotOptimize(knot->FirstKnot());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["MB"] = double(text.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_KnotWrite)->Arg(kElements)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_KnotRead)->Arg(kElements / 4)->Arg(kElements / 2)->Arg(kElements)->Unit(benchmark::kMillisecond)->MinTime(5);
