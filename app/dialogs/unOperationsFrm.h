#pragma once

#include "unAutomatedTasks.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QObject;
class QToolBar;
class QTreeWidgetItem;
class QWidget;
class TColumn;
class TGrid;
class TIntegerEdit;
struct TMatchRange;
class TRecord;
class TRecords;
class TSources;
class TTable;
class TWizard;

namespace Ui {
class OperationsForm;
}

// The automated tasks wizard: a record list and a kind of task, then, by the kind, the
// target column or columns, a position or an interval and the data to put in, each with a
// grid that marks the position or interval in the values, and last a preview of the new
// values. Done applies the task as one undoable operation.
//
// The grids and column lists work on a private copy of the table's columns over a list of
// its own ("Preview"), so that showing only the target columns never touches the table.
class TOperationsForm : public QDialog {
public:
    explicit TOperationsForm(QWidget* parent = nullptr);
    // Remembers the kind of task.
    ~TOperationsForm() override;

    void Setup(TTable& table);

    TWizard& Wizard() const { return *m_wizard; }
    TAutomatedTask& Task() const { return *m_task; }
    TSources& PreviewSources() const { return *m_sources; }
    // The grids of the position, interval and preview pages; null until their page showed.
    TGrid* PositionGrid() const { return m_positionGrid; }
    TGrid* IntervalGrid() const { return m_intervalGrid; }
    TGrid* PreviewGrid() const { return m_previewGrid; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void CreatePages();
    void FitInitialLists();
    void wp1Show(QObject* sender);
    void wp2BeforeNext(QObject* sender);
    void wpOneColumnBeforeNext(QObject* sender);
    void wpColumnsListBeforeNext(QObject* sender);
    void wpPositionShow(QObject* sender);
    void wpIntervalShow(QObject* sender);
    void wpPasteDataBeforeNext(QObject* sender);
    void wpPreviewShow(QObject* sender);
    void wpPreviewBeforeNext(QObject* sender);
    void tvDataKindChange(QObject* sender, QTreeWidgetItem* node);
    // The pages of the kind's flags, in order, between wp2 and the preview.
    void ChainPages(TAutomatedTaskKind kind);
    // Takes the position or the interval from the page's controls and repaints its grid.
    void PositionChanged();
    void IntervalChanged();
    TAutomatedTaskKind SelectedKind() const;

    void PositionMark(QObject* sender, const TColumn& column, TMatchRange& mark, const TRecord& record);
    void IntervalMarks(QObject* sender, const TColumn& column, TMatchRange& marks, const TRecord& record);
    void PreviewCellText(QObject* sender, int row, QString& text, const TColumn& column);

    std::unique_ptr<Ui::OperationsForm> m_ui;
    TWizard* m_wizard;          // owned through its Qt parent, the form
    QToolBar* m_help = nullptr; // likewise
    TTable* m_table = nullptr;
    std::unique_ptr<TAutomatedTask> m_task;
    std::unique_ptr<TSources> m_sources;
    TRecords* m_preview = nullptr; // the list "Preview" of m_sources
    TGrid* m_positionGrid = nullptr; // the grids are owned through their Qt parents
    TGrid* m_intervalGrid = nullptr;
    TGrid* m_previewGrid = nullptr;
    bool m_welcomePassed = false;
};

// Runs the wizard over the table.
void ExecuteAutomatedTasks(TTable& table);

// A position from a kind box and its two editors: the number for the index kinds, the text
// for the substring kinds.
TATPosition PositionFrom(int kind, const QString& text, qint64 number);
// Whether a position kind is given by a number (an index) rather than by a text.
bool IsIndexKind(int kind);
