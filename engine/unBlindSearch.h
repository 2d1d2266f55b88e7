#pragma once

#include "unValues.h"

#include <QString>

class TColumn;
class TRecord;
class TRecords;

// The type-ahead search of the grid: moves the current record to the next record that
// contains the typed text (letter case ignored) in a visible column. Picture columns are
// left out while the record lists show pictures.
class TBlindSearch {
public:
    TBlindSearch() = delete;

    // From the current record (offset 0) or the one after it (offset 1) towards the end, or
    // from it or the one before it towards the start; with wrap the rest of the list
    // follows. The record found becomes the current one; false when there is none.
    static bool Find(const QString& text, TRecords& records, bool wrap, bool forward, int offset);
    // The first position from first up to last (or from last down to first) whose record
    // contains the text; -1 when none does or the text is empty.
    static int FindIn(const QString& text, const TRecords& records, bool forward, int first, int last);
    // The text inside one cell, for the highlight; false with range untouched when the text
    // is empty or the column is left out.
    static bool FindSubstring(const QString& text, const TColumn& column, TMatchRange& range, const TRecord& record);

private:
    static bool Skipped(const TColumn& column);
};
