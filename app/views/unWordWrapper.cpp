#include "unWordWrapper.h"

#include "baCanvas.h"
#include "cuTextDirection.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Characters below this code that need no shaping measure from the advance table.
constexpr char16_t kTableSize = 0x0530;

bool IsBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

bool IsBlank(QChar c)
{
    return c == u' ';
}

// Latin, Greek and Cyrillic letters stand alone: each is one glyph of its own advance.
bool StandsAlone(char16_t c)
{
    return c < 0x0300 || (c >= 0x0370 && c < 0x0483) || (c >= 0x048A && c < kTableSize);
}

QString AsDrawn(QStringView text)
{
    QString drawn;
    drawn.reserve(text.size());
    for (QChar c : text) {
        if (IsBreak(c)) continue;
        drawn.append(c == u'\t' ? QChar(u' ') : c);
    }
    return drawn;
}

// Extends a line's end over the blanks that follow it, so that the next line starts with a
// character that is no blank.
qsizetype Extended(QStringView text, qsizetype end)
{
    while (end + 1 < text.size() && IsBlank(text[end + 1])) ++end;
    return end;
}

qsizetype TrimmedLast(QStringView text, qsizetype first, qsizetype last, bool blanksToo)
{
    while (last >= first && (IsBreak(text[last]) || (blanksToo && IsBlank(text[last])))) --last;
    return last;
}

// The end of the line starting at first (see WrapSpans); fits(last) tells whether characters
// first..last fit.
template <typename Fits>
qsizetype WrapLineEnd(QStringView text, qsizetype first, const Fits& fits)
{
    const qsizetype n = text.size();
    qsizetype breakAt = -1;
    bool inBlanks = false;
    for (qsizetype i = first; i < n; ++i) {
        const QChar c = text[i];
        if (IsBreak(c)) {
            if (breakAt < 0 || fits(i - 1)) return i + 1 < n && IsBreak(text[i + 1]) ? i + 1 : i;
            return Extended(text, breakAt);
        }
        if (inBlanks) {
            inBlanks = IsBlank(c);
            continue;
        }
        if (!IsBlank(c)) continue;
        if (!fits(i - 1)) return Extended(text, breakAt >= 0 ? breakAt : i - 1);
        // Blanks at the very start of a line are no place to break.
        if (i - 1 >= first) breakAt = i - 1;
        inBlanks = true;
    }
    if (breakAt < 0 || fits(n - 1)) return n - 1;
    return Extended(text, breakAt);
}

QStringList LineStrings(const QString& text, const std::vector<TLineSpan>& spans)
{
    QStringList lines;
    lines.reserve(qsizetype(spans.size()));
    for (const TLineSpan& span : spans) lines.append(text.sliced(span.First, span.Last - span.First + 1));
    return lines;
}

QSize BlockSize(qint64 widest, qsizetype lineCount, int lineHeight)
{
    return QSize(int(std::min<qint64>(widest, INT_MAX)), int(std::min<qint64>(qint64(lineCount) * lineHeight, INT_MAX)));
}

// The characters of a line that are drawn: without trailing CR, LF and blanks.
QStringView DrawnPart(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0 && (IsBreak(line[end - 1]) || IsBlank(line[end - 1]))) --end;
    return line.first(end);
}

// Whether a line laid out in that direction may show characters in another order than they
// are stored.
bool MayReorder(QStringView line, Qt::LayoutDirection direction)
{
    return direction == Qt::RightToLeft || HasRightToLeftText(line);
}

// A display line laid out as the canvas draws it (TABs as blanks, without its line breaks),
// telling where its characters' glyphs lie. The drawn part starts at x 0: blanks at the end of
// a right-to-left line, which are not drawn, lie left of it.
class TLaidOutLine {
public:
    TLaidOutLine(QStringView line, Qt::LayoutDirection direction, const TTextMeasure& measure)
    {
        QString text = line.toString();
        while (!text.isEmpty() && IsBreak(text.back())) text.chop(1);
        text.replace(u'\t', u' ');
        m_length = text.size();
        m_layout.setText(text);
        m_layout.setFont(measure.Font());
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(direction);
        option.setWrapMode(QTextOption::NoWrap);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        m_layout.createLine();
        m_layout.endLayout();
        const qsizetype drawn = DrawnPart(text).size();
        if (drawn == 0) return;
        const std::pair<double, double> extent = Extent(0, drawn - 1);
        m_shift = -extent.first;
        m_drawnWidth = extent.second - extent.first;
    }

    qsizetype Length() const { return m_length; }
    // Where the drawn characters end on the right.
    double DrawnWidth() const { return m_drawnWidth; }

    // The pieces of the line that characters first..last (0-based, within the line) cover,
    // left to right, touching pieces joined.
    std::vector<std::pair<double, double>> Pieces(qsizetype first, qsizetype last) const
    {
        std::vector<std::pair<double, double>> pieces;
        for (const QGlyphRun& run : m_layout.glyphRuns(int(first), int(last - first + 1))) {
            const QList<QPointF> positions = run.positions();
            const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
            for (qsizetype g = 0; g < positions.size() && g < advances.size(); ++g)
                pieces.emplace_back(positions[g].x() + m_shift, positions[g].x() + advances[g].x() + m_shift);
        }
        std::sort(pieces.begin(), pieces.end());
        std::vector<std::pair<double, double>> joined;
        for (const auto& piece : pieces) {
            if (!joined.empty() && piece.first <= joined.back().second + 0.5)
                joined.back().second = std::max(joined.back().second, piece.second);
            else
                joined.push_back(piece);
        }
        return joined;
    }

    // The edge of character index that comes after it in reading order: its right edge, or its
    // left one where it runs right to left; false for a character without a glyph.
    bool EdgeAfter(qsizetype index, double& x) const
    {
        const QList<QGlyphRun> runs = m_layout.glyphRuns(int(index), 1);
        if (runs.isEmpty()) return false;
        const std::pair<double, double> extent = Extent(index, index);
        x = runs.first().isRightToLeft() ? extent.first : extent.second;
        return true;
    }

private:
    std::pair<double, double> Extent(qsizetype first, qsizetype last) const
    {
        const std::vector<std::pair<double, double>> pieces = Pieces(first, last);
        if (pieces.empty()) return {0, 0};
        return {pieces.front().first, pieces.back().second};
    }

    QTextLayout m_layout;
    qsizetype m_length = 0;
    double m_shift = 0;
    double m_drawnWidth = 0;
};

Qt::LayoutDirection LineDirection(QStringView line, Qt::LayoutDirection direction)
{
    if (direction != Qt::LayoutDirectionAuto) return direction;
    return line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// The left edge of the caret bar after count characters of a line (0 < count <= its length),
// or before the first one for count 0: where the laid-out line puts the edge of that character.
int CaretBarLeft(QStringView text, qsizetype count, Qt::LayoutDirection direction, const TTextMeasure& measure)
{
    // Before everything: just outside the end the line starts from.
    if (count == 0 && direction != Qt::RightToLeft) return -3;
    if (!MayReorder(text, direction)) return measure.Width(text.first(count)) - 1;
    const TLaidOutLine laidOut(text, direction, measure);
    if (count == 0) return qRound(laidOut.DrawnWidth()) + 1;
    double edge = 0;
    // Characters without a glyph of their own (line breaks, joiners) take the edge of the
    // nearest one before them.
    for (qsizetype index = std::min(count, laidOut.Length()) - 1; index >= 0; --index)
        if (laidOut.EdgeAfter(index, edge)) return qRound(edge) - 1;
    return -1;
}

} // namespace

// ---- TTextMeasure ----

TTextMeasure::TTextMeasure(const QFont& font)
    : m_font(font), m_metrics(font), m_lineHeight(QFontMetrics(font).height()), m_advances(kTableSize, -1.0f)
{
}

bool TTextMeasure::NeedsShaping(QStringView text)
{
    return !std::all_of(text.begin(), text.end(), [](QChar c) { return StandsAlone(c.unicode()); });
}

double TTextMeasure::Advance(QChar c) const
{
    if (IsBreak(c)) return 0;
    if (c == u'\t') c = u' ';
    float& advance = m_advances[c.unicode()];
    if (advance < 0) advance = float(m_metrics.horizontalAdvance(c));
    return advance;
}

int TTextMeasure::ShapedWidth(QStringView text) const
{
    return qRound(m_metrics.horizontalAdvance(AsDrawn(text)));
}

int TTextMeasure::Width(QStringView text) const
{
    if (NeedsShaping(text)) return ShapedWidth(text);
    double sum = 0;
    for (QChar c : text) sum += Advance(c);
    return qRound(sum);
}

qsizetype TTextMeasure::VisibleLength(QStringView text, qint64 width) const
{
    if (NeedsShaping(text)) return text.size();
    double start = 0;
    qsizetype count = 0;
    while (count < text.size() && start < double(width)) start += Advance(text[count++]);
    return count;
}

TTextMeasure::TSpans::TSpans(const TTextMeasure& measure, QStringView text)
    : m_measure(measure), m_text(text), m_shaped(NeedsShaping(text))
{
    if (m_shaped) return;
    m_sums.resize(size_t(text.size()) + 1);
    double sum = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        sum += measure.Advance(text[k]);
        m_sums[size_t(k) + 1] = sum;
    }
}

qint64 TTextMeasure::TSpans::Width(qsizetype first, qsizetype last) const
{
    if (last < first) return 0;
    if (m_shaped) return m_measure.ShapedWidth(m_text.sliced(first, last - first + 1));
    return qRound64(m_sums[size_t(last) + 1] - m_sums[size_t(first)]);
}

// ---- Breaking texts into lines ----

void WrapSpans(QStringView text, const TTextMeasure& measure, qint64 maxWidth, std::vector<TLineSpan>& lines,
               qint64& widest, qsizetype maxLines)
{
    lines.clear();
    widest = 0;
    const TTextMeasure::TSpans spans(measure, text);
    // When the whole text fits, only its line breaks end lines: nothing need be measured for
    // the breaks (which matters for long texts that are measured whole by the font).
    const bool allFits = spans.Width(0, text.size() - 1) <= maxWidth;
    for (qsizetype first = 0; first < text.size();) {
        if (maxLines >= 0 && qsizetype(lines.size()) >= maxLines) return;
        const auto fits = [&](qsizetype last) { return allFits || last < first || spans.Width(first, last) <= maxWidth; };
        const qsizetype last = WrapLineEnd(text, first, fits);
        lines.push_back({first, last});
        widest = std::max(widest, spans.Width(first, TrimmedLast(text, first, last, true)));
        first = last + 1;
    }
}

void SplitSpans(QStringView text, const TTextMeasure& measure, std::vector<TLineSpan>& lines, qint64& widest)
{
    lines.clear();
    widest = 0;
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) text = text.first(nul);
    const TTextMeasure::TSpans spans(measure, text);
    for (qsizetype first = 0; first < text.size();) {
        qsizetype end = first;
        while (end < text.size() && !IsBreak(text[end])) ++end;
        const qsizetype contentLast = end - 1;
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
        const qsizetype last = std::min(end, text.size() - 1);
        lines.push_back({first, last});
        widest = std::max(widest, spans.Width(first, contentLast));
        first = last + 1;
    }
}

qsizetype SplitLineCount(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) text = text.first(nul);
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsBreak(text[i])) continue;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        ++count;
    }
    // A last line without a break of its own.
    if (!text.isEmpty() && !IsBreak(text.back())) ++count;
    return count;
}

void WrapText(const QString& text, const TTextMeasure& measure, qint64 maxWidth, QSize& size, int lineHeight,
              QStringList& lines)
{
    std::vector<TLineSpan> spans;
    qint64 widest = 0;
    WrapSpans(text, measure, maxWidth, spans, widest);
    lines = LineStrings(text, spans);
    size = BlockSize(widest, lines.size(), lineHeight);
}

void SplitLines(const QString& text, const TTextMeasure& measure, QStringList& lines, QSize& size, int lineHeight)
{
    std::vector<TLineSpan> spans;
    qint64 widest = 0;
    SplitSpans(text, measure, spans, widest);
    lines = LineStrings(text, spans);
    size = BlockSize(widest, lines.size(), lineHeight);
}

QString ElideMiddle(const QString& text, const TTextMeasure& measure, qint64 maxWidth, qsizetype& head,
                    qsizetype& tail, qsizetype keepEnd)
{
    head = text.size();
    tail = 0;
    if (measure.Width(text) <= maxWidth) return text;
    QString shown;
    for (qsizetype kept = text.size() - 1; kept >= 0; --kept) {
        tail = std::max(kept / 2, std::min(keepEnd, kept));
        head = kept - tail;
        shown = text.first(head) + QChar(0x2026) + text.last(tail);
        if (measure.Width(shown) <= maxWidth) break;
    }
    return shown;
}

// ---- Positions and ranges ----

void LinePosition(const QStringList& lines, qsizetype pos, qsizetype& line, qsizetype& column)
{
    line = 0;
    while (line < lines.size() && pos > lines[line].size()) pos -= lines[line++].size();
    column = pos;
}

QRegion RangeRegion(const QStringList& lines, qsizetype first, qsizetype last, const TTextMeasure& measure,
                    Qt::LayoutDirection direction)
{
    qsizetype firstLine, firstColumn, lastLine, lastColumn;
    LinePosition(lines, first, firstLine, firstColumn);
    LinePosition(lines, last, lastLine, lastColumn);
    if (lastLine >= lines.size()) {
        lastLine = lines.size() - 1;
        lastColumn = lastLine >= 0 ? lines[lastLine].size() : 0;
    }
    const int height = measure.LineHeight();
    QRegion region;
    for (qsizetype line = firstLine; line <= lastLine; ++line) {
        const QStringView text = lines[line];
        const qsizetype c1 = line == firstLine ? std::max<qsizetype>(firstColumn, 1) : 1;
        const qsizetype c2 = std::min(line == lastLine ? lastColumn : text.size(), text.size());
        if (c2 < c1) continue;
        const int top = int(line) * height;
        const Qt::LayoutDirection lineDirection = LineDirection(text, direction);
        if (!MayReorder(text, lineDirection)) {
            const int left = measure.Width(text.first(c1 - 1)) - 1;
            region += QRect(left, top, measure.Width(text.first(c2)) - left, height);
            continue;
        }
        const TLaidOutLine laidOut(text, lineDirection, measure);
        const qsizetype lastLaidOut = std::min(c2, laidOut.Length()) - 1;
        if (lastLaidOut < c1 - 1) continue;
        for (const auto& [left, right] : laidOut.Pieces(c1 - 1, lastLaidOut)) {
            const int x = qRound(left) - 1;
            region += QRect(x, top, qRound(right) - x, height);
        }
    }
    return region;
}

// ---- Painting ----

void PaintRange(const QStringList& lines, qsizetype first, qsizetype last, TColor color, int y, int x,
                TCanvas& canvas, const TTextMeasure& measure)
{
    if (last < first) std::swap(first, last);
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = color;
    canvas.FillRegion(RangeRegion(lines, first, last, measure, canvas.TextDirection()).translated(x, y));
}

void PaintTextBackground(const QStringList& lines, TCanvas& canvas, int x, TColor color, int y,
                         const TTextMeasure& measure)
{
    if (lines.isEmpty()) return;
    qsizetype length = 0;
    for (const QString& line : lines) length += line.size();
    PaintRange(lines, 1, length, color, y, x, canvas, measure);
}

void PaintCaretMark(const QStringList& lines, qsizetype pos, TCanvas& canvas, TColor color, int y, int x,
                    const TTextMeasure& measure)
{
    qsizetype line, column;
    LinePosition(lines, std::max<qsizetype>(pos, 1), line, column);
    if (line >= lines.size()) {
        if (lines.isEmpty()) return;
        line = lines.size() - 1;
        column = lines[line].size();
    }
    const QStringView text = lines[line];
    column = std::clamp<qsizetype>(column, 1, text.size());
    const int barLeft = CaretBarLeft(text, pos == 0 ? 0 : column, LineDirection(text, canvas.TextDirection()), measure);
    const int height = measure.LineHeight();
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = color;
    canvas.FillRect(Bounds(x + barLeft, y + int(line) * height, 2, height));
}

void DrawLines(const QStringList& lines, TCanvas& canvas, int x, int y, const TTextMeasure& measure)
{
    const int height = measure.LineHeight();
    const TRect clip = canvas.ClipRect();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qint64 top = y + i * height;
        if (top >= clip.Bottom) break;
        if (top + height <= clip.Top) continue;
        const QStringView drawn = DrawnPart(lines[i]);
        QString text = drawn.first(measure.VisibleLength(drawn, clip.Right - x)).toString();
        text.replace(u'\t', u' ');
        if (!text.isEmpty()) canvas.TextOut(x, int(top), text);
    }
}
