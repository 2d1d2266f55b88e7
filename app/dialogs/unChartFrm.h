#pragma once

#include <QDialog>

#include <memory>
#include <vector>

class QPushButton;
class TColumn;
class TColumnsView;
class TLineChart;
class TRecords;
class TSourcesView;
class TTable;

namespace Ui {
class ChartForm;
}

// The chart dialog: one line per checked column over the records of one list, in list
// order, each value read as a number (any other value as 0). The checks are the dialog's
// own: nothing of them reaches the table.
class TChartForm : public QDialog {
public:
    explicit TChartForm(QWidget* parent = nullptr);
    // Remembers the window's placement.
    ~TChartForm() override;

    // Offers the table's visible lists and its columns.
    void SetTable(TTable& table);

    TSourcesView* tvSource() const;
    TColumnsView* tvColumns() const;
    QPushButton* btRefresh() const;
    TLineChart* Chart() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void btRefreshClick();

    bool m_shown = false; // only a placement the user saw is remembered
    std::unique_ptr<Ui::ChartForm> m_ui;
    TTable* m_table = nullptr;
};

// Runs the chart dialog over the table.
void ShowChartForm(TTable& table);

// The points of a column over the list's records: each value read as a number with either
// decimal separator, anything else (an empty value, a text, a number beyond a double's
// range) as 0. A virtual column computes its values under the progress.
std::vector<double> ChartValues(const TRecords& records, const TColumn& column);
