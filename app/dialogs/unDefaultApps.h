#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The program the desktop opens files of a MIME type with, looked up by the desktop's own
// rules (GIO: the user's and the system's choices, then the installed applications), and
// started for one file with an argument list, never through a shell.

// The command template of a MIME type's default application: its desktop entry's Exec line
// split into arguments, field codes (%f, %u, ...) still in them. Empty when there is none.
QStringList DefaultAppTemplate(const QString& mimeType);

// Puts the file into a command template: %f and %F become the file, %u and %U its file URL,
// each as one argument whatever the name holds; %% becomes %; the other field codes are
// dropped. A template without a file code gets the file as its last argument.
QStringList ExpandAppTemplate(const QStringList& command, const QString& fileName);

// Whether the MIME type has a default application.
bool HasDefaultApp(const QString& mimeType);
// Starts the MIME type's default application with the file; false when there is none or it
// could not be started.
bool OpenWithDefaultApp(const QString& mimeType, const QString& fileName);

// Tests put their own lookup in place of the desktop's (null goes back to it).
using TAppTemplateLookup = std::function<QStringList(const QString& mimeType)>;
void SetAppTemplateLookup(TAppTemplateLookup lookup);
