// Times the life of a large table: opening the data file (decoding, separator detection,
// building the records), making its columns, sorting by a text, a number and a date column,
// the quick search over all columns for a word and for a word the file lacks (each beside
// `grep -ci` of the word counted in the file), saving through the safe-save writer beside
// `dd conv=fsync` of the same bytes, and building the lines of the save once more without
// writing them (the part of the save that is ours, not the disk's); then the memory the
// process held after opening and at its peak, and its ratio to the file's size. The file is
// opened on THREADS threads, and at the end once more on one thread alone.
// The sorts and the searches use every core the process may run on: `taskset -c 0
// tablebench ...` times them on one.
//
//   tablebench FILE [TEXT NUMBER DATE] [-s WORD] [-m MISSING] [-t THREADS]
//
// The column positions default to 0 1 2, the words to "mar" and "qxjz" (compare
// `grep -ci WORD FILE`), the threads to every core of the machine. bench/peers.sh times
// the peers of these figures on the same file.
// Make a table with maketable (a million records of ten short values is about 94 MB).

#include "baFileStream.h"
#include "baFormatSettings.h"
#include "baSafeFile.h"
#include "benchMemory.h"
#include "unColumns.h"
#include "unConditions.h"
#include "unDataFile.h"
#include "unRecords.h"
#include "unThreadTeam.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seconds that work took, printed after the name.
template <typename Work>
double Timed(const char* name, Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = Seconds(start);
    std::printf("%-12s %8.3f s\n", name, seconds);
    std::fflush(stdout);
    return seconds;
}

// Runs a peer program to its end and gives its wall time, or a negative time when it did not
// start or ended with a code above highestCode. Its output is read through a pipe: grep, given
// /dev/null, stops at the first match, since nobody reads its count.
double TimedPeer(const QString& program, const QStringList& arguments, int highestCode, QByteArray* output = nullptr)
{
    QProcess peer;
    const auto start = std::chrono::steady_clock::now();
    peer.start(program, arguments);
    const bool ran = peer.waitForFinished(-1) && peer.exitStatus() == QProcess::NormalExit &&
                     peer.exitCode() <= highestCode;
    const double seconds = Seconds(start);
    if (output) *output = peer.readAllStandardOutput().trimmed();
    return ran ? seconds : -1;
}

// The floor of a save: the same bytes written and synced by `dd conv=fsync` (from the page
// cache, where the save has just left them), with the save's ratio to it.
void PrintDiskFloor(const QString& savedName, double saveSeconds)
{
    const QString copyName = savedName + QStringLiteral(".dd");
    const double seconds = TimedPeer(QStringLiteral("dd"),
                                     {u"if="_qs + savedName, u"of="_qs + copyName, u"bs=1M"_qs, u"conv=fsync"_qs}, 0);
    QFile::remove(copyName);
    if (seconds < 0) {
        std::printf("dd fsync     not run\n");
        return;
    }
    std::printf("dd fsync     %8.3f s (the save takes %.2f x)\n", seconds, saveSeconds / seconds);
}

// The peer of a quick search: `grep -ci word` counting the lines of the file that hold the
// word (1 is grep's code for none), with the search's ratio to it.
void PrintGrep(const QString& fileName, const QString& word, double searchSeconds)
{
    QByteArray lines;
    const double seconds = TimedPeer(QStringLiteral("grep"), {u"-ci"_qs, u"--"_qs, word, fileName}, 1, &lines);
    if (seconds < 0) {
        std::printf("grep -ci     not run\n");
        return;
    }
    std::printf("grep -ci     %8.3f s (%s lines; the search takes %.2f x)\n", seconds, lines.constData(),
                searchSeconds / seconds);
}

// Takes bytes and keeps only their count: the lines of a save built without a disk, so that
// their making is timed apart from the writing.
class TCountingStream : public TStream {
public:
    qint64 Read(void*, qint64) override { return 0; }
    qint64 Write(const void*, qint64 count) override
    {
        m_size += count;
        return count;
    }
    qint64 Seek(qint64, TSeekOrigin) override { return m_size; }

private:
    qint64 m_size = 0;
};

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

// Opens the file into records, spread over threads as the reader would spread them over
// that many cores.
int Open(TRecords& records, const QString& fileName, int threads)
{
    TFileStream stream(fileName, TFileMode::OpenRead);
    TTextThreads spread = DefaultTextThreads(stream.GetSize());
    if (threads == 1) spread = DefaultTextThreads(0);
    else spread.Threads = threads;
    return LoadDataText(records, stream, SeparatorForFile(fileName), 0, spread);
}

int Run(const QString& fileName, const int sortColumns[3], const QStringList& words, int threads)
{
    SetFormatSettings(TFormatSettings::UnitedStates());
    const double fileMegabytes = double(QFileInfo(fileName).size()) / kMegabyte;
    TColumns columns;
    TRecords records(columns);

    // Opening reads the records, then gives the table as many columns as the widest record.
    // The reading on one thread comes last, once the memory has been measured.
    int fieldCount = 0;
    char openName[32];
    std::snprintf(openName, sizeof openName, "open %d cores", threads);
    Timed(openName, [&] { fieldCount = Open(records, fileName, threads); });
    Timed("columns", [&] { columns.EnsureRealColumns(fieldCount); });
    const double openMegabytes = StatusMegabytes("VmRSS");
    const double openPeakMegabytes = StatusMegabytes("VmHWM");
    std::printf("records      %8d\n", records.Count());
    std::printf("cores        %8d (sorts and searches)\n", UsableCores());
    for (int k = 0; k < 3; ++k)
        if (sortColumns[k] < 0 || sortColumns[k] >= columns.Count()) {
            std::fprintf(stderr, "tablebench: the table has no column %d\n", sortColumns[k]);
            return 2;
        }

    const char* const sortNames[3] = {"sort text", "sort number", "sort date"};
    for (int k = 0; k < 3; ++k) Timed(sortNames[k], [&] { records.SortByColumn(columns[sortColumns[k]], false); });

    const char* const searchNames[2] = {"quick search", "quick miss"};
    for (int k = 0; k < 2; ++k) {
        TRecords found(columns, &records);
        found.Assign(records);
        const double seconds = Timed(searchNames[k], [&] { TFastSearch(records, words[k]).Filter(found); });
        std::printf("found        %8d\n", found.Count());
        PrintGrep(fileName, words[k], seconds);
    }

    const QString savedName = fileName + QStringLiteral(".saved.csv");
    const double saveSeconds = Timed("save", [&] { WriteDataFile(records, savedName, true)->Commit(); });
    PrintDiskFloor(savedName, saveSeconds);
    QFile::remove(savedName);
    Timed("save lines", [&] {
        TCountingStream lines;
        WriteDataText(records, lines, SeparatorForFile(fileName), false, DefaultWriteThreads(records.Count()));
    });

    std::printf("file         %8.1f MB\n", fileMegabytes);
    PrintMemory("after open", openMegabytes, fileMegabytes);
    PrintMemory("peak open", openPeakMegabytes, fileMegabytes);
    PrintMemory("peak memory", StatusMegabytes("VmHWM"), fileMegabytes);

    records.FreeRecords();
    Timed("open 1 core", [&] { Open(records, fileName, 1); });
    return 0;
}

// The value after option in the arguments, both taken out; fallback without it.
std::string TakeOption(std::vector<std::string>& arguments, const char* option, const std::string& fallback)
{
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == option) {
            std::string value = arguments[i + 1];
            arguments.erase(arguments.begin() + std::ptrdiff_t(i), arguments.begin() + std::ptrdiff_t(i) + 2);
            return value;
        }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string word = TakeOption(arguments, "-s", "mar");
    const std::string missing = TakeOption(arguments, "-m", "qxjz");
    const int threads = std::atoi(TakeOption(arguments, "-t", std::to_string(std::thread::hardware_concurrency())).c_str());
    if ((arguments.size() != 1 && arguments.size() != 4) || threads < 1) {
        std::fprintf(stderr, "usage: tablebench FILE [TEXT NUMBER DATE] [-s WORD] [-m MISSING] [-t THREADS]\n");
        return 2;
    }
    int sortColumns[3] = {0, 1, 2};
    if (arguments.size() == 4)
        for (int k = 0; k < 3; ++k) sortColumns[k] = std::atoi(arguments[size_t(1 + k)].c_str());
    try {
        const QStringList words{QString::fromLocal8Bit(word.c_str()), QString::fromLocal8Bit(missing.c_str())};
        return Run(QString::fromLocal8Bit(arguments[0].c_str()), sortColumns, words, threads);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tablebench: %s\n", e.what());
        return 1;
    }
}
