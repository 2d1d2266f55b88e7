#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A folder of fixture files checked in under tests/fixtures.
QString FixturePath(const QString& name);

// Sets the process-wide state every test starts from: fixed US formats and, where the core
// library is linked, no chosen language and no title message.
void ResetTestEnvironment();
// The fixed US formats with another ANSI code page, as a user of that locale has them.
void UseAnsiCodePage(int codePage);

// A file's bytes; empty when it cannot be read.
QByteArray ReadBytes(const QString& fileName);
// Writes the bytes as the whole file; a file that cannot be written fails the test.
void WriteBytes(const QString& fileName, const QByteArray& bytes);

// How a child process ended: its exit code, or -1 and the signal that ended it.
struct TChildEnd {
    int ExitCode = -1;
    int Signal = 0;
};
// Runs body in a child process whose files may grow to limit bytes and which, as the program
// does from its start, lets a write beyond that fail instead of the limit's signal ending it;
// the child exits with body's result, or with 77 where the system does not allow the limit.
// The child's limit and signals are its own.
TChildEnd RunUnderFileSizeLimit(long limit, const std::function<int()>& body);
