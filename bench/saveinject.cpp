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
//
//   saveinject --open TABLE [CALL...]   (default calls: every one listed in kOpenCalls)
//
// The same for opening: each lookup, open and read call of an open fails in turn, for the
// table as it is, and for a password-protected copy of it opened with and without its
// password. Each open must give the table as a normal open does (read-only allowed) or fail
// with an error: never defaults for what could not be read, never a protected file as text,
// and never a changed file in the folder.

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
#include <span>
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

// Waits (10 s at most) for the tracer to attach; false when none came.
bool WaitUntilTraced()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Traced()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The child: opens the table, changes it, tells the parent, waits for the tracer, saves.
int SaveTraced(const QString& fileName, int round)
{
    TTable table;
    table.Open(fileName, QString(), false);
    ApplyVersion(table, round);
    if (::write(STDOUT_FILENO, "s", 1) != 1) return 3;
    if (!WaitUntilTraced()) return 4;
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
    QByteArray Output;
};

// One run of a child (arguments) with the n-th call failing. The child writes one byte when
// it is ready to be traced; what it writes after that is the run's output.
TRun RunOnce(const std::vector<std::string>& arguments, const TCall& call, int n, const QString& log)
{
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
    const pid_t child = Spawn(arguments, out[1], err[1]);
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
    run.Output = ReadAll(out[0]);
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
            const TRun run = RunOnce({"/proc/self/exe", "--save", QFile::encodeName(fileName).toStdString(),
                                      std::to_string(current + 1)},
                                     call, n, log);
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

// ---- Failures while opening ----

// Each system call an open makes to look a file up, open or read it, with the errors a real
// failure of it gives.
constexpr TCall kOpenCalls[] = {
    {"newfstatat", "EIO"}, {"newfstatat", "EACCES"}, {"newfstatat", "ENOMEM"}, {"statx", "EIO"},
    {"fstat", "EIO"},      {"read", "EIO"},          {"pread64", "EIO"},      {"openat", "EACCES"},
    {"openat", "EMFILE"},  {"lseek", "EIO"},
};

const QString kInjectPassword = QStringLiteral("inject");

// The child of an open: ready at once, traced, then opens and writes the table's digest and
// whether it is read-only.
int OpenTraced(const QString& fileName, const QString& password)
{
    if (::write(STDOUT_FILENO, "s", 1) != 1) return 3;
    if (!WaitUntilTraced()) return 4;
    try {
        TTable table;
        table.Open(fileName, password, false);
        const QByteArray result = Digest(table).toHex() + (table.ReadOnly() ? " r" : " w");
        if (::write(STDOUT_FILENO, result.constData(), size_t(result.size())) != result.size()) return 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

struct TOpenCase {
    const char* Name;
    QString FileName;
    QString Password;
    QByteArray Digest; // empty: the open must fail
};

QByteArray FileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Every open of the case with each call failing in turn; the number of bad outcomes.
int InjectOpens(const TOpenCase& c, const std::vector<TCall>& calls, const QString& folder, const QString& log)
{
    const QString companion = QFileInfo(c.FileName).path() + u'/' + QFileInfo(c.FileName).completeBaseName() + QStringLiteral(".gg");
    const QByteArray data = FileBytes(c.FileName);
    const QByteArray gg = FileBytes(companion);
    const QStringList before = FolderNames(folder);
    int bad = 0;
    for (const TCall& call : calls) {
        int opened = 0, failed = 0, wrong = 0;
        for (int n = 1;; ++n) {
            const TRun run = RunOnce({"/proc/self/exe", "--open-child", QFile::encodeName(c.FileName).toStdString(),
                                      c.Password.toStdString()},
                                     call, n, log);
            if (!run.Injected) break;
            const QByteArray digest = run.Output.split(' ').value(0);
            const bool good = run.ExitCode == 0 ? !c.Digest.isEmpty() && digest == c.Digest
                                                : run.ExitCode == 1 && !run.Message.isEmpty();
            const bool unchanged = FileBytes(c.FileName) == data && FileBytes(companion) == gg &&
                                   Leftovers(folder, before).isEmpty();
            if (good && unchanged) {
                ++(run.ExitCode == 0 ? opened : failed);
            } else {
                ++wrong;
                std::printf("%s, %s=%s #%d: exit %d (%s)%s\n", c.Name, call.Name, call.Error, n, run.ExitCode,
                            run.Message.constData(), unchanged ? "" : ", files changed");
            }
        }
        std::printf("%-22s %-10s %-6s %3d opened whole, %3d failed with an error, %3d bad\n", c.Name, call.Name,
                    call.Error, opened, failed, wrong);
        bad += wrong;
    }
    return bad;
}

int RunOpens(const QString& source, const std::vector<TCall>& calls)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QFileInfo(source).fileName());
    const QString protectedName = folder.filePath(QStringLiteral("protected-") + QFileInfo(source).fileName());
    if (!QFile::copy(source, fileName)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 2;
    }
    QByteArray plainDigest, protectedDigest;
    {
        // A first save makes the ".gg"; the protected copy is the same table under a password.
        TTable table;
        table.Open(fileName, QString(), false);
        table.Save();
        plainDigest = Digest(table).toHex();
        table.StorePassword(kInjectPassword);
        table.SaveAs(protectedName);
        protectedDigest = Digest(table).toHex();
    }
    const QString log = QDir::temp().filePath(QStringLiteral("saveinject-%1.log").arg(::getpid()));
    const TOpenCase cases[] = {
        {"plain", fileName, QString(), plainDigest},
        {"protected, no password", protectedName, QString(), QByteArray()},
        {"protected, password", protectedName, kInjectPassword, protectedDigest},
    };
    int bad = 0;
    for (const TOpenCase& c : cases) bad += InjectOpens(c, calls, folder.path(), log);
    QFile::remove(log);
    std::printf("all opens: %d bad\n", bad);
    return bad == 0 ? 0 : 1;
}

std::vector<TCall> ChosenCalls(std::span<const TCall> known, int argc, char** argv, int first)
{
    std::vector<TCall> calls;
    for (const TCall& call : known)
        for (int i = first; i < argc; ++i)
            if (std::strcmp(argv[i], call.Name) == 0) calls.push_back(call);
    if (argc == first) calls.assign(known.begin(), known.end());
    return calls;
}

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    try {
        if (argc == 4 && QByteArray(argv[1]) == "--save") return SaveTraced(QFile::decodeName(argv[2]), std::atoi(argv[3]));
        if (argc == 4 && QByteArray(argv[1]) == "--open-child")
            return OpenTraced(QFile::decodeName(argv[2]), QString::fromUtf8(argv[3]));
        if (argc >= 3 && QByteArray(argv[1]) == "--open")
            return RunOpens(QFile::decodeName(argv[2]), ChosenCalls(kOpenCalls, argc, argv, 3));
        if (argc < 2) {
            std::fprintf(stderr, "usage: saveinject [--open] TABLE [CALL...]\n");
            return 2;
        }
        return Run(QFile::decodeName(argv[1]), ChosenCalls(kCalls, argc, argv, 2));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
