// Times the automated tasks wizard over a million generated records on one core, offscreen:
// leaving the first choice (the preview list takes the chosen list's records), showing the
// interval page with its grid, and then, as typing does, changing the interval and
// repainting the grid's list; last the preview page.
//
//   tasksformbench [COUNT]      (default: 1000000)

#include "baNumEdit.h"
#include "baTreeViewEx.h"
#include "baWizards.h"
#include "unColumns.h"
#include "unFlipList.h"
#include "unGlobal.h"
#include "unGrid.h"
#include "unOperationsFrm.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableBaseCtrls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Returns the time since the timer was last started or restarted and restarts it, so successive
// calls cut the run into adjoining laps: whatever runs between two calls counts in the second.
double Milliseconds(QElapsedTimer& timer)
{
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, because Qt chooses its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // Declared before the objects that use its path, so it is destroyed, and the folder removed,
    // after them.
    const QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", QDir(folder.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    TGlobal global({QStringLiteral("Options=") + QDir(folder.path()).filePath(QStringLiteral("bench.settings"))},
                   folder.path());
    TTable table;
    TColumns& columns = table.Sources().Columns();
    columns.AddNew(false)->SetCaption(QStringLiteral("Name"));
    columns.AddNew(false)->SetCaption(QStringLiteral("Town"));
    // Names are unique while towns repeat after 977 records: record 977 is "name 977" in "town 0".
    for (int i = 0; i < count; ++i)
        table.Sources().All().Add(std::make_unique<TRecord>(
            TFieldValues(QStringList{QStringLiteral("name %1").arg(i), QStringLiteral("town %1").arg(i % 977)})));

    TOperationsForm form;
    form.Setup(table);
    form.show();
    QApplication::processEvents();
    if (form.Wizard().CurrentPage()->objectName() == QStringLiteral("wp1")) form.Wizard().Next();
    auto* kinds = form.findChild<TTreeViewEx*>(QStringLiteral("tvOperation"));
    // Chosen before the timer starts, so the first lap holds only the page change.
    kinds->SetSelected(kinds->topLevelItem(atUpperCase));

    QElapsedTimer timer;
    timer.start();
    form.Wizard().Next();
    const double chooseMs = Milliseconds(timer);
    auto* target = form.findChild<TColumnsView*>(QStringLiteral("tv2"));
    target->SetSelected(target->topLevelItem(0));
    form.Wizard().Next();
    // Handles the pending paint events now, so that the page's painting falls into this lap and
    // not into the first typing step.
    QApplication::processEvents();
    const double intervalPageMs = Milliseconds(timer);

    auto* begin = form.findChild<TIntegerEdit*>(QStringLiteral("ve2"));
    TFlipList* list = form.IntervalGrid()->Lists(0);
    double slowest = 0;
    double total = 0;
    const int steps = 20;
    for (int step = 1; step <= steps; ++step) {
        // The values run 1, 2, 3, 4, 0 and start again, so each step differs from the one before
        // and the interval really changes.
        begin->SetValue(step % 5);
        // repaint() paints before it returns, whereas update() would leave the painting to a later
        // event loop pass, outside this lap.
        list->repaint();
        const double ms = Milliseconds(timer);
        slowest = std::max(slowest, ms);
        total += ms;
    }
    form.Wizard().Next();
    QApplication::processEvents();
    // The last typing step restarted the timer, so this lap covers only the page change and its
    // events.
    const double previewMs = Milliseconds(timer);
    std::printf("preview list of %d records, grid list of %d x %d pixels\n", form.PreviewSources().Sources(0).Count(),
                list->width(), list->height());
    std::printf("%d records: first choice left %.0f ms, interval page shown %.0f ms,\n"
                "an interval typed and the grid repainted %.1f ms on average (%.1f ms at most), preview shown %.0f ms\n",
                count, chooseMs, intervalPageMs, total / steps, slowest, previewMs);
    return 0;
}
