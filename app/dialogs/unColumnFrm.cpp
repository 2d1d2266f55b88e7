/*
 * Edits a copy of one column's properties and gives it to the table on OK. Setup copies the
 * properties, binds the controls to the copy and shows the page for a real or a virtual column. A
 * click on a type button also picks a matching card editor. OK moves the control values into the
 * copy, closes the dialog and calls SetColumnProperties; Cancel just drops the copy. The table and
 * the column must outlive the form, which keeps pointers to both.
 */
#include "unColumnFrm.h"

#include "ui_unColumnFrm.h"

#include "baExceptionGuard.h"
#include "baPropAssoc.h"
#include "baRadioGroup.h"
#include "cuLocalization.h"
#include "unColumns.h"
#include "unFormulaMethods.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unSources.h"
#include "unTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QToolBar>

namespace {

constexpr int msgOK = 2023;
constexpr int msgCancel = 2024;
constexpr int msgCaption = 3005;
constexpr int msgGeneral = 3137;
constexpr int msgOther = 3215;
constexpr int msgColumnCodes = 3113;
constexpr int msgMethods = 3114;
constexpr int msgFormula = 3112;
constexpr int kFormIcon = 24;
// Page indexes of ntb1, which have to match the order of its pages in the form.
constexpr int kCommonPage = 0;
constexpr int kVirtualPage = 1;

// The card editor that suits each type; the user may choose another afterwards.
constexpr int kEditorOfType[] = {ceDropDownList, ceSimpleEdit, ceFileOpenDialog, ceFileOpenDialog, ceMultilineText};

} // namespace

TColumnForm::TColumnForm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ColumnForm>()), m_associator(std::make_unique<TPropertyAssociator>())
{
    m_ui->setupUi(this);
    SetFormBorderStyle(this, TFormPlacement::bsDialog);
    connect(m_ui->bt1, &QPushButton::clicked, this, Guarded([this] { bt1Click(); }));
    connect(m_ui->bt2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TColumnForm::~TColumnForm() = default;

void TColumnForm::FormCreate()
{
    Global().SetFormIcon(this, kFormIcon);
    m_help = Global().CreateHelpButton(m_ui->pb1, QStringLiteral("column"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton
    m_ui->ed3->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// Meant to run once per form: each call adds bindings to the same associator, replaces the copy
// that earlier bindings point into and connects the type buttons again.
void TColumnForm::Setup(TTable& table, TColumn& column, bool readOnly)
{
    m_table = &table;
    m_column = &column;
    setWindowTitle(LoadMessage(msgCaption));
    m_ui->pc1->setTabText(0, LoadMessage(msgGeneral));
    m_ui->pc1->setTabText(1, LoadMessage(msgOther));
    m_ui->lb7->setText(LoadMessage(msgColumnCodes));
    m_ui->lb9->setText(LoadMessage(msgMethods));
    m_ui->bt1->setText(LoadMessage(msgOK));
    m_ui->bt2->setText(LoadMessage(msgCancel));

    QStringList codes;
    // Codes count from 1 while positions count from 0: the column at position 0 with the caption
    // Name is listed as "#1 - Name".
    for (const TColumn* each : table.Sources().Columns())
        codes << QStringLiteral("#%1 - %2").arg(each->Position() + 1).arg(each->Caption());
    m_ui->mmCodes->setPlainText(codes.join(QLatin1Char('\n')));
    QStringList methods;
    GetFormulaMethodNames(methods);
    m_ui->mmMethods->setPlainText(methods.join(QLatin1Char('\n')));
    // The right-arrow button pops the date macros up; a click in the text keeps the caret where
    // a macro is to go instead of selecting everything.
    m_ui->ce1->SetEditKind(ekDropRight);
    m_ui->ce1->SetOptions(m_ui->ce1->Options() | eoNoSelectAll);
    Global().AttachMacrosMenu(m_ui->ce1);

    // While this is set rgTypeClick does nothing, so filling the controls cannot replace the
    // column's stored editor with the usual one for its type.
    m_updating = true;
    const bool isVirtual = column.IsVirtual();
    // The copy is made for the same kind of column as the original. The bindings below rely on
    // that: Formula is bound only for a virtual column, Type, Editor, Default and the checks
    // beside them only for a real one.
    m_properties = MakeNode<TColumnProperties>(isVirtual);
    m_properties->Assign(column.Properties());
    m_ui->ntb1->setCurrentIndex(isVirtual ? kVirtualPage : kCommonPage);
    // The bindings receive pointers into the copy, and ApplyAll writes through them later, so
    // m_properties must stay the same object until then.
    TPropertyAssociator& bind = *m_associator;
    TColumnProperties& p = *m_properties;
    bind.AddString(&p.Caption(), m_ui->ed1, LoadMessage(3097), m_ui->lb1);
    bind.AddEnumComboBox(&p.Alignment(), m_ui->cb1, LoadMessage(3099), LoadMessage(3098), m_ui->lb3);
    if (isVirtual) {
        bind.AddString(p.Formula(), m_ui->ed3, LoadMessage(msgFormula), m_ui->lb8);
    } else {
        bind.AddEnumRadioGroup(p.Type(), m_ui->rgType, LoadMessage(3102), LoadMessage(3101));
        bind.AddEnumRadioGroup(p.Editor(), m_ui->rgEditor, LoadMessage(3104), LoadMessage(3103));
        // The check captioned "Non empty values" edits UniqueValues and "Unique values"
        // FilledValues: the card reads the keys so, and stored files keep them so.
        bind.AddBoolean(p.UniqueValues(), m_ui->cbx1, LoadMessage(3107));
        bind.AddBoolean(p.FilledValues(), m_ui->cbx2, LoadMessage(3108));
        bind.AddBoolean(p.CopyValueByRecordDup(), m_ui->cbx5, LoadMessage(3111));
        bind.AddString(p.Default(), m_ui->ce1, LoadMessage(3105), m_ui->lb6);
        bind.AddBoolean(p.ResetToDefaultValueOnEdit(), m_ui->cbx6, LoadMessage(3106));
        for (int i = 0; i < m_ui->rgType->Items().size(); ++i)
            connect(m_ui->rgType->Button(i), &QAbstractButton::clicked, this, Guarded([this, i] { rgTypeClick(i); }));
    }
    bind.AddBoolean(&p.SortCaseSensitive(), m_ui->cbx3, LoadMessage(3109));
    bind.AddBoolean(&p.ShowInCard(), m_ui->cbx4, LoadMessage(3110));
    m_ui->lb2->setText(LoadMessage(3100));
    // The description has no binding: it is loaded here by hand, and bt1Click has to write it back
    // the same way.
    m_ui->mm1->setPlainText(p.Description().Value());
    for (QWidget* realOnly : {static_cast<QWidget*>(m_ui->cbx5), static_cast<QWidget*>(m_ui->lb6),
                              static_cast<QWidget*>(m_ui->ce1), static_cast<QWidget*>(m_ui->cbx6)})
        realOnly->setVisible(!isVirtual);
    m_updating = false;

    m_ui->pc1->setCurrentIndex(0);
    // OK is the only way from this dialog to the table, so disabling it is enough to keep the
    // column unchanged.
    m_ui->bt1->setEnabled(!readOnly);
}

// The button's index is the index into kEditorOfType: type 1 selects ceSimpleEdit, type 4
// ceMultilineText. A type beyond the table leaves the editor as it is. An editor chosen by hand
// lasts until a type button is clicked again.
void TColumnForm::rgTypeClick(int type)
{
    if (m_updating || type < 0 || type >= int(std::size(kEditorOfType))) return;
    m_ui->rgEditor->SetItemIndex(kEditorOfType[type]);
}

// The dialog closes before the operation runs: its error is shown, and the column keeps
// what it had.
void TColumnForm::bt1Click()
{
    // Both writes into the copy must come before SetColumnProperties, which would otherwise get
    // the values from when the dialog opened.
    m_associator->ApplyAll();
    m_properties->Description().SetValue(m_ui->mm1->toPlainText());
    // accept hides the dialog, but exec returns only after this handler does, so the form and the
    // copy are still alive for the call below.
    accept();
    m_table->SetColumnProperties(*m_column, *m_properties);
}

void ExecuteColumnForm(TTable& table, TColumn& column, bool readOnly)
{
    TColumnForm form(QApplication::activeWindow());
    form.Setup(table, column, readOnly);
    form.exec();
}
