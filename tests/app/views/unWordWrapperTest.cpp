/*
 * Checks wrapping, splitting, position lookup, range regions and drawing against widths measured
 * with one font, so expected pixels are computed from text instead of fixed. The fixture holds a
 * single TTextMeasure and hands it to the functions under test, and its helpers Wrap and Split
 * check general rules on each call. The painting tests draw on a white QImage and read the pixels
 * back. Character positions count from 1 across the lines, blanks and breaks included.
 */
#include "unWordWrapper.h"

#include "baCanvas.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Without kerning the width of a plain string is the sum of its letters' widths; the tests rely on
// this when they subtract one width from another to find an edge.
QFont TestFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    font.setKerning(false);
    return font;
}

class WordWrapperTest : public testing::Test {
protected:
    // Joining the lines must give the input again, so each wrap case also proves that no blank or
    // break was dropped or doubled.
    QStringList Wrap(const QString& text, qint64 maxWidth, QSize* size = nullptr)
    {
        QStringList lines;
        QSize measured;
        WrapText(text, measure, maxWidth, measured, measure.LineHeight(), lines);
        EXPECT_EQ(lines.join(QString()), text) << "the lines keep every character";
        if (size) *size = measured;
        return lines;
    }
    QStringList Split(const QString& text, QSize* size = nullptr)
    {
        QStringList lines;
        QSize measured;
        SplitLines(text, measure, lines, measured, measure.LineHeight());
        // The lines are not joined and compared here, because text after a NUL character is left
        // out of them.
        EXPECT_EQ(SplitLineCount(text), lines.size());
        if (size) *size = measured;
        return lines;
    }
    int W(const QString& text) const { return measure.Width(text); }

    TTextMeasure measure{TestFont()};
};

TEST_F(WordWrapperTest, WidthsAddUpPerCharacterAndIgnoreLineBreaks)
{
    EXPECT_EQ(W(QStringLiteral("ab")), QFontMetrics(TestFont()).horizontalAdvance(QStringLiteral("ab")));
    EXPECT_EQ(W(QStringLiteral("a\r\nb")), W(QStringLiteral("ab")));
    EXPECT_EQ(W(QStringLiteral("a\tb")), W(QStringLiteral("a b")));
    // Kerning is off: "AV" is as wide as its letters.
    EXPECT_EQ(W(QStringLiteral("AVAV")), 2 * W(QStringLiteral("A")) + 2 * W(QStringLiteral("V")));
    // Text that needs shaping is measured whole by the font.
    const QString combining = QStringLiteral("e\u0301t\u00e9");
    EXPECT_EQ(W(combining), qRound(QFontMetricsF(TestFont()).horizontalAdvance(combining)));
    EXPECT_EQ(measure.LineHeight(), QFontMetrics(TestFont()).height());
}

TEST_F(WordWrapperTest, GreedyWrapBreaksAtBlanksAndKeepsThemAtTheLineEnd)
{
    struct Case {
        QString text;
        QString fitsBefore; // maxWidth is the width of this text less one pixel
        QStringList lines;
    };
    // In the first case the limit is one pixel short of "ab cd", so "cd" moves down and the blank
    // stays behind "ab". A word wider than the limit is not cut: "abcdefgh" keeps its line, with
    // both blanks after it. "\n\n" and "\n\r" each end one line as a unit, while "\r\n\r\n" gives
    // two lines.
    const Case cases[] = {
        {"ab cd", "ab cd", {"ab ", "cd"}},
        {"ab cd", "ab c", {"ab ", "cd"}},
        {"a bc", "a bc", {"a ", "bc"}},
        {"abcdefgh  xy", "abc", {"abcdefgh  ", "xy"}},
        {"ab   cd ef", "ab cd e", {"ab   cd ", "ef"}},
        {"  ab cd", "  ab c", {"  ab ", "cd"}},
        {"ab cd", "ab cd ", {"ab cd"}},
        {"a\r\n\r\nb", "a", {"a\r\n", "\r\n", "b"}},
        {"a\n\nb", "a", {"a\n\n", "b"}},
        {"a\n\rb", "a", {"a\n\r", "b"}},
        {"ab cd\nef", "ab c", {"ab ", "cd\n", "ef"}},
        {"abcd\nef", "ab", {"abcd\n", "ef"}},
        {"ab cdefgh\nx", "ab c", {"ab ", "cdefgh\n", "x"}},
    };
    for (const Case& c : cases) {
        const qint64 maxWidth = W(c.fitsBefore) - 1;
        EXPECT_EQ(Wrap(c.text, maxWidth), c.lines) << c.text.toStdString() << " in " << maxWidth;
    }
}

TEST_F(WordWrapperTest, TheWrappedSizeMeasuresLinesWithoutTrailingBlanks)
{
    QSize size;
    // This wraps to "ab " and "cd"; the expected width is that of "ab", so the blank kept at the
    // line end must not count.
    Wrap(QStringLiteral("ab cd"), W(QStringLiteral("ab c")), &size);
    EXPECT_EQ(size, QSize(W(QStringLiteral("ab")), 2 * measure.LineHeight()));
    Wrap(QString(), 100, &size);
    EXPECT_EQ(size, QSize(0, 0));
    // Measuring may stop after some lines.
    std::vector<TLineSpan> spans;
    qint64 widest = 0;
    WrapSpans(QStringLiteral("a b c d e"), measure, 1, spans, widest, 3);
    EXPECT_EQ(spans.size(), 3u);
}

TEST_F(WordWrapperTest, SplitLinesKeepsEveryBreakAndEndsAtNul)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    // Here only "\r\n" is a break of two characters; "\n\r" is two breaks, unlike in wrapping. A
    // break at the very end opens no further empty line.
    const Case cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        {"a\r\nb\r\n", {"a\r\n", "b\r\n"}},
        {"a\n\nb", {"a\n", "\n", "b"}},
        {"a\n\rb", {"a\n", "\r", "b"}},
        {"a\rb", {"a\r", "b"}},
        {QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), {"ab"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.lines) << c.text.toStdString();
    QSize size;
    // Unlike the wrapped size, this one includes the trailing blanks.
    Split(QStringLiteral("ab  \r\nabc"), &size);
    EXPECT_EQ(size, QSize(W(QStringLiteral("ab  ")), 2 * measure.LineHeight()));
    Split(QString(), &size);
    EXPECT_EQ(size, QSize(0, 0));
}

TEST_F(WordWrapperTest, PositionsCountAcrossTheLines)
{
    const QStringList lines = {"ab ", "cd\r\n", "e"};
    struct Case {
        qsizetype pos, line, column;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{3, 0, 3}, Case{4, 1, 1}, Case{7, 1, 4}, Case{8, 2, 1}, Case{9, 3, 1}}) {
        qsizetype line, column;
        LinePosition(lines, c.pos, line, column);
        EXPECT_EQ(line, c.line) << c.pos;
        EXPECT_EQ(column, c.column) << c.pos;
    }
}

TEST_F(WordWrapperTest, RangesCoverTheCharactersLineByLine)
{
    // Both ends of a range are included. If "a" were 8 pixels wide and "ab" 16, the region for "b"
    // would start at 7 and be 9 wide, ending with pixel 15.
    const QStringList lines = {"ab ", "cd"};
    const int h = measure.LineHeight();
    // "b" on the first line: from one pixel left of it to its right edge.
    EXPECT_EQ(RangeRegion(lines, 2, 2, measure), QRegion(W("a") - 1, 0, W("ab") - W("a") + 1, h));
    // "b cd": the rest of the first line and the second line up to "d".
    QRegion expected(W("a") - 1, 0, W("ab ") - W("a") + 1, h);
    expected += QRegion(-1, h, W("cd") + 1, h);
    EXPECT_EQ(RangeRegion(lines, 2, 5, measure), expected);
    // Beyond the text the range stops at the last character.
    EXPECT_EQ(RangeRegion(lines, 4, 99, measure), QRegion(-1, h, W("cd") + 1, h));
}

TEST_F(WordWrapperTest, PaintingCoversWhatDrawLinesDrew)
{
    const QStringList lines = {"Wim ", "AVA\r\n", "x\ty"};
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        TCanvas canvas(&image);
        // The canvas needs the font that measure was made with, or the drawn letters would not
        // match the region.
        canvas.SetFont(TFont{TestFont(), 0});
        canvas.Brush().Style = bsClear;
        DrawLines(lines, canvas, 10, 20, measure);
    }
    const QRegion covered = RangeRegion(lines, 1, 12, measure).translated(10, 20);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255)) continue;
            ++drawn;
            EXPECT_TRUE(covered.contains(QPoint(x, y))) << x << "," << y;
        }
    }
    // Without this an empty picture would pass, as the loop checks only drawn pixels.
    EXPECT_GT(drawn, 50);
}

TEST_F(WordWrapperTest, CaretMarksAreTwoPixelBarsAtCharacterEdges)
{
    const QStringList lines = {"ab", "cd"};
    const int h = measure.LineHeight();
    QImage image(100, 60, QImage::Format_RGB32);
    // Returns the smallest rectangle around the pixels that changed, so a stray pixel makes it too
    // large. PaintCaretMark takes the top before the left edge: 5 is y and 20 is x, the reverse of
    // DrawLines.
    const auto barOf = [&](qsizetype pos) {
        image.fill(Qt::white);
        {
            TCanvas canvas(&image);
            PaintCaretMark(lines, pos, canvas, 0x000000FF, 5, 20, measure);
        }
        QRect bar;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) bar |= QRect(x, y, 1, 1);
        return bar;
    };
    // A mark after a character starts one pixel before its right edge. Position 0 has no such
    // character and stands at 17, two pixels further left than that rule gives. Position 3 is the
    // first character of the second line, as 3 - 2 = 1.
    EXPECT_EQ(barOf(0), QRect(20 - 3, 5, 2, h));
    EXPECT_EQ(barOf(1), QRect(20 + W("a") - 1, 5, 2, h));
    EXPECT_EQ(barOf(3), QRect(20 + W("c") - 1, 5 + h, 2, h));
}

// Lines whose characters the layout reorders: a range covers its characters where they are
// drawn, and a mark stands after its character in reading order.
TEST_F(WordWrapperTest, RangesAndMarksFollowTheLaidOutCharactersInBothDirections)
{
    const QString name = QStringLiteral("\u0645\u062D\u0645\u062F");  // 4 letters
    const QString second = QStringLiteral("\u0639\u0644\u064A"); // 3 letters
    // Positions 1 to 4 are the first word, 6 to 8 the second and 10 the digit. In ltr the word
    // takes positions 4 to 7.
    const QString rtl = name + u' ' + second + QStringLiteral(" 4");
    const QString ltr = QStringLiteral("ab ") + name;
    const int h = measure.LineHeight();
    struct Span {
        int left, right; // the characters' extent, without the range's extra pixel on the left
    };
    struct RangeCase {
        const char* what;
        QString line;
        Qt::LayoutDirection direction;
        qsizetype first, last;
        Span expected;
    };
    const int lr = W(rtl);
    const int ll = W(ltr);
    const RangeCase ranges[] = {
        {"the first word of a right-to-left line ends it on the right", rtl, Qt::RightToLeft, 1, 4, {lr - W(name), lr}},
        {"its second word lies left of the first", rtl, Qt::RightToLeft, 6, 8,
         {lr - W(name + u' ') - W(second), lr - W(name + u' ')}},
        {"the digit at its end is drawn first", rtl, Qt::RightToLeft, 10, 10, {0, W("4")}},
        {"automatic direction reads the line's own", rtl, Qt::LayoutDirectionAuto, 1, 4, {lr - W(name), lr}},
        {"a right-to-left word in a left-to-right line", ltr, Qt::LeftToRight, 4, 7, {W("ab "), ll}},
        {"the left-to-right part before it", ltr, Qt::LeftToRight, 1, 2, {0, W("ab")}},
    };
    for (const RangeCase& c : ranges) {
        // The left side gets 1 back for the region's extra pixel; the right side gets 1 because
        // QRect::right() is the last pixel inside.
        const QRect bounds = RangeRegion({c.line}, c.first, c.last, measure, c.direction).boundingRect();
        EXPECT_NEAR(bounds.left() + 1, c.expected.left, 1) << c.what;
        EXPECT_NEAR(bounds.right() + 1, c.expected.right, 1) << c.what;
        EXPECT_EQ(bounds.height(), h) << c.what;
    }

    QImage image(200, 40, QImage::Format_RGB32);
    const auto barOf = [&](const QString& line, qsizetype pos, Qt::LayoutDirection direction) {
        image.fill(Qt::white);
        {
            TCanvas canvas(&image);
            // PaintCaretMark takes the direction from the canvas, while RangeRegion gets it as an
            // argument.
            canvas.SetTextDirection(direction);
            PaintCaretMark({line}, pos, canvas, 0x000000FF, 0, 20, measure);
        }
        QRect bar;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) bar |= QRect(x, y, 1, 1);
        return bar.translated(-20, 0);
    };
    // Inserting after the third letter of the first word: the mark inside that word.
    const QRect third = barOf(rtl, 3, Qt::RightToLeft);
    EXPECT_GT(third.left(), lr - W(name));
    EXPECT_LT(third.right(), lr - 1);
    EXPECT_EQ(third.width(), 2);
    // Before everything: just right of the line; after the final digit: on its right edge.
    EXPECT_NEAR(barOf(rtl, 0, Qt::RightToLeft).left(), lr + 1, 1);
    // A digit runs left to right even in this line, so its end is its right edge, although it is
    // the leftmost character drawn.
    EXPECT_NEAR(barOf(rtl, 10, Qt::RightToLeft).left(), W("4") - 1, 1);
    // After the first letter of a right-to-left word in a left-to-right line: at that word's right.
    const QRect inWord = barOf(ltr, 4, Qt::LeftToRight);
    EXPECT_GT(inWord.left(), W("ab "));
    EXPECT_LT(inWord.right(), ll);
    // The first letter is the rightmost of its word, so the mark at its left side still lies in
    // the word's right half.
    EXPECT_GT(inWord.left(), (W("ab ") + ll) / 2);
}

TEST_F(WordWrapperTest, OnlyWhatCanShowIsDrawn)
{
    // VisibleLength counts the characters that reach into the given width, a cut one included: one
    // pixel beyond "a" already needs "b".
    EXPECT_EQ(measure.VisibleLength(QStringLiteral("abc"), 0), 0);
    EXPECT_EQ(measure.VisibleLength(QStringLiteral("abc"), W("a") - 1), 1);
    EXPECT_EQ(measure.VisibleLength(QStringLiteral("abc"), W("a") + 1), 2);
    EXPECT_EQ(measure.VisibleLength(QStringLiteral("abc"), W("ab") + 1), 3);
    EXPECT_EQ(measure.VisibleLength(QStringLiteral("abc"), 1000), 3);

    // A long line drawn through a narrow clip looks as if it had been drawn whole.
    const QString line = QString(3000, u'w') + QStringLiteral(" end");
    // Draws the long line either whole or through DrawLines, where an "x" line stands one line
    // height above it, so that it starts at y = 20 both times.
    const auto draw = [&](bool whole) {
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        TCanvas canvas(&image, QRegion(0, 0, 60, 40));
        canvas.SetFont(TFont{TestFont(), 0});
        canvas.Brush().Style = bsClear;
        if (whole)
            canvas.TextOut(3, 20, line);
        else
            DrawLines({QStringLiteral("x"), line}, canvas, 3, 20 - measure.LineHeight(), measure);
        return image;
    };
    const QImage cut = draw(false);
    // Only the rows from 20 down are compared, since the "x" above them exists in one picture
    // only.
    EXPECT_EQ(cut.copy(0, 20, 80, 20), draw(true).copy(0, 20, 80, 20));
}

} // namespace
