#pragma once

#include <QString>
#include <QStringList>

class TColumn;
class TRecords;
class TTable;

// The three texts that the table properties dialog shows about an open table: a short report
// on its file and state, a calculation summary of every column over each record list that has
// records, and the raw text of its ".gg" companion file. Texts come from the message table,
// numbers and dates in the user's formats.
class TTableInfo {
public:
    TTableInfo() = delete;

    // Appends the report: the table's name, an empty line, then file, file size, last file
    // update, record count, password and status, each as "caption: value".
    static void GetReport(const TTable& table, QStringList& lines);
    // Appends, for "All", "Search Results" and "Chosen" in turn when the list has records: the
    // list's caption, an empty line, one line per column (hidden and virtual ones too) as
    // "caption (calculation)", and an empty line.
    static void GetCalculations(const TTable& table, QStringList& lines);
    // Replaces the lines by those of the companion file when it exists; otherwise (a table
    // never saved included) leaves them untouched.
    static void GetSettingsText(const TTable& table, QStringList& lines);

    // The calculation of one column over the records, read as the grid shows them (virtual
    // columns by their formulas): minimum, maximum, sum and average of the numbers, the
    // earliest and latest dates, and the counts of "+", "-" and empty values, each only when
    // there is something to tell; empty when nothing applies.
    static QString ColumnCalculation(const TRecords& records, const TColumn& column);
};
