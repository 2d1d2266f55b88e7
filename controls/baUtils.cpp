/*
 * Gives scrolling controls their frame, scroll bars, hints and flicker-free painting on top of
 * Qt's scroll area. A bar action is handed to the control's ScrollMessage, which can turn the
 * action into a position with ScrollCodeToPos and put the thumb there with SetScrollPos;
 * SetScrollBarRange must have set the limits before that. Painting is split: the control's own
 * paint event draws only the frame and the corner between the bars, while the viewport is painted
 * separately, if wanted through a TBufPainter that copies its image when it is destroyed. The
 * remaining routines find the owning window, measure a tree and draw a XOR frame.
 */
#include "baUtils.h"

#include "baThemes.h"

#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

#include <climits>
#include <cmath>

QString WrapHintText(const QString& text, int maxWidth)
{
    // A negative width counts like 0 and leaves the text unbroken.
    if (maxWidth <= 0) return text;
    const QList<TTextLine> lines =
        LayoutTextLines(QFontMetrics(QToolTip::font()), text, maxWidth, DT_WORDBREAK | DT_NOPREFIX);
    QStringList parts;
    for (const TTextLine& line : lines) parts.append(line.Text);
    return parts.join(u'\n');
}

// ---- TBorderedControl ----

TBorderedControl::TBorderedControl(QWidget* parent) : TControlBase<QAbstractScrollArea>(parent)
{
    viewport()->setBackgroundRole(QPalette::Window);
    // Both bars start hidden; SetScrollBarRange switches the policy once there is something to
    // scroll.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (Qt::Orientation bar : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar* scrollBar = ScrollBar(bar);
        // Qt emits actionTriggered when the slider position has already moved but the value has
        // not. With value 10 and a step of 1 the slider is at 11: if ScrollMessage sets nothing,
        // the line after it takes the slider back to 10; if it sets 12, the slider stays at 12.
        connect(scrollBar, &QAbstractSlider::actionTriggered, this, [this, bar, scrollBar](int action) {
            Guard([&] { ScrollMessage(bar, action); });
            // Qt applies the slider position after this: keep it where the control put the bar.
            scrollBar->setSliderPosition(scrollBar->value());
        });
    }
    UpdateFrame();
}

QScrollBar* TBorderedControl::ScrollBar(Qt::Orientation bar) const
{
    return bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
}

void TBorderedControl::SetScrollPos(Qt::Orientation bar, int pos)
{
    // QScrollBar clamps pos into its range, so the range has to be set first.
    ScrollBar(bar)->setValue(pos);
}

void TBorderedControl::SetBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle) return;
    m_borderStyle = value;
    UpdateFrame();
}

void TBorderedControl::UpdateFrame()
{
    // PaintFrame reads this stored result rather than asking again, so it must be worked out anew
    // whenever the border style or the widget style changes. bsTheme without themes falls through
    // to the sunken edge below.
    m_themedFrame = m_borderStyle == bsTheme && ThemesEnabled();
    if (m_borderStyle == bsNone) {
        setFrameStyle(QFrame::NoFrame);
    } else if (m_themedFrame) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2); // the two rings of the sunken edge
    }
    update();
}

void TBorderedControl::Invalidate()
{
    update();
    viewport()->update();
}

void TBorderedControl::PaintFrame()
{
    QPainter painter(this);
    if (m_themedFrame) {
        QStyleOptionFrame option;
        option.initFrom(this);
        option.rect = rect();
        option.lineWidth = frameWidth();
        option.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, this);
    } else {
        DrawEdge(painter, rect(), EDGE_SUNKEN, BF_RECT);
    }
    // The corner between two shown bars belongs to neither. The bars sit in containers of
    // Qt's, so their places are mapped to ours.
    const QScrollBar* h = horizontalScrollBar();
    const QScrollBar* v = verticalScrollBar();
    if (h->isVisible() && v->isVisible()) {
        // The corner takes its x from the vertical bar and its y from the horizontal one: bars at
        // x 183 and y 83, both 15 thick, give a 15 by 15 square at (183, 83).
        const QPoint corner(v->mapTo(this, QPoint()).x(), h->mapTo(this, QPoint()).y());
        painter.fillRect(QRect(corner, QSize(v->width(), h->height())), palette().window());
    }
}

bool TBorderedControl::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // Events of the viewport come through viewportEvent; this one is the frame's.
        if (m_borderStyle == bsNone) break;
        Guard([&] { PaintFrame(); });
        return true;
    case QEvent::ToolTip: {
        // The viewport passes its tool-tip events up, in our coordinates.
        auto* help = static_cast<QHelpEvent*>(event);
        // ShowHintAt expects viewport coordinates: with a frame of 2 pixels, (12, 12) in the
        // control becomes (10, 10).
        ShowHintAt(viewport()->mapFrom(this, help->pos()), help->globalPos());
        return true;
    }
    default: break;
    }
    return TControlBase<QAbstractScrollArea>::event(event);
}

void TBorderedControl::changeEvent(QEvent* event)
{
    TControlBase<QAbstractScrollArea>::changeEvent(event);
    if (event->type() == QEvent::StyleChange) UpdateFrame();
}

void TBorderedControl::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    // If MouseWheel fails before it returns, handled stays false and the turn goes on to the
    // scroll area as an unhandled one.
    Guard([&] { handled = MouseWheel(ShiftState(event->modifiers()), event->angleDelta(), event->position().toPoint()); });
    if (handled)
        event->accept();
    else
        TControlBase<QAbstractScrollArea>::wheelEvent(event);
}

// The key is set to 0 after the inherited KeyDown has seen it. An override that wants the arrows
// or page keys must therefore read key before it calls this one, or keep a copy.
void TBorderedControl::KeyDown(int& key, TShiftState shift)
{
    TControlBase<QAbstractScrollArea>::KeyDown(key, shift);
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: key = 0; break;
    default: break;
    }
}

void TBorderedControl::InvalidateRect(const TRect& rect)
{
    // Before the window exists there is nothing on screen to refresh; the first showing paints the
    // whole viewport.
    if (testAttribute(Qt::WA_WState_Created)) viewport()->update(rect.ToQRect());
}

void TBorderedControl::ShowHintAt(QPoint clientPos, QPoint globalPos)
{
    THintInfo info;
    info.CursorPos = clientPos;
    // The whole viewport is the starting value, so a control that has separate hints for its items
    // must narrow CursorRect in DoShowHint, or the hint stays while the pointer moves between
    // them.
    info.CursorRect = TRect(viewport()->rect());
    info.HintStr = toolTip();
    info.HintPos = globalPos;
    bool canShow = true;
    if (!Guard([&] { DoShowHint(canShow, info); })) canShow = false;
    // A refused, failed or empty hint also removes one that is still showing from an earlier
    // place.
    if (!canShow || info.HintStr.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(info.HintPos, WrapHintText(info.HintStr, info.HintMaxWidth), viewport(),
                       info.CursorRect.ToQRect());
}

void TBorderedControl::DoShowHint(bool& canShow, THintInfo& hintInfo)
{
    if (m_onShowHint) m_onShowHint(this, canShow, hintInfo);
}

// ---- TTransparencyControl ----

void SetClientOpaque(QAbstractScrollArea* control, bool opaque)
{
    QWidget* client = control->viewport();
    client->setAutoFillBackground(false);
    client->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    client->setAttribute(Qt::WA_NoSystemBackground, opaque);
    client->update();
}

TTransparencyControl::TTransparencyControl(QWidget* parent) : TBorderedControl(parent)
{
    // SetTransparent returns early for an unchanged value, so the attributes that go with the
    // initial false must be set here.
    SetClientOpaque(this, true);
}

void TTransparencyControl::SetTransparent(bool value)
{
    if (value == m_transparent) return;
    m_transparent = value;
    SetClientOpaque(this, !value);
}

void TTransparencyControl::resizeEvent(QResizeEvent* event)
{
    TBorderedControl::resizeEvent(event);
    // The parent's background under the control has changed.
    if (m_transparent) viewport()->update();
}

void TTransparencyControl::moveEvent(QMoveEvent* event)
{
    TBorderedControl::moveEvent(event);
    // A move alone needs a repaint too: another part of the parent's background now lies
    // underneath.
    if (m_transparent) viewport()->update();
}

// ---- TBufPainter ----

TBufPainter::TBufPainter(TCanvas& canvas, const TRect& rect)
    : m_target(canvas), m_rect(canvas.ClipRect().Intersected(rect))
{
    // With nothing to paint, a one-pixel image still gives Canvas() a valid device, so callers may
    // draw without checking. The rectangle is reset so that the destructor sees it empty and
    // copies nothing.
    if (m_rect.IsEmpty()) {
        m_rect = TRect();
        m_image = QImage(1, 1, QImage::Format_RGB32);
    } else {
        // The buffer holds the target's own pixels: as many as the rectangle covers on a
        // screen of that pixel ratio, rounded up where the ratio is fractional.
        const qreal ratio = std::max<qreal>(1, canvas.Painter().device()->devicePixelRatioF());
        // A width of 101 at a ratio of 1.25 is 126.25 pixels, so the image gets 127.
        m_image = QImage(int(std::ceil(m_rect.Width() * ratio)), int(std::ceil(m_rect.Height() * ratio)),
                         QImage::Format_RGB32);
        m_image.setDevicePixelRatio(ratio);
    }
    m_image.fill(Qt::black);
    // The buffer's pixel (0, 0) is the target's logical point (Left, Top).
    const QPoint origin = canvas.ViewportOrigin();
    // The shift takes back both the rectangle's corner and the origin set on the next line. With
    // origin (5, 7) and corner (10, 20) it is (-15, -27), so the logical point (10, 20) lands on
    // 10 + 5 - 15 = 0 and 20 + 7 - 27 = 0.
    m_canvas = std::make_unique<TCanvas>(&m_image, QRegion(), -(m_rect.TopLeft() + origin));
    m_canvas->SetViewportOrigin(origin);
    m_canvas->SetFont(canvas.Font());
}

TBufPainter::~TBufPainter()
{
    m_canvas.reset(); // finishes the painting of the buffer
    if (m_rect.IsEmpty()) return;
    QPainter& painter = m_target.Painter();
    const QPainter::CompositionMode old = painter.compositionMode();
    // Source mode replaces the target's pixels whatever mode was active, such as a XOR left from
    // earlier drawing; the old mode is put back afterwards.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Only the rectangle: the rounded-up buffer may reach a fraction of a pixel beyond it.
    const qreal ratio = m_image.devicePixelRatio();
    const QRectF target(m_rect.ToQRect());
    painter.drawImage(target, m_image, QRectF(QPointF(0, 0), target.size() * ratio));
    painter.setCompositionMode(old);
}

// ---- Free routines ----

QWidget* FindOwnerForm(const QObject* component)
{
    // The search begins at the parent, so a component that is itself a window is not its own
    // owner. Parents that are not widgets are stepped over.
    for (QObject* owner = component ? component->parent() : nullptr; owner; owner = owner->parent())
        if (owner->isWidgetType() && static_cast<QWidget*>(owner)->isWindow()) return static_cast<QWidget*>(owner);
    return nullptr;
}

void SetScrollBarRange(QAbstractScrollArea* wnd, int page, int min, int max, Qt::Orientation bar,
                       bool disableNoScroll)
{
    QScrollBar* scrollBar = bar == Qt::Horizontal ? wnd->horizontalScrollBar() : wnd->verticalScrollBar();
    // For 0..99 and a page of 10 the last position is 99 - 9 = 90; a page of 100 gives 0, which
    // leaves nothing to scroll. The 64-bit type keeps the subtraction from overflowing near the
    // ends of int.
    const qint64 last = qint64(max) - std::max(page - 1, 0);
    const bool scrolls = last > min;
    scrollBar->setPageStep(std::max(page, 0));
    // A page larger than the content would put last below min; the range then shrinks to the
    // single position min.
    scrollBar->setRange(min, int(std::max<qint64>(min, last)));
    scrollBar->setEnabled(scrolls);
    const Qt::ScrollBarPolicy policy =
        scrolls || disableNoScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (bar == Qt::Horizontal) {
        // Set only on a change, because setting a policy makes a visible scroll area lay out its
        // viewport and bars again.
        if (wnd->horizontalScrollBarPolicy() != policy) wnd->setHorizontalScrollBarPolicy(policy);
    } else if (wnd->verticalScrollBarPolicy() != policy) {
        wnd->setVerticalScrollBarPolicy(policy);
    }
}

int ScrollCodeToPos(const QAbstractScrollArea* wnd, int code, Qt::Orientation bar, int pos,
                    int lineStep, int pageStep)
{
    // Worked out in 64 bits and clamped at the end, so a step from a position near INT_MAX stops
    // there instead of wrapping round to a negative one.
    qint64 result = pos;
    switch (code) {
    case QAbstractSlider::SliderSingleStepSub: result = qint64(pos) - lineStep; break;
    case QAbstractSlider::SliderSingleStepAdd: result = qint64(pos) + lineStep; break;
    case QAbstractSlider::SliderPageStepSub: result = qint64(pos) - pageStep; break;
    case QAbstractSlider::SliderPageStepAdd: result = qint64(pos) + pageStep; break;
    case QAbstractSlider::SliderMove:
        // The slider position, not the value: while the action is being handled the value is still
        // the old one.
        result = (bar == Qt::Horizontal ? wnd->horizontalScrollBar() : wnd->verticalScrollBar())->sliderPosition();
        break;
    case QAbstractSlider::SliderToMinimum: result = 0; break;
    case QAbstractSlider::SliderToMaximum: result = INT_MAX; break;
    default: break;
    }
    return int(std::clamp<qint64>(result, INT_MIN, INT_MAX));
}

void DrawXorFrame(const QWidget* control, TCanvas& canvas)
{
    QRect client = control->rect();
    // Only the size comes from the viewport and the corner stays (0, 0), so for a scroll area the
    // canvas has to be the viewport's. Erasing the frame by a second call needs the same size as
    // the first.
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(control)) client.setSize(area->viewport()->size());
    canvas.Pen().Style = psDot;
    canvas.Pen().Mode = pmXor;
    canvas.Pen().Color = 0xFFD8CE;
    canvas.Brush().Style = bsClear;
    canvas.Rectangle(TRect(client));
}

int TreeWidthForTexts(QTreeView* tree)
{
    // Room for the vertical bar whenever it may show: the tree's height may still change.
    const bool mayScroll = tree->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    const int bar = mayScroll ? tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree) : 0;
    // QTreeView's override, with the rows' indentation, is only reachable through the base.
    const QAbstractItemView* view = tree;
    // A row hint of 120, a frame of 1 and a bar of 17 give 120 + 2 + 17 = 139.
    return view->sizeHintForColumn(0) + 2 * tree->frameWidth() + bar;
}
