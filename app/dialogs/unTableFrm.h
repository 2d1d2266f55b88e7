#pragma once

#include "baEvents.h"
#include "cuItfObject.h"

#include <QDialog>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTreeWidgetItem;
class TColumn;
class TColumnsView;
class TTable;

namespace Ui {
class TableForm;
}

// The dialogs the table properties open that come with the main window: the column
// properties (read-only for a read-only table) and the password, which returns true and the
// new password (empty for none) when confirmed. Unset, their buttons stay disabled.
struct TTableFormDialogs {
    std::function<void(TTable& table, TColumn& column, bool readOnly)> EditColumn;
    std::function<bool(QString& password)> SetPassword;
};
void SetTableFormDialogs(TTableFormDialogs dialogs);

// Where a column dropped in the column list goes: the position of the row it was dropped on,
// the last position below the last row (row -1 with belowLast), nothing (-1) on its own row
// or elsewhere.
int ColumnDropPosition(int draggedRow, int dropRow, bool belowLast, int count);

// The table properties: the columns (added, edited, deleted, moved by buttons or by
// dragging, shown or hidden, the card layout), the five table options and the password,
// and three read-only texts: the report, the calculations and the ".gg" file. Every change
// is an undoable operation of the table; the options take effect when the dialog closes.
class TTableForm : public QDialog {
public:
    explicit TTableForm(QWidget* parent = nullptr);
    ~TTableForm() override;

    void Setup(TTable* table);
    // The memo of the text tab shown; null on the other tabs.
    QPlainTextEdit* ActiveMemo() const;

    QTabWidget* pc1() const;
    TColumnsView* tvColumns() const;
    QPushButton* btAdd() const;
    QPushButton* btAddVirtual() const;
    QPushButton* btEdit() const;
    QPushButton* btDelete() const;
    QPushButton* btUp() const;
    QPushButton* btDown() const;
    QPushButton* btCardDesigner() const;
    QCheckBox* OptionBox(int index) const; // cb1..cb5 for 0..4
    QPushButton* btPassword() const;
    QPlainTextEdit* mm1() const;
    QPlainTextEdit* mm2() const;
    QPlainTextEdit* mm3() const;
    QPushButton* bt1() const;
    QMenu* pm1() const { return m_pm1; }
    QAction* miCopy() const { return m_miCopy; }
    QAction* miCopyAll() const { return m_miCopyAll; }
    QAction* miSaveTo() const { return m_miSaveTo; }

    // Writes the options into the table (once) before the dialog ends.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void CreateMenu();
    void pc1Change();
    void ColumnsChanged(const void* sender, int code, int param, NativeInt obj);
    void tvColumnsChange();
    void tvColumnsChangeEvent(QObject* sender, QTreeWidgetItem* node);
    void tvColumnsClickCheck(QObject* sender, QTreeWidgetItem* node);
    void tvColumnsDblClick(QObject* sender);
    void btAddExecute(bool isVirtual);
    void btEditExecute();
    void btDeleteExecute();
    void btUpDownExecute(int step);
    void btCardDesignerClick();
    void btPasswordClick();
    void miCopyClick();
    void miCopyAllClick();
    void miSaveToClick();
    void ApplyOptions();
    void SelectColumn(const TColumn* column);
    void ClearComputedTexts();
    // The column drag: true when the event belonged to it.
    bool DragEvent(QEvent* event);
    void DropColumn(QPoint at);

    std::unique_ptr<Ui::TableForm> m_ui;
    QToolBar* m_help = nullptr; // owned through its Qt parent, the form
    QMenu* m_pm1 = nullptr;     // owned through its Qt parent, the form
    QAction* m_miCopy = nullptr;
    QAction* m_miCopyAll = nullptr;
    QAction* m_miSaveTo = nullptr;
    TTable* m_table = nullptr;
    bool m_readOnly = false;
    bool m_subscribed = false;
    bool m_optionsApplied = false;
    // The drag of a column row: pressed on a row, then dragging once past the threshold.
    QTreeWidgetItem* m_dragNode = nullptr;
    QPoint m_dragStart;
    bool m_dragging = false;
};

void ExecuteTableForm(TTable& table);
