#pragma once

#include "cuColors.h"

#include <QFlags>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

// ============================================================================================
// TCanvas: the drawing surface every control and view of ours paints on.
//
// It keeps a pen, a brush and a font, and draws with the pixel rules of the classic desktop
// drawing interface that the controls' algorithms are written against, on top of QPainter:
//
// - Rectangles (TRect) are half-open: (L, T, R, B) covers x in [L, R) and y in [T, B). They
//   hold 64-bit values, so that "endless" layout rectangles such as (0, 0, 2147483647,
//   2147483647) can be moved and measured without overflow; drawing clamps them.
// - MoveTo/LineTo draw from the pen position up to, not including, the end point; Polyline
//   leaves out only its last point. Rectangle draws the pen's outline on the rectangle's
//   outermost pixels and fills the rest with the brush. FillRect uses the brush alone,
//   FrameRect a one-pixel frame in the brush's colour.
// - Pen: colour, style (solid, dotted, clear), width and mode (copy, XOR, invert). Brush:
//   colour and style (solid, clear, or an 8x8 two-colour pattern). Pattern brushes are
//   anchored at the control's origin, whatever the viewport origin or buffer in use.
// - Text: TextOut, TextWidth/TextHeight/TextExtent and DrawText with the DT_ flags below,
//   measured with QFontMetrics of the canvas font. A solid brush fills the text's cells
//   behind it; a clear brush leaves them.
// - The viewport origin shifts what follows: logical point p lands on control point
//   p + ViewportOrigin(). The clip region is kept in control coordinates, so it stays put
//   when the origin moves; SaveClip/RestoreClip (or TCanvasClipSaver) bracket changes.
// - Painter() hands out the QPainter, set up for logical coordinates, for drawing through
//   QStyle; leave its state as you found it.
//
// A canvas either owns a QPainter on a paint device (a widget in its paint event, an image)
// or borrows one that is already active.
// ============================================================================================

// A half-open rectangle with 64-bit edges (see above).
struct TRect {
    qint64 Left = 0;
    qint64 Top = 0;
    qint64 Right = 0;
    qint64 Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(qint64 left, qint64 top, qint64 right, qint64 bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom)
    {
    }
    explicit TRect(const QRect& rect)
        : Left(rect.x()), Top(rect.y()), Right(qint64(rect.x()) + rect.width()),
          Bottom(qint64(rect.y()) + rect.height())
    {
    }

    constexpr qint64 Width() const { return Right - Left; }
    constexpr qint64 Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(qint64 x, qint64 y) const
    {
        return x >= Left && x < Right && y >= Top && y < Bottom;
    }
    constexpr bool operator==(const TRect&) const = default;

    constexpr TRect Translated(qint64 dx, qint64 dy) const
    {
        return {Left + dx, Top + dy, Right + dx, Bottom + dy};
    }
    // Grows by dx on the left and right and by dy on the top and bottom (shrinks when negative).
    constexpr TRect Inflated(qint64 dx, qint64 dy) const
    {
        return {Left - dx, Top - dy, Right + dx, Bottom + dy};
    }
    // The common part; an empty rectangle (0, 0, 0, 0) when they do not meet.
    TRect Intersected(const TRect& other) const;

    QPoint TopLeft() const;
    // The same pixels as a QRect, clamped to the range of int; empty stays empty.
    QRect ToQRect() const;
};

inline TRect Bounds(qint64 left, qint64 top, qint64 width, qint64 height)
{
    return {left, top, left + width, top + height};
}

// The size of a paint device in the device-independent pixels its painters draw in: a widget
// reports it so already, an image or pixmap reports its pixels and its device pixel ratio. A
// fractional ratio rounds up, so that the size covers every pixel of the device.
QSize LogicalSize(const QPaintDevice& device);

enum TPenStyle { psSolid, psDot, psClear };
// pmXor combines the pen's colour with what is there by XOR; pmNot inverts what is there.
enum TPenMode { pmCopy, pmXor, pmNot };

struct TPen {
    TColor Color = 0; // black
    TPenStyle Style = psSolid;
    int Width = 1;
    TPenMode Mode = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear, bsPattern };

// An 8x8 pattern, row by row from the top, the high bit of each row byte the leftmost pixel:
// bit 63 - (8y + x) is pixel (x, y).
using TPattern8 = quint64;
// Every other pixel, starting with the top-left one.
constexpr TPattern8 kCheckerPattern = 0xAA55AA55AA55AA55ull;

struct TBrush {
    TColor Color = 0x00FFFFFF; // white
    TBrushStyle Style = bsSolid;
    // bsPattern: Color where a bit is set, PatternBack elsewhere (left alone when
    // PatternBackClear).
    TPattern8 Pattern = 0;
    TColor PatternBack = 0x00FFFFFF;
    bool PatternBackClear = false;

    void SetPattern(TPattern8 pattern, TColor setColor, TColor unsetColor, bool unsetClear = false);
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

// A font with its text colour.
struct TFont {
    QFont Font;
    TColor Color = SystemTextColor();

    TFontStyles Style() const;
    void SetStyle(TFontStyles style);
    bool operator==(const TFont& other) const { return Font == other.Font && Color == other.Color; }

    static TColor SystemTextColor(); // the window text colour
};

// ---- DrawText flags. ----
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;       // with DT_SINGLELINE
constexpr unsigned DT_BOTTOM = 0x8;        // with DT_SINGLELINE
constexpr unsigned DT_WORDBREAK = 0x10;    // break lines between words to fit the width
constexpr unsigned DT_SINGLELINE = 0x20;   // line breaks show as nothing
constexpr unsigned DT_EXPANDTABS = 0x40;   // tab stops every eight average characters
constexpr unsigned DT_NOCLIP = 0x100;      // else the text is clipped to the rectangle
constexpr unsigned DT_CALCRECT = 0x400;    // measure only: the rectangle takes the text's size
constexpr unsigned DT_NOPREFIX = 0x800;    // else '&' underlines the next character, "&&" is '&'
constexpr unsigned DT_EDITCONTROL = 0x2000; // no partly visible last line
constexpr unsigned DT_END_ELLIPSIS = 0x8000; // a line that does not fit ends in "..."

// The control's view of a paint target: see the comment at the top.
class TCanvas {
public:
    // Paints on device (a widget inside its paint event, an image); clip limits the painting
    // (empty: the whole device). deviceOrigin is where the control's point (0, 0) lies on the
    // device: a buffer that holds a part of a control puts it above and left of its corner.
    explicit TCanvas(QPaintDevice* device, const QRegion& clip = QRegion(),
                     QPoint deviceOrigin = QPoint());
    // Borrows an active painter whose current translation is the control's origin; its state
    // is restored when the canvas goes.
    explicit TCanvas(QPainter& painter);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen& Pen() { return m_pen; }
    const TPen& Pen() const { return m_pen; }
    TBrush& Brush() { return m_brush; }
    const TBrush& Brush() const { return m_brush; }
    TFont& Font() { return m_font; }
    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& font) { m_font = font; }

    // ---- Coordinates and clipping. ----
    QPoint ViewportOrigin() const { return m_viewportOrigin; }
    void SetViewportOrigin(QPoint origin);
    // The smallest rectangle around what may be painted, in logical coordinates.
    TRect ClipRect() const;
    // The clip region in control coordinates (empty optional: no clipping but the device's).
    const std::optional<QRegion>& ClipRegion() const { return m_clip; }
    void SetClipRegion(const std::optional<QRegion>& region);
    // Limits painting further to the logical rectangle.
    void IntersectClipRect(const TRect& rect);
    // The device's size in logical units, from the control's origin.
    QSize DeviceSize() const;

    // ---- Lines and shapes. ----
    QPoint PenPos() const;
    void MoveTo(int x, int y)
    {
        m_penPos = QPoint(x, y);
        m_textAfterPen.reset();
    }
    void LineTo(int x, int y);
    void Polyline(const QPolygon& points);
    void Polygon(const QPolygon& points);
    void Rectangle(const TRect& rect);
    // Rounded corners of ellipseWidth x ellipseHeight.
    void RoundRect(const TRect& rect, int ellipseWidth, int ellipseHeight);
    void FillRect(const TRect& rect);
    void FillRegion(const QRegion& logicalRegion);
    void FrameRect(const TRect& rect);
    // Inverts every other pixel of the rectangle's border, so that a second call removes it.
    void DrawFocusRect(const TRect& rect);
    void SetPixel(int x, int y, TColor color);
    // Inverts every pixel of the rectangle; a second call restores them.
    void InvertRect(const TRect& rect);

    // The edge's rings (BDR_*, EDGE_* of baThemes) on the chosen sides (BF_*); BF_ADJUST
    // moves rect inside the drawn rings.
    void DrawEdge(TRect& rect, unsigned edge, unsigned flags);
    // The classic push-button frame, raised or pushed, without its face; rect moves inside it.
    void DrawButtonFrame(TRect& rect, bool pushed);
    // Colour runs from `from` to `to`, left to right or top to bottom, both ends included.
    void GradientFill(const TRect& rect, TColor from, TColor to, bool horizontal);

    // ---- Images. ----
    void Draw(int x, int y, const QImage& image);
    // The source part of image stretched onto rect.
    void StretchDraw(const TRect& rect, const QImage& image, const QRect& source);

    // ---- Text. ----
    // The base direction that text is laid out in, whatever the control's layout direction:
    // Qt::LayoutDirectionAuto (the default) takes each text's own direction from its first
    // strong character (TextDirectionOf); DrawText decides once for all its lines.
    Qt::LayoutDirection TextDirection() const { return m_textDirection; }
    void SetTextDirection(Qt::LayoutDirection direction) { m_textDirection = direction; }
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;
    QSize TextExtent(const QString& text) const;
    // One line at (x, y), its top-left corner; the pen position moves to its end.
    void TextOut(int x, int y, const QString& text);
    // Draws (or with DT_CALCRECT measures) text in rect by the flags; returns the height of
    // the text. DT_CALCRECT sets rect's right edge to the widest line and its bottom edge
    // below the last line.
    int DrawText(const QString& text, TRect& rect, unsigned flags);

    QPainter& Painter() { return *m_painter; }

private:
    // Where logical (0, 0) lies on the device.
    QPoint Shift() const { return m_deviceOrigin + m_viewportOrigin; }
    void ApplyTransformAndClip();
    QBrush MakeBrush() const;
    // Runs draw with the pen's mode as the painter's composition mode.
    template <typename Action>
    void WithPenMode(Action action);
    void FillPixels(const QRect& rect, const QColor& color);
    // The pixels of one line without its end point, honouring a dotted pen.
    void LinePixels(QPoint from, QPoint to, QPolygon& pixels) const;
    void StrokePixels(const QPolygon& pixels);
    // Returns the line's width when the brush needed it, else nothing.
    std::optional<int> DrawTextLine(int x, int y, const QString& line, int underline, bool expandTabs,
                                    Qt::LayoutDirection direction);
    // The direction text is drawn in: the canvas's, or the text's own when that is automatic.
    Qt::LayoutDirection DirectionFor(const QString& text) const;

    std::unique_ptr<QPainter> m_ownPainter;
    QPainter* m_painter = nullptr;
    bool m_borrowed = false;
    QPoint m_deviceOrigin;
    QPoint m_viewportOrigin;
    std::optional<QRegion> m_clip; // control coordinates
    TPen m_pen;
    TBrush m_brush;
    TFont m_font;
    Qt::LayoutDirection m_textDirection = Qt::LayoutDirectionAuto;
    mutable QPoint m_penPos;
    // Text that TextOut drew from m_penPos without measuring it, in its font: the pen
    // position lies at its end and is measured only when something asks for it. Most text is painted with a
    // clear brush and nothing after it asks, and measuring is a good part of a repaint.
    struct TTextAfterPen {
        QString Text;
        QFont Font;
    };
    mutable std::optional<TTextAfterPen> m_textAfterPen;
};

// Keeps the canvas's clip region and restores it on leaving the scope, also after an
// exception.
class TCanvasClipSaver {
public:
    explicit TCanvasClipSaver(TCanvas& canvas) : m_canvas(canvas), m_saved(canvas.ClipRegion()) {}
    ~TCanvasClipSaver() { m_canvas.SetClipRegion(m_saved); }
    TCanvasClipSaver(const TCanvasClipSaver&) = delete;
    TCanvasClipSaver& operator=(const TCanvasClipSaver&) = delete;

private:
    TCanvas& m_canvas;
    std::optional<QRegion> m_saved;
};

// Keeps the viewport origin and restores it on leaving the scope.
class TViewportOriginSaver {
public:
    explicit TViewportOriginSaver(TCanvas& canvas)
        : m_canvas(canvas), m_saved(canvas.ViewportOrigin())
    {
    }
    ~TViewportOriginSaver() { m_canvas.SetViewportOrigin(m_saved); }
    TViewportOriginSaver(const TViewportOriginSaver&) = delete;
    TViewportOriginSaver& operator=(const TViewportOriginSaver&) = delete;

private:
    TCanvas& m_canvas;
    QPoint m_saved;
};

// The direction of the text by the Unicode bidirectional rules: right-to-left when its first
// strong character is, left-to-right otherwise (also for text without one).
Qt::LayoutDirection TextDirectionOf(const QString& text);

// Text laid out by the DrawText rules, for measuring without painting.
struct TTextLine {
    QString Text;
    int Underline = -1; // index of the character the '&' prefix underlines
    int Width = 0;
};
QList<TTextLine> LayoutTextLines(const QFontMetrics& metrics, const QString& text, qint64 width,
                                 unsigned flags);
