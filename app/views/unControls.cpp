#include "unControls.h"

#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

TCustomCtrl::TCustomCtrl(QWidget* parent) : TControl(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
}

THorizScroll::THorizScroll(QWidget* parent) : TControl(parent), m_bar(new QScrollBar(Qt::Horizontal, this))
{
    m_bar->setSingleStep(kLineStep);
    // The columns keep their left-to-right order in every language, and the bar moves over
    // them: it must not mirror with a right-to-left window.
    m_bar->setLayoutDirection(Qt::LeftToRight);
    resize(185, m_bar->sizeHint().height() + kNoseHeight);
    connect(m_bar, &QScrollBar::valueChanged, this, Guarded([this](int value) { BarMoved(value); }));
    ApplyRange();
}

void THorizScroll::SetMax(int value)
{
    m_max = std::max(value, 0);
    ApplyRange();
    SetPosition(m_position);
}

void THorizScroll::SetPosition(int value)
{
    value = std::clamp(value, 0, m_max);
    if (value == m_position) return;
    const QSignalBlocker block(m_bar);
    m_bar->setValue(value);
    m_position = m_bar->value();
    if (m_onChange) m_onChange(this);
}

void THorizScroll::resizeEvent(QResizeEvent* event)
{
    TControl::resizeEvent(event);
    m_bar->setGeometry(0, height() - m_bar->sizeHint().height(), width(), m_bar->sizeHint().height());
    Guard([this] { SetMax(m_max); });
}

void THorizScroll::Paint()
{
    // The strip above the bar is normally out of sight; it shows the window colour.
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
}

// Positions 0..Max with a page of the control's width: the bar's own range ends where the
// last page begins.
void THorizScroll::ApplyRange()
{
    const int page = std::max(width(), 1);
    const QSignalBlocker block(m_bar);
    m_bar->setPageStep(page);
    m_bar->setRange(0, std::max(0, m_max - page + 1));
    m_bar->setEnabled(m_max + 1 > page);
    m_position = m_bar->value();
}

// The user moved the bar (a line, a page, the thumb): the bar has computed and clamped the
// new position already.
void THorizScroll::BarMoved(int value)
{
    if (value == m_position) return;
    m_position = value;
    if (m_onChange) m_onChange(this);
}
