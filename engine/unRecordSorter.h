#pragma once

#include "baLargeMemory.h"
#include "unRecord.h"
#include "unSortKey.h"
#include "unThreadTeam.h"
#include "unValues.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// How a sort spreads over the cores: Threads sort together, and the parts the quicksort
// splits the list into are split further by all of them at once while they hold more than
// LeafEntries records; each shorter part is then sorted by one thread.
struct TSortThreads {
    int Threads = 1;
    qsizetype LeafEntries = 1;
};

// Every core the process may run on, for a list long enough to gain from them.
TSortThreads DefaultSortThreads(qsizetype count);

// Sorts records by CompareRecords with the quicksort of the record lists, fast enough for a
// million records: each primary value is classified (number, date, time, text) once per
// sort, and virtual columns are computed once per record. The order is exactly that of CompareRecords (which is no strict weak order, so
// std::sort would not do).
//
// Each record takes 16 bytes while it is sorted: its index and the compact key of its primary
// value (TSortKey), which settles most comparisons without reading the record. When many
// primary values are equal, the next key's values get compact keys of 8 bytes as well; the
// keys after it are read from the records.
//
// On several threads the order is the same, exchange for exchange: a partition compares
// every entry of its part with the pivot, which does not depend on where the entry stands,
// so the comparisons can be made by all threads first and the exchanges done after; and the
// parts a partition leaves are sorted independently of each other.
class TRecordSorter {
public:
    // The key columns: the primary, the secondary ones in order, then every other column of
    // the primary's list in list order. The records must stay while the sorter is used.
    TRecordSorter(const std::vector<TRecord*>& records, const TColumn& primary, const std::vector<TColumn*>& secondary,
                  TSortThreads threads = {});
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
    // What each thread of a sort has of its own, on cache lines of its own.
    struct alignas(64) TScratch {
        std::vector<char16_t> BufferA;
        std::vector<char16_t> BufferB;
        bool Swapped = false;
    };
    struct TRange {
        qsizetype Left;
        qsizetype Right;
    };

    int Compare(const TEntry& a, const TEntry& b, TScratch& scratch);
    int CompareSecond(quint32 slotA, quint32 slotB, TScratch& scratch);
    // The result of comparing a key's values after their compact keys told what they tell.
    int Settle(TKey& key, const TSortDecision& decision, quint32 slotA, quint32 slotB, TScratch& scratch);
    // CompareClassified of the whole values, each classified anew.
    int CompareWhole(TKey& key, quint32 slotA, quint32 slotB, TScratch& scratch);
    // Makes the compact key of every record's value of key in two passes over the records:
    // the first gathers the characters the values begin with, so that the keys can code them
    // in as few bits as the column needs.
    template <typename Store>
    void BuildKeys(const TKey& key, TSortAlphabet& alphabet, Store store);
    void BuildSecond();
    // Whether so many records share their primary value that the second key's compact keys
    // pay: told by a sample of the primary keys before a sort on several threads.
    bool ManySharedPrimaries() const;
    // A virtual column's values, computed once per sort.
    void BuildTexts(TKey& key);
    QAnyStringView Raw(const TKey& key, quint32 slot) const;
    QStringView Wide(const TKey& key, quint32 slot, std::vector<char16_t>& buffer) const;
    void QuickSort(qsizetype left, qsizetype right, bool ascending, TScratch& scratch);
    void ParallelSort(bool ascending);
    // The partition of the quicksort over range, each entry's comparison with the pivot given
    // by signs; the final I and J.
    std::pair<qsizetype, qsizetype> Partition(TRange range, qint8* signs, bool ascending, bool& swapped);
    // work(member, begin, end) over count items split into pieces for the threads (member of
    // the team, 0 without one).
    template <typename Work>
    void Spread(size_t count, Work work);
    // work(member, k) for every k below count, each thread taking the next k when it is free;
    // on several threads only.
    template <typename Work>
    void Share(size_t count, Work work);
    // The partitions scan the entries in order, and the second key of each lies anywhere:
    // loading it some entries ahead hides the wait when many primary values are equal. Only
    // entries of the part being partitioned are looked at: other threads move the others.
    static constexpr qsizetype kSecondAhead = 8;
    [[gnu::always_inline]] void PrefetchSecond(qsizetype index, qsizetype left, qsizetype right) const
    {
        if (!m_second.empty() && index >= left && index <= right)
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
    std::optional<TLentTeam> m_team; // its threads wait on for the next sort or search
    qsizetype m_leafEntries;
    std::vector<TScratch> m_scratch; // by member of the team; one without it
};
