/*
 * Paints the rows of a record list and answers the mouse over them: links, choice check marks and
 * cell hints. Paint walks down from the top row, PaintRow lays out one row's cells and grid lines,
 * and PaintCell, PaintText and PaintLinks fill a cell. Hit testing keeps no map of what was drawn:
 * LinkAt asks GetPaintData and LinkSpan again, so a change to where content is placed must reach
 * both sides. A click is a pair: MouseDown remembers the check row or link, and MouseUp acts when
 * the release finds the same one. OpenLink then chooses between file, mail and web.
 */
#include "unFlipList.h"

#include "baCanvas.h"
#include "cuLocalization.h"
#include "cuSystemColors.h"
#include "cuUtils.h"
#include "unColumns.h"
#include "unHyperlinks.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPaintEvent>
#include <QUrl>

#include <algorithm>

namespace {

// "The file "%s" is a program, a script or a launcher. Do you want to run it?"
constexpr int kRunProgramQuestion = 3248;
// "File not found: %1"
constexpr int kFileNotFound = 2077;

// The check mark of chosen records, drawn over the cell's background.
const QImage& CheckMark()
{
    // Built at the first call and kept, since painting asks for it for every chosen record. Pixels
    // without an X get the value 0, fully transparent, so the cell's colour shows through.
    static const QImage mark = [] {
        static const char* const rows[TFlipList::kCheckMarkSize] = {
            ".............", ".............", ".............", ".........X...", "........XX...",
            "...X...XXX...", "...XX.XXX....", "...XXXXX.....", "....XXX......", ".....X.......",
            ".............", ".............", ".............",
        };
        QImage image(TFlipList::kCheckMarkSize, TFlipList::kCheckMarkSize, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, rows[y][x] == 'X' ? qRgb(0, 0, 0) : 0);
        return image;
    }();
    return mark;
}

// The cell whose hint was offered last, one for all record lists: a cell offers its hint once
// until the mouse has asked for another cell or an empty area.
struct THintCell {
    int Row = -1;
    const TColumn* Column = nullptr;
};
THintCell g_hintCell;

void AppendEscaped(QString& text, uchar byte)
{
    // Byte 0x2F gives "%2F". The parameter is unsigned because a negative char shifted right would
    // index before the table.
    static const char digits[] = "0123456789ABCDEF";
    text.append(u'%');
    text.append(QLatin1Char(digits[byte >> 4]));
    text.append(QLatin1Char(digits[byte & 0xF]));
}

bool IsAsciiLetterOrDigit(QChar c)
{
    // QChar's own letter test would also accept accented and non-Latin letters, which must be
    // escaped in an address.
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

// File links open only after the question whether a program may run.
bool MayOpenFile(const QString& fileName)
{
    if (!IsProgramFile(fileName)) return true;
    // The message carries a "%s" placeholder, so the name is put in by replace and not by
    // QString's numbered arguments.
    const QString question = LoadMessage(kRunProgramQuestion).replace(QLatin1String("%s"), fileName);
    // The second button is the default, so pressing Enter at once does not run the program. An
    // answer other than Yes refuses.
    return ShowMessageBox(question, QString(), mbYesNo | mbIconWarning | mbDefButton2) == idYes;
}

// A grid line: the pixels a one-pixel pen draws between the ends, without the end point,
// filled at once.
void FillLine(TCanvas& canvas, const TRect& pixels, TColor color)
{
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = color;
    canvas.FillRect(pixels);
}

// Where a link of a display line lies, from the left edge of the line as drawn in that
// direction: left inclusive, right exclusive; empty when it shows nothing.
QRect LinkSpan(const QString& line, const THyperlinkData& link, Qt::LayoutDirection direction,
               const TTextMeasure& measure)
{
    // Link positions count from 1 and the range's end is inclusive: Start 5 with Length 9 asks for
    // characters 5 to 13.
    const QRect range =
        RangeRegion(QStringList{line}, link.Start, link.Start + link.Length - 1, measure, direction).boundingRect();
    // The range reaches one pixel left of its characters.
    return range.isEmpty() ? QRect() : range.adjusted(1, 0, 0, 0);
}

// A link to a file that is not there says so: the desktop would do nothing at all.
void OpenFileLink(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) {
        ShowMessageBox(LoadMessageFmt(kFileNotFound, {QDir::toNativeSeparators(fileName)}), QString(),
                       mbOK | mbIconWarning);
        return;
    }
    // A missing file has already been reported, and refusing the question leaves without a further
    // message.
    if (MayOpenFile(fileName)) ShellOpen(fileName);
}

} // namespace

// Lowers each of the three colour bytes by the amount and stops at 0, so no byte borrows from its
// neighbour: 0x102030 lowered by 0x20 gives 0x000010. A negative amount would lighten, stopping at
// 255.
TColor Darken(TColor color, int amount)
{
    const TColor rgb = ColorToRGB(color);
    const auto lowered = [amount](int component) { return std::clamp(component - amount, 0, 255); };
    return lowered(rgb & 0xFF) | (lowered((rgb >> 8) & 0xFF) << 8) | (lowered((rgb >> 16) & 0xFF) << 16);
}

// Percent-encodes everything but ASCII letters and digits as UTF-8 bytes: "a b" becomes "a%20b",
// and a line break "\r\n" becomes "%0D%0A". The result therefore holds no character that could end
// or split the query of a mailto: address.
QString EncodeMailBody(const QString& text)
{
    QString encoded;
    // Three characters per input character is exact for escaped ASCII. Others may need more, such
    // as six for a two-byte letter, and the string then simply grows.
    encoded.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsAsciiLetterOrDigit(c)) {
            encoded.append(c);
            continue;
        }
        // A surrogate pair is one character of four UTF-8 bytes.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        for (const char byte : QStringView(text).sliced(i, length).toUtf8()) AppendEscaped(encoded, uchar(byte));
        // Steps over the low half of a surrogate pair, which was encoded together with the high
        // half.
        i += length - 1;
    }
    return encoded;
}

// Tells whether opening the file could run something, going from the cheap tests to the costly
// one: execute permission, then suffix, then MIME type. One match is enough.
bool IsProgramFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    // Folders commonly carry the execute permission too, so they must drop out before that test. A
    // missing file also ends here.
    if (!info.isFile()) return false;
    if (info.isExecutable()) return true;
    static const QStringList programSuffixes = {
        QStringLiteral("desktop"), QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("csh"),     QStringLiteral("ksh"), QStringLiteral("py"),   QStringLiteral("pl"),
        QStringLiteral("rb"),      QStringLiteral("php"), QStringLiteral("jar"),  QStringLiteral("exe"),
        QStringLiteral("com"),     QStringLiteral("bat"), QStringLiteral("cmd"),  QStringLiteral("msi"),
        QStringLiteral("appimage"), QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("ps1"),
        QStringLiteral("vbs"),     QStringLiteral("js"),  QStringLiteral("command"),
    };
    // Only the part after the last dot counts, compared in lower case because the list is lower
    // case: "setup.old.SH" matches "sh".
    if (programSuffixes.contains(info.suffix().toLower())) return true;
    // Catches files whose name says nothing, such as a shell script without a suffix. The inherits
    // test accepts the type itself as well as types derived from it.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    for (const char* program : {"application/x-executable", "application/x-sharedlib", "application/x-shellscript",
                                "application/x-desktop", "application/x-ms-dos-executable"})
        if (type.inherits(QLatin1String(program))) return true;
    return false;
}

TFlipList::TFlipList(QWidget* parent) : TCustomFlipList(parent) {}

// ---- Colours ----

TColor TFlipList::CellColor(int row, const TColumn* column)
{
    // The first match wins: current row, then sort column, then striping, then the plain row
    // colour. A null column stands for the space right of the columns, which can't take the sort
    // colour.
    const TFlipCategory& flip = FlipOptions();
    const TFlipExactCategory& exact = flip.Exact();
    if (IsCurrent(row)) return hasFocus() ? exact.SelColor().Value() : exact.SelInactColor().Value();
    if (column && flip.HighlightSorted().Value() && column == Records()->SortColumn()) return exact.SortColor().Value();
    // Rows count from 0, so the "odd" colour falls on the first, third and fifth record.
    if (flip.HighlightOdd().Value() && row % 2 == 0) return exact.OddColor().Value();
    return exact.RowColor().Value();
}

// A chosen record's colour goes before the current row's, the reverse of the background, where the
// current row wins. A record that is both shows the chosen font colour on the selection colour.
TColor TFlipList::FontColor(int row) const
{
    const TFlipCategory& flip = FlipOptions();
    if (flip.ChoicedFont().Value() && Records()->Items(row)->Chosen()) return flip.Exact().ChoicedFontColor().Value();
    if (IsCurrent(row)) return flip.Exact().SelFontColor().Value();
    return flip.Exact().FontColor().Value();
}

// Lines of the current row are derived from its background, so they follow the change between the
// focused and unfocused selection colour.
TColor TFlipList::LineColor(int row)
{
    if (IsCurrent(row)) return Darken(CellColor(row, nullptr), kDarkenAmount);
    return FlipOptions().Exact().LinesColor().Value();
}

// ---- Painting ----

void TFlipList::Paint()
{
    const QPaintEvent* event = CurrentEvent<QPaintEvent>();
    if (!event) return;
    // Keeps the row heights measured below until the painting ends, so each row is measured once.
    TEventScope scope(*this);
    TCanvas canvas(viewport(), event->region());
    canvas.SetFont(TFont{viewport()->font(), FlipOptions().Exact().FontColor().Value()});
    // Below, the painting works in unscrolled coordinates.
    canvas.SetViewportOrigin(QPoint(-HorzOffset(), 0));
    // Taken after the origin is set, so its left and right are positions in the full column width.
    // With a horizontal offset of 250, a full repaint starts at 250.
    const TRect clip = canvas.ClipRect();

    qint64 y = 0;
    if (Records()) {
        const TColumns& columns = Records()->Columns();
        const TColumn* first = columns.ColumnAt(int(std::clamp<qint64>(clip.Left, INT_MIN, INT_MAX)));
        // The clip starts beyond the columns. Beginning at the last one lets PaintRow advance x to
        // its right end and fill the remainder from there.
        if (!first && columns.Count() > 0) first = columns[columns.Count() - 1];
        const qint64 x = first ? ColumnLeft(*first) : 0;
        const int firstPosition = first ? first->Position() : columns.Count();
        // Rows above the clip are still measured, since y is the sum of their heights. With rows
        // of 20 and a clip from 50 to 70, the rows at 0 and 20 are passed over, those at 40 and 60
        // are painted, and the loop stops at 80.
        for (int row = TopIndex(); y < clip.Bottom && row < Records()->Count(); ++row) {
            const int height = CachedRowHeight(row);
            if (y + height > clip.Top) PaintRow(canvas, TRect(clip.Left, y, clip.Right, y + height), row, x, firstPosition);
            y += height;
        }
    }
    // The space below the last record, or the whole clip when there are no records.
    if (y < clip.Bottom) {
        canvas.Brush().Style = bsSolid;
        canvas.Brush().Color = FlipOptions().Exact().BkColor().Value();
        canvas.FillRect(TRect(clip.Left, y, clip.Right, clip.Bottom));
    }
}

// Paints one row within rect, whose sides are those of the clip and not of the row. x must be the
// left edge of the column at firstColumn, in the same unscrolled coordinates, because each further
// position is summed up from it.
void TFlipList::PaintRow(TCanvas& canvas, const TRect& rect, int row, qint64 x, int firstColumn)
{
    const TFlipCategory& flip = FlipOptions();
    const TColumns& columns = Records()->Columns();
    const bool horzLines = flip.HorzLines().Value();
    const bool vertLines = flip.VertLines().Value();
    // The lowest pixel row is left out of the cells and filled by the horizontal line at the end.
    const qint64 bottom = horzLines ? rect.Bottom - 1 : rect.Bottom;
    const TRecord& record = *Records()->Items(row);
    for (int i = firstColumn; i < columns.Count() && x < rect.Right; ++i) {
        const TColumn& column = *columns[i];
        if (!column.Visible()) continue;
        const int indent = column.ChoiceIndent();
        // With x 100, width 80 and indent 17 the cell spans 100 to 197. A vertical line takes
        // pixel 196, and the content then gets 117 to 196.
        TRect cell(x, rect.Top, x + column.Width() + indent, bottom);
        if (vertLines) {
            FillLine(canvas, TRect(cell.Right - 1, cell.Top, cell.Right, cell.Bottom), LineColor(row));
            // Keeps the background fill below from covering the line just drawn.
            --cell.Right;
        }
        canvas.Brush().Style = bsSolid;
        canvas.Brush().Color = CellColor(row, &column);
        canvas.FillRect(cell);
        if (indent > 0) {
            if (record.Chosen())
                canvas.Draw(int(cell.Left + 4), int(cell.Top + (cell.Height() - kCheckMarkSize) / 2), CheckMark());
            // Moves the content past the choice area, which shares the cell's background but
            // belongs to CheckAreaAt when clicked.
            cell.Left += indent;
        }
        PaintCell(canvas, row, column, cell);
        x += column.Width() + indent;
    }
    if (horzLines) {
        // The line under this row is also the upper border of the next one. It takes the next
        // row's darkened selection colour when that row is current, which is why InvalidateRow
        // starts one pixel above the row.
        const bool nextCurrent = row + 1 < Records()->Count() && IsCurrent(row + 1);
        const TColor color = nextCurrent ? Darken(CellColor(row + 1, nullptr), kDarkenAmount) : LineColor(row);
        FillLine(canvas, TRect(rect.Left, bottom, rect.Right, bottom + 1), color);
    }
    // Fills what the columns leave free up to the clip's right edge, so a row's colour runs across
    // the whole view.
    if (x <= rect.Right) {
        canvas.Brush().Style = bsSolid;
        canvas.Brush().Color = CellColor(row, nullptr);
        canvas.FillRect(TRect(x, rect.Top, rect.Right, bottom));
    }
}

void TFlipList::PaintCell(TCanvas& canvas, int row, const TColumn& column, const TRect& cell)
{
    const TFieldPaintData data = GetPaintData(cell, row, column);
    // The background is already painted, so an empty cell needs nothing more. This holds for
    // pictures too: without cell text none is drawn.
    if (data.CellText.isEmpty()) return;
    const TCanvasClipSaver clip(canvas);
    // Long or shifted content must not run into the neighbouring cells or over the grid lines.
    canvas.IntersectClipRect(cell);
    if (data.ShowsPicture()) {
        canvas.StretchDraw(Bounds(data.ContentX, data.ContentY, data.ContentWidth, data.ContentHeight),
                           data.CellPicture, data.CellPicture.rect());
        return;
    }
    // Every line of a cell in the direction of its whole text: a wrapped line of neutral
    // characters ("1990,") reads as the text around it does.
    canvas.SetTextDirection(TextDirectionOf(data.CellText));
    PaintText(canvas, row, column, data);
    // The canvas is shared by all cells, so this cell's direction must not stay behind.
    canvas.SetTextDirection(Qt::LayoutDirectionAuto);
}

// Layers over one another: found background, found range, type-ahead range, marks, the text
// and the links.
void TFlipList::PaintText(TCanvas& canvas, int row, const TColumn& column, const TFieldPaintData& data)
{
    const TFlipCategory& flip = FlipOptions();
    const TFlipExactCategory& exact = flip.Exact();
    // The same measure serves the highlights, the text and the link spans. Mixing measures would
    // shift the layers against each other.
    const TTextMeasure& measure = Measure();
    const QStringList& lines = data.DisplayLines;
    const int x = int(data.ContentX);
    const int y = int(data.ContentY);
    if (flip.FoundBk().Value() && Records()->Items(row)->Found()) {
        const TColor color = IsCurrent(row) ? exact.SelFoundColor().Value() : exact.FoundColor().Value();
        PaintTextBackground(lines, canvas, x, color, y, measure);
    }
    // For ranges 0 means none, as their positions count from 1. The marks below accept 0, and a
    // negative value means none.
    if (flip.FoundSubStr().Value() && data.FoundRange.First > 0 && data.FoundRange.Last > 0)
        PaintRange(lines, data.FoundRange.First, data.FoundRange.Last, exact.SubStrColor().Value(), y, x, canvas, measure);
    if (data.BlindRange.First > 0 && data.BlindRange.Last > 0)
        PaintRange(lines, data.BlindRange.First, data.BlindRange.Last, exact.SubStrColor().Value(), y, x, canvas, measure);
    if (data.IntervalMarks.First >= 0 && data.IntervalMarks.Last >= 0) {
        PaintCaretMark(lines, data.IntervalMarks.First, canvas, exact.CaretColor().Value(), y, x, measure);
        PaintCaretMark(lines, data.IntervalMarks.Last, canvas, exact.CaretColor().Value(), y, x, measure);
    }
    if (data.PositionMark >= 0) PaintCaretMark(lines, data.PositionMark, canvas, exact.CaretColor().Value(), y, x, measure);
    // The text must not bring a background of its own, which would cover the layers drawn so far.
    canvas.Brush().Style = bsClear;
    canvas.Font().Color = FontColor(row);
    DrawLines(lines, canvas, x, y, measure);
    // On the current row links keep the row's text colour.
    if (!IsCurrent(row)) PaintLinks(canvas, column, data);
}

// Draws the link parts a second time, in the link colour, over text that DrawLines has already put
// there. Links are searched line by line as in LinkAt, so an address wrapped onto two lines is
// judged by what each line shows.
void TFlipList::PaintLinks(TCanvas& canvas, const TColumn& column, const TFieldPaintData& data)
{
    const TTextMeasure& measure = Measure();
    const TColor textColor = canvas.Font().Color;
    const TRect clip = canvas.ClipRect();
    THyperlinks links;
    for (qsizetype i = 0; i < data.DisplayLines.size(); ++i) {
        const QString& line = data.DisplayLines[i];
        links.clear();
        if (!FindLinks(column, line, links)) continue;
        canvas.Font().Color = FlipOptions().Exact().LinkColor().Value();
        for (const THyperlinkData& link : links) {
            const QRect span = LinkSpan(line, link, canvas.TextDirection(), measure);
            // Skips links that lie wholly to the right of the clip, where drawing would have no
            // effect.
            if (span.isEmpty() || data.ContentX + span.left() >= clip.Right) continue;
            canvas.TextOut(int(data.ContentX) + span.left(), int(data.ContentY + i * LineHeight()),
                           line.sliced(link.Start - 1, link.Length));
        }
    }
    canvas.Font().Color = textColor;
}

// ---- Links, choice areas and hints ----

bool TFlipList::FindLinks(const TColumn& column, const QString& text, THyperlinks& links) const
{
    const TColumnType type = column.ColumnType();
    // A real counter or picture column has no links, whatever its text looks like. For a column
    // that is not real the type is not considered.
    if (column.IsReal() && (type == ctCounter || type == ctPicture)) return false;
    const TFlipCategory& flip = FlipOptions();
    FindHyperlinks(text, flip.AcceptWeb().Value(), flip.AcceptEmails().Value(), links, column.IsReal() && type == ctFile);
    return !links.empty();
}

// The content area in client coordinates, without the choice area and the vertical line. A column
// at 300 with indent 17 and a horizontal offset of 250 starts at 67; a column scrolled off to the
// left gives a negative value. The row must be at or below the top row, since RowTop answers 0 for
// those above.
TRect TFlipList::CellRect(int row, const TColumn& column)
{
    const qint64 left = qint64(ColumnLeft(column)) + column.ChoiceIndent() - HorzOffset();
    const int width = column.Width() - (FlipOptions().VertLines().Value() ? 1 : 0);
    return Bounds(left, RowTop(row), width, CachedRowHeight(row));
}

// Returns the text of the link under a client point, or an empty string. The row is set in either
// case, so callers may pass an uninitialised variable, but it means something only together with a
// link.
QString TFlipList::LinkAt(int x, int y, int& row)
{
    TEventScope scope(*this);
    row = RowAt(y, false);
    if (row < 0) return QString();
    const TColumn* column = ColumnUnder(x);
    if (!column) return QString();
    const TRect cell = CellRect(row, *column);
    const TFieldPaintData data = GetPaintData(cell, row, *column);
    // Also rejects points above the view: RowAt answers the row before the top row there, which
    // can be a valid number, but its rectangle starts at 0 and doesn't contain a negative y.
    if (data.ShowsPicture() || !cell.Contains(x, y)) return QString();
    if (!Bounds(data.ContentX, data.ContentY, data.ContentWidth, data.ContentHeight).Contains(x, y)) return QString();
    // The content test above guarantees that the difference isn't negative. With content at 2 and
    // a line height of 16, y 25 gives 23 / 16 = 1, the second line.
    const qsizetype line = (y - data.ContentY) / LineHeight();
    if (line >= data.DisplayLines.size()) return QString();
    const QString& text = data.DisplayLines[line];
    THyperlinks links;
    if (!FindLinks(*column, text, links)) return QString();
    // The cell's lines are drawn in the direction of its whole text.
    const Qt::LayoutDirection direction = TextDirectionOf(data.CellText);
    for (const THyperlinkData& link : links) {
        const QRect span = LinkSpan(text, link, direction, Measure());
        if (x >= data.ContentX + span.left() && x < data.ContentX + span.left() + span.width())
            return text.sliced(link.Start - 1, link.Length);
    }
    return QString();
}

// Returns the row whose choice area holds the point, or -1. With a column at 100, an offset of 40
// and an indent of 17, client x 60 to 76 hits it. Records must be set.
int TFlipList::CheckAreaAt(int x, int y)
{
    TEventScope scope(*this);
    const int row = RowAt(y, false);
    if (row < 0) return -1;
    const TColumn* column = Records()->Columns().ColumnAt(x + HorzOffset());
    if (!column || column->ChoiceIndent() == 0) return -1;
    return x < ColumnLeft(*column) + column->ChoiceIndent() - HorzOffset() ? row : -1;
}

void TFlipList::GetCellHint(int row, int x, QRect& rect, QString& hint)
{
    TEventScope scope(*this);
    hint.clear();
    const TColumn* column = Records() ? Records()->Columns().ColumnAt(x + HorzOffset()) : nullptr;
    if (!column) {
        g_hintCell = {};
        return;
    }
    if (g_hintCell.Row == row && g_hintCell.Column == column) return;
    // Remembered before the cell is examined, so a cell that turns out to need no hint isn't laid
    // out again on each request either.
    g_hintCell = {row, column};
    const TRect cell = CellRect(row, *column);
    rect = cell.ToQRect();
    const TFieldPaintData data = GetPaintData(cell, row, *column);
    const bool namesPicture = data.ShowsPicture() && !data.IsIcon;
    // The hint gives the full text when the cell can't show it: a picture that isn't an icon,
    // shortened text, or content passing the cell's edges. Content ending exactly at the right
    // edge counts as not fitting: 12 plus 78 in a cell from 10 to 90 gives a hint.
    if (namesPicture || data.Cut || data.ContentX < cell.Left || data.ContentX + data.ContentWidth >= cell.Right)
        hint = data.CellText;
}

// ---- Mouse ----

void TFlipList::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomFlipList::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Records()) return;
    m_pressedCheckRow = CheckAreaAt(x, y);
    int row;
    // Each left press overwrites both fields, so what an unfinished earlier click left behind is
    // dropped. A press in the choice area leaves the link empty, and one click can't do both.
    m_pressedLink = m_pressedCheckRow < 0 ? LinkAt(x, y, row) : QString();
}

void TFlipList::MouseMove(TShiftState shift, int x, int y)
{
    TCustomFlipList::MouseMove(shift, x, y);
    int row;
    if (Records() && !LinkAt(x, y, row).isEmpty())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void TFlipList::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomFlipList::MouseUp(button, shift, x, y);
    if (button != mbLeft || !Records()) return;
    if (m_pressedCheckRow >= 0) {
        const int row = CheckAreaAt(x, y);
        // Releasing on another row, or outside a choice area, cancels the click.
        if (row != m_pressedCheckRow) return;
        // Reset before the handler is called, so that a release arriving while it still runs
        // doesn't report the click again.
        m_pressedCheckRow = -1;
        if (m_onCheckClick) m_onCheckClick(this, row);
    }
    if (m_pressedLink.isEmpty()) return;
    int row;
    // Compared by text, so the release must be on a link reading the same. The row used for
    // opening is the one under the release.
    if (LinkAt(x, y, row) != m_pressedLink) return;
    // Copied and cleared first, because opening may show a message box, which handles further
    // events while it is up.
    const QString link = m_pressedLink;
    m_pressedLink.clear();
    // The column can't be null here: LinkAt has just found a link at the same x.
    OpenLink(link, row, *ColumnUnder(x));
}

// Expects client x and a list with records; null where no column lies.
const TColumn* TFlipList::ColumnUnder(int x) const
{
    return Records()->Columns().ColumnAt(HorzOffset() + x);
}

// A file: address opens as a file. A file column holds paths: a link that names an existing
// file or folder, relative to the current folder (the open table's), opens it, and so do its
// bare names, whatever they look like ("www.notes.txt", "notes:2020.txt"). In every column an
// e-mail address opens as mailto: and an address with a scheme of its own goes to the desktop
// as it is (which opens the web and mail schemes only); elsewhere an address starting "www."
// gets "http://".
void TFlipList::OpenLink(const QString& link, int row, const TColumn& column)
{
    const QUrl url(link, QUrl::StrictMode);
    // The colon is asked for besides the scheme, so that text without one can't pass as a file
    // address.
    if (url.isValid() && link.contains(QLatin1Char(':')) && url.scheme().compare(u"file", Qt::CaseInsensitive) == 0) {
        OpenFileLink(url.toLocalFile());
        return;
    }
    const bool fileColumn = column.IsReal() && column.ColumnType() == ctFile;
    const QString fileName = AbsoluteFileName(link, QDir::currentPath());
    // Tested before mail and web, so an existing file wins even when its name reads like an
    // address.
    if (fileColumn && QFileInfo::exists(fileName)) {
        OpenFileLink(fileName);
        return;
    }
    if (IsEmailAddress(link)) {
        QString address = QStringLiteral("mailto:") + link;
        if (Options().Other().AddFieldsToEmail().Value()) address += QStringLiteral("?Body=") + MailBody(row);
        OpenURL(address);
        return;
    }
    const bool bareName = link.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
    if (IsUrl(link) && !bareName) OpenURL(link);
    else if (fileColumn) OpenFileLink(fileName);
    else if (bareName) OpenURL(QStringLiteral("http://") + link);
}

// Builds one "caption: value" line per column of the record, hidden columns included. Encoding
// "Name: A&B" with its line break gives "Name%3A%20A%26B%0D%0A", so the field's "&" can't start a
// new query parameter. Both arguments are put in by one call, so a "%2" inside a caption stays as
// it is.
QString TFlipList::MailBody(int row)
{
    const TRecord& record = *Records()->Items(row);
    QString body;
    for (const TColumn* column : Records()->Columns())
        body += EncodeMailBody(QStringLiteral("%1: %2\r\n").arg(column->Caption(), record.GetField(*column)));
    return body;
}

// The sender isn't examined before the hint cell is forgotten, because that cell is shared and may
// belong to another list. The base class handles the message afterwards.
void TFlipList::MessageReceived(const void* sender, int code, int param, NativeInt obj)
{
    // A removed column may be the remembered hint cell's.
    if (code == msgColumnRemoved || code == msgColumnsReset) g_hintCell = {};
    TCustomFlipList::MessageReceived(sender, code, param, obj);
}
