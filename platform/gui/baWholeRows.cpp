#include "baWholeRows.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

// The resolution that cell paddings are given in.
constexpr double kCssDpi = 96.0;
// A line that ends right at the page's edge ends on its page.
constexpr double kEdge = 0.01;

int PageOf(double y, double pageHeight)
{
    return int(std::floor(y / pageHeight));
}

// Where a row's text lies, in the document's units from its top.
struct TRowExtent {
    double Top = std::numeric_limits<double>::max(); // of its first line that is highest
    double Bottom = 0;                                // of its line that ends lowest
    // Where its lowest line and the end of the first line that ends highest would be if the
    // layout had not taken lines of its cells on to a later page.
    double WholeBottom = 0;
    double WholeFirstLineBottom = std::numeric_limits<double>::max();
    // How far below the top of a page the layout begins a line it takes on to that page.
    std::optional<double> Landing;
};

// A line of a cell, in the document's units.
struct TLine {
    double Top;
    double Bottom;
};

std::vector<TLine> LinesOf(const QAbstractTextDocumentLayout& layout, const QTextTableCell& cell)
{
    std::vector<TLine> result;
    const QTextBlock end = cell.lastCursorPosition().block().next();
    for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid() && block != end; block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0) continue;
        // Where the block's lines are counted from in the document: the top of its rectangle,
        // which is the block's place and not its first line's (a first line that the layout
        // took on to a later page lies below it).
        const double origin = layout.blockBoundingRect(block).top();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            result.push_back({origin + line.y(), origin + line.y() + line.height()});
        }
    }
    return result;
}

// The lines of every cell of the row. A line that the layout took on to a later page is
// measured also where it would stand without that page's break: right below the line before
// it, and a cell's first line level with the row's highest.
TRowExtent RowExtent(const QTextDocument& document, const QTextTable& table, int row)
{
    const QAbstractTextDocumentLayout& layout = *document.documentLayout();
    const double pageHeight = document.pageSize().height();
    std::vector<std::vector<TLine>> cells;
    TRowExtent extent;
    for (int column = 0; column < table.columns(); ++column) {
        const QTextTableCell cell = table.cellAt(row, column);
        if (cell.row() != row || cell.column() != column) continue;
        cells.push_back(LinesOf(layout, cell));
        for (const TLine& line : cells.back()) {
            extent.Top = std::min(extent.Top, line.Top);
            extent.Bottom = std::max(extent.Bottom, line.Bottom);
        }
    }
    const auto taken = [&](double top, double above) {
        if (PageOf(top, pageHeight) <= PageOf(above - kEdge, pageHeight)) return 0.0;
        if (top > above + kEdge && !extent.Landing) extent.Landing = top - PageOf(top, pageHeight) * pageHeight;
        return top - above;
    };
    for (const std::vector<TLine>& lines : cells) {
        double shift = 0; // how far the layout took the cell's line on
        for (size_t i = 0; i < lines.size(); ++i) {
            shift += i == 0 ? taken(lines[i].Top, extent.Top + kEdge) : taken(lines[i].Top, lines[i - 1].Bottom);
            extent.WholeBottom = std::max(extent.WholeBottom, lines[i].Bottom - shift);
            if (i == 0) extent.WholeFirstLineBottom = std::min(extent.WholeFirstLineBottom, lines[i].Bottom - shift);
        }
    }
    return extent;
}

bool HasText(const TRowExtent& extent)
{
    return extent.Bottom > extent.Top;
}

// Whether text from top to bottom lies on more than one page.
bool CrossesPages(double top, double bottom, double pageHeight)
{
    return bottom > top && PageOf(top, pageHeight) != PageOf(bottom - kEdge, pageHeight);
}

// A cell's padding below its text, in the units the format gives it.
double BottomPadding(const QTextTableCell& cell, const QTextTable& table)
{
    const QTextTableCellFormat format = cell.format().toTableCellFormat();
    return format.hasProperty(QTextFormat::TableCellBottomPadding) ? format.bottomPadding()
                                                                   : table.format().cellPadding();
}

// A row that goes to the next page, and the room the row before gets below its text for
// that, in the document's units; a first row takes its table along.
struct TMove {
    int Row;
    double Room;
};

// Where the rows of a table from one on go, worked out from one layout of them.
struct TPlan {
    std::vector<TMove> Moves;
    std::set<int> Tall; // rows that cross pages wherever they begin
    int End = 0;        // the rows before it are planned
};

// The scale from the units of formats to the document's.
double FormatScale(const QTextDocument& document)
{
    const QPaintDevice* device = document.documentLayout()->paintDevice();
    return device ? device->logicalDpiY() / kCssDpi : 1.0;
}

// A length of a frame's format in the document's units, as the layout takes it: in whole
// device pixels.
double WholePixels(const QTextDocument& document, double length)
{
    return std::round(FormatScale(document) * length);
}

// How far above a page's foot the layout ends the text of the row's cells: a line that would
// end lower is taken on to the next page. The cells' padding below, the table's spacing, its
// border below the cells and its own, its padding and margin below, and the page's margin.
double FootRoom(const QTextDocument& document, const QTextTable& table, int row)
{
    double padding = 0;
    for (int column = 0; column < table.columns(); ++column) {
        const QTextTableCell cell = table.cellAt(row, column);
        if (cell.row() == row && cell.column() == column) padding = std::max(padding, BottomPadding(cell, table));
    }
    const QTextTableFormat format = table.format();
    const QTextFrameFormat page = document.rootFrame()->frameFormat();
    const auto whole = [&](double length) { return WholePixels(document, length); };
    return FormatScale(document) * padding + whole(format.cellSpacing()) + 2 * whole(format.border())
           + whole(format.padding()) + whole(format.bottomMargin()) + whole(page.bottomMargin()) + whole(page.border())
           + whole(page.padding());
}

// The page the row's text would end on with room below it, its lines beginning where they do:
// the layout keeps the room free at the foot of every page the row's cells go over, and takes
// each line that would end in it on to the next page, landing below that page's top.
int LastPageWithRoom(const QTextDocument& document, const QTextTable& table, int row, double room, double landing)
{
    const double pageHeight = document.pageSize().height();
    const double footRoom = FootRoom(document, table, row) + room;
    int last = 0;
    for (int column = 0; column < table.columns(); ++column) {
        const QTextTableCell cell = table.cellAt(row, column);
        if (cell.row() != row || cell.column() != column) continue;
        const std::vector<TLine> lines = LinesOf(*document.documentLayout(), cell);
        double end = 0; // of the line before, as it would stand
        for (size_t i = 0; i < lines.size(); ++i) {
            // The space above the line where the layout put it, unless a page's break made it.
            const bool samePage = i > 0 && PageOf(lines[i].Top, pageHeight) == PageOf(lines[i - 1].Bottom - kEdge, pageHeight);
            double top = i == 0 ? lines[i].Top : end + (samePage ? lines[i].Top - lines[i - 1].Bottom : 0);
            const double height = lines[i].Bottom - lines[i].Top;
            const int page = PageOf(top, pageHeight);
            if (top + height > (page + 1) * pageHeight - footRoom) top = std::max(top, (page + 1) * pageHeight + landing);
            end = top + height;
            last = std::max(last, PageOf(end - kEdge, pageHeight));
        }
    }
    return last;
}

// Whether room below the row would take its text on over more than one page further: a row
// that goes on over pages keeps the room free at the foot of each of them.
bool RoomSpreadsRow(const QTextDocument& document, const QTextTable& table, int row, double room, double landing)
{
    if (row < 0) return false; // the table goes to the next page instead
    return LastPageWithRoom(document, table, row, room, landing) > LastPageWithRoom(document, table, row, 0, landing) + 1;
}

// The rows from first on in order, each moved down as far as the moves before took it: a row
// that would then break at a page's foot goes to the top of the next page. Rows keep their
// heights when they move, and the space between them; the layout begins a moved row as far
// below the page's top as it begins the lines it takes on to a page. A row taller than a
// page stays where it is; moved, it ends the plan, as where it breaks is not known then.
// seenLanding is where a row moved to the next page began on it in a layout before, for a
// layout that takes no line on to a page.
TPlan PlanMoves(const QTextDocument& document, const QTextTable& table, int first, std::optional<double> seenLanding)
{
    const double pageHeight = document.pageSize().height();
    std::vector<TRowExtent> extents;
    for (int row = first; row < table.rows(); ++row) extents.push_back(RowExtent(document, table, row));
    std::optional<double> landing = seenLanding;
    for (const TRowExtent& extent : extents)
        if (extent.Landing) {
            landing = extent.Landing;
            break;
        }
    // The space between the text of one row and the next: the least, as the layout's breaks
    // only widen it.
    std::optional<double> between;
    for (size_t i = 1; i < extents.size(); ++i)
        if (HasText(extents[i - 1]) && HasText(extents[i])
            && PageOf(extents[i].Top, pageHeight) == PageOf(extents[i - 1].Bottom - kEdge, pageHeight))
            between = std::min(between.value_or(std::numeric_limits<double>::max()), extents[i].Top - extents[i - 1].Bottom);

    TPlan plan;
    std::optional<double> lastEnd; // where the row before ends, moved
    for (size_t i = 0; i < extents.size(); ++i) {
        const int row = first + int(i);
        plan.End = row + 1;
        const TRowExtent& extent = extents[i];
        if (!HasText(extent)) continue;
        // Up to the first move the rows stand where the layout put them.
        const bool asLaidOut = plan.Moves.empty();
        // After it, each row follows right below the one before.
        if (!asLaidOut && !between) {
            plan.End = row;
            return plan;
        }
        const double top = asLaidOut ? extent.Top : *lastEnd + *between;
        const double height = extent.WholeBottom - extent.Top;
        const double footRoom = FootRoom(document, table, row);
        const double nextPage = (PageOf(top, pageHeight) + 1) * pageHeight;
        // The room the row before gets to take this one to the next page where it would begin
        // there as far down as a row moved there. A row whose first lines already reach past the
        // page's end goes on as it is: the row before never gives up room.
        const auto landedRoom = [&] { return std::max(0.0, nextPage - (top + extent.WholeFirstLineBottom - extent.Top) + 1); };
        // A cell whose line ends within the room at the foot has it taken on to the next page,
        // while the other cells of its row stay behind.
        const bool breaks = asLaidOut ? CrossesPages(extent.Top, extent.Bottom + footRoom, pageHeight)
                                      : CrossesPages(top, top + height + footRoom, pageHeight);
        if (!breaks) {
            lastEnd = top + height;
        } else if (landing && *landing + height + footRoom <= pageHeight
                   && !(asLaidOut && RoomSpreadsRow(document, table, row - 1, landedRoom(), *landing))) {
            plan.Moves.push_back({row, landedRoom()});
            lastEnd = nextPage + *landing + height;
        } else if (!asLaidOut) {
            // Where the row would break is known only from a layout of it where it begins.
            plan.End = row;
            return plan;
        } else if (landing || RoomSpreadsRow(document, table, row - 1, nextPage - extent.WholeFirstLineBottom + 1, 0)) {
            plan.Tall.insert(row);
            lastEnd = extent.Bottom;
        } else {
            plan.Moves.push_back({row, nextPage - extent.WholeFirstLineBottom + 1});
            return plan;
        }
    }
    return plan;
}

// The cell formats of the rows whose room below was changed, as they were before, and the
// table's.
class TChanges {
public:
    TChanges(const QTextDocument& document, QTextTable& table)
        : m_table(table),
          m_scale(FormatScale(document))
    {
    }

    void Apply(const TMove& move)
    {
        if (move.Row == 0) {
            if (!m_tableFormat) m_tableFormat = m_table.format();
            QTextTableFormat format = m_table.format();
            format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
            m_table.setFormat(format);
            return;
        }
        const int row = move.Row - 1;
        QList<QTextCharFormat>& before = m_cells[row];
        const bool saved = !before.isEmpty();
        for (int column = 0; column < m_table.columns(); ++column) {
            QTextTableCell cell = m_table.cellAt(row, column);
            if (!saved) before.append(cell.format());
            if (cell.row() != row || cell.column() != column) continue;
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            format.setBottomPadding(BottomPadding(cell, m_table) + move.Room / m_scale);
            cell.setFormat(format);
        }
    }

    // Gives the rows from first on their formats back, and the table its own with the first row.
    void RestoreFrom(int first)
    {
        if (first <= 0 && m_tableFormat) {
            m_table.setFormat(*m_tableFormat);
            m_tableFormat.reset();
        }
        for (auto at = m_cells.lower_bound(first); at != m_cells.end(); at = m_cells.erase(at))
            for (int column = 0; column < int(at->second.size()); ++column) {
                QTextTableCell cell = m_table.cellAt(at->first, column);
                if (cell.row() == at->first && cell.column() == column) cell.setFormat(at->second[column]);
            }
    }

private:
    QTextTable& m_table;
    double m_scale;
    std::map<int, QList<QTextCharFormat>> m_cells;
    std::optional<QTextTableFormat> m_tableFormat;
};

// Makes the changes of change as one edit, which the document is laid out again after once:
// each cell's format would cost a layout of the whole document.
template <typename Change>
void InOneLayout(QTextDocument& document, Change change, const std::function<void()>& laidOut)
{
    QTextCursor edit(&document);
    edit.beginEditBlock();
    change();
    edit.endEditBlock();
    if (laidOut) laidOut();
}

// The first row from first to end that crosses pages but may not; -1 when none does.
int FirstCrossing(const QTextDocument& document, const QTextTable& table, int first, int end,
                  const std::set<int>& tall)
{
    const double pageHeight = document.pageSize().height();
    for (int row = first; row < end; ++row) {
        if (tall.count(row)) continue;
        const TRowExtent extent = RowExtent(document, table, row);
        if (CrossesPages(extent.Top, extent.Bottom + FootRoom(document, table, row), pageHeight)) return row;
    }
    return -1;
}

// How far below the top of its page the row's text begins; nothing for a row without text.
std::optional<double> LandingOf(const QTextDocument& document, const QTextTable& table, int row)
{
    const TRowExtent extent = RowExtent(document, table, row);
    if (!HasText(extent)) return std::nullopt;
    const double pageHeight = document.pageSize().height();
    return extent.Top - PageOf(extent.Top, pageHeight) * pageHeight;
}

// Each page's cuts are worked out from one layout, and all of its rows moved in one edit, so
// that a slice is laid out again about once, not once per page. Where a row still crosses a
// page after that, the rows from it on are worked out anew from the layout then.
void KeepTableRowsWhole(QTextDocument& document, QTextTable& table, const std::function<void()>& laidOut)
{
    TChanges changes(document, table);
    std::set<int> tall;
    // Where a row moved to the next page begins on it, once one was: rows of one line each
    // (a picture) are never broken by the layout, which so never shows it, and were otherwise
    // moved one page per layout.
    std::optional<double> landing;
    for (int from = 0; from < table.rows();) {
        const TPlan plan = PlanMoves(document, table, from, landing);
        tall.insert(plan.Tall.begin(), plan.Tall.end());
        if (!plan.Moves.empty()) {
            InOneLayout(
                document, [&] {
                    for (const TMove& move : plan.Moves) changes.Apply(move);
                },
                laidOut);
            if (!landing) landing = LandingOf(document, table, plan.Moves.front().Row);
        }
        const int crossing = FirstCrossing(document, table, from, plan.End, tall);
        if (crossing < 0) {
            from = plan.End;
            continue;
        }
        if (!plan.Moves.empty() && crossing > plan.Moves.front().Row) {
            // A row moved further than its place was worked out: the rows from it on anew.
            InOneLayout(document, [&] { changes.RestoreFrom(crossing); }, laidOut);
            from = crossing;
            continue;
        }
        // Taller than a page, the row crosses pages wherever it begins: it stays where it
        // began.
        const bool moved = !plan.Moves.empty() && crossing == plan.Moves.front().Row;
        InOneLayout(document, [&] { changes.RestoreFrom(moved ? crossing - 1 : crossing); }, laidOut);
        tall.insert(crossing);
        from = crossing + 1;
    }
}

} // namespace

int KeepRowsWhole(QTextDocument& document, const std::function<void()>& laidOut)
{
    const double pageHeight = document.pageSize().height();
    if (!(pageHeight > 0) || std::isinf(pageHeight)) return document.pageCount();
    // The changes are the layout's, not edits anyone could undo.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    const auto restoreUndo = qScopeGuard([&] { document.setUndoRedoEnabled(undo); });
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) KeepTableRowsWhole(document, *table, laidOut);
    return document.pageCount();
}
