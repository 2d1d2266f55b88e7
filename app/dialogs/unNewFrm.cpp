/*
 * Lets the user describe a new table in a modal dialog and hands it over only after acceptance.
 * The constructor wires the buttons and runs FormCreate, which initialises a private table and
 * shows its column captions and options in the controls. The names typed reach that table in
 * bt1Click, which checks them, rebuilds the columns, applies the option boxes and then asks the
 * callback to close the open table. ExecuteNewTable moves the table out after exec returns, before
 * the form is destroyed.
 */
#include "unNewFrm.h"

#include "ui_unNewFrm.h"

#include "baException.h"
#include "baExceptionGuard.h"
#include "baPropAssoc.h"
#include "cuLocalization.h"
#include "unColumns.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unSources.h"
#include "unTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QToolBar>

namespace {

constexpr int msgOK = 2023;
constexpr int msgCancel = 2024;
constexpr int msgCaption = 3034;
constexpr int msgIntroduction = 3035;
constexpr int msgColumns = 3036;
constexpr int msgOptions = 3063;
constexpr int msgNoColumn = 3058;
constexpr int kFormIcon = 22;

// The options in the order of the boxes cb1..cb5, with their captions.
struct TOptionBox {
    // A pointer to the getter, so the list can be constant and is applied to the new table's
    // options in FormCreate.
    TBooleanProperty& (TTableOptions::*option)() const;
    int caption;
};
// The position picks the box: entry 1, NoEquals with caption 3067, goes to OptionBox(1), which is
// cb2. The caption numbers do not follow this order, so each row carries its own.
constexpr TOptionBox kOptionBoxes[] = {
    {&TTableOptions::AllowEmpty, 3064}, {&TTableOptions::NoEquals, 3067}, {&TTableOptions::InsertFirst, 3066},
    {&TTableOptions::NoTrim, 3068},     {&TTableOptions::DenySort, 3065},
};

} // namespace

TNewForm::TNewForm(TCloseTableCallback closeTable, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::NewForm>()), m_table(std::make_unique<TTable>()),
      m_associator(std::make_unique<TPropertyAssociator>()), m_closeTable(std::move(closeTable))
{
    m_ui->setupUi(this);
    SetFormBorderStyle(this, TFormPlacement::bsDialog);
    connect(m_ui->bt1, &QPushButton::clicked, this, Guarded([this] { bt1Click(); }));
    connect(m_ui->bt2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TNewForm::~TNewForm() = default;

std::unique_ptr<TTable> TNewForm::TakeTable()
{
    // A move empties m_table, so a second call returns null and Table() must not be used after a
    // successful one.
    return result() == QDialog::Accepted ? std::move(m_table) : nullptr;
}

QPlainTextEdit* TNewForm::mm1() const { return m_ui->mm1; }
QPushButton* TNewForm::bt1() const { return m_ui->bt1; }
QPushButton* TNewForm::bt2() const { return m_ui->bt2; }

QCheckBox* TNewForm::OptionBox(int index) const
{
    QCheckBox* const boxes[] = {m_ui->cb1, m_ui->cb2, m_ui->cb3, m_ui->cb4, m_ui->cb5};
    // The index is not checked: 0 to 4.
    return boxes[index];
}

void TNewForm::FormCreate()
{
    setWindowTitle(LoadMessage(msgCaption));
    // The text names the Service menu with its accelerator; a label shows no accelerator sign.
    QString introduction = LoadMessage(msgIntroduction);
    if (const qsizetype amp = introduction.indexOf(u'&'); amp >= 0) introduction.remove(amp, 1);
    m_ui->lb2->setText(introduction);
    m_ui->gb1->setTitle(LoadMessage(msgColumns));
    m_ui->gb2->setTitle(LoadMessage(msgOptions));
    m_ui->bt1->setText(LoadMessage(msgOK));
    m_ui->bt2->setText(LoadMessage(msgCancel));
    Global().SetFormIcon(this, kFormIcon);
    m_help = Global().CreateHelpButton(m_ui->pb1, QStringLiteral("newtable"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton

    // Comes before the captions are read and the options bound, since both are taken from the
    // initialised table.
    m_table->InitNew();
    QStringList captions;
    for (const TColumn* column : m_table->Sources().Columns()) captions << column->Caption();
    m_ui->mm1->setPlainText(captions.join(QLatin1Char('\n')));
    for (int i = 0; i < int(std::size(kOptionBoxes)); ++i)
        m_associator->AddBoolean(&(m_table->Options().*kOptionBoxes[i].option)(), OptionBox(i),
                                 LoadMessage(kOptionBoxes[i].caption));
    m_ui->mm1->setFocus();
}

// The memo's lines trimmed, blank ones left out.
QStringList TNewForm::ColumnNames() const
{
    QStringList names;
    for (const QString& line : m_ui->mm1->toPlainText().split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

void TNewForm::bt1Click()
{
    const QStringList names = ColumnNames();
    // The cleaned names go back to the memo before the checks, so " A ", a blank line and "B" show
    // as "A" and "B" even when a check then throws.
    m_ui->mm1->setPlainText(names.join(QLatin1Char('\n')));
    if (names.isEmpty()) throw Exception(LoadMessage(msgNoColumn));
    if (names.size() > kMaxColumns) throw Exception(TooManyColumnsText());
    TColumns& columns = m_table->Sources().Columns();
    // Both checks come before this, so a rejected list leaves the old columns in place. Clearing
    // also lets OK be pressed again after a refused close without adding the names twice.
    columns.Clear();
    for (const QString& name : names) columns.AddNew(false)->SetCaption(name);
    m_associator->ApplyAll();
    // An empty callback counts as a refusal.
    if (m_closeTable && m_closeTable()) accept();
}

std::unique_ptr<TTable> ExecuteNewTable(TCloseTableCallback closeTable)
{
    TNewForm form(std::move(closeTable), QApplication::activeWindow());
    form.exec();
    return form.TakeTable();
}
