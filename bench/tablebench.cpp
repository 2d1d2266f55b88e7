// Times the life of a large table: opening the data file (decoding, separator detection,
// building the records), making its columns, sorting by a text, a number and a date column,
// the quick search for a word over all columns, and saving through the safe-save writer;
// then the memory the process held after opening and at its peak.
//
//   tablebench FILE [TEXT NUMBER DATE] [-s WORD]
//
// The column positions default to 0 1 2, the word to "mar" (compare `grep -ci WORD FILE`).
// Make a table with maketable (a million records of ten short values is about 94 MB).

#include "baFileStream.h"
#include "baFormatSettings.h"
#include "baSafeFile.h"
#include "benchMemory.h"
#include "unColumns.h"
#include "unConditions.h"
#include "unDataFile.h"
#include "unRecords.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Work>
void Timed(const char* name, Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    std::printf("%-12s %8.3f s\n", name, Seconds(start));
    std::fflush(stdout);
}

constexpr double kMegabyte = 1e6;

// A figure of /proc/self/status (in kB there) in MB: "VmRSS" now, "VmHWM" the peak so far.
double StatusMegabytes(const std::string& key)
{
    return ProcessStatusKilobytes(key) * 1024 / kMegabyte;
}

void PrintMemory(const char* name, double megabytes, double fileMegabytes)
{
    std::printf("%-12s %8.1f MB (%.2f x the file)\n", name, megabytes, megabytes / fileMegabytes);
}

int Run(const QString& fileName, const int sortColumns[3], const QString& word)
{
    SetFormatSettings(TFormatSettings::UnitedStates());
    const double fileMegabytes = double(QFileInfo(fileName).size()) / kMegabyte;
    TColumns columns;
    TRecords records(columns);

    // Opening reads the records, then gives the table as many columns as the widest record.
    int fieldCount = 0;
    Timed("open", [&] {
        TFileStream stream(fileName, TFileMode::OpenRead);
        fieldCount = records.LoadFromText(stream, SeparatorForFile(fileName), 0);
    });
    Timed("columns", [&] { columns.EnsureRealColumns(fieldCount); });
    const double openMegabytes = StatusMegabytes("VmRSS");
    const double openPeakMegabytes = StatusMegabytes("VmHWM");
    std::printf("records      %8d\n", records.Count());
    for (int k = 0; k < 3; ++k)
        if (sortColumns[k] < 0 || sortColumns[k] >= columns.Count()) {
            std::fprintf(stderr, "tablebench: the table has no column %d\n", sortColumns[k]);
            return 2;
        }

    const char* const sortNames[3] = {"sort text", "sort number", "sort date"};
    for (int k = 0; k < 3; ++k) Timed(sortNames[k], [&] { records.SortByColumn(columns[sortColumns[k]], false); });

    TRecords found(columns, &records);
    found.Assign(records);
    Timed("quick search", [&] { TFastSearch(records, word).Filter(found); });
    std::printf("found        %8d\n", found.Count());

    const QString savedName = fileName + QStringLiteral(".saved.csv");
    Timed("save", [&] { WriteDataFile(records, savedName, true)->Commit(); });
    QFile::remove(savedName);

    std::printf("file         %8.1f MB\n", fileMegabytes);
    PrintMemory("after open", openMegabytes, fileMegabytes);
    PrintMemory("peak open", openPeakMegabytes, fileMegabytes);
    PrintMemory("peak memory", StatusMegabytes("VmHWM"), fileMegabytes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    QString word = QStringLiteral("mar");
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "-s") {
            word = QString::fromLocal8Bit(arguments[i + 1].c_str());
            arguments.erase(arguments.begin() + std::ptrdiff_t(i), arguments.begin() + std::ptrdiff_t(i) + 2);
            break;
        }
    if (arguments.size() != 1 && arguments.size() != 4) {
        std::fprintf(stderr, "usage: tablebench FILE [TEXT NUMBER DATE] [-s WORD]\n");
        return 2;
    }
    int sortColumns[3] = {0, 1, 2};
    if (arguments.size() == 4)
        for (int k = 0; k < 3; ++k) sortColumns[k] = std::atoi(arguments[size_t(1 + k)].c_str());
    try {
        return Run(QString::fromLocal8Bit(arguments[0].c_str()), sortColumns, word);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tablebench: %s\n", e.what());
        return 1;
    }
}
