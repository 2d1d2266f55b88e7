/*
 * Drives the chart dialog over a small table and compares the series it hands to the chart. A test
 * checks columns in the tree, may select another source list, and clicks Refresh, which either
 * rebuilds the series or refuses with a beep or a message. The tests also make sure that charting
 * leaves the table unmodified.
 */
#include "unChartFrm.h"

#include "appTestSupport.h"
#include "baLineChart.h"
#include "unColumns.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "cuUndoRedo.h"
#include "unTable.h"
#include "unTableBaseCtrls.h"

#include <QPushButton>

namespace {

// The form works on the table, so it is declared last and destroyed first.
class ChartFormTest : public TAppTest {
protected:
    ChartFormTest()
    {
        TColumns& columns = m_table->Sources().Columns();
        columns.AddNew(false)->SetCaption(QStringLiteral("Amount"));
        columns.AddNew(false)->SetCaption(QStringLiteral("Price"));
        TColumn* twice = columns.AddNew(true);
        twice->SetCaption(QStringLiteral("Twice"));
        twice->Properties().Formula()->SetValue(QStringLiteral("#1 * 2"));
        // The first element names the pair type, which lets the others be plain braces. The values
        // cover a decimal comma, a word, an empty text and a number too large for a double.
        for (const auto& [amount, price] : {std::pair{"1", "2,5"}, {"apples", ""}, {"3", "1e5000"}})
            m_table->Sources().All().Add(std::make_unique<TRecord>(TFieldValues({amount, price})));
        // Forgets the changes made by the setup, so a later Modified() can only come from the
        // dialog.
        m_table->UndoRedo().ResetModified();
        m_form.SetTable(*m_table);
    }

    void Check(int column) { m_form.tvColumns()->SetNodeChecked(m_form.tvColumns()->topLevelItem(column), true); }

    std::unique_ptr<TGlobal> m_global = MakeGlobal();
    std::unique_ptr<TTable> m_table = std::make_unique<TTable>();
    TChartForm m_form;
};

// What cannot be read as a number becomes 0 and keeps its place, so each series has one value per
// record: "1", "apples", "3" give 1, 0, 3, and the formula doubles them to 2, 0, 6.
TEST_F(ChartFormTest, EachCheckedColumnIsOneLineOfItsValuesReadAsNumbers)
{
    EXPECT_EQ(m_form.windowTitle(), "Chart");
    EXPECT_EQ(m_form.btRefresh()->text(), "Refresh");
    EXPECT_EQ(m_form.tvColumns()->CheckedCount(), 0);
    Check(0);
    Check(1);
    Check(2);
    m_form.btRefresh()->click();
    TLineChart& chart = *m_form.Chart();
    ASSERT_EQ(chart.SeriesCount(), 3);
    EXPECT_EQ(chart.Series(0), (std::vector<double>{1, 0, 3}));
    // A comma is a decimal separator; a number beyond a double's range is no point.
    EXPECT_EQ(chart.Series(1), (std::vector<double>{2.5, 0, 0}));
    // A virtual column gives its computed values.
    EXPECT_EQ(chart.Series(2), (std::vector<double>{2, 0, 6}));

    // A second refresh replaces the series; appending them would give six.
    m_form.btRefresh()->click();
    EXPECT_EQ(chart.SeriesCount(), 3);
    EXPECT_EQ(chart.Series(0), (std::vector<double>{1, 0, 3}));
    EXPECT_FALSE(m_table->UndoRedo().Modified());
}

// With nothing checked there is a beep and no message. The chosen list has no records, so the
// later refresh shows a message and leaves the one series drawn before.
TEST_F(ChartFormTest, NoCheckedColumnBeepsAndAnEmptyListIsRefusedKeepingTheChart)
{
    m_form.btRefresh()->click();
    EXPECT_EQ(m_ui.beeps, 1);
    EXPECT_TRUE(m_ui.messageBoxes.empty());

    Check(0);
    m_form.btRefresh()->click();
    m_form.tvSource()->SetSelected(m_form.tvSource()->FindNodeByData(&m_table->Sources().Sources(TTableSources::siChosen)));
    m_form.btRefresh()->click();
    ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
    EXPECT_EQ(m_ui.messageBoxes[0].text, "The source is empty.");
    EXPECT_EQ(m_form.Chart()->SeriesCount(), 1);
}

// Checking all columns here must not reach the columns' own ToExport flag, nor a second dialog on
// the same table.
TEST_F(ChartFormTest, TheChecksAreTheDialogsOwnAndANewDialogStartsWithNone)
{
    m_form.tvColumns()->SetAllChecked(true);
    m_form.btRefresh()->click();
    TChartForm next;
    next.SetTable(*m_table);
    EXPECT_EQ(next.tvColumns()->CheckedCount(), 0);
    EXPECT_TRUE(m_table->Sources().Columns()[0]->ToExport());
    EXPECT_FALSE(m_table->UndoRedo().Modified());
}

} // namespace
