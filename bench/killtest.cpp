// Kills saves of a large table at random moments and checks after each kill that the table,
// opened again, is wholly old or wholly new (a digest of every value of the data file and
// every caption of the ".gg" equals that of the old table or of the new one) and that no file
// is left in the folder that was not there before.
//
//   killtest TABLE [KILLS [FROM]]     (defaults: 100 kills, from 0)
//
// TABLE (e.g. from maketable) is copied into a fresh folder. Each round a child process
// opens the copy, writes the round's version into the caption of the first column (".gg")
// and into the first value of the first record (data file) and saves; the parent kills it
// at a random moment between FROM times the time a save takes (0 to 1; near 1 the kills
// meet the renames at the end of the save) and that time, then opens the table itself.

#include "benchSaveCheck.h"
#include "unTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <unistd.h>
#include <sys/wait.h>

namespace {

// The child: one save of the next version.
int SaveVersion(const QString& fileName, int round)
{
    TTable table;
    table.Open(fileName, QString(), false);
    ApplyVersion(table, round);
    // The parent times its kill from here.
    if (::write(STDOUT_FILENO, "s", 1) != 1) return 1;
    table.Save();
    return 0;
}

// A fresh process of this program, so that the parent's state plays no part in the save;
// returns once the save begins.
pid_t StartSave(const QString& fileName, int round)
{
    const QByteArray name = QFile::encodeName(fileName);
    const QByteArray version = QByteArray::number(round);
    int signal[2];
    if (::pipe(signal) != 0) std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(signal[1], STDOUT_FILENO);
        ::execl("/proc/self/exe", "killtest", "--save", name.constData(), version.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(signal[1]);
    char started = 0;
    if (::read(signal[0], &started, 1) != 1) std::fprintf(stderr, "the save of round %d did not begin\n", round);
    ::close(signal[0]);
    return child;
}

int Run(const QString& source, int kills, double from)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QFileInfo(source).fileName());
    if (!QFile::copy(source, fileName)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 2;
    }
    // A first save makes the ".gg" and measures how long a save takes.
    int status = 0;
    const pid_t first = StartSave(fileName, 0);
    const auto start = std::chrono::steady_clock::now();
    ::waitpid(first, &status, 0);
    const auto saveTime = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    std::printf("a save takes %.2f s\n", std::chrono::duration<double>(saveTime).count());

    const QStringList before = FolderNames(folder.path());

    std::mt19937_64 random(std::random_device{}());
    int current = 0;
    int failures = 0, becameNew = 0, stayedOld = 0;
    std::unique_ptr<TTable> table = OpenTable(fileName);
    for (int round = 1; round <= kills; ++round) {
        const QByteArray oldDigest = Digest(*table);
        ApplyVersion(*table, current + 1); // in memory only: what the save writes
        const QByteArray newDigest = Digest(*table);
        const pid_t child = StartSave(fileName, current + 1);
        const auto earliest = std::chrono::nanoseconds(std::int64_t(from * double(saveTime.count())));
        std::this_thread::sleep_for(earliest + std::chrono::nanoseconds(random() % uint64_t((saveTime - earliest).count() + 1)));
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        table = OpenTable(fileName);
        const QByteArray digest = Digest(*table);
        const QStringList left = Leftovers(folder.path(), before);
        if ((digest != oldDigest && digest != newDigest) || !left.isEmpty()) {
            ++failures;
            std::printf("round %d: .gg %s, data %s, %s, left: %s\n", round,
                        qPrintable(CaptionVersion(*table)), qPrintable(ValueVersion(*table)),
                        digest == oldDigest ? "old" : digest == newDigest ? "new" : "mixed", qPrintable(left.join(u' ')));
        }
        if (digest == newDigest) {
            ++becameNew;
            ++current;
        } else {
            ++stayedOld;
        }
    }
    std::printf("%d kills: %d tables wholly old, %d wholly new, %d mixed or with files left\n", kills, stayedOld,
                becameNew, failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    try {
        if (argc == 4 && QByteArray(argv[1]) == "--save") return SaveVersion(QFile::decodeName(argv[2]), std::atoi(argv[3]));
        if (argc < 2 || argc > 4) {
            std::fprintf(stderr, "usage: killtest TABLE [KILLS [FROM]]\n");
            return 2;
        }
        return Run(QFile::decodeName(argv[1]), argc >= 3 ? std::atoi(argv[2]) : 100,
                   argc == 4 ? std::clamp(std::atof(argv[3]), 0.0, 1.0) : 0.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
