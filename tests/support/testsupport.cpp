/*
 * Puts process-wide settings into a known state, reads and writes whole files, and runs code under
 * a file size limit. A changed code page stays until the formats are set again. The limited code
 * runs in a forked child, which hands back nothing but its exit status.
 */
#include "testsupport.h"

#include "baFileStream.h"
#include "baFormatSettings.h"

#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef QUILLERY_TEST_HAS_CORE
#include "cuLocalization.h"
#endif

QString FixturePath(const QString& name)
{
    return QStringLiteral(QUILLERY_FIXTURES "/") + name;
}

void ResetTestEnvironment()
{
    SetFormatSettings(TFormatSettings::UnitedStates());
#ifdef QUILLERY_TEST_HAS_CORE
    Localization().SetLanguage(0);
    Localization().SetDefaultLanguage(0);
    SetTitleMessageId(0);
    SetUserDefaultLanguageSource({});
#endif
}

void UseAnsiCodePage(int codePage)
{
    TFormatSettings formats = TFormatSettings::UnitedStates();
    formats.AnsiCodePage = codePage;
    SetFormatSettings(formats);
}

QByteArray ReadBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    // A failure here returns from this function only; the caller runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TChildEnd RunUnderFileSizeLimit(long limit, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return {};
    }
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        // Comes after the default action is restored, so an ignore inherited from the parent
        // cannot mask what this call does.
        IgnoreFileSizeSignal();
        const rlimit fileSize{rlim_t(limit), RLIM_INFINITY};
        // _exit skips exit handlers and leaves stdio buffers copied from the parent unflushed, so
        // no output appears twice.
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "waitpid failed";
        return {};
    }
    // Only the low 8 bits of body's result arrive: 256 reads as 0.
    if (WIFEXITED(status)) return {WEXITSTATUS(status), 0};
    return {-1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}
