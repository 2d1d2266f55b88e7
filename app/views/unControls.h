#pragma once

#include "baControl.h"
#include "baEvents.h"

#include <QWidget>

class QScrollBar;

// The base of the table views' own windows (lists, header, tab strip, grid panes): it draws
// every pixel of its client area itself, so Qt neither erases the background before a paint
// nor repaints the whole window after a resize (only the newly exposed part).
class TCustomCtrl : public TControl {
public:
    explicit TCustomCtrl(QWidget* parent = nullptr);
};

// A window that is nothing but a horizontal scroll bar with a change event; the grid scrolls
// the header and every list view with it. The window is kNoseHeight pixels taller than the
// bar, which sits at its bottom edge: the grid places the window so that the empty strip
// above the bar lies out of sight.
//
// The range follows the classic scroll-bar model: positions 0..Max with a page as wide as the
// control, so that the reachable positions end at Max - width + 1. The bar runs left to right
// as the columns do, also in a right-to-left window.
class THorizScroll : public TControl {
public:
    static constexpr int kNoseHeight = 10;
    // Pixels of a line step.
    static constexpr int kLineStep = 10;

    explicit THorizScroll(QWidget* parent = nullptr);

    int Max() const { return m_max; }
    // Max <- max(value, 0), the page <- the width, then the position is clamped again.
    void SetMax(int value);
    int Position() const { return m_position; }
    // Clamps value to 0..Max (the bar clamps further to its last page) and fires OnChange
    // when the position changed.
    void SetPosition(int value);

    const TNotifyEvent& OnChange() const { return m_onChange; }
    void SetOnChange(const TNotifyEvent& handler) { m_onChange = handler; }

    QScrollBar* ScrollBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void Paint() override;

private:
    void ApplyRange();
    void BarMoved(int value);

    QScrollBar* m_bar; // a child
    int m_max = 1;
    int m_position = 0;
    TNotifyEvent m_onChange;
};
