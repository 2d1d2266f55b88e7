#pragma once

#include "baEvents.h"
#include "cuColors.h"
#include "cuItfObject.h"
#include "unControls.h"

#include <QPoint>
#include <QRect>
#include <QStringList>

#include <vector>

class TCanvas;

// ---- The geometry of the tab strip, as plain code. ----

// The width of a tab whose caption measures captionWidth in bold.
int TabWidthFor(int captionWidth);
// The rectangle of tab index on a strip height pixels high, of the tabs with the widths;
// hidden tabs take no room. Tabs overlap their neighbours by their slanted sides.
QRect TabRectOf(const std::vector<int>& widths, const std::vector<bool>& hidden, int index, int height);
// The visible tab under the point; -1 when none, and in the square at the strip's right end.
int TabAtPoint(const std::vector<int>& widths, const std::vector<bool>& hidden, QPoint point, int stripWidth,
               int height);

// The pixels of one tab drawn over rect: a trapezoid wider at the top, hanging from the
// strip's top edge, its left slant in the shadow colour, its bottom and right slant black.
struct TTabPixels {
    std::vector<QRect> Fill; // one row each
    std::vector<QPoint> LeftSlant;
    std::vector<QPoint> BottomAndRight;
};
TTabPixels TabPixels(const QRect& rect);

// ---- The control. ----

// The strip of sheet-style tabs under the record lists, one per record list: the selected
// tab in the lists' background colour and bold, tabs hidden without being removed, and an
// optional size grip in the right corner that resizes the window.
class TTabsCtrl : public TCustomCtrl {
public:
    explicit TTabsCtrl(QWidget* parent = nullptr);
    ~TTabsCtrl() override;

    // The captions. Every change keeps the hidden flags in step and the selection valid.
    const QStringList& Tabs() const { return m_tabs; }
    void SetTabs(const QStringList& tabs);
    void InsertTab(int index, const QString& caption);
    // Takes the tab out and returns its caption.
    QString TakeTab(int index);
    void SetTabCaption(int index, const QString& caption);

    int TabIndex() const { return m_tabIndex; }
    // -1 selects none; fires OnClick when the selection changes; raises for an index out of
    // bounds.
    void SetTabIndex(int value);
    bool SizeGrip() const { return m_sizeGrip; }
    void SetSizeGrip(bool value);
    bool TabVisible(int index) const { return !m_hidden[size_t(index)]; }
    // No repaint: whoever hides tabs changes captions at the same time.
    void SetTabVisible(int index, bool value);

    TColor Color() const { return m_color; }
    void SetColor(TColor color);

    int TabWidth(int index) const;
    QRect TabRect(int index) const;
    int TabAt(QPoint point) const;
    // The grip square at the right end is the window's resize corner.
    bool InGrip(QPoint point) const;

    const TNotifyEvent& OnClick() const { return m_onClick; }
    void SetOnClick(const TNotifyEvent& handler) { m_onClick = handler; }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TabsChanged();
    void MessageReceived(const void* sender, int code, int param, NativeInt obj);
    std::vector<int> Widths() const;
    void PaintTab(TCanvas& canvas, int index, bool selected);
    void PaintGrip(TCanvas& canvas, const QRect& square);
    int GripSize() const;

    QStringList m_tabs;
    int m_tabIndex = -1;
    bool m_sizeGrip = false;
    std::vector<bool> m_hidden;
    TColor m_color;
    TNotifyEvent m_onClick;
    // A resize by the grip that the window system refused to run: the strip follows the
    // mouse itself from the press on.
    bool m_gripDragging = false;
    QPoint m_gripStart;
    QSize m_windowStart;
};
