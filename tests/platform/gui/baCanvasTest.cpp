/*
 * Checks the canvas and its rectangle type by painting into small images and reading single pixels
 * back. Paint gives a drawing callback a canvas on a white image, and the result is compared as
 * strings in which '#' marks a pixel of the colour asked for. Text tests work out their expected
 * positions from QFontMetrics at run time, so they aren't tied to one font's widths. The later
 * tests put the canvas on a QPainter that already has a transform, a clip or a layout direction,
 * to see that it respects and restores that state.
 */
#include "baCanvas.h"

#include "baThemes.h"
#include "cuSystemColors.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "pixeltest.h"

#include <functional>

namespace {

using namespace PixelTest;

// Colours hold red in the lowest byte and blue in the highest, the reverse of Qt's QRgb order.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0x000000;

// Paints on a white image, so untouched pixels can be told from drawn ones. The device origin says
// where control point (0, 0) lies on the image: with (-5, 0), control x = 5 lands in the image's
// first column.
QImage Paint(QSize size, const std::function<void(TCanvas&)>& draw, QPoint deviceOrigin = QPoint())
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the canvas, and with it the painting, before the image is returned.
        // An empty region sets no clip limit.
        TCanvas canvas(&image, QRegion(), deviceOrigin);
        draw(canvas);
    }
    return image;
}

TEST(Rect, IsHalfOpenAnd64Bit)
{
    // The width is 2147483647 + 10 = 2147483657, which no 32-bit int holds, so the edges and the
    // arithmetic need 64 bits. Converting to a QRect must still not wrap round into an empty
    // rectangle.
    const TRect endless(-10, 0, 2147483647, 2147483647);
    EXPECT_EQ(endless.Width(), 2147483657);
    EXPECT_EQ(endless.Translated(100, 0).Right, 2147483747);
    EXPECT_FALSE(endless.ToQRect().isEmpty());
    EXPECT_EQ(TRect(0, 0, 10, 5).ToQRect(), QRect(0, 0, 10, 5));
    EXPECT_TRUE(TRect(3, 0, 3, 5).IsEmpty());
    EXPECT_TRUE(TRect(3, 0, 3, 5).ToQRect().isEmpty());
    EXPECT_EQ(TRect(0, 0, 10, 10).Intersected(TRect(5, 5, 20, 20)), TRect(5, 5, 10, 10));
    // Rectangles that only touch share no pixel, since the right edge 10 is outside the first. The
    // result is the default rectangle, not an empty one left at x = 10.
    EXPECT_EQ(TRect(0, 0, 10, 10).Intersected(TRect(10, 0, 20, 10)), TRect());
    EXPECT_TRUE(TRect(0, 0, 10, 10).Contains(9, 9));
    EXPECT_FALSE(TRect(0, 0, 10, 10).Contains(10, 9));
}

TEST(Canvas, LinesLeaveOutTheirEndPoint)
{
    const QImage image = Paint({10, 10}, [](TCanvas& c) {
        c.Pen().Color = kRed;
        c.MoveTo(1, 1);
        // Covers x = 1 to 4. Leaving out the end point lets joined segments share a corner without
        // painting it twice, which matters in XOR mode.
        c.LineTo(5, 1); // horizontal
        c.MoveTo(0, 2);
        c.LineTo(0, 6); // vertical
        c.MoveTo(2, 3);
        c.LineTo(6, 7); // diagonal
    });
    EXPECT_EQ(Row(image, 1, kRed), ".####.....");
    EXPECT_EQ(Column(image, 0, kRed), "..####....");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Is(image, 2 + i, 3 + i, kRed)) << i;
    EXPECT_FALSE(Is(image, 6, 7, kRed));
}

TEST(Canvas, DottedPenDrawsThreeOnThreeOffAndPolylineLeavesOutItsLastPoint)
{
    const QImage image = Paint({12, 5}, [](TCanvas& c) {
        c.Pen().Color = kRed;
        c.Pen().Style = psDot;
        c.MoveTo(0, 0);
        c.LineTo(12, 0);
        c.Pen().Style = psSolid;
        // The first segment covers x = 0 to 3, and the corner (4, 2) is painted as the start of
        // the second one. That one stops at y = 3, so row 4 stays empty.
        c.Polyline(QPolygon({QPoint(0, 2), QPoint(4, 2), QPoint(4, 4)}));
    });
    EXPECT_EQ(Row(image, 0, kRed), "###...###...");
    EXPECT_EQ(Row(image, 2, kRed), "#####.......");
    EXPECT_EQ(Row(image, 3, kRed), "....#.......");
    EXPECT_EQ(Row(image, 4, kRed), "............");
}

TEST(Canvas, RectangleOutlinesItsOuterPixelsAndFillsTheRest)
{
    const QImage image = Paint({8, 8}, [](TCanvas& c) {
        c.Pen().Color = kRed;
        c.Brush().Color = kBlue;
        // The right and bottom edges are outside, so the outline runs through x = 1 and 5 and y =
        // 1 and 4, leaving x = 2 to 4 and y = 2 to 3 for the brush.
        c.Rectangle(TRect(1, 1, 6, 5));
    });
    EXPECT_EQ(Row(image, 1, kRed), ".#####..");
    EXPECT_EQ(Row(image, 2, kRed), ".#...#..");
    EXPECT_EQ(Row(image, 2, kBlue), "..###...");
    EXPECT_EQ(Row(image, 4, kRed), ".#####..");
    EXPECT_EQ(Row(image, 5, kRed), "........");

    // A one-pixel-thin rectangle is one line; in XOR mode each pixel changes once.
    const QImage thin = Paint({8, 8}, [](TCanvas& c) {
        c.Pen().Mode = pmXor;
        // White XOR 0x00FFFF gives 0xFF0000, the colour looked for below. If the left and right
        // sides were both drawn on this single column, the second pass would turn it back to
        // white.
        c.Pen().Color = 0x00FFFF;
        c.Brush().Style = bsClear;
        c.Rectangle(TRect(2, 1, 3, 6));
    });
    EXPECT_EQ(Column(thin, 2, 0xFF0000), ".#####..");
}

TEST(Canvas, FillAndFrameCoverTheHalfOpenRectangle)
{
    const QImage image = Paint({8, 8}, [](TCanvas& c) {
        c.Brush().Color = kBlue;
        c.FillRect(TRect(1, 1, 4, 3));
        c.Brush().Color = kRed;
        // The frame is drawn with the brush, not the pen, one pixel wide and inside the rectangle:
        // columns 4 and 7 in row 5.
        c.FrameRect(TRect(4, 4, 8, 8));
        c.Brush().Style = bsClear;
        c.FillRect(TRect(0, 0, 8, 1)); // a clear brush fills nothing
    });
    EXPECT_EQ(Row(image, 0, kWhite), "########");
    EXPECT_EQ(Row(image, 1, kBlue), ".###....");
    EXPECT_EQ(Row(image, 3, kBlue), "........");
    EXPECT_EQ(Row(image, 4, kRed), "....####");
    EXPECT_EQ(Row(image, 5, kRed), "....#..#");
}

TEST(Canvas, PatternBrushesStayAnchoredAtTheControlOrigin)
{
    // A vertical line pattern: only the leftmost pixel of each row is set.
    const TPattern8 leftColumn = 0x8080808080808080ull;
    auto fill = [&](TCanvas& c) {
        c.Brush().SetPattern(leftColumn, kRed, kWhite);
        c.FillRect(TRect(0, 0, 16, 2));
    };
    const QImage plain = Paint({16, 2}, fill);
    EXPECT_EQ(Row(plain, 0, kRed), "#.......#.......");
    // A shifted viewport origin does not shift the pattern.
    const QImage shifted = Paint({16, 2}, [&](TCanvas& c) {
        c.SetViewportOrigin(QPoint(3, 0));
        c.Brush().SetPattern(leftColumn, kRed, kWhite);
        // With the origin at 3 this rectangle covers device x = 0 to 15, the same pixels as the
        // plain fill. The red columns must stay at 0 and 8, not move to 3 and 11.
        c.FillRect(TRect(-3, 0, 13, 2));
    });
    EXPECT_EQ(Row(shifted, 0, kRed), "#.......#.......");
    // A buffer holding the control from x = 5 on keeps the control's pattern.
    const QImage buffer = Paint({11, 2}, [&](TCanvas& c) {
        c.Brush().SetPattern(leftColumn, kRed, kWhite);
        // Red falls on control columns 8 and 16. Column 8 is device x = 8 - 5 = 3, and 16 lies
        // just outside the rectangle. This is what lets a control be painted through a partial
        // buffer without a seam in its patterns.
        c.FillRect(TRect(5, 0, 16, 2));
    }, QPoint(-5, 0));
    EXPECT_EQ(Row(buffer, 0, kRed), "...#.......");
}

TEST(Canvas, PatternWithClearBackgroundLeavesUnsetPixels)
{
    const QImage image = Paint({8, 2}, [](TCanvas& c) {
        c.Brush().Color = kBlue;
        c.FillRect(TRect(0, 0, 8, 2));
        // The last argument makes the background clear: unset bits keep the blue painted before,
        // and the white passed here doesn't appear. Row 0 sets the even columns and row 1 the odd
        // ones.
        c.Brush().SetPattern(kCheckerPattern, kRed, kWhite, true);
        c.FillRect(TRect(0, 0, 8, 2));
    });
    EXPECT_EQ(Row(image, 0, kRed), "#.#.#.#.");
    EXPECT_EQ(Row(image, 0, kBlue), ".#.#.#.#");
    EXPECT_EQ(Row(image, 1, kBlue), "#.#.#.#.");
}

TEST(Canvas, GradientRunsFromFirstToLastColour)
{
    const QImage image = Paint({11, 3}, [](TCanvas& c) {
        // Eleven columns make ten steps, so the last column reaches white exactly. The middle one
        // is 255 * 5 / 10 = 127.5, cut down to 127.
        c.GradientFill(TRect(0, 0, 11, 3), kBlack, kWhite, true);
    });
    EXPECT_EQ(image.pixelColor(0, 1), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 1), QColor(127, 127, 127));
    EXPECT_EQ(image.pixelColor(10, 1), QColor(255, 255, 255));
    const QImage vertical = Paint({3, 3}, [](TCanvas& c) {
        c.GradientFill(TRect(0, 0, 3, 3), kRed, kBlue, false);
    });
    EXPECT_TRUE(Is(vertical, 2, 0, kRed));
    EXPECT_TRUE(Is(vertical, 0, 2, kBlue));
}

TEST(Canvas, XorDrawingTwiceRestoresThePixels)
{
    const QImage before = Paint({9, 9}, [](TCanvas& c) {
        c.GradientFill(TRect(0, 0, 9, 9), kRed, kBlue, true);
    });
    QImage image = before;
    {
        // The first pass draws the outline and the focus rectangle, and a second canvas repeats
        // the same calls. XOR undoes itself only if both passes touch the same pixels the same
        // number of times, so the two blocks must stay identical.
        TCanvas c(&image);
        c.Pen().Mode = pmXor;
        c.Pen().Color = 0xFFD8CE;
        c.Brush().Style = bsClear;
        c.Rectangle(TRect(1, 1, 8, 8));
        c.DrawFocusRect(TRect(0, 0, 9, 9));
    }
    EXPECT_NE(image, before);
    // (1, 1) is a corner of the outline. If two sides both painted it within one pass, it would
    // already be back to its old colour here, and the final comparison alone wouldn't notice.
    EXPECT_NE(image.pixel(1, 1), before.pixel(1, 1));
    {
        TCanvas c(&image);
        c.Pen().Mode = pmXor;
        c.Pen().Color = 0xFFD8CE;
        c.Brush().Style = bsClear;
        c.Rectangle(TRect(1, 1, 8, 8));
        c.DrawFocusRect(TRect(0, 0, 9, 9));
    }
    EXPECT_EQ(image, before);
}

TEST(Canvas, ClipRegionStaysInControlCoordinatesAndIsRestored)
{
    const QImage image = Paint({10, 4}, [](TCanvas& c) {
        EXPECT_EQ(c.ClipRect(), TRect(0, 0, 10, 4));
        {
            TCanvasClipSaver saver(c);
            c.IntersectClipRect(TRect(2, 0, 5, 4));
            c.SetViewportOrigin(QPoint(1, 0));
            // The clip stays on the same pixels, device x = 2 to 4. It reads as 1 to 4 only
            // because ClipRect reports it relative to the moved origin.
            EXPECT_EQ(c.ClipRect(), TRect(1, 0, 4, 4));
            c.Brush().Color = kRed;
            // Reaches device x = 0 to 9, wider than the clip, so the three red pixels in row 0
            // come from the clip alone.
            c.FillRect(TRect(-1, 0, 9, 1));
            // The origin goes back before the saver ends, so the next ClipRect is read in the same
            // coordinates as the first.
            c.SetViewportOrigin(QPoint());
        }
        EXPECT_EQ(c.ClipRect(), TRect(0, 0, 10, 4));
        c.Brush().Color = kBlue;
        c.FillRect(TRect(0, 1, 10, 2));
    });
    EXPECT_EQ(Row(image, 0, kRed), "..###.....");
    EXPECT_EQ(Row(image, 1, kBlue), "##########");
}

TEST(Canvas, ButtonFrameAndEdgesMoveTheRectangleInside)
{
    TRect inside(0, 0, 10, 10);
    const QImage image = Paint({10, 10}, [&](TCanvas& c) { c.DrawButtonFrame(inside, false); });
    // The frame is two pixels thick on each side, and the rectangle passed in is shrunk to the
    // face. Callers go on drawing in what is left.
    EXPECT_EQ(inside, TRect(2, 2, 8, 8));
    EXPECT_TRUE(Is(image, 0, 0, clBtnHighlight));
    EXPECT_TRUE(Is(image, 9, 9, cl3DDkShadow));
    EXPECT_TRUE(Is(image, 1, 1, cl3DLight));
    EXPECT_TRUE(Is(image, 8, 8, clBtnShadow));
    EXPECT_TRUE(Is(image, 5, 5, kWhite)); // the face is left alone

    TRect pushed(0, 0, 10, 10);
    const QImage down = Paint({10, 10}, [&](TCanvas& c) { c.DrawButtonFrame(pushed, true); });
    // Pushed swaps the outer colours: the dark shadow moves to the top left and the highlight to
    // the bottom right.
    EXPECT_TRUE(Is(down, 0, 0, cl3DDkShadow));
    EXPECT_TRUE(Is(down, 9, 9, clBtnHighlight));

    TRect edge(0, 0, 10, 10);
    // A single outer edge on the left and top only, so just those two sides move in by one pixel.
    // Without BF_ADJUST in the flags the caller isn't asking for the rectangle to change.
    Paint({10, 10}, [&](TCanvas& c) { c.DrawEdge(edge, BDR_SUNKENOUTER, BF_LEFT | BF_TOP | BF_ADJUST); });
    EXPECT_EQ(edge, TRect(1, 1, 10, 10));
}

TEST(CanvasText, CalcRectMeasuresLinesAndPrefixes)
{
    // The image is never filled: each call here passes DT_CALCRECT, which measures and draws
    // nothing.
    QImage image(10, 10, QImage::Format_RGB32);
    TCanvas c(&image);
    const QFontMetrics metrics(c.Font().Font);
    const int h = metrics.height();

    TRect one(5, 5, 5, 5);
    EXPECT_EQ(c.DrawText(QStringLiteral("&Open"), one, DT_CALCRECT), h);
    // The top left corner stays and the empty rectangle grows from it. The '&' marks the
    // underlined letter and takes no width.
    EXPECT_EQ(one, TRect(5, 5, 5 + metrics.horizontalAdvance(QStringLiteral("Open")), 5 + h));

    TRect prefixKept(0, 0, 0, 0);
    c.DrawText(QStringLiteral("A&&B"), prefixKept, DT_CALCRECT);
    EXPECT_EQ(prefixKept.Width(), metrics.horizontalAdvance(QStringLiteral("A&B")));
    TRect noPrefix(0, 0, 0, 0);
    c.DrawText(QStringLiteral("A&&B"), noPrefix, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(noPrefix.Width(), metrics.horizontalAdvance(QStringLiteral("A&&B")));

    TRect lines(0, 0, 1000, 0);
    // "\r\n" counts as one break and a lone "\n" as another, giving three lines.
    EXPECT_EQ(c.DrawText(QStringLiteral("one\r\ntwo\nthree"), lines, DT_CALCRECT), 3 * h);
    TRect single(0, 0, 1000, 0);
    EXPECT_EQ(c.DrawText(QStringLiteral("one\r\ntwo"), single, DT_CALCRECT | DT_SINGLELINE), h);
    // In single-line mode the break characters are dropped, with no space put in their place.
    EXPECT_EQ(single.Width(), metrics.horizontalAdvance(QStringLiteral("onetwo")));
    TRect empty(0, 0, 100, 0);
    // Empty text still has the height of one line.
    EXPECT_EQ(c.DrawText(QString(), empty, DT_CALCRECT), h);
}

TEST(CanvasText, WordBreakFitsWordsAndBreaksLongOnes)
{
    const QFontMetrics metrics{QFont()};
    const int word = metrics.horizontalAdvance(QStringLiteral("word"));
    const int twoWords = metrics.horizontalAdvance(QStringLiteral("word word"));
    auto texts = [&](const QString& text, qint64 width) {
        QStringList result;
        for (const TTextLine& line : LayoutTextLines(metrics, text, width, DT_WORDBREAK)) result << line.Text;
        return result;
    };
    // A line may be exactly as wide as the limit. The space at which it breaks belongs to neither
    // line.
    EXPECT_EQ(texts(QStringLiteral("word word word"), twoWords), QStringList({"word word", "word"}));
    EXPECT_EQ(texts(QStringLiteral("word word"), twoWords - 1), QStringList({"word", "word"}));
    EXPECT_EQ(texts(QStringLiteral("wordword"), word), QStringList({"word", "word"}));
    EXPECT_EQ(texts(QStringLiteral("a\n\nb"), 1000), QStringList({"a", "", "b"}));
    // No letter fits in one pixel, yet each line must take at least one, or the layout would never
    // get to the end of the text.
    EXPECT_EQ(texts(QStringLiteral("word"), 1), QStringList({"w", "o", "r", "d"}));
}

TEST(CanvasText, EllipsisAndTabs)
{
    const QFontMetrics metrics{QFont()};
    const QList<TTextLine> cut = LayoutTextLines(metrics, QStringLiteral("a rather long caption"), 40, DT_END_ELLIPSIS | DT_SINGLELINE);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_LE(cut[0].Width, 40);
    // Either form is accepted, the single ellipsis character or three dots.
    EXPECT_TRUE(cut[0].Text.endsWith(QChar(0x2026)) || cut[0].Text.endsWith(QStringLiteral("...")));
    const QList<TTextLine> tabbed = LayoutTextLines(metrics, QStringLiteral("a\tb"), 1000, DT_EXPANDTABS);
    // Tab stops are eight average character widths apart. The "a" is narrower than that, so "b"
    // starts at the first stop whatever the width of "a".
    EXPECT_EQ(tabbed[0].Width, 8 * metrics.averageCharWidth() + metrics.horizontalAdvance(u'b'));
    const QList<TTextLine> prefixed = LayoutTextLines(metrics, QStringLiteral("E&xit"), 1000, 0);
    EXPECT_EQ(prefixed[0].Text, QStringLiteral("Exit"));
    // The index counts in the text after the '&' is removed, so 1 is the "x" of "Exit".
    EXPECT_EQ(prefixed[0].Underline, 1);
}

TEST(CanvasText, AlignmentPlacesTheTextAndASolidBrushFillsItsCells)
{
    const QImage image = Paint({120, 40}, [](TCanvas& c) {
        c.Font().Color = kBlack;
        c.Brush().Color = kBlue;
        TRect right(0, 0, 120, 40);
        c.DrawText(QStringLiteral("X"), right, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    });
    const QFontMetrics metrics{QFont()};
    const int w = metrics.horizontalAdvance(u'X');
    // The last pixel of the image belongs to the text's cell, but it may be background or part of
    // the letter, depending on the font.
    EXPECT_TRUE(Is(image, 119, 39, kBlue) || Is(image, 119, 39, kBlack));
    // The first pixel left of the cell, and on the next line the first one above it, must be
    // untouched: the brush fills the text's cells, not the whole rectangle.
    EXPECT_TRUE(Is(image, 120 - w - 1, 39, kWhite));
    EXPECT_TRUE(Is(image, 119, 40 - metrics.height() - 1, kWhite));
    EXPECT_TRUE(Is(image, 0, 0, kWhite));
}

// Text drawn through the canvas shows exactly the pixels of the same text drawn on the
// painter directly: its cells filled by a solid brush, each piece at the advance of the
// pieces before it (a tab's piece at the next stop, an underlined character alone).
TEST(CanvasText, TextShowsThePixelsOfItsPiecesDrawnDirectly)
{
    QFont bold;
    bold.setBold(true);
    struct Piece {
        QString text;
        bool underline = false;
        bool afterTab = false;
    };
    const struct {
        const char* name;
        QFont font;
        TBrushStyle brush;
        QString text; // drawn by TextOut when flags is 0, else by DrawText
        unsigned flags;
        QList<Piece> pieces;
    } cases[] = {
        {"plain, clear brush", QFont(), bsClear, QStringLiteral("Harbour 12"), 0, {{QStringLiteral("Harbour 12")}}},
        {"bold, solid brush", bold, bsSolid, QStringLiteral("Meadow"), 0, {{QStringLiteral("Meadow")}}},
        {"a tab is a character", QFont(), bsSolid, QStringLiteral("a\tb"), 0, {{QStringLiteral("a\tb")}}},
        {"empty", QFont(), bsSolid, QString(), 0, {}},
        {"expanded tab", QFont(), bsClear, QStringLiteral("ab\tcd"), DT_EXPANDTABS | DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP,
         {{QStringLiteral("ab")}, {QStringLiteral("cd"), false, true}}},
        {"underlined character", QFont(), bsSolid, QStringLiteral("E&xit"), DT_SINGLELINE | DT_NOCLIP,
         {{QStringLiteral("E")}, {QStringLiteral("x"), true}, {QStringLiteral("it")}}},
    };
    // An offset that isn't zero shows that tab stops are counted from the start of the text, not
    // from the edge of the control.
    const QPoint at(7, 5);
    for (const auto& c : cases) {
        const QFontMetrics metrics(c.font);
        const QImage drawn = Paint({160, 30}, [&](TCanvas& canvas) {
            canvas.Font().Font = c.font;
            canvas.Font().Color = kBlack;
            canvas.Brush().Color = kBlue;
            canvas.Brush().Style = c.brush;
            if (c.flags == 0) {
                canvas.TextOut(at.x(), at.y(), c.text);
            } else {
                TRect rect(at.x(), at.y(), 160, 30);
                canvas.DrawText(c.text, rect, c.flags);
            }
        });
        QImage expected(drawn.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            QString shown;
            // The sum leaves out any gap made by a tab. That is enough because the expanded tab
            // case has a clear brush; with a solid one the gap would have to be added to the
            // filled width.
            for (const Piece& piece : c.pieces) shown += piece.text;
            if (c.brush == bsSolid)
                painter.fillRect(QRect(at, QSize(metrics.horizontalAdvance(shown), metrics.height())),
                                 ColorToQColor(kBlue));
            painter.setPen(ColorToQColor(kBlack));
            int x = 0;
            for (const Piece& piece : c.pieces) {
                // Moves to the next stop strictly to the right. With an average width of 7 the
                // stops are 56 apart: x = 14 goes to 56, and x = 56 goes on to 112.
                if (piece.afterTab) x = (x / (8 * metrics.averageCharWidth()) + 1) * 8 * metrics.averageCharWidth();
                QFont font = c.font;
                font.setUnderline(piece.underline);
                painter.setFont(font);
                // QPainter places text by its baseline while the canvas takes the top of the cell,
                // hence the added ascent.
                painter.drawText(QPoint(at.x() + x, at.y() + metrics.ascent()), piece.text);
                x += metrics.horizontalAdvance(piece.text);
            }
        }
        EXPECT_EQ(drawn, expected) << c.name;
    }
}

// TextOut leaves the pen at the end of the text, measured in the font the text was drawn
// in, whatever the brush and whatever font the canvas takes afterwards.
TEST(CanvasText, TextOutLeavesThePenAtTheEndOfTheText)
{
    QFont big;
    big.setPointSize(24);
    for (const TBrushStyle brush : {bsClear, bsSolid}) {
        const QString text = QStringLiteral("lantern");
        // Measured with the default font, which is the one the canvas starts with.
        const int end = 4 + QFontMetrics(QFont()).horizontalAdvance(text);
        const QImage image = Paint({200, 20}, [&](TCanvas& c) {
            c.Brush().Style = brush;
            c.Brush().Color = kWhite;
            c.Font().Color = kWhite; // the line after it stands alone
            c.TextOut(4, 2, text);
            // The font changes before the pen position is read, so a position worked out late with
            // the canvas's current font would be wrong here.
            c.Font().Font = big;
            EXPECT_EQ(c.PenPos(), QPoint(end, 2)) << brush;
            c.Pen().Color = kRed;
            // Paints x = end to end + 4, as the end point is left out. The text is white on white,
            // so the red in row 2 comes from this line alone.
            c.LineTo(end + 5, 2);
            c.TextOut(50, 10, text);
            // An explicit move must replace the position left by the text just drawn, not be
            // overridden by it.
            c.MoveTo(1, 15);
            EXPECT_EQ(c.PenPos(), QPoint(1, 15)) << brush;
        });
        EXPECT_EQ(Row(image, 2, kRed).find('#'), std::string::size_type(end)) << brush;
        EXPECT_EQ(Row(image, 2, kRed).rfind('#'), std::string::size_type(end + 4)) << brush;
    }
}

TEST(CanvasText, TextIsClippedToItsRectangleUnlessNoClip)
{
    auto draw = [](unsigned flags) {
        return Paint({60, 30}, [flags](TCanvas& c) {
            c.Font().Color = kBlack;
            c.Brush().Style = bsClear;
            // Three pixels are far too narrow for the text, so any ink from x = 3 on has escaped
            // the rectangle.
            TRect r(0, 0, 3, 30);
            c.DrawText(QStringLiteral("WWWW"), r, flags);
        });
    };
    auto blackRight = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 3; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white)) return true;
        return false;
    };
    EXPECT_FALSE(blackRight(draw(DT_SINGLELINE)));
    EXPECT_TRUE(blackRight(draw(DT_SINGLELINE | DT_NOCLIP)));
}

TEST(CanvasText, EditControlLeavesOutAPartlyVisibleLastLine)
{
    const int h = QFontMetrics(QFont()).height();
    auto draw = [h](unsigned flags) {
        return Paint({60, 2 * h}, [flags, h](TCanvas& c) {
            c.Font().Color = kBlack;
            c.Brush().Style = bsClear;
            // Room for one whole line and a little over half of the next. By default the visible
            // part of the second line is drawn; with DT_EDITCONTROL that line is left out as a
            // whole.
            TRect r(0, 0, 60, h + h / 2 + 1);
            c.DrawText(QStringLiteral("W\nW"), r, flags);
        });
    };
    auto inkBelow = [h](const QImage& image) {
        for (int y = h; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white)) return true;
        return false;
    };
    EXPECT_TRUE(inkBelow(draw(0)));
    EXPECT_FALSE(inkBelow(draw(DT_EDITCONTROL)));
}

TEST(Canvas, BorrowedPainterGetsItsStateBack)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(2, 3);
    // The clip is set after the translation, so it is in the painter's own coordinates and covers
    // device x = 2 to 5 and y = 3 to 6. The canvas must take over both and add its own origin on
    // top.
    painter.setClipRect(0, 0, 4, 4);
    {
        TCanvas canvas(painter);
        EXPECT_EQ(canvas.ClipRect(), TRect(0, 0, 4, 4));
        canvas.SetViewportOrigin(QPoint(1, 1));
        canvas.Brush().Color = kRed;
        canvas.FillRect(TRect(0, 0, 1, 1)); // control point (1, 1): device (3, 4)
    }
    // The canvas moved its origin, but once it is gone the painter must have its former transform
    // and clip, or whatever its owner draws next would be shifted.
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(2, 3));
    EXPECT_EQ(painter.clipRegion(), QRegion(0, 0, 4, 4));
    painter.end();
    EXPECT_TRUE(Is(image, 3, 4, kRed));
    EXPECT_TRUE(Is(image, 2, 3, kWhite));
}

TEST(Canvas, DeviceSizeIsInDeviceIndependentPixels)
{
    const struct {
        QSize pixels;
        qreal ratio;
        QSize logical;
    } cases[] = {
        {{10, 7}, 1, {10, 7}},
        {{20, 14}, 2, {10, 7}},
        {{15, 12}, 1.5, {10, 8}},
        {{16, 11}, 1.5, {11, 8}}, // a pixel partly covered still counts
    };
    for (const auto& c : cases) {
        QImage image(c.pixels, QImage::Format_RGB32);
        image.setDevicePixelRatio(c.ratio);
        // Each side is divided by the ratio and rounded up: 16 / 1.5 = 10.67 gives 11, and 11 /
        // 1.5 = 7.33 gives 8. Rounding down would leave the last partly covered column out of the
        // clip.
        EXPECT_EQ(LogicalSize(image), c.logical) << c.ratio;
        TCanvas canvas(&image);
        EXPECT_EQ(canvas.ClipRect(), TRect(0, 0, c.logical.width(), c.logical.height())) << c.ratio;
    }
    QWidget widget;
    widget.resize(31, 17);
    EXPECT_EQ(LogicalSize(widget), QSize(31, 17));
}

// Text painted in a right-to-left window keeps the order of its own characters.
QImage PaintText(Qt::LayoutDirection windowDirection, const std::function<void(TCanvas&)>& draw)
{
    QImage image(160, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setLayoutDirection(windowDirection);
    {
        TCanvas canvas(painter);
        canvas.Brush().Style = bsClear;
        canvas.Font().Font = QFont(QStringLiteral("DejaVu Sans"), 9);
        canvas.Font().Color = kBlack;
        draw(canvas);
    }
    return image;
}

TEST(Canvas, TextKeepsItsOwnDirectionInARightToLeftWindow)
{
    // Several of these end in characters with no direction of their own. Laid out in a
    // right-to-left paragraph, "Oak," would show its comma on the left.
    for (const QString& text : {QStringLiteral("Oak,"), QStringLiteral("A++"), QStringLiteral("a/b/c"),
                               QStringLiteral("Oak, extendable"), QStringLiteral("(x)")}) {
        const auto out = [&](TCanvas& c) { c.TextOut(2, 2, text); };
        EXPECT_EQ(PaintText(Qt::RightToLeft, out), PaintText(Qt::LeftToRight, out)) << text.toStdString();
        // DrawText lays out its lines separately from a plain TextOut, so the same texts are
        // checked through it too.
        const auto drawn = [&](TCanvas& c) {
            TRect rect(2, 2, 150, 38);
            c.DrawText(text, rect, DT_LEFT | DT_NOPREFIX);
        };
        EXPECT_EQ(PaintText(Qt::RightToLeft, drawn), PaintText(Qt::LeftToRight, drawn)) << text.toStdString();
    }
}

TEST(Canvas, AParagraphKeepsTheDirectionOfItsFirstStrongCharacter)
{
    EXPECT_EQ(TextDirectionOf(QStringLiteral("A++")), Qt::LeftToRight);
    // Digits, commas and spaces aren't strong characters, so the Hebrew letter decides although it
    // comes last.
    EXPECT_EQ(TextDirectionOf(QStringLiteral("1990, \u05D0")), Qt::RightToLeft);
    EXPECT_EQ(TextDirectionOf(QStringLiteral("\u0627\u0628 Oak")), Qt::RightToLeft);
    // With no strong character at all the answer is left to right.
    EXPECT_EQ(TextDirectionOf(QStringLiteral("123,")), Qt::LeftToRight);

    // The second line of a Hebrew paragraph has no strong character of its own: it still reads
    // right to left, as the text does, in a window of either direction.
    const QString paragraph = QStringLiteral("\u05D0\u05D1\n1990,");
    for (Qt::LayoutDirection window : {Qt::LeftToRight, Qt::RightToLeft}) {
        const QImage drawn = PaintText(window, [&](TCanvas& c) {
            TRect rect(2, 2, 150, 38);
            c.DrawText(paragraph, rect, DT_LEFT | DT_NOPREFIX);
        });
        const QImage lineByLine = PaintText(window, [&](TCanvas& c) {
            // Sets the direction by hand for both lines. Left to itself, "1990," would be taken as
            // left to right and its comma would land on the other side.
            c.SetTextDirection(Qt::RightToLeft);
            c.TextOut(2, 2, QStringLiteral("\u05D0\u05D1"));
            // TextHeight is given the whole two-line text but must return the height of one line,
            // or the second line wouldn't match the one DrawText places.
            c.TextOut(2, 2 + c.TextHeight(paragraph), QStringLiteral("1990,"));
        });
        EXPECT_EQ(drawn, lineByLine);
    }
    const auto secondLine = [](Qt::LayoutDirection direction) {
        return PaintText(Qt::LeftToRight, [&](TCanvas& c) {
            c.SetTextDirection(direction);
            c.TextOut(2, 2, QStringLiteral("1990,"));
        });
    };
    // Proves that the direction shows in the pixels of this line. If both came out alike, the
    // comparisons above would pass even with the wrong direction.
    EXPECT_NE(secondLine(Qt::RightToLeft), secondLine(Qt::LeftToRight));
}

} // namespace
