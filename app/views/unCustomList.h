#pragma once

#include "baEvents.h"
#include "baUtils.h"
#include "cuDelegate.h"
#include "cuItfObject.h"

#include <QHash>
#include <QRect>
#include <QString>

class TFlipCategory;
class TRecords;
class TTimer;

// A key typed as a character (after KeyDown let it through); the handler may set it to 0.
using TKeyPressEvent = TDelegate<QObject* /*sender*/, QChar& /*key*/>;

// A vertically scrolling list of rows of varying height over a record list: row i shows
// record i. It owns the top row, the vertical scroll bar, the keys that move the current
// record, mouse and drag selection with auto-scroll, the wheel, touch panning and the hint
// protocol; what a row shows and how tall it is comes from the descendants.
//
// The current row is never stored here: it is the record list's item index, which the list
// sets (TRecords::SetItemIndex clamps) and follows on the message bus.
//
// Only the rows from the top row down to the bottom edge are ever measured, and MaxTop
// measures back from the end only until the height is filled. Row heights are kept while
// one event (or one outside call) is handled and dropped at its end, or at once when a bus
// message says the data changed, so nothing measured survives between events.
class TCustomList : public TBorderedControl {
public:
    // The drag auto-scroll period.
    static constexpr int kDragInterval = 60;
    // Rows a wheel notch (120 units of angle) moves.
    static constexpr int kWheelRows = 4;

    explicit TCustomList(QWidget* parent = nullptr);
    ~TCustomList() override;

    TRecords* Records() const { return m_records; }
    int TopIndex() const { return m_topIndex; }
    int LineHeight() const { return m_lineHeight; }
    bool Dragging() const { return m_dragging; }
    // The row count: the records of the list, 0 without one.
    int RowCount() const;

    // Height in pixels of a row, its horizontal grid line included.
    virtual int GetRowHeight(int row) = 0;
    // The hint for client x in row, and the client rectangle in which it stays valid; an
    // empty text offers none.
    virtual void GetCellHint(int row, int x, QRect& rect, QString& hint) = 0;

    // The row containing client y: TopIndex - 1 above the list; below the last row the row
    // count with pastEnd, else -1. With pastEnd the rows are counted on beyond the bottom
    // edge down to y (drag selection selects there).
    int RowAt(int y, bool pastEnd);
    // Sum of the heights of rows first..last, stopping as soon as it reaches the height.
    int RowsHeight(int first, int last);
    // Client y of a row: 0 at or above TopIndex; a value at or beyond the height means below.
    int RowTop(int row);
    // Rows from the top whose bottom edge is at or above the bottom edge.
    int VisibleCount();
    // The smallest top row for which the rows from it to the last still fit.
    int MaxTop();
    void SetTopIndex(int value);
    // Scroll bar page and range from the rows, the top row clamped again.
    void UpdateScrollBar(bool repaint);
    void InvalidateRow(int row);
    bool IsCurrent(int row) const;
    void MakeCurrentVisible();

    const TNotifyEvent& OnTopChanged() const { return m_onTopChanged; }
    void SetOnTopChanged(const TNotifyEvent& handler) { m_onTopChanged = handler; }
    const TNotifyEvent& OnDblClick() const { return m_onDblClick; }
    void SetOnDblClick(const TNotifyEvent& handler) { m_onDblClick = handler; }
    const TNotifyEvent& OnEnter() const { return m_onEnter; }
    void SetOnEnter(const TNotifyEvent& handler) { m_onEnter = handler; }
    const TKeyPressEvent& OnKeyPress() const { return m_onKeyPress; }
    void SetOnKeyPress(const TKeyPressEvent& handler) { m_onKeyPress = handler; }

protected:
    // Opens the scope of one event or outside call: measurements are kept until the
    // outermost scope closes.
    class TEventScope {
    public:
        explicit TEventScope(TCustomList& list) : m_list(list) { ++m_list.m_scopeDepth; }
        ~TEventScope()
        {
            if (--m_list.m_scopeDepth == 0) m_list.DropEventCaches();
        }
        TEventScope(const TEventScope&) = delete;
        TEventScope& operator=(const TEventScope&) = delete;

    private:
        TCustomList& m_list;
    };

    TFlipCategory& FlipOptions() const { return *m_flip; }
    // The records shown; set by the descendant.
    void SetRecordsField(TRecords* records) { m_records = records; }
    void SetLineHeight(int value) { m_lineHeight = value; }
    // The smallest height any row can have; MaxTop is not needed while the rows below a top
    // row overfill the view even at this height.
    virtual int MinRowHeight() const { return 1; }
    // The height of a row, measured once per scope.
    int CachedRowHeight(int row);
    bool CachesOn() const { return m_scopeDepth > 0; }
    // Forgets what the scope measured; descendants forget theirs too.
    virtual void DropEventCaches();
    // The canvas font and line height follow the options.
    virtual void ApplyFont();
    // The bus: the list follows its records, their master, their columns and the options.
    virtual void MessageReceived(const void* sender, int code, int param, NativeInt obj);
    void CurrentChanged(int oldIndex);
    void StopDrag();
    void DragSelect(int y);

    // Hooks of the control base.
    void KeyDown(int& key, TShiftState shift) override;
    bool WantSpecialKey(int key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoEnter() override;
    void DoExit() override;
    void CancelMode(QWidget* sender) override;

    // Hooks of the bordered control.
    void DoShowHint(bool& canShow, THintInfo& hintInfo) override;
    void ScrollMessage(Qt::Orientation bar, int code) override;
    bool MouseWheel(TShiftState shift, QPoint angleDelta, QPoint pos) override;

    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The keys that move the current record.
    static bool IsMoveKey(int key);
    // Moves the current record for such a key; false for any other key.
    bool MoveCurrent(int key);
    void KeyPress(int& key);
    void TouchScroll(qreal contentY);
    void DragTimer(QObject* sender);

    TFlipCategory* m_flip;
    TRecords* m_records = nullptr;
    int m_topIndex = 0;
    int m_lineHeight = 0;
    bool m_dragging = false;
    TTimer* m_dragTimer = nullptr; // a child
    int m_wheelDelta = 0;  // angle units not yet turned into rows
    qreal m_touchY = 0;    // the touch pan's content position at the top row
    int m_scopeDepth = 0;
    QHash<int, int> m_rowHeights; // while a scope is open
    TNotifyEvent m_onTopChanged;
    TNotifyEvent m_onDblClick;
    TNotifyEvent m_onEnter;
    TKeyPressEvent m_onKeyPress;
};
