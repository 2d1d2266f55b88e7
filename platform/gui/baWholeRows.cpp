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

namespace {

// The resolution that cell paddings are given in.
constexpr double kCssDpi = 96.0;

// Where a row's text lies, in the document's units from its top.
struct TRowExtent {
    double Top = std::numeric_limits<double>::max(); // of its first line that is highest
    double Bottom = 0;                                // of its line that ends lowest
    // Of the cells' first lines, the end of the one that ends highest.
    double FirstLineBottom = std::numeric_limits<double>::max();
};

// The lines of every cell of the row.
TRowExtent RowExtent(const QTextDocument& document, const QTextTable& table, int row)
{
    const QAbstractTextDocumentLayout& layout = *document.documentLayout();
    TRowExtent extent;
    for (int column = 0; column < table.columns(); ++column) {
        const QTextTableCell cell = table.cellAt(row, column);
        if (cell.row() != row || cell.column() != column) continue;
        const QTextBlock end = cell.lastCursorPosition().block().next();
        bool firstLine = true;
        for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid() && block != end;
             block = block.next()) {
            const QTextLayout* lines = block.layout();
            if (!lines || lines->lineCount() == 0) continue;
            // The block's rectangle in the document, less where its lines begin in it.
            const double origin = layout.blockBoundingRect(block).top() - lines->boundingRect().top();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                extent.Top = std::min(extent.Top, origin + line.y());
                extent.Bottom = std::max(extent.Bottom, origin + line.y() + line.height());
                if (firstLine) extent.FirstLineBottom = std::min(extent.FirstLineBottom, origin + line.y() + line.height());
                firstLine = false;
            }
        }
    }
    return extent;
}

int PageOf(double y, double pageHeight)
{
    return int(std::floor(y / pageHeight));
}

// Whether the row's lines lie on more than one page.
bool CrossesPages(const TRowExtent& extent, double pageHeight)
{
    // A line that ends right at the page's edge ends on its page.
    constexpr double kEdge = 0.01;
    return extent.Bottom > extent.Top && PageOf(extent.Top, pageHeight) != PageOf(extent.Bottom - kEdge, pageHeight);
}

// A cell's padding below its text, in the units the format gives it.
double BottomPadding(const QTextTableCell& cell, const QTextTable& table)
{
    const QTextTableCellFormat format = cell.format().toTableCellFormat();
    return format.hasProperty(QTextFormat::TableCellBottomPadding) ? format.bottomPadding()
                                                                   : table.format().cellPadding();
}

// Gives the cells of row the room of height more below their text.
void AddRoomBelow(QTextTable& table, int row, double height)
{
    for (int column = 0; column < table.columns(); ++column) {
        QTextTableCell cell = table.cellAt(row, column);
        if (cell.row() != row || cell.column() != column) continue;
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        format.setBottomPadding(BottomPadding(cell, table) + height);
        cell.setFormat(format);
    }
}

// The formats that moving a row changes: the table's and those of the row before's cells.
struct TRowFormats {
    QTextTableFormat Table;
    QList<QTextCharFormat> CellsAbove;
};

TRowFormats FormatsAround(const QTextTable& table, int row)
{
    TRowFormats formats{table.format(), {}};
    if (row > 0)
        for (int column = 0; column < table.columns(); ++column) formats.CellsAbove.append(table.cellAt(row - 1, column).format());
    return formats;
}

void Restore(QTextTable& table, int row, const TRowFormats& formats)
{
    table.setFormat(formats.Table);
    for (int column = 0; column < int(formats.CellsAbove.size()); ++column) {
        QTextTableCell cell = table.cellAt(row - 1, column);
        if (cell.row() == row - 1 && cell.column() == column) cell.setFormat(formats.CellsAbove[column]);
    }
}

// Moves the row that crosses the foot of its first page to the top of the next one.
void MoveRowToNextPage(QTextDocument& document, QTextTable& table, int row, const TRowExtent& extent)
{
    if (row == 0) {
        QTextTableFormat format = table.format();
        format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        table.setFormat(format);
        return;
    }
    const QPaintDevice* device = document.documentLayout()->paintDevice();
    const double scale = device ? device->logicalDpiY() / kCssDpi : 1.0;
    const double pageHeight = document.pageSize().height();
    const double foot = (PageOf(extent.Top, pageHeight) + 1) * pageHeight;
    // The room takes the first line of every cell past the foot, so that the layout begins
    // the row on the next page. It must not take more: the room is the cells' padding, and
    // the layout keeps a cell's lines above its padding at the foot, so the lines of the row
    // above would go on the next page as well. The lines above end at least a line, the
    // paddings and the borders higher than the first line that ends highest here.
    AddRoomBelow(table, row - 1, (foot - extent.FirstLineBottom + 1) / scale);
}

// Makes the changes of change as one edit, which the document is laid out again after once:
// each cell's format would cost a layout of the whole document.
template <typename Change>
void InOneLayout(QTextDocument& document, Change change)
{
    QTextCursor edit(&document);
    edit.beginEditBlock();
    change();
    edit.endEditBlock();
}

} // namespace

int KeepRowsWhole(QTextDocument& document)
{
    const double pageHeight = document.pageSize().height();
    if (!(pageHeight > 0) || std::isinf(pageHeight)) return document.pageCount();
    // The changes are the layout's, not edits anyone could undo.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    const auto restoreUndo = qScopeGuard([&] { document.setUndoRedoEnabled(undo); });
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) continue;
        for (int row = 0; row < table->rows(); ++row) {
            const TRowExtent extent = RowExtent(document, *table, row);
            if (!CrossesPages(extent, pageHeight)) continue;
            const TRowFormats formats = FormatsAround(*table, row);
            InOneLayout(document, [&] { MoveRowToNextPage(document, *table, row, extent); });
            // Taller than a page, the row crosses pages wherever it begins: it stays where
            // it began.
            if (CrossesPages(RowExtent(document, *table, row), pageHeight))
                InOneLayout(document, [&] { Restore(*table, row, formats); });
        }
    }
    return document.pageCount();
}
