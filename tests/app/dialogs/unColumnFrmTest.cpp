// The column properties dialog: the copy it edits, the controls of each column kind, the
// editor that follows the type, and OK as one undoable operation.

#include "appTestSupport.h"
#include "baComEdit.h"
#include "baExceptionGuard.h"
#include "baRadioGroup.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "testinput.h"
#include "unColumnFrm.h"
#include "unColumns.h"
#include "unSources.h"
#include "unTable.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// The new table brings three ordinary columns, Column1 to Column3, so the formula column gets
// index 3. Clearing the undo list afterwards lets CanUndo() tell whether the dialog itself
// recorded anything.
class ColumnFrmTest : public TAppTest {
protected:
    ColumnFrmTest()
    {
        m_table.InitNew();
        TColumn* formula = m_table.Sources().Columns().AddNew(true);
        formula->SetCaption(QStringLiteral("Sum"));
        m_table.UndoRedo().Clear();
    }
    TColumn& Column(int index) const { return *m_table.Sources().Columns()[index]; }
    // A control of the dialog by its name.
    template <typename T>
    static T* Get(const TColumnForm& form, const char* name)
    {
        // A missing control is reported by its name. EXPECT_NE is used because ASSERT_NE cannot
        // stand in a function that returns a value.
        T* control = form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    std::unique_ptr<TGlobal> m_global = MakeGlobal();
    QStringList m_errors;
    // Declared after m_errors, since the handler writes to that list and has to be gone before it
    // is destroyed.
    TScopedExceptionHandler m_recordErrors{[this](std::exception_ptr error) { m_errors << ExceptionMessage(error); }};
    TTable m_table;
};

// Index 0 is an ordinary column and index 3 the virtual one; they show different pages of ntb1,
// and the virtual column hides ce1 and cbx5. The codes count from 1, so the column at index 3 is
// listed as #4.
TEST_F(ColumnFrmTest, ShowsTheControlsOfTheColumnsKindAndTheColumnCodes)
{
    for (const int index : {0, 3}) {
        TColumnForm form;
        form.Setup(m_table, Column(index), false);
        const bool isVirtual = index == 3;
        EXPECT_EQ(Get<QStackedWidget>(form, "ntb1")->currentIndex(), isVirtual ? 1 : 0);
        EXPECT_EQ(Get<QLineEdit>(form, "ed1")->text(), Column(index).Caption());
        EXPECT_EQ(Get<TComEdit>(form, "ce1")->isHidden(), isVirtual);
        EXPECT_EQ(Get<QCheckBox>(form, "cbx5")->isHidden(), isVirtual);
        EXPECT_FALSE(Get<QCheckBox>(form, "cbx4")->isEnabled());
        if (!isVirtual) {
            EXPECT_EQ(Get<QCheckBox>(form, "cbx1")->text(), LoadMessage(3107));
        }
        EXPECT_EQ(Get<QPlainTextEdit>(form, "mmCodes")->toPlainText().split('\n'),
                  QStringList({"#1 - Column1", "#2 - Column2", "#3 - Column3", "#4 - Sum"}));
        EXPECT_FALSE(Get<QPlainTextEdit>(form, "mmMethods")->toPlainText().isEmpty());
        EXPECT_EQ(Get<QLineEdit>(form, "ed3")->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }
}

// The array is indexed by type, so type 0 expects a drop-down list and type 4 multi-line text.
// Types 2 and 3 share an editor, so the clicks keep them apart: every click then expects another
// editor than the one before, and a click that changed nothing would be noticed.
TEST_F(ColumnFrmTest, ChoosingATypeSetsTheMatchingEditor)
{
    TColumnForm form;
    form.Setup(m_table, Column(0), false);
    const int editors[] = {ceDropDownList, ceSimpleEdit, ceFileOpenDialog, ceFileOpenDialog, ceMultilineText};
    for (const int type : {3, 0, 1, 2, 4}) {
        Get<TRadioGroup>(form, "rgType")->Button(type)->click();
        EXPECT_EQ(Get<TRadioGroup>(form, "rgEditor")->ItemIndex(), editors[type]) << type;
    }
}

// The edit is on the second tab, which has to be current and shown before a click at its button's
// position can reach it. The menu belongs to the global object, not to the form, so it is hidden
// again to leave no open popup behind.
TEST_F(ColumnFrmTest, TheDefaultValuesArrowButtonPopsTheDateMacrosUp)
{
    TColumnForm form;
    form.Setup(m_table, Column(0), false);
    Get<QTabWidget>(form, "pc1")->setCurrentIndex(1);
    form.show();
    auto* edit = Get<TComEdit>(form, "ce1");
    EXPECT_EQ(edit->EditKind(), ekDropRight);
    TestInput::MouseClick(edit, edit->ButtonRect().center());
    EXPECT_TRUE(m_global->pmMacros()->isVisible());
    m_global->pmMacros()->hide();
}

// Cancel runs first, on the untouched column, and must leave all three values and the undo list as
// they were. OK then changes caption, uniqueness and description.
TEST_F(ColumnFrmTest, OkChangesTheColumnAsOneUndoableOperationAndCancelNothing)
{
    for (const bool confirm : {false, true}) {
        TColumnForm form;
        form.Setup(m_table, Column(1), false);
        Get<QLineEdit>(form, "ed1")->setText(QStringLiteral("Town"));
        Get<QCheckBox>(form, "cbx1")->setChecked(true);
        Get<QPlainTextEdit>(form, "mm1")->setPlainText(QStringLiteral("Where they live"));
        Get<QPushButton>(form, confirm ? "bt1" : "bt2")->click();
        EXPECT_EQ(Column(1).Caption(), confirm ? "Town" : "Column2");
        EXPECT_EQ(Column(1).Properties().UniqueValues()->Value(), confirm);
        EXPECT_EQ(Column(1).Properties().Description().Value(), confirm ? "Where they live" : "");
        EXPECT_EQ(m_table.UndoRedo().CanUndo(), confirm);
    }
    // Only the confirmed pass recorded an operation, so a single Undo brings the old caption back.
    m_table.UndoRedo().Undo();
    EXPECT_EQ(Column(1).Caption(), "Column2");
}

// The last argument of Setup makes the dialog read-only: the caption is still filled in, but bt1
// is disabled and the values cannot be confirmed.
TEST_F(ColumnFrmTest, AReadOnlyTableShowsTheValuesWithoutOk)
{
    TColumnForm form;
    form.Setup(m_table, Column(0), true);
    EXPECT_FALSE(Get<QPushButton>(form, "bt1")->isEnabled());
    EXPECT_EQ(Get<QLineEdit>(form, "ed1")->text(), "Column1");
}

} // namespace
