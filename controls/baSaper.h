#pragma once

#include "baTimers.h"
#include "baUtils.h"

#include "cuKnotTypes.h"

#include <QFlags>
#include <QPushButton>

#include <optional>

// Two windowed paint areas. TPlaceBox paints without flicker through an off-screen buffer and
// hands every paint to its owner's events. TRangeBox adds a drawing area of its own size (the
// range) behind the window: it scrolls it by bars, keys, wheel and drag panning, places an
// area smaller than the window by its clipping mode, and gives its owner area coordinates
// everywhere (paint rectangles, mouse positions, hints).

// The canvas is what the owner paints on; rect is the part to paint, in the canvas's
// coordinates. OnPaintDC gets the canvas as it is, OnPaint with the control's font set.
using TPBPaintEvent = TDelegate<QObject* /*sender*/, TCanvas&, const TRect&>;
using TPBPaintDCEvent = TDelegate<QObject* /*sender*/, TCanvas&, const TRect&>;
using TMouseEvent = TDelegate<QObject* /*sender*/, TMouseButton, TShiftState, int /*x*/, int /*y*/>;
using TMouseMoveEvent = TDelegate<QObject* /*sender*/, TShiftState, int /*x*/, int /*y*/>;
// angleDelta in eighths of a degree (120 a notch); set handled to keep the control's scrolling.
using TMouseWheelEvent = TDelegate<QObject* /*sender*/, TShiftState, QPoint /*angleDelta*/, QPoint /*pos*/, bool& /*handled*/>;

class TPlaceBox : public TBorderedControl {
public:
    explicit TPlaceBox(QWidget* parent = nullptr);

    // A tab stop takes the focus by Tab and by clicks; otherwise only from code.
    bool TabStop() const { return focusPolicy() & Qt::TabFocus; }
    void SetTabStop(bool value) { setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus); }

    void SetOnPaint(const TPBPaintEvent& handler) { m_onPaint = handler; }
    void SetOnPaintDC(const TPBPaintDCEvent& handler) { m_onPaintDC = handler; }
    void SetOnMouseDown(const TMouseEvent& handler) { m_onMouseDown = handler; }
    void SetOnMouseMove(const TMouseMoveEvent& handler) { m_onMouseMove = handler; }
    void SetOnMouseUp(const TMouseEvent& handler) { m_onMouseUp = handler; }
    void SetOnMouseWheel(const TMouseWheelEvent& handler) { m_onMouseWheel = handler; }

protected:
    void Paint() override;
    // Paints rect of the canvas: the owner's events by default.
    virtual void PaintDC(TCanvas& canvas, const TRect& rect);
    virtual void DoPaint(TCanvas& canvas, const TRect& rect);
    // The canvas on the client area of the paint event being handled.
    TCanvas MakePaintCanvas();

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // The owner's wheel event; true when it handled the turn.
    bool DoMouseWheel(TShiftState shift, QPoint angleDelta, QPoint pos);

private:
    TPBPaintEvent m_onPaint;
    TPBPaintDCEvent m_onPaintDC;
    TMouseEvent m_onMouseDown;
    TMouseMoveEvent m_onMouseMove;
    TMouseEvent m_onMouseUp;
    TMouseWheelEvent m_onMouseWheel;
};

enum TRangeBoxClipping {
    rbcCenter,  // an area smaller than the view sits in its middle
    rbcTopLeft, // ... at its top-left corner
    rbcClip,    // ... anywhere inside it
    rbcFree,    // the area moves freely until only Spacing pixels of it remain in view
};

enum TRangeBoxOption : unsigned {
    rboLeftBtnMove = 1 << 0,  // dragging with the left button pans
    rboRightBtnMove = 1 << 1, // dragging with the right button pans
    rboWantArrows = 1 << 2,
    rboWantTab = 1 << 3,
    rboResizeCenter = 1 << 4, // a resize keeps the view's centre on the same area point
    rboKeysMoveHorz = 1 << 5,
    rboKeysMoveVert = 1 << 6,
    rboCtrlKeysMoveHorz = 1 << 7,
    rboCtrlKeysMoveVert = 1 << 8,
    rboNotBuffered = 1 << 9,
    rboScrollFullRepaint = 1 << 10,
    rboShowPageRect = 1 << 11,
    rboDisableNoScrollHorz = 1 << 12,
    rboDisableNoScrollVert = 1 << 13,
};
Q_DECLARE_FLAGS(TRangeBoxOptions, TRangeBoxOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRangeBoxOptions)

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

using TRBCancelModeEvent = TDelegate<QObject* /*sender*/, QObject* /*cancelModeSender*/>;

class TRangeBox : public TPlaceBox {
public:
    explicit TRangeBox(QWidget* parent = nullptr);
    ~TRangeBox() override;

    TRangeBoxClipping Clipping() const { return m_clipping; }
    void SetClipping(TRangeBoxClipping value);
    TRangeBoxOptions Options() const { return m_options; }
    void SetOptions(TRangeBoxOptions value);
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle value);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int value);

    void SetOnCancelMode(const TRBCancelModeEvent& handler) { m_onCancelMode = handler; }
    void SetOnScrolled(const TNotifyEvent& handler) { m_onScrolled = handler; }
    void SetOnScrolling(const TNotifyEvent& handler) { m_onScrolling = handler; }

    QSize RangeSize() const { return m_rangeSize; }
    // Negative sides become 0.
    void SetRangeSize(QSize size);
    // The area point shown at the client area's top-left corner.
    QPoint Position() const { return m_position; }
    QPoint ClientToRange(QPoint p) const { return p + m_position; }
    QPoint RangeToClient(QPoint p) const { return p - m_position; }
    TRect ClientToRange(const TRect& r) const { return r.Translated(m_position.x(), m_position.y()); }
    TRect RangeToClient(const TRect& r) const { return r.Translated(-m_position.x(), -m_position.y()); }
    // Scrolls so that p is at the top-left corner, within the limits.
    void ScrollTo(QPoint p);
    void ScrollBy(int dx, int dy) { ScrollTo(m_position + QPoint(dx, dy)); }
    // The positions one axis may take for a range and a view of those sizes.
    void GetScrollLimits(int range, int view, int& min, int& max) const;
    void UpdateScrollBars();
    // The client size once the control is shown, else the control's own size.
    QSize ViewSize() const;
    // The area rectangle of the page (0, 0, range width, range height).
    TRect PageRect() const { return TRect(0, 0, m_rangeSize.width(), m_rangeSize.height()); }

    // The caret, in area coordinates; empty for none.
    const TRect& CaretRect() const { return m_caretRect; }
    void SetCaretRect(const TRect& rect);
    // The caret as shown, in client coordinates; none while it is hidden.
    const std::optional<QRect>& ShownCaret() const { return m_shownCaret; }
    bool Panning() const { return m_panning; }

    // Takes a rectangle in area coordinates.
    void InvalidateRect(const TRect& rect) override;
    void CancelMode(QWidget* sender) override;

protected:
    void Paint() override;
    void PaintDC(TCanvas& canvas, const TRect& rect) override;
    void DoPaint(TCanvas& canvas, const TRect& rect) override;
    void DoShowHint(bool& canShow, THintInfo& hintInfo) override;
    void ScrollMessage(Qt::Orientation bar, int code) override;
    bool MouseWheel(TShiftState shift, QPoint angleDelta, QPoint pos) override;
    void KeyDown(int& key, TShiftState shift) override;
    bool WantSpecialKey(int key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoEnter() override;
    void DoExit() override;

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool Created() const { return testAttribute(Qt::WA_WState_Created) && isVisible(); }
    bool HasBar(Qt::Orientation bar) const;
    void TakeFocus();
    void StartPanning();
    void EndPanning();
    void PanBy(QPoint pointer);
    void UpdateCaret();
    void BlinkCaret(QObject*);

    TRangeBoxClipping m_clipping = rbcCenter;
    TRangeBoxOptions m_options;
    TScrollStyle m_scrollBars = ssNone;
    int m_spacing = 0;
    QSize m_rangeSize{100, 100};
    QPoint m_position;
    QSize m_viewSize; // the client size the last resize left
    int m_wheelRest = 0; // wheel turns too small for a pixel yet, in 26ths of angle units
    bool m_updatingBars = false;

    TRect m_caretRect;
    std::optional<QRect> m_shownCaret;
    bool m_caretOn = false; // the blink's phase
    TTimer m_caretTimer;

    bool m_panning = false;
    bool m_leftPending = false;
    bool m_rightPending = false;
    bool m_followPointer = false; // the pointer cannot be moved: pan by its own moves
    QPoint m_centre;     // the client area's centre on the screen
    QPoint m_remembered; // the press point, then the pointer's screen position before panning
    QPoint m_lastPointer;

    TRBCancelModeEvent m_onCancelMode;
    TNotifyEvent m_onScrolled;
    TNotifyEvent m_onScrolling;
};

// Which fonts the font dialog offers. Printer and screen see the same fonts here, so every
// device offers the same list; the setting is kept for the forms that set it.
enum TFontDialogDevice { fdScreen, fdPrinter, fdBoth };

// A push button that holds a font, shows its name and size (after an optional note) as its
// caption and lets the user pick another font in the font dialog when clicked. Slots
// connected to clicked() run after the dialog, whether it was confirmed or not.
class TFontButton : public QPushButton {
public:
    explicit TFontButton(QWidget* parent = nullptr);

    TFontDialogDevice Device() const { return m_device; }
    void SetDevice(TFontDialogDevice device) { m_device = device; }
    // Shown before the font, followed by ": "; empty: the font alone.
    const QString& NoteText() const { return m_noteText; }
    void SetNoteText(const QString& noteText);
    const TFontSpec& Selected() const { return m_selected; }
    void SetSelected(const TFontSpec& font);

private:
    void UpdateCaption();
    void Click();

    TFontDialogDevice m_device = fdScreen;
    QString m_noteText;
    TFontSpec m_selected;
};

// "Name, size" of a font, after "note: " when there is a note.
QString FontButtonCaption(const TFontSpec& font, const QString& noteText);
