#pragma once

#include "unRecord.h"
#include "unRecords.h"
#include "unTable.h"
#include "unTableOperations.h"

#include <QList>

#include <utility>
#include <vector>

// The undoable changes of a table's records and of the membership and order of its record
// lists. Records are kept as positions in "All". Looking up the positions of many records
// builds one map per operation; no operation searches a list once per record.

// The index in list of each record (its first occurrence), -1 for one that is not there, in
// one pass over the list.
std::vector<int> PositionsIn(const TRecords& list, const std::vector<TRecord*>& records);

// "Change records status": the membership of "Search Results" or "Chosen" changes by kind.
// The undo data is the difference of the list: the members that left it (their index in the
// list and their position in "All") and the number appended at its end. Never modifies the
// document.
class TTableChangeRecordsStatusOperation : public TTableOperation {
public:
    // record: the position in "All" of the single record of kinds 0 and 1 (-1 for none);
    // records: the positions of the given records of kinds 8, 9 and 10, in their order.
    TTableChangeRecordsStatusOperation(TTable& table, TRecordsStatusKind kind, int record, std::vector<int> records)
        : TTableOperation(table), m_kind(kind), m_record(record), m_records(std::move(records))
    {
    }
    QString GetCaption() const override { return QStringLiteral("Change records status"); }
    TOperationFlags GetFlags() const override { return {}; }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

private:
    // The list whose membership the kind changes.
    TRecords& Target() const;
    void Change(TRecords& list);

    TRecordsStatusKind m_kind;
    int m_record;
    std::vector<int> m_records;
    std::vector<std::pair<int, int>> m_left; // (index in the list before, position in "All")
    int m_appended = 0;
};

// "Delete records": the records leave "Chosen", "Search Results" and "All" and are freed;
// undo makes them anew with their values, at their positions in all three lists.
class TTableDeleteRecordsOperation : public TTableOperation {
public:
    TTableDeleteRecordsOperation(TTable& table, std::vector<int> positions)
        : TTableOperation(table), m_positions(std::move(positions))
    {
    }
    QString GetCaption() const override { return QStringLiteral("Delete records"); }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

private:
    struct TDeleted {
        int Position = -1; // in "All"
        int Found = -1;    // in "Search Results", -1 when not there
        int Chosen = -1;   // in "Chosen", -1 when not there
        TFieldValues Values;
    };

    void Remember(const std::vector<TRecord*>& records);

    std::vector<int> m_positions; // ascending, once each, after the first execution
    std::vector<TDeleted> m_deleted;
};

// "Edit record": all values of one record replaced.
class TTableEditRecordOperation : public TTableOperation {
public:
    TTableEditRecordOperation(TTable& table, int position, TFieldValues values)
        : TTableOperation(table), m_position(position), m_values(std::move(values))
    {
    }
    QString GetCaption() const override { return QStringLiteral("Edit record"); }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

private:
    void Apply(const TFieldValues& values);

    int m_position;
    TFieldValues m_values;
    TFieldValues m_oldValues;
};

// "Edit records": single cells of many records, announced once (msgRecordsEdited).
class TTableEditRecordsOperation : public TTableOperation {
public:
    struct TCell {
        int Record; // position in "All"
        int Column; // position in the column list
    };

    TTableEditRecordsOperation(TTable& table, std::vector<TCell> cells, TFieldValues values)
        : TTableOperation(table), m_cells(std::move(cells)), m_values(std::move(values))
    {
    }
    QString GetCaption() const override { return QStringLiteral("Edit records"); }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

private:
    void Apply(const TFieldValues& values);

    std::vector<TCell> m_cells;
    TFieldValues m_values;    // cell i's new value
    TFieldValues m_oldValues; // cell i's value before
};

// "Insert record": a new record in "All" (in neither sub-list), which becomes current.
class TTableInsertRecordOperation : public TTableOperation {
public:
    TTableInsertRecordOperation(TTable& table, int index, TFieldValues values)
        : TTableOperation(table), m_index(index), m_values(std::move(values))
    {
    }
    QString GetCaption() const override { return QStringLiteral("Insert record"); }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

private:
    int m_index;
    TFieldValues m_values;
};

// The operations that reorder one record list: undo puts every record that moved back at
// its former index (kept as pairs of former and new index, only for the records that moved)
// and restores the list's sort state.
class TTableReorderOperation : public TTableOperation {
public:
    TTableReorderOperation(TTable& table, int sourceIndex) : TTableOperation(table), m_sourceIndex(sourceIndex) {}

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

    virtual void Reorder(TRecords& list) = 0;
    TRecords& List() const;

private:
    struct TSortState {
        int Column = -1;
        QList<int> Secondary;
        bool CaseSensitive = false;
        TSortDirection Direction = sdNone;
    };

    void RememberMoves(const std::vector<TRecord*>& before, const TRecords& after);

    int m_sourceIndex;
    TSortState m_sortState;
    std::vector<std::pair<int, int>> m_moves; // (former index, new index)
};

// "Move records" on "All".
class TTableMoveRecordsOperation : public TTableReorderOperation {
public:
    TTableMoveRecordsOperation(TTable& table, int sourceIndex, bool chosenMode, bool down, bool toEnd)
        : TTableReorderOperation(table, sourceIndex), m_chosenMode(chosenMode), m_down(down), m_toEnd(toEnd)
    {
    }
    QString GetCaption() const override { return QStringLiteral("Move records"); }

protected:
    void Reorder(TRecords& list) override;

private:
    bool m_chosenMode;
    bool m_down;
    bool m_toEnd;
};

// "Move records" on "Search Results" or "Chosen": not a change of the document.
class TTableMoveRecordsNoModifyOperation : public TTableMoveRecordsOperation {
public:
    using TTableMoveRecordsOperation::TTableMoveRecordsOperation;
    TOperationFlags GetFlags() const override { return {}; }
};

// "Sort records" on "All": by a column as a click on its header does (with addKey as a
// secondary key), or without a column (column -1) by every column in list order, ascending,
// leaving the list without a sort column.
class TTableSortRecordsOperation : public TTableReorderOperation {
public:
    TTableSortRecordsOperation(TTable& table, int sourceIndex, int column, bool addKey)
        : TTableReorderOperation(table, sourceIndex), m_column(column), m_addKey(addKey)
    {
    }
    QString GetCaption() const override { return QStringLiteral("Sort records"); }

protected:
    void Reorder(TRecords& list) override;

private:
    int m_column;
    bool m_addKey;
};

// "Sort records" on "Search Results" or "Chosen": not a change of the document.
class TTableSortRecordsNoModifyOperation : public TTableSortRecordsOperation {
public:
    using TTableSortRecordsOperation::TTableSortRecordsOperation;
    TOperationFlags GetFlags() const override { return {}; }
};
