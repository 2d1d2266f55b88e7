// A user's main journey through the real main window, headless: a new table, records added
// and edited in the card, a quick search, a sort by a header click, records chosen, a CSV
// export, a print to a PDF file, saving, closing and reopening from the recent files. Every
// modal window is answered by a scheduled step under a watchdog, and the file and printer
// choices come from the scripted services.

#include "appTestSupport.h"
#include "fakedialogservices.h"
#include "fakeprintservices.h"
#include "modalanswer.h"
#include "testinput.h"
#include "baTreeViewEx.h"
#include "unCardFrm.h"
#include "unColumns.h"
#include "unExport.h"
#include "unExportFrm.h"
#include "unExportHtml.h"
#include "unGrid.h"
#include "unHeadCtrl.h"
#include "unMainActions.h"
#include "unMainFrm.h"
#include "unNewFrm.h"
#include "unPrintFrm.h"
#include "unRecords.h"
#include "unSearchDialogs.h"
#include "unSearchFastFrm.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableHost.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

using TestInput::KeyClick;
using TestInput::MouseClick;

class JourneyTest : public TAppTest {
protected:
    JourneyTest() { InstallHtmlExportWriter(); }
    ~JourneyTest() override
    {
        m_form.reset();
        m_global.reset();
        DeletePrintTempFiles();
    }

    TMainAction* Action(const char* name) const { return m_form->MainActions()[name]; }
    TTable& Table() const { return *m_form->Table(); }
    TRecords& All() const { return Table().Sources().All(); }
    QStringList Rows(const TRecords& records) const
    {
        QStringList rows;
        for (const TRecord* record : records) rows << record->Values().ToStringList().join(',');
        return rows;
    }

    TScopedEnvironment m_home{"HOME", m_dir.filePath(QStringLiteral("home"))};
    struct TInstalledHost : TProgramTableHost {
        TInstalledHost() { SetTableHost(this); }
        ~TInstalledHost() override { SetTableHost(nullptr); }
    } m_host;
    std::unique_ptr<TGlobal> m_global = MakeGlobal();
    TQtSearchDialogs m_searchDialogs;
    TFakeDialogServices m_dialogs;
    TFakePrintDialogService m_printer;
    std::unique_ptr<TMainForm> m_form;
};

TEST_F(JourneyTest, ANewTableGoesThroughTheProgramAndComesBackIntact)
{
    m_form = std::make_unique<TMainForm>();
    Options().Main().StartMode().SetValue(2);
    Options().Card().AddingMode().SetValue(true);
    m_form->show();

    // A new table of two columns.
    TModalAnswer newTable([](QWidget* modal) {
        auto* form = dynamic_cast<TNewForm*>(modal);
        ASSERT_NE(form, nullptr);
        form->mm1()->setPlainText(QStringLiteral("Bird\nTime"));
        form->bt1()->click();
    });
    Action("f_New")->trigger();
    ASSERT_NE(m_form->Table(), nullptr);
    EXPECT_EQ(Table().Sources().Columns().Count(), 2);

    // Three records added in the card, one after the other.
    TModalAnswer add([](QWidget* modal) {
        auto* card = dynamic_cast<TCardForm*>(modal);
        ASSERT_NE(card, nullptr);
        const char* rows[][2] = {{"Owl", "Night"}, {"Lark", "Day"}, {"Wren", "Day"}};
        for (const auto& row : rows) {
            card->CardItems()->Items(0)->SetText(QString::fromLatin1(row[0]));
            card->CardItems()->Items(1)->SetText(QString::fromLatin1(row[1]));
            card->bt1()->click();
        }
        KeyClick(card->focusWidget(), Qt::Key_Escape);
    });
    Action("r_Add")->trigger();
    EXPECT_EQ(Rows(All()), QStringList({"Owl,Night", "Lark,Day", "Wren,Day"}));

    // The current record edited in the card.
    All().SetItemIndex(1);
    TModalAnswer edit([](QWidget* modal) {
        auto* card = dynamic_cast<TCardForm*>(modal);
        ASSERT_NE(card, nullptr);
        card->CardItems()->Items(1)->SetText(QStringLiteral("Dawn"));
        card->bt1()->click();
    });
    Action("r_Edit")->trigger();
    EXPECT_EQ(Rows(All()), QStringList({"Owl,Night", "Lark,Dawn", "Wren,Day"}));

    // A quick search for "Day".
    TModalAnswer search([](QWidget* modal) {
        auto* form = dynamic_cast<TSearchFastForm*>(modal);
        ASSERT_NE(form, nullptr);
        form->ce1()->setText(QStringLiteral("Day"));
        form->bt1()->click();
    });
    Action("r_FindFast")->trigger();
    EXPECT_EQ(Rows(Table().Sources().Sources(TTableSources::siSearchResults)), QStringList({"Wren,Day"}));

    // A sort of "All" by a click on the first column's button.
    Table().Sources().SetCurrent(TTableSources::siAll);
    auto* grid = dynamic_cast<TGrid*>(Table().Grid());
    ASSERT_NE(grid, nullptr);
    const THeadButton& first = grid->Header()->Buttons().Items(0);
    MouseClick(grid->Header(), QPoint((first.ButtonLeft + first.ButtonRight) / 2, grid->Header()->height() - 3));
    EXPECT_EQ(Rows(All()), QStringList({"Lark,Dawn", "Owl,Night", "Wren,Day"}));

    // Two records chosen by their command.
    All().SetItemIndex(0);
    Action("aw_Choice")->trigger();
    Action("aw_Choice")->trigger();
    EXPECT_EQ(Rows(Table().Sources().Sources(TTableSources::siChosen)), QStringList({"Lark,Dawn", "Owl,Night"}));

    // "All" exported as CSV.
    const QString csv = m_dir.filePath(QStringLiteral("birds-export.csv"));
    m_dialogs.fileAnswer = TFileDialogResult{{csv}, 1};
    TModalAnswer exporting([](QWidget* modal) {
        auto* form = dynamic_cast<TExportForm*>(modal);
        ASSERT_NE(form, nullptr);
        form->tvFormat()->SetSelected(form->tvFormat()->topLevelItem(efCSV));
        form->bt1()->click();
    });
    Action("t_Export")->trigger();
    EXPECT_TRUE(ReadFileBytes(csv).contains("Lark;Dawn\r\n")) << ReadFileBytes(csv).toStdString();

    // Printed to a PDF file.
    m_printer.pdfFile = m_dir.filePath(QStringLiteral("birds.pdf"));
    TModalAnswer printing([](QWidget* modal) {
        auto* form = dynamic_cast<TPrintForm*>(modal);
        ASSERT_NE(form, nullptr);
        form->bt1()->click();
    });
    Action("t_Print")->trigger();
    EXPECT_GE(PdfPageCount(ReadFileBytes(m_printer.pdfFile)), 1);

    // Saved under a name, closed and reopened from the recent files.
    const QString saved = m_dir.filePath(QStringLiteral("birds.csv"));
    m_dialogs.fileAnswer = TFileDialogResult{{saved}, 1};
    Action("f_Save")->trigger();
    EXPECT_EQ(Table().FileName(), saved);
    Action("f_Close")->trigger();
    EXPECT_EQ(m_form->Table(), nullptr);
    QAction* recent = nullptr;
    for (QAction* item : m_form->findChild<QMenu*>("miFile")->actions())
        if (item->statusTip() == saved) recent = item;
    ASSERT_NE(recent, nullptr);
    recent->trigger();
    for (int i = 0; i < 100 && !m_form->Table(); ++i) QTest::qWait(10);
    ASSERT_NE(m_form->Table(), nullptr);
    EXPECT_EQ(Table().Sources().Columns().Count(), 2);
    EXPECT_EQ(Table().Sources().Columns()[0]->Caption(), "Bird");
    EXPECT_EQ(Table().Sources().Columns()[1]->Caption(), "Time");
    EXPECT_EQ(Rows(All()), QStringList({"Lark,Dawn", "Owl,Night", "Wren,Day"}));
}

} // namespace
