#pragma once

#include "cuColors.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRegion>
#include <QSize>
#include <QStringList>
#include <QStringView>

#include <vector>

class TCanvas;

// Breaking cell texts into display lines and painting character ranges and caret marks over
// such lines.
//
// Texts are measured as the lists draw them: a TAB as a blank, CR and LF as nothing, and the
// list font has kerning off, so the width of a text is the sum of its characters' widths
// (plain texts measure from a table of per-character advances) and a highlight over some
// characters covers exactly what was drawn. Texts whose characters need shaping (combining
// marks, scripts that join or reorder, characters beyond the first plane) are measured
// whole by the font instead.

// The measures of one font.
class TTextMeasure {
public:
    explicit TTextMeasure(const QFont& font);

    const QFont& Font() const { return m_font; }
    // The height of a display line: the font's height (ascent, descent and one pixel).
    int LineHeight() const { return m_lineHeight; }
    int Width(QStringView text) const;
    // How many leading characters start left of width: the part of a text that can show in
    // that much room (the whole of a text that needs shaping).
    qsizetype VisibleLength(QStringView text, qint64 width) const;

    // Calls span(first, last) for the widths of characters first..last (0-based, last < first
    // meaning none), all of one text; cheap after the first call for that text.
    class TSpans {
    public:
        TSpans(const TTextMeasure& measure, QStringView text);
        qint64 Width(qsizetype first, qsizetype last) const;

    private:
        const TTextMeasure& m_measure;
        QStringView m_text;
        bool m_shaped;
        std::vector<double> m_sums; // m_sums[k]: advance of the first k characters
    };

private:
    static bool NeedsShaping(QStringView text);
    double Advance(QChar c) const;
    int ShapedWidth(QStringView text) const;

    QFont m_font;
    QFontMetricsF m_metrics;
    int m_lineHeight;
    mutable std::vector<float> m_advances; // per character code below kTableSize; < 0: not measured
};

// A range of characters of a text, 0-based, last inclusive.
struct TLineSpan {
    qsizetype First = 0;
    qsizetype Last = -1;
};

// Greedy word wrap: the lines of text no wider than maxWidth where the text can be broken,
// at blanks and line breaks only; every character is kept, so the lines joined give the text.
// Two adjacent line-break characters are one break. widest <- the widest line without its
// trailing blanks and breaks. Stops after maxLines lines (the count is then maxLines).
void WrapSpans(QStringView text, const TTextMeasure& measure, qint64 maxWidth, std::vector<TLineSpan>& lines,
               qint64& widest, qsizetype maxLines = -1);
// One line per line of text: a line ends at CR, at LF or at CR LF, and a NUL ends the text;
// lines keep their break characters, a final break adds no line. widest <- the widest line
// without its breaks (trailing blanks are measured).
void SplitSpans(QStringView text, const TTextMeasure& measure, std::vector<TLineSpan>& lines, qint64& widest);
// The number of lines SplitSpans gives, without measuring.
qsizetype SplitLineCount(QStringView text);

// The lines as strings, with the size of the block: the widest line by number of lines times
// lineHeight.
void WrapText(const QString& text, const TTextMeasure& measure, qint64 maxWidth, QSize& size, int lineHeight,
              QStringList& lines);
void SplitLines(const QString& text, const TTextMeasure& measure, QStringList& lines, QSize& size, int lineHeight);

// A one-line text shortened in its middle to at most maxWidth, an ellipsis in place of the
// characters left out, so that both its ends stay: head and tail <- how many characters of
// its start and of its end are kept (the start keeps one more when they differ, the end at
// least keepEnd while any are kept). A text that fits comes back whole (head its length,
// tail 0); where not even one character fits beside the ellipsis, the ellipsis alone.
QString ElideMiddle(const QString& text, const TTextMeasure& measure, qint64 maxWidth, qsizetype& head,
                    qsizetype& tail, qsizetype keepEnd = 0);

// The line (0-based) and the 1-based column of character position pos (1-based) in the lines.
// A position beyond the text gives the line after the last one.
void LinePosition(const QStringList& lines, qsizetype pos, qsizetype& line, qsizetype& column);
// The region covering characters first..last (1-based, inclusive) of the lines, line by line:
// from one pixel left of the first character to the right edge of the last one, one line
// height tall. Each line is laid out in the direction given (automatic: its own, as
// TCanvas::TextOut draws it); where that can reorder its characters (a right-to-left base
// or characters that run right to left), the region covers each piece of the range where the
// laid-out line places its glyphs, so a range may cover several pieces of a line.
QRegion RangeRegion(const QStringList& lines, qsizetype first, qsizetype last, const TTextMeasure& measure,
                    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto);

// Painting relative to the top-left corner (x, y) of the lines, each line in the canvas's text
// direction as DrawLines draws it.
void PaintRange(const QStringList& lines, qsizetype first, qsizetype last, TColor color, int y, int x,
                TCanvas& canvas, const TTextMeasure& measure);
// Every line over its full length, trailing blanks included.
void PaintTextBackground(const QStringList& lines, TCanvas& canvas, int x, TColor color, int y,
                         const TTextMeasure& measure);
// A bar two pixels wide: for pos 0 just before the first character, otherwise centred on the
// edge after character pos (its right edge, or its left one where it runs right to left).
void PaintCaretMark(const QStringList& lines, qsizetype pos, TCanvas& canvas, TColor color, int y, int x,
                    const TTextMeasure& measure);
// Line i at (x, y + i x line height), without its trailing breaks and blanks, TABs as blanks,
// in the canvas's font, colour and brush. What lies outside the canvas's clip rectangle is
// left out, so that a long text costs no more than the part that shows.
void DrawLines(const QStringList& lines, TCanvas& canvas, int x, int y, const TTextMeasure& measure);
