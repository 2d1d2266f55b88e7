/*
 * Measures and draws controls through a painter that may be absent, and turns changes of a
 * control's caption, image or state into resize and repaint requests. A setter compares the new
 * value with the stored one, asks the painter about the effects, stores the value and hands the
 * resulting flags to the control through Changed. The painter is looked up through GetPainter at
 * each use, so without one drawing falls back to DefaultPaint and no effects are reported.
 */
#include "baPainters.h"

#include <algorithm>

// ---- TPainter ----

TPainter::TPainter(QObject* owner) : QObject(owner), m_notifier(std::make_unique<TNotifier>()) {}

TPainter::~TPainter() = default;

void TPainter::CalcSize(TPainterClient* client, TCanvas& canvas, int width, QPoint& size)
{
    // Width 0 becomes 20, while a fixed width such as 75 gives 75 by 20.
    size = QPoint(width == 0 ? 20 : width, 20);
}

void TPainter::Paint(TPainterClient* client, TCanvas& canvas, const TRect& rect)
{
    DefaultPaint(canvas, rect);
}

void TPainter::NotifyClients(TPainterChanges flags)
{
    if (flags) m_notifier->NotifyFlags(flags.toInt());
}

void DefaultPaint(TCanvas& canvas, const TRect& rect)
{
    // A fresh pen and brush keep settings left by earlier drawing out of the frame.
    canvas.Pen() = TPen();
    canvas.Brush() = TBrush();
    canvas.Rectangle(rect);
}

// ---- TPainterClient ----

void TPainterClient::Paint(TCanvas& canvas, const TRect& rect)
{
    if (TPainter* painter = GetPainter())
        painter->Paint(this, canvas, rect);
    else
        DefaultPaint(canvas, rect);
}

void TPainterClient::CalcAutoSize(TCanvas& canvas, bool autoWidth, bool autoHeight, int minWidth,
                                  int maxWidth, int& width, int& height)
{
    // The minimum is applied last: width 50 with maximum 30 and minimum 40 becomes 30, then 40.
    width = std::max(std::min(width, maxWidth), minWidth);
    TPainter* painter = GetPainter();
    if ((!autoWidth && !autoHeight) || !painter) return;
    QPoint size;
    painter->CalcSize(this, canvas, autoWidth ? 0 : width, size);
    if (autoWidth) width = size.x();
    if (autoHeight) height = size.y();
}

void TPainterClient::GetChangeEffects(bool captionChanged, int oldImageIndex, int newImageIndex,
                                      TPainterClientState oldState, TPainterClientState newState,
                                      bool& resize, bool& repaint)
{
    resize = false;
    repaint = false;
    if (TPainter* painter = GetPainter())
        painter->GetChangeEffects(this, captionChanged, oldImageIndex, newImageIndex, oldState,
                                  newState, resize, repaint);
}

// ---- TControlPainterClient ----

template <typename Store>
void TControlPainterClient::ApplyChange(bool captionChanged, int newImageIndex,
                                        TPainterClientState newState, Store store)
{
    bool resize = false;
    bool repaint = false;
    // This must precede store(), because the members still hold the old image index and state
    // here.
    GetChangeEffects(captionChanged, m_imageIndex, newImageIndex, m_state, newState, resize, repaint);
    store();
    TPainterChanges flags;
    if (resize) flags |= pcResize;
    if (repaint) flags |= pcRepaint;
    Changed(flags);
}

void TControlPainterClient::SetCaption(const QString& value)
{
    if (value != m_caption) ApplyChange(true, m_imageIndex, m_state, [&] { m_caption = value; });
}

void TControlPainterClient::SetImageIndex(int value)
{
    if (value != m_imageIndex) ApplyChange(false, value, m_state, [&] { m_imageIndex = value; });
}

void TControlPainterClient::SetState(TPainterClientState value)
{
    if (value != m_state) ApplyChange(false, m_imageIndex, value, [&] { m_state = value; });
}

bool TControlPainterClient::ReleasePressed()
{
    // Read before ClearPressed, which removes the bit tested here. State 3 (pressed and hot)
    // returns true and leaves 2.
    const bool overControl = (m_state & pcsPressed) && (m_state & pcsHot);
    ClearPressed();
    return overControl;
}

void TControlPainterClient::SetBit(TPainterClientStateFlag bit, bool value)
{
    SetState(value ? m_state | bit : m_state & ~TPainterClientState(bit));
}
