#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class TPropertyAssociator;
class TTable;

namespace Ui {
class NewForm;
}

// Closes the table the program has open, offering to save it; true when none is open after.
using TCloseTableCallback = std::function<bool()>;

// Creates a table from column names, one a line, and the five table options. The table is
// made with the dialog (three columns, modified); OK builds its columns from the lines and
// then lets the program close its open table: a refused close keeps the dialog open.
class TNewForm : public QDialog {
public:
    explicit TNewForm(TCloseTableCallback closeTable, QWidget* parent = nullptr);
    // Frees the table unless the dialog closed with OK.
    ~TNewForm() override;

    TTable& Table() const { return *m_table; }
    // Hands the table over once the dialog closed with OK; null otherwise.
    std::unique_ptr<TTable> TakeTable();

    QPlainTextEdit* mm1() const;
    // The option boxes cb1..cb5.
    QCheckBox* OptionBox(int index) const;
    QPushButton* bt1() const;
    QPushButton* bt2() const;

private:
    void FormCreate();
    void bt1Click();
    QStringList ColumnNames() const;

    std::unique_ptr<Ui::NewForm> m_ui;
    QToolBar* m_help = nullptr; // owned through its Qt parent, the form
    std::unique_ptr<TTable> m_table;
    std::unique_ptr<TPropertyAssociator> m_associator; // the boxes over the table's options
    TCloseTableCallback m_closeTable;
};

// Shows the new-table dialog over the active window; the new table when confirmed (the caller
// owns it), else null.
std::unique_ptr<TTable> ExecuteNewTable(TCloseTableCallback closeTable);
