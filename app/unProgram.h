#pragma once

#include <QString>
#include <QStringList>

// The program's life on the application object that main() made: the desktop's services and
// the program's modules come up, then the global data module and the main window; the message
// loop runs until the main window closes; then everything goes down in the reverse order, the
// main window and the global data module writing the settings back. arguments come without
// the program's name; startFolder is the current folder when the program started. Returns the
// message loop's exit code, or 1 when the start failed (the failure is shown).
int RunProgram(const QStringList& arguments, const QString& startFolder);
