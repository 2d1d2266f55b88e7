#include "baFileStream.h"
#include "baSessionSignals.h"
#include "cuEdition.h"
#include "unProgram.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    HoldSessionSignals();
    IgnoreFileSizeSignal();
    SetEdition(QUILLERY_PORTABLE_EDITION ? TEdition::Portable : TEdition::Installed);
    // Relative file names on the command line mean this folder; the program changes its
    // current folder later.
    const QString startFolder = QDir::currentPath();
    QApplication app(argc, argv);
    return RunProgram(app.arguments().mid(1), startFolder);
}
