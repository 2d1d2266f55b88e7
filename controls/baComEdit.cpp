/*
 * Runs an edit that can carry a side button and drop down a list of suggestions. The functions at
 * the top work out filtering, selection, sizes and positions from plain values; TComEdit feeds
 * them its text, options and mouse state. KeyDown and Change keep two flags, m_keyTyped and
 * m_changedByTyping, from which KeyUp decides whether to open the list. DropDown makes a new
 * TPopupList for each opening, FillList loads it and may close it again, and CloseUp ends it,
 * optionally taking the selected text.
 */
#include "baComEdit.h"

#include "cuSystemColors.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>

// ---- The logic beneath the edit. ----

namespace {

// Maps a to z onto A to Z by subtracting 32 ('a' 97 becomes 'A' 65) and leaves other characters
// alone, so accented letters match only in the same case.
QChar FoldAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

bool AnyItemBeginsWith(const QStringList& items, const QString& text)
{
    for (const QString& item : items)
        if (ItemBeginsWith(item, text)) return true;
    return false;
}

// The first item equal to text without regard to case, -1 when none is.
int IndexOfText(const QStringList& items, const QString& text)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

} // namespace

bool ItemBeginsWith(const QString& item, const QString& text)
{
    if (item.size() < text.size()) return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (FoldAsciiLetter(item[i]) != FoldAsciiLetter(text[i])) return false;
    return true;
}

QStringList FilterItems(const QStringList& items, const QString& text)
{
    if (text.isEmpty()) return items;
    QStringList filtered;
    for (const QString& item : items)
        if (ItemBeginsWith(item, text)) filtered.append(item);
    return filtered;
}

// The one remaining item is compared with letter case: typing "abc" against "ABC" still leaves a
// choice, since taking the item would change the text.
bool FilterLeavesNothingToChoose(const QStringList& filtered, const QString& text)
{
    return filtered.isEmpty() || (filtered.size() == 1 && filtered.first() == text);
}

// Yields -1, no row, for an empty list, and row 0 when the text is empty or equals no item.
int DropDownSelection(const QStringList& listItems, const QString& text)
{
    if (listItems.isEmpty()) return -1;
    if (text.isEmpty()) return 0;
    return qMax(IndexOfText(listItems, text), 0);
}

int DropDownRows(int itemCount, bool autoHeight)
{
    if (autoHeight && itemCount < kDropDownRows) return qMax(itemCount, 1);
    return kDropDownRows;
}

// The list overlaps the edit's last pixel row. With the edit at 100, 20 high, and a list 50 high,
// it starts at 119 if the screen reaches at least 169; a screen ending at 160 puts it above, at
// 50.
int DropDownTop(int editTop, int editHeight, int listHeight, int screenBottom)
{
    const int below = editTop + editHeight - 1;
    return screenBottom < below + listHeight ? editTop - listHeight : below;
}

// A text equal to no item counts as position -1, so down gives the first item and up is clamped to
// it as well; at either end the selection stays put rather than wrapping.
int ArrowSelection(const QStringList& items, const QString& text, bool down)
{
    if (items.isEmpty()) return -1;
    const int current = IndexOfText(items, text);
    return qBound(0, current + (down ? 1 : -1), int(items.size()) - 1);
}

bool SideButtonVisible(TComEditKind kind, TComEditOptions options, bool focused, bool mouseInside)
{
    return kind != ekSimple && (!(options & eoHideButton) || focused || mouseInside);
}

// A rectangle 16 wide from 0 gives dots 2 pixels wide at x 3, 7 and 11; pushed shifts them one
// pixel right and down.
QList<QRect> EllipsisDots(const QRect& rect, bool pushed)
{
    const int d = qMax(rect.width() / 8, 1);
    const int shift = pushed ? 1 : 0;
    const int x = rect.left() + rect.width() / 2 - 1 + shift;
    const int y = rect.top() + rect.height() / 2 - 1 + shift;
    return {QRect(x - 2 * d, y, d, d), QRect(x, y, d, d), QRect(x + 2 * d, y, d, d)};
}

TThemedButton ThemedPartOf(TComEditKind kind)
{
    switch (kind) {
    case ekDropDown: return tbComboDropDown;
    case ekDropRight: return tbScrollArrowRight;
    default: return tbPushButton;
    }
}

bool TSideButton::SetVisible(bool visible)
{
    if (m_visible == visible) return false;
    m_visible = visible;
    return true;
}

bool TSideButton::Press(const QRect& rect, QPoint point)
{
    if (!m_visible || !rect.contains(point)) return false;
    m_pressed = true;
    m_hot = true;
    return true;
}

bool TSideButton::Move(const QRect& rect, QPoint point)
{
    const bool hot = rect.contains(point);
    if (hot == m_hot) return false;
    m_hot = hot;
    return true;
}

// brNotPressed leaves the event to the edit, brReleased means the pointer had left the button, and
// brClicked alone makes MouseUp call ButtonClick.
TSideButton::TRelease TSideButton::Release(const QRect& rect, QPoint point)
{
    if (!m_pressed) return brNotPressed;
    m_pressed = false;
    m_hot = rect.contains(point);
    return m_hot ? brClicked : brReleased;
}

TThemedState TSideButton::ThemedState(bool enabled, bool mouseInEdit) const
{
    if (!enabled) return tsDisabled;
    if (Pushed()) return tsPressed;
    return mouseInEdit ? tsHot : tsNormal;
}

// ---- TComEdit ----

TComEdit::TComEdit(QWidget* parent) : TCustomEdit(parent), m_editCursor(cursor())
{
    UpdateMargin();
}

TComEdit::~TComEdit() = default;

void TComEdit::SetEditKind(TComEditKind kind)
{
    if (m_editKind == kind) return;
    m_editKind = kind;
    UpdateButton();
    // UpdateButton repaints only when the visibility changes, but a new kind needs a new picture
    // even if the button stays visible.
    update();
}

void TComEdit::SetOptions(TComEditOptions options)
{
    if (m_options == options) return;
    m_options = options;
    UpdateButton();
}

int TComEdit::ButtonWidth()
{
    if (m_buttonWidth == 0) m_buttonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return m_buttonWidth;
}

QRect TComEdit::ButtonRect() const
{
    const QRect client = ClientRect();
    const int width = const_cast<TComEdit*>(this)->ButtonWidth();
    // QRect::right() is the last pixel inside, hence the + 1: a client of 100 pixels from 0 and a
    // width of 17 give a left edge of 83.
    return QRect(client.right() + 1 - width, client.top(), width, client.height());
}

void TComEdit::UpdateButton()
{
    if (!m_button.SetVisible(SideButtonVisible(m_editKind, m_options, hasFocus(), MouseInControl())))
        return;
    UpdateMargin();
    // MouseMove leaves the cursor alone while the button is hidden, so an arrow left from hovering
    // over it must be replaced here.
    if (!m_button.Visible()) setCursor(m_editCursor);
    update();
}

void TComEdit::UpdateMargin()
{
    setTextMargins(0, 0, m_button.Visible() ? ButtonWidth() : 0, 0);
}

void TComEdit::ButtonClick()
{
    if (m_onButtonClick) m_onButtonClick(this);
}

// ---- Mouse ----

void TComEdit::PressButton()
{
    // The capture lasts until MouseUp, so that a release outside the button is noticed too. The
    // list toggles on the press, whereas ButtonClick waits for the release.
    SetMouseCapture(true);
    setFocus(Qt::MouseFocusReason);
    if (!(m_options & eoNoSelectAll)) selectAll();
    update(ButtonRect());
    if (m_editKind == ekDropDown) SetDroppedDown(!DroppedDown());
}

void TComEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && m_button.Press(ButtonRect(), QPoint(x, y))) {
        PressButton();
        return;
    }
    if (button == mbLeft) CloseUp(false);
    TCustomEdit::MouseDown(button, shift, x, y);
}

void TComEdit::MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && m_button.Visible()) {
        // Qt delivers the second press of a double click as a double-click event, so it must press
        // the button here; otherwise the second of two quick clicks would be lost.
        if (m_button.Press(ButtonRect(), QPoint(x, y))) {
            PressButton();
            return;
        }
    } else if (button == mbLeft && (m_options & eoDropDownByDoubleClick)) {
        DropDown(false);
    }
    TCustomEdit::MouseDoubleClick(button, shift, x, y);
}

void TComEdit::MouseMove(TShiftState shift, int x, int y)
{
    if (m_button.Visible()) {
        const QRect rect = ButtonRect();
        if (!m_button.Pressed()) setCursor(x >= rect.left() ? QCursor(Qt::ArrowCursor) : m_editCursor);
        // Move comes first in the condition so that the hot state is tracked even when the button
        // is not pressed and needs no repaint.
        if (m_button.Move(rect, QPoint(x, y)) && m_button.Pressed()) update(rect);
    }
    TCustomEdit::MouseMove(shift, x, y);
}

void TComEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && m_button.Visible()) {
        const QRect rect = ButtonRect();
        update(rect);
        const TSideButton::TRelease release = m_button.Release(rect, QPoint(x, y));
        if (release != TSideButton::brNotPressed) {
            // The capture ends before ButtonClick, whose handler may do anything, such as run a
            // dialog.
            SetMouseCapture(false);
            if (release == TSideButton::brClicked) ButtonClick();
            return;
        }
    }
    TCustomEdit::MouseUp(button, shift, x, y);
}

void TComEdit::MouseEnter()
{
    TCustomEdit::MouseEnter();
    UpdateButton();
    if (m_button.Visible()) update();
}

void TComEdit::MouseLeave()
{
    TCustomEdit::MouseLeave();
    UpdateButton();
    if (m_button.Visible()) update();
}

void TComEdit::CancelMode(QWidget* sender)
{
    if (sender != this && sender != m_list) CloseUp(false);
}

// ---- Keys ----

void TComEdit::SendKeyToList(int key)
{
    // The list does not take the focus, so the edit hands it the navigation keys as key presses of
    // its own, processed before sendEvent returns.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(m_list, &event);
}

void TComEdit::KeyDown(int& key, TShiftState shift)
{
    // Each key press starts afresh; KeyUp opens the list only if Change has set the flag since.
    // Setting key to 0 below marks the key as used, which also keeps it from the list-key test.
    m_changedByTyping = false;
    switch (key) {
    case Qt::Key_Tab:
        CloseUp(false);
        break;
    case Qt::Key_Return:
        if (DroppedDown()) {
            CloseUp(true);
            key = 0;
        } else if (m_button.Visible() && (shift & kKeyShiftMask) == TShiftState(ssCtrl)) {
            ButtonClick();
            key = 0;
        }
        break;
    case Qt::Key_Escape:
        if (DroppedDown()) {
            CloseUp(false);
            key = 0;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (shift & ssAlt) {
            SetDroppedDown(!DroppedDown());
            key = 0;
        } else if ((m_options & eoSelectByArrows) && !DroppedDown()) {
            const int index = ArrowSelection(m_items, text(), key == Qt::Key_Down);
            if (index >= 0) setText(m_items[index]);
            selectAll();
            key = 0;
        }
        break;
    case Qt::Key_F4:
        if (!(shift & ssAlt)) {
            if (m_editKind == ekEllipsis)
                ButtonClick();
            else
                SetDroppedDown(!DroppedDown());
            key = 0;
        }
        break;
    }
    const bool listKey = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up
                         || key == Qt::Key_Down;
    if (listKey && !(shift & kKeyShiftMask) && DroppedDown()) {
        SendKeyToList(key);
        key = 0;
    }
    // Lets the next Change count as typing. It is set after the handling above, because CloseUp
    // clears it; a Return that was not used up does not count.
    m_keyTyped = key != Qt::Key_Return;
    TCustomEdit::KeyDown(key, shift);
}

void TComEdit::KeyUp(int& key, TShiftState shift)
{
    if (m_changedByTyping && (m_options & eoDropDownByTyping)) DropDown(true);
    TCustomEdit::KeyUp(key, shift);
}

bool TComEdit::WantSpecialKey(int key, TShiftState shift)
{
    // The answer ignores which key it is: while the list is open, Return and Escape have to reach
    // KeyDown to close it.
    return DroppedDown();
}

void TComEdit::Change()
{
    // Uses up the pending key press, so a further change without another key does not count as
    // typed.
    if (m_keyTyped) m_changedByTyping = true;
    m_keyTyped = false;
    // FillList may close the list here, which also clears m_changedByTyping and so keeps KeyUp
    // from opening it again.
    if (DroppedDown()) FillList(true);
    TCustomEdit::Change();
}

// ---- Focus ----

void TComEdit::DoEnter()
{
    TCustomEdit::DoEnter();
    UpdateButton();
}

void TComEdit::DoExit()
{
    CloseUp(false);
    m_keyTyped = false;
    m_changedByTyping = false;
    TCustomEdit::DoExit();
    UpdateButton();
}

// ---- Painting ----

void TComEdit::Paint()
{
    TCustomEdit::Paint();
    if (!m_button.Visible()) return;
    QPainter painter(this);
    PaintButton(painter);
}

void TComEdit::PaintButton(QPainter& painter)
{
    const QRect rect = ButtonRect();
    if (ThemesEnabled()) {
        // The themed button also covers the frame above, right and below it.
        const QRect drawn = rect.adjusted(0, -1, 1, 1);
        DrawThemedButton(painter, this, ThemedPartOf(m_editKind),
                         m_button.ThemedState(isEnabled(), MouseInControl()), drawn);
        if (m_editKind == ekEllipsis) PaintDots(painter, drawn);
        return;
    }
    switch (m_editKind) {
    case ekDropDown: DrawClassicArrowButton(painter, rect, adDown, m_button.Pushed()); break;
    case ekDropRight: DrawClassicArrowButton(painter, rect, adRight, m_button.Pushed()); break;
    default:
        DrawEdge(painter, rect, EDGE_RAISED, BF_RECT | BF_MIDDLE | (m_button.Pushed() ? BF_FLAT : 0));
        if (m_editKind == ekEllipsis) PaintDots(painter, rect);
        break;
    }
}

void TComEdit::PaintDots(QPainter& painter, const QRect& rect)
{
    const QColor color = !isEnabled() && !ThemesEnabled() ? QColor(Qt::white) : QColor(Qt::black);
    for (const QRect& dot : EllipsisDots(rect, m_button.Pushed())) painter.fillRect(dot, color);
}

// ---- The list ----

void TComEdit::SetDroppedDown(bool value)
{
    if (value)
        DropDown(false);
    else
        CloseUp(false);
}

void TComEdit::DropDown(bool onlyIfMatch)
{
    if (!(m_options & eoAllowDropDown) || DroppedDown()) return;
    // The handler runs before m_items is read, so it can still supply the items. It is called even
    // when no item matches and no list opens.
    if (m_onDropDown) m_onDropDown(this);
    if (onlyIfMatch && !AnyItemBeginsWith(m_items, text())) return;
    m_list = new TPopupList(this);
    FillList(onlyIfMatch);
    // FillList closes the list at once when typing has left nothing to choose, and m_list is then
    // null.
    if (m_list) ShowList();
}

void TComEdit::ShowList()
{
    m_list->SetRows(DropDownRows(m_list->count(), m_options & eoDropDownAutoHeight));
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    const QRect screen = this->screen()->geometry();
    m_list->move(topLeft.x(), DropDownTop(topLeft.y(), height(), m_list->height(),
                                          screen.y() + screen.height()));
    m_list->show();
}

void TComEdit::FillList(bool filter)
{
    const QStringList items = filter ? FilterItems(m_items, text()) : m_items;
    m_list->clear();
    m_list->addItems(items);
    if (filter && (m_options & eoDropDownByTyping) && FilterLeavesNothingToChoose(items, text())) {
        CloseUp(false);
        return;
    }
    m_list->setCurrentRow(DropDownSelection(items, text()));
}

void TComEdit::CloseUp(bool accept)
{
    if (!DroppedDown()) return;
    const QListWidgetItem* selected = m_list->currentItem();
    if (isReadOnly() || !selected) accept = false;
    const QString taken = accept ? selected->text() : QString();
    CancelCaptureMode();
    // The list may be closing from inside its own event handler: free it from the loop.
    TPopupList* list = std::exchange(m_list, nullptr);
    // m_list is already null, so calls caused by hiding the list or by setText below find it
    // closed and neither close nor fill it again.
    list->hide();
    list->Detach();
    list->deleteLater();
    // Cleared before setText, so that the accepted text is not taken for typing and KeyUp does not
    // reopen the list.
    m_keyTyped = false;
    m_changedByTyping = false;
    if (accept) {
        setText(taken);
        selectAll();
    }
    if (m_onCloseUp) m_onCloseUp(this);
}

// ---- TPopupList ----

TPopupList::TPopupList(TComEdit* edit) : TControlBase<QListWidget>(edit), m_edit(edit)
{
    // A tool-tip window is top-most and is never activated by the window system, so the
    // edit keeps the focus and the window stays active.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setLayoutDirection(edit->layoutDirection());
    setFont(edit->font());
    // The selection shows as it does in a focused list.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, edit->palette().color(QPalette::Base));
    colours.setColor(QPalette::Text, edit->palette().color(QPalette::Text));
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
    setFixedWidth(edit->width());
}

int TPopupList::ItemHeight() const
{
    // sizeHintForRow gives -1 for an empty list; the font height then stands in, so the one row of
    // an empty list has a height.
    return qMax(sizeHintForRow(0), fontMetrics().height());
}

void TPopupList::SetRows(int rows)
{
    setFixedHeight(rows * ItemHeight() + 2 * frameWidth());
}

void TPopupList::MouseMove(TShiftState shift, int x, int y)
{
    const int row = indexAt(QPoint(x, y)).row();
    if (row >= 0 && row != currentRow()) setCurrentRow(row);
    TControlBase<QListWidget>::MouseMove(shift, x, y);
}

void TPopupList::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TControlBase<QListWidget>::MouseUp(button, shift, x, y);
    if (!m_edit) return;
    const QSize client = viewport()->size();
    // A release inside the viewport takes the selected item, one outside closes the list without
    // it. CloseUp leaves the deletion to the event loop, so this object still exists when the call
    // returns.
    m_edit->CloseUp(x >= 0 && x < client.width() && y >= 0 && y < client.height());
}
