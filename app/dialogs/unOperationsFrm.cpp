/*
 * Runs a wizard that sets up a TAutomatedTask step by step and executes it on the table at the
 * end. FormCreate builds the pages, then the task and the private sources; Setup must follow
 * before the dialog runs, as it supplies the table, the column copies and the preview list.
 * Leaving a page stores its choices in the task, and the chosen kind decides which pages come
 * next. The grids share the private sources and ask the task through callbacks for marks or new
 * values, so the table itself changes only in wpPreviewBeforeNext.
 */
#include "unOperationsFrm.h"

#include "ui_unOperationsFrm.h"

#include "baException.h"
#include "baExceptionGuard.h"
#include "baNumEdit.h"
#include "baUtils.h"
#include "baWizards.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "unColumns.h"
#include "unFlipList.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unGrid.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableBaseCtrls.h"
#include "unValues.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>

#include <algorithm>

namespace {

enum : int {
    msgSource = 3007,
    msgSourceEmpty = 3008,
    msgIntroduction = 3132,
    msgPositionKinds = 3133,
    msgPreview = 3134,
    msgColumns = 3231,
    msgNext = 2075,
    msgDone = 2076,
};

constexpr int kFormIcon = 20;
constexpr int kHelpBottomGap = 8;
// The counts come from the last enumerator plus one. List and combo box indexes are cast straight
// to these enums, so the values have to run from 0 without gaps.
constexpr int kKindCount = atTrim + 1;
constexpr int kPositionKindCount = apSubstrEndFromEnd + 1;
const QString kOperationKey = QStringLiteral("Operation");

void FillPositionModes(QComboBox* box)
{
    // One message holds all the names, a line for each kind; the line number, the combo box index
    // and the enumerator are the same number.
    const QString modes = LoadMessage(msgPositionKinds);
    for (int kind = 0; kind < kPositionKindCount; ++kind) box->addItem(GetTextLine(modes, kind));
}

// The number edits of positions: 0 to the largest 32-bit number, starting at 0.
void SetupPositionEdit(TIntegerEdit* edit)
{
    edit->SetMinValue(0);
    edit->SetMaxValue(2147483647);
    edit->SetValue(0);
}

// A preview's columns fit what its first rows show; a long list is not measured whole each
// time a page shows.
constexpr int kFittedRows = 1000;

// The lists of a grid draw their marks anew; a grid not made yet has none.
void RepaintLists(TGrid* grid)
{
    // PositionChanged and IntervalChanged already run from Setup, before their pages have made a
    // grid.
    if (!grid) return;
    for (int i = 0; i < grid->ListCount(); ++i) grid->Lists(i)->Invalidate();
}

} // namespace

bool IsIndexKind(int kind)
{
    return kind == apSymbolIndex || kind == apSymbolIndexFromEnd;
}

TATPosition PositionFrom(int kind, const QString& text, qint64 number)
{
    TATPosition position;
    // A combo box without a selection reports -1, which becomes kind 0.
    position.Kind = TATPositionKind(std::clamp(kind, 0, kPositionKindCount - 1));
    position.SubText = text;
    // Clamped while still 64 bits wide, so 3000000000 becomes 2147483647 instead of wrapping when
    // narrowed, and a negative number becomes 0.
    position.Number = int(std::clamp<qint64>(number, 0, 2147483647));
    return position;
}

TOperationsForm::TOperationsForm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::OperationsForm>()), m_wizard(new TWizard(this))
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    SetFormBorderStyle(this, TFormPlacement::bsSingle);
    FormCreate();
}

TOperationsForm::~TOperationsForm()
{
    // Guarded because an exception leaving a destructor ends the program. The tree is still there
    // to be read: child widgets are deleted later, by the base class.
    Guard([this] { GetFormSessionKnot(this)->WriteInteger(kOperationKey, int(SelectedKind())); });
    // The grids and the column lists show the private lists: they let go of them first.
    for (TGrid* grid : {m_positionGrid, m_intervalGrid, m_previewGrid}) delete grid;
    // The views outlive m_sources, since members are destroyed before the base class deletes the
    // child widgets; without this they would hold a pointer to freed columns.
    for (TColumnsView* view : {m_ui->tv1, m_ui->tv2, m_ui->tv3}) view->SetColumns(nullptr);
}

void TOperationsForm::FormCreate()
{
    const QString title = QStringLiteral("Automated Tasks");
    setWindowTitle(title);
    Global().SetFormIcon(this, kFormIcon);
    m_help = Global().CreateHelpButton(m_ui->pb1, QStringLiteral("automatedtasks"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton
    CreatePages();

    // Nodes are added in enumerator order, which lets SelectedKind turn a node's index back into a
    // kind.
    for (int kind = 0; kind < kKindCount; ++kind)
        m_ui->tvOperation->AddNode(TAutomatedTask::GetKindName(TAutomatedTaskKind(kind)));
    const int stored = GetFormSessionKnot(this)->ReadInteger(kOperationKey, 0, 0, kKindCount - 1);
    m_ui->tvOperation->SetSelected(m_ui->tvOperation->topLevelItem(stored));
    m_task = std::make_unique<TAutomatedTask>();
    m_sources = std::make_unique<TSources>();
}

// The two lists of the initial data side by side, each wide enough for its texts: the task
// names are long in some languages, the list captions in others. Beyond their designed
// widths they take the page's right margin first, then its left one; where even that is too
// little, a list whose texts need less than half the room keeps what it needs and the other
// has the rest.
void TOperationsForm::FitInitialLists()
{
    constexpr int kLeastMargin = 8;
    QTreeView* const lists[] = {m_ui->tvSource, m_ui->tvOperation};
    // The gap is measured before anything moves and is kept between the lists whatever their new
    // widths.
    const int gap = lists[1]->x() - (lists[0]->x() + lists[0]->width());
    int need[2], want[2];
    for (int i = 0; i < 2; ++i) {
        need[i] = TreeWidthForTexts(lists[i]);
        // The designed width is a floor here, so short texts never shrink a list while there is
        // room.
        want[i] = std::max(lists[i]->width(), need[i]);
    }
    int left = lists[0]->x();
    int right = lists[1]->x() + lists[1]->width();
    // Example: a page 460 wide has lists 200 wide at x 20 and 240, whose texts need 260 and 190.
    // The wanted widths are 260 and 200, the span is 420, so 260 + 20 + 200 - 420 = 60 is missing.
    const int missing = want[0] + gap + want[1] - (right - left);
    if (missing > 0) {
        // In the example the right edge moves from 440 to 452, which leaves the margin of 8. A
        // margin already narrower than that gives a negative value, clamped to no move.
        right += std::clamp(m_ui->wp2->width() - kLeastMargin - right, 0, missing);
        // The upper bound is what the right margin did not cover, 60 - 12 = 48, and cannot fall
        // below zero because the right edge moved by at most the missing width. The left edge goes
        // from 20 to 8.
        left -= std::clamp(left - kLeastMargin, 0, missing - (right - lists[1]->x() - lists[1]->width()));
    }
    const int room = right - left - gap;
    int width[2] = {want[0], want[1]};
    if (want[0] + want[1] > room) {
        const int least = need[0] <= need[1] ? 0 : 1;
        // Room is now 452 - 8 - 20 = 424. Needs of 260 and 190 exceed it, so the second list keeps
        // min(190, 212) = 190 and the first gets 234. With needs of 230 and 190 both fit, and the
        // spare 4 is halved: 192 and 232.
        width[least] = need[0] + need[1] <= room ? need[least] + (room - need[0] - need[1]) / 2
                                                 : std::min(need[least], room / 2);
        width[1 - least] = room - width[least];
    }
    QWidget* const captions[] = {m_ui->lb3, m_ui->lb8};
    // Only the horizontal placement changes; each caption follows its list.
    int x = left;
    for (int i = 0; i < 2; ++i) {
        lists[i]->setGeometry(x, lists[i]->y(), width[i], lists[i]->height());
        captions[i]->setGeometry(x, captions[i]->y(), width[i], captions[i]->height());
        x += width[i] + gap;
    }
}

void TOperationsForm::CreatePages()
{
    const QString title = windowTitle();
    m_ui->wp1->SetPageKind(pkHalf);
    m_ui->wp1->SetCaption(title);
    m_ui->wp1->SetNoteText(QStringLiteral("To continue click \"%1\".").arg(WizardButtonCaption(msgNext)));
    m_ui->lb10->setText(LoadMessage(msgIntroduction));

    m_ui->wp2->SetCaption(QStringLiteral("Initial data"));
    m_ui->wp2->SetSubCaption(QStringLiteral("Choose a source and a kind of operation."));
    m_ui->lb3->setText(LoadMessage(msgSource));
    m_ui->lb8->setText(QStringLiteral("Kind of operation"));
    m_ui->tvOperation->SetRowSelect(true);

    m_ui->wpOneColumn->SetCaption(QStringLiteral("Column"));
    m_ui->wpOneColumn->SetSubCaption(QStringLiteral("Choose a column for performance of operation."));
    m_ui->lb1->setText(LoadMessage(msgColumns));
    m_ui->tv2->SetHideVirtualColumns(true);

    m_ui->wpColumnsList->SetCaption(QStringLiteral("A choice of columns"));
    m_ui->wpColumnsList->SetSubCaption(QStringLiteral("Choose one or several columns."));
    m_ui->lb2->setText(LoadMessage(msgColumns));
    m_ui->tv1->SetHideVirtualColumns(true);
    m_ui->tv1->SetCheckboxes(true);

    m_ui->wpPosition->SetCaption(QStringLiteral("Position"));
    m_ui->wpPosition->SetSubCaption(QStringLiteral("Choose a position for the insert."));
    m_ui->lb9->setText(QStringLiteral("Position"));
    m_ui->lb11->setText(QStringLiteral("Value"));
    FillPositionModes(m_ui->cbPosMode);
    SetupPositionEdit(m_ui->ve1);

    m_ui->wpInterval->SetCaption(QStringLiteral("Interval"));
    m_ui->wpInterval->SetSubCaption(QStringLiteral("Choose a symbolical interval above which operation will be made."));
    m_ui->lb12->setText(QStringLiteral("Position"));
    m_ui->lb13->setText(QStringLiteral("Value"));
    FillPositionModes(m_ui->cbPosMode1);
    FillPositionModes(m_ui->cbPosMode2);
    SetupPositionEdit(m_ui->ve2);
    SetupPositionEdit(m_ui->ve3);

    m_ui->wpPasteData->SetCaption(QStringLiteral("Data input"));
    m_ui->wpPasteData->SetSubCaption(QStringLiteral("Enter data for fill/insert/replacement."));
    m_ui->lb16->setText(QStringLiteral("Type of data"));
    // The order matters: the node index is used as the TPasteMode in wpPasteDataBeforeNext and as
    // the page of ntb1 in tvDataKindChange.
    for (const char* kind : {"String", "Number", "Value from other column"})
        m_ui->tvDataKind->AddNode(QString::fromLatin1(kind));
    m_ui->tvDataKind->SetRowSelect(true);
    m_ui->lb4->setText(QStringLiteral("Value"));
    m_ui->lb5->setText(QStringLiteral("Value"));
    m_ui->lb6->setText(QStringLiteral("Increment"));
    m_ui->lb7->setText(LoadMessage(msgColumns));
    for (TIntegerEdit* edit : {m_ui->veIntValue, m_ui->veIncrement}) {
        // The signed 32-bit range, matching the casts to qint32 in wpPasteDataBeforeNext.
        edit->SetMinValue(-2147483648LL);
        edit->SetMaxValue(2147483647);
        edit->SetValue(0);
    }

    m_ui->wpPreview->SetCaption(QStringLiteral("Preview"));
    m_ui->wpPreview->SetSubCaption(QStringLiteral("Be convinced, that the true result is received, and press \"%1\".")
                                       .arg(WizardButtonCaption(msgDone)));

    TWizardPage* pages[] = {m_ui->wp1, m_ui->wp2, m_ui->wpOneColumn, m_ui->wpColumnsList, m_ui->wpPosition,
                            m_ui->wpInterval, m_ui->wpPasteData, m_ui->wpPreview};
    for (TWizardPage* page : pages) page->SetWizard(m_wizard);
    m_ui->wp1->SetNextPage(m_ui->wp2);
    // A provisional link; ChainPages replaces it when the user leaves wp2.
    m_ui->wp2->SetNextPage(m_ui->wpPreview);
    m_ui->wp1->SetOnShow(TNotifyEvent::Make<&TOperationsForm::wp1Show>(this));
    m_ui->wp2->SetOnBeforeNext(TNotifyEvent::Make<&TOperationsForm::wp2BeforeNext>(this));
    m_ui->wpOneColumn->SetOnBeforeNext(TNotifyEvent::Make<&TOperationsForm::wpOneColumnBeforeNext>(this));
    m_ui->wpColumnsList->SetOnBeforeNext(TNotifyEvent::Make<&TOperationsForm::wpColumnsListBeforeNext>(this));
    m_ui->wpPosition->SetOnShow(TNotifyEvent::Make<&TOperationsForm::wpPositionShow>(this));
    m_ui->wpInterval->SetOnShow(TNotifyEvent::Make<&TOperationsForm::wpIntervalShow>(this));
    m_ui->wpPasteData->SetOnBeforeNext(TNotifyEvent::Make<&TOperationsForm::wpPasteDataBeforeNext>(this));
    m_ui->wpPreview->SetOnShow(TNotifyEvent::Make<&TOperationsForm::wpPreviewShow>(this));
    m_ui->wpPreview->SetOnBeforeNext(TNotifyEvent::Make<&TOperationsForm::wpPreviewBeforeNext>(this));
    m_ui->tvDataKind->SetOnChange(TTVChangedEvent::Make<&TOperationsForm::tvDataKindChange>(this));

    // Connected only after the boxes are filled and the edits set. Adding the first item to a
    // combo box changes its current index, and the handler would then use m_task, which FormCreate
    // makes after CreatePages returns.
    const auto position = Guarded([this] { PositionChanged(); });
    connect(m_ui->cbPosMode, &QComboBox::currentIndexChanged, this, position);
    connect(m_ui->ed1, &QLineEdit::textChanged, this, position);
    connect(m_ui->ve1, &QLineEdit::textChanged, this, position);
    const auto interval = Guarded([this] { IntervalChanged(); });
    for (QComboBox* box : {m_ui->cbPosMode1, m_ui->cbPosMode2})
        connect(box, &QComboBox::currentIndexChanged, this, interval);
    // The casts give the braced list a single element type, as text edits and number edits are of
    // different classes.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(m_ui->ed2), static_cast<QLineEdit*>(m_ui->ed3),
                            static_cast<QLineEdit*>(m_ui->ve2), static_cast<QLineEdit*>(m_ui->ve3)})
        connect(edit, &QLineEdit::textChanged, this, interval);

    m_wizard->SetStartPage(m_ui->wp1);
    m_wizard->Loaded();
}

void TOperationsForm::Setup(TTable& table)
{
    // Kept as a plain pointer until the last page executes the task, so the table has to outlive
    // the form.
    m_table = &table;
    m_ui->tvSource->SetSources(&table.Sources());
    // Follows SetSources because the widths are measured from the texts in the lists.
    FitInitialLists();
    // From here on the task and the views refer to these copies of the columns, so a change of
    // visibility stays within the wizard.
    m_sources->Columns().Assign(table.Sources().Columns());
    m_preview = m_sources->AddSource(msgPreview, &table.Sources().All());
    m_task->SetRecords(m_preview);
    for (TColumnsView* view : {m_ui->tv1, m_ui->tv2, m_ui->tv3}) view->SetColumns(&m_sources->Columns());
    m_ui->cbPosMode->setCurrentIndex(apSymbolIndex);
    m_ui->cbPosMode1->setCurrentIndex(apSymbolIndex);
    m_ui->cbPosMode2->setCurrentIndex(apSymbolIndexFromEnd);
    m_ui->tvDataKind->SetSelected(m_ui->tvDataKind->topLevelItem(pdText));
    // Called directly because setting a combo box to the index it already has emits no signal.
    // This gives the task its first position and shows the editor that fits the kind.
    PositionChanged();
    IntervalChanged();
}

void TOperationsForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Guard([this] {
        // Keeps the help button at the bottom: in a form 400 high, a toolbar 24 high goes to y =
        // 400 - 8 - 24 = 368. The pointer is null until FormCreate has made it.
        if (m_help) m_help->move(m_help->x(), height() - kHelpBottomGap - m_help->height());
    });
}

TAutomatedTaskKind TOperationsForm::SelectedKind() const
{
    QTreeWidgetItem* node = m_ui->tvOperation->Selected();
    // Without a selection this is the first kind, number 0.
    return TAutomatedTaskKind(node ? m_ui->tvOperation->indexOfTopLevelItem(node) : 0);
}

void TOperationsForm::wp1Show(QObject*)
{
    if (m_welcomePassed) return;
    // Set before Next, so the page is skipped at most once: a user who goes back to it can stay
    // there.
    m_welcomePassed = true;
    if (!Options().Other().WizardsWelcome().Value()) m_wizard->Next();
}

void TOperationsForm::ChainPages(TAutomatedTaskKind kind)
{
    const int flags = TAutomatedTask::GetKindFlags(kind);
    const std::pair<int, TWizardPage*> pages[] = {{afOneColumn, m_ui->wpOneColumn},
                                                  {afColumns, m_ui->wpColumnsList},
                                                  {afPosition, m_ui->wpPosition},
                                                  {afInterval, m_ui->wpInterval},
                                                  {afPasteData, m_ui->wpPasteData}};
    TWizardPage* last = m_ui->wp2;
    // Each page found is linked behind the previous one. A kind with afOneColumn and afPosition
    // gives wp2, wpOneColumn, wpPosition, wpPreview. Links left on other pages from an earlier
    // kind do not matter, as nothing in the new chain leads to them.
    for (const auto& [flag, page] : pages) {
        if (!(flags & flag)) continue;
        last->SetNextPage(page);
        last = page;
    }
    last->SetNextPage(m_ui->wpPreview);
}

void TOperationsForm::wp2BeforeNext(QObject*)
{
    const TRecords* list = m_ui->tvSource->SelectedSource();
    // Thrown before the task, the chain or the preview list is touched, so an empty source leaves
    // the earlier choices intact.
    if (!list || list->Count() == 0) throw Exception(LoadMessage(msgSourceEmpty));
    m_task->SetKind(SelectedKind());
    ChainPages(SelectedKind());
    // Repeated each time the user goes on from here, so coming back and picking another source
    // replaces the rows the later grids show.
    m_preview->Assign(*list);
}

void TOperationsForm::wpOneColumnBeforeNext(QObject*)
{
    const TColumn* column = m_ui->tv2->SelectedColumn();
    // Carries no message, unlike the empty source on wp2.
    if (!column) throw EAbort();
    m_task->SetColumn(column);
    // The grids of the later pages share these columns and so show just the chosen one.
    m_sources->Columns().ShowOnly(column);
}

void TOperationsForm::wpColumnsListBeforeNext(QObject*)
{
    TColumnsView& view = *m_ui->tv1;
    if (view.CheckedCount() == 0) throw EAbort();
    TColumns& columns = m_sources->Columns();
    // Emptied first, or going back and forward again would add the same columns twice. It follows
    // the check above, so an aborted step keeps the earlier list.
    m_task->Columns().clear();
    // One visibility message for the whole change.
    MsgSender().Mute(&columns);
    // Hides the columns without a node too: the view leaves out virtual columns, and the loop
    // below reaches only those with a node.
    for (TColumn* column : columns) column->SetVisible(false);
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = view.topLevelItem(i);
        auto* column = static_cast<TColumn*>(TTreeViewEx::NodeData(node));
        column->SetVisible(view.NodeChecked(node));
        if (view.NodeChecked(node)) m_task->Columns().push_back(column);
    }
    // Has to precede Send, or the one message meant to get through would be muted as well.
    MsgSender().Unmute(&columns);
    MsgSender().Send(&columns, msgColumnsVisibleChanged);
}

void TOperationsForm::wpPositionShow(QObject*)
{
    // The grid is made when the page first shows and reused afterwards. Its parent sbx1 would free
    // it, but the destructor deletes it earlier, while the private lists still exist.
    if (!m_positionGrid) {
        m_positionGrid = new TGrid(m_ui->sbx1);
        m_positionGrid->Init(nullptr, *m_sources, m_ui->sbx1, {}, false, {}, {}, {},
                             TCellRangeEvent::Make<&TOperationsForm::PositionMark>(this));
    }
    // Done at each show, since the source or the visible columns may have changed since the last
    // one.
    m_positionGrid->FitShownColumns(kFittedRows);
    PositionChanged();
}

void TOperationsForm::wpIntervalShow(QObject*)
{
    if (!m_intervalGrid) {
        m_intervalGrid = new TGrid(m_ui->sbx2);
        // The callback goes into the parameter before the one wpPositionShow uses, because an
        // interval fills both ends of the range and a position only First.
        m_intervalGrid->Init(nullptr, *m_sources, m_ui->sbx2, {}, false, {}, {},
                             TCellRangeEvent::Make<&TOperationsForm::IntervalMarks>(this), {});
    }
    m_intervalGrid->FitShownColumns(kFittedRows);
    IntervalChanged();
}

void TOperationsForm::wpPreviewShow(QObject*)
{
    if (!m_previewGrid) {
        m_previewGrid = new TGrid(m_ui->sbx3);
        // The new values come from the text callback as cells are drawn; the rows of the preview
        // list keep their old values and the task is not executed yet.
        m_previewGrid->Init(nullptr, *m_sources, m_ui->sbx3, {}, false, {},
                            TGetTextEvent::Make<&TOperationsForm::PreviewCellText>(this), {}, {});
    }
    // The new values, not the old ones, decide the widths.
    m_previewGrid->FitShownColumns(kFittedRows);
    // The task may have changed since the last show while rows and columns stayed the same, so the
    // cells are drawn anew.
    RepaintLists(m_previewGrid);
}

void TOperationsForm::PositionChanged()
{
    const int kind = m_ui->cbPosMode->currentIndex();
    // The two editors take turns: the number edit for the index kinds, the text edit for the
    // others. The hidden one keeps its content, so switching back brings it up again.
    m_ui->ve1->setVisible(IsIndexKind(kind));
    m_ui->ed1->setVisible(!IsIndexKind(kind));
    m_task->Position() = PositionFrom(kind, m_ui->ed1->text(), m_ui->ve1->Value());
    RepaintLists(m_positionGrid);
}

void TOperationsForm::IntervalChanged()
{
    const int begin = m_ui->cbPosMode1->currentIndex();
    const int end = m_ui->cbPosMode2->currentIndex();
    m_ui->ve2->setVisible(IsIndexKind(begin));
    m_ui->ed2->setVisible(!IsIndexKind(begin));
    m_ui->ve3->setVisible(IsIndexKind(end));
    m_ui->ed3->setVisible(!IsIndexKind(end));
    // Both ends are read again whichever control changed, so the task never holds one new end
    // beside an outdated one.
    m_task->Interval().BeginPos = PositionFrom(begin, m_ui->ed2->text(), m_ui->ve2->Value());
    m_task->Interval().EndPos = PositionFrom(end, m_ui->ed3->text(), m_ui->ve3->Value());
    RepaintLists(m_intervalGrid);
}

void TOperationsForm::tvDataKindChange(QObject*, QTreeWidgetItem* node)
{
    // A cleared selection brings no node and leaves the current page of ntb1 showing.
    if (node) m_ui->ntb1->setCurrentIndex(m_ui->tvDataKind->indexOfTopLevelItem(node));
}

void TOperationsForm::wpPasteDataBeforeNext(QObject*)
{
    TPasteData& data = m_task->PasteData();
    QTreeWidgetItem* node = m_ui->tvDataKind->Selected();
    data.Mode = TPasteMode(node ? m_ui->tvDataKind->indexOfTopLevelItem(node) : 0);
    // The text, the numbers and the column are all stored whatever the mode, so nothing remains
    // from an earlier pass through this page.
    data.Text = m_ui->edStrValue->text();
    data.Start = qint32(m_ui->veIntValue->Value());
    data.Step = qint32(m_ui->veIncrement->Value());
    data.Column = m_ui->tv3->SelectedColumn();
}

void TOperationsForm::wpPreviewBeforeNext(QObject*)
{
    // Works on the caller's table, not on the preview list.
    m_task->Execute(*m_table);
}

void TOperationsForm::PositionMark(QObject*, const TColumn& column, TMatchRange& mark, const TRecord& record)
{
    // For other columns the mark stays as the grid passed it in.
    if (m_task->AffectsColumn(column))
        mark.First = int(TAutomatedTask::FindPosition(m_task->Position(), record.GetField(column)));
}

void TOperationsForm::IntervalMarks(QObject*, const TColumn& column, TMatchRange& marks, const TRecord& record)
{
    if (!m_task->AffectsColumn(column)) return;
    // Read once, so both ends are looked up in the same value.
    const QString value = record.GetField(column);
    marks.First = int(TAutomatedTask::FindPosition(m_task->Interval().BeginPos, value));
    marks.Last = int(TAutomatedTask::FindPosition(m_task->Interval().EndPos, value));
}

void TOperationsForm::PreviewCellText(QObject*, int row, QString& text, const TColumn& column)
{
    // Other columns keep the text passed in, so the preview shows them unchanged.
    if (m_task->AffectsColumn(column)) text = m_task->GetNewValue(row, column);
}

void ExecuteAutomatedTasks(TTable& table)
{
    // The form lives on the stack and ends with this call, so its pointer to the table cannot
    // outlast the reference.
    TOperationsForm form(QApplication::activeWindow());
    form.Setup(table);
    form.exec();
}
