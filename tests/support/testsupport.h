#pragma once

#include <QByteArray>
#include <QString>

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
