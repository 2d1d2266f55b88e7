#pragma once

#include "baComEdit.h"
#include "baControl.h"
#include "unFormulaCalculator.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QMimeData;
class TCardDesign;
class TCardItems;
class TColumn;
class TRecord;
class TRecords;

// The modes of the record card; the number is the line of the card's caption message.
enum TCardMode { cdmNewRecord = 0, cdmView = 1, cdmEdit = 2, cdmNormalSearch = 3 };

// What TCardItems::LoadValues puts into the rows.
enum TCardLoadKind { lvClear = 0, lvDefaults = 1, lvFromValues = 2, lvFromRecord = 3, lvCopyOfRecord = 4 };

// The choices of a drop-down row: at most this many values are collected from the table.
constexpr int kMaxCardChoices = 600;
// What a card editor lets the user type at most.
constexpr int kCardMaxLength = 65535;

// The value of a counter: an optional sign and decimal digits within 64 bits; false for any
// other text.
bool ReadsAsInteger(QStringView text, qint64& value);
// The text a counter row shows after the largest value: that + 1, empty when it would wrap.
QString NextCounterText(qint64 largest);
// Inserts the text into the sorted list unless a text differing only in letter case is there.
void AddChoice(QStringList& choices, const QString& text);
// The choice PgUp (forward false) or PgDn shows after the text, going round at both ends; a
// text not in the list goes to the last choice with PgUp and the first with PgDn. -1 for an
// empty list.
int CycleChoice(const QStringList& choices, const QString& text, bool forward);

// The multi-line editor of a card row. Enter belongs to the window (it confirms the card;
// Ctrl+Enter breaks the line) and Tab moves on. Its maximum length limits only what the user
// types or pastes: a longer text set from code stays whole.
class TCardMemo : public TControlBase<QPlainTextEdit> {
public:
    explicit TCardMemo(QWidget* parent = nullptr);

    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int maxLength) { m_maxLength = maxLength; }
    // Runs from the event loop after the maximum length refused or cut what the user typed
    // or pasted.
    void SetOnLimitRefused(const TNotifyEvent& handler) { m_onLimitRefused = handler; }

    // The caret is on the first (last) line as shown, wrapped lines counted.
    bool CaretOnFirstLine() const;
    bool CaretOnLastLine() const;
    bool AllSelected() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // How many characters may still come in place of the selection; 0 without a limit means
    // no limit, which Room reports as a large number.
    qsizetype Room() const;
    void LimitRefused();
    void TellLimitRefused();

    int m_maxLength = 0;
    TNotifyEvent m_onLimitRefused;
};

class TCardItem;

// The caption panel of a row: the column's caption, and a press on it focuses the editor.
class TCardCaption : public TControlBase<QLabel> {
public:
    explicit TCardCaption(TCardItem& item);

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TCardItem& m_item;
};

// One row of the card: the caption panel and the editor of one column.
class TCardItem {
public:
    TCardItem(TCardItems& items, int largeHeight, int normalHeight, TColumn& column);
    // Frees the editor and the caption panel.
    ~TCardItem();
    TCardItem(const TCardItem&) = delete;
    TCardItem& operator=(const TCardItem&) = delete;

    TCardItems& Items() const { return m_items; }
    TColumn& Column() const { return m_column; }
    QLabel* CaptionPanel() const { return m_captionPanel; }
    QWidget* Editor() const { return m_editor; }
    // The one-line editor, else null.
    TComEdit* ComEdit() const;
    // The multi-line editor, else null.
    TCardMemo* Memo() const;
    bool ReadOnly() const { return m_readOnly; }
    TCardItem* Previous() const { return m_previous; }
    TCardItem* Next() const { return m_next; }
    bool ChoicesLoaded() const { return m_choicesLoaded; }

    // The editor's text (all lines of a memo); a real column's text loses its leading and
    // trailing blanks when the rows trim.
    QString GetText() const;
    // Sets the editor's text, then recomputes the virtual rows.
    void SetText(const QString& text);
    // The editor becomes the window's active control with all its text selected.
    void Focus();
    // Collects the choices of the drop-down list once: the distinct lines of the column's
    // values in the table, sorted, at most kMaxCardChoices.
    void LoadChoices();
    // The browse button of a file row: the picture dialog for a picture column, else a plain
    // open dialog; the chosen name becomes the text.
    void OpenFile();
    // The editor's keys that move between rows, cycle the choices and steer a memo.
    void KeyDown(QObject* sender, int& key, TShiftState shift);
    void CaptionMouseDown(TMouseButton button, int x, int y);

private:
    friend class TCardItems;

    void CreateEditor(int largeHeight, int normalHeight);
    TComEdit* NewComEdit(TComEditKind kind);
    TCardMemo* NewMemo(int height);
    void Changed(QObject* sender);
    void LimitRefused(QObject* sender);
    void DropDown(QObject* sender);
    void ButtonClick(QObject* sender);
    void MoveTo(TCardItem* item);
    void MemoKeyDown(TCardMemo& memo, int& key, TShiftState shift);
    void CycleChoices(bool forward);

    TCardItems& m_items;
    TColumn& m_column;
    QPointer<TCardCaption> m_captionPanel;
    QPointer<QWidget> m_editor;
    bool m_readOnly = false;
    TCardItem* m_previous = nullptr;
    TCardItem* m_next = nullptr;
    bool m_choicesLoaded = false;
    bool m_limitTold = false; // since the text was last set
};

// The rows of the record card: one per shown column, laid out one below the other or on the
// table's card layout. They load their values, recompute the virtual columns from what was
// entered, fill counters, collect choices and check the values before the card stores them.
class TCardItems : private TFoLinkResolver {
public:
    // Rows for every column of the record list's columns that the mode shows, in column order.
    // design (not owned; may be null for the free layout) must outlive the rows. tableFolder
    // is the folder of the table's data file, which picked files are stored relative to;
    // empty for a table never saved, whose picked files are stored with their full paths.
    TCardItems(TRecords& records, bool trim, const TCardDesign* design, TCardMode mode,
               const QString& tableFolder = QString());
    ~TCardItems() override;
    TCardItems(const TCardItems&) = delete;
    TCardItems& operator=(const TCardItems&) = delete;

    TRecords& Records() const { return m_records; }
    TCardMode Mode() const { return m_mode; }
    const TCardDesign* Design() const { return m_design; }
    bool Trim() const { return m_trim; }
    const QString& TableFolder() const { return m_tableFolder; }
    // The height of one grid line of the card layout.
    int RowHeight() const { return m_rowHeight; }
    bool Loading() const { return m_loading; }
    // The editors' font (the option Card.Font).
    const QFont& Font() const { return m_font; }

    int Count() const { return int(m_rows.size()); }
    TCardItem* Items(int index) const { return m_rows[size_t(index)].get(); }
    // The row of the column; null when it has none.
    TCardItem* RowOf(const TColumn& column) const;

    // Places the rows in box and gives the size of their content.
    void Arrange(QWidget* box, int& width, int& height);
    // Free layout: every editor reaches the right edge of a box of that client width.
    void FitWidths(int clientWidth);

    void LoadValues(TCardLoadKind kind);
    void LoadValues(TCardLoadKind kind, const TRecord& record);
    // lvFromValues: one text per column of the column list.
    void LoadValues(const QStringList& values);
    // Counter rows: the largest counter of the whole table plus one.
    void FillCounters();
    // Whether the values may be stored (a new record without editedRecord); on failure the
    // reason is shown and the row concerned gets the focus.
    bool Validate(const TRecord* editedRecord, bool allowEmpty, bool noEquals);
    // Each row of a real column writes its text at its column's data index.
    void GetColumnValues(QStringList& values) const;
    // Each row writes its text at its column's position in the column list.
    void GetValues(QStringList& values) const;
    // Each row of a real column sets its text as the record's value.
    void StoreTo(TRecord& record) const;
    // Rows whose choices are loaded take the record's values as choices.
    void AddRecordChoices(const TRecord& record);
    void FocusFirstEditable();
    // Every virtual row computes its formula from the texts of the rows. One pass: calls
    // made while it runs (by the texts it sets) are ignored.
    void RecalcVirtuals();

private:
    // The formula link: the text of the row of column N (1-based over all columns); a virtual
    // row's value is computed by its column's calculator in the same pass.
    bool LinkValue(int linkNumber, QString& value) override;

    bool GetsRow(const TColumn& column) const;
    TCardItem* FirstEditable() const;
    void LoadRows(TCardLoadKind kind, const TRecord* record, const QStringList* values);
    QString LoadedText(const TCardItem& row, TCardLoadKind kind, const TRecord* record,
                       const QStringList* values) const;
    void Refuse(const QString& message, TCardItem* row);

    TRecords& m_records;
    std::vector<std::unique_ptr<TCardItem>> m_rows;
    std::vector<TCardItem*> m_rowOfColumn; // by column position
    TCardMode m_mode;
    const TCardDesign* m_design;
    bool m_trim;
    QString m_tableFolder;
    int m_rowHeight = 0;
    bool m_loading = false;
    bool m_recalculating = false;
    QFont m_font;
};
