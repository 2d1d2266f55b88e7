#pragma once

#include <QString>

class TKnot;

// What reading a table's ".gg" found. The ".gg" is what its name leads to, through links.
enum class TCompanionState {
    Missing,  // no file of that name: every part takes its defaults
    Whole,    // a whole document of a table
    Damaged,  // a file, but too large, cut off, or not a table's document
    NotAFile, // a folder, a device, a pipe, a socket, or a name that leads nowhere (a link
              // loop, a path through a file): never read, and nothing in it to keep
};

// Reads a table's ".gg" into root: empty when the file is missing or no file, otherwise what
// could be read of it, also of a damaged file. Never blocks on a pipe. A lookup, open or read
// that fails (an input/output error, no permission, no memory) raises EFileError naming the
// file and the system's reason: it says nothing about the file, so nothing is decided from it.
TCompanionState LoadCompanionTree(const QString& fileName, TKnot& root);
// The same for any file of the program's element trees (its settings, its recent files):
// Whole for any whole document, whatever its root is called.
TCompanionState LoadTreeFile(const QString& fileName, TKnot& root);

// Keeps a damaged file beside it under the first free name of fileName.damaged,
// fileName.damaged-2, ..., so that a later one never replaces one kept earlier. The kept
// file is a copy, not a second name of the file: a save writes a file with several names in
// place, which would change the kept one too. A file that an earlier opening kept already
// (the same bytes) is not kept twice. Returns the kept name; raises EFileError naming the file
// when it cannot be kept (no right to write the folder, a full disk, a name too long).
QString KeepDamagedFile(const QString& fileName);
