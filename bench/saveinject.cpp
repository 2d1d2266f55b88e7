// Makes each system call of one save fail in turn and checks after each that the table, opened
// again, is wholly old with an error reported by the save, or wholly new, and that no file is
// left in its folder that was not there before.
//
//   saveinject TABLE [CALL...]        (default calls: every one listed in kCalls)
//   saveinject --race TABLE [ROUNDS]  (default: 20 rounds)
//
// TABLE (e.g. from maketable) is copied into a fresh folder. For each call and N = 1, 2, ...
// a child process opens the copy and changes it as killtest does, then waits for strace
// (Debian package strace) to attach, which makes the N-th such call of the save fail; N grows
// until the save makes fewer than N of them. Run by hand: tracing needs ptrace rights.
//
// With --race, two programs save the copy at once, each round: two child processes open it,
// change it to versions of their own and are let go to save together; the one that finds the
// table locked by the other has it read-only, so its save must fail with an error. Meanwhile
// a third child opens the table read-only again and again, each open giving the old table,
// the new one of either saver, or an error with a message, and a fourth cleans up stale
// temporary files in a loop as the start-up of another instance does. After each round the
// table must be wholly that of a save that succeeded (wholly old when neither did) and no new
// file may be left in the folder. Ends with "N rounds, M bad".

#include "baSafeFile.h"
#include "benchSaveCheck.h"
#include "unTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TCall {
    const char* Name;
    const char* Error;
};

// Each system call a save may make to write, sync, rename, link, set permissions, owner or
// attributes, open, look at or read a file, with the error a real failure of it would give.
constexpr TCall kCalls[] = {
    {"write", "ENOSPC"},     {"pwrite64", "ENOSPC"},   {"writev", "ENOSPC"},     {"fsync", "EIO"},
    {"fdatasync", "EIO"},    {"ftruncate", "EIO"},     {"fchmod", "EPERM"},      {"fchown", "EPERM"},
    {"rename", "EACCES"},    {"renameat", "EACCES"},   {"renameat2", "EACCES"},  {"linkat", "EPERM"},
    {"link", "EPERM"},       {"openat", "EACCES"},     {"open", "EACCES"},
    {"newfstatat", "EIO"},   {"statx", "EIO"},         {"fstat", "EIO"},         {"lstat", "EIO"},
    {"stat", "EIO"},         {"readlink", "EIO"},      {"read", "EIO"},          {"pread64", "EIO"},
    {"listxattr", "EIO"},    {"flistxattr", "EIO"},    {"getxattr", "EIO"},      {"fsetxattr", "EPERM"},
    {"fremovexattr", "EPERM"},
};

bool Traced()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("TracerPid:")) return line.mid(10).trimmed() != "0";
    return false;
}

// A child's save: 0 when it succeeded, else 1 with the error on standard error.
int SaveReporting(TTable& table)
{
    try {
        table.Save();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// The child: opens the table, changes it, tells the parent, waits for the tracer, saves.
int SaveTraced(const QString& fileName, int round)
{
    TTable table;
    table.Open(fileName, QString(), false);
    ApplyVersion(table, round);
    if (::write(STDOUT_FILENO, "s", 1) != 1) return 3;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Traced()) {
        if (std::chrono::steady_clock::now() > deadline) return 4;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return SaveReporting(table);
}

// Runs arguments in a child process; in, out and err (when not -1) become its standard files.
pid_t Spawn(const std::vector<std::string>& arguments, int in, int out, int err)
{
    const pid_t child = ::fork();
    if (child != 0) return child;
    if (in >= 0) ::dup2(in, STDIN_FILENO);
    if (out >= 0) ::dup2(out, STDOUT_FILENO);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

QByteArray ReadAll(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
    return bytes;
}

struct TRun {
    bool Injected = false;
    int ExitCode = -1;
    QByteArray Message;
};

// One save of version round with the n-th call failing.
TRun RunOnce(const QString& fileName, const TCall& call, int n, int round, const QString& log)
{
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
    const pid_t child = Spawn({"/proc/self/exe", "--save", QFile::encodeName(fileName).toStdString(), std::to_string(round)},
                              -1, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    char ready = 0;
    TRun run;
    if (::read(out[0], &ready, 1) != 1) std::fprintf(stderr, "the child did not open the table\n");
    const std::string inject = std::string("inject=") + call.Name + ":error=" + call.Error + ":when=" + std::to_string(n);
    const pid_t tracer = Spawn({"strace", "-f", "-qq", "-o", QFile::encodeName(log).toStdString(), "-e",
                                std::string("trace=") + call.Name, "-e", inject, "-p", std::to_string(child)},
                               -1, -1, -1);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Message = ReadAll(err[0]).trimmed();
    ::close(out[0]);
    ::close(err[0]);
    ::waitpid(tracer, &status, 0);
    QFile trace(log);
    run.Injected = trace.open(QIODevice::ReadOnly) && trace.readAll().contains("(INJECTED)");
    return run;
}

struct TCounts {
    int OldWithError = 0;
    int New = 0;
    int NewWithError = 0;
    int Bad = 0;
};

// Copies the table into folder and saves it once, which makes its ".gg"; the copy's name, or
// empty when the table cannot be copied.
QString CopyTable(const QString& source, const QTemporaryDir& folder)
{
    const QString fileName = folder.filePath(QFileInfo(source).fileName());
    if (!QFile::copy(source, fileName)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return QString();
    }
    TTable table;
    table.Open(fileName, QString(), false);
    table.Save();
    return fileName;
}

int Run(const QString& source, const std::vector<TCall>& calls)
{
    QTemporaryDir folder;
    const QString fileName = CopyTable(source, folder);
    if (fileName.isEmpty()) return 2;
    const QStringList before = FolderNames(folder.path());
    const QString log = QDir::temp().filePath(QStringLiteral("saveinject-%1.log").arg(::getpid()));
    int current = 0;
    TCounts total;
    for (const TCall& call : calls) {
        TCounts counts;
        for (int n = 1;; ++n) {
            std::unique_ptr<TTable> table = OpenTable(fileName);
            const QByteArray oldDigest = Digest(*table);
            ApplyVersion(*table, current + 1);
            const QByteArray newDigest = Digest(*table);
            table.reset();
            const TRun run = RunOnce(fileName, call, n, current + 1, log);
            const QStringList leftRaw = Leftovers(folder.path(), before);
            table = OpenTable(fileName);
            const QByteArray digest = Digest(*table);
            const QStringList left = Leftovers(folder.path(), before);
            if (!run.Injected) {
                if (run.ExitCode != 0) std::printf("%s #%d: not injected, yet the save failed: %s\n", call.Name, n, run.Message.constData());
                if (digest == newDigest) ++current;
                break;
            }
            const bool isNew = digest == newDigest;
            const bool good = left.isEmpty() && leftRaw.isEmpty() &&
                              ((digest == oldDigest && run.ExitCode == 1 && !run.Message.isEmpty()) ||
                               (isNew && run.ExitCode == 0));
            if (isNew) ++current;
            if (!good) {
                ++counts.Bad;
                std::printf("%s #%d: %s, exit %d (%s), left: %s / after opening: %s\n", call.Name, n,
                            isNew ? "new" : digest == oldDigest ? "old" : "MIXED", run.ExitCode, run.Message.constData(),
                            qPrintable(leftRaw.join(u' ')), qPrintable(left.join(u' ')));
            } else if (isNew) {
                ++counts.New;
            } else {
                ++counts.OldWithError;
                std::printf("%s #%d: old, error: %s\n", call.Name, n, run.Message.constData());
            }
        }
        std::printf("%-10s %3d old with an error, %3d new, %3d bad\n", call.Name, counts.OldWithError, counts.New, counts.Bad);
        total.OldWithError += counts.OldWithError;
        total.New += counts.New;
        total.Bad += counts.Bad;
    }
    QFile::remove(log);
    std::printf("all calls: %d old with an error, %d new, %d bad\n", total.OldWithError, total.New, total.Bad);
    return total.Bad == 0 ? 0 : 1;
}


// ---- Two programs saving one table at once.

struct TPipe {
    int Read = -1;
    int Write = -1;
};

// Close-on-exec, so that a child holds only the ends it is given: a stop pipe reaches its end
// when the parent alone closes it.
TPipe MakePipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
    return {ends[0], ends[1]};
}

bool Stopped()
{
    pollfd stop{STDIN_FILENO, POLLIN, 0};
    return ::poll(&stop, 1, 0) > 0;
}

// A race child: opens the table, changes it, tells the parent, waits for its go (a byte on
// standard input) and saves. The second of two such programs finds the table locked and opens
// it read-only, so its save fails with an error.
int SaveRacing(const QString& fileName, int round)
{
    TTable table;
    table.Open(fileName, QString(), false);
    ApplyVersion(table, round);
    char go = 0;
    if (::write(STDOUT_FILENO, "s", 1) != 1 || ::read(STDIN_FILENO, &go, 1) != 1) return 3;
    return SaveReporting(table);
}

// Tells the parent it runs, then opens the table again and again until standard input ends;
// every open must give one of the tables whose digests (hex) are given, or fail with a message.
// Writes "OPENS ERRORS" to standard output at the end; exits 1 when an open gave any other
// table or an error without a message.
int ReadRacing(const QString& fileName, const QList<QByteArray>& digests)
{
    int opens = 0, errors = 0, bad = 0;
    if (::write(STDOUT_FILENO, "r", 1) != 1) return 3;
    while (!Stopped()) {
        ++opens;
        try {
            const QByteArray digest = Digest(*OpenTable(fileName)).toHex();
            if (!digests.contains(digest)) {
                ++bad;
                std::fprintf(stderr, "reader: open %d gave a table neither old nor new\n", opens);
            }
        } catch (const std::exception& e) {
            ++errors;
            if (std::strlen(e.what()) == 0) {
                ++bad;
                std::fprintf(stderr, "reader: open %d failed without a message\n", opens);
            }
        }
    }
    std::printf("%d %d\n", opens, errors);
    return bad == 0 ? 0 : 1;
}

// Tells the parent it runs, then does what another instance does at start-up, again and
// again until standard input ends.
int CleanRacing(const QString& fileName)
{
    if (::write(STDOUT_FILENO, "r", 1) != 1) return 3;
    while (!Stopped()) RemoveStaleTemporaries(fileName);
    return 0;
}

struct TRaceChild {
    pid_t Pid = -1;
    TPipe In;
    TPipe Out;
    TPipe Err;
};

TRaceChild StartRaceChild(const std::vector<std::string>& arguments, bool withErr)
{
    TRaceChild child;
    child.In = MakePipe();
    child.Out = MakePipe();
    if (withErr) child.Err = MakePipe();
    child.Pid = Spawn(arguments, child.In.Read, child.Out.Write, child.Err.Write);
    ::close(child.In.Read);
    ::close(child.Out.Write);
    if (withErr) ::close(child.Err.Write);
    return child;
}

// Waits for the child and reads what it wrote; its exit code, or 128 + the signal that ended it.
int FinishRaceChild(TRaceChild& child, QByteArray& out, QByteArray& err)
{
    ::close(child.In.Write);
    out = ReadAll(child.Out.Read).trimmed();
    if (child.Err.Read >= 0) err = ReadAll(child.Err.Read).trimmed();
    ::close(child.Out.Read);
    if (child.Err.Read >= 0) ::close(child.Err.Read);
    int status = 0;
    ::waitpid(child.Pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct TRaceTotals {
    int Saved = 0;
    std::map<QByteArray, int> Errors; // message of a failed save, how often
    int Opens = 0;
    int OpenErrors = 0;
};

// One round: two savers of versions 2 * round and 2 * round + 1, a reader and a start-up
// clean-up. True when the table and the folder are as they must be afterwards.
bool RaceRound(const QString& fileName, const QString& folder, const QStringList& before, int round, TRaceTotals& totals)
{
    const std::string name = QFile::encodeName(fileName).toStdString();
    std::unique_ptr<TTable> table = OpenTable(fileName);
    const QByteArray oldDigest = Digest(*table);
    QByteArray newDigests[2];
    for (int i = 0; i < 2; ++i) {
        ApplyVersion(*table, 2 * round + i); // in memory only: what saver i writes
        newDigests[i] = Digest(*table);
    }
    table.reset();

    TRaceChild reader = StartRaceChild({"/proc/self/exe", "--race-read", name, oldDigest.toHex().toStdString(),
                                        newDigests[0].toHex().toStdString(), newDigests[1].toHex().toStdString()},
                                       false);
    TRaceChild cleaner = StartRaceChild({"/proc/self/exe", "--race-clean", name}, false);
    // The savers start once both run: a program's start-up takes longer than an open.
    for (TRaceChild* child : {&reader, &cleaner}) {
        char running = 0;
        if (::read(child->Out.Read, &running, 1) != 1) std::printf("round %d: a reader or clean-up did not start\n", round);
    }
    TRaceChild savers[2];
    for (int i = 0; i < 2; ++i)
        savers[i] = StartRaceChild({"/proc/self/exe", "--race-save", name, std::to_string(2 * round + i)}, true);
    bool good = true;
    for (int i = 0; i < 2; ++i) {
        char ready = 0;
        if (::read(savers[i].Out.Read, &ready, 1) != 1) {
            std::printf("round %d: saver %d did not open the table\n", round, i + 1);
            good = false;
        }
    }
    for (TRaceChild& saver : savers)
        if (::write(saver.In.Write, "g", 1) != 1) good = false;

    QByteArray out, err;
    bool saved[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        const int exitCode = FinishRaceChild(savers[i], out, err);
        saved[i] = exitCode == 0;
        if (saved[i]) {
            ++totals.Saved;
        } else if (exitCode == 1 && !err.isEmpty()) {
            ++totals.Errors[err];
        } else {
            std::printf("round %d: saver %d ended with %d (%s)\n", round, i + 1, exitCode, err.constData());
            good = false;
        }
    }
    const int readerExit = FinishRaceChild(reader, out, err);
    const QList<QByteArray> counts = out.split(' ');
    if (counts.size() == 2) {
        totals.Opens += counts[0].toInt();
        totals.OpenErrors += counts[1].toInt();
    }
    const int cleanerExit = FinishRaceChild(cleaner, out, err);
    if (readerExit != 0 || cleanerExit != 0) {
        std::printf("round %d: the reader ended with %d, the clean-up with %d\n", round, readerExit, cleanerExit);
        good = false;
    }

    const QStringList leftRaw = Leftovers(folder, before);
    table = OpenTable(fileName);
    const QByteArray digest = Digest(*table);
    const QStringList left = Leftovers(folder, before);
    // Wholly the table of a save that succeeded, or wholly old when neither did.
    const bool whole = (saved[0] && digest == newDigests[0]) || (saved[1] && digest == newDigests[1]) ||
                       (!saved[0] && !saved[1] && digest == oldDigest);
    if (!whole || !leftRaw.isEmpty() || !left.isEmpty()) {
        std::printf("round %d: saves %s/%s, table %s, left: %s / after opening: %s\n", round, saved[0] ? "ok" : "failed",
                    saved[1] ? "ok" : "failed",
                    digest == oldDigest ? "old" : digest == newDigests[0] ? "new of saver 1" : digest == newDigests[1] ? "new of saver 2" : "MIXED",
                    qPrintable(leftRaw.join(u' ')), qPrintable(left.join(u' ')));
        good = false;
    }
    return good;
}

int Race(const QString& source, int rounds)
{
    QTemporaryDir folder;
    const QString fileName = CopyTable(source, folder);
    if (fileName.isEmpty()) return 2;
    const QStringList before = FolderNames(folder.path());
    TRaceTotals totals;
    int bad = 0;
    for (int round = 1; round <= rounds; ++round)
        if (!RaceRound(fileName, folder.path(), before, round, totals)) ++bad;
    std::printf("saves: %d succeeded\n", totals.Saved);
    for (const auto& [message, count] : totals.Errors) std::printf("saves: %d failed with: %s\n", count, message.constData());
    std::printf("reader: %d opens, %d with an error\n", totals.Opens, totals.OpenErrors);
    std::printf("%d rounds, %d bad\n", rounds, bad);
    return bad == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    try {
        if (argc == 4 && QByteArray(argv[1]) == "--save") return SaveTraced(QFile::decodeName(argv[2]), std::atoi(argv[3]));
        if (argc == 4 && QByteArray(argv[1]) == "--race-save") return SaveRacing(QFile::decodeName(argv[2]), std::atoi(argv[3]));
        if (argc >= 3 && QByteArray(argv[1]) == "--race-read")
            return ReadRacing(QFile::decodeName(argv[2]), QList<QByteArray>(argv + 3, argv + argc));
        if (argc == 3 && QByteArray(argv[1]) == "--race-clean") return CleanRacing(QFile::decodeName(argv[2]));
        if ((argc == 3 || argc == 4) && QByteArray(argv[1]) == "--race")
            return Race(QFile::decodeName(argv[2]), argc == 4 ? std::atoi(argv[3]) : 20);
        if (argc < 2) {
            std::fprintf(stderr, "usage: saveinject TABLE [CALL...] | saveinject --race TABLE [ROUNDS]\n");
            return 2;
        }
        std::vector<TCall> calls;
        for (const TCall& call : kCalls)
            for (int i = 2; i < argc; ++i)
                if (std::strcmp(argv[i], call.Name) == 0) calls.push_back(call);
        if (argc == 2) calls.assign(std::begin(kCalls), std::end(kCalls));
        return Run(QFile::decodeName(argv[1]), calls);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
