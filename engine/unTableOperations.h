#pragma once

#include "cuKnot.h"
#include "cuUndoRedo.h"
#include "unProtection.h"
#include "unRecord.h"

#include <array>

class TColumn;
class TColumns;
class TRecords;
class TTable;
class TTableSources;

// The base of the undoable changes of a table. An operation is built and run by one routine
// of TTable; it keeps what it changed in positions (of columns in the column list, of records
// in "All"), never in object references, because undo and redo recreate records and columns.
// Undo data is taken at the first execution and reused by every redo; it is proportional to
// what the operation changed.
//
// An operation's own work is all or nothing: it checks its positions before it changes
// anything, so that a failed execution, which the undo manager does not record, leaves the
// table as it was.
class TTableOperation : public TOperation {
public:
    explicit TTableOperation(TTable& table) : m_table(table) {}

    TTable& Table() const { return m_table; }

    // Runs the operation through the table's undo manager, which records it; when its first
    // execution raises, the operation is freed and the exception passes on.
    static void Run(TNodePtr<TTableOperation> operation);

protected:
    // Remembers the current record of the three lists, then the own work.
    void DoExecute() final;
    // The reverse of the own work, then the current records as they were before it.
    void DoUndo() final;

    // The operation's change; at the first execution and at every redo.
    virtual void DoTableExecute() = 0;
    virtual void DoTableUndo() = 0;

    // The first execution, when the undo data is taken (false on redo).
    bool FirstTime() const { return State() == osExecuting; }
    TTableSources& Sources() const;
    TRecords& All() const;
    TColumns& Columns() const;
    // The column at a position of the column list; raises a list index error beyond it.
    TColumn* ColumnAt(int position) const;

private:
    TTable& m_table;
    // The current record index of "All", "Search Results" and "Chosen" before the last
    // execution.
    std::array<int, 3> m_savedIndexes{-1, -1, -1};
};

// "Add column": a real or virtual column with a free caption, appended.
class TTableAddColumnOperation : public TTableOperation {
public:
    TTableAddColumnOperation(TTable& table, bool isVirtual) : TTableOperation(table), m_isVirtual(isVirtual) {}
    QString GetCaption() const override { return QStringLiteral("Add column"); }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

private:
    bool m_isVirtual;
    int m_position = -1;
};

// "Delete column": the column with its settings and, for a real column, every record's value.
class TTableDeleteColumnOperation : public TTableOperation {
public:
    TTableDeleteColumnOperation(TTable& table, int position) : TTableOperation(table), m_position(position) {}
    QString GetCaption() const override { return QStringLiteral("Delete column"); }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

private:
    int m_position;
    bool m_isVirtual = false;
    TNodePtr<TKnot> m_settings;
    TFieldValues m_values; // one per record of "All", in its order
};

// "Move column".
class TTableMoveColumnOperation : public TTableOperation {
public:
    TTableMoveColumnOperation(TTable& table, int oldPosition, int newPosition)
        : TTableOperation(table), m_oldPosition(oldPosition), m_newPosition(newPosition)
    {
    }
    QString GetCaption() const override { return QStringLiteral("Move column"); }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

private:
    int m_oldPosition;
    int m_newPosition;
};

// "Change column visibility".
class TTableSetColumnVisibleOperation : public TTableOperation {
public:
    TTableSetColumnVisibleOperation(TTable& table, int position, bool visible)
        : TTableOperation(table), m_position(position), m_visible(visible)
    {
    }
    QString GetCaption() const override { return QStringLiteral("Change column visibility"); }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

private:
    void Apply(bool visible);

    int m_position;
    bool m_visible;
    bool m_oldVisible = false;
};

// "Set column width"; the column announces the change itself.
class TTableSetColumnWidthOperation : public TTableOperation {
public:
    TTableSetColumnWidthOperation(TTable& table, int position, int width)
        : TTableOperation(table), m_position(position), m_width(width)
    {
    }
    QString GetCaption() const override { return QStringLiteral("Set column width"); }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

private:
    int m_position;
    int m_width;
    int m_oldWidth = 0;
};

// The operations that load a whole settings tree (card layout, column properties, table
// options): the new state, given when built, and the state before the first execution.
class TTableSettingsOperation : public TTableOperation {
public:
    TTableSettingsOperation(TTable& table, TNodePtr<TKnot> newState)
        : TTableOperation(table), m_newState(std::move(newState)), m_oldState(MakeNode<TKnot>())
    {
    }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

    virtual void SaveState(TKnot& state) = 0;
    virtual void LoadState(const TKnot& state) = 0;

private:
    TNodePtr<TKnot> m_newState;
    TNodePtr<TKnot> m_oldState;
};

// "Set card design".
class TTableSetCardDesignOperation : public TTableSettingsOperation {
public:
    using TTableSettingsOperation::TTableSettingsOperation;
    QString GetCaption() const override { return QStringLiteral("Set card design"); }

protected:
    void SaveState(TKnot& state) override;
    void LoadState(const TKnot& state) override;
};

// "Set column properties": loaded without a message per key, announced once (msgColumnChanged).
class TTableSetColumnPropertiesOperation : public TTableSettingsOperation {
public:
    TTableSetColumnPropertiesOperation(TTable& table, int position, TNodePtr<TKnot> newState)
        : TTableSettingsOperation(table, std::move(newState)), m_position(position)
    {
    }
    QString GetCaption() const override { return QStringLiteral("Set column properties"); }

protected:
    void SaveState(TKnot& state) override;
    void LoadState(const TKnot& state) override;

private:
    int m_position;
};

// "Set table options"; the table applies DenySort and marks itself modified.
class TTableSetTableOptionsOperation : public TTableSettingsOperation {
public:
    using TTableSettingsOperation::TTableSettingsOperation;
    QString GetCaption() const override { return QStringLiteral("Set table options"); }

protected:
    void SaveState(TKnot& state) override;
    void LoadState(const TKnot& state) override;
};

// "Set table password": the data file takes its new form at the next save. Both passwords
// are wiped when the operation is freed.
class TTablePasswordOperation : public TTableOperation {
public:
    TTablePasswordOperation(TTable& table, const QString& password)
        : TTableOperation(table), m_password(QStringView(password))
    {
    }
    QString GetCaption() const override { return QStringLiteral("Set table password"); }

protected:
    void DoTableExecute() override;
    void DoTableUndo() override;

private:
    TSecretText m_password;
    TSecretText m_oldPassword;
};
