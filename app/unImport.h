#pragma once

#include <QString>
#include <QStringList>

class TRecords;
class TTable;

// Importing further data files into an open table: each file is read into a list of its own
// over the table's columns, filtered by the table's options and then handed to "All" in one
// step. The table keeps the records it takes; the undo history is cleared, since none of its
// operations knew them.

// Reads the delimited text of the file into records, an empty master list over the table's
// columns: the separator is the one the file's extension implies, else detected; every
// record gets at least one value per real column of the table. A file with more fields
// appends real columns to the table (refused, with nothing appended, beyond the column
// limit).
void ReadImportFile(TTable& table, const QString& fileName, TRecords& records);

// Unless the table's NoTrim is set, every value loses its leading and trailing blanks (the
// characters up to U+0020). Then, unless AllowEmpty is set, records without a value (counter
// and virtual columns not counted) are dropped and freed; with NoEquals so are records equal
// to one that "All" holds already, compared through hashing. Equal records inside the list
// all stay. Shows the progress when the option asks for it.
void FilterImportedRecords(TTable& table, TRecords& records);

// Clears the table's undo history and hands the records to "All": appended, or with
// InsertFirst inserted one by one at the top (so in reverse order), the current record of
// "All" then being the first one that was there before. records ends empty, owning nothing.
// The table becomes modified.
void InsertImportedRecords(TTable& table, TRecords& records);

// The three steps for each file in turn, each file under the busy cursor; returns the number
// of records taken. An error stops the import at the file that raised it, the files before it
// staying imported.
qint64 ImportFiles(TTable& table, const QStringList& fileNames);
