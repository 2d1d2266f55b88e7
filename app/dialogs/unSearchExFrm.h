#pragma once

#include "unConditions.h"

#include <QDialog>

#include <memory>
#include <vector>

class QComboBox;
class QToolBar;
class QTreeWidgetItem;
class QWidget;
class TColumns;
class TComEdit;
class TIntegerEdit;
class TRecords;
class TTableSources;
class TWizard;

namespace Ui {
class SearchExForm;
}

// One condition row of the advanced search: a column, a condition and its value, typed into
// a text edit or, for the three length conditions, a number edit at the same place.
class TSiner {
public:
    // The geometry of a row's controls, from the labels above them.
    struct TPlaces {
        int columnLeft, columnWidth;
        int conditionLeft, conditionWidth;
        int valueLeft, valueWidth;
    };

    // Creates the row's controls in parent at top; rowHeight becomes the column box's height.
    TSiner(const TColumns& columns, int& rowHeight, const TPlaces& places, int top, QWidget* parent);

    QComboBox* ColumnBox() const { return m_columnBox; }
    QComboBox* ConditionBox() const { return m_conditionBox; }
    TComEdit* TextEdit() const { return m_textEdit; }
    TIntegerEdit* NumberEdit() const { return m_numberEdit; }

    // The condition box shows once a column is chosen; the text edit for the text and
    // comparison conditions, the number edit for the length conditions.
    void UpdateEditors();
    bool HasColumn() const;
    // Both values are passed, whichever editor shows.
    std::unique_ptr<TCondition> CreateCondition() const;

private:
    QComboBox* m_columnBox;    // the controls are owned through their Qt parent
    QComboBox* m_conditionBox;
    TComEdit* m_textEdit;
    TIntegerEdit* m_numberEdit;
};

// The advanced search wizard: a welcome page, the record list and the kind of search, then
// either up to seven conditions or the columns of the repeating-records search, and last what
// the search does to "Search Results". Finishing builds the search, which the caller takes.
// Its controls carry the names of the design (wp1..wp5, tvSource, cbx2...).
class TSearchExForm : public QDialog {
public:
    static constexpr int kRowCount = 7;

    explicit TSearchExForm(QWidget* parent = nullptr);
    ~TSearchExForm() override;

    void Setup(TTableSources& sources);
    TTableSources* Sources() const { return m_sources; }
    TWizard& Wizard() const { return *m_wizard; }
    const std::vector<std::unique_ptr<TSiner>>& Rows() const { return m_rows; }
    // The search built when the wizard was finished; null before.
    TSearch* Search() const { return m_search.get(); }
    std::unique_ptr<TSearch> TakeSearch() { return std::move(m_search); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormResize();
    void tvSearchKindChange(QObject* sender, QTreeWidgetItem* node);
    void wp1Show(QObject* sender);
    void wp2BeforeNext(QObject* sender);
    void wp3BeforeNext(QObject* sender);
    void wp4BeforeNext(QObject* sender);
    void wp5BeforeNext(QObject* sender);
    bool RepeatingRecords() const;
    TRecords* SelectedRecords() const;
    std::unique_ptr<TSearch> CreateExtendedSearch(TRecords& records) const;
    std::unique_ptr<TSearch> CreateSearchEquals(TRecords& records) const;

    std::unique_ptr<Ui::SearchExForm> m_ui;
    TWizard* m_wizard;          // owned through its Qt parent, the form
    QToolBar* m_help = nullptr; // likewise
    TTableSources* m_sources = nullptr;
    std::vector<std::unique_ptr<TSiner>> m_rows;
    std::unique_ptr<TSearch> m_search;
    bool m_welcomeShown = false;
};
