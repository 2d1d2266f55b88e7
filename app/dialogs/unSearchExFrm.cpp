/*
 * Builds a search from what the user enters in a five-page wizard. Setup supplies the sources
 * before the form is shown, and the first show creates the condition rows from their columns. The
 * kind chosen on the second page decides whether the third or the fourth page follows, and both
 * lead to the fifth. Handlers that run before a page is left throw when its input is not enough.
 * The last of them creates the search and keeps it in the form until the caller takes it.
 */
#include "unSearchExFrm.h"

#include "ui_unSearchExFrm.h"

#include "baComEdit.h"
#include "baException.h"
#include "baExceptionGuard.h"
#include "baNumEdit.h"
#include "baWizards.h"
#include "cuLocalization.h"
#include "unColumns.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTableBaseCtrls.h"
#include "unValues.h"

#include <QComboBox>
#include <QToolBar>

namespace {

constexpr int msgColumn = 3005;
constexpr int msgSource = 3007;
constexpr int msgSourceEmpty = 3008;
constexpr int msgAdvancedSearchInfo = 3047;
constexpr int msgConditionKinds = 3048;
constexpr int msgColumns = 3231;
constexpr int msgNext = 2075;
constexpr int msgDone = 2076;
constexpr int kFormIcon = 13;
constexpr int kRowGap = 3;
constexpr int kColumnBoxRows = 12;
// The condition box offers the kinds from 0 to ckShorterThan, so a kind numbered after that one
// would not appear.
constexpr int kConditionKindCount = ckShorterThan + 1;
// Each offered kind from this one on takes a number and those before it take text, so the
// numbering of the kinds decides which editor a row shows.
constexpr int kFirstLengthKind = ckSameLength;
constexpr int kHelpBottomGap = 8;

// The nodes of the kind of search.
enum { skByValues, skRepeatingRecords };

} // namespace

// ---- TSiner ----

TSiner::TSiner(const TColumns& columns, int& rowHeight, const TPlaces& places, int top, QWidget* parent)
    : m_columnBox(new QComboBox(parent)), m_conditionBox(new QComboBox(parent)),
      m_textEdit(new TComEdit(parent)), m_numberEdit(new TIntegerEdit(parent))
{
    // The blank first item stands for no column. HasColumn relies on it being at index 0, with the
    // columns from index 1 on.
    m_columnBox->addItem(QString());
    // The item carries the column's address as an integer, which CreateCondition casts back, so
    // the columns must outlive the row.
    for (const TColumn* column : columns) m_columnBox->addItem(column->Caption(), QVariant::fromValue(quintptr(column)));
    m_columnBox->setMaxVisibleItems(kColumnBoxRows);
    m_columnBox->setGeometry(places.columnLeft, top, places.columnWidth, m_columnBox->sizeHint().height());
    rowHeight = m_columnBox->height();

    const QString kinds = LoadMessage(msgConditionKinds);
    // Line number, item index and condition value are the same number here; CreateCondition casts
    // the index straight to TConditionKind, so the lines of the message must follow the order of
    // the kinds.
    for (int kind = 0; kind < kConditionKindCount; ++kind) m_conditionBox->addItem(GetTextLine(kinds, kind));
    m_conditionBox->setMaxVisibleItems(m_conditionBox->count());
    m_conditionBox->setGeometry(places.conditionLeft, top, places.conditionWidth, rowHeight);

    m_textEdit->setGeometry(places.valueLeft, top, places.valueWidth, rowHeight);
    m_numberEdit->setGeometry(places.valueLeft, top, places.valueWidth, rowHeight);
    // A child created after its parent was shown stays hidden until it is shown explicitly.
    m_columnBox->show();
    m_conditionBox->hide();
    m_textEdit->hide();
    m_numberEdit->hide();

    const auto update = Guarded([this] { UpdateEditors(); });
    // The row is no QObject, so the box itself serves as the context of the connection. The
    // handler holds a bare pointer to the row, which must exist for as long as the boxes can
    // change.
    QObject::connect(m_columnBox, &QComboBox::currentIndexChanged, m_columnBox, update);
    QObject::connect(m_conditionBox, &QComboBox::currentIndexChanged, m_conditionBox, update);
    UpdateEditors();
}

bool TSiner::HasColumn() const
{
    return m_columnBox->currentIndex() > 0;
}

void TSiner::UpdateEditors()
{
    const bool conditionVisible = HasColumn();
    const bool textVisible = conditionVisible && m_conditionBox->currentIndex() < kFirstLengthKind;
    // Hiding an editor does not clear it, so a value typed earlier is there again when the user
    // returns to that sort of condition.
    m_conditionBox->setVisible(conditionVisible);
    m_textEdit->setVisible(textVisible);
    m_numberEdit->setVisible(conditionVisible && !textVisible);
}

// Call it only when HasColumn is true: the blank item has no data and would give a condition with
// a null column.
std::unique_ptr<TCondition> TSiner::CreateCondition() const
{
    auto* column = reinterpret_cast<TColumn*>(m_columnBox->currentData().value<quintptr>());
    return std::make_unique<TCondition>(column, TConditionKind(m_conditionBox->currentIndex()),
                                        int(m_numberEdit->Value()), m_textEdit->text());
}

// ---- TSearchExForm ----

TSearchExForm::TSearchExForm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::SearchExForm>()), m_wizard(new TWizard(this))
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    SetFormBorderStyle(this, TFormPlacement::bsSingle);
    FormCreate();
}

// Unless the wizard was finished, the search built (if any) goes with the form.
TSearchExForm::~TSearchExForm() = default;

void TSearchExForm::FormCreate()
{
    Global().SetFormIcon(this, kFormIcon);
    m_help = Global().CreateHelpButton(m_ui->pb1, QStringLiteral("advancedsearch"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton

    const QString title = QStringLiteral("Advanced Search");
    setWindowTitle(title);
    m_ui->wp1->SetPageKind(pkHalf);
    m_ui->wp1->SetCaption(title);
    m_ui->lb10->setText(LoadMessage(msgAdvancedSearchInfo));
    m_ui->wp1->SetNoteText(QStringLiteral("To continue click \"%1\".").arg(WizardButtonCaption(msgNext)));

    m_ui->wp2->SetCaption(QStringLiteral("Initial data"));
    m_ui->wp2->SetSubCaption(QStringLiteral("Choose a source and a kind of search."));
    m_ui->lb3->setText(LoadMessage(msgSource));
    m_ui->lb8->setText(QStringLiteral("Kind of search"));
    // The nodes must be added in the order of skByValues and skRepeatingRecords, which are used as
    // their positions in the tree.
    m_ui->tvSearchKind->AddNode(QStringLiteral("By values"));
    m_ui->tvSearchKind->AddNode(QStringLiteral("Repeating records"));

    m_ui->wp3->SetCaption(QStringLiteral("Conditions"));
    m_ui->wp3->SetSubCaption(QStringLiteral("Choose columns and specify for them conditions."));
    m_ui->lb9->setText(LoadMessage(msgColumn));
    m_ui->lb11->setText(QStringLiteral("Condition"));
    m_ui->lb12->setText(QStringLiteral("Value"));
    m_ui->cbx2->setText(QStringLiteral("Even one condition is true"));
    m_ui->cbx3->setText(QStringLiteral("Case sensitive"));

    m_ui->wp4->SetCaption(QStringLiteral("Conditions"));
    m_ui->wp4->SetSubCaption(QStringLiteral("Specify conditions of search of repeating records."));
    m_ui->lb2->setText(LoadMessage(msgColumns));
    m_ui->tv1->SetCheckboxes(true);
    m_ui->cbx4->setText(QStringLiteral("Concurrence even on one field"));
    m_ui->cbx1->setText(QStringLiteral("Case sensitive at comparison"));
    m_ui->cbx5->setText(QStringLiteral("Ignore empty values"));
    m_ui->lb5->setText(QStringLiteral("Conclusion of result"));
    // CreateSearchEquals takes index 0 as including the originals, so the order of these two items
    // matters.
    m_ui->cb4->addItems({QStringLiteral("Originals and recurrences"), QStringLiteral("Only recurrences")});

    m_ui->wp5->SetCaption(QStringLiteral("Additional parameters"));
    m_ui->wp5->SetSubCaption(QStringLiteral("Here it is possible to specify additional parameters of search."));
    m_ui->lb6->setText(QStringLiteral("Operation above the previous result of search"));
    // wp5BeforeNext casts the index of this box to TCollectMode, so the items must keep the order
    // of that enumeration.
    m_ui->cbCollectMode->addItems({QStringLiteral("Replace"), QStringLiteral("Add"), QStringLiteral("Remove")});
    m_ui->wp5->SetNoteText(QStringLiteral("Press \"%1\" to search.").arg(WizardButtonCaption(msgDone)));

    TWizardPage* pages[] = {m_ui->wp1, m_ui->wp2, m_ui->wp3, m_ui->wp4, m_ui->wp5};
    for (TWizardPage* page : pages) page->SetWizard(m_wizard);
    m_ui->wp1->SetNextPage(m_ui->wp2);
    // This is the path for a search by values. tvSearchKindChange redirects the second page to wp4
    // for repeating records, and both branches meet again at wp5.
    m_ui->wp2->SetNextPage(m_ui->wp3);
    m_ui->wp3->SetNextPage(m_ui->wp5);
    m_ui->wp4->SetNextPage(m_ui->wp5);
    // The handlers are attached before the wizard is started below, so that an event raised during
    // the start finds its handler.
    m_ui->wp1->SetOnShow(TNotifyEvent::Make<&TSearchExForm::wp1Show>(this));
    m_ui->wp2->SetOnBeforeNext(TNotifyEvent::Make<&TSearchExForm::wp2BeforeNext>(this));
    m_ui->wp3->SetOnBeforeNext(TNotifyEvent::Make<&TSearchExForm::wp3BeforeNext>(this));
    m_ui->wp4->SetOnBeforeNext(TNotifyEvent::Make<&TSearchExForm::wp4BeforeNext>(this));
    m_ui->wp5->SetOnBeforeNext(TNotifyEvent::Make<&TSearchExForm::wp5BeforeNext>(this));
    m_ui->tvSearchKind->SetOnChange(TTVChangedEvent::Make<&TSearchExForm::tvSearchKindChange>(this));
    m_wizard->SetStartPage(m_ui->wp1);
    m_wizard->Loaded();
}

// Call it before the form is shown, since FormShow makes no rows without sources. Only the address
// is kept, so the sources must outlive the form's use of them.
void TSearchExForm::Setup(TTableSources& sources)
{
    m_sources = &sources;
    m_ui->tvSource->SetSources(&sources);
    m_ui->tv1->SetColumns(&sources.Columns());
    m_ui->tv1->SetAllChecked(true);
    m_ui->tvSearchKind->SetSelected(m_ui->tvSearchKind->topLevelItem(skByValues));
    if (sources.SearchResults().Count() == 0) {
        // Nothing to add to or remove from: the search can only replace.
        m_ui->lb6->setEnabled(false);
        // wp5BeforeNext reads the box even when it is disabled, so its index has to stay on
        // Replace.
        m_ui->cbCollectMode->setEnabled(false);
        // Giving the field the window's background colour makes it look unavailable as well.
        QPalette palette = m_ui->cbCollectMode->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        m_ui->cbCollectMode->setPalette(palette);
    }
}

void TSearchExForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guard([this] { FormShow(); });
}

// The condition rows are made once, under the bevel, in the columns of the labels above.
void TSearchExForm::FormShow()
{
    // A show event can come more than once, and rows already made are kept together with what was
    // typed into them.
    if (!m_rows.empty() || !m_sources) return;
    const TSiner::TPlaces places{m_ui->lb9->x(),  m_ui->lb9->width(),  m_ui->lb11->x(),
                                 m_ui->lb11->width(), m_ui->lb12->x(), m_ui->lb12->width()};
    // The bottom of a QRect is its last pixel row, so one more is the first row below it: a bevel
    // at y 40 with height 2 has its bottom at 41, and the rows start at 42.
    int top = m_ui->bv1->geometry().bottom() + 1;
    for (int i = 0; i < kRowCount; ++i) {
        int rowHeight = 0;
        m_rows.push_back(std::make_unique<TSiner>(m_sources->Columns(), rowHeight, places, top, m_ui->wp3));
        // With boxes 22 pixels high the rows start 25 pixels apart, the seventh one 150 below the
        // first.
        top += rowHeight + kRowGap;
    }
}

void TSearchExForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Guard([this] { FormResize(); });
}

void TSearchExForm::FormResize()
{
    // Keeps the button 8 pixels above the lower edge: in a form 400 high, a button of 24 goes to y
    // 368. The pointer is null until FormCreate has made the button.
    if (m_help) m_help->move(m_help->x(), height() - kHelpBottomGap - m_help->height());
}

// Skips the welcome page when the option is off, but only the first time it shows, so that a user
// who comes back to it is not pushed forward again. The flag is set before Next, so a nested show
// event cannot skip twice.
void TSearchExForm::wp1Show(QObject*)
{
    if (m_welcomeShown) return;
    m_welcomeShown = true;
    if (!Options().Other().WizardsWelcome().Value()) m_wizard->Next();
}

// With no node selected the answer is false, which means a search by values.
bool TSearchExForm::RepeatingRecords() const
{
    QTreeWidgetItem* node = m_ui->tvSearchKind->Selected();
    return node && m_ui->tvSearchKind->indexOfTopLevelItem(node) == skRepeatingRecords;
}

void TSearchExForm::tvSearchKindChange(QObject*, QTreeWidgetItem*)
{
    m_ui->wp2->SetNextPage(RepeatingRecords() ? m_ui->wp4 : m_ui->wp3);
}

TRecords* TSearchExForm::SelectedRecords() const
{
    return m_ui->tvSource->SelectedSource();
}

// Refuses a missing list and an empty one alike, with the same message.
void TSearchExForm::wp2BeforeNext(QObject*)
{
    const TRecords* records = SelectedRecords();
    if (!records || records->Count() == 0) throw Exception(LoadMessage(msgSourceEmpty));
}

// One row with a column is enough. Rows left blank are no error, as CreateExtendedSearch passes
// over them.
void TSearchExForm::wp3BeforeNext(QObject*)
{
    for (const auto& row : m_rows)
        if (row->HasColumn()) return;
    throw EAbort();
}

void TSearchExForm::wp4BeforeNext(QObject*)
{
    // A search for repeating records needs at least one column to compare; EAbort carries no
    // message here.
    if (m_ui->tv1->CheckedCount() == 0) throw EAbort();
}

void TSearchExForm::wp5BeforeNext(QObject*)
{
    // An earlier result is dropped first and the new one stored last, so a throw in between leaves
    // Search null and ExecuteAdvancedSearch returns false.
    m_search.reset();
    TRecords* records = SelectedRecords();
    if (!records) throw Exception(LoadMessage(msgSourceEmpty));
    std::unique_ptr<TSearch> search = RepeatingRecords() ? CreateSearchEquals(*records) : CreateExtendedSearch(*records);
    search->SetCollectMode(TCollectMode(m_ui->cbCollectMode->currentIndex()));
    m_search = std::move(search);
}

std::unique_ptr<TSearch> TSearchExForm::CreateExtendedSearch(TRecords& records) const
{
    auto search = std::make_unique<TExtendedSearch>(records);
    search->SetAnyCondition(m_ui->cbx2->isChecked());
    // The box asks for case sensitivity while the search takes the opposite, so a ticked box gives
    // false.
    search->SetIgnoreCase(!m_ui->cbx3->isChecked());
    for (const auto& row : m_rows)
        if (row->HasColumn()) search->AddCondition(row->CreateCondition());
    return search;
}

std::unique_ptr<TSearch> TSearchExForm::CreateSearchEquals(TRecords& records) const
{
    auto search = std::make_unique<TSearchEquals>(records);
    search->SetAnyField(m_ui->cbx4->isChecked());
    search->SetIgnoreCase(!m_ui->cbx1->isChecked());
    search->SetIgnoreEmpty(m_ui->cbx5->isChecked());
    search->SetOriginalsToo(m_ui->cb4->currentIndex() == 0);
    std::vector<TColumn*> columns;
    const TColumnsView& view = *m_ui->tv1;
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = view.topLevelItem(i);
        // The cast relies on each top-level node of the view holding a TColumn pointer as its
        // data. The columns are collected in the order the view shows them.
        if (view.NodeChecked(node)) columns.push_back(static_cast<TColumn*>(TTreeViewEx::NodeData(node)));
    }
    search->SetColumns(std::move(columns));
    return search;
}
