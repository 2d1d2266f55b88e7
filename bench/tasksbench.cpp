// Times automated column tasks on one column of a large table, the way the automated tasks
// wizard runs them: the table file is opened (not timed), a list "Preview" over its "All" on a
// copy of its column list is what the task works on, and each task is applied as one "Edit
// records" operation and then undone, both timed.
//
//   tasksbench FILE [COLUMN]     (the column's position, default 1)
//
// Make a table with maketable (a million records of ten short values is about 94 MB).

#include "baFormatSettings.h"
#include "cuUndoRedo.h"
#include "unAutomatedTasks.h"
#include "unColumns.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TimeOnce(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return SecondsSince(start);
}

struct TBenchTask {
    const char* name;
    std::function<void(TAutomatedTask&)> setup;
};

const TBenchTask kTasks[] = {
    {"fill text", [](TAutomatedTask& t) { t.PasteData() = {pdText, QStringLiteral("filled"), 0, 0, nullptr}; }},
    {"fill counter",
     [](TAutomatedTask& t) { t.PasteData() = {pdCounter, {}, 1000, 7, nullptr}; }},
    {"insert",
     [](TAutomatedTask& t) {
         t.SetKind(atInsert);
         t.Position() = {apSubstrEnd, QStringLiteral("a"), 0};
         t.PasteData() = {pdText, QStringLiteral("-"), 0, 0, nullptr};
     }},
    {"replace",
     [](TAutomatedTask& t) {
         t.SetKind(atReplace);
         t.Interval() = {{apSymbolIndex, {}, 1}, {apSymbolIndexFromEnd, {}, 1}};
         t.PasteData() = {pdText, QStringLiteral("xy"), 0, 0, nullptr};
     }},
    {"upper case",
     [](TAutomatedTask& t) {
         t.SetKind(atUpperCase);
         t.Interval() = {{apSymbolIndex, {}, 0}, {apSymbolIndexFromEnd, {}, 0}};
     }},
    {"lower case",
     [](TAutomatedTask& t) {
         t.SetKind(atLowerCase);
         t.Interval() = {{apSymbolIndex, {}, 0}, {apSymbolIndexFromEnd, {}, 0}};
     }},
    // Mixed case: every change from one case to the other maps a run of its own.
    {"invert case",
     [](TAutomatedTask& t) {
         t.SetKind(atInvertCase);
         t.Interval() = {{apSymbolIndex, {}, 0}, {apSymbolIndexFromEnd, {}, 0}};
     }},
    {"trim", [](TAutomatedTask& t) { t.SetKind(atTrim); }},
};

int Run(const QString& fileName, int columnPosition)
{
    SetFormatSettings(TFormatSettings::UnitedStates());
    TTable table;
    std::printf("open         %8.3f s\n", TimeOnce([&] { table.Open(fileName, QString(), false); }));
    TRecords& all = table.Sources().All();
    if (columnPosition < 0 || columnPosition >= table.Sources().Columns().Count()) {
        std::fprintf(stderr, "tasksbench: no column %d\n", columnPosition);
        return 2;
    }
    TSources preview;
    preview.Columns().Assign(table.Sources().Columns());
    TRecords& list = *preview.AddSource(QStringLiteral("Preview"), &all);
    list.AddList(all);
    const TColumn* column = preview.Columns()[columnPosition];
    std::printf("records      %8d\n", list.Count());
    std::printf("%-14s %10s %10s\n", "task", "execute", "undo");
    for (const TBenchTask& each : kTasks) {
        TAutomatedTask task;
        task.SetRecords(&list);
        task.SetColumn(column);
        task.Columns() = {column};
        each.setup(task);
        const double execute = TimeOnce([&] { task.Execute(table); });
        const double undo = TimeOnce([&] { table.UndoRedo().Undo(); });
        std::printf("%-14s %8.3f s %8.3f s\n", each.name, execute, undo);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tasksbench FILE [COLUMN]\n");
        return 2;
    }
    const QCoreApplication application(argc, argv); // the options ask for the program's folder
    try {
        return Run(QString::fromLocal8Bit(argv[1]), argc == 3 ? std::atoi(argv[2]) : 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tasksbench: %s\n", e.what());
        return 1;
    }
}
