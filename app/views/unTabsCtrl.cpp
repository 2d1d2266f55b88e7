#include "unTabsCtrl.h"

#include "baCanvas.h"
#include "baException.h"
#include "baThemes.h"
#include "cuSystemColors.h"
#include "unMsgSender.h"
#include "unOptions.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSizeGrip>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

// The x of the pixel in row y of a line from (x0, y0) to (x1, y1) that moves more in y than
// in x: one pixel per row, rounded to the nearer column (halves away from x0).
int SlantX(int x0, int y0, int x1, int y1, int y)
{
    const long long dy = y1 - y0;
    if (dy == 0) return x0;
    const long long t = (long long)(x1 - x0) * (y - y0);
    long long q = (2 * std::llabs(t) + std::llabs(dy)) / (2 * std::llabs(dy));
    if ((t < 0) != (dy < 0)) q = -q;
    return x0 + int(q);
}

// The pixels of a line from (x0, y0) towards (x1, y1), the end point left out.
void AddSlant(std::vector<QPoint>& points, int x0, int y0, int x1, int y1)
{
    const int step = y1 > y0 ? 1 : -1;
    for (int y = y0; y != y1; y += step) points.emplace_back(SlantX(x0, y0, x1, y1, y), y);
}

} // namespace

int TabWidthFor(int captionWidth)
{
    return captionWidth < 50 ? 66 : captionWidth + 16;
}

QRect TabRectOf(const std::vector<int>& widths, const std::vector<bool>& hidden, int index, int height)
{
    const int slant = (height - 2) / 2;
    int left = slant + 4;
    for (int i = 0; i < index; ++i)
        if (!hidden[size_t(i)]) left += slant + widths[size_t(i)];
    return QRect(left, 0, widths[size_t(index)], height - 1);
}

int TabAtPoint(const std::vector<int>& widths, const std::vector<bool>& hidden, QPoint point, int stripWidth,
               int height)
{
    // The square at the right end belongs to the size grip.
    if (point.x() >= stripWidth - height) return -1;
    for (int i = 0; i < int(widths.size()); ++i)
        if (!hidden[size_t(i)] && TabRectOf(widths, hidden, i, height).contains(point)) return i;
    return -1;
}

TTabPixels TabPixels(const QRect& rect)
{
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    const int h = (rect.height() - 1) / 2;
    TTabPixels pixels;
    // The filled polygon (left - h - 1, top), (left - 1, bottom - 1), (right - 1, bottom - 1),
    // (right + h - 1, top) with its outline in the fill colour: every row from the left side's
    // pixel to the right side's.
    for (int y = top; y < bottom; ++y) {
        const int x0 = SlantX(left - h - 1, top, left - 1, bottom - 1, y);
        const int x1 = SlantX(right + h - 1, top, right - 1, bottom - 1, y);
        pixels.Fill.emplace_back(QPoint(x0, y), QPoint(x1, y));
    }
    AddSlant(pixels.LeftSlant, left - h - 1, top, left - 1, bottom);
    for (int x = left; x < right; ++x) pixels.BottomAndRight.emplace_back(x, bottom - 1);
    AddSlant(pixels.BottomAndRight, right, bottom - 2, right + h, top - 1);
    return pixels;
}

// ---- TTabsCtrl ----

namespace {

constexpr TColor kBlack = 0x000000;

int ScrollBarExtent(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

} // namespace

TTabsCtrl::TTabsCtrl(QWidget* parent) : TCustomCtrl(parent), m_color(clBtnFace)
{
    resize(185, std::max(QFontMetrics(QApplication::font()).height() + 5, ScrollBarExtent(this)));
    setFocusPolicy(Qt::NoFocus);
    MsgSender().AddListener(TMsgListener::Make<&TTabsCtrl::MessageReceived>(this));
}

TTabsCtrl::~TTabsCtrl()
{
    MsgSender().RemoveListener(TMsgListener::Make<&TTabsCtrl::MessageReceived>(this));
}

void TTabsCtrl::SetTabs(const QStringList& tabs)
{
    m_tabs = tabs;
    TabsChanged();
}

void TTabsCtrl::InsertTab(int index, const QString& caption)
{
    m_tabs.insert(index, caption);
    // The new tab is visible and the others keep their flags.
    m_hidden.insert(m_hidden.begin() + std::min<qsizetype>(index, qsizetype(m_hidden.size())), false);
    TabsChanged();
}

QString TTabsCtrl::TakeTab(int index)
{
    const QString caption = m_tabs.takeAt(index);
    m_hidden.erase(m_hidden.begin() + index);
    TabsChanged();
    return caption;
}

void TTabsCtrl::SetTabCaption(int index, const QString& caption)
{
    // Repaints even when the caption stays: hidden tabs change along with their captions.
    m_tabs[index] = caption;
    TabsChanged();
}

void TTabsCtrl::TabsChanged()
{
    m_hidden.resize(size_t(m_tabs.size()), false);
    if (m_tabIndex < m_tabs.size())
        update();
    else
        SetTabIndex(int(m_tabs.size()) - 1);
}

void TTabsCtrl::SetTabIndex(int value)
{
    if (value == m_tabIndex) return;
    if (value < -1 || value >= m_tabs.size()) throw Exception(QStringLiteral("Tab index out of bounds"));
    m_tabIndex = value;
    if (m_onClick) m_onClick(this);
    update();
}

void TTabsCtrl::SetSizeGrip(bool value)
{
    if (value == m_sizeGrip) return;
    m_sizeGrip = value;
    update();
}

void TTabsCtrl::SetTabVisible(int index, bool value)
{
    m_hidden[size_t(index)] = !value;
}

void TTabsCtrl::SetColor(TColor color)
{
    if (color == m_color) return;
    m_color = color;
    update();
}

int TTabsCtrl::TabWidth(int index) const
{
    // Measured bold whether selected or not, so that selecting a tab moves none.
    QFont bold = font();
    bold.setBold(true);
    return TabWidthFor(QFontMetrics(bold).horizontalAdvance(m_tabs[index]));
}

std::vector<int> TTabsCtrl::Widths() const
{
    std::vector<int> widths;
    for (int i = 0; i < m_tabs.size(); ++i) widths.push_back(TabWidth(i));
    return widths;
}

QRect TTabsCtrl::TabRect(int index) const
{
    return TabRectOf(Widths(), m_hidden, index, height());
}

int TTabsCtrl::TabAt(QPoint point) const
{
    return TabAtPoint(Widths(), m_hidden, point, width(), height());
}

bool TTabsCtrl::InGrip(QPoint point) const
{
    return m_sizeGrip && point.x() >= width() - height() && !window()->isMaximized();
}

void TTabsCtrl::MessageReceived(const void* sender, int code, int, NativeInt)
{
    if (sender == &Options() && code == msgOptionsChanged) update();
}

void TTabsCtrl::resizeEvent(QResizeEvent* event)
{
    TCustomCtrl::resizeEvent(event);
    update();
}

// ---- Mouse ----

void TTabsCtrl::MouseDown(TMouseButton button, TShiftState, int x, int y)
{
    if (button != mbLeft) return;
    const QPoint point(x, y);
    if (InGrip(point)) {
        // The window system runs the resize where it can; elsewhere the strip follows the
        // mouse until the release.
        QWindow* handle = window()->windowHandle();
        if (handle && handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge)) return;
        m_gripDragging = true;
        m_gripStart = QCursor::pos();
        if (const QMouseEvent* event = CurrentEvent<QMouseEvent>()) m_gripStart = event->globalPosition().toPoint();
        m_windowStart = window()->size();
        return;
    }
    const int tab = TabAt(point);
    if (tab >= 0) SetTabIndex(tab);
}

void TTabsCtrl::MouseMove(TShiftState, int x, int y)
{
    if (m_gripDragging) {
        QPoint now = QCursor::pos();
        if (const QMouseEvent* event = CurrentEvent<QMouseEvent>()) now = event->globalPosition().toPoint();
        const QPoint delta = now - m_gripStart;
        window()->resize(m_windowStart + QSize(delta.x(), delta.y()));
        return;
    }
    if (InGrip(QPoint(x, y)))
        setCursor(Qt::SizeFDiagCursor);
    else
        unsetCursor();
}

void TTabsCtrl::MouseUp(TMouseButton, TShiftState, int, int)
{
    m_gripDragging = false;
}

// ---- Painting ----

int TTabsCtrl::GripSize() const
{
    return ScrollBarExtent(this);
}

void TTabsCtrl::Paint()
{
    const QPaintEvent* event = CurrentEvent<QPaintEvent>();
    TCanvas canvas(this, event ? event->region() : QRegion());
    // The top row is the strip's top line, painted below.
    TRect clip = canvas.ClipRect();
    if (clip.Top == 0) clip.Top = 1;
    canvas.Brush().Color = m_color;
    canvas.FillRect(clip);

    // Right to left, so that each tab covers the left slant of the one after it.
    for (int i = int(m_tabs.size()) - 1; i >= 0; --i)
        if (i != m_tabIndex && TabVisible(i)) PaintTab(canvas, i, false);

    const int grip = GripSize();
    QLinearGradient topLine(0, 0, std::max(width() - grip, 1), 0);
    topLine.setColorAt(0, ColorToQColor(clBtnShadow));
    topLine.setColorAt(1, ColorToQColor(clBtnFace));
    canvas.Painter().fillRect(QRect(0, 0, width() - grip, 1), topLine);

    // The selected tab lies over its neighbours.
    if (m_tabIndex >= 0 && TabVisible(m_tabIndex)) PaintTab(canvas, m_tabIndex, true);

    canvas.Brush().Color = m_color;
    canvas.FillRect(TRect(width() - grip, 0, width(), height()));
    if (m_sizeGrip) PaintGrip(canvas, QRect(width() - grip, height() - grip, grip, grip));
}

void TTabsCtrl::PaintTab(TCanvas& canvas, int index, bool selected)
{
    QRect rect = TabRect(index);
    // The selected tab takes the lists' background, so that it joins the list above it.
    canvas.Brush().Color = selected ? Options().Flip().Exact().BkColor().Value() : m_color;
    const TTabPixels pixels = TabPixels(rect);
    for (const QRect& row : pixels.Fill) canvas.FillRect(TRect(row));
    for (const QPoint& p : pixels.LeftSlant) canvas.SetPixel(p.x(), p.y(), clBtnShadow);
    for (const QPoint& p : pixels.BottomAndRight) canvas.SetPixel(p.x(), p.y(), kBlack);

    rect.adjust(0, 1, 0, -1);
    TCanvasClipSaver clipSaver(canvas);
    canvas.IntersectClipRect(TRect(rect));
    TFont captionFont;
    captionFont.Font = font();
    captionFont.Font.setBold(selected);
    canvas.SetFont(captionFont);
    canvas.Brush().Style = bsClear;
    const QSize text = canvas.TextExtent(m_tabs[index]);
    canvas.TextOut(rect.left() + (rect.width() - text.width()) / 2,
                   rect.top() + (rect.height() - text.height() - 1) / 2, m_tabs[index]);
    canvas.Brush().Style = bsSolid;
}

void TTabsCtrl::PaintGrip(TCanvas& canvas, const QRect& square)
{
    if (ThemesEnabled()) {
        QStyleOptionSizeGrip option;
        option.initFrom(this);
        option.rect = square;
        option.corner = Qt::BottomRightCorner;
        style()->drawControl(QStyle::CE_SizeGrip, &option, &canvas.Painter(), this);
        return;
    }
    // The classic grip: three ridges across the corner, each a light line over two shadow lines.
    const int right = square.right();
    const int bottom = square.bottom();
    for (int ridge = 0; ridge < 3; ++ridge) {
        for (int line = 0; line < 3; ++line) {
            const int d = 4 * ridge + line + 1;
            if (d >= square.width()) break;
            canvas.Pen().Color = line == 0 ? clBtnHighlight : clBtnShadow;
            canvas.MoveTo(right, bottom - d);
            canvas.LineTo(right - d - 1, bottom + 1);
        }
    }
}
