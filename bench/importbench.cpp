// Times an import of a large file into a large table with the table options that cost most:
// duplicates dropped (NoEquals) and values trimmed. The table and the file are generated: a
// million records each, five short values a record; every fourth record of the file is one
// the table holds already, every third has blanks around a value.
//
//   importbench [RECORDS]

#include "baFileStream.h"
#include "unImport.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// Runs the step and prints how long it took.
template <typename Step>
void Timed(const char* name, Step step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    std::printf("%-10s %8.3f s\n", name, double(timer.nsecsElapsed()) / 1e9);
    std::fflush(stdout);
}

// Record i of the generated data; first decides which half of the numbers it takes.
QByteArray Line(int i, bool padded)
{
    const QByteArray n = QByteArray::number(i);
    const QByteArray name = padded ? "  name" + n + " " : "name" + n;
    return name + ";town" + QByteArray::number(i % 977) + ";" + n + ";2026-12-" + QByteArray::number(1 + i % 28) +
           ";note " + QByteArray::number(i % 31) + "\r\n";
}

void WriteFile(const QString& fileName, int count, int first, bool withDuplicates)
{
    TFileStream stream(fileName, TFileMode::Create);
    QByteArray block;
    for (int i = 0; i < count; ++i) {
        // A quarter of the file repeats records of the table (numbered from 0).
        const int number = withDuplicates && i % 4 == 0 ? i : first + i;
        block += Line(number, withDuplicates && i % 3 == 0);
        if (block.size() > (1 << 20)) {
            stream.WriteBytes(block);
            block.clear();
        }
    }
    stream.WriteBytes(block);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    try {
        const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
        QTemporaryDir folder;
        const QString tableFile = QDir(folder.path()).filePath(QStringLiteral("table.csv"));
        const QString importFile = QDir(folder.path()).filePath(QStringLiteral("import.csv"));
        WriteFile(tableFile, count, 0, false);
        WriteFile(importFile, count, count, true);

        TTable table;
        Timed("open", [&] { table.Open(tableFile, QString(), false); });
        table.Options().NoEquals().SetValue(true);
        TRecords records(table.Sources().Columns());
        Timed("read", [&] { ReadImportFile(table, importFile, records); });
        Timed("filter", [&] { FilterImportedRecords(table, records); });
        const int taken = records.Count();
        Timed("insert", [&] { InsertImportedRecords(table, records); });
        std::printf("%d records of %d taken, %d in the table\n", taken, count, table.Sources().All().Count());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "importbench: %s\n", error.what());
        return 1;
    }
}
