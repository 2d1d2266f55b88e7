#include "baHtmlTablePrint.h"

#include "baHtmlPrint.h"
#include "baRowChunks.h"
#include "baTextMeasure.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <unordered_map>
#include <vector>

// The lines a worker breaks cells' texts into, kept by their break keys: a column's values
// are often of a few patterns ("v14000-1", "v23456-7"), each then laid out once.
class TCellLines {
public:
    TCellLines(const QFont& font, const QPaintDevice& device) : Measure(font, &device), Layout(QString(), font, &device) {}
    // Where each line begins in the text, laid out in its column by layOut(Layout) unless known.
    template <typename LayOut>
    const std::vector<int>& Starts(QStringView text, int column, const LayOut& layOut)
    {
        m_key.assign(reinterpret_cast<const char*>(&column), sizeof column);
        const bool keyed = Measure.AppendBreakKey(text, m_key);
        if (keyed)
            if (const auto known = m_known.find(m_key); known != m_known.end()) return known->second;
        layOut(Layout);
        m_starts.clear();
        for (int i = 0; i < Layout.lineCount(); ++i) m_starts.push_back(Layout.lineAt(i).textStart());
        if (keyed && m_known.size() < kMostKept) return m_known.emplace(m_key, m_starts).first->second;
        return m_starts;
    }

    TTextMeasure Measure;
    QTextLayout Layout;

private:
    // Patterns kept, at most: a few megabytes.
    static constexpr size_t kMostKept = 20000;
    std::string m_key;
    std::vector<int> m_starts;
    std::unordered_map<std::string, std::vector<int>> m_known;
};

namespace {

// Rows per column kept as the widest by each measure: the layout's own measure may order
// values of nearly equal width otherwise than ours.
constexpr int kWidestKept = 3;
// Pixels of the layout's resolution (CSS pixels) that a value must stay narrower than its
// column by, beyond our measure, to be taken as one line.
constexpr double kFitMargin = 1.0;
// Rows whose lines one thread works out, at least; and the threads at most.
constexpr int kRowsPerThread = 2000;
constexpr unsigned kMostThreads = 8;
// The resolution the layout's pixel lengths (borders, padding) are given at.
constexpr double kCssDpi = 96.0;

// The border colours of the layout's tables: a frame raised, cells sunk.
const QColor kBorderDark(0x80, 0x80, 0x80);
const QColor kBorderLight(0xC0, 0xC0, 0xC0);

// White space that the layout collapses: every kind but the non-breaking space.
bool IsHtmlSpace(QChar c)
{
    return c.isSpace() && c != QChar::Nbsp;
}

// The character an entity's name (between '&' and ';') stands for; null when unknown.
QChar EntityCharacter(QStringView name)
{
    static const struct {
        const char16_t* name;
        char16_t character;
    } named[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", 0xA0}};
    for (const auto& entity : named)
        if (name == QStringView(entity.name)) return QChar(entity.character);
    if (!name.startsWith(u'#')) return QChar();
    bool ok = false;
    const uint code = name.startsWith(u"#x", Qt::CaseInsensitive) ? name.sliced(2).toUInt(&ok, 16) : name.sliced(1).toUInt(&ok, 10);
    // Characters beyond the 16-bit range would need two units, and the layout reads 128 to
    // 159 as Windows characters: rare enough to be laid out in full.
    if (!ok || code == 0 || (code >= 0x80 && code < 0xA0) || code > 0xFFFF || QChar::isSurrogate(code)) return QChar();
    return QChar(char16_t(code));
}

// Appends a character of the cell's text as the layout shows it: white space at its start
// dropped and runs of it made one blank.
void AppendShown(QString& text, QChar c)
{
    if (IsHtmlSpace(c)) {
        if (text.isEmpty() || text.back() == u' ') return;
        c = u' ';
    }
    text += c;
}

bool ParseCellContent(QStringView content, THtmlTableCell& cell)
{
    qsizetype linkStart = -1;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content[i];
        if (c == u'&') {
            const qsizetype end = content.indexOf(u';', i);
            if (end < 0 || end - i > 10) return false;
            const QChar character = EntityCharacter(content.sliced(i + 1, end - i - 1));
            if (character.isNull()) return false;
            AppendShown(cell.Text, character);
            i = end;
        } else if (c == u'<') {
            const qsizetype end = content.indexOf(u'>', i);
            if (end < 0) return false;
            const QStringView tag = content.sliced(i + 1, end - i - 1);
            if (tag.startsWith(u"a href=\"") && linkStart < 0) {
                linkStart = cell.Text.size();
            } else if (tag == u"/a" && linkStart >= 0) {
                cell.Links.append({linkStart, cell.Text.size() - linkStart});
                linkStart = -1;
            } else {
                return false;
            }
            i = end;
        } else {
            AppendShown(cell.Text, c);
        }
    }
    return linkStart < 0;
}

// The attribute's value in a table's opening tag; empty when it has none.
QString Attribute(const QString& tag, const QString& name)
{
    const QRegularExpression pattern(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(name), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(tag).captured(1);
}

QTextTable* FirstTable(QTextDocument& document)
{
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) return table;
    return nullptr;
}

QTextBlock CellBlock(QTextTable& table, int row, int column)
{
    return table.cellAt(row, column).firstCursorPosition().block();
}

// The widest values of a column by one measure, widest first.
class TWidest {
public:
    // Of equal widths the first row is kept, in whatever order the rows are offered.
    void Offer(double width, int row)
    {
        const std::pair<double, int> offered(width, row);
        if (int(m_rows.size()) == kWidestKept && !Before(offered, m_rows.back())) return;
        m_rows.insert(std::upper_bound(m_rows.begin(), m_rows.end(), offered, Before), offered);
        if (int(m_rows.size()) > kWidestKept) m_rows.pop_back();
    }
    void Merge(const TWidest& other)
    {
        for (const auto& [width, row] : other.m_rows) Offer(width, row);
    }
    double Widest() const { return m_rows.empty() ? 0 : m_rows.front().first; }
    // Whether Offer could keep a width up to this one.
    bool MightTake(double width) const { return int(m_rows.size()) < kWidestKept || width > m_rows.back().first; }
    void AddRows(QList<int>& rows) const
    {
        for (const auto& kept : m_rows) rows.append(kept.second);
    }

private:
    static bool Before(const std::pair<double, int>& a, const std::pair<double, int>& b)
    {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    }

    std::vector<std::pair<double, int>> m_rows;
};

// A value's width as the rows' font sets it, white space at its ends left out: rounded up to
// what a float holds, so that a value kept as one is never taken for narrower than it is.
float TextWidth(TTextMeasure& measure, const QString& text)
{
    const double width = measure.Width(QStringView(text).trimmed());
    const float kept = float(width);
    return double(kept) < width ? std::nextafter(kept, std::numeric_limits<float>::infinity()) : kept;
}

// The parts a walk over rows 1 to count (not included) is cut into: one for each thread that
// it runs on, and a long walk runs on several, as many as asked for or else as the machine
// has.
int PartsFor(int count, int threads)
{
    if (threads > 0) return std::clamp(threads, 1, std::max(count - 1, 1));
    return count < 2 * kRowsPerThread ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads));
}

// Whether the font draws every character itself: one drawn by a stand-in font may make its
// line higher.
class TFontCoverage {
public:
    explicit TFontCoverage(const QFontMetricsF& metrics) : m_metrics(metrics), m_known(0x10000, 0) {}
    bool Covers(const QString& text)
    {
        for (const QChar c : text) {
            quint8& known = m_known[c.unicode()];
            if (known == 0) known = m_metrics.inFont(c) ? 1 : 2;
            if (known == 2) return false;
        }
        return true;
    }

private:
    const QFontMetricsF& m_metrics;
    std::vector<quint8> m_known; // 0 not asked yet, 1 in the font, 2 not
};

} // namespace

bool ParseHtmlTableRow(QStringView line, QList<THtmlTableCell>& cells)
{
    // The cells of the row before keep their room for this row's texts: rows are parsed by
    // the million, a few times each.
    qsizetype count = 0;
    const auto done = [&](bool parsed) {
        cells.resize(count);
        return parsed && count > 0;
    };
    QStringView rest = line.trimmed();
    if (!rest.startsWith(u"<tr>") || !rest.endsWith(u"</tr>")) return done(false);
    rest = rest.sliced(4, rest.size() - 9);
    while (!rest.isEmpty()) {
        if (!rest.startsWith(u"<td>")) return done(false);
        const qsizetype end = rest.indexOf(u"</td>");
        if (end < 0) return done(false);
        if (count == cells.size()) cells.emplace_back();
        THtmlTableCell& cell = cells[count++];
        cell.Text.resize(0);
        cell.Links.resize(0);
        if (!ParseCellContent(rest.sliced(4, end - 4), cell)) return done(false);
        rest = rest.sliced(end + 5);
    }
    return done(true);
}

THtmlTablePrint::THtmlTablePrint() = default;
THtmlTablePrint::~THtmlTablePrint() = default;

bool THtmlTablePrint::Load(const QString& html)
{
    m_html = html;
    m_rows.clear();
    const qsizetype bodyStart = m_html.indexOf(QLatin1String("<body>"), 0, Qt::CaseInsensitive);
    const qsizetype bodyEnd = m_html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    if (bodyStart < 0 || bodyEnd < bodyStart) return false;
    m_head = m_html.left(bodyStart + 6);
    enum { before, inTable, after } state = before;
    qsizetype at = bodyStart + 6;
    while (at < bodyEnd) {
        qsizetype end = m_html.indexOf(u'\n', at);
        if (end < 0 || end > bodyEnd) end = bodyEnd;
        const QStringView line = QStringView(m_html).sliced(at, end - at);
        const QStringView trimmed = line.trimmed();
        at = end + 1;
        if (trimmed.isEmpty()) continue;
        if (state == before && trimmed.startsWith(u"<table ")) {
            m_tableOpening = line.toString();
            state = inTable;
        } else if (state == inTable && trimmed.startsWith(u"<tr>")) {
            m_rows.append(line);
        } else if (state == inTable && trimmed == u"</table>") {
            state = after;
        } else {
            return false;
        }
    }
    if (state != after || m_rows.size() < 2) return false;
    m_tail = QStringLiteral("  </table>\r\n") + m_html.mid(bodyEnd);
    m_columns = int(m_rows.front().count(u"<td"));
    return m_columns > 0;
}

// The rows' fonts and colours as the layout takes them from the page's style, and the rows
// that decide the columns' widths: the widest values and the widest words of each column.
// False when a row is not text cells, or holds characters the font does not draw (another
// font's lines may be higher) or right-to-left text.
bool THtmlTablePrint::MeasureColumns(QPaintDevice& device, int threads, QList<int>& wideRows, const TRowsDone& report)
{
    {
        QTextDocument sample;
        QString row = QStringLiteral("<tr><td>x<a href=\"x\">x</a></td>");
        for (int c = 1; c < m_columns; ++c) row += QStringLiteral("<td>&nbsp;</td>");
        sample.setHtml(m_head + m_tableOpening + m_rows.front().toString() + row + QStringLiteral("</tr>") + m_tail);
        QTextTable* table = FirstTable(sample);
        if (!table || table->rows() != 2) return false;
        QTextBlock::iterator fragment = CellBlock(*table, 1, 0).begin();
        if (fragment.atEnd()) return false;
        m_font = fragment.fragment().charFormat().font();
        m_color = fragment.fragment().charFormat().foreground().color();
        if ((++fragment).atEnd()) return false;
        m_linkFont = fragment.fragment().charFormat().font();
        m_linkColor = fragment.fragment().charFormat().foreground().color();
    }
    struct TPart {
        bool Taken = true;
        std::vector<TWidest> Values;
        std::vector<TWidest> Words;
        // Made on the part's thread, and kept for its chunks: it learns the font as it goes.
        std::unique_ptr<TTextMeasure> Measure;
    };
    std::vector<TPart> parts(size_t(PartsFor(int(m_rows.size()), threads)));
    for (TPart& part : parts) {
        part.Values.resize(size_t(m_columns));
        part.Words.resize(size_t(m_columns));
    }
    m_cellWidths.assign(size_t(m_rows.size() - 1) * size_t(m_columns), 0);
    // A word is never wider than its value by more than this (its neighbours' kerning).
    const double wordSlack = kFitMargin * device.logicalDpiX() / kCssDpi;
    const auto measure = [&](int worker, int, int from, int to, TRowCounter& counter) {
        TPart& measured = parts[size_t(worker)];
        if (!measured.Taken) return;
        // A font's metrics of its own: this may run beside other threads.
        const QFontMetricsF metrics(m_font, &device);
        TFontCoverage coverage(metrics);
        if (!measured.Measure) measured.Measure = std::make_unique<TTextMeasure>(m_font, &device);
        TTextMeasure& measure = *measured.Measure;
        QList<THtmlTableCell> cells;
        QTextBoundaryFinder words;
        for (int row = from; row < to; ++row, counter.Done()) {
            if (!ParseHtmlTableRow(m_rows[row], cells) || cells.size() != m_columns) {
                measured.Taken = false;
                return;
            }
            for (int c = 0; c < m_columns; ++c) {
                const QString& text = cells[c].Text;
                // Right-to-left text stands at the right of its cell, which we do not draw.
                if (!coverage.Covers(text) || text.isRightToLeft()) {
                    measured.Taken = false;
                    return;
                }
                const float width = TextWidth(measure, text);
                m_cellWidths[size_t(row - 1) * size_t(m_columns) + size_t(c)] = width;
                measured.Values[size_t(c)].Offer(width, row);
                // Most values are too narrow for any of their words to be among the widest.
                if (!measured.Words[size_t(c)].MightTake(width + wordSlack)) continue;
                words = QTextBoundaryFinder(QTextBoundaryFinder::Line, text);
                double widest = 0;
                qsizetype start = 0;
                for (qsizetype end = words.toNextBoundary(); end > 0; end = words.toNextBoundary()) {
                    widest = std::max(widest, end - start == text.size() ? width : measure.Width(QStringView(text).sliced(start, end - start).trimmed()));
                    start = end;
                }
                measured.Words[size_t(c)].Offer(widest, row);
            }
        }
    };
    RunChunks(int(m_rows.size()), int(parts.size()), measure, report);
    wideRows.clear();
    m_widestValue.clear();
    for (int c = 0; c < m_columns; ++c) {
        TWidest values;
        TWidest words;
        for (const TPart& part : parts) {
            if (!part.Taken) return false;
            values.Merge(part.Values[size_t(c)]);
            words.Merge(part.Words[size_t(c)]);
        }
        values.AddRows(wideRows);
        words.AddRows(wideRows);
        m_widestValue.append(values.Widest());
    }
    std::sort(wideRows.begin(), wideRows.end());
    wideRows.erase(std::unique(wideRows.begin(), wideRows.end()), wideRows.end());
    return true;
}

QString THtmlTablePrint::StandInPage(const QList<int>& wideRows, int repeats) const
{
    QString page = m_head + QStringLiteral("\r\n") + m_tableOpening + QStringLiteral("\r\n");
    page += m_rows.front().toString() + QStringLiteral("\r\n");
    for (int i = 0; i < repeats; ++i)
        for (const int row : wideRows) page += m_rows[row].toString() + QStringLiteral("\r\n");
    return page + m_tail;
}

bool THtmlTablePrint::FitsOneLine(TTextMeasure& measure, double width, const QString& text, int column) const
{
    // Most values are narrower than their column by far; many others, as wide as the widest,
    // are of characters whose overhang the column surely holds.
    const double room = m_columnWidth[column] - m_fitMargin;
    return m_widestValue[column] <= room || width <= room || measure.SurelyOneLine(text, m_columnWidth[column]);
}

void THtmlTablePrint::LayOutCell(QTextLayout& layout, const THtmlTableCell& cell, int column) const
{
    layout.setText(cell.Text);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(m_columnWidth[column]);
    layout.endLayout();
}

int THtmlTablePrint::LineCount(const THtmlTableCell& cell, int column) const
{
    if (FitsOneLine(*m_measure, TextWidth(*m_measure, cell.Text), cell.Text, column)) return 1;
    LayOutCell(*m_cellLayout, cell, column);
    return std::max(m_cellLayout->lineCount(), 1);
}

void THtmlTablePrint::BreakRows(TCellLines& lines, int from, int to, TRowBreaks& breaks, TRowCounter& counter) const
{
    QList<THtmlTableCell> cells;
    for (int row = from; row < to; ++row, counter.Done()) {
        ParseHtmlTableRow(m_rows[row], cells);
        breaks.RowStart.push_back(int(breaks.Entries.size()));
        int most = 1;
        for (int c = 0; c < m_columns; ++c) {
            if (FitsOneLine(lines.Measure, m_cellWidths[size_t(row - 1) * size_t(m_columns) + size_t(c)], cells[c].Text, c))
                continue;
            const std::vector<int>& starts
                = lines.Starts(cells[c].Text, c, [&](QTextLayout& layout) { LayOutCell(layout, cells[c], c); });
            if (starts.size() < 2) continue;
            breaks.Entries.push_back(c);
            breaks.Entries.push_back(int(starts.size()));
            breaks.Entries.insert(breaks.Entries.end(), starts.begin() + 1, starts.end());
            most = std::max(most, int(starts.size()));
        }
        breaks.Lines.push_back(most);
    }
}

QList<double> THtmlTablePrint::LineTops(double textTop, int lines) const
{
    // A line that would reach into the page's foot goes on at the top of the next page.
    const int page = int(std::floor(textTop / m_pageHeight));
    double limit = (page + 1) * m_pageHeight - m_pageMargin;
    double y = std::max(textTop, page * m_pageHeight + m_pageMargin);
    QList<double> tops;
    for (int i = 0; i < lines; ++i) {
        if (y + m_lineHeight > limit) {
            y = std::max(y, limit + 2 * m_pageMargin);
            limit += m_pageHeight;
        }
        tops.append(y);
        y += m_lineHeight;
    }
    return tops;
}

THtmlTablePrint::TRowPlace THtmlTablePrint::PlaceRow(double top, int lines, TRowPlace* previous, bool whole) const
{
    // The cells' edges stay out of the pages' margins; a row whose first line cannot begin on
    // its page goes to the next one, and the row before it then reaches down to the foot.
    const double margin = m_pageMargin - m_padding;
    const int page = int(std::floor(top / m_pageHeight));
    const double pageTop = page * m_pageHeight + margin;
    const double pageBottom = (page + 1) * m_pageHeight - margin;
    if (top > pageBottom) top = pageTop + m_pageHeight;
    else if (top < pageTop) top = pageTop;
    QList<double> tops = LineTops(top + m_padding, lines);
    bool toNextPage = tops.front() >= pageBottom;
    // A record is read on one page: a row whose lines would go on over the foot goes there
    // whole too, unless it is taller than a page and would go on over the next one as well.
    if (whole && !toNextPage && SpansPages(tops))
        toNextPage = !SpansPages(LineTops(pageTop + m_pageHeight + m_padding, lines));
    if (toNextPage) {
        top = pageTop + m_pageHeight;
        if (previous) previous->Height = pageBottom - previous->Top;
        tops = LineTops(top + m_padding, lines);
    }
    TRowPlace place;
    place.Top = top;
    place.Lines = lines;
    place.TextTop = tops.front();
    place.Height = tops.back() + m_lineHeight - (top + m_padding) + m_cellExtra + 2 * m_padding;
    return place;
}

bool THtmlTablePrint::SpansPages(const QList<double>& lineTops) const
{
    return std::floor(lineTops.front() / m_pageHeight) != std::floor(lineTops.back() / m_pageHeight);
}

// Reads the stand-in's layout: the columns, the lengths that place rows and lines, checked
// by placing the stand-in's own rows.
bool THtmlTablePrint::ReadStandIn(QPaintDevice& device, const QList<int>& wideRows, int repeats)
{
    QTextTable* table = FirstTable(*m_standIn);
    if (!table || table->columns() != m_columns || table->rows() != 1 + repeats * wideRows.size()) return false;
    QAbstractTextDocumentLayout& layout = *m_standIn->documentLayout();
    const double scale = device.logicalDpiY() / kCssDpi;
    m_columnLeft.clear();
    m_columnWidth.clear();
    for (int c = 0; c < m_columns; ++c) {
        const QRectF cell = layout.blockBoundingRect(CellBlock(*table, 1, c));
        m_columnLeft.append(cell.left());
        m_columnWidth.append(cell.width());
    }
    m_padding = Attribute(m_tableOpening, QStringLiteral("cellpadding")).toDouble() * scale;
    m_border = Attribute(m_tableOpening, QStringLiteral("border")).toDouble() * scale;
    const QTextLine firstLine = CellBlock(*table, 1, 0).layout()->lineAt(0);
    m_lineHeight = firstLine.height();
    m_ascent = firstLine.ascent();

    // Each stand-in row: where its first line stands and its cells' lines, which our own
    // count must match.
    QList<double> textTops;
    QList<int> lines;
    QList<THtmlTableCell> cells;
    // The margin of a page: the first line on a page after the first, a row's or one that
    // went on from the page before, stands that far below the page's top edge.
    m_pageMargin = m_pageHeight;
    for (int row = 1; row < table->rows(); ++row) {
        ParseHtmlTableRow(m_rows[wideRows[(row - 1) % wideRows.size()]], cells);
        int most = 1;
        for (int c = 0; c < m_columns; ++c) {
            const QTextTableCell cell = table->cellAt(row, c);
            const QTextBlock block = CellBlock(*table, row, c);
            if (cell.lastCursorPosition().block() != block) return false;
            const int count = block.layout()->lineCount();
            if (count != LineCount(cells[c], c)) return false;
            const double blockTop = layout.blockBoundingRect(block).top();
            for (int i = 0; i < count; ++i) {
                const double top = blockTop + block.layout()->lineAt(i).y();
                const int page = int(std::floor(top / m_pageHeight));
                if (page > 0) m_pageMargin = std::min(m_pageMargin, top - page * m_pageHeight);
            }
            most = std::max(most, count);
        }
        const QTextBlock block = CellBlock(*table, row, 0);
        textTops.append(layout.blockBoundingRect(block).top() + block.layout()->lineAt(0).y());
        lines.append(most);
    }
    if (textTops.size() < 2 || textTops[0] >= m_pageHeight || textTops[1] >= m_pageHeight) return false;
    if (m_pageMargin >= m_pageHeight / 2) return false;
    m_cellExtra = textTops[1] - textTops[0] - lines[0] * m_lineHeight - 2 * (m_padding + m_border);

    m_places.clear();
    for (int row = 0; row < textTops.size(); ++row) {
        const double top = row == 0 ? textTops[0] - m_padding : m_places.back().Top + m_places.back().Height + 2 * m_border;
        m_places.append(PlaceRow(top, lines[row], row == 0 ? nullptr : &m_places.back(), false));
        if (std::abs(m_places.back().TextTop - textTops[row]) > 0.01) return false;
    }
    // Without spacing between the cells the frame's border stands right against theirs (the
    // layout's own frame rectangle is not in the cells' coordinates).
    m_frameLeft = m_columnLeft.front() - m_padding - 2 * m_border;
    m_frameRight = m_columnLeft.back() + m_columnWidth.back() + m_padding + 2 * m_border;
    m_rowOneTop = textTops[0] - m_padding - m_border;
    m_tailHeight = m_standIn->size().height() - (m_places.back().Top + m_places.back().Height);
    return PagesOfHeight(m_standIn->size().height()) == m_standIn->pageCount();
}

int THtmlTablePrint::PagesOfHeight(double height) const
{
    return std::max(1, int(std::ceil(height / m_pageHeight - 1e-9)));
}

bool THtmlTablePrint::Layout(QPaintDevice& device, QSizeF pageSize, int threads, const TLayoutProgress& progress,
                             const TPagesReady& pagesReady)
{
    // Each row is measured, then broken into lines.
    const int rows = int(m_rows.size()) - 1;
    const auto reportFrom = [&](int before) -> TRowsDone {
        if (!progress) return {};
        return [&, before](int done) { progress(before + done, 2 * rows); };
    };
    m_pageCount = 0;
    m_drawable = 0;
    m_places.clear();
    // The cells' widths serve the layout alone.
    const auto dropWidths = qScopeGuard([this] { m_cellWidths = {}; });
    if (m_rows.size() < 2 || Attribute(m_tableOpening, QStringLiteral("cellspacing")) != u"0") return false;
    QList<int> wideRows;
    if (!MeasureColumns(device, threads, wideRows, reportFrom(0))) return false;
    m_measure = std::make_unique<TTextMeasure>(m_font, &device);
    // The rows' font at the device's size, for drawing a page's text at once.
    m_glyphFont = GlyphFont(device);
    m_cellLayout = std::make_unique<QTextLayout>(QString(), m_font, &device);
    m_fitMargin = kFitMargin * device.logicalDpiX() / kCssDpi;
    m_pageHeight = pageSize.height();
    // The wide rows again and again over some pages, so that rows and lines are seen going
    // over to the next page.
    const double scale = device.logicalDpiY() / kCssDpi;
    const double roughPitch = QFontMetricsF(m_font, &device).height() + 8 * scale;
    const int repeats = std::max(2, int(3 * m_pageHeight / roughPitch) / int(wideRows.size()) + 1);
    m_standIn = std::make_unique<THtmlPageDocument>(THtmlImageLoader());
    m_standIn->setHtml(StandInPage(wideRows, repeats));
    m_standIn->Paginate(device, pageSize);
    if (!ReadStandIn(device, wideRows, repeats)) return false;

    // The rows' lines, worked out on several threads for a long table: each value that
    // needs more than one line is laid out, which takes most of the time. The rows are placed
    // as their chunks come in, and the pages before the last row placed are told of meanwhile.
    // Pages may be drawn on other threads meanwhile: what they read is never moved (the
    // places have their room from the start, each chunk keeps its lines) nor changed once told.
    m_places.clear();
    m_places.reserve(rows);
    const int workers = PartsFor(int(m_rows.size()), threads);
    const TChunks cut(int(m_rows.size()), workers);
    m_chunkRows = cut.Rows;
    m_breaks = std::vector<TRowBreaks>(size_t(cut.Count));
    const auto chunkDone = std::make_unique<std::atomic<bool>[]>(size_t(cut.Count));
    // Each made on its worker's thread, as a layout of its own must be, and kept for its
    // chunks: it learns the font and the values' patterns as it goes.
    std::vector<std::unique_ptr<TCellLines>> cellLines(static_cast<size_t>(workers));
    const auto breakRows = [&](int worker, int chunk, int from, int to, TRowCounter& counter) {
        TRowBreaks& breaks = m_breaks[size_t(chunk)];
        std::unique_ptr<TCellLines>& lines = cellLines[size_t(worker)];
        if (!lines) lines = std::make_unique<TCellLines>(m_font, device);
        BreakRows(*lines, from, to, breaks, counter);
        breaks.RowStart.push_back(int(breaks.Entries.size()));
        chunkDone[size_t(chunk)].store(true, std::memory_order_release);
    };
    int placed = 0; // chunks
    const TRowsDone report = reportFrom(rows);
    const auto placeDone = [&](int done) {
        const int before = placed;
        for (; placed < cut.Count && chunkDone[size_t(placed)].load(std::memory_order_acquire); ++placed)
            PlaceChunk(m_breaks[size_t(placed)]);
        if (report) report(done);
        if (placed == before) return;
        // A row placed later may stretch the last one placed, down to its page's foot.
        m_drawable.store(int(m_places.size()) - 1, std::memory_order_release);
        m_pageCount = int(std::floor(m_places.back().Top / m_pageHeight));
        if (pagesReady) pagesReady(m_pageCount);
    };
    RunChunks(int(m_rows.size()), workers, breakRows, placeDone);
    m_drawable.store(int(m_places.size()), std::memory_order_release);
    m_pageCount = PagesOfHeight(m_places.back().Top + m_places.back().Height + m_tailHeight);
    return true;
}

void THtmlTablePrint::PlaceChunk(TRowBreaks& chunk)
{
    for (const int lines : chunk.Lines) {
        const double top = m_places.isEmpty() ? m_rowOneTop + m_border
                                              : m_places.back().Top + m_places.back().Height + 2 * m_border;
        m_places.append(PlaceRow(top, lines, m_places.isEmpty() ? nullptr : &m_places.back(), true));
    }
    std::vector<int>().swap(chunk.Lines);
}

QList<int> THtmlTablePrint::FirstRowOfPages() const
{
    QList<int> first(m_pageCount, -1);
    for (int row = int(m_places.size()); row >= 1; --row) {
        const int page = int(std::floor(m_places[row - 1].TextTop / m_pageHeight));
        if (page < m_pageCount) first[page] = row;
    }
    if (m_pageCount > 0) first[0] = 0;
    return first;
}

QRawFont THtmlTablePrint::GlyphFont(const QPaintDevice& device) const
{
    if (m_font.pointSizeF() <= 0) return {};
    QRawFont font = QRawFont::fromFont(m_font);
    font.setPixelSize(m_font.pointSizeF() * device.logicalDpiY() / 72.0);
    return font;
}

void THtmlTablePrint::DrawPage(QPainter& painter, int page) const
{
    DrawPage(painter, page, m_glyphFont);
}

void THtmlTablePrint::DrawPage(QPainter& painter, int page, const QRawFont& glyphFont) const
{
    if (page < 0 || page >= m_pageCount) return;
    painter.save();
    const double pageTop = page * m_pageHeight;
    const double edge = m_pageMargin - m_padding - m_border; // of the cells on a page
    if (page == 0) {
        // The head and the first row as the layout draws them on the stand-in, where they
        // stand as they do on the whole page.
        painter.save();
        const QRectF band(0, 0, m_frameRight + m_frameLeft, m_rowOneTop);
        painter.setClipRect(band);
        m_standIn->drawContents(&painter, band);
        painter.restore();
    }
    const double clipTop = page == 0 ? m_rowOneTop : edge;
    const double clipBottom = m_pageHeight - edge;
    painter.setClipRect(QRectF(0, clipTop, m_frameRight + m_frameLeft, clipBottom - clipTop));
    // The rows that reach onto the page: their places grow with them.
    const auto bottomOf = [&](const TRowPlace& place) { return place.Top + place.Height + m_border; };
    // The rows placed for good: the layout may still go on.
    const auto placesEnd = m_places.cbegin() + m_drawable.load(std::memory_order_acquire);
    const auto firstRow = std::partition_point(m_places.cbegin(), placesEnd, [&](const TRowPlace& place) {
        return bottomOf(place) <= pageTop + clipTop;
    });
    double top = -1;
    double bottom = -1;
    auto place = firstRow;
    TTextBatch batch(glyphFont);
    const QFontMetricsF metrics(m_font, painter.device());
    for (; place != placesEnd && place->Top - m_border < pageTop + clipBottom; ++place) {
        DrawRow(painter, batch, metrics, int(place - m_places.cbegin()) + 1, pageTop);
        if (top < 0) top = std::max(place->Top - m_border - pageTop, clipTop);
        bottom = std::min(bottomOf(*place) - pageTop, clipBottom);
    }
    painter.setPen(m_color);
    batch.Draw(painter);
    if (top >= 0 && m_border > 0) DrawCellBorders(painter, firstRow, place, pageTop, top, bottom);
    painter.setClipping(false);
    // On the first page the frame's top stands above the head, drawn with it.
    if (top >= 0 && m_border > 0)
        DrawOuterFrame(painter, page == 0 ? top : top - m_border, bottom + m_border, page > 0);
    painter.restore();
}

void THtmlTablePrint::DrawRow(QPainter& painter, TTextBatch& batch, const QFontMetricsF& metrics, int row,
                              double pageTop) const
{
    QList<THtmlTableCell> cells;
    if (!ParseHtmlTableRow(m_rows[row], cells)) return;
    const TRowPlace& place = m_places[row - 1];
    const double baseline = place.TextTop - pageTop + m_ascent;
    // The cells of more than one line, each with its line count and where its lines begin.
    const TRowBreaks& chunk = m_breaks[size_t(row - 1) / size_t(m_chunkRows)];
    const size_t inChunk = size_t(row - 1) % size_t(m_chunkRows);
    const int* wrapped = chunk.Entries.data() + chunk.RowStart[inChunk];
    const int* wrappedEnd = chunk.Entries.data() + chunk.RowStart[inChunk + 1];
    // Where the lines of the row's cells stand: the same for every cell.
    const QList<double> tops = wrapped == wrappedEnd ? QList<double>() : LineTops(place.TextTop, place.Lines);
    for (int c = 0; c < m_columns && c < cells.size(); ++c) {
        const THtmlTableCell& cell = cells[c];
        if (wrapped == wrappedEnd || wrapped[0] != c) {
            DrawText(painter, batch, metrics, cell, 0, cell.Text.size(), QPointF(m_columnLeft[c], baseline));
            continue;
        }
        const int lines = wrapped[1];
        for (int i = 0; i < lines; ++i) {
            const qsizetype from = i == 0 ? 0 : wrapped[1 + i];
            const qsizetype to = i + 1 < lines ? wrapped[2 + i] : cell.Text.size();
            DrawText(painter, batch, metrics, cell, from, to, QPointF(m_columnLeft[c], tops[i] - pageTop + m_ascent));
        }
        wrapped += 1 + lines;
    }
}

// Part of a cell's text on one line, its links in their own font and colour.
void THtmlTablePrint::DrawText(QPainter& painter, TTextBatch& batch, const QFontMetricsF& metrics,
                               const THtmlTableCell& cell, qsizetype from, qsizetype to, QPointF at) const
{
    const auto draw = [&](qsizetype end, bool link) {
        end = std::clamp(end, from, to);
        if (end <= from) return;
        const QStringView piece = QStringView(cell.Text).sliced(from, end - from);
        if (link || !batch.Add(piece, at)) {
            painter.setFont(link ? m_linkFont : m_font);
            painter.setPen(link ? m_linkColor : m_color);
            painter.drawText(at, piece.toString());
        }
        if (end < to) at.rx() += metrics.horizontalAdvance(piece.toString());
        from = end;
    };
    for (const THtmlTableCell::TLink& link : cell.Links) {
        draw(link.Start, false);
        draw(link.Start + link.Length, true);
    }
    draw(to, false);
}

// The cells' sunk borders, dark above and left, light below and right: drawn a row's width
// and a column's height at a time, since the cells meet.
void THtmlTablePrint::DrawCellBorders(QPainter& painter, QList<TRowPlace>::const_iterator first,
                                      QList<TRowPlace>::const_iterator end, double pageTop, double top, double bottom) const
{
    const double edge = m_padding + m_border; // from a cell's text to the outer edge of its border
    const double left = m_columnLeft.front() - edge;
    const double width = m_columnLeft.back() + m_columnWidth.back() + edge - left;
    for (int c = 0; c < m_columns; ++c) {
        painter.fillRect(QRectF(m_columnLeft[c] - edge, top, m_border, bottom - top), kBorderDark);
        painter.fillRect(QRectF(m_columnLeft[c] + m_columnWidth[c] + m_padding, top, m_border, bottom - top), kBorderLight);
    }
    // A row that goes on over the page's foot is closed there, and opened again on the next page.
    for (auto place = first; place != end; ++place) {
        const double boxTop = std::max(place->Top - m_border - pageTop, top);
        const double boxBottom = std::min(place->Top + place->Height + m_border - pageTop, bottom);
        painter.fillRect(QRectF(left, boxTop, width, m_border), kBorderDark);
        painter.fillRect(QRectF(left, boxBottom - m_border, width, m_border), kBorderLight);
    }
}

// The table's raised frame around its rows on one page: light above and left, dark below
// and right.
void THtmlTablePrint::DrawOuterFrame(QPainter& painter, double top, double bottom, bool withTop) const
{
    const QRectF frame(m_frameLeft, top, m_frameRight - m_frameLeft, bottom - top);
    if (withTop) painter.fillRect(QRectF(frame.left(), frame.top(), frame.width(), m_border), kBorderLight);
    painter.fillRect(QRectF(frame.left(), frame.top(), m_border, frame.height()), kBorderLight);
    painter.fillRect(QRectF(frame.left(), frame.bottom() - m_border, frame.width(), m_border), kBorderDark);
    // The right edge meets the light top edge below it, or goes on from the head drawn above.
    const double rightTop = withTop ? m_border : 0;
    painter.fillRect(QRectF(frame.right() - m_border, frame.top() + rightTop, m_border, frame.height() - rightTop), kBorderDark);
}

THtmlTablePrint::TTextBatch::TTextBatch(const QRawFont& font) : m_font(font) {}

bool THtmlTablePrint::TTextBatch::Add(QStringView text, QPointF at)
{
    if (!m_font.isValid() || !NeedsNoShaping(text)) return false;
    // Straight into the page's glyphs, taken back when the font lacks one.
    const qsizetype start = m_glyphs.size();
    int count = int(text.size());
    m_glyphs.resize(start + count);
    quint32* glyphs = m_glyphs.data() + start;
    if (!m_font.glyphIndexesForChars(text.data(), count, glyphs, &count) || count != text.size()
        || std::find(glyphs, glyphs + count, 0u) != glyphs + count) {
        m_glyphs.resize(start);
        return false;
    }
    m_advances.resize(count);
    m_font.advancesForGlyphIndexes(glyphs, m_advances.data(), count, QRawFont::KernedAdvances);
    for (const QPointF advance : std::as_const(m_advances)) {
        m_positions.append(at);
        at += advance;
    }
    return true;
}

void THtmlTablePrint::TTextBatch::Draw(QPainter& painter)
{
    if (m_glyphs.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(m_font);
    run.setGlyphIndexes(m_glyphs);
    run.setPositions(m_positions);
    painter.drawGlyphRun(QPointF(), run);
    m_glyphs.clear();
    m_positions.clear();
}
