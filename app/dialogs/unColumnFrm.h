#pragma once

#include "cuNode.h"

#include <QDialog>

#include <memory>

class QToolBar;
class TColumn;
class TColumnProperties;
class TPropertyAssociator;
class TTable;

namespace Ui {
class ColumnForm;
}

// The properties of one column: caption, alignment, description, case-sensitive sorting and,
// for a real column, its type, card editor, default value and checks, for a virtual one its
// formula beside the column codes and the formula functions. The dialog edits a copy; OK
// hands the copy to the table as one undoable operation.
class TColumnForm : public QDialog {
public:
    explicit TColumnForm(QWidget* parent = nullptr);
    ~TColumnForm() override;

    // Binds the dialog to a column of the table; readOnly shows the values without OK.
    void Setup(TTable& table, TColumn& column, bool readOnly);

    // The copy being edited.
    TColumnProperties& Properties() const { return *m_properties; }

private:
    void FormCreate();
    void rgTypeClick(int type);
    void bt1Click();

    std::unique_ptr<Ui::ColumnForm> m_ui;
    QToolBar* m_help = nullptr; // owned through its Qt parent, the form
    std::unique_ptr<TPropertyAssociator> m_associator;
    TTable* m_table = nullptr;
    TColumn* m_column = nullptr;
    TNodePtr<TColumnProperties> m_properties;
    bool m_updating = false;
};

// Shows the column properties dialog over the active window.
void ExecuteColumnForm(TTable& table, TColumn& column, bool readOnly);
