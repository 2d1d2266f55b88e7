// The new-table dialog: columns from the memo's lines, the options, the limits, and the close
// of the open table that decides whether the dialog closes.

#include "appTestSupport.h"
#include "baExceptionGuard.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "unColumns.h"
#include "unNewFrm.h"
#include "unSources.h"
#include "unTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The handler catches errors raised while a button click is handled and keeps their messages, so a
// test can compare the text the user would get. It is declared after m_errors because it writes to
// it.
class NewFrmTest : public TAppTest {
protected:
    static QStringList Captions(const TTable& table)
    {
        QStringList captions;
        for (const TColumn* column : table.Sources().Columns()) captions << column->Caption();
        return captions;
    }

    std::unique_ptr<TGlobal> m_global = MakeGlobal();
    QStringList m_errors;
    TScopedExceptionHandler m_recordErrors{[this](std::exception_ptr error) { m_errors << ExceptionMessage(error); }};
};

// The callback stands for closing the open table; returning true allows it. The memo is filled
// with the captions of the table the form has prepared, one per line, and that table counts as
// modified before anything is typed.
TEST_F(NewFrmTest, StartsWithThreeColumnsAndAModifiedUntitledTable)
{
    TNewForm form([] { return true; });
    EXPECT_EQ(form.mm1()->toPlainText().split('\n'), Captions(form.Table()));
    EXPECT_EQ(Captions(form.Table()).size(), 3);
    EXPECT_TRUE(form.Table().FileName().isEmpty());
    EXPECT_TRUE(form.Table().UndoRedo().Modified());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(form.OptionBox(i)->isChecked());
    // The menu's accelerator sign does not show in the introduction.
    const QString introduction = form.findChild<QLabel*>(QStringLiteral("lb2"))->text();
    EXPECT_TRUE(introduction.contains(QLatin1String("(through the Service menu)"))) << introduction.toStdString();
}

TEST_F(NewFrmTest, BuildsTheColumnsFromTheTrimmedNonBlankLinesAndTakesTheOptions)
{
    TNewForm form([] { return true; });
    // Six lines, of which the empty ones and the one with a tab are skipped. "  Name " loses its
    // spaces, and the second "Name" stays, since equal captions are allowed.
    form.mm1()->setPlainText(QStringLiteral("  Name \n\n\t\nTown\nName\n"));
    form.OptionBox(1)->setChecked(true); // NoEquals
    form.OptionBox(4)->setChecked(true); // DenySort
    form.bt1()->click();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    // Ownership passes to the test, so the table can be examined apart from the form.
    std::unique_ptr<TTable> table = form.TakeTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Captions(*table), QStringList({"Name", "Town", "Name"}));
    EXPECT_EQ(table->Sources().Columns().RealCount(), 3);
    EXPECT_TRUE(table->Options().NoEquals().Value());
    EXPECT_TRUE(table->Options().DenySort().Value());
    EXPECT_FALSE(table->Options().AllowEmpty().Value());
}

// The limit is 256 names: 257 are refused with that number in the message, and exactly 256 are
// accepted. With no name left there is a message of its own, and both refusals leave the dialog
// unaccepted.
TEST_F(NewFrmTest, RefusesNoNameAndMoreThanTheColumnLimit)
{
    struct Case {
        int lines;
        QString error;
    };
    const Case cases[] = {{0, LoadMessage(3058)}, {257, LoadMessage(3057).replace("%d", "256")}, {256, QString()}};
    for (const Case& c : cases) {
        // The list is shared by all cases, so the message of one would otherwise count for the
        // next.
        m_errors.clear();
        TNewForm form([] { return true; });
        QStringList lines;
        for (int i = 0; i < c.lines; ++i) lines << QStringLiteral("C%1").arg(i);
        // For zero names the memo holds only blanks and a line break, so the count has to be taken
        // after trimming.
        form.mm1()->setPlainText(lines.isEmpty() ? QStringLiteral("  \n ") : lines.join('\n'));
        form.bt1()->click();
        if (c.error.isEmpty()) {
            EXPECT_TRUE(m_errors.isEmpty()) << c.lines;
            EXPECT_EQ(form.result(), QDialog::Accepted);
        } else {
            EXPECT_EQ(m_errors, QStringList{c.error}) << c.lines;
            EXPECT_NE(form.result(), QDialog::Accepted);
        }
    }
}

// allow stays false, so the click on bt1 asks once, is refused, and leaves the form visible with
// no table to take. Cancelling with bt2 does not ask again, which the counter shows by staying at
// 1.
TEST_F(NewFrmTest, ARefusedCloseKeepsTheDialogOpenAndCancelFreesTheTable)
{
    int closes = 0;
    bool allow = false;
    TNewForm form([&] {
        ++closes;
        return allow;
    });
    form.show();
    form.bt1()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.TakeTable(), nullptr);
    form.bt2()->click();
    EXPECT_EQ(closes, 1) << "cancelling closes nothing";
    EXPECT_EQ(form.TakeTable(), nullptr);
}

} // namespace
