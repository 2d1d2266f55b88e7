#pragma once

#include "baLargeMemory.h"
#include "unRecord.h"
#include "unSortKey.h"
#include "unValues.h"

#include <QString>

#include <memory>
#include <vector>

// Sorts records by CompareRecords with the quicksort of the record lists, fast enough for a
// million records: each primary value is classified (number, date, time, text) once per
// sort, and virtual columns are computed once per record. The order is exactly that of CompareRecords (which is no strict weak order, so
// std::sort would not do).
//
// Each record takes 16 bytes while it is sorted: its index and the compact key of its primary
// value (TSortKey), which settles most comparisons without reading the record. When many
// primary values are equal, the next key's values get compact keys of 8 bytes as well; the
// keys after it are read from the records.
class TRecordSorter {
public:
    // The key columns: the primary, the secondary ones in order, then every other column of
    // the primary's list in list order. The records must stay while the sorter is used.
    TRecordSorter(const std::vector<TRecord*>& records, const TColumn& primary, const std::vector<TColumn*>& secondary);
    ~TRecordSorter();
    TRecordSorter(const TRecordSorter&) = delete;
    TRecordSorter& operator=(const TRecordSorter&) = delete;

    // Sorts the records given to the constructor; true when any swap took place (a swap of
    // a record with itself counts).
    bool Sort(bool ascending);
    // The records in their sorted order. The sorter gives up its entries to make room for
    // them, and sorts nothing after.
    std::vector<TRecord*> Records();

private:
    struct TEntry {
        quint32 Slot; // the index of the record given to the constructor
        quint32 High; // the primary key's TSortKey
        quint64 Low;
    };
    static_assert(sizeof(TEntry) == 16, "a record takes 16 bytes while it is sorted");
    struct TKey {
        const TColumn* Column;
        bool CaseSensitive;
        bool Built = false;
        std::vector<QString> Texts; // by slot, virtual columns only
    };

    int Compare(const TEntry& a, const TEntry& b);
    int CompareSecond(quint32 slotA, quint32 slotB);
    // The result of comparing a key's values after their compact keys told what they tell.
    int Settle(TKey& key, const TSortDecision& decision, quint32 slotA, quint32 slotB);
    // CompareClassified of the whole values, each classified anew.
    int CompareWhole(TKey& key, quint32 slotA, quint32 slotB);
    // Makes the compact key of every record's value of key in two passes over the records:
    // the first gathers the characters the values begin with, so that the keys can code them
    // in as few bits as the column needs.
    template <typename Store>
    void BuildKeys(const TKey& key, TSortAlphabet& alphabet, Store store);
    // A virtual column's values, computed once per sort.
    void BuildTexts(TKey& key);
    QAnyStringView Raw(const TKey& key, quint32 slot) const;
    QStringView Wide(const TKey& key, quint32 slot, std::vector<char16_t>& buffer) const;
    void QuickSort(qsizetype left, qsizetype right, bool ascending);
    // The partitions scan the entries in order, and the second key of each lies anywhere:
    // loading it some entries ahead hides the wait when many primary values are equal.
    static constexpr qsizetype kSecondAhead = 8;
    [[gnu::always_inline]] void PrefetchSecond(qsizetype index) const
    {
        if (!m_second.empty() && index >= 0 && size_t(index) < m_entries.size())
            __builtin_prefetch(&m_second[m_entries[size_t(index)].Slot]);
    }

    const std::vector<TRecord*>& m_records;
    std::vector<TEntry, TLargeAllocator<TEntry>> m_entries;
    std::vector<TKey> m_keys;
    TSortAlphabet m_alphabet;
    // The second key's compact keys by slot, made once enough primary values were equal, and
    // freed when the sort ends.
    std::vector<quint64, TLargeAllocator<quint64>> m_second;
    std::unique_ptr<TSortAlphabet> m_secondAlphabet;
    size_t m_secondComparisons = 0;
    TValueFormats m_formats;
    std::vector<char16_t> m_bufferA;
    std::vector<char16_t> m_bufferB;
    bool m_swapped = false;
};
