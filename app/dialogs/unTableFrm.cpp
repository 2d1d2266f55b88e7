/*
 * Edits the columns and settings of one table in a modal form. Setup must follow construction: it
 * binds the table, subscribes to the column messages and fills the option boxes. From then on the
 * button handlers call the table, and messages from its column list come back through
 * ColumnsChanged, which refreshes the button states and empties the computed texts. pc1Change
 * builds a text when the tab of an empty memo is shown. A filter on the list's viewport turns
 * mouse events into column moves, while the option boxes wait until done writes them to the table.
 */
#include "unTableFrm.h"

#include "ui_unTableFrm.h"

#include "baDialogServices.h"
#include "baException.h"
#include "baExceptionGuard.h"
#include "baSafeFile.h"
#include "cuLocalization.h"
#include "cuUtils.h"
#include "unCardDesign.h"
#include "unCardDesignerFrm.h"
#include "unColumns.h"
#include "unExport.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableBaseCtrls.h"
#include "unTableInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTabWidget>
#include <QToolBar>

namespace {

constexpr int msgCopy = 2050;
constexpr int msgClose = 2025;
constexpr int msgConfirmation = 2031;
constexpr int msgCaption = 3049;
constexpr int msgAddColumn = 3050;
constexpr int msgAddVirtual = 3051;
constexpr int msgEdit = 3052;
constexpr int msgDelete = 3053;
constexpr int msgMoveDown = 3054;
constexpr int msgMoveUp = 3055;
constexpr int msgConfirmDelete = 3056;
constexpr int msgLastRealColumn = 3058;
constexpr int msgCardDesigner = 3059;
constexpr int msgOptions = 3063;
constexpr int msgAllowEmpty = 3064;
constexpr int msgDenySort = 3065;
constexpr int msgInsertFirst = 3066;
constexpr int msgNoEquals = 3067;
constexpr int msgNoTrim = 3068;
constexpr int msgPassword = 3069;
constexpr int msgCopyAll = 3070;
constexpr int msgSaveTo = 3071;
constexpr int msgReport = 3072;
constexpr int msgCalculations = 3085;
constexpr int msgColumns = 3231;
constexpr int msgSettingsFile = 3245;
constexpr int kFormIcon = 24;
constexpr int kCopyAllPicture = 12;
constexpr int kSaveToPicture = 9;

TTableFormDialogs& Dialogs()
{
    // Made on first use, so SetTableFormDialogs can be called at any point of the start-up. Until
    // then both functions are empty and test as false.
    static TTableFormDialogs dialogs;
    return dialogs;
}

// The five options in the order of the boxes cb1..cb5.
TBooleanProperty& OptionOf(const TTableOptions& options, int index)
{
    switch (index) {
    case 0: return options.AllowEmpty();
    case 1: return options.NoEquals();
    case 2: return options.InsertFirst();
    case 3: return options.NoTrim();
    default: return options.DenySort();
    }
}

// Must keep the order of OptionOf, since both are indexed by the box number: index 2 is
// InsertFirst there and msgInsertFirst here, so cb3 shows the caption of the option it sets.
constexpr int kOptionCaptions[] = {msgAllowEmpty, msgNoEquals, msgInsertFirst, msgNoTrim, msgDenySort};

void SaveLines(const QString& fileName, const QStringList& lines)
{
    TSafeFileStream file(fileName);
    TExportTextWriter writer(file);
    for (const QString& line : lines) writer.WriteLine(line);
    // The writer is flushed before the commit so that no text is still held back in it. An
    // exception from a write leaves the function before Commit is reached.
    writer.Flush();
    file.Commit();
}

} // namespace

void SetTableFormDialogs(TTableFormDialogs dialogs)
{
    // Replaces both functions at once. Setup reads SetPassword just once to enable its button, so
    // the functions must be in place before a form is set up.
    Dialogs() = std::move(dialogs);
}

int ColumnDropPosition(int draggedRow, int dropRow, bool belowLast, int count)
{
    // With 5 columns, row 1 released below the last row gives 4, while row 4 released there gives
    // -1 because it is last already. Row 1 released on row 3 gives 3, and a release on no row that
    // is not below the last gives -1.
    if (dropRow < 0) return belowLast && count > 0 && draggedRow != count - 1 ? count - 1 : -1;
    return dropRow == draggedRow ? -1 : dropRow;
}

TTableForm::TTableForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TableForm>())
{
    m_ui->setupUi(this);
    TColumnsView* columns = m_ui->tvColumns;
    columns->SetCheckboxes(true);
    columns->SetColumnsChecking(ccVisible);
    columns->SetCheckByKeys(true);
    columns->SetOnChange(TTVChangedEvent::Make<&TTableForm::tvColumnsChangeEvent>(this));
    columns->SetOnClickCheck(TTVChangedEvent::Make<&TTableForm::tvColumnsClickCheck>(this));
    columns->SetOnDblClick(TNotifyEvent::Make<&TTableForm::tvColumnsDblClick>(this));
    // Qt delivers the mouse events of an item view to its viewport, so a filter on the view itself
    // would miss the presses and moves that make up a drag.
    columns->viewport()->installEventFilter(this);
    connect(m_ui->btAdd, &QPushButton::clicked, this, Guarded([this] { btAddExecute(false); }));
    connect(m_ui->btAddVirtual, &QPushButton::clicked, this, Guarded([this] { btAddExecute(true); }));
    connect(m_ui->btEdit, &QPushButton::clicked, this, Guarded([this] { btEditExecute(); }));
    connect(m_ui->btDelete, &QPushButton::clicked, this, Guarded([this] { btDeleteExecute(); }));
    connect(m_ui->btUp, &QPushButton::clicked, this, Guarded([this] { btUpDownExecute(-1); }));
    connect(m_ui->btDown, &QPushButton::clicked, this, Guarded([this] { btUpDownExecute(1); }));
    connect(m_ui->btCardDesigner, &QPushButton::clicked, this, Guarded([this] { btCardDesignerClick(); }));
    connect(m_ui->btPassword, &QPushButton::clicked, this, Guarded([this] { btPasswordClick(); }));
    connect(m_ui->bt1, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->pc1, &QTabWidget::currentChanged, this, Guarded([this] { pc1Change(); }));
    CreateMenu();
    FormCreate();
    SetSingleBorder(this); // once the captions are in
}

TTableForm::~TTableForm()
{
    // The listener holds this form's address, so it must be gone before the form is. A form that
    // never had Setup called has nothing to remove.
    if (m_subscribed) MsgSender().RemoveListener(TMsgListener::Make<&TTableForm::ColumnsChanged>(this));
}

QTabWidget* TTableForm::pc1() const { return m_ui->pc1; }
TColumnsView* TTableForm::tvColumns() const { return m_ui->tvColumns; }
QPushButton* TTableForm::btAdd() const { return m_ui->btAdd; }
QPushButton* TTableForm::btAddVirtual() const { return m_ui->btAddVirtual; }
QPushButton* TTableForm::btEdit() const { return m_ui->btEdit; }
QPushButton* TTableForm::btDelete() const { return m_ui->btDelete; }
QPushButton* TTableForm::btUp() const { return m_ui->btUp; }
QPushButton* TTableForm::btDown() const { return m_ui->btDown; }
QPushButton* TTableForm::btCardDesigner() const { return m_ui->btCardDesigner; }
QPushButton* TTableForm::btPassword() const { return m_ui->btPassword; }
QPlainTextEdit* TTableForm::mm1() const { return m_ui->mm1; }
QPlainTextEdit* TTableForm::mm2() const { return m_ui->mm2; }
QPlainTextEdit* TTableForm::mm3() const { return m_ui->mm3; }
QPushButton* TTableForm::bt1() const { return m_ui->bt1; }

QCheckBox* TTableForm::OptionBox(int index) const
{
    QCheckBox* const boxes[] = {m_ui->cb1, m_ui->cb2, m_ui->cb3, m_ui->cb4, m_ui->cb5};
    return boxes[index];
}

void TTableForm::CreateMenu()
{
    m_pm1 = new QMenu(this);
    const bool images = Options().Other().MenuImages().Value();
    const auto add = [&](int message, const QKeySequence& keys, int picture) {
        auto* action = new QAction(LoadMessage(message), this);
        action->setShortcut(keys);
        // The shortcuts work only while a memo has the focus, because the memos are the widgets
        // the actions are added to below. In the column list the same keys do nothing here.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A picture of -1 stands for an entry without an icon, as Copy has.
        if (images && picture >= 0) action->setIcon(ImageListIcon(Global().iml1(), picture));
        m_pm1->addAction(action);
        return action;
    };
    m_miCopy = add(msgCopy, QKeySequence(Qt::CTRL | Qt::Key_C), -1);
    m_pm1->addSeparator();
    m_miCopyAll = add(msgCopyAll, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), kCopyAllPicture);
    m_miSaveTo = add(msgSaveTo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), kSaveToPicture);
    connect(m_miCopy, &QAction::triggered, this, Guarded([this] { miCopyClick(); }));
    connect(m_miCopyAll, &QAction::triggered, this, Guarded([this] { miCopyAllClick(); }));
    connect(m_miSaveTo, &QAction::triggered, this, Guarded([this] { miSaveToClick(); }));
    for (QPlainTextEdit* memo : {m_ui->mm1, m_ui->mm2, m_ui->mm3}) {
        // Tab stops every eight average characters, as the system's memos have them: the
        // companion file is indented with tabs, which would otherwise stand 80 pixels apart.
        memo->setTabStopDistance(8 * memo->fontMetrics().averageCharWidth());
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        // The three memos share one set of actions; the handlers find out through ActiveMemo which
        // text is meant.
        memo->addActions({m_miCopy, m_miCopyAll, m_miSaveTo});
        // Lets eventFilter see Esc before the memo does.
        memo->installEventFilter(this);
        connect(memo, &QWidget::customContextMenuRequested, this,
                Guarded([this, memo](const QPoint& pos) { m_pm1->popup(memo->mapToGlobal(pos)); }));
    }
}

void TTableForm::FormCreate()
{
    setWindowTitle(LoadMessage(msgCaption));
    QTabWidget* tabs = m_ui->pc1;
    // In the order of the pages in the tab widget. The loop runs to tabs->count(), so a page added
    // to the form needs a caption added here, or the index runs past the array.
    const int tabCaptions[] = {msgColumns, msgOptions, msgReport, msgCalculations, msgSettingsFile};
    for (int i = 0; i < tabs->count(); ++i) tabs->setTabText(i, LoadMessage(tabCaptions[i]));
    const std::pair<QPushButton*, int> buttons[] = {
        {m_ui->btAdd, msgAddColumn},   {m_ui->btAddVirtual, msgAddVirtual}, {m_ui->btEdit, msgEdit},
        {m_ui->btDelete, msgDelete},   {m_ui->btUp, msgMoveUp},             {m_ui->btDown, msgMoveDown},
        {m_ui->btCardDesigner, msgCardDesigner}, {m_ui->btPassword, msgPassword}, {m_ui->bt1, msgClose},
    };
    for (const auto& [button, message] : buttons) button->setText(LoadMessage(message));
    for (int i = 0; i < 5; ++i) OptionBox(i)->setText(LoadMessage(kOptionCaptions[i]));
    Global().SetFormIcon(this, kFormIcon);
    m_help = Global().CreateHelpButton(m_ui->pb1, QStringLiteral("tableproperties"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton
    tabs->setCurrentWidget(m_ui->tsColumns);
    m_ui->tvColumns->setFocus();
}

void TTableForm::Setup(TTable* table)
{
    m_table = table;
    // Read once and kept for the life of the form. It must be set before tvColumnsChange below,
    // which derives the button states from it.
    m_readOnly = table->ReadOnly();
    m_ui->tvColumns->SetColumns(&table->Sources().Columns());
    MsgSender().AddListener(TMsgListener::Make<&TTableForm::ColumnsChanged>(this));
    m_subscribed = true;
    tvColumnsChange();
    m_ui->btCardDesigner->setEnabled(!m_readOnly);
    m_ui->btPassword->setEnabled(!m_readOnly && Dialogs().SetPassword);
    for (int i = 0; i < 5; ++i) {
        // Boxes are only filled from the table here; ticking one changes nothing in the table
        // until the dialog closes.
        OptionBox(i)->setChecked(OptionOf(table->Options(), i).Value());
        OptionBox(i)->setEnabled(!m_readOnly);
    }
}

QPlainTextEdit* TTableForm::ActiveMemo() const
{
    // Tells the page by its widget and not by its index, so the tabs can be reordered without
    // touching this.
    QWidget* page = m_ui->pc1->currentWidget();
    if (page == m_ui->tsInfo) return m_ui->mm1;
    if (page == m_ui->tsCalc) return m_ui->mm2;
    if (page == m_ui->tsGG) return m_ui->mm3;
    return nullptr;
}

// A text is computed once, under the busy cursor, until the columns change; the ".gg" file
// stays as it was when first shown.
void TTableForm::pc1Change()
{
    QPlainTextEdit* memo = ActiveMemo();
    // An empty memo is the only sign that its text has not been built, so a text that came out
    // empty is computed again at the next visit. m_table is still null when a tab change comes
    // before Setup, for instance from FormCreate.
    if (!memo || !m_table || !memo->document()->isEmpty()) return;
    QStringList lines;
    {
        // The scope also takes in setPlainText, so the busy cursor stays until a long text has
        // been put into the memo.
        TBusyCursor busy;
        if (memo == m_ui->mm1) TTableInfo::GetReport(*m_table, lines);
        else if (memo == m_ui->mm2) TTableInfo::GetCalculations(*m_table, lines);
        else TTableInfo::GetSettingsText(*m_table, lines);
        memo->setPlainText(lines.join(u'\n'));
    }
    memo->moveCursor(QTextCursor::Start);
}

void TTableForm::ClearComputedTexts()
{
    // Emptying is enough to mark a text as out of date: pc1Change builds it again when its tab is
    // next shown.
    m_ui->mm1->clear();
    m_ui->mm2->clear();
}

void TTableForm::ColumnsChanged(const void* sender, int code, int, NativeInt)
{
    // Messages from other senders reach this listener too; the address of the column list tells
    // which ones concern this table.
    if (!m_table || sender != &m_table->Sources().Columns()) return;
    switch (code) {
    case msgColumnAdded:
    case msgColumnRemoved:
    case msgColumnMoved:
    case msgColumnsReset:
        // These four can change the number or the positions of the columns, on which Move Up and
        // Move Down depend. A changed column keeps its place, so msgColumnChanged leaves the
        // buttons alone.
        tvColumnsChange();
        ClearComputedTexts();
        break;
    case msgColumnChanged: ClearComputedTexts(); break;
    default: break;
    }
}

void TTableForm::tvColumnsChangeEvent(QObject*, QTreeWidgetItem*)
{
    // Adapts the tree's event signature; the arguments are not needed, since the selection is read
    // from the view.
    tvColumnsChange();
}

void TTableForm::tvColumnsChange()
{
    if (!m_table) return;
    const TColumn* column = m_ui->tvColumns->SelectedColumn();
    const bool selected = column != nullptr;
    const int count = m_table->Sources().Columns().Count();
    m_ui->btAdd->setEnabled(!m_readOnly);
    m_ui->btAddVirtual->setEnabled(!m_readOnly);
    // Stays enabled for a read-only table, because the column dialog is told about it and can
    // still show the properties.
    m_ui->btEdit->setEnabled(selected && Dialogs().EditColumn);
    m_ui->btDelete->setEnabled(!m_readOnly && selected);
    // Of 4 columns, the one at position 0 cannot go up and the one at position 3 cannot go down,
    // as 3 < 3 is false. The test for a selection comes first because column is null without one.
    m_ui->btUp->setEnabled(!m_readOnly && selected && column->Position() > 0);
    m_ui->btDown->setEnabled(!m_readOnly && selected && column->Position() < count - 1);
}

// Also for a read-only table: visibility is part of the view.
void TTableForm::tvColumnsClickCheck(QObject*, QTreeWidgetItem* node)
{
    if (!node) return;
    TColumnsView* view = m_ui->tvColumns;
    const TColumn* column = static_cast<const TColumn*>(TTreeViewEx::NodeData(node));
    // The check state of the node is handed on as the new visibility, so the tree leads and the
    // table follows.
    m_table->SetColumnVisible(*column, view->NodeChecked(node));
}

void TTableForm::tvColumnsDblClick(QObject*)
{
    // Follows the button's state, so a double click does nothing without a selected column or
    // without a column dialog.
    if (m_ui->btEdit->isEnabled()) btEditExecute();
}

void TTableForm::SelectColumn(const TColumn* column)
{
    TColumnsView* view = m_ui->tvColumns;
    // Looks the node up by the address of the column. If there is none, the selection stays where
    // it is.
    if (QTreeWidgetItem* node = view->FindNodeByData(column)) view->SetSelected(node);
}

void TTableForm::btAddExecute(bool isVirtual)
{
    m_table->AddColumn(isVirtual);
    const TColumns& columns = m_table->Sources().Columns();
    // Takes the last column for the new one, which holds as long as AddColumn appends.
    SelectColumn(columns[columns.Count() - 1]);
}

void TTableForm::btEditExecute()
{
    TColumn* column = m_ui->tvColumns->SelectedColumn();
    if (column && Dialogs().EditColumn) Dialogs().EditColumn(*m_table, *column, m_readOnly);
}

void TTableForm::btDeleteExecute()
{
    const TColumn* column = m_ui->tvColumns->SelectedColumn();
    if (!column) return;
    // Only the last real column is protected: with one real and three virtual columns, each
    // virtual one can still be deleted.
    if (column->IsReal() && m_table->Sources().Columns().RealCount() == 1)
        throw Exception(LoadMessage(msgLastRealColumn)); // refused before anything is asked
    // A plain replacement and not a format call, so a caption such as "100%" appears unchanged in
    // the question.
    const QString question = LoadMessage(msgConfirmDelete).replace(QLatin1String("%s"), column->Caption());
    if (ShowMessageBox(question, LoadMessage(msgConfirmation), mbYesNo | mbIconWarning) == idYes)
        m_table->DeleteColumn(*column);
}

void TTableForm::btUpDownExecute(int step)
{
    const TColumn* column = m_ui->tvColumns->SelectedColumn();
    if (!column) return;
    // The new position is not checked here. It stays within the list because tvColumnsChange
    // disables the button at either end: from position 2, a step of -1 leads to 1, but at 0 the
    // button is off.
    m_table->MoveColumn(*column, column->Position() + step);
    SelectColumn(column);
}

void TTableForm::btCardDesignerClick()
{
    // The designer works on a copy, so cancelling leaves the table's layout untouched and
    // confirming makes a single SetCardDesign call out of all the edits.
    TNodePtr<TCardDesign> design = MakeNode<TCardDesign>();
    design->Assign(m_table->CardDesign());
    if (ExecuteCardDesigner(*design, m_table->Sources().Columns())) m_table->SetCardDesign(*design);
}

void TTableForm::btPasswordClick()
{
    // A local copy again: the table gets the password only when the dialog was confirmed.
    QString password = m_table->Password();
    if (Dialogs().SetPassword && Dialogs().SetPassword(password)) m_table->SetPassword(password);
}

void TTableForm::miCopyClick()
{
    if (QPlainTextEdit* memo = ActiveMemo()) memo->copy();
}

void TTableForm::miCopyAllClick()
{
    if (QPlainTextEdit* memo = ActiveMemo()) {
        // copy takes the selection, so everything is selected first; it stays selected afterwards.
        memo->selectAll();
        memo->copy();
    }
}

void TTableForm::miSaveToClick()
{
    QPlainTextEdit* memo = ActiveMemo();
    if (!memo) return;
    TFileDialogRequest request;
    request.Kind = fdkSave;
    request.Filter = QStringLiteral("TXT (*.txt)|*.txt|All files (*.*)|*.*");
    request.DefaultExt = QStringLiteral("txt");
    TFileDialogResult result;
    // The list is tested as well as the answer, because first() must not be called on an empty
    // list.
    if (!DialogServices().ExecuteFileDialog(request, result) || result.Files.isEmpty()) return;
    // Each line is passed on without its break, which leaves the line ends to the writer: "a\nb"
    // becomes two WriteLine calls.
    SaveLines(result.Files.first(), memo->toPlainText().split(u'\n'));
}

void TTableForm::done(int result)
{
    // Close, Esc and the window's own close button all reach done through QDialog::reject. The
    // options are therefore applied whatever the result is, and this dialog has no way to discard
    // them.
    Guard([this] { ApplyOptions(); });
    QDialog::done(result);
}

// Only options that differ from the table's make an operation, once.
void TTableForm::ApplyOptions()
{
    if (!m_table || m_readOnly || m_optionsApplied) return;
    // Set before the work, so that a second call of done cannot make a second operation, not even
    // when the first attempt failed.
    m_optionsApplied = true;
    TNodePtr<TTableOptions> copy = MakeNode<TTableOptions>();
    bool changed = false;
    for (int i = 0; i < 5; ++i) {
        const bool value = OptionBox(i)->isChecked();
        // All five values go into the copy, changed or not, because SetTableOptions takes a whole
        // set. If only cb4 was flipped, the copy carries the other four as the table has them.
        OptionOf(*copy, i).SetValue(value);
        changed = changed || value != OptionOf(m_table->Options(), i).Value();
    }
    if (changed) m_table->SetTableOptions(*copy);
}

bool TTableForm::eventFilter(QObject* watched, QEvent* event)
{
    bool handled = false;
    if (watched == m_ui->tvColumns->viewport()) {
        // A drop changes the table and may throw, and an exception must not travel through Qt's
        // event dispatch.
        Guard([&] { handled = DragEvent(event); });
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_ui->bt1->click(); // Esc in a memo closes
        handled = true;
    }
    return handled || QDialog::eventFilter(watched, event);
}

// Our own drag, not Qt's: press on a row, move past the drag threshold, release on the
// place. Moves with the button held belong to the drag, so the selection stays on the
// dragged row.
bool TTableForm::DragEvent(QEvent* event)
{
    TColumnsView* view = m_ui->tvColumns;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Each press starts afresh, so a node left over from an earlier press cannot be dropped.
        m_dragging = false;
        m_dragNode = nullptr;
        if (m_readOnly || !m_table || mouse->button() != Qt::LeftButton) return false;
        // Null when the press missed the rows, which makes the move and release branches below
        // ignore the rest of the gesture. The press itself is passed on, so the tree still selects
        // the row.
        m_dragNode = view->itemAt(mouse->position().toPoint());
        m_dragStart = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Moves without the left button, or without a row pressed before, go to the tree as usual.
        if (!m_dragNode || !(mouse->buttons() & Qt::LeftButton)) return false;
        if (!m_dragging) {
            const QPoint moved = mouse->position().toPoint() - m_dragStart;
            const int threshold = QGuiApplication::styleHints()->startDragDistance();
            // Either direction alone is enough: with a threshold of 10, a move by (4, 10) starts
            // the drag and one by (4, 9) does not. Once started it is not tested again, so going
            // back to the start does not end it.
            m_dragging = std::abs(moved.x()) >= threshold || std::abs(moved.y()) >= threshold;
            if (m_dragging) SetScreenCursor(crDrag);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_dragNode) return false;
        const bool dragged = m_dragging;
        // Reset before DropColumn, so that a move which throws does not leave the drag switched
        // on. m_dragNode has to wait until after the call, since DropColumn reads it.
        m_dragging = false;
        if (dragged) {
            SetScreenCursor(crDefault);
            DropColumn(mouse->position().toPoint());
        }
        m_dragNode = nullptr;
        // The release after a drag is kept from the tree, while the release of a plain click goes
        // through to it.
        return dragged;
    }
    default: return false;
    }
}

// One "Move column" operation, as Move Up and Down make, so that undoing it and the
// operations around it find their columns where they left them.
void TTableForm::DropColumn(QPoint at)
{
    TColumnsView* view = m_ui->tvColumns;
    const TColumn* column = static_cast<const TColumn*>(TTreeViewEx::NodeData(m_dragNode));
    const QTreeWidgetItem* target = view->itemAt(at);
    const int count = view->topLevelItemCount();
    QTreeWidgetItem* last = count > 0 ? view->topLevelItem(count - 1) : nullptr;
    // Three things must hold: no row under the point, the point inside the viewport, and the point
    // at or under the bottom of the last row. A release outside the list therefore cancels the
    // drag, and so does one beside a row that is not found by itemAt.
    const bool belowLast = !target && last && view->viewport()->rect().contains(at) &&
                           at.y() >= view->visualItemRect(last).bottom();
    const int position = ColumnDropPosition(view->indexOfTopLevelItem(m_dragNode),
                                            target ? view->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(target)) : -1,
                                            belowLast, count);
    if (position < 0) return;
    // From here on only the column is used and not the dragged node, as the move may rebuild the
    // rows. SelectColumn looks for the node anew.
    m_table->MoveColumn(*column, position);
    SelectColumn(column);
}

void ExecuteTableForm(TTable& table)
{
    TTableForm form(QApplication::activeWindow());
    form.Setup(&table);
    // Returns nothing, because the form has already made its changes in the table by the time it
    // closes.
    form.exec();
}
