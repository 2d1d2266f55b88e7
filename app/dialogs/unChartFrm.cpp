/*
 * Shows records as lines on a chart, one line per checked column. ShowChartForm builds the dialog,
 * SetTable gives it the table's lists and columns, and exec runs it until it is closed. A click on
 * the refresh button reads the selected list and the checked columns, turns each column into a
 * vector of numbers through ChartValues and hands the vectors to the chart. SetTable has to come
 * before that click, since it fills both trees.
 */
#include "unChartFrm.h"

#include "ui_unChartFrm.h"

#include "baException.h"
#include "baExceptionGuard.h"
#include "baLineChart.h"
#include "cuLocalization.h"
#include "cuProgress.h"
#include "cuUserInterface.h"
#include "unColumns.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableBaseCtrls.h"
#include "unValues.h"

#include <QApplication>
#include <QPushButton>

#include <cmath>

namespace {

enum : int {
    msgSource = 3007,
    msgSourceEmpty = 3008,
    msgChart = 3124,
    msgRefresh = 3125,
    msgColumns = 3231,
};

constexpr int kFormIcon = 6;

// The text is parsed as a long double and then narrowed. Where long double is the wider type,
// 1e400 parses but becomes infinity as a double, so the finite check turns it into 0 and the chart
// gets no infinite or NaN point.
double ChartValue(const QString& text)
{
    long double number = 0;
    if (!TryTextToFloat(text, &number)) return 0;
    const double value = double(number);
    return std::isfinite(value) ? value : 0;
}

} // namespace

std::vector<double> ChartValues(const TRecords& records, const TColumn& column)
{
    // Every record yields exactly one value, unreadable ones included, so index i means the same
    // record in each column's vector and the lines stay aligned.
    const int count = records.Count();
    std::vector<double> values;
    values.reserve(size_t(count));
    if (!column.IsVirtual()) {
        for (const TRecord* record : records) values.push_back(ChartValue(record->GetField(column)));
        return values;
    }
    // Formulas take their time: the busy cursor, and the progress when the user wants it.
    const TProgressScope progress(count);
    const bool showProgress = Options().Other().ShowProgress().Value();
    for (int i = 0; i < count; ++i) {
        if (showProgress) TProgress::Step(i, count);
        values.push_back(ChartValue(records[i]->GetField(column)));
    }
    return values;
}

TChartForm::TChartForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::ChartForm>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    SetFormBorderStyle(this, TFormPlacement::bsSizeable);
    connect(m_ui->btRefresh, &QPushButton::clicked, this, Guarded([this] { btRefreshClick(); }));
    FormCreate();
}

TChartForm::~TChartForm()
{
    // m_ui still exists here, as members are destroyed after this body. The write goes through
    // Guard because an exception leaving a destructor would end the program.
    if (m_shown) Guard([this] { WriteFormPlacement(*GetFormSessionKnot(this), this); });
}

void TChartForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_shown = true;
}

TSourcesView* TChartForm::tvSource() const
{
    return m_ui->tvSource;
}

TColumnsView* TChartForm::tvColumns() const
{
    return m_ui->tvColumns;
}

QPushButton* TChartForm::btRefresh() const
{
    return m_ui->btRefresh;
}

TLineChart* TChartForm::Chart() const
{
    return m_ui->Chart;
}

void TChartForm::FormCreate()
{
    setWindowTitle(LoadMessage(msgChart));
    m_ui->lbSource->setText(LoadMessage(msgSource));
    m_ui->lbColumns->setText(LoadMessage(msgColumns));
    m_ui->btRefresh->setText(LoadMessage(msgRefresh));
    m_ui->tvColumns->SetCheckboxes(true);
    m_ui->tvColumns->SetCheckByKeys(true);
    Global().SetFormIcon(this, kFormIcon);
    Global().CreateHelpButton(m_ui->pb1, QStringLiteral("chart"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton
    ReadFormPlacement(*GetFormSessionKnot(this), this);
}

void TChartForm::SetTable(TTable& table)
{
    m_table = &table;
    m_ui->tvSource->SetSources(&table.Sources());
    m_ui->tvColumns->SetColumns(&table.Sources().Columns());
    m_ui->tvColumns->SetColumnsChecking(ccCustom);
    // No column starts checked, so a refresh before the first check only beeps.
    m_ui->tvColumns->SetAllChecked(false);
}

// An empty or missing list is reported as an exception, a missing column choice by a beep. Both
// exits come before ClearSeries, so the chart keeps its lines.
void TChartForm::btRefreshClick()
{
    const TRecords* list = m_ui->tvSource->SelectedSource();
    if (!list || list->Count() == 0) throw Exception(LoadMessage(msgSourceEmpty));
    TColumnsView* columns = m_ui->tvColumns;
    if (columns->CheckedCount() == 0) {
        UserInterface().Beep();
        return;
    }
    std::vector<std::vector<double>> series;
    // Series follow the tree from top to bottom, not the order of checking: with rows 0 and 2
    // checked, row 0 becomes the first line and row 2 the second.
    for (int i = 0; i < columns->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = columns->topLevelItem(i);
        if (!columns->NodeChecked(node)) continue;
        const auto* column = static_cast<const TColumn*>(TTreeViewEx::NodeData(node));
        series.push_back(ChartValues(*list, *column));
    }
    // The old lines stay until every new one is computed.
    m_ui->Chart->ClearSeries();
    for (std::vector<double>& values : series) m_ui->Chart->AddSeries(std::move(values));
}

void ShowChartForm(TTable& table)
{
    TChartForm form(QApplication::activeWindow());
    form.SetTable(table);
    form.exec();
}
