/*
 * Looks for typed text in the cells of the visible columns and makes the record found the current
 * one. Find splits the list at the current record into one or two ranges, and FindIn walks each of
 * them record by record. FindSubstring applies the same column test to a single cell. No state is
 * kept between calls.
 */
#include "unBlindSearch.h"

#include "cuUtils.h"
#include "unColumns.h"
#include "unConditions.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"

#include <algorithm>
#include <vector>

bool TBlindSearch::Skipped(const TColumn& column)
{
    return column.ColumnType() == ctPicture && Options().Flip().ShowPictures().Value();
}

int TBlindSearch::FindIn(const QString& text, const TRecords& records, bool forward, int first, int last)
{
    if (text.isEmpty()) return -1;
    std::vector<TConditionMatcher> matchers;
    for (const TColumn* column : records.Columns())
        if (column->Visible() && !Skipped(*column)) matchers.emplace_back(*column, ckContain, text, true, 0);
    auto contains = [&](int index) {
        const TRecord& record = *records[index];
        return std::any_of(matchers.begin(), matchers.end(), [&](TConditionMatcher& m) { return m.Matches(record); });
    };
    // Clamping lets callers pass ranges that run off the list; an empty list makes last -1 and
    // neither loop runs.
    first = std::max(first, 0);
    last = std::min(last, records.Count() - 1);
    if (forward) {
        for (int i = first; i <= last; ++i)
            if (contains(i)) return i;
    } else {
        for (int i = last; i >= first; --i)
            if (contains(i)) return i;
    }
    return -1;
}

bool TBlindSearch::Find(const QString& text, TRecords& records, bool wrap, bool forward, int offset)
{
    const TBusyCursor wait;
    const int current = records.ItemIndex();
    const int last = records.Count() - 1;
    int found = -1;
    if (forward) {
        found = FindIn(text, records, true, std::max(current + offset, 0), last);
        // The wrapped range stops short of the current record: with current 4 and offset 1,
        // records 5 to the end are tried, then 0 to 3.
        if (found < 0 && wrap) found = FindIn(text, records, true, 0, current - 1);
    } else {
        if (current - offset >= 0) found = FindIn(text, records, false, 0, current - offset);
        if (found < 0 && wrap) found = FindIn(text, records, false, current + 1, last);
    }
    if (found < 0) return false;
    records.SetItemIndex(found);
    return true;
}

bool TBlindSearch::FindSubstring(const QString& text, const TColumn& column, TMatchRange& range, const TRecord& record)
{
    if (text.isEmpty() || Skipped(column)) return false;
    return FindMatch(record.GetField(column), ckContain, text, range, true);
}
