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
//   saveinject --open TABLE [CALL...]   (default calls: every one listed in kOpenCalls)
//
// The same for opening: each lookup, open and read call of an open fails in turn, for the
// table as it is, and for a password-protected copy of it opened with and without its
// password. Each open must give the table as a normal open does (read-only allowed) or fail
// with an error: never defaults for what could not be read, never a protected file as text,
// and never a changed file in the folder.
//
//   saveinject --password TABLE [CALL...]   (default calls: kCalls and the removal of a name)
//
// The same for the saves that set, change and remove a password: each starts from the table
// as it was before (plain, or protected), and the next opening (which settles what the save
// left, probes the file and checks the password as the window does) must find the table wholly
// old under its old password with an error reported, or wholly new under its new one. Bad is
// also a file left beside the table that holds its records as plain text after a save that
// succeeded without naming it, or that others than the owner may read.
//
//   saveinject --recover TABLE [CALL...]   (default calls: every one listed in kRecoverCalls)
//
// The same for the open that settles a save left half-way: a save of a new version is left
// as a killed one leaves it (an ordinary save after its journal was written, and after the
// data file was renamed; a save into a data file with a second name, killed half-way through
// writing it in place, and after writing it), and each call of the next open fails in turn.
// The open must give the old or the new table whole with the pair on disk whole and nothing
// left, or fail with a message; a failed open must keep the journal while the pair on disk is
// not whole, and the next open must then settle it whole. Ends with "all recovering opens: N bad".
//
// With --race, two programs save the copy at once, each round: two child processes open it,
// change it to versions of their own and are let go to save together; the one that finds the
// table locked by the other has it read-only, so its save must fail with an error. Meanwhile
// a third child opens the table read-only again and again, each open giving the old table,
// the new one of either saver, or an error with a message, and a fourth cleans up stale
// temporary files in a loop as the start-up of another instance does. After each round the
// table must be wholly that of a save that succeeded (wholly old when neither did) and no new
// file may be left in the folder. Ends with "N rounds, M bad".

#include "baException.h"
#include "baSafeFile.h"
#include "benchSaveCheck.h"
#include "unProtection.h"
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
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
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
    if (!WaitUntilTraced()) return 4;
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
    QByteArray Output;
};

// One run of a child (arguments) with the n-th call failing. The child writes one byte when
// it is ready to be traced; what it writes after that is the run's output.
TRun RunOnce(const std::vector<std::string>& arguments, const TCall& call, int n, const QString& log)
{
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
    const pid_t child = Spawn(arguments, -1, out[1], err[1]);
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

// ---- Failures while an open settles a save left half-way ----

// Each call the recovering open makes to look at, open, read, write, sync, cut, rename or
// remove a file, with the error a real failure of it gives. It writes files with pwrite64
// only: a failing write would hit the child's report of what it opened.
constexpr TCall kRecoverCalls[] = {
    {"newfstatat", "EIO"}, {"statx", "EIO"},       {"fstat", "EIO"},      {"openat", "EACCES"},
    {"openat", "EIO"},     {"read", "EIO"},        {"pread64", "EIO"},    {"pwrite64", "EIO"},
    {"fsync", "EIO"},      {"ftruncate", "EIO"},   {"rename", "EACCES"},  {"renameat", "EACCES"},
    {"renameat2", "EACCES"}, {"unlink", "EACCES"}, {"unlinkat", "EIO"},   {"lseek", "EIO"},
    {"getdents64", "EIO"},
};

enum class TLeftPoint { JournalWritten, DataRenamed, InPlaceHalfWritten, InPlaceWritten };

struct TLeftCase {
    const char* Name;
    TLeftPoint Point;
};

constexpr TLeftCase kLeftCases[] = {
    {"journal written", TLeftPoint::JournalWritten},
    {"data file renamed", TLeftPoint::DataRenamed},
    {"in place, half-written", TLeftPoint::InPlaceHalfWritten},
    {"in place, written", TLeftPoint::InPlaceWritten},
};

QString CompanionOf(const QString& fileName)
{
    return QFileInfo(fileName).path() + u'/' + QFileInfo(fileName).completeBaseName() + QStringLiteral(".gg");
}

// In a child process: writes the new pair beside the table under a journal, as a save does,
// and dies at the point.
bool LeaveSave(const QString& fileName, const QByteArray& data, const QByteArray& companion, TLeftPoint point)
{
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            TSafeFileStream dataFile(fileName);
            TSafeFileStream companionFile(CompanionOf(fileName));
            dataFile.WriteBytes(data);
            companionFile.WriteBytes(companion);
            auto* journal = new TSafeFileJournal(fileName); // dies with the process
            journal->Begin({&dataFile, &companionFile});
            if (point == TLeftPoint::DataRenamed || point == TLeftPoint::InPlaceWritten) ::_exit(dataFile.Rename() == 0 ? 0 : 1);
            if (point == TLeftPoint::InPlaceHalfWritten) {
                QFile target(fileName);
                const qint64 half = data.size() / 2;
                ::_exit(target.open(QIODevice::ReadWrite) && target.write(data.constData(), half) == half ? 0 : 1);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The files of a folder, to be put back before each try; the second name of the data file
// (written in place) is made again as a link.
struct TFolderState {
    std::map<QString, QByteArray> Files;
    QString Link;
};

TFolderState TakeState(const QString& folder, const QString& link)
{
    TFolderState state{{}, link};
    for (const QString& name : FolderNames(folder))
        if (name != link) state.Files[name] = FileBytes(QDir(folder).filePath(name));
    return state;
}

void PutState(const QString& folder, const TFolderState& state, const QString& fileName)
{
    const QDir dir(folder);
    for (const QString& name : FolderNames(folder)) QFile::remove(dir.filePath(name));
    for (const auto& [name, bytes] : state.Files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
    }
    if (!state.Link.isEmpty() &&
        ::link(QFile::encodeName(fileName).constData(), QFile::encodeName(dir.filePath(state.Link)).constData()) != 0)
        std::abort();
}

struct TPair {
    QByteArray Data;
    QByteArray Companion;
    bool operator==(const TPair&) const = default;
};

TPair PairOnDisk(const QString& fileName)
{
    return {FileBytes(fileName), FileBytes(CompanionOf(fileName))};
}

// Every open of the table left at the case's point with each call failing in turn; the number
// of bad outcomes.
int InjectRecoveries(const TLeftCase& c, const QString& source, const std::vector<TCall>& calls, const QString& log)
{
    QTemporaryDir folder;
    const QString fileName = CopyTable(source, folder);
    if (fileName.isEmpty()) return 1;
    const bool inPlace = c.Point == TLeftPoint::InPlaceHalfWritten || c.Point == TLeftPoint::InPlaceWritten;
    const QString link = inPlace ? QStringLiteral("second-name.csv") : QString();
    if (inPlace && ::link(QFile::encodeName(fileName).constData(), QFile::encodeName(folder.filePath(link)).constData()) != 0)
        return 1;
    const QStringList before = FolderNames(folder.path());
    const TPair oldPair = PairOnDisk(fileName);
    // The new pair: the same table one version on, saved in a scratch folder.
    QByteArray oldDigest, newDigest;
    TPair newPair;
    {
        QTemporaryDir scratch;
        const QString copy = scratch.filePath(QFileInfo(fileName).fileName());
        if (!QFile::copy(fileName, copy) || !QFile::copy(CompanionOf(fileName), CompanionOf(copy))) return 1;
        TTable table;
        table.Open(copy, QString(), false);
        oldDigest = Digest(table).toHex();
        ApplyVersion(table, 1);
        table.Save();
        newDigest = Digest(table).toHex();
        newPair = PairOnDisk(copy);
    }
    if (!LeaveSave(fileName, newPair.Data, newPair.Companion, c.Point)) {
        std::printf("%s: the save could not be left\n", c.Name);
        return 1;
    }
    const TFolderState left = TakeState(folder.path(), link);
    const QString journal = folder.filePath(QStringLiteral(".") + QFileInfo(fileName).fileName() + QStringLiteral(".journal"));
    int bad = 0;
    for (const TCall& call : calls) {
        int opened = 0, failed = 0, wrong = 0;
        for (int n = 1;; ++n) {
            PutState(folder.path(), left, fileName);
            const TRun run = RunOnce({"/proc/self/exe", "--open-child", QFile::encodeName(fileName).toStdString(), ""}, call, n, log);
            const QByteArray digest = run.Output.split(' ').value(0);
            const TPair onDisk = PairOnDisk(fileName);
            const bool whole = onDisk == oldPair || onDisk == newPair;
            const bool journalKept = QFile::exists(journal);
            QString problem;
            if (run.ExitCode == 0) {
                if (digest != oldDigest && digest != newDigest) problem = QStringLiteral("opened a table neither old nor new");
                else if (!whole) problem = QStringLiteral("opened, the pair on disk mixed");
                else if (!Leftovers(folder.path(), before).isEmpty()) problem = QStringLiteral("opened, files left");
            } else if (run.ExitCode != 1 || run.Message.isEmpty()) {
                problem = QStringLiteral("failed without a message");
            } else if (!whole && !journalKept) {
                problem = QStringLiteral("failed, the pair mixed and the journal gone");
            } else {
                // The next open settles it.
                try {
                    const QByteArray again = Digest(*OpenTable(fileName)).toHex();
                    if ((again != oldDigest && again != newDigest) || !(PairOnDisk(fileName) == oldPair || PairOnDisk(fileName) == newPair))
                        problem = QStringLiteral("failed, and the next open found the pair mixed");
                    else if (!Leftovers(folder.path(), before).isEmpty())
                        problem = QStringLiteral("failed, and the next open left files");
                } catch (const std::exception& e) {
                    problem = QStringLiteral("failed, and so did the next open: ") + QString::fromUtf8(e.what());
                }
            }
            if (!problem.isEmpty()) {
                ++wrong;
                std::printf("%s, %s=%s #%d: %s (exit %d: %s)\n", c.Name, call.Name, call.Error, n, qPrintable(problem),
                            run.ExitCode, run.Message.constData());
            } else {
                ++(run.ExitCode == 0 ? opened : failed);
            }
            if (!run.Injected) break;
        }
        std::printf("%-24s %-10s %-6s %3d opened whole, %3d failed with an error, %3d bad\n", c.Name, call.Name, call.Error,
                    opened, failed, wrong);
        bad += wrong;
    }
    return bad;
}

int RunRecoveries(const QString& source, const std::vector<TCall>& calls)
{
    const QString log = QDir::temp().filePath(QStringLiteral("saveinject-%1.log").arg(::getpid()));
    int bad = 0;
    for (const TLeftCase& c : kLeftCases) bad += InjectRecoveries(c, source, calls, log);
    QFile::remove(log);
    std::printf("all recovering opens: %d bad\n", bad);
    return bad == 0 ? 0 : 1;
}

// ---- Saves that set, change and remove the password ----

struct TPasswordSave {
    const char* Name;
    const char* Before; // empty: plain
    const char* After;
};

constexpr TPasswordSave kPasswordSaves[] = {
    {"set", "", "inject"}, {"change", "inject", "inject2"}, {"remove", "inject", ""}};

// Beyond kCalls: removing the second name of the old content, or a temporary file.
constexpr TCall kRemoveCalls[] = {{"unlink", "EIO"}, {"unlinkat", "EIO"}};

// The child: opens the table with its password, changes it and its password, tells the
// parent, waits for the tracer, saves.
int SavePasswordTraced(const QString& fileName, const QString& before, const QString& after)
{
    TTable table;
    table.Open(fileName, before, false);
    ApplyVersion(table, 1);
    table.StorePassword(after);
    if (::write(STDOUT_FILENO, "s", 1) != 1) return 3;
    if (!WaitUntilTraced()) return 4;
    return SaveReporting(table);
}

// The table as the next opener sees it, as the window opens it: what a save left is settled,
// the file probed, and of the two passwords the one it takes (empty for a plain file).
std::unique_ptr<TTable> OpenAsTheWindow(const QString& fileName, const QString& first, const QString& second,
                                        QString& password)
{
    const QString data = TTable::SettleFiles(fileName);
    password.clear();
    if (TProtecter::GetFileKind(data) != pfPlain) {
        TProtecter::CheckWhole(data);
        for (const QString& candidate : {first, second})
            if (!candidate.isEmpty() && TProtecter::CheckPassword(data, candidate)) password = candidate;
        if (password.isEmpty()) throw Exception(QStringLiteral("neither password opens the table"));
    }
    auto table = std::make_unique<TTable>();
    table->Open(fileName, password, true);
    return table;
}

struct TTableBytes {
    QByteArray Data;
    QByteArray Companion;
};

void PutBack(const QString& fileName, const TTableBytes& bytes)
{
    for (const auto& [name, content] : {std::pair(fileName, bytes.Data), std::pair(CompanionOf(fileName), bytes.Companion)}) {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) std::abort();
    }
}

// What a run left beside the table that holds records as plain text: a temporary file of the
// data file that is neither empty nor a protected container. Named: those the save's message
// names; readable: those others than the owner may read.
struct TPlainCopies {
    QStringList Unnamed;
    QStringList Readable;
};

TPlainCopies PlainCopies(const QString& fileName, const QStringList& left, const QByteArray& message)
{
    const QString prefix = u'.' + QFileInfo(fileName).fileName() + QStringLiteral(".tmp-");
    TPlainCopies copies;
    for (const QString& name : left) {
        const QString path = QFileInfo(fileName).path() + u'/' + name;
        const QByteArray bytes = FileBytes(path);
        if (!name.startsWith(prefix) || bytes.isEmpty() ||
            bytes.startsWith(QByteArrayView(TProtecter::kSignature, TProtecter::kSignatureSize)))
            continue;
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) == 0 && (status.st_mode & 077) != 0) copies.Readable << name;
        if (!message.contains(QFile::encodeName(name))) copies.Unnamed << name;
    }
    return copies;
}

// Every run of one password save with each call failing in turn; the number of bad outcomes.
int InjectPasswordSave(const TPasswordSave& save, const QString& fileName, const TTableBytes& start,
                       const std::vector<TCall>& calls, const QStringList& before, const QString& log)
{
    const QString folder = QFileInfo(fileName).path();
    const QString oldPassword = QString::fromLatin1(save.Before);
    const QString newPassword = QString::fromLatin1(save.After);
    PutBack(fileName, start);
    QString password;
    std::unique_ptr<TTable> table = OpenAsTheWindow(fileName, oldPassword, newPassword, password);
    const QByteArray oldDigest = Digest(*table);
    ApplyVersion(*table, 1);
    const QByteArray newDigest = Digest(*table);
    table.reset();
    int bad = 0;
    for (const TCall& call : calls) {
        TCounts counts;
        for (int n = 1;; ++n) {
            PutBack(fileName, start);
            const TRun run = RunOnce({"/proc/self/exe", "--password-save", QFile::encodeName(fileName).toStdString(),
                                      save.Before, save.After},
                                     call, n, log);
            const QStringList leftRaw = Leftovers(folder, before);
            const TPlainCopies plain = PlainCopies(fileName, leftRaw, run.Message);
            QByteArray digest;
            QString opened = QStringLiteral("(no password)");
            try {
                table = OpenAsTheWindow(fileName, oldPassword, newPassword, password);
                digest = Digest(*table);
                opened = password;
                table.reset();
            } catch (const std::exception& e) {
                opened = QString::fromUtf8(e.what());
            }
            const QStringList left = Leftovers(folder, before);
            if (!run.Injected) {
                if (run.ExitCode != 0) std::printf("%s, %s #%d: not injected, yet the save failed: %s\n", save.Name, call.Name, n, run.Message.constData());
                break;
            }
            const bool isOld = digest == oldDigest && opened == oldPassword && run.ExitCode == 1 && !run.Message.isEmpty();
            const bool isNew = digest == newDigest && opened == newPassword && run.ExitCode == 0;
            const bool good = (isOld || isNew) && left.isEmpty() && plain.Readable.isEmpty() &&
                              (run.ExitCode != 0 || plain.Unnamed.isEmpty());
            if (!good) {
                ++counts.Bad;
                std::printf("%s, %s #%d: %s under \"%s\", exit %d (%s), left: %s (plain: %s) / after opening: %s\n", save.Name,
                            call.Name, n, digest == newDigest ? "new" : digest == oldDigest ? "old" : "MIXED",
                            qPrintable(opened), run.ExitCode, run.Message.constData(), qPrintable(leftRaw.join(u' ')),
                            qPrintable(plain.Unnamed.join(u' ')), qPrintable(left.join(u' ')));
            } else if (isNew) {
                ++counts.New;
            } else {
                ++counts.OldWithError;
            }
        }
        std::printf("%-7s %-10s %3d old with an error, %3d new, %3d bad\n", save.Name, call.Name, counts.OldWithError,
                    counts.New, counts.Bad);
        bad += counts.Bad;
    }
    return bad;
}

int RunPasswordSaves(const QString& source, const std::vector<TCall>& calls)
{
    QTemporaryDir folder;
    const QString fileName = CopyTable(source, folder);
    if (fileName.isEmpty()) return 2;
    const TTableBytes plain{FileBytes(fileName), FileBytes(CompanionOf(fileName))};
    TTableBytes protectedBytes;
    {
        TTable table;
        table.Open(fileName, QString(), false);
        table.StorePassword(QString::fromLatin1(kPasswordSaves[1].Before));
        table.Save();
        protectedBytes = {FileBytes(fileName), FileBytes(CompanionOf(fileName))};
    }
    const QStringList before = FolderNames(folder.path());
    const QString log = QDir::temp().filePath(QStringLiteral("saveinject-%1.log").arg(::getpid()));
    int bad = 0;
    for (const TPasswordSave& save : kPasswordSaves)
        bad += InjectPasswordSave(save, fileName, *save.Before ? protectedBytes : plain, calls, before, log);
    QFile::remove(log);
    std::printf("all password saves: %d bad\n", bad);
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
        if (argc == 4 && QByteArray(argv[1]) == "--open-child")
            return OpenTraced(QFile::decodeName(argv[2]), QString::fromUtf8(argv[3]));
        if (argc == 5 && QByteArray(argv[1]) == "--password-save")
            return SavePasswordTraced(QFile::decodeName(argv[2]), QString::fromLatin1(argv[3]), QString::fromLatin1(argv[4]));
        if (argc >= 3 && QByteArray(argv[1]) == "--password") {
            std::vector<TCall> known(std::begin(kCalls), std::end(kCalls));
            known.insert(known.end(), std::begin(kRemoveCalls), std::end(kRemoveCalls));
            return RunPasswordSaves(QFile::decodeName(argv[2]), ChosenCalls(known, argc, argv, 3));
        }
        if (argc >= 3 && QByteArray(argv[1]) == "--open")
            return RunOpens(QFile::decodeName(argv[2]), ChosenCalls(kOpenCalls, argc, argv, 3));
        if (argc >= 3 && QByteArray(argv[1]) == "--recover")
            return RunRecoveries(QFile::decodeName(argv[2]), ChosenCalls(kRecoverCalls, argc, argv, 3));
        if (argc == 4 && QByteArray(argv[1]) == "--race-save") return SaveRacing(QFile::decodeName(argv[2]), std::atoi(argv[3]));
        if (argc >= 3 && QByteArray(argv[1]) == "--race-read")
            return ReadRacing(QFile::decodeName(argv[2]), QList<QByteArray>(argv + 3, argv + argc));
        if (argc == 3 && QByteArray(argv[1]) == "--race-clean") return CleanRacing(QFile::decodeName(argv[2]));
        if ((argc == 3 || argc == 4) && QByteArray(argv[1]) == "--race")
            return Race(QFile::decodeName(argv[2]), argc == 4 ? std::atoi(argv[3]) : 20);
        if (argc < 2) {
            std::fprintf(stderr, "usage: saveinject [--open | --password | --recover] TABLE [CALL...] | saveinject --race TABLE [ROUNDS]\n");
            return 2;
        }
        return Run(QFile::decodeName(argv[1]), ChosenCalls(kCalls, argc, argv, 2));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
