#pragma once

#include "baCanvas.h"
#include "baControl.h"

#include <QAbstractScrollArea>
#include <QTreeView>
#include <QImage>

#include <memory>

class QScrollBar;

// The foundations our own scrolling controls stand on: a control with a border and standard
// scroll bars (TBorderedControl), one that may let its parent show through
// (TTransparencyControl), an off-screen paint buffer (TBufPainter) and routines for scroll
// bars, owner forms and a XOR frame.

enum TBorderStyle {
    bsNone,   // no border
    bsSingle, // the classic sunken edge
    bsTheme,  // the style's edit frame while themes are on, else the sunken edge
};

// What the control tells the hint window, in client (viewport) coordinates but HintPos.
struct THintInfo {
    QPoint CursorPos;
    // The hint stays up while the pointer stays inside this rectangle.
    TRect CursorRect;
    QString HintStr;
    // Screen position of the hint.
    QPoint HintPos;
    // Longer lines are broken between words; 0 leaves them whole.
    int HintMaxWidth = 0;
};

// The text broken into lines of at most maxWidth pixels in the hint window's font; 0 leaves
// it whole.
QString WrapHintText(const QString& text, int maxWidth);

using TBCHintEvent = TDelegate<QObject* /*sender*/, bool& /*canShow*/, THintInfo&>;

// A control whose viewport is the client area, whose frame is the border and whose
// QScrollBars are the standard scroll bars. The control scrolls its content itself: moving a
// bar reaches ScrollMessage and nothing scrolls unless the control does it; arrows and the page
// keys scroll nothing unless the control's KeyDown does it.
//
// Paint in the Paint hook on the viewport:
//   TCanvas canvas(viewport(), CurrentEvent<QPaintEvent>()->region());
class TBorderedControl : public TControlBase<QAbstractScrollArea> {
public:
    explicit TBorderedControl(QWidget* parent = nullptr);

    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);

    const TBCHintEvent& OnShowHint() const { return m_onShowHint; }
    void SetOnShowHint(const TBCHintEvent& handler) { m_onShowHint = handler; }

    // Repaints rect of the client area, without erasing, once the control has its window.
    virtual void InvalidateRect(const TRect& rect);
    // Repaints the whole control, client area and border. QWidget::update on the control
    // itself repaints the border only: the client area is the viewport, an opaque widget of
    // its own that a repaint of its parent leaves as it was.
    void Invalidate();

    QRect ClientRect() const { return viewport()->rect(); }
    QScrollBar* ScrollBar(Qt::Orientation bar) const;

    // Offers a hint for the client point: builds the hint information, lets DoShowHint
    // change it and shows it (or hides any hint). Qt's tool-tip events come here.
    void ShowHintAt(QPoint clientPos, QPoint globalPos);

protected:
    virtual void DoShowHint(bool& canShow, THintInfo& hintInfo);
    // A scroll bar was operated (code: a QAbstractSlider::SliderAction). The bar shows the
    // position the control gives it with SetScrollPos, and no other.
    virtual void ScrollMessage(Qt::Orientation bar, int code) {}
    // The wheel turned over the control; true when it was handled. Unhandled turns scroll the
    // vertical bar, which reaches ScrollMessage.
    virtual bool MouseWheel(TShiftState shift, QPoint angleDelta, QPoint pos) { return false; }
    // Moves the bar's thumb to pos (within its range).
    void SetScrollPos(Qt::Orientation bar, int pos);
    // Navigation keys end here: the scroll area's own key scrolling stays off.
    void KeyDown(int& key, TShiftState shift) override;

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Scrolling is the control's own business (see above).
    void scrollContentsBy(int dx, int dy) override {}

private:
    void UpdateFrame();
    void PaintFrame();

    TBorderStyle m_borderStyle = bsNone;
    bool m_themedFrame = false;
    TBCHintEvent m_onShowHint;
};

// A bordered control that either paints every pixel of its client area itself (opaque, the
// default) or lets its parent's background show where it paints nothing (Transparent).
class TTransparencyControl : public TBorderedControl {
public:
    explicit TTransparencyControl(QWidget* parent = nullptr);

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    bool m_transparent = false;
};

// Makes the client area opaque (the control paints every pixel; nothing is erased first) or
// lets the parent's background show through.
void SetClientOpaque(QAbstractScrollArea* control, bool opaque);

// Paints the part of rect that the canvas may paint (its clip box) into one image and copies
// it to the canvas at once when it goes. Its canvas paints in the same coordinates as the
// target canvas; pattern brushes stay anchored at the control's origin.
class TBufPainter {
public:
    TBufPainter(TCanvas& canvas, const TRect& rect);
    ~TBufPainter();
    TBufPainter(const TBufPainter&) = delete;
    TBufPainter& operator=(const TBufPainter&) = delete;

    TCanvas& Canvas() { return *m_canvas; }
    // The buffer's rectangle in the target's coordinates; empty when there is nothing to paint.
    const TRect& Rect() const { return m_rect; }

private:
    TCanvas& m_target;
    TRect m_rect;
    QImage m_image;
    std::unique_ptr<TCanvas> m_canvas;
};

// The nearest window up the parent chain of component (a form or dialog); null when none.
QWidget* FindOwnerForm(const QObject* component);

// Sets the bar's range so that positions min..max - page + 1 can be reached, with the page
// as the thumb's size. A bar with nothing to scroll is hidden, or shown disabled when
// disableNoScroll. The position is only clamped into the new range.
void SetScrollBarRange(QAbstractScrollArea* wnd, int page, int min, int max, Qt::Orientation bar,
                       bool disableNoScroll);

// The position that the scroll-bar action (a QAbstractSlider::SliderAction) asks for, from
// pos: a line or a page back or forth, the thumb's track position, 0 for the start and
// 2147483647 for the end; the caller clamps it.
int ScrollCodeToPos(const QAbstractScrollArea* wnd, int code, Qt::Orientation bar, int pos,
                    int lineStep, int pageStep);

// The width a tree of one column needs to show every row whole: the widest row with its
// indentation, the frame, and the vertical scroll bar unless that never shows.
int TreeWidthForTexts(QTreeView* tree);

// A dotted XOR frame around the control's client area; drawn twice it is gone.
void DrawXorFrame(const QWidget* control, TCanvas& canvas);
