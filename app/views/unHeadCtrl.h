#pragma once

#include "baCanvas.h"
#include "cuItfObject.h"
#include "unControls.h"

#include <QFont>
#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>

#include <utility>
#include <vector>

class TColumn;
class TColumns;
class TRecords;

// What the buttons need of the header that owns them: the options that shape them and the
// measure of a caption in the header's font.
class THeadMetrics {
public:
    virtual ~THeadMetrics() = default;
    // Captions "Group:Rest" share a group button.
    virtual bool Grouped() const = 0;
    // The height of the caption drawn centred into width (word-wrapped when the header
    // wraps its captions).
    virtual int CaptionHeight(const QString& caption, int width) const = 0;
    // The height of "A" in the header's font.
    virtual int LineHeight() const = 0;
};

// One button of the header: a column button, or a group button over the columns whose
// captions begin with its name. Coordinates are those of the unscrolled header.
struct THeadButton {
    int ParentButton = -1; // index of its group button; -1 on the top level
    QString ButtonCaption;
    TColumn* ButtonColumn = nullptr; // null for a group button
    int ButtonLeft = 0;
    int ButtonTop = 0;
    int ButtonRight = 0;
    int ButtonBottom = 0;

    bool IsGroup() const { return ButtonColumn == nullptr; }
    QRect Rect() const { return QRect(QPoint(ButtonLeft, ButtonTop), QPoint(ButtonRight - 1, ButtonBottom - 1)); }
};

// The buttons of a header in list order: every group button before its children, column
// buttons in the order of the visible columns.
class THeadButtons {
public:
    // The highest a header grows, and the most a single caption's text takes of it.
    static constexpr int kMaxHeight = 320;
    static constexpr int kMaxTextHeight = 70;
    // How far from a column's right edge a press still takes the edge.
    static constexpr int kEdgeTolerance = 4;

    explicit THeadButtons(const THeadMetrics& owner) : m_owner(owner) {}

    int Count() const { return int(m_items.size()); }
    const THeadButton& Items(int index) const { return m_items[size_t(index)]; }
    void Clear() { m_items.clear(); }

    // One path of buttons per visible column, in list order.
    void Build(const TColumns& columns);
    // The column button for text under parent, under the group buttons its text names.
    void AddPath(int parent, const QString& text, TColumn* column);
    // Appends a button captioned text trimmed (a blank when nothing is left); its index.
    int Add(int parent, const QString& text, TColumn* column);

    // The first button that contains the point; -1 when none.
    int HitTest(int x, int y) const;
    // The column whose right edge lies under the point; null when none.
    TColumn* EdgeAt(int x, int y, int tolerance) const;
    // The first and the last button under parent (-1: on the top level); -1 when none.
    int FirstChild(int parent) const;
    int LastChild(int parent) const;

    // Places every button and returns the header's height.
    int UpdateLayout();

    // A caption "Group:Rest" splits at its first colon unless that is its first or last
    // character.
    static bool SplitCaption(const QString& text, QString& group, QString& rest);

private:
    void PlaceHorizontally(int index);
    int PlaceVertically(int index);
    void FitInto(int height);

    const THeadMetrics& m_owner;
    std::vector<THeadButton> m_items;
};

// ---- The control. ----

using THeadSortClickEvent = TDelegate<QObject* /*sender*/, TColumn* /*column*/, bool /*addKey*/>;
using THeadColumnResizeEvent = TDelegate<QObject* /*sender*/, TColumn* /*column*/, int /*newWidth*/>;
using THeadColumnEvent = TDelegate<QObject* /*sender*/, TColumn* /*column*/>;

// The column header above the record lists: one button per visible column under shared
// group buttons, captions wrapped, the sort column marked, the button under the mouse hot.
// It only reports gestures: a click on a column button (with Shift: a further sort key), a
// drag of a column's right edge, a double click on that edge.
class THeadCtrl : public TCustomCtrl, private THeadMetrics {
public:
    explicit THeadCtrl(QWidget* parent = nullptr);
    ~THeadCtrl() override;

    TRecords* HeadRecords() const { return m_records; }
    void SetRecords(TRecords* records);
    const THeadButtons& Buttons() const { return m_buttons; }
    // Takes the font and the options anew, lays the buttons out (built anew when
    // rebuildButtons) and takes the height they need.
    void Rebuild(bool rebuildButtons);

    int HeadOffset() const { return m_offset; }
    void SetOffset(int value);
    TColumn* ResizedColumn() const { return m_resizedColumn; }
    int PressedButton() const { return m_pressedButton; }
    int HotButton() const { return m_hotButton; }
    void SetHot(int index);
    // Ends a resize or a press: the screen cursor back to the default.
    void StopTracking();

    // The hint of the button under point (client coordinates): false when the hint stays as
    // it is (hints off, an edge, the same button as last time); otherwise the text (empty:
    // no hint) and the button's rectangle as shown.
    bool HintAt(QPoint point, QString& text, QRect& rect);

    const THeadSortClickEvent& OnSortClick() const { return m_onSortClick; }
    void SetOnSortClick(const THeadSortClickEvent& handler) { m_onSortClick = handler; }
    // Every move of an edge drag, with the width from the column's content start to the mouse.
    const THeadColumnResizeEvent& OnColumnResize() const { return m_onColumnResize; }
    void SetOnColumnResize(const THeadColumnResizeEvent& handler) { m_onColumnResize = handler; }
    // The end of an edge drag (release or cancel mode); null column when the drag was dropped
    // because the columns were taken away or replaced under it.
    const THeadColumnEvent& OnColumnResizeEnd() const { return m_onColumnResizeEnd; }
    void SetOnColumnResizeEnd(const THeadColumnEvent& handler) { m_onColumnResizeEnd = handler; }
    const THeadColumnEvent& OnColumnAutoSize() const { return m_onColumnAutoSize; }
    void SetOnColumnAutoSize(const THeadColumnEvent& handler) { m_onColumnAutoSize = handler; }

    // The button a hint was last offered for, one for all headers.
    static int HintButton() { return s_hintButton; }
    static void ResetHintButton() { s_hintButton = -1; }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    void CancelMode(QWidget* sender) override;
    void Paint() override;
    bool event(QEvent* event) override;

private:
    // THeadMetrics
    bool Grouped() const override;
    int CaptionHeight(const QString& caption, int width) const override;
    int LineHeight() const override;

    void LayOut();
    // The widest line and the height of a caption wrapped into width.
    QSize CaptionExtent(const QString& caption, int width) const;
    void MessageReceived(const void* sender, int code, int param, NativeInt obj);
    void EndResize(TColumn* column);
    bool DenySort() const;
    unsigned TextFlags() const;
    void PaintButton(TCanvas& canvas, TRect rect, const QString& caption, bool group, int sortMark, bool hot);
    void PaintRightEnd(TCanvas& canvas, const TRect& clip);

    TRecords* m_records = nullptr;
    THeadButtons m_buttons{*this};
    TFont m_font;
    // The caption extents of the last layout and of the one under way (see LayOut), by
    // caption and width, and the font and rules they were measured in.
    mutable QHash<std::pair<QString, int>, QSize> m_captionExtents;
    mutable QHash<std::pair<QString, int>, QSize> m_usedCaptionExtents;
    QFont m_measuredFont;
    unsigned m_measuredFlags = 0;
    int m_lineHeight = 0;
    int m_offset = 0;
    TColumn* m_resizedColumn = nullptr;
    int m_pressedButton = -1;
    int m_hotButton = -1;
    THeadSortClickEvent m_onSortClick;
    THeadColumnResizeEvent m_onColumnResize;
    THeadColumnEvent m_onColumnResizeEnd;
    THeadColumnEvent m_onColumnAutoSize;

    static int s_hintButton;
};
