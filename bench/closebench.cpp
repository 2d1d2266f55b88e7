// What the process keeps after a large table closes, in the main window headless. Three
// rounds over the same file: an ordinary one (open, sort by each of the first three columns,
// close), one that deletes every record and undoes it (open, Choose All, Delete All, Undo,
// close without saving), and that one again, reopened from the recent files. After each
// step the memory the process holds (VmRSS); the figure that matters is what stays after a
// close beside what the process held before the table opened.
//
//   closebench FILE
//
// Make the table with maketable (a million records of ten short values is about 94 MB,
// ten million about 944 MB).

#include "benchMainWindow.h"
#include "benchMemory.h"
#include "unMainActions.h"
#include "unColumns.h"
#include "unRecordArena.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

double Megabytes()
{
    return ProcessStatusKilobytes("VmRSS") / 1024;
}

void Report(const char* step, double base)
{
    const double now = Megabytes();
    std::printf("  %-34s %8.0f MB (%+.0f MB)\n", step, now, now - base);
    std::fflush(stdout);
}

void OrdinaryRound(TMainForm& form, const QString& fileName, double base)
{
    std::printf("open, sort by three columns, close:\n");
    form.OpenTable(fileName);
    Report("open", base);
    TTable& table = *form.Table();
    for (int column = 0; column < 3 && column < table.Sources().Columns().Count(); ++column)
        table.SortRecords(TTableSources::siAll, *table.Sources().Columns()[column], false);
    Report("sorted", base);
    form.CloseTable();
    Report("closed", base);
    std::printf("  record slabs still held: %lld\n", static_cast<long long>(TRecordArena::SlabsInUse()));
}

void DeleteAllRound(TMainForm& form, const QString& fileName, double base, const char* caption)
{
    std::printf("%s, Choose All, Delete All, Undo, close without saving:\n", caption);
    form.OpenTable(fileName);
    Report("open", base);
    TMainActions& actions = form.MainActions();
    actions["a_ChoiceAll"]->trigger();
    actions["c_DeleteAll"]->trigger();
    Report("all deleted", base);
    actions["e_Undo"]->trigger();
    Report("undone", base);
    const int records = form.Table()->Sources().All().Count();
    form.CloseTable();
    Report("closed", base);
    std::printf("  (%d records after the undo); record slabs still held: %lld\n", records,
                static_cast<long long>(TRecordArena::SlabsInUse()));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "closebench FILE\n");
        return 2;
    }
    const QString fileName = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    TBenchMainWindow window(idNo);
    {
        TMainForm& form = window.Form();
        const double base = Megabytes();
        std::printf("%s, %.1f MB; the main window alone holds %.0f MB\n", argv[1],
                    QFileInfo(fileName).size() / 1048576.0, base);
        OrdinaryRound(form, fileName, base);
        DeleteAllRound(form, fileName, base, "open");
        DeleteAllRound(form, fileName, base, "reopen");
        std::printf("peak %.0f MB\n", ProcessStatusKilobytes("VmHWM") / 1024);
    }
    return 0;
}
