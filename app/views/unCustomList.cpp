#include "unCustomList.h"

#include "baFonts.h"
#include "baTimers.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecords.h"

#include <QCursor>
#include <QScreen>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScrollPrepareEvent>
#include <QScroller>

#include <algorithm>
#include <climits>

namespace {

// Angle units of the wheel per row.
constexpr int kWheelUnitsPerRow = 120 / TCustomList::kWheelRows;
// The touch pan's content range: wide enough never to end, the pan starts in its middle.
constexpr qreal kTouchRange = 1e9;

// The list font: the option's font without kerning, so that the width of a text is the sum
// of its characters' widths and a highlight over characters covers exactly what was drawn.
QFont ListFont(const TFontSpec& spec)
{
    QFont font = FontSpecToQFont(spec);
    font.setKerning(false);
    return font;
}

bool ChangesData(int code)
{
    switch (code) {
    case msgOptionsChanged:
    case msgColumnAdded:
    case msgColumnRemoved:
    case msgColumnMoved:
    case msgColumnsReset:
    case msgColumnChanged:
    case msgColumnsVisibleChanged:
    case msgRecordsChanged:
    case msgRecordsReordered:
    case msgRecordEdited:
    case msgRecordsEdited:
    case msgMembershipChanged: return true;
    default: return false;
    }
}

} // namespace

TCustomList::TCustomList(QWidget* parent)
    : TBorderedControl(parent), m_flip(&Options().Flip())
{
    // Made once every member exists: adding a child already sends the list an event.
    m_dragTimer = new TTimer(this);
    SetClientOpaque(this, true);
    viewport()->setAttribute(Qt::WA_StaticContents);
    resize(185, 105);
    setFocusPolicy(Qt::StrongFocus);

    m_dragTimer->SetEnabled(false);
    m_dragTimer->SetInterval(kDragInterval);
    m_dragTimer->SetOnTimer(TNotifyEvent::Make<&TCustomList::DragTimer>(this));

    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    QScrollerProperties touch = QScroller::scroller(viewport())->scrollerProperties();
    touch.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    touch.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    QScroller::scroller(viewport())->setScrollerProperties(touch);

    ApplyFont();
    MsgSender().AddListener(TMsgListener::Make<&TCustomList::MessageReceived>(this));
    UpdateScrollBar(false);
}

TCustomList::~TCustomList()
{
    MsgSender().RemoveListener(TMsgListener::Make<&TCustomList::MessageReceived>(this));
}

int TCustomList::RowCount() const
{
    return m_records ? m_records->Count() : 0;
}

int TCustomList::CachedRowHeight(int row)
{
    if (!CachesOn()) return GetRowHeight(row);
    const auto found = m_rowHeights.constFind(row);
    if (found != m_rowHeights.cend()) return *found;
    const int height = GetRowHeight(row);
    m_rowHeights.insert(row, height);
    return height;
}

void TCustomList::DropEventCaches()
{
    m_rowHeights.clear();
}

// ---- Measuring rows. ----

int TCustomList::RowAt(int y, bool pastEnd)
{
    TEventScope scope(*this);
    if (y < 0) return m_topIndex - 1;
    const int count = RowCount();
    qint64 bottom = 0;
    for (int row = m_topIndex; row < count; ++row) {
        bottom += CachedRowHeight(row);
        if (y < bottom) return row;
    }
    return pastEnd ? count : -1;
}

int TCustomList::RowsHeight(int first, int last)
{
    TEventScope scope(*this);
    const int height = viewport()->height();
    int sum = 0;
    for (int row = first; row <= last && sum < height; ++row) sum += CachedRowHeight(row);
    return sum;
}

int TCustomList::RowTop(int row)
{
    if (row <= m_topIndex) return 0;
    return RowsHeight(m_topIndex, row - 1);
}

int TCustomList::VisibleCount()
{
    return std::max(RowAt(viewport()->height(), true) - m_topIndex, 0);
}

int TCustomList::MaxTop()
{
    TEventScope scope(*this);
    int rest = viewport()->height();
    int row = RowCount() - 1;
    while (row >= 0 && rest > 0) rest -= CachedRowHeight(row--);
    // row + 1 is the last row subtracted; when it overflowed, the answer is the row below it.
    return std::max(rest < 0 ? row + 2 : row + 1, 0);
}

// ---- Scrolling. ----

void TCustomList::SetTopIndex(int value)
{
    TEventScope scope(*this);
    const int count = RowCount();
    const int height = viewport()->height();
    // The rows below value overfill the view even at their smallest: MaxTop cannot be less.
    const bool overfilled = qint64(count) - value > 0 && (qint64(count) - value) * MinRowHeight() > height;
    if (!overfilled) value = std::min(value, MaxTop());
    value = std::max(value, 0);
    const int old = m_topIndex;
    if (value == old) return;

    int distance;
    if (old >= count)
        distance = height;
    else if (value < old)
        distance = RowsHeight(value, old - 1);
    else
        distance = -RowsHeight(old, value - 1);
    if (std::abs(distance) >= height)
        viewport()->update();
    else
        viewport()->scroll(0, distance, viewport()->rect());

    m_topIndex = value;
    SetScrollPos(Qt::Vertical, m_topIndex);
    UpdateScrollBar(false);
    if (m_onTopChanged) m_onTopChanged(this);
}

// The classic scroll-bar model: positions 0..count with a page of VisibleCount + 1 rows;
// a bar with nothing to scroll shows disabled instead of hiding.
void TCustomList::UpdateScrollBar(bool repaint)
{
    TEventScope scope(*this);
    SetScrollBarRange(this, VisibleCount() + 1, 0, RowCount(), Qt::Vertical, true);
    SetTopIndex(m_topIndex);
    if (repaint) viewport()->update();
}

void TCustomList::InvalidateRow(int row)
{
    TEventScope scope(*this);
    if (row < m_topIndex || row >= RowCount()) return;
    const int top = RowTop(row);
    if (top >= viewport()->height()) return;
    // The grid line above the row belongs to the row above and must follow the row's state.
    const int from = m_flip->HorzLines().Value() ? top - 1 : top;
    viewport()->update(0, from, viewport()->width(), top + CachedRowHeight(row) - from);
}

bool TCustomList::IsCurrent(int row) const
{
    return m_records && row == m_records->ItemIndex();
}

void TCustomList::CurrentChanged(int oldIndex)
{
    TEventScope scope(*this);
    InvalidateRow(oldIndex);
    if (m_records) InvalidateRow(m_records->ItemIndex());
    MakeCurrentVisible();
}

void TCustomList::MakeCurrentVisible()
{
    TEventScope scope(*this);
    if (!m_records) return;
    const int current = m_records->ItemIndex();
    if (current < m_topIndex) {
        SetTopIndex(current);
        return;
    }
    if (current == m_topIndex) return;
    const int height = viewport()->height();
    const int cut = RowAt(height, false);
    if (cut == -1) return;
    if (RowTop(cut) + CachedRowHeight(cut) < height || current < cut) return;
    SetTopIndex(current + m_topIndex - cut + 1);
    // A row ending exactly at the bottom edge still moves the view one row further.
    while (RowTop(current) + CachedRowHeight(current) >= height) {
        const int before = m_topIndex;
        SetTopIndex(m_topIndex + 1);
        if (m_topIndex == before) break;
    }
}

void TCustomList::ScrollMessage(Qt::Orientation bar, int code)
{
    if (bar != Qt::Vertical) return;
    TEventScope scope(*this);
    SetTopIndex(ScrollCodeToPos(this, code, Qt::Vertical, m_topIndex, 1, VisibleCount()));
    if (focusPolicy() & Qt::TabFocus && isVisible() && isEnabled()) setFocus();
}

// ---- Messages. ----

void TCustomList::ApplyFont()
{
    const QFont font = ListFont(m_flip->Font().Font());
    setFont(font);
    viewport()->setFont(font);
    m_lineHeight = QFontMetrics(font).height();
}

void TCustomList::MessageReceived(const void* sender, int code, int param, NativeInt obj)
{
    if (!m_records) {
        if (sender == &Options() && code == msgOptionsChanged) Guard([this] { ApplyFont(); });
        return;
    }
    const bool fromRecords = sender == m_records;
    const bool fromMaster = sender == m_records->Master();
    const bool fromColumns = sender == &m_records->Columns();
    const bool fromOptions = sender == &Options();
    if (!fromRecords && !fromMaster && !fromColumns && !fromOptions) return;
    Guard([&] {
        TEventScope scope(*this);
        if (ChangesData(code)) DropEventCaches();
        if (fromRecords && code == msgItemIndexChanged) {
            CurrentChanged(int(obj));
            return;
        }
        const bool refresh =
            (fromRecords && (code == msgRecordsChanged || code == msgRecordsReordered))
            || (fromMaster && (code == msgRecordEdited || code == msgRecordsEdited || code == msgMembershipChanged))
            || (fromColumns
                && (code == msgColumnAdded || code == msgColumnRemoved || code == msgColumnMoved
                    || code == msgColumnsReset || code == msgColumnChanged || code == msgColumnsVisibleChanged))
            || (fromOptions && code == msgOptionsChanged);
        if (!refresh) return;
        if (fromOptions) ApplyFont();
        UpdateScrollBar(true);
    });
}

// ---- Keys and mouse. ----

void TCustomList::KeyDown(int& key, TShiftState shift)
{
    // The owner's handler sees the key first. The bordered control's KeyDown is passed by:
    // it would swallow the very keys that move the current record.
    TControlBase<QAbstractScrollArea>::KeyDown(key, shift);
    if (key != 0 && !m_dragging && MoveCurrent(key)) {
        key = 0;
        return;
    }
    if (key == 0) return;
    // The scroll area's own key scrolling stays off.
    if (key == Qt::Key_Left || key == Qt::Key_Right || IsMoveKey(key)) {
        key = 0;
        return;
    }
    KeyPress(key);
}

bool TCustomList::IsMoveKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    default: return false;
    }
}

bool TCustomList::MoveCurrent(int key)
{
    if (!m_records || !IsMoveKey(key)) return false;
    const int current = m_records->ItemIndex();
    int target;
    switch (key) {
    case Qt::Key_PageUp: target = current - VisibleCount(); break;
    case Qt::Key_PageDown: target = current + VisibleCount(); break;
    case Qt::Key_End: target = INT_MAX; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_Up: target = current - 1; break;
    default: target = current + 1; break; // Down
    }
    m_records->SetItemIndex(target);
    return true;
}

// A key that KeyDown let through reaches OnKeyPress as the character it types.
void TCustomList::KeyPress(int& key)
{
    const QKeyEvent* event = CurrentEvent<QKeyEvent>();
    if (!m_onKeyPress || !event || event->text().isEmpty()) return;
    QChar character = event->text().front();
    m_onKeyPress(this, character);
    if (character.isNull()) key = 0;
}

bool TCustomList::WantSpecialKey(int key, TShiftState shift)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    default: return false;
    }
}

void TCustomList::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TBorderedControl::MouseDown(button, shift, x, y);
    if (m_dragging) return;
    if (focusPolicy() & Qt::TabFocus) setFocus(Qt::MouseFocusReason);
    if (button != mbLeft && button != mbRight) return;
    m_dragging = button == mbLeft;
    if (m_records) m_records->SetItemIndex(RowAt(y, true));
}

void TCustomList::MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y)
{
    TBorderedControl::MouseDoubleClick(button, shift, x, y);
    if (focusPolicy() & Qt::TabFocus) setFocus(Qt::MouseFocusReason);
    if (button == mbLeft && m_onDblClick) m_onDblClick(this);
}

void TCustomList::MouseMove(TShiftState shift, int x, int y)
{
    TBorderedControl::MouseMove(shift, x, y);
    if (m_dragging) DragSelect(y);
}

void TCustomList::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TBorderedControl::MouseUp(button, shift, x, y);
    StopDrag();
}

void TCustomList::StopDrag()
{
    m_dragging = false;
    m_dragTimer->SetEnabled(false);
}

void TCustomList::DragSelect(int y)
{
    if (m_records) m_records->SetItemIndex(RowAt(y, true));
    m_dragTimer->SetEnabled(true);
}

void TCustomList::DragTimer(QObject*)
{
    TEventScope scope(*this);
    DragSelect(viewport()->mapFromGlobal(QCursor::pos()).y());
}

void TCustomList::DoEnter()
{
    TBorderedControl::DoEnter();
    if (m_records) InvalidateRow(m_records->ItemIndex());
    if (m_onEnter) m_onEnter(this);
}

void TCustomList::DoExit()
{
    TBorderedControl::DoExit();
    if (m_records) InvalidateRow(m_records->ItemIndex());
}

void TCustomList::CancelMode(QWidget* sender)
{
    StopDrag();
}

// ---- Qt events. ----

bool TCustomList::event(QEvent* event)
{
    TEventScope scope(*this);
    if (event->type() == QEvent::WindowDeactivate) StopDrag();
    return TBorderedControl::event(event);
}

bool TCustomList::viewportEvent(QEvent* event)
{
    TEventScope scope(*this);
    switch (event->type()) {
    case QEvent::ScrollPrepare: {
        auto* prepare = static_cast<QScrollPrepareEvent*>(event);
        m_touchY = kTouchRange / 2;
        prepare->setViewportSize(viewport()->size());
        prepare->setContentPosRange(QRectF(0, 0, 0, kTouchRange));
        prepare->setContentPos(QPointF(0, m_touchY));
        prepare->accept();
        return true;
    }
    case QEvent::Scroll:
        Guard([&] { TouchScroll(static_cast<QScrollEvent*>(event)->contentPos().y()); });
        return true;
    default: return TBorderedControl::viewportEvent(event);
    }
}

void TCustomList::resizeEvent(QResizeEvent* event)
{
    TBorderedControl::resizeEvent(event);
    Guard([this] { UpdateScrollBar(false); });
}

// The wheel moves the view only; the current record stays. Partial notches of fine-grained
// wheels add up until they make a row.
bool TCustomList::MouseWheel(TShiftState shift, QPoint angleDelta, QPoint pos)
{
    TEventScope scope(*this);
    m_wheelDelta += angleDelta.y();
    const int rows = m_wheelDelta / kWheelUnitsPerRow;
    m_wheelDelta -= rows * kWheelUnitsPerRow;
    if (rows != 0) SetTopIndex(m_topIndex - rows);
    return true;
}

// The hint of the cell under the mouse, shown at the cell's top-left corner and kept while
// the mouse stays in the cell.
void TCustomList::DoShowHint(bool& canShow, THintInfo& hintInfo)
{
    TEventScope scope(*this);
    QRect rect;
    QString hint;
    if (m_flip->ShowHints().Value() && !m_dragging) {
        const int row = RowAt(hintInfo.CursorPos.y(), false);
        if (row >= 0) GetCellHint(row, hintInfo.CursorPos.x(), rect, hint);
    }
    hintInfo.HintStr = hint;
    if (hint.isEmpty()) return;
    hintInfo.CursorRect = TRect(rect);
    hintInfo.HintPos = viewport()->mapToGlobal(rect.topLeft());
    hintInfo.HintMaxWidth = screen()->geometry().width() / 4;
    TBorderedControl::DoShowHint(canShow, hintInfo);
}

// Touch panning moves the content by pixels; the list shows whole rows, so the pixels are
// turned into rows as each row's height is passed, and the rest waits for the next move.
void TCustomList::TouchScroll(qreal contentY)
{
    int top = m_topIndex;
    qreal delta = contentY - m_touchY;
    const int count = RowCount();
    while (top < count - 1 && delta >= CachedRowHeight(top)) delta -= CachedRowHeight(top++);
    while (top > 0 && delta < 0) delta += CachedRowHeight(--top);
    SetTopIndex(top);
    // At either end of the list the pan's excess is dropped, so that turning back moves at once.
    const bool stopped = m_topIndex != top || delta < 0;
    m_touchY = stopped ? contentY : contentY - delta;
}
