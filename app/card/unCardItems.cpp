/*
 * Fills the card with one row per shown column, a caption and an editor, and moves values between
 * the rows and records or string lists. The TCardItems constructor makes the rows, Arrange places
 * them in a box, a load puts texts in, and Validate and the getters read them back through
 * GetText. Changed texts lead to RecalcVirtuals, which computes the virtual columns through
 * LinkValue from the rows as they stand; m_loading and m_recalculating hold that back while the
 * code itself sets texts. A row refers back to its TCardItems and its column, so both must outlive
 * it.
 */
#include "unCardItems.h"

#include "baComEdit.h"
#include "baFonts.h"
#include "baLinesHeight.h"
#include "baThemes.h"
#include "baTimers.h"
#include "cuLocalization.h"
#include "cuUserInterface.h"
#include "cuUtils.h"
#include "unCardDesign.h"
#include "unColumns.h"
#include "unDataFile.h"
#include "unMacros.h"
#include "unOpenPicDialog.h"
#include "unOptions.h"
#include "unRecords.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {

enum : int {
    msgEmptyRecord = 3227,
    msgRecordExists = 3228,
    msgValueEmpty = 3229,
    msgValueExists = 3230,
    msgValueTooLong = 3380,
};

// The grid cell of the card layout is this many pixels wide.
constexpr int kCellWidth = 30;
// Gaps of the layout in pixels.
constexpr int kRowGap = 3;
constexpr int kCaptionGap = 6;
// Captions up to this width are right-aligned next to their editors; the caption column
// never grows wider.
constexpr int kMaxCaptionWidth = 200;
constexpr int kMinCaptionWidth = 50;
constexpr int kCaptionPadding = 12;

// Sorting, the duplicate test and the search in CycleChoice share this comparison. If one of them
// minded case, the binary search in AddChoice could miss entries that are present.
int CompareChoices(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// The lines of a value broken by CR LF, CR or LF.
template <typename Take>
void ForEachLine(const QString& value, Take take)
{
    qsizetype start = 0;
    const qsizetype length = value.size();
    // The loop runs one step past the last character, so a final line without a break is taken
    // too. Empty lines are dropped and CR LF counts as one break: "a", CR LF, CR LF, "b" yields
    // "a" and "b".
    for (qsizetype i = 0; i <= length; ++i) {
        if (i < length && value[i] != u'\r' && value[i] != u'\n') continue;
        if (i > start) take(value.mid(start, i - start));
        if (i + 1 < length && value[i] == u'\r' && value[i + 1] == u'\n') ++i;
        start = i + 1;
    }
}

QString MessageWithCaption(int id, const QString& caption)
{
    return LoadMessage(id).replace(QStringLiteral("%s"), caption);
}

// The editors show a read-only value on the window's own colour.
void ShowAsReadOnly(QWidget* editor)
{
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    editor->setPalette(palette);
}

// Rounded up to whole cells of the card layout.
int RoundUpToCells(int width)
{
    // A width of 61 becomes (61 + 29) / 30 * 30 = 90, while 60 stays 60.
    return (width + kCellWidth - 1) / kCellWidth * kCellWidth;
}

} // namespace

// Takes an optional sign and the digits 0 to 9, nothing else: "-7" reads as -7, while an empty
// text, a lone "+", " 7" and "7.0" are refused. A number beyond the range of qint64 fails in
// toLongLong. On failure value keeps what it had.
bool ReadsAsInteger(QStringView text, qint64& value)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) ++i;
    if (i == text.size()) return false;
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < u'0' || text[k] > u'9') return false;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (ok) value = number;
    return ok;
}

QString NextCounterText(qint64 largest)
{
    // Adding 1 to the largest qint64 would overflow, which is undefined for signed numbers, so the
    // counter stays empty there.
    if (largest == std::numeric_limits<qint64>::max()) return QString();
    return QString::number(largest + 1);
}

// Needs a list already sorted by CompareChoices and keeps it so. The first spelling wins: with
// "apple" and "Pear" in the list, "PEAR" changes nothing, and "Fig" goes in between them.
void AddChoice(QStringList& choices, const QString& text)
{
    const auto place = std::lower_bound(choices.begin(), choices.end(), text,
                                        [](const QString& a, const QString& b) { return CompareChoices(a, b) < 0; });
    if (place != choices.end() && CompareChoices(*place, text) == 0) return;
    choices.insert(place, text);
}

int CycleChoice(const QStringList& choices, const QString& text, bool forward)
{
    const int count = int(choices.size());
    if (count == 0) return -1;
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i)
        if (CompareChoices(choices[i], text) == 0) index = i;
    if (index < 0) return forward ? 0 : count - 1;
    // Both directions wrap around. With 3 choices, forward from index 2 gives 3 % 3 = 0, and back
    // from index 0 gives (0 + 3 - 1) % 3 = 2; adding count first keeps the remainder from going
    // negative. A text that is not in the list starts at the near end instead, the first choice
    // forward and the last one back.
    return forward ? (index + 1) % count : (index + count - 1) % count;
}

// ---- TCardMemo ----

TCardMemo::TCardMemo(QWidget* parent) : TControlBase<QPlainTextEdit>(parent)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The text starts right at the frame, as in the one-line editors.
    document()->setDocumentMargin(0);
}

// Looks at lines of display, not just paragraphs: in a wrapped first paragraph the caret may stand
// on its second line, and Up then has to stay in the memo. Without a finished layout the caret
// counts as being on the first line.
bool TCardMemo::CaretOnFirstLine() const
{
    const QTextCursor cursor = textCursor();
    if (cursor.blockNumber() != 0) return false;
    const QTextLayout* layout = cursor.block().layout();
    return !layout || layout->lineCount() == 0
           || layout->lineForTextPosition(cursor.positionInBlock()).lineNumber() <= 0;
}

bool TCardMemo::CaretOnLastLine() const
{
    const QTextCursor cursor = textCursor();
    if (cursor.block() != document()->lastBlock()) return false;
    const QTextLayout* layout = cursor.block().layout();
    if (!layout || layout->lineCount() == 0) return true;
    const int line = layout->lineForTextPosition(cursor.positionInBlock()).lineNumber();
    return line < 0 || line == layout->lineCount() - 1;
}

bool TCardMemo::AllSelected() const
{
    const QTextCursor cursor = textCursor();
    // characterCount includes the closing paragraph mark, hence the 1 taken off. An empty memo
    // therefore counts as wholly selected.
    return cursor.selectionStart() == 0 && cursor.selectionEnd() == document()->characterCount() - 1;
}

qsizetype TCardMemo::Room() const
{
    if (m_maxLength <= 0) return std::numeric_limits<qsizetype>::max();
    const QTextCursor cursor = textCursor();
    const qsizetype length = document()->characterCount() - 1;
    const qsizetype selected = cursor.selectionEnd() - cursor.selectionStart();
    // Selected text is about to be replaced and does not count. With a limit of 100, a length of
    // 98 and 5 characters selected, 100 - 93 = 7 more fit. A text set by the program may exceed
    // the limit, and the room is then 0, not negative.
    return std::max<qsizetype>(0, m_maxLength - (length - selected));
}

void TCardMemo::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // on to the window's default button
        return;
    }
    bool refused = false;
    Guard([&] {
        const QString typed = enter ? QStringLiteral("\n") : event->text();
        // Keys whose text is a control character, such as Backspace, are not typing and pass even
        // when the memo is full. Further down, refused also marks Ctrl+Enter as dealt with once
        // its line break is in, so the base class does not get that key.
        const bool typing = !typed.isEmpty() && (enter || typed[0].isPrint());
        refused = typing && typed.size() > Room();
        if (refused) LimitRefused();
        if (enter && !refused) {
            insertPlainText(typed);
            refused = true; // done
        }
    });
    if (refused) {
        event->accept();
        return;
    }
    TControlBase<QPlainTextEdit>::keyPressEvent(event);
}

void TCardMemo::insertFromMimeData(const QMimeData* source)
{
    Guard([&] {
        if (!source->hasText()) return;
        const QString text = source->text();
        qsizetype fits = std::min(text.size(), Room());
        if (fits < text.size()) {
            LimitRefused();
            // A character of two units that does not fit goes whole.
            if (fits > 0 && text[fits - 1].isHighSurrogate() && text[fits].isLowSurrogate()) --fits;
        }
        insertPlainText(text.left(fits));
    });
}

// The memo may be in the middle of a key or a paste: it tells of the refusal afterwards.
void TCardMemo::LimitRefused()
{
    CallLater(0, TDelegate<>::Make<&TCardMemo::TellLimitRefused>(this), this);
}

void TCardMemo::TellLimitRefused()
{
    if (m_onLimitRefused) m_onLimitRefused(this);
}

// ---- TCardCaption ----

TCardCaption::TCardCaption(TCardItem& item) : m_item(item)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TCardCaption::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    m_item.CaptionMouseDown(button, x, y);
}

// ---- TCardItem ----

TCardItem::TCardItem(TCardItems& items, int largeHeight, int normalHeight, TColumn& column)
    : m_items(items), m_column(column)
{
    m_captionPanel = new TCardCaption(*this);
    m_captionPanel->setText(column.Caption());
    m_captionPanel->setToolTip(column.HintText());
    CreateEditor(largeHeight, normalHeight);
}

// The row deletes both widgets itself, also after Arrange has made them children of the box. That
// is why the form releases the rows while the box still exists.
TCardItem::~TCardItem()
{
    delete m_editor.data();
    delete m_captionPanel.data();
}

TComEdit* TCardItem::ComEdit() const
{
    return dynamic_cast<TComEdit*>(m_editor.data());
}

TCardMemo* TCardItem::Memo() const
{
    return dynamic_cast<TCardMemo*>(m_editor.data());
}

void TCardItem::CreateEditor(int largeHeight, int normalHeight)
{
    const TCardMode mode = m_items.Mode();
    const TColumnEditor kind = m_column.IsReal() ? m_column.Editor() : ceSimpleEdit;
    const int memoHeight = kind == ceLargeMultilineText ? largeHeight : normalHeight;
    const bool memo = kind == ceMultilineText || kind == ceLargeMultilineText;
    // Set before the editor is made, since NewComEdit and NewMemo pass it on. When adding or
    // editing, the program fills virtual and counter columns; in a search they stay open, so that
    // their values can be looked for.
    m_readOnly = mode == cdmView
                 || ((mode == cdmNewRecord || mode == cdmEdit)
                     && (m_column.IsVirtual() || m_column.ColumnType() == ctCounter));
    if (mode == cdmNormalSearch)
        m_editor = NewComEdit(ekDropDown);
    else if (memo)
        m_editor = NewMemo(memoHeight);
    else if (m_readOnly || kind == ceSimpleEdit)
        m_editor = NewComEdit(ekSimple);
    else
        m_editor = NewComEdit(kind == ceFileOpenDialog ? ekEllipsis : ekDropDown);

    m_editor->setFont(m_items.Font());
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, ColorToQColor(Options().Card().Font().Font().Color));
    m_editor->setPalette(palette);
    if (m_readOnly) ShowAsReadOnly(m_editor);
}

TComEdit* TCardItem::NewComEdit(TComEditKind kind)
{
    auto* edit = new TComEdit;
    edit->SetEditKind(kind);
    TComEditOptions options = eoAllowDropDown;
    if (kind == ekDropDown && Options().Card().AutoDropDown().Value()) options |= eoDropDownByTyping;
    if (Options().Card().HideButtons().Value()) options |= eoHideButton;
    edit->SetOptions(options);
    edit->SetMaxLength(kCardMaxLength);
    edit->setReadOnly(m_readOnly);
    edit->SetOnDropDown(TNotifyEvent::Make<&TCardItem::DropDown>(this));
    edit->SetOnButtonClick(TNotifyEvent::Make<&TCardItem::ButtonClick>(this));
    edit->SetOnChange(TNotifyEvent::Make<&TCardItem::Changed>(this));
    edit->SetOnLimitRefused(TNotifyEvent::Make<&TCardItem::LimitRefused>(this));
    edit->SetOnKeyDown(TKeyEvent::Make<&TCardItem::KeyDown>(this));
    edit->setFont(m_items.Font());
    // The height follows the card's font, so the font has to be set first. Arrange takes this
    // height for the row in the free layout.
    edit->resize(edit->width(), edit->sizeHint().height());
    return edit;
}

TCardMemo* TCardItem::NewMemo(int height)
{
    auto* memo = new TCardMemo;
    memo->SetMaxLength(kCardMaxLength);
    memo->SetOnLimitRefused(TNotifyEvent::Make<&TCardItem::LimitRefused>(this));
    memo->setReadOnly(m_readOnly);
    memo->SetOnKeyDown(TKeyEvent::Make<&TCardItem::KeyDown>(this));
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, Guarded([this] { Changed(m_editor); }));
    memo->resize(memo->width(), height);
    return memo;
}

QString TCardItem::GetText() const
{
    QString text;
    if (const TComEdit* edit = ComEdit())
        text = edit->text();
    else if (const TCardMemo* memo = Memo())
        text = memo->toPlainText();
    // A computed text is returned as it is. RecalcVirtuals compares it with the fresh result, and
    // trimming here would make a result with outer blanks look changed at each pass.
    if (!m_column.IsReal()) return text;
    text = WithoutNul(std::move(text));
    return m_items.Trim() ? text.trimmed() : text;
}

void TCardItem::SetText(const QString& text)
{
    m_limitTold = false;
    if (TComEdit* edit = ComEdit())
        edit->setText(text);
    else if (TCardMemo* memo = Memo())
        memo->setPlainText(text);
    m_items.RecalcVirtuals();
}

void TCardItem::Focus()
{
    m_editor->setFocus(Qt::OtherFocusReason);
    if (TComEdit* edit = ComEdit())
        edit->selectAll();
    else if (TCardMemo* memo = Memo())
        memo->selectAll();
}

void TCardItem::Changed(QObject*)
{
    m_items.RecalcVirtuals();
}

// Told once a value, naming the column, so that the user knows why the text stops growing;
// later refusals only sound.
void TCardItem::LimitRefused(QObject*)
{
    if (m_limitTold) {
        UserInterface().Beep();
        return;
    }
    m_limitTold = true;
    ShowMessageBox(LoadMessageFmt(msgValueTooLong, {m_column.Caption(), IntToStrGrouped(kCardMaxLength)}), QString(),
                   mbOK | mbIconInformation);
}

void TCardItem::DropDown(QObject*)
{
    LoadChoices();
}

void TCardItem::ButtonClick(QObject*)
{
    if (ComEdit() && ComEdit()->EditKind() == ekEllipsis) OpenFile();
}

void TCardItem::LoadChoices()
{
    TComEdit* edit = ComEdit();
    if (m_choicesLoaded || !edit) return;
    TBusyCursor busy;
    QStringList choices;
    const TRecords& master = *m_items.Records().Master();
    for (int i = 0; i < master.Count() && choices.size() < kMaxCardChoices; ++i) {
        master.PrefetchAhead(i);
        // Each line of a value becomes a choice of its own. The count is tested again in here,
        // since one value with many lines could run past kMaxCardChoices.
        ForEachLine(master[i]->GetField(m_column), [&](const QString& line) {
            if (choices.size() < kMaxCardChoices) AddChoice(choices, line);
        });
    }
    edit->SetItems(choices);
    m_choicesLoaded = true;
}

void TCardItem::OpenFile()
{
    QString fileName = GetText();
    // A text that does not name an existing file is not handed to the dialog as its starting
    // point. The editor keeps it until a file is picked.
    if (!QFileInfo(AbsoluteFileName(fileName, QDir::currentPath())).isFile()) fileName.clear();
    if (!ExecuteOpenFileDialog(m_editor, m_column.ColumnType() == ctPicture, fileName)) return;
    // Relative only to a folder the table has: the current folder of a table never saved is
    // no place of its own, and a link relative to it would break once the table is saved.
    if (Options().Card().RelativeFilePath().Value() && !m_items.TableFolder().isEmpty())
        fileName = QDir(m_items.TableFolder()).relativeFilePath(fileName);
    SetText(fileName);
}

void TCardItem::MoveTo(TCardItem* item)
{
    if (item) item->Focus();
}

// Setting key to 0 marks it as used; a key left as it is goes on to the editor. Order matters: the
// arrow keys are settled before a memo gets its own keys.
void TCardItem::KeyDown(QObject*, int& key, TShiftState shift)
{
    if (key == 0) return;
    const bool ctrl = shift & ssCtrl;
    TCardMemo* memo = Memo();
    // Shift is excluded here, which leaves Ctrl+Shift+Up and Ctrl+Shift+Down to the form, where
    // they step through the records.
    if (!(shift & (ssShift | ssAlt)) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        const bool up = key == Qt::Key_Up;
        if (ctrl) {
            MoveTo(up ? m_items.Items(0) : m_items.Items(m_items.Count() - 1));
            key = 0;
            return;
        }
        // A one-line editor is left at once, a memo when the caret is on its first or last line.
        // Focus selects the whole text with the caret at its end, so Up would have to walk through
        // a long memo first; with everything selected it leaves straight away. Down does the same
        // if the caret sits at the start of a full selection.
        const bool leaves = !memo
                            || (up ? memo->CaretOnFirstLine() || memo->AllSelected()
                                   : memo->CaretOnLastLine()
                                         || (memo->AllSelected() && memo->textCursor().position() == 0));
        if (leaves) {
            MoveTo(up ? m_previous : m_next);
            key = 0;
        }
        return;
    }
    if (memo) {
        MemoKeyDown(*memo, key, shift);
        return;
    }
    TComEdit* edit = ComEdit();
    if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && edit && !edit->isReadOnly() && !edit->DroppedDown()) {
        CycleChoices(key == Qt::Key_PageDown);
        key = 0;
    }
}

void TCardItem::MemoKeyDown(TCardMemo& memo, int& key, TShiftState shift)
{
    if (key == Qt::Key_A && (shift & kKeyShiftMask) == TShiftState(ssCtrl)) {
        memo.selectAll();
    } else if ((key == Qt::Key_Home || key == Qt::Key_End) && !(shift & ssShift)) {
        // The whole text, not the line: a memo of a card row is one value.
        memo.moveCursor(key == Qt::Key_Home ? QTextCursor::Start : QTextCursor::End);
        memo.ensureCursorVisible();
    } else {
        return;
    }
    key = 0;
}

void TCardItem::CycleChoices(bool forward)
{
    // The choices have to be loaded first: this may be the first use of the row, with no list
    // dropped down yet.
    LoadChoices();
    TComEdit* edit = ComEdit();
    const int index = CycleChoice(edit->Items(), edit->text(), forward);
    if (index >= 0) edit->setText(edit->Items()[index]);
    edit->selectAll();
}

void TCardItem::CaptionMouseDown(TMouseButton button, int x, int y)
{
    Focus();
    if (button != mbRight) return;
    // A memo handles its context menu in the viewport, so the event goes there. The click on the
    // caption is converted to the target's coordinates, and the editor's own menu opens at the
    // mouse.
    QWidget* target = Memo() ? Memo()->viewport() : m_editor.data();
    const QPoint global = m_captionPanel->mapToGlobal(QPoint(x, y));
    QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFromGlobal(global), global);
    QCoreApplication::sendEvent(target, &event);
}

// ---- TCardItems ----

TCardItems::TCardItems(TRecords& records, bool trim, const TCardDesign* design, TCardMode mode,
                       const QString& tableFolder)
    : m_records(records), m_mode(mode), m_design(design), m_trim(trim), m_tableFolder(tableFolder),
      m_font(FontSpecToQFont(Options().Card().Font().Font()))
{
    const int lines = Options().Card().Lines().Value();
    int normalHeight = LinesHeight(m_font, lines);
    int largeHeight = 2 * normalHeight;
    if (m_design) {
        // Editor heights match the layout's rows. If one line needs 20 pixels, a row is 20 + 3 =
        // 23 high; with Lines at 3 a normal memo gets 23 * 3 - 3 = 66 and a large one 2 * 23 * 3 -
        // 3 = 135, the last gap being left free below.
        m_rowHeight = LinesHeight(m_font, 1) + kRowGap;
        normalHeight = m_rowHeight * lines - kRowGap;
        largeHeight = 2 * m_rowHeight * lines - kRowGap;
    }
    const TColumns& columns = records.Columns();
    m_rowOfColumn.assign(size_t(columns.Count()), nullptr);
    for (TColumn* column : columns) {
        if (!GetsRow(*column)) continue;
        auto row = std::make_unique<TCardItem>(*this, largeHeight, normalHeight, *column);
        if (!m_rows.empty()) {
            row->m_previous = m_rows.back().get();
            m_rows.back()->m_next = row.get();
        }
        // The row enters both containers before RecalcVirtuals, so that formulas can already find
        // it through RowOf. m_rows owns the rows; the neighbour links and m_rowOfColumn merely
        // point to them, so a row cannot be removed on its own.
        m_rowOfColumn[size_t(column->Position())] = row.get();
        m_rows.push_back(std::move(row));
        RecalcVirtuals();
    }
}

TCardItems::~TCardItems() = default;

bool TCardItems::GetsRow(const TColumn& column) const
{
    return column.Properties().ShowInCard().Value()
           && (column.IsReal() || m_mode == cdmNormalSearch || m_design
               || Options().Card().ShowVirtuals().Value());
}

TCardItem* TCardItems::RowOf(const TColumn& column) const
{
    const int position = column.Position();
    if (position < 0 || position >= int(m_rowOfColumn.size())) return nullptr;
    TCardItem* row = m_rowOfColumn[size_t(position)];
    return row && &row->Column() == &column ? row : nullptr;
}

void TCardItems::Arrange(QWidget* box, int& width, int& height)
{
    std::vector<int> captionWidths;
    int captionWidth = 0;
    for (const auto& row : m_rows) {
        row->m_captionPanel->setParent(box);
        row->m_editor->setParent(box);
        // setParent hides a widget, so both have to be shown again.
        row->m_captionPanel->show();
        row->m_editor->show();
        const int w = row->m_captionPanel->fontMetrics().horizontalAdvance(row->m_captionPanel->text());
        row->m_captionPanel->setAlignment((w <= kMaxCaptionWidth ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        captionWidths.push_back(w);
        captionWidth = std::max(captionWidth, w);
    }
    // The widest caption sets the column: 20 pixels count as 50 and give 62, 80 gives 92, and 195
    // gives 207, which is cut to 200.
    captionWidth = std::min(std::max(captionWidth, kMinCaptionWidth) + kCaptionPadding, kMaxCaptionWidth);

    int y = 0;
    width = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        TCardItem& row = *m_rows[i];
        QWidget* editor = row.m_editor;
        QLabel* caption = row.m_captionPanel;
        if (!m_design) {
            if (i > 0) y += kRowGap;
            caption->setGeometry(0, y, captionWidth, editor->height());
            // QRect::right() is x + width - 1, so the 1 is added back: a caption column of 92 puts
            // the editors at 92 + 6 = 98.
            editor->move(caption->geometry().right() + 1 + kCaptionGap, y);
            y += editor->height();
        } else {
            TCardDesignItem defaults;
            // Layout items are matched by the column's caption; a column the layout does not know
            // is placed by the values of a default item.
            const TCardDesignItem* item = m_design->FindItem(row.m_column.Caption());
            if (!item) item = &defaults;
            const int h = item->SingleLine ? editor->height() : item->Height * m_rowHeight - kRowGap;
            // A caption of 52 pixels takes 52 + 4 = 56, rounded up to 60. In an item 10 cells wide
            // the editor gets 300 - (60 + 6) = 234. A long caption in a narrow item would leave
            // nothing, so one cell of 30 is the least.
            const int panelWidth = RoundUpToCells(captionWidths[i] + 4);
            caption->setGeometry(item->Left * kCellWidth, item->Top * m_rowHeight, panelWidth, h);
            const int editorWidth = std::max(item->Width * kCellWidth - (panelWidth + kCaptionGap), kCellWidth);
            editor->setGeometry(caption->x() + panelWidth + kCaptionGap, caption->y(), editorWidth, h);
            y = std::max(y, editor->y() + editor->height());
        }
        width = std::max(width, editor->x() + editor->width());
    }
    height = y;
}

void TCardItems::FitWidths(int clientWidth)
{
    if (m_design || m_rows.empty()) return;
    const int left = m_rows.front()->m_editor->x();
    for (const auto& row : m_rows) row->m_editor->resize(clientWidth - left, row->m_editor->height());
}

void TCardItems::LoadValues(TCardLoadKind kind)
{
    LoadRows(kind, nullptr, nullptr);
}

void TCardItems::LoadValues(TCardLoadKind kind, const TRecord& record)
{
    LoadRows(kind, &record, nullptr);
}

void TCardItems::LoadValues(const QStringList& values)
{
    LoadRows(lvFromValues, nullptr, &values);
}

void TCardItems::LoadRows(TCardLoadKind kind, const TRecord* record, const QStringList* values)
{
    {
        // The flag keeps SetText from computing the virtual columns after each row, when half the
        // rows still show the previous record. The scope guard clears it even if a load throws,
        // and the inner block ends before RecalcVirtuals, which would otherwise return at once.
        m_loading = true;
        const auto loaded = qScopeGuard([this] { m_loading = false; });
        for (const auto& row : m_rows) row->SetText(LoadedText(*row, kind, record, values));
    }
    RecalcVirtuals();
}

QString TCardItems::LoadedText(const TCardItem& row, TCardLoadKind kind, const TRecord* record,
                               const QStringList* values) const
{
    const TColumn& column = row.Column();
    const auto expandedDefault = [&] { return ExpandDateTimeMacros(column.DefaultValue()); };
    switch (kind) {
    case lvClear:
        return QString();
    case lvDefaults:
        return column.IsReal() ? expandedDefault() : QString();
    case lvFromValues:
        return values->value(column.Position());
    case lvFromRecord:
        // In Edit mode a column that is reset on edit shows its expanded default in place of the
        // stored value; View mode shows what the record holds.
        if (m_mode == cdmEdit && column.IsReal() && column.Properties().ResetToDefaultValueOnEdit()->Value())
            return expandedDefault();
        return record->GetField(column);
    case lvCopyOfRecord:
        if (column.IsVirtual()) return QString();
        return column.Properties().CopyValueByRecordDup()->Value() ? record->GetField(column) : expandedDefault();
    }
    return QString();
}

void TCardItems::FillCounters()
{
    TBusyCursor busy;
    const TRecords& master = *m_records.Master();
    for (const auto& row : m_rows) {
        if (row->Column().IsVirtual() || row->Column().ColumnType() != ctCounter) continue;
        // found tells "no number yet" from a largest number below 0. With -5 and -8 in the column
        // the next counter is -4, where a plain start at 0 would give 1. Texts that are not
        // integers are passed over, and a column without a number starts at 1.
        qint64 largest = 0;
        bool found = false;
        for (int i = 0; i < master.Count(); ++i) {
            master.PrefetchAhead(i);
            qint64 value = 0;
            if (!ReadsAsInteger(master[i]->Values().View(row->Column().DataIndex()).toString(), value)) continue;
            largest = found ? std::max(largest, value) : value;
            found = true;
        }
        row->SetText(NextCounterText(found ? largest : 0));
    }
}

bool TCardItems::Validate(const TRecord* editedRecord, bool allowEmpty, bool noEquals)
{
    const TColumns& columns = m_records.Columns();
    const TRecords& master = *m_records.Master();
    // The check works on a copy: the edited record's values, or empty ones for a new record, with
    // the texts of the rows laid over them. Columns without a row thus take part with what the
    // record holds.
    TRecord values(editedRecord ? editedRecord->Values() : TFieldValues(columns.RealCount()));
    StoreTo(values);
    const bool empty = values.IsEmpty(columns, true);
    if (!allowEmpty && empty) {
        Refuse(LoadMessage(msgEmptyRecord), FirstEditable());
        return false;
    }
    // An empty record that got past the test above is exempt from the duplicate test, so a table
    // that allows empty records can take several.
    if (noEquals && !empty && master.HasDuplicate(values, editedRecord, true)) {
        Refuse(LoadMessage(msgRecordExists), FirstEditable());
        return false;
    }
    for (const auto& row : m_rows) {
        const TColumn& column = row->Column();
        if (column.IsVirtual()) continue;
        const QString text = row->GetText();
        if (column.UniqueValues() && text.isEmpty()) {
            Refuse(MessageWithCaption(msgValueEmpty, column.Caption()), row.get());
            return false;
        }
        if (column.FilledValues() && !text.isEmpty() && master.ValueExists(text, column, editedRecord)) {
            Refuse(MessageWithCaption(msgValueExists, column.Caption()), row.get());
            return false;
        }
    }
    return true;
}

void TCardItems::Refuse(const QString& message, TCardItem* row)
{
    ShowMessageBox(message, QString(), mbOK | mbIconInformation);
    if (row) row->Focus();
}

// Indexes by DataIndex and skips columns where it is negative. Entries without a row are left as
// the caller passed them, which StoreEditedRecord relies on.
void TCardItems::GetColumnValues(QStringList& values) const
{
    for (const auto& row : m_rows) {
        const int index = row->Column().DataIndex();
        if (index < 0) continue;
        while (values.size() <= index) values.append(QString());
        values[index] = row->GetText();
    }
}

// Indexes by the column's Position, unlike GetColumnValues, so virtual columns with a row get
// their entry too. LoadedText reads the list by the same index when a search card is filled.
void TCardItems::GetValues(QStringList& values) const
{
    for (const auto& row : m_rows) {
        const int index = row->Column().Position();
        while (values.size() <= index) values.append(QString());
        values[index] = row->GetText();
    }
}

void TCardItems::StoreTo(TRecord& record) const
{
    for (const auto& row : m_rows)
        if (row->Column().IsReal()) record.SetField(row->Column(), row->GetText());
}

void TCardItems::AddRecordChoices(const TRecord& record)
{
    // Lists not loaded yet are passed over: LoadChoices reads the records when they are first
    // needed.
    for (const auto& row : m_rows) {
        TComEdit* edit = row->ComEdit();
        if (row->ChoicesLoaded() && edit) AddChoice(edit->Items(), record.GetField(row->Column()));
    }
}

TCardItem* TCardItems::FirstEditable() const
{
    for (const auto& row : m_rows)
        if (!row->ReadOnly()) return row.get();
    return nullptr;
}

void TCardItems::FocusFirstEditable()
{
    if (TCardItem* row = FirstEditable()) row->Focus();
}

void TCardItems::RecalcVirtuals()
{
    // Setting a computed text runs SetText, which calls this method again; m_recalculating ends
    // that second call at once. During a load the rows hold a mix of old and new values, so
    // LoadRows computes once afterwards. The search card takes typed texts for virtual columns and
    // computes none.
    if (m_loading || m_recalculating || m_mode == cdmNormalSearch || !Options().Card().ShowVirtuals().Value())
        return;
    m_recalculating = true;
    const auto done = qScopeGuard([this] { m_recalculating = false; });
    for (const auto& row : m_rows) {
        if (!row->Column().IsVirtual()) continue;
        const QString result = row->Column().Calculator()->Calculate(*this);
        if (row->GetText() != result) row->SetText(result);
    }
}

bool TCardItems::LinkValue(int linkNumber, QString& value)
{
    const TColumns& columns = m_records.Columns();
    // Link numbers count from 1, so link 1 is columns[0]; 0 and numbers past the last column give
    // false.
    if (linkNumber < 1 || linkNumber > columns.Count()) return false;
    const TColumn& column = *columns[linkNumber - 1];
    // A column without a row has no value here, and the caller is told so by false. A virtual
    // column is computed afresh instead of being read from its row, because that row may come
    // later in the pass of RecalcVirtuals and still show its old text.
    const TCardItem* row = RowOf(column);
    if (!row) return false;
    // A row still being computed raises the reentry error here, which its formula shows.
    value = column.IsVirtual() ? column.Calculator()->Calculate(*this) : row->GetText();
    return true;
}
