#pragma once

#include "cuItfObject.h"
#include "cuNode.h"
#include "cuProperties.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

class TColumns;
class TFormulaCalculator;
class TKnot;

// A table holds at most this many columns, real and virtual together.
constexpr int kMaxColumns = 256;
// The error of a table that would get more: message 3057 filled with the limit.
QString TooManyColumnsText();

enum TColumnAlignment { caAuto, caLeft, caCenter, caRight };
enum TColumnType { ctGeneral, ctCounter, ctFile, ctPicture, ctWordWrap };
enum TColumnEditor { ceDropDownList, ceSimpleEdit, ceFileOpenDialog, ceMultilineText, ceLargeMultilineText };

// The settings of one column, a root property tree stored in the column's element of the
// ".gg" file. The keys that only real columns have exist only in a real column's tree, so
// the presence of "Type" tells a real column from a virtual one.
class TColumnProperties : public TProperty {
public:
    explicit TColumnProperties(bool isVirtual);

    bool IsVirtual() const { return m_type == nullptr; }

    TEnumProperty& Alignment() const { return *m_alignment; }
    TStringProperty& Caption() const { return *m_caption; }
    TStringProperty& Description() const { return *m_description; }
    TBooleanProperty& SortCaseSensitive() const { return *m_sortCaseSensitive; }
    TBooleanProperty& ToExport() const { return *m_toExport; }
    TBooleanProperty& ToPrint() const { return *m_toPrint; }
    TBooleanProperty& Visible() const { return *m_visible; }
    TBooleanProperty& ShowInCard() const { return *m_showInCard; }
    TIntegerProperty& Width() const { return *m_width; }
    // Real columns only; null in a virtual column's tree.
    TEnumProperty* Type() const { return m_type; }
    TStringProperty* Default() const { return m_default; }
    TBooleanProperty* ResetToDefaultValueOnEdit() const { return m_resetToDefault; }
    TEnumProperty* Editor() const { return m_editor; }
    // The non-empty rule (stored files depend on this name).
    TBooleanProperty* UniqueValues() const { return m_uniqueValues; }
    // The unique-value rule (stored files depend on this name).
    TBooleanProperty* FilledValues() const { return m_filledValues; }
    TBooleanProperty* CopyValueByRecordDup() const { return m_copyValueByRecordDup; }
    // Virtual columns only; null in a real column's tree.
    TStringProperty* Formula() const { return m_formula; }

private:
    TEnumProperty* m_alignment;
    TStringProperty* m_caption;
    TStringProperty* m_description;
    TBooleanProperty* m_sortCaseSensitive;
    TBooleanProperty* m_toExport;
    TBooleanProperty* m_toPrint;
    TBooleanProperty* m_visible;
    TBooleanProperty* m_showInCard;
    TIntegerProperty* m_width;
    TEnumProperty* m_type = nullptr;
    TStringProperty* m_default = nullptr;
    TBooleanProperty* m_resetToDefault = nullptr;
    TEnumProperty* m_editor = nullptr;
    TBooleanProperty* m_uniqueValues = nullptr;
    TBooleanProperty* m_filledValues = nullptr;
    TBooleanProperty* m_copyValueByRecordDup = nullptr;
    TStringProperty* m_formula = nullptr;
};

// One column of a table. A real column's value sits at its DataIndex in every record; a
// virtual column stores nothing and computes its value with its calculator. Whether a
// column is real never changes.
//
// A column belongs to at most one list, which owns it; a detached column belongs to whoever
// created or detached it. Deleting a column that is in a list takes it out of the list first
// (the list announces the removal).
class TColumn {
public:
    explicit TColumn(bool isVirtual);
    ~TColumn();
    TColumn(const TColumn&) = delete;
    TColumn& operator=(const TColumn&) = delete;

    TColumns* Owner() const { return m_owner; }
    // The index in the owner's list; -1 when detached.
    int Position() const { return m_position; }
    // The index of the value in every record; -1 for a virtual or a detached column.
    int DataIndex() const { return m_dataIndex; }
    TColumnProperties& Properties() const { return *m_properties; }
    // The compiled formula of a virtual column; null for a real column.
    TFormulaCalculator* Calculator() const { return m_calculator.get(); }

    bool IsVirtual() const { return m_properties->IsVirtual(); }
    bool IsReal() const { return !IsVirtual(); }

    // Copies every setting of a column of the same kind.
    void Assign(const TColumn& other);

    // The settings most code reads; the others are reached through Properties().
    TColumnAlignment Alignment() const;
    void SetAlignment(TColumnAlignment value);
    QString Caption() const;
    void SetCaption(const QString& value);
    bool SortCaseSensitive() const;
    void SetSortCaseSensitive(bool value);
    bool ToExport() const;
    void SetToExport(bool value);
    bool ToPrint() const;
    void SetToPrint(bool value);
    bool Visible() const;
    void SetVisible(bool value);
    int Width() const;
    void SetWidth(int value);
    // The settings of real columns; a virtual column reads their defaults and ignores setting.
    TColumnType ColumnType() const;
    void SetColumnType(TColumnType value);
    QString DefaultValue() const;
    void SetDefaultValue(const QString& value);
    TColumnEditor Editor() const;
    void SetEditor(TColumnEditor value);
    bool UniqueValues() const;
    void SetUniqueValues(bool value);
    bool FilledValues() const;
    void SetFilledValues(bool value);

    // Caption, and Description on a second line when there is one.
    QString HintText() const;
    // The room for the choice check box on the first visible column, when the options show
    // choice by check boxes.
    int ChoiceIndent() const;
    // The x position in the record lists: widths of the visible columns before it.
    int Left() const;

    // Loads the settings from the column's element without a message per key, then
    // announces the column as changed once.
    void LoadFromNode(const TKnot& knot);
    void SaveToKnot(TKnot& knot) const;

    // Moves the column within its list.
    void SetIndex(int index);
    // Moves the column to another list, or detaches it (null). When the new list is full
    // the column stays detached and the error passes on.
    void SetOwner(TColumns* columns);

private:
    friend class TColumns;

    void PropertiesChanged(TItfObject* sender, NativeInt notify, NativeInt param1, NativeInt param2);
    void Recompile();

    TColumns* m_owner = nullptr;
    int m_position = -1;
    int m_dataIndex = -1;
    TNodePtr<TColumnProperties> m_properties;
    std::unique_ptr<TFormulaCalculator> m_calculator;
};

// The ordered columns of a table, at most kMaxColumns. The list owns its columns, keeps
// their Position and DataIndex numbered and announces every change on the message bus as
// itself: msgColumnAdded, msgColumnRemoved, msgColumnMoved, msgColumnsReset,
// msgColumnChanged and msgColumnsVisibleChanged. Bulk changes mute the single messages and
// send one summary.
class TColumns {
public:
    TColumns();
    ~TColumns();
    TColumns(const TColumns&) = delete;
    TColumns& operator=(const TColumns&) = delete;

    int Count() const { return int(m_items.size()); }
    int RealCount() const { return m_realCount; }
    TColumn* Columns(int index) const { return m_items[size_t(index)]; }
    TColumn* operator[](int index) const { return Columns(index); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // A new column appended at the end; raises message 3057 when the list is full.
    TColumn* AddNew(bool isVirtual);
    // The same columns (kinds and settings) as the other list; one msgColumnsReset.
    void Assign(const TColumns& other);
    // Frees every column; one msgColumnsReset, nothing for an empty list.
    void Clear();
    // Only that column visible; one msgColumnsVisibleChanged.
    void ShowOnly(const TColumn* column);
    // The visible column under x in the record lists; null beyond the last one.
    TColumn* ColumnAt(int x) const;
    int TotalWidth() const;
    // The last column with that caption, letters A-Z of any case; null when none.
    TColumn* FindByCaption(const QString& caption) const;
    // "Column" or "Virtual" in the current language, followed by the smallest free number.
    QString UniqueCaption(bool isVirtual) const;
    // Appends real columns until there are n (three for a list without real columns when n
    // is 0), with unique captions; their msgColumnAdded messages follow once all are in.
    void EnsureRealColumns(int n);
    // Frees the last virtual columns until the real columns that EnsureRealColumns(n) adds
    // fit within kMaxColumns: a damaged ".gg" may name too many. Each goes with its
    // msgColumnRemoved.
    void MakeRoomForRealColumns(int n);

    // The ".gg" section: "Column" and "VirtualColumn" elements in list order.
    void LoadFromKnot(const TKnot& knot);
    void SaveToKnot(TKnot& knot) const;

private:
    // Captions for count new columns: the smallest free numbers, in their order.
    QStringList UniqueCaptions(bool isVirtual, int count) const;
    friend class TColumn;

    // Reached through TColumn::SetOwner, TColumn::SetIndex and deletion of a column.
    void Add(TColumn* column);
    void Remove(TColumn* column);
    void Move(TColumn* column, int index);
    void Renumber();
    void ColumnChanged(TColumn* column);
    TColumn* AppendNew(bool isVirtual);
    // How many real columns EnsureRealColumns(n) adds.
    int RealColumnsMissing(int n) const;

    std::vector<TColumn*> m_items; // owned
    int m_realCount = 0;
};

// Marks the element to keep its children and appends one element per given column, in the
// given order, holding the column's settings.
void WriteColumnsToKnot(TKnot& knot, std::span<TColumn* const> columns);
