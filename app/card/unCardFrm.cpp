/*
 * Runs the record card as a modal dialog: an entry routine builds the form, calls Setup and then
 * exec, and the first show event lays out the rows, sizes the window and loads the texts. Setup
 * has to come before exec, since showEvent prepares nothing without m_cardItems. The mode given to
 * Setup decides what is loaded and where Store puts the entered texts: into a new record, into the
 * edited one or into the caller's list. The form keeps plain pointers to table, records and
 * values, so these must outlive it.
 */
#include "unCardFrm.h"

#include "ui_unCardFrm.h"

#include "baExceptionGuard.h"
#include "baKeyPreview.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuUserInterface.h"
#include "unCardDesign.h"
#include "unColumns.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "unValues.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace {

enum : int {
    msgCardCaptions = 3222, // one line per mode
    msgAdd = 3223,
    msgFind = 3225,
    msgReset = 3226,
    msgOK = 2023,
    msgCancel = 2024,
    msgClose = 2025,
};

struct TModeLook {
    int icon; // in the global image list
    const char* helpTopic;
};

TModeLook LookOf(TCardMode mode)
{
    switch (mode) {
    case cdmNewRecord:
        return {8, "recordadd"};
    case cdmView:
    case cdmEdit:
        return {28, "recordedit"};
    case cdmNormalSearch:
        return {15, "normalsearch"};
    }
    return {-1, ""};
}

// The values of a record, one per real column.
QStringList RealValues(const TRecord& record, const TColumns& columns)
{
    QStringList values = record.Values().ToStringList();
    while (values.size() < columns.RealCount()) values.append(QString());
    return values;
}

} // namespace

TCardForm::TCardForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CardForm>())
{
    m_ui->setupUi(this);
    // The viewport is watched, not the scroll area, because a vertical scroll bar that appears or
    // goes changes the viewport's width while the area keeps its size.
    m_ui->sbx1->viewport()->installEventFilter(this);
    // The window's key preview: the record keys work wherever the focus is.
    new TKeyPreview(this, [this](const QKeyEvent& key) { return FormKeyDown(key.key(), key.modifiers()); });
    connect(m_ui->bt1, &QPushButton::clicked, this, Guarded([this] { bt1Click(); }));
    connect(m_ui->btReset, &QPushButton::clicked, this, Guarded([this] { btResetClick(); }));
    connect(m_ui->bt2, &QPushButton::clicked, this, Guarded([this] { reject(); }));
}

TCardForm::~TCardForm()
{
    // A card that was not shown has not read its placement either, and writing it would replace
    // the remembered one with default bounds. An exception leaving a destructor ends the program,
    // hence Guard.
    if (m_shown) Guard([this] { WriteFormPlacement(*GetFormSessionKnot(this), this); });
    // The rows go before the box that shows them, and the private layout after them.
    m_cardItems.reset();
    m_design.reset();
}

QScrollArea* TCardForm::sbx1() const
{
    return m_ui->sbx1;
}

QPushButton* TCardForm::bt1() const
{
    return m_ui->bt1;
}

QPushButton* TCardForm::btReset() const
{
    return m_ui->btReset;
}

QPushButton* TCardForm::bt2() const
{
    return m_ui->bt2;
}

void TCardForm::Setup(TTable* table, TRecords* records, TCardMode mode, QStringList* values, int insertIndex,
                      TRecord* record)
{
    m_table = table;
    m_records = records;
    m_mode = mode;
    m_values = values;
    m_insertIndex = insertIndex;
    m_record = record;
    // With a table the records argument gives way to the table's current records, so the entry
    // routines that pass a table leave it null.
    if (m_table) {
        m_records = m_table->Sources().CurrentRecords();
        if (m_table->CardDesign().UseCustomArrangement()) {
            // Arrange and MoveIntoView work on a copy, so the table's own design stays as it was.
            m_design = MakeNode<TCardDesign>();
            m_design->AssignItems(m_table->CardDesign());
            m_design->Arrange(m_records->Columns());
            m_design->MoveIntoView();
        }
    }
    const bool trim = m_table && !m_table->Options().NoTrim().Value();
    const QString tableFolder =
        m_table && !m_table->FileName().isEmpty() ? QFileInfo(m_table->FileName()).absolutePath() : QString();
    m_cardItems = std::make_unique<TCardItems>(*m_records, trim, m_design.get(), m_mode, tableFolder);
}

void TCardForm::showEvent(QShowEvent* event)
{
    // m_shown makes the preparation a one-time step: showing the window again keeps the entered
    // texts. It is set before FormShow runs, so a failed preparation is not repeated.
    if (!m_shown && m_cardItems) {
        m_shown = true;
        Guard([this] { FormShow(); });
    }
    QDialog::showEvent(event);
}

void TCardForm::FormShow()
{
    const TModeLook look = LookOf(m_mode);
    // The mode's number picks the line of the message, so the order of the modes and that of the
    // lines belong together.
    setWindowTitle(GetTextLine(LoadMessage(msgCardCaptions), m_mode));
    SetFormBorderStyle(this, m_design ? TFormPlacement::bsSingle : TFormPlacement::bsSizeable);
    Global().SetFormIcon(this, look.icon);
    Global().CreateHelpButton(m_ui->pb1, QString::fromLatin1(look.helpTopic));
    // The placement is read before ApplySize, which takes the width of the free layout from the
    // window and replaces the height by one that suits the content.
    ReadFormPlacement(*GetFormSessionKnot(this), this);

    int width = 0;
    int height = 0;
    m_cardItems->Arrange(m_ui->sbx1Contents, width, height);
    m_contentWidth = width;
    m_ui->sbx1Contents->resize(m_design ? width : m_ui->sbx1->viewport()->width(), height);
    ApplySize(width, height);

    switch (m_mode) {
    case cdmNewRecord:
        ResetNewRecord();
        break;
    case cdmView:
    case cdmEdit:
        m_cardItems->LoadValues(lvFromRecord, *m_record);
        break;
    case cdmNormalSearch:
        m_cardItems->LoadValues(*m_values);
        break;
    }
    m_ui->bt1->setEnabled(m_mode != cdmView);
    m_ui->btReset->setVisible(m_mode == cdmNormalSearch);
    sbx1Resize();
    m_cardItems->FocusFirstEditable();
    SetCaptions();
}

// The box is at most as high as CardBoxHeightLimit allows, and the window never larger than the
// screen's work area: what does not fit scrolls. A card layout takes its content's width; the
// free layout keeps the width it was given and fits its editors to it.
void TCardForm::ApplySize(int contentWidth, int contentHeight)
{
    const QMargins box = m_ui->CardLayout->contentsMargins();
    // Below the box: the gap above the button panel, the panel and the margin below it.
    const int below = m_ui->CardLayout->spacing() + m_ui->pn1->maximumHeight() + box.bottom();
    const QSize room = ClientRoom();
    const QScreen* screen = this->screen();
    const int maxHeight = screen ? CardBoxHeightLimit(screen->geometry().height(), screen->devicePixelRatio(),
                                                      room.height() - box.top() - below)
                                 : contentHeight;
    const int maxWidth = room.width() - box.left() - box.right();
    int boxWidth = std::min(width() - box.left() - box.right(), maxWidth);
    int boxHeight = std::min(contentHeight, maxHeight);
    if (m_design) {
        // Each scroll bar takes its breadth from the room of the other direction.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The bars depend on each other, so the vertical one is tested again once the horizontal
        // one is needed. Content of 900 x 590 with room for 800 x 600 and a bar of 17: no vertical
        // bar at first, 900 > 800 asks for the horizontal one, then 590 + 17 = 607 > 600 asks for
        // the vertical one too, and the box becomes 800 x 600.
        bool vertical = contentHeight > maxHeight;
        const bool horizontal = contentWidth + (vertical ? bar : 0) > maxWidth;
        if (horizontal) vertical = contentHeight + bar > maxHeight;
        boxWidth = std::min(contentWidth + (vertical ? bar : 0), maxWidth);
        boxHeight = std::min(contentHeight + (horizontal ? bar : 0), maxHeight);
        m_ui->sbx1->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
    const QSize size = QSize(box.left() + boxWidth + box.right(), box.top() + boxHeight + below).expandedTo(minimumSize());
    if (m_design)
        setFixedSize(size);
    else
        resize(size);
}

// The largest client size whose window, its frame included, fits the work area of the card's
// screen. Before the window manager has framed the window its frame is unknown: a title bar's
// height is kept free for it.
QSize TCardForm::ClientRoom() const
{
    const QScreen* screen = this->screen();
    if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) frame.setTop(style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return screen->availableGeometry().size().shrunkBy(frame);
}

void TCardForm::SetCaptions()
{
    // With AddingMode the records are stored while the window stays open, so the second button
    // merely closes the card and has nothing left to cancel.
    const bool adding = m_mode == cdmNewRecord && Options().Card().AddingMode().Value();
    m_ui->bt1->setText(LoadMessage(adding ? msgAdd : m_mode == cdmNormalSearch ? msgFind : msgOK));
    m_ui->bt2->setText(LoadMessage(adding ? msgClose : msgCancel));
    m_ui->btReset->setText(LoadMessage(msgReset));
}

void TCardForm::ResetNewRecord()
{
    if (m_record)
        m_cardItems->LoadValues(lvCopyOfRecord, *m_record);
    else
        m_cardItems->LoadValues(lvDefaults);
    // Counters come last because LoadValues writes to every row and would overwrite them.
    // StoreNewRecord inserts its record before it comes here, so that the counting can include it.
    m_cardItems->FillCounters();
}

bool TCardForm::Store()
{
    switch (m_mode) {
    case cdmNewRecord:
        if (!m_cardItems->Validate(nullptr, m_table->Options().AllowEmpty().Value(), m_table->Options().NoEquals().Value()))
            return false;
        StoreNewRecord();
        return true;
    case cdmEdit:
        if (!m_cardItems->Validate(m_record, m_table->Options().AllowEmpty().Value(), m_table->Options().NoEquals().Value()))
            return false;
        StoreEditedRecord();
        return true;
    case cdmNormalSearch:
        m_cardItems->GetValues(*m_values);
        return true;
    case cdmView:
        break;
    }
    return false;
}

void TCardForm::StoreNewRecord()
{
    TRecords& all = m_table->Sources().All();
    int position = m_insertIndex;
    // A negative index means the table's default and is worked out again for each record, so
    // appended records follow one another: with 12 records the next goes to position 12, the one
    // after it to 13.
    if (position < 0) position = m_table->Options().InsertFirst().Value() ? 0 : all.Count();
    QStringList values(all.Columns().RealCount());
    m_cardItems->GetColumnValues(values);
    m_table->InsertRecord(position, values);
    ++m_addedCount;
    if (!Options().Card().AddingMode().Value()) return;
    m_cardItems->AddRecordChoices(*all[position]);
    ResetNewRecord();
    m_cardItems->FocusFirstEditable();
}

void TCardForm::StoreEditedRecord()
{
    // Starting from the record's present values keeps the columns that have no row in the card;
    // GetColumnValues overwrites the others.
    QStringList values = RealValues(*m_record, m_records->Columns());
    m_cardItems->GetColumnValues(values);
    m_table->EditRecord(*m_record, values);
}

void TCardForm::bt1Click()
{
    if (!Store()) return;
    if (m_mode == cdmNewRecord && Options().Card().AddingMode().Value()) return; // on to the next record
    accept();
}

void TCardForm::btResetClick()
{
    m_cardItems->LoadValues(lvClear);
    m_cardItems->FocusFirstEditable();
}

void TCardForm::sbx1Resize()
{
    if (!m_cardItems || m_design) return;
    const int clientWidth = m_ui->sbx1->viewport()->width();
    m_ui->sbx1Contents->resize(clientWidth, m_ui->sbx1Contents->height());
    m_cardItems->FitWidths(clientWidth);
}

bool TCardForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_ui->sbx1->viewport()) Guard([this] { sbx1Resize(); });
    return QDialog::eventFilter(watched, event);
}

bool TCardForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_mode != cdmView && m_mode != cdmEdit) return false;
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    // Bits outside these three, such as the keypad's, are dropped before the comparison. Alt is
    // then ignored, so it may be held as well.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if ((held & ~Qt::AltModifier) != (Qt::ControlModifier | Qt::ShiftModifier)) return false;

    TRecords& list = *m_table->Sources().CurrentRecords();
    const int position = list.IndexOf(m_record);
    const bool up = key == Qt::Key_Up;
    if (position < 0 || (up && position < 1) || (!up && position >= list.Count() - 1)) {
        UserInterface().Beep();
        return false;
    }
    // In Edit mode the shown values are stored before the card moves on. A refusal uses up the key
    // and leaves the card on the same record.
    if (m_mode == cdmEdit && !Store()) return true;
    const int next = up ? position - 1 : position + 1;
    // From here on Store writes to the new record. The list's index moves along, so that it
    // matches the card.
    m_record = list[next];
    list.SetItemIndex(next);
    m_cardItems->LoadValues(lvFromRecord, *m_record);
    return true;
}

int CardBoxHeightLimit(int screenHeight, qreal devicePixelRatio, int room)
{
    // A screen 1080 high at scale 1 gives a limit of 810. The same screen at scale 1.5 reports a
    // height of 720, and 720 * 1.5 = 1080 gives 810 again, which a room of 640 then cuts to 640.
    const int devicePixels = qRound(screenHeight * devicePixelRatio);
    return std::min(devicePixels * 3 / 4, room);
}

// ---- Entry routines ----

int AddRecordsByCard(TTable& table, TRecord* recordToCopy, int insertIndex)
{
    TCardForm form(QApplication::activeWindow());
    form.Setup(&table, nullptr, cdmNewRecord, nullptr, insertIndex, recordToCopy);
    form.exec();
    // The count is returned rather than the result of exec, because with AddingMode the card ends
    // through its Close button although records were stored.
    return form.AddedCount();
}

void EditRecordByCard(TTable& table, TRecord& record, bool viewOnly)
{
    TCardForm form(QApplication::activeWindow());
    form.Setup(&table, nullptr, viewOnly ? cdmView : cdmEdit, nullptr, -1, &record);
    form.exec();
}

bool ExecuteSearchCard(TRecords& records, QStringList& values)
{
    TCardForm form(QApplication::activeWindow());
    form.Setup(nullptr, &records, cdmNormalSearch, &values, -1, nullptr);
    // values is written in Store, just before accept, so a cancelled search leaves the caller's
    // list untouched.
    return form.exec() == QDialog::Accepted;
}
