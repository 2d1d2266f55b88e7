#pragma once

#include <functional>

class QTextDocument;

// Keeps every table row of a document laid out on pages on one page.
//
// The rich-text layout breaks a page between the lines of each table cell on its own: a cell
// whose line is taller than its neighbours' (a character the font lacks, drawn from another
// font) or a cell of more lines crosses the page's foot alone and goes on at the top of the
// next page in an otherwise empty row, its record's other cells staying behind. The layout
// takes a row to the next page whole only when the first line of every cell would begin
// there. So the row before one that would cross the foot gets room below its text, enough to
// take the first lines of that row past the foot, and the row begins the next page; a row
// that is the first of its table takes the table to the next page. A row taller than a page
// is left where it began, to cross pages as it must; so is the row after it where the room
// below it would spread it over more than one page more (the layout keeps that room free at
// the foot of each of its pages).
//
// The rows' places on the pages are worked out from one layout, rows keeping their heights
// when they move, and all the rows moved in one change, so that the document is laid out
// again about once; where a row still crosses a page then, the rows from it on are worked out
// again.
//
// The document must be laid out on its pages (its page size set, its layout's paint device
// the printer's). laidOut hears of each layout again, which takes long for a document of many
// rows. Returns its page count.
int KeepRowsWhole(QTextDocument& document, const std::function<void()>& laidOut = {});
