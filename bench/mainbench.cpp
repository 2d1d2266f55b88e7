// The main window headless over a table of a million records: opening it up to the first
// paint, one step of the current record (which refreshes the commands), choosing all,
// inverting the chosen list, deleting all chosen records and undoing that, and an Apply of
// the options dialog with the table open.
//
//   mainbench [RECORDS]

#include "benchMainWindow.h"
#include "unMainActions.h"
#include "unOptionsFrm.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Runs the action once on the calling thread. The nanoseconds are divided as a double, so
// 2,500,000 ns gives 2.5 and the short record step keeps its fraction.
double Milliseconds(const std::function<void()>& action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.nsecsElapsed() / 1e6;
}

// Values repeat at different periods: the first field wraps at 99991, the name at 7919, and only
// the last field is unique. Record 1 is "1;name1;open;1", and no heading line is written.
void WriteTable(const QString& fileName, int records)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) std::exit(1);
    QByteArray block;
    for (int i = 0; i < records; ++i) {
        block += QByteArray::number(i % 99991) + ";name" + QByteArray::number(i % 7919) + ";" +
                 (i % 2 ? "open" : "closed") + ";" + QByteArray::number(i) + "\r\n";
        // Flushing past 1 MiB keeps memory small whatever the record count; the rest is written
        // after the loop.
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    TBenchMainWindow window(idCancel);
    const QString fileName = window.Folder().filePath(QStringLiteral("bench.csv"));
    WriteTable(fileName, records);
    {
        TMainForm& form = window.Form();
        const double open = Milliseconds([&] {
            form.OpenTable(fileName);
            // repaint() paints at once, where update() would only queue an event that falls
            // outside the measured time.
            form.repaint();
        });
        TRecords& all = form.Table()->Sources().All();
        constexpr int kSteps = 1000;
        const double step = Milliseconds([&] {
                                // The indexes run from 1 to 1000, so the table needs at least 1001
                                // records for each step to reach a record of its own.
                                for (int i = 0; i < kSteps; ++i) all.SetItemIndex(i + 1);
                            }) / kSteps;
        TMainActions& actions = form.MainActions();
        const TRecords& chosen = form.Table()->Sources().Sources(TTableSources::siChosen);
        const double chooseAll = Milliseconds([&] { actions["a_ChoiceAll"]->trigger(); });
        const int chosenCount = chosen.Count();
        const double invert = Milliseconds([&] { actions["c_Invert"]->trigger(); });
        // Inverting a list of all records leaves none chosen, so they are chosen again, untimed,
        // for the deletion.
        actions["a_ChoiceAll"]->trigger();
        const double deleteAll = Milliseconds([&] { actions["c_DeleteAll"]->trigger(); });
        // Read before the undo, which brings the records back; the last count printed is taken
        // after it.
        const int left = all.Count();
        const double undo = Milliseconds([&] { actions["e_Undo"]->trigger(); });
        TOptionsForm options(form.Actions(), &form);
        const double apply = Milliseconds([&] { options.btApply()->click(); });
        std::printf("%d records: open to first paint %.0f ms; current-record step %.3f ms; choose all %.0f ms; "
                    "invert chosen %.0f ms; delete all chosen %.0f ms; undo %.0f ms; options Apply %.1f ms "
                    "(%d chosen, %d left, %d after the undo)\n",
                    records, open, step, chooseAll, invert, deleteAll, undo, apply, chosenCount, left, all.Count());
    }
    return 0;
}
