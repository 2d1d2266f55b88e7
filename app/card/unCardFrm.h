#pragma once

#include "cuNode.h"
#include "unCardItems.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QPushButton;
class QScrollArea;
class TCardDesign;
class TRecord;
class TRecords;
class TTable;

namespace Ui {
class CardForm;
}

// The record card: adds records (staying open for the next one with the option
// Card.AddingMode), shows or edits one record, or takes the values of the normal search. Every
// record it stores is one undoable operation of the table; values that break the table's
// rules are refused with the window left open.
class TCardForm : public QDialog {
public:
    explicit TCardForm(QWidget* parent = nullptr);
    // Remembers the window's placement.
    ~TCardForm() override;

    // table: null in Normal Search mode, where records and values are given. record: the
    // record shown or edited, or the one to copy for a new record (may be null then).
    // insertIndex: the position in "All" of new records, -1 for the table's default.
    void Setup(TTable* table, TRecords* records, TCardMode mode, QStringList* values, int insertIndex,
               TRecord* record);

    TTable* Table() const { return m_table; }
    TRecords* Records() const { return m_records; }
    TRecord* Record() const { return m_record; }
    TCardMode Mode() const { return m_mode; }
    TCardItems* CardItems() const { return m_cardItems.get(); }
    // The private copy of the table's card layout; null for the free layout.
    TCardDesign* Design() const { return m_design.get(); }
    int AddedCount() const { return m_addedCount; }

    QScrollArea* sbx1() const;
    QPushButton* bt1() const;
    QPushButton* btReset() const;
    QPushButton* bt2() const;

    // Prepares the rows for the next new record: a copy of the given record or the defaults,
    // and new counters.
    void ResetNewRecord();
    // Checks and stores the values by the mode; false when nothing was stored.
    bool Store();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void ApplySize(int contentWidth, int contentHeight);
    QSize ClientRoom() const;
    void SetCaptions();
    // The card's keys, seen before the focused control: true when the key was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void bt1Click();
    void btResetClick();
    void sbx1Resize();
    void StoreNewRecord();
    void StoreEditedRecord();

    std::unique_ptr<Ui::CardForm> m_ui;
    TTable* m_table = nullptr;
    TRecords* m_records = nullptr;
    TCardMode m_mode = cdmNewRecord;
    QStringList* m_values = nullptr;
    int m_insertIndex = -1;
    TRecord* m_record = nullptr;
    TNodePtr<TCardDesign> m_design;
    std::unique_ptr<TCardItems> m_cardItems;
    int m_addedCount = 0;
    int m_contentWidth = 0;
    bool m_shown = false;
};

// How high the card's box of fields may be: three quarters of the screen's height counted in
// its device pixels, and never more than the room its work area leaves (in the program's
// pixels). A screen scaled by 1.5 or 2 shows the fields larger, not fewer of them: a card
// that opens whole on a screen at scale 1 opens whole on it scaled, where the room allows.
int CardBoxHeightLimit(int screenHeight, qreal devicePixelRatio, int room);

// New Record mode: records added to the table one after another; the number added.
int AddRecordsByCard(TTable& table, TRecord* recordToCopy, int insertIndex);
// Edit mode, or View mode with viewOnly.
void EditRecordByCard(TTable& table, TRecord& record, bool viewOnly);
// Normal Search mode over records with one value per column; true when the user confirmed,
// values then holding the entered texts. The program's search dialogs show it for the
// search manager.
bool ExecuteSearchCard(TRecords& records, QStringList& values);
