#pragma once

// The scratch folder of a fuzz target that writes files: in memory where the system has one,
// since every save or settled journal syncs its files and the folder, which on a disk took
// most of each input's time, and in memory costs nothing.

#include <QDir>
#include <QTemporaryDir>

inline QTemporaryDir& FuzzFolder()
{
    const QString shared = QStringLiteral("/dev/shm");
    static QTemporaryDir folder((QDir(shared).exists() ? shared : QDir::tempPath()) + QStringLiteral("/quillery-fuzz-XXXXXX"));
    return folder;
}
