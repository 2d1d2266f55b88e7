// The text tabs of the table properties over a table of a million records, offscreen: the
// report and the calculations as the dialog shows them (computed under the busy cursor and
// put into their memos), a second showing that reuses them, and the recomputation after a
// column was added.
//
//   tableformbench [RECORDS]

#include "cuLocalization.h"
#include "unColumns.h"
#include "unGlobal.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableFrm.h"
#include "unTableInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kReportTab = 2;
constexpr int kCalculationsTab = 3;

// Prices, quantities, dates, signs and words in six columns.
QStringList Values(unsigned i)
{
    return {QStringLiteral("%1.%2").arg(i % 100000).arg(i % 97), QString::number(i % 500),
            QStringLiteral("%1/%2/%3").arg(1 + i % 12).arg(1 + i % 28).arg(1950 + i % 75),
            i % 3 == 0 ? QStringLiteral("+") : i % 3 == 1 ? QStringLiteral("-") : QString(),
            i % 2 ? QStringLiteral("open") : QStringLiteral("closed"), QStringLiteral("AB-%1").arg(i % 9000)};
}

double Milliseconds(const std::function<void()>& action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    Localization().SetLanguage(1033);
    TGlobal global({QStringLiteral("Options=") + dir.filePath(QStringLiteral("bench.settings"))}, dir.path());

    TTable table;
    TTableSources& sources = table.Sources();
    sources.Columns().EnsureRealColumns(6);
    sources.All().BeginUpdate();
    sources.All().SetCapacity(records);
    for (int i = 0; i < records; ++i) sources.All().Add(std::make_unique<TRecord>(TFieldValues(Values(unsigned(i)))));
    sources.All().EndUpdate();

    const double engineOnly = Milliseconds([&] {
        QStringList lines;
        TTableInfo::GetCalculations(table, lines);
    });
    TTableForm form;
    form.Setup(&table);
    form.show();
    const double report = Milliseconds([&] { form.pc1()->setCurrentIndex(kReportTab); });
    const double calculations = Milliseconds([&] { form.pc1()->setCurrentIndex(kCalculationsTab); });
    form.pc1()->setCurrentIndex(0);
    const double again = Milliseconds([&] { form.pc1()->setCurrentIndex(kCalculationsTab); });
    form.pc1()->setCurrentIndex(0);
    form.btAdd()->click();
    const double recomputed = Milliseconds([&] { form.pc1()->setCurrentIndex(kCalculationsTab); });
    std::printf("%d records: the calculations alone %.1f ms\n", records, engineOnly);
    std::printf("%d records: report %.1f ms, calculations %.1f ms, shown again %.3f ms, "
                "after a column was added %.1f ms\n",
                records, report, calculations, again, recomputed);
    return 0;
}
