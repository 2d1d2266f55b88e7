// Makes each system call of one save fail in turn and checks after each that the table, opened
// again, is wholly old with an error reported by the save, or wholly new, and that no file is
// left in its folder that was not there before.
//
//   saveinject TABLE [CALL...]     (default calls: every one listed in kCalls)
//
// TABLE (e.g. from maketable) is copied into a fresh folder. For each call and N = 1, 2, ...
// a child process opens the copy and changes it as killtest does, then waits for strace
// (Debian package strace) to attach, which makes the N-th such call of the save fail; N grows
// until the save makes fewer than N of them. Run by hand: tracing needs ptrace rights.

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
    try {
        table.Save();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

pid_t Spawn(const std::vector<std::string>& arguments, int out, int err)
{
    const pid_t child = ::fork();
    if (child != 0) return child;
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
                              out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    char ready = 0;
    TRun run;
    if (::read(out[0], &ready, 1) != 1) std::fprintf(stderr, "the child did not open the table\n");
    const std::string inject = std::string("inject=") + call.Name + ":error=" + call.Error + ":when=" + std::to_string(n);
    const pid_t tracer = Spawn({"strace", "-f", "-qq", "-o", QFile::encodeName(log).toStdString(), "-e",
                                std::string("trace=") + call.Name, "-e", inject, "-p", std::to_string(child)},
                               -1, -1);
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

int Run(const QString& source, const std::vector<TCall>& calls)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QFileInfo(source).fileName());
    if (!QFile::copy(source, fileName)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 2;
    }
    {
        // A first save makes the ".gg".
        TTable table;
        table.Open(fileName, QString(), false);
        table.Save();
    }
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

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    try {
        if (argc == 4 && QByteArray(argv[1]) == "--save") return SaveTraced(QFile::decodeName(argv[2]), std::atoi(argv[3]));
        if (argc < 2) {
            std::fprintf(stderr, "usage: saveinject TABLE [CALL...]\n");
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
