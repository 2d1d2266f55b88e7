/*
 * Draws lines, shapes, images and text through a QPainter, with control over each pixel of a line.
 * The device origin, the viewport origin and m_clip together decide where drawing lands, and
 * ApplyTransformAndClip must run after a change to one of them to pass it to the painter. Lines
 * are first collected as pixels by LinePixels and then painted by StrokePixels. Text is split and
 * measured by LayoutTextLines, then painted line by line by DrawTextLine, while TextOut also moves
 * the pen position that LineTo starts from.
 */
#include "baCanvas.h"

#include "baThemes.h"
#include "cuSystemColors.h"

#include <QFontMetrics>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Half the int range is used so that the distance between two clamped values still fits: from
// INT_MIN / 2 to INT_MAX / 2 is exactly INT_MAX.
int ClampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, INT_MIN / 2, INT_MAX / 2));
}

// A classic dotted pen: three pixels on, three off.
constexpr int kDotRun = 3;

QImage PatternImage(TPattern8 pattern, TColor setColor, TColor unsetColor, bool unsetClear)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    const QRgb set = ColorToQColor(setColor).rgb();
    // A value of 0 has zero alpha, so clear pixels let the background show; rgb() gives opaque
    // colours.
    const QRgb unset = unsetClear ? 0 : ColorToQColor(unsetColor).rgb();
    // The highest bit is the top left pixel and rows follow from top to bottom: x 1, y 2 reads bit
    // 63 - 17 = 46.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, (pattern >> (63 - (8 * y + x))) & 1 ? set : unset);
    return image;
}

// Removes the '&' prefixes: "&&" stays as '&', another '&' marks the next character.
QString StripPrefix(const QString& text, int& underline)
{
    underline = -1;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&File" gives "File" with underline 0, and "A&&B" gives "A&B" with no underline. A
        // single '&' at the very end has no character to mark and is kept. With several marks the
        // last one wins.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&') underline = int(result.size());
        }
        result += text[i];
    }
    return result;
}

int TabWidth(const QFontMetrics& metrics)
{
    // At least 1, because callers divide by it.
    return std::max(1, 8 * metrics.averageCharWidth());
}

// Width of one line, tabs expanded to their stops when asked.
int LineWidth(const QFontMetrics& metrics, QStringView line, bool expandTabs)
{
    // Without tabs the whole line is measured in one call.
    if (!expandTabs || !line.contains(u'\t')) return metrics.horizontalAdvance(line.toString());
    const int tab = TabWidth(metrics);
    int x = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype stop = line.indexOf(u'\t', start);
        x += metrics.horizontalAdvance(line.mid(start, stop < 0 ? -1 : stop - start).toString());
        if (stop < 0) return x;
        // Moves to the next stop beyond x, even when x is already on one: with tab 40, 35 becomes
        // 40 and 40 becomes 80.
        x = (x / tab + 1) * tab;
        start = stop + 1;
    }
}

// Breaks one paragraph into lines no wider than width: between words where it can, inside a
// word that is wider than the whole line.
void BreakParagraph(const QFontMetrics& metrics, const QString& paragraph, qsizetype offset,
                    qint64 width, bool expandTabs, QList<std::pair<qsizetype, QString>>& lines)
{
    const qsizetype length = paragraph.size();
    qsizetype start = 0;
    while (start < length) {
        qsizetype fit = start; // the longest piece from start that fits ends here
        // Each try measures the whole piece from start, not a sum of characters, so tabs are
        // counted from the line's own beginning.
        while (fit < length
               && LineWidth(metrics, QStringView(paragraph).mid(start, fit + 1 - start), expandTabs) <= width)
            ++fit;
        qsizetype stop = length;
        if (fit < length) {
            // The search includes the character at fit, the first that no longer fits: when "ab"
            // just fills the width of "ab cd", the space at 2 is found and "ab" stays whole.
            const qsizetype space = paragraph.lastIndexOf(u' ', fit);
            // A space at start itself does not count, as it would give an empty step. The other
            // branch takes at least one character even when none fits, so the loop always moves
            // on.
            if (space > start)
                stop = space;
            else
                stop = std::max(fit, start + 1); // one word wider than the line
        }
        QString line = paragraph.mid(start, stop - start);
        // Spaces before a break are dropped so that they don't count in the line's width; those at
        // the paragraph's end stay.
        if (stop < length)
            while (line.endsWith(u' ')) line.chop(1);
        // The offset tells the caller where the line lies in the full text, which it needs to
        // place the underline.
        lines.append({offset + start, line});
        // The spaces at the break are skipped so that the next line starts with a word.
        start = stop;
        while (stop < length && start < length && paragraph[start] == u' ') ++start;
    }
}

} // namespace

// ---- TRect ----

TRect TRect::Intersected(const TRect& other) const
{
    const TRect r(std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
                  std::min(Bottom, other.Bottom));
    // Every empty result becomes the default rectangle, so callers never see crossed edges.
    return r.IsEmpty() ? TRect() : r;
}

QPoint TRect::TopLeft() const
{
    return QPoint(ClampToInt(Left), ClampToInt(Top));
}

QRect TRect::ToQRect() const
{
    if (IsEmpty()) return QRect();
    const int left = ClampToInt(Left);
    const int top = ClampToInt(Top);
    // Right and Bottom lie just outside the rectangle, while QRect's corner points are inside it:
    // Left 2 and Right 5 cover pixels 2 to 4.
    return QRect(QPoint(left, top), QPoint(ClampToInt(Right) - 1, ClampToInt(Bottom) - 1));
}

// ---- Brush and font ----

void TBrush::SetPattern(TPattern8 pattern, TColor setColor, TColor unsetColor, bool unsetClear)
{
    Style = bsPattern;
    Pattern = pattern;
    // Color doubles as the colour of the set bits, so changing it later recolours the pattern too.
    Color = setColor;
    PatternBack = unsetColor;
    PatternBackClear = unsetClear;
}

TFontStyles TFont::Style() const
{
    TFontStyles style;
    if (Font.bold()) style |= fsBold;
    if (Font.italic()) style |= fsItalic;
    if (Font.underline()) style |= fsUnderline;
    if (Font.strikeOut()) style |= fsStrikeOut;
    return style;
}

void TFont::SetStyle(TFontStyles style)
{
    Font.setBold(style & fsBold);
    Font.setItalic(style & fsItalic);
    Font.setUnderline(style & fsUnderline);
    Font.setStrikeOut(style & fsStrikeOut);
}

TColor TFont::SystemTextColor()
{
    return clWindowText;
}

QSize LogicalSize(const QPaintDevice& device)
{
    // An image or pixmap reports its width and height in device pixels, so for these the size
    // divided by the pixel ratio is taken: 201 pixels at ratio 2 are 100.5, rounded up to 101.
    QSizeF size(device.width(), device.height());
    if (device.devType() == QInternal::Image)
        size = static_cast<const QImage&>(device).deviceIndependentSize();
    else if (device.devType() == QInternal::Pixmap)
        size = static_cast<const QPixmap&>(device).deviceIndependentSize();
    // A hair of rounding error must not add a whole pixel.
    constexpr qreal kSlack = 1e-6;
    return QSize(int(std::ceil(size.width() - kSlack)), int(std::ceil(size.height() - kSlack)));
}

// ---- TCanvas: set-up ----

TCanvas::TCanvas(QPaintDevice* device, const QRegion& clip, QPoint deviceOrigin)
    : m_ownPainter(std::make_unique<QPainter>(device)), m_painter(m_ownPainter.get()),
      m_deviceOrigin(deviceOrigin)
{
    // The clip arrives in device coordinates and is kept relative to the device origin. An empty
    // region here means no clip at all.
    if (!clip.isEmpty()) m_clip = clip.translated(-deviceOrigin);
    if (device->devType() == QInternal::Widget) m_font.Font = static_cast<QWidget*>(device)->font();
    ApplyTransformAndClip();
}

TCanvas::TCanvas(QPainter& painter) : m_painter(&painter), m_borrowed(true)
{
    // Paired with restore in the destructor, so the caller's painter gets its state back.
    painter.save();
    const QTransform transform = painter.transform();
    // Only the translation is taken over, rounded to whole pixels. The clip region read below is
    // already relative to that origin.
    m_deviceOrigin = QPoint(qRound(transform.dx()), qRound(transform.dy()));
    if (painter.hasClipping()) m_clip = painter.clipRegion();
    ApplyTransformAndClip();
}

TCanvas::~TCanvas()
{
    if (m_borrowed) m_painter->restore();
}

void TCanvas::ApplyTransformAndClip()
{
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    // The transform goes first because the painter reads the clip in the coordinates in force when
    // it is set. m_clip is relative to the device origin, so the viewport origin is taken off it.
    m_painter->setTransform(QTransform::fromTranslate(Shift().x(), Shift().y()));
    if (m_clip)
        m_painter->setClipRegion(m_clip->translated(-m_viewportOrigin));
    else
        m_painter->setClipping(false);
    // Patterns start at the control's origin, wherever the logical origin is.
    m_painter->setBrushOrigin(-m_viewportOrigin);
}

void TCanvas::SetViewportOrigin(QPoint origin)
{
    // m_clip is not moved: the clip stays in place on the device while the logical coordinates
    // shift under it.
    m_viewportOrigin = origin;
    ApplyTransformAndClip();
}

QSize TCanvas::DeviceSize() const
{
    return LogicalSize(*m_painter->device());
}

TRect TCanvas::ClipRect() const
{
    // The device's area seen from the device origin: with an origin of x 10 and a width of 100, it
    // runs from -10 to 89. The result is moved to logical coordinates at the end.
    QRegion visible(QRect(-m_deviceOrigin, DeviceSize()));
    if (m_clip) visible &= *m_clip;
    return TRect(visible.boundingRect()).Translated(-m_viewportOrigin.x(), -m_viewportOrigin.y());
}

void TCanvas::SetClipRegion(const std::optional<QRegion>& region)
{
    // The region is relative to the device origin, not to the viewport origin; no value turns
    // clipping off.
    m_clip = region;
    ApplyTransformAndClip();
}

void TCanvas::IntersectClipRect(const TRect& rect)
{
    // The rectangle comes in logical coordinates and is moved to those of m_clip before the two
    // are combined.
    const QRegion region(rect.Translated(m_viewportOrigin.x(), m_viewportOrigin.y()).ToQRect());
    // An empty rectangle leaves an empty region in m_clip, which is not the same as having no
    // clip.
    m_clip = m_clip ? *m_clip & region : region;
    ApplyTransformAndClip();
}

QBrush TCanvas::MakeBrush() const
{
    // Styles other than bsPattern give a solid brush, so methods that honour bsClear test for it
    // before they call this.
    if (m_brush.Style == bsPattern)
        return QBrush(PatternImage(m_brush.Pattern, m_brush.Color, m_brush.PatternBack, m_brush.PatternBackClear));
    return QBrush(ColorToQColor(m_brush.Color));
}

// ---- TCanvas: lines and shapes ----

template <typename Action>
void TCanvas::WithPenMode(Action action)
{
    // The old mode is put back afterwards so that later fills and text are not combined with the
    // background. Under pmXor a pixel painted twice returns to its old colour, so shapes should
    // list each pixel once.
    const QPainter::CompositionMode old = m_painter->compositionMode();
    if (m_pen.Mode == pmXor)
        m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    else if (m_pen.Mode == pmNot)
        m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    action();
    m_painter->setCompositionMode(old);
}

void TCanvas::FillPixels(const QRect& rect, const QColor& color)
{
    if (!rect.isEmpty()) m_painter->fillRect(rect, color);
}

// Appends the pixels from from up to, but not including, to, so joined segments don't repeat their
// shared point. From (0,0) to (3,1) gives (0,0), (1,0) and (2,1); equal points give none.
void TCanvas::LinePixels(QPoint from, QPoint to, QPolygon& pixels) const
{
    const int dx = std::abs(to.x() - from.x());
    const int dy = std::abs(to.y() - from.y());
    const int sx = from.x() < to.x() ? 1 : -1;
    const int sy = from.y() < to.y() ? 1 : -1;
    const int steps = std::max(dx, dy);
    // The error starts at half the longer side, which centres the steps of a slanted line.
    int error = (dx > dy ? dx : -dy) / 2;
    QPoint p = from;
    for (int i = 0; i < steps; ++i) {
        // Dots count from the start of each segment: steps 0 to 2 are painted and 3 to 5 left out.
        // Skipped pixels still advance the line.
        if (m_pen.Style != psDot || (i / kDotRun) % 2 == 0) pixels.append(p);
        // Both tests need the error as it was before this step, since the first one changes it.
        const int e = error;
        if (e > -dx) {
            error -= dy;
            p.rx() += sx;
        }
        if (e < dy) {
            error += dx;
            p.ry() += sy;
        }
    }
}

void TCanvas::StrokePixels(const QPolygon& pixels)
{
    if (m_pen.Style == psClear || pixels.isEmpty()) return;
    const QColor color = ColorToQColor(m_pen.Color);
    WithPenMode([&] {
        if (m_pen.Width <= 1) {
            // Neighbouring pixels of a row or a column go out as one rectangle, so that long
            // horizontal and vertical lines cost one fill.
            QRect run(pixels.first(), QSize(1, 1));
            for (qsizetype i = 1; i < pixels.size(); ++i) {
                // A single pixel can grow along either axis; once longer, it grows only along its
                // own. Both ends are tested because lines may also run left or up.
                const QPoint& p = pixels[i];
                const bool extendsRow = run.height() == 1 && p.y() == run.top()
                    && (p.x() == run.right() + 1 || p.x() == run.left() - 1);
                const bool extendsColumn = run.width() == 1 && p.x() == run.left()
                    && (p.y() == run.bottom() + 1 || p.y() == run.top() - 1);
                if (extendsRow || extendsColumn) {
                    run = run.united(QRect(p, QSize(1, 1)));
                    continue;
                }
                // A diagonal step or a gap between dots ends the run.
                m_painter->fillRect(run, color);
                run = QRect(p, QSize(1, 1));
            }
            m_painter->fillRect(run, color);
            return;
        }
        // A wide pen puts a square on each pixel: width 3 covers x - 1 to x + 1, and width 2
        // covers x and x + 1.
        const int w = m_pen.Width;
        for (const QPoint& p : pixels)
            m_painter->fillRect(QRect(p.x() - (w - 1) / 2, p.y() - (w - 1) / 2, w, w), color);
    });
}

QPoint TCanvas::PenPos() const
{
    // TextOut leaves the width of its text unmeasured until someone asks for the position. It is
    // added once, with the font the text was drawn in, as m_font may have changed since.
    if (m_textAfterPen) {
        m_penPos.rx() += QFontMetrics(m_textAfterPen->Font).horizontalAdvance(m_textAfterPen->Text);
        m_textAfterPen.reset();
    }
    return m_penPos;
}

void TCanvas::LineTo(int x, int y)
{
    QPolygon pixels;
    // PenPos also settles a pending text width, so it can't be added to the position set below.
    // The pixel at x, y is not painted; a following LineTo starts with it.
    LinePixels(PenPos(), QPoint(x, y), pixels);
    StrokePixels(pixels);
    m_penPos = QPoint(x, y);
}

void TCanvas::Polyline(const QPolygon& points)
{
    if (points.isEmpty()) return;
    QPolygon pixels;
    // All segments go into one list and are painted together. The last point is left out, a single
    // point paints nothing, and the pen position doesn't change.
    for (qsizetype i = 1; i < points.size(); ++i) LinePixels(points[i - 1], points[i], pixels);
    StrokePixels(pixels);
}

void TCanvas::Polygon(const QPolygon& points)
{
    if (points.size() < 2) return;
    // The inside is filled first so that the outline lies over its edge.
    if (m_brush.Style != bsClear) {
        m_painter->setPen(Qt::NoPen);
        m_painter->setBrush(MakeBrush());
        m_painter->drawPolygon(points, Qt::OddEvenFill);
        m_painter->setBrush(Qt::NoBrush);
    }
    // Returning to the first point adds the closing side and makes up for the last point that
    // Polyline leaves out.
    QPolygon closed = points;
    closed.append(points.first());
    Polyline(closed);
}

void TCanvas::Rectangle(const TRect& rect)
{
    if (rect.IsEmpty()) return;
    const bool outline = m_pen.Style != psClear;
    // With an outline the fill keeps one pixel away from each edge, so the two never mix in pmXor
    // or pmNot. For edges 0 and 10 the fill covers 1 to 8 and the outline lies on 0 and 9.
    FillRect(outline ? rect.Inflated(-1, -1) : rect);
    if (!outline) return;
    const int l = ClampToInt(rect.Left), t = ClampToInt(rect.Top);
    const int r = ClampToInt(rect.Right) - 1, b = ClampToInt(rect.Bottom) - 1;
    QPolygon pixels;
    if (r == l || b == t) {
        // One pixel thin: a single line, its last pixel included, each pixel once.
        LinePixels({l, t}, {r, b}, pixels);
        pixels.append({r, b});
    } else {
        // Each side stops short of the corner where the next one begins, so all four corners are
        // painted exactly once.
        LinePixels({l, t}, {r, t}, pixels);
        LinePixels({r, t}, {r, b}, pixels);
        LinePixels({r, b}, {l, b}, pixels);
        LinePixels({l, b}, {l, t}, pixels);
    }
    StrokePixels(pixels);
}

void TCanvas::RoundRect(const TRect& rect, int ellipseWidth, int ellipseHeight)
{
    if (rect.IsEmpty()) return;
    // A pen of width 0 is always one pixel wide, so m_pen's width and dots have no effect on this
    // shape.
    const QRect r = rect.ToQRect();
    if (m_pen.Style == psClear)
        m_painter->setPen(Qt::NoPen);
    else
        m_painter->setPen(QPen(ColorToQColor(m_pen.Color), 0));
    m_painter->setBrush(m_brush.Style == bsClear ? QBrush() : MakeBrush());
    WithPenMode([&] {
        // The outline reaches one pixel beyond the path's right and bottom, hence the smaller
        // rectangle. The ellipse sizes are diameters and the painter wants radii.
        m_painter->drawRoundedRect(QRectF(r).adjusted(0, 0, -1, -1), ellipseWidth / 2.0,
                                   ellipseHeight / 2.0);
    });
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(Qt::NoBrush);
}

void TCanvas::FillRect(const TRect& rect)
{
    if (rect.IsEmpty() || m_brush.Style == bsClear) return;
    m_painter->fillRect(rect.ToQRect(), MakeBrush());
}

void TCanvas::FillRegion(const QRegion& logicalRegion)
{
    if (m_brush.Style == bsClear) return;
    // Made once for all rectangles, since a pattern brush builds an image.
    const QBrush brush = MakeBrush();
    for (const QRect& r : logicalRegion) m_painter->fillRect(r, brush);
}

void TCanvas::FrameRect(const TRect& rect)
{
    if (rect.IsEmpty()) return;
    const QRect r = rect.ToQRect();
    // The frame is one pixel wide and painted with the brush; the pen plays no part.
    const QBrush brush = MakeBrush();
    m_painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), brush);
    m_painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), brush);
    m_painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), brush);
    m_painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), brush);
}

void TCanvas::DrawFocusRect(const TRect& rect)
{
    if (rect.IsEmpty()) return;
    const QRect r = rect.ToQRect();
    const QPainter::CompositionMode old = m_painter->compositionMode();
    // White combined by exclusive or inverts the colour below, so drawing the same rectangle a
    // second time removes it.
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Every pixel whose x + y is even, each once (corners are shared by two sides).
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0) m_painter->fillRect(QRect(x, y, 1, 1), QColor(Qt::white));
    };
    // The rows include the corners, so the columns below run only between them. The inner tests
    // keep a rectangle one pixel high or wide from being painted twice, which would undo its dots.
    for (int x = r.left(); x <= r.right(); ++x) {
        dot(x, r.top());
        if (r.bottom() != r.top()) dot(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        dot(r.left(), y);
        if (r.right() != r.left()) dot(r.right(), y);
    }
    m_painter->setCompositionMode(old);
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    FillPixels(QRect(x, y, 1, 1), ColorToQColor(color));
}

void TCanvas::InvertRect(const TRect& rect)
{
    if (rect.IsEmpty()) return;
    const QPainter::CompositionMode old = m_painter->compositionMode();
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    // This mode inverts what is already there and ignores the colour given. A second call on the
    // same rectangle restores it.
    m_painter->fillRect(rect.ToQRect(), Qt::black);
    m_painter->setCompositionMode(old);
}

void TCanvas::DrawEdge(TRect& rect, unsigned edge, unsigned flags)
{
    ::DrawEdge(*m_painter, rect.ToQRect(), edge, flags & ~BF_ADJUST);
    // The drawing call gets a temporary rectangle and no BF_ADJUST, so the caller's rectangle is
    // shrunk here.
    if (!(flags & BF_ADJUST)) return;
    // An outer and an inner part take one pixel each: EDGE_RAISED has both, so with all sides set,
    // edges 0 and 20 become 2 and 18. Sides not drawn keep their place.
    const int rings = ((edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) ? 1 : 0)
        + ((edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) ? 1 : 0);
    if (flags & BF_LEFT) rect.Left += rings;
    if (flags & BF_TOP) rect.Top += rings;
    if (flags & BF_RIGHT) rect.Right -= rings;
    if (flags & BF_BOTTOM) rect.Bottom -= rings;
}

void TCanvas::DrawButtonFrame(TRect& rect, bool pushed)
{
    // On return rect is the room left inside the frame.
    DrawEdge(rect, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST);
}

void TCanvas::GradientFill(const TRect& rect, TColor from, TColor to, bool horizontal)
{
    if (rect.IsEmpty()) return;
    const QRect r = rect.ToQRect();
    const QColor a = ColorToQColor(from);
    const QColor b = ColorToQColor(to);
    const int steps = horizontal ? r.width() : r.height();
    // Dividing by steps - 1 makes the first and last strips exactly from and to: 0 to 100 in five
    // steps gives 0, 25, 50, 75, 100. A single strip would divide by zero without the max and
    // takes from.
    auto mix = [&](int ca, int cb, int i) { return ca + (cb - ca) * i / std::max(1, steps - 1); };
    for (int i = 0; i < steps; ++i) {
        const QColor c(mix(a.red(), b.red(), i), mix(a.green(), b.green(), i), mix(a.blue(), b.blue(), i));
        FillPixels(horizontal ? QRect(r.left() + i, r.top(), 1, r.height())
                              : QRect(r.left(), r.top() + i, r.width(), 1),
                   c);
    }
}

// ---- TCanvas: images ----

void TCanvas::Draw(int x, int y, const QImage& image)
{
    m_painter->drawImage(QPoint(x, y), image);
}

void TCanvas::StretchDraw(const TRect& rect, const QImage& image, const QRect& source)
{
    if (rect.IsEmpty() || source.isEmpty()) return;
    // Smoothing is off, so enlarged pixels keep hard edges.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->drawImage(QRectF(rect.ToQRect()), image, QRectF(source));
}

// ---- TCanvas: text ----

int TCanvas::TextWidth(const QString& text) const
{
    return QFontMetrics(m_font.Font).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString& text) const
{
    // The height of one line in the current font; text has no influence, not even when it is empty
    // or has line breaks.
    return QFontMetrics(m_font.Font).height();
}

QSize TCanvas::TextExtent(const QString& text) const
{
    return QSize(TextWidth(text), TextHeight(text));
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    // The width comes back only when a background had to be filled. Otherwise the text and its
    // font are kept for PenPos to measure if needed. Either way an earlier pending text is
    // dropped, because the position is set anew.
    const std::optional<int> width = DrawTextLine(x, y, text, -1, false, DirectionFor(text));
    m_penPos = QPoint(x + width.value_or(0), y); // where following text would go
    if (width)
        m_textAfterPen.reset();
    else
        m_textAfterPen = TTextAfterPen{text, m_font.Font};
}

Qt::LayoutDirection TextDirectionOf(const QString& text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

Qt::LayoutDirection TCanvas::DirectionFor(const QString& text) const
{
    // A direction set on the canvas wins; otherwise the text decides for itself.
    return m_textDirection == Qt::LayoutDirectionAuto ? TextDirectionOf(text) : m_textDirection;
}

std::optional<int> TCanvas::DrawTextLine(int x, int y, const QString& line, int underline, bool expandTabs,
                                         Qt::LayoutDirection direction)
{
    const QFontMetrics metrics(m_font.Font);
    std::optional<int> width;
    if (m_brush.Style != bsClear) {
        // The background needs the width before the text is painted; with a clear brush measuring
        // is skipped and the result stays empty.
        width = LineWidth(metrics, line, expandTabs);
        m_painter->fillRect(QRect(x, y, *width, metrics.height()), MakeBrush());
    }
    m_painter->setPen(ColorToQColor(m_font.Color));
    m_painter->setFont(m_font.Font);
    // A painter takes the widget's layout direction as the text's: in a right-to-left window
    // "A++" would come out as "++A". The text's own direction orders its characters.
    const Qt::LayoutDirection oldDirection = m_painter->layoutDirection();
    m_painter->setLayoutDirection(direction);
    // The painter places text by its baseline, while y is the top of the line.
    const int baseline = y + metrics.ascent();
    const int tab = expandTabs ? TabWidth(metrics) : 0;
    int pos = 0;
    // Pieces between tabs; the underlined character is a piece of its own. A piece is
    // measured only when another one follows it.
    qsizetype start = 0;
    while (start < line.size()) {
        qsizetype stop = expandTabs ? line.indexOf(u'\t', start) : -1;
        if (stop < 0) stop = line.size();
        // "Save" with underline 2 is cut into "Sa", "v" and "e": first the piece stops before the
        // marked character, then it holds just that one.
        if (underline >= start && underline < stop) stop = underline == start ? start + 1 : underline;
        const QString piece = line.mid(start, stop - start);
        if (start == underline) {
            QFont font = m_font.Font;
            font.setUnderline(true);
            m_painter->setFont(font);
            m_painter->drawText(QPoint(x + pos, baseline), piece);
            m_painter->setFont(m_font.Font);
        } else {
            m_painter->drawText(QPoint(x + pos, baseline), piece);
        }
        start = stop;
        if (start >= line.size()) break;
        pos += metrics.horizontalAdvance(piece);
        // The tab is never painted, only moves pos to the next stop. A second tab in a row gives
        // an empty piece and moves one stop further.
        if (expandTabs && line[start] == u'\t') {
            pos = (pos / tab + 1) * tab;
            ++start;
        }
    }
    m_painter->setPen(Qt::NoPen);
    m_painter->setLayoutDirection(oldDirection);
    return width;
}

int TCanvas::DrawText(const QString& text, TRect& rect, unsigned flags)
{
    const QFontMetrics metrics(m_font.Font);
    const QList<TTextLine> lines = LayoutTextLines(metrics, text, rect.Width(), flags);
    const int lineHeight = metrics.height();
    const int height = int(lines.size()) * lineHeight;
    // Only measures: nothing is painted, and rect shrinks or grows to the text. Its width on entry
    // still decides where words wrap.
    if (flags & DT_CALCRECT) {
        int widest = 0;
        for (const TTextLine& line : lines) widest = std::max(widest, line.Width);
        rect.Right = rect.Left + widest;
        rect.Bottom = rect.Top + height;
        return height;
    }
    // Declared outside the block so that it lives until the method returns, after the last line is
    // painted.
    std::optional<TCanvasClipSaver> clipSaver;
    if (!(flags & DT_NOCLIP)) {
        clipSaver.emplace(*this);
        IntersectClipRect(rect);
    }
    // One direction for the whole text, so its lines don't differ among themselves.
    const Qt::LayoutDirection direction = DirectionFor(text);
    qint64 y = rect.Top;
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            y = rect.Top + (rect.Height() - lineHeight) / 2;
        else if (flags & DT_BOTTOM)
            y = rect.Bottom - lineHeight;
    }
    for (const TTextLine& line : lines) {
        // Leaves out a last line that would be cut off, but always paints the first. With a height
        // of 40 and lines of 16, those at 0 and 16 are painted and the one at 32 is not.
        if ((flags & DT_EDITCONTROL) && y + lineHeight > rect.Bottom && y > rect.Top) break;
        qint64 x = rect.Left;
        if (flags & DT_CENTER)
            x = rect.Left + (rect.Width() - line.Width) / 2;
        else if (flags & DT_RIGHT)
            x = rect.Right - line.Width;
        DrawTextLine(ClampToInt(x), ClampToInt(y), line.Text, line.Underline, flags & DT_EXPANDTABS, direction);
        y += lineHeight;
    }
    // Counts all lines, including those the loop left out.
    return height;
}

QList<TTextLine> LayoutTextLines(const QFontMetrics& metrics, const QString& text, qint64 width,
                                 unsigned flags)
{
    int underline = -1;
    // The underline is an index into the text without prefixes, so each piece carries its offset
    // in that same text.
    QString shown = (flags & DT_NOPREFIX) ? text : StripPrefix(text, underline);
    const bool expandTabs = flags & DT_EXPANDTABS;
    QList<std::pair<qsizetype, QString>> pieces; // each line with its offset in shown
    if (flags & DT_SINGLELINE) {
        pieces.append({0, shown});
    } else {
        qsizetype start = 0;
        // Breaks separate lines rather than end them: "a\r\nb\n" gives "a", "b" and an empty line,
        // and empty text gives one empty line.
        for (;;) {
            qsizetype stop = start;
            while (stop < shown.size() && shown[stop] != u'\r' && shown[stop] != u'\n') ++stop;
            const QString paragraph = shown.mid(start, stop - start);
            // An empty paragraph must take the other branch, since BreakParagraph would add no
            // line for it and a blank line would vanish.
            if ((flags & DT_WORDBREAK) && !paragraph.isEmpty())
                BreakParagraph(metrics, paragraph, start, std::max<qint64>(width, 1), expandTabs, pieces);
            else
                pieces.append({start, paragraph});
            if (stop >= shown.size()) break;
            // A carriage return followed by a line feed counts as one break; either alone is a
            // break as well.
            start = stop + ((shown[stop] == u'\r' && stop + 1 < shown.size() && shown[stop + 1] == u'\n') ? 2 : 1);
        }
    }
    QList<TTextLine> lines;
    lines.reserve(pieces.size());
    for (auto& [offset, piece] : pieces) {
        TTextLine line;
        line.Text = (flags & DT_SINGLELINE) ? QString(piece).remove(u'\r').remove(u'\n') : piece;
        // With the underline at 7, a piece at offset 5 gets 2. A mark on a space dropped at a
        // break belongs to no line, and -1 matches none.
        if (underline >= offset && underline < offset + line.Text.size()) line.Underline = int(underline - offset);
        line.Width = LineWidth(metrics, line.Text, expandTabs);
        // Applies to each line by itself, including those already wrapped.
        if ((flags & DT_END_ELLIPSIS) && line.Width > width && width >= 0) {
            line.Text = metrics.elidedText(line.Text, Qt::ElideRight, int(std::min<qint64>(width, INT_MAX)));
            // The last character is now the ellipsis, so a mark on it or beyond would underline
            // the wrong thing.
            if (line.Underline >= line.Text.size() - 1) line.Underline = -1;
            // Measured again because centring and right alignment use the width of the shortened
            // text.
            line.Width = LineWidth(metrics, line.Text, expandTabs);
        }
        lines.append(line);
    }
    return lines;
}
