#pragma once

#include <QString>
#include <QStringView>

#include <vector>

class TColumn;
class TRecord;
class TRecords;
class TTable;

// Automated column tasks: one change applied to one or several columns of every record of a
// record list in one step, as one undoable "Edit records" operation of the table.

enum TAutomatedTaskKind {
    atFill,
    atInsert,
    atReplace,
    atDelete,
    atUpperCase,
    atLowerCase,
    atInvertCase,
    atTrim,
};

// What a kind of task needs (TAutomatedTask::GetKindFlags); the automated tasks wizard shows
// one page per flag.
enum TAutomatedTaskFlag {
    afOneColumn = 1, // works on TAutomatedTask::Column
    afColumns = 2,   // works on TAutomatedTask::Columns
    afPosition = 4,  // inserts at TAutomatedTask::Position
    afInterval = 8,  // works on TAutomatedTask::Interval
    afPasteData = 16 // puts TAutomatedTask::PasteData into the values
};

enum TATPositionKind {
    apSymbolIndex,        // Number characters from the start
    apSubstrBegin,        // before the first occurrence of SubText
    apSubstrEnd,          // after the first occurrence of SubText
    apSymbolIndexFromEnd, // Number characters from the end
    apSubstrBeginFromEnd, // before the last occurrence of SubText
    apSubstrEndFromEnd,   // after the last occurrence of SubText
};

// A place in a value: a 0-based offset in UTF-16 units, from 0 (before the first character)
// to the value's length (after the last), found by kind. An offset that falls between the two
// units of a surrogate pair is taken behind the pair, so that no task splits a character.
struct TATPosition {
    TATPositionKind Kind = apSymbolIndex;
    QString SubText; // the substring kinds
    int Number = 0;  // the index kinds
};

// The characters between two positions, whichever of them comes first in a value.
struct TATInterval {
    TATPosition BeginPos;
    TATPosition EndPos;
};

enum TPasteMode { pdText, pdCounter, pdColumn };

// The text a task puts into a record's value: a fixed text, a counter over the record's index
// in the list, or the value of another column of the same record.
struct TPasteData {
    TPasteMode Mode = pdText;
    QString Text;
    qint32 Start = 0;
    qint32 Step = 0;
    const TColumn* Column = nullptr; // not owned; null gives empty texts
};

// One automated task: its settings, the new value of each affected cell (the wizard previews
// them before anything changes), and applying them all to the table.
//
// The columns may belong to a copy of the table's column list (the wizard works on one): the
// table identifies them by their position, which the copy shares.
class TAutomatedTask {
public:
    // The kind's caption in the current language.
    static QString GetKindName(TAutomatedTaskKind kind);
    // The TAutomatedTaskFlag values of the kind.
    static int GetKindFlags(TAutomatedTaskKind kind);
    // The offset of the position in the value, clamped into it and never inside a surrogate
    // pair: a substring that does not occur gives the start when searched from the start and
    // the end when searched from the end.
    static qsizetype FindPosition(const TATPosition& position, QStringView value);

    // The list worked on (not owned); the task needs one before it computes anything.
    TRecords* Records() const { return m_records; }
    void SetRecords(TRecords* records) { m_records = records; }
    TAutomatedTaskKind Kind() const { return m_kind; }
    void SetKind(TAutomatedTaskKind kind) { m_kind = kind; }
    // The target of the one-column kinds (not owned).
    const TColumn* Column() const { return m_column; }
    void SetColumn(const TColumn* column) { m_column = column; }
    // The targets of the several-column kinds (the columns are not owned).
    std::vector<const TColumn*>& Columns() { return m_columns; }
    const std::vector<const TColumn*>& Columns() const { return m_columns; }
    TATPosition& Position() { return m_position; }
    const TATPosition& Position() const { return m_position; }
    TATInterval& Interval() { return m_interval; }
    const TATInterval& Interval() const { return m_interval; }
    TPasteData& PasteData() { return m_pasteData; }
    const TPasteData& PasteData() const { return m_pasteData; }

    // Whether the task changes the column: the target of a one-column kind, one of the
    // targets of a several-column kind.
    bool AffectsColumn(const TColumn& column) const;
    // The new text of the column's cell in record recordIndex of Records.
    QString GetNewValue(int recordIndex, const TColumn& column) const;
    // Applies the task to every affected cell of every record of Records, also to cells whose
    // value stays, as one "Edit records" operation of the table. Raises without a record list;
    // an error of the operation passes on and nothing changes.
    void Execute(TTable& table) const;

private:
    QString PasteText(int recordIndex, const TRecord& record) const;
    QString ChangeInterval(const QString& value, int recordIndex, const TRecord& record) const;

    TRecords* m_records = nullptr;
    TAutomatedTaskKind m_kind = atFill;
    const TColumn* m_column = nullptr;
    std::vector<const TColumn*> m_columns;
    TATPosition m_position;
    TATInterval m_interval;
    TPasteData m_pasteData;
};
