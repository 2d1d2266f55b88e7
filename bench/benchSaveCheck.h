#pragma once

// What the save tests by hand (killtest, saveinject) check after a save that was killed or
// made to fail: the table as the next opener sees it, and the files left in its folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class TTable;

// A save's change of version round: the version goes into the first value (data file) and
// the caption of the first column (".gg").
void ApplyVersion(TTable& table, int round);
// The first caption and first value, "v<round>" after ApplyVersion.
QString CaptionVersion(const TTable& table);
QString ValueVersion(const TTable& table);

// Every caption of the columns and every value of the records.
QByteArray Digest(const TTable& table);

// The table as the next opener sees it (read-only: the opener completes or undoes a commit
// left half-way).
std::unique_ptr<TTable> OpenTable(const QString& fileName);

// Every name in the folder, folders and hidden files included.
QStringList FolderNames(const QString& folder);
// The names in the folder that are not in before.
QStringList Leftovers(const QString& folder, const QStringList& before);
