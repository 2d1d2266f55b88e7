#pragma once

#include "baLargeMemory.h"
#include "unRecord.h"
#include "unValues.h"

#include <QString>

#include <vector>

// Sorts records by CompareRecords with the quicksort of the record lists, fast enough for a
// million records: each value of a column is classified (number, date, time, text) once per
// sort, when the comparison first needs that column, and virtual columns are computed once
// per record. The order is exactly that of CompareRecords (which is no strict weak order, so
// std::sort would not do).
class TRecordSorter {
public:
    // The key columns: the primary, the secondary ones in order, then every other column of
    // the primary's list in list order.
    TRecordSorter(const std::vector<TRecord*>& records, const TColumn& primary, const std::vector<TColumn*>& secondary);
    ~TRecordSorter();
    TRecordSorter(const TRecordSorter&) = delete;
    TRecordSorter& operator=(const TRecordSorter&) = delete;

    // Sorts the records given to the constructor; true when any swap took place (a swap of
    // a record with itself counts).
    bool Sort(bool ascending);
    // The records in their sorted order.
    std::vector<TRecord*> Records() const;

private:
    struct TEntry;
    struct TKey;

    int Compare(const TEntry& a, const TEntry& b);
    int CompareKey(size_t index, const TEntry& a, const TEntry& b);
    void Build(size_t first, size_t last);
    QStringView Text(const TKey& key, const TEntry& entry, std::vector<char16_t>& buffer) const;
    void QuickSort(qsizetype left, qsizetype right, bool ascending);

    std::vector<TEntry, TLargeAllocator<TEntry>> m_entries;
    std::vector<TKey> m_keys;
    TValueFormats m_formats;
    std::vector<char16_t> m_bufferA;
    std::vector<char16_t> m_bufferB;
    bool m_swapped = false;
};
