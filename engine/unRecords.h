#pragma once

#include "cuItfObject.h"
#include "unRecord.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TColumn;
class TColumns;
class TStream;

enum TSortDirection { sdNone = 0, sdAscending = 1, sdDescending = 2 };

// The secondary sort columns of a list, in order; empty for none.
using TColumnList = std::vector<TColumn*>;

// The largest count and capacity of a record list.
constexpr int kMaxListSize = 0x1FFFFFFF;

// A list of records bound to one column list. The master list of a table owns its records;
// the other lists of the table hold records of the master without owning them. A list keeps
// its order, a current record (ItemIndex), a sort state and an update bracket that gathers
// its changes into one pair of messages on the bus (sender: the list): msgBeginUpdate when
// the outermost bracket opens; at its close msgRecordsChanged and msgRecordsReordered when
// the content or the order changed, msgItemIndexChanged and msgItemIndexAssigned when the
// current index had to be clamped, then msgEndUpdate. Every change brackets itself.
//
// The master list follows its column list on the bus, keeping every record's values at the
// DataIndex of their columns (msgRecordsEdited after each such change).
class TRecords {
public:
    // Without a master the list is its own master and owns the records added to it.
    explicit TRecords(TColumns& columns, TRecords* master = nullptr);
    // Frees the records when the list is its own master.
    ~TRecords();
    TRecords(const TRecords&) = delete;
    TRecords& operator=(const TRecords&) = delete;

    TColumns& Columns() const { return m_columns; }
    TRecords* Master() const { return m_master; }
    bool IsMaster() const { return m_master == this; }

    int Count() const { return int(m_items.size()); }
    int Capacity() const { return m_capacity; }
    TRecord* Items(int index) const { return m_items[size_t(index)]; }
    TRecord* operator[](int index) const { return Items(index); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    // PrefetchRecordsAhead over this list: a loop over a long list calls it at every step.
    [[gnu::always_inline]] void PrefetchAhead(int index) const
    {
        PrefetchRecordsAhead(size_t(index), m_items.size(), [this](size_t i) { return m_items[i]; });
    }

    int UpdateCount() const { return m_updateCount; }
    void BeginUpdate();
    void EndUpdate();

    // ---- Content. A master list takes ownership of every record added to it. ----
    int Add(TRecord* record);
    int Add(std::unique_ptr<TRecord> record) { return Add(record.release()); }
    void Insert(int index, TRecord* record);
    void Delete(int index);
    // Deletes the first occurrence; its former index, or -1 when absent.
    int Remove(const TRecord* record);
    int IndexOf(const TRecord* record) const;
    void Toggle(TRecord* record);
    void AddIfAbsent(TRecord* record);
    // Appends every record of the other list in its order.
    void AddList(const TRecords& other);
    // On an empty list AddList; otherwise each record of the other list in turn is deleted
    // when present, else appended.
    void ToggleList(const TRecords& other);
    // On an empty list AddList; otherwise each record of the other list in turn is appended
    // when absent.
    void Union(const TRecords& other);
    // Inserts the other list's records one by one at the same index (so in reverse order).
    void InsertList(int index, const TRecords& other);
    void Assign(const TRecords& other);
    // Empties the list and releases its capacity; frees nothing.
    void Clear();
    // Frees every record, then empties the list.
    void FreeRecords();
    // The same as calling Remove for each given record, in one pass over the list.
    void RemoveRecords(const std::vector<const TRecord*>& records);
    // Keeps only the records whose flag in keep (one per record, in list order) is set, in
    // their order, in one pass: one update bracket when some record goes, no message when
    // every record stays.
    void KeepOnly(const std::vector<char>& keep);
    // For each record of the other list, its index in this list (first occurrence) or -1,
    // found in one pass over this list.
    std::vector<int> IndexesOf(const TRecords& other) const;

    void SetCapacity(int capacity);
    void SetCount(int count);

    // ---- Order. ----
    void Move(int from, int to);
    // The "Move records" command: the current record, or with chosenMode every chosen
    // record, one place (or with toEnd to the end) up, or down with down.
    void MoveRecords(bool chosenMode, bool down, bool toEnd);
    void Reverse();

    // ---- The current record. ----
    int ItemIndex() const { return m_itemIndex; }
    // Clamps the index to the list; announces a change.
    void SetItemIndex(int index);

    // Sets the Found and/or Chosen flag of every record of the list.
    void SetFlags(bool changeFound, bool found, bool changeChosen, bool chosen);
    // Another record than record and excluded is the same as record (TRecord::SameAs).
    bool HasDuplicate(const TRecord& record, const TRecord* excluded, bool skipCounters) const;
    // HasDuplicate for many records at once (without an excluded record), with hashing: for
    // each given record, whether another record of this list is the same as it.
    std::vector<bool> HasDuplicates(const std::vector<const TRecord*>& records, bool skipCounters) const;
    // Another record than excluded holds exactly text in the column.
    bool ValueExists(const QString& text, const TColumn& column, const TRecord* excluded) const;
    // The length of the column's longest value, at most cap (the scan ends at cap).
    int MaxFieldLength(const TColumn& column, int cap) const;

    // ---- Sorting. ----
    bool DenySort() const { return m_denySort; }
    void SetDenySort(bool value) { m_denySort = value; }
    TColumn* SortColumn() const { return m_sortColumn; }
    TSortDirection SortDirection() const { return m_sortDirection; }
    bool SortCase() const { return m_sortCase; }
    const TColumnList& Secondary() const { return m_secondary; }
    // A click on a column header (with shift: add the column as a secondary key).
    void SortByColumn(TColumn* column, bool shift);
    // The sort state as column positions (-1 for none), for undoing.
    void GetSortState(int& column, QList<int>& secondary, bool& caseSensitive, TSortDirection& direction) const;
    void SetSortOrder(int column, const QList<int>& secondary, bool caseSensitive, TSortDirection direction);

    // ---- The data file and the binary record stream (defined in unDataFile.cpp). ----
    // Fills the list with the records of the delimited text from the stream's position,
    // detecting the separator unless one is forced; the field count, at least
    // minFieldCount, to which every record is padded. The detection prefers a separator that
    // gives knownFieldCount values (the columns of the table's ".gg"; 0 for none).
    int LoadFromText(TStream& stream, QChar separator, int minFieldCount, int knownFieldCount = 0);
    // One attempt with one separator: result 0, 1 or 2, and the largest field count.
    int ParseText(const QChar* text, qsizetype length, int expectedLines, QChar separator, int& fieldCount);
    // One delimited line per record; separator 0 means the option's separator.
    void SaveToStrings(QStringList& lines, QChar separator, bool progress) const;
    // The same lines written to the stream as the data file, UTF-8 after its byte-order mark,
    // CR LF after each line; the values are checked first, so that a value too long for the
    // reader leaves the stream untouched (CheckDataFileValues).
    void SaveToStream(TStream& stream, QChar separator, bool progress) const;
    void SaveToBinary(TStream& stream) const;
    // Appends the records of the binary stream; the stored column count.
    int LoadFromBinary(TStream& stream);

private:
    void OnMessage(const void* sender, int code, int param, NativeInt obj);
    void ColumnMessage(int code, int param, const TColumn* column);
    void SetSortState(TColumn* column, TSortDirection direction, bool caseSensitive);
    void Grow();
    void EnsureCapacity(qsizetype count);
    // The capacity when it can hold the list and lies within the bounds; raises otherwise.
    int CheckedCapacity(qsizetype capacity) const;
    void QuickSort(const TColumn& primary, TSortDirection direction);
    void ReplaceItems(std::vector<TRecord*>&& items);

    TColumns& m_columns;
    TRecords* m_master;
    std::vector<TRecord*> m_items;
    int m_capacity = 0;
    int m_updateCount = 0;
    int m_itemIndex = -1;
    bool m_changed = false;
    bool m_reordered = false;
    bool m_denySort = false;
    bool m_sorting = false;
    TColumn* m_sortColumn = nullptr;
    TSortDirection m_sortDirection = sdNone;
    bool m_sortCase = false;
    TColumnList m_secondary;
};
