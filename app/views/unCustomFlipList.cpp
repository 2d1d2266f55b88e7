/*
 * Decides what the cells of a record list show, where the content sits and how much room it needs.
 * For a full layout, GetPaintData has Decide pick the kind of content and ContentRoom take off the
 * margins, then breaks the text or fits the picture, shortens a number that is too wide and calls
 * Align. GetRowHeight and AutoColumnWidth share the first two steps but go on to MeasureContent,
 * so a change to margins or kinds must keep both paths equal. All three open an event scope, in
 * which cell texts and column positions can be kept.
 */
#include "unCustomFlipList.h"

#include "cuProgress.h"
#include "unColumns.h"
#include "unGlobal.h"
#include "unOptions.h"
#include "unPicturesStorage.h"
#include "unRecords.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Rounding up keeps a very flat picture visible: 1000 x 1 fitted to a width of 100 has a height of
// 0.1, which becomes 1 and not 0.
qint64 CeilDiv(double value)
{
    return qint64(std::ceil(value));
}

bool IsIconText(const QString& text)
{
    return text == QLatin1String("+") || text == QLatin1String("-");
}

} // namespace

QSize FitPicture(QSize picture, qint64 maxWidth, qint64 maxHeight)
{
    if (maxWidth <= 0 || maxHeight <= 0) return QSize(0, 0);
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    // An empty picture leaves here too, before its height could divide by zero.
    if (w <= 0 || h <= 0 || (w <= maxWidth && h <= maxHeight)) return picture;
    const double ratio = double(w) / double(h);
    qint64 width, height;
    // The longer side is fitted first, and when the other side still overflows, that one sets the
    // scale instead. For 800 x 600 in 400 x 200, a width of 400 would need a height of about 300,
    // so the height becomes 200 and the width 266.7, rounded up to 267.
    if (w > h) {
        width = maxWidth;
        height = CeilDiv(double(maxWidth) / ratio);
        if (height > maxHeight) {
            height = maxHeight;
            width = CeilDiv(ratio * double(maxHeight));
        }
    } else {
        height = maxHeight;
        width = CeilDiv(ratio * double(maxHeight));
        if (width > maxWidth) {
            width = maxWidth;
            height = CeilDiv(double(maxWidth) / ratio);
        }
    }
    return QSize(int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX)));
}

TCustomFlipList::TCustomFlipList(QWidget* parent) : TCustomList(parent)
{
    // Makes the first text measure, which Measure() and the layout use without a null check.
    ApplyFont();
}

TCustomFlipList::~TCustomFlipList() = default;

void TCustomFlipList::SetRecords(TRecords* records)
{
    TEventScope scope(*this);
    // The keys hold a row and a column position but not the list, so a text kept from the old
    // records would be taken for one of the new.
    DropEventCaches();
    SetRecordsField(records);
    ApplyFont();
    UpdateScrollBar(true);
}

void TCustomFlipList::SetOffset(int value)
{
    if (value == m_horzOffset) return;
    // Content moves against the offset: going from 0 to 50 shifts the pixels by -50. A jump of a
    // whole viewport width or more leaves no pixels to reuse, so everything is repainted.
    const int distance = m_horzOffset - value;
    m_horzOffset = value;
    if (std::abs(distance) >= viewport()->width())
        viewport()->update();
    else
        viewport()->scroll(distance, 0, viewport()->rect());
}

// Looked up each time rather than kept: the program's data may go before a list does.
TPicturesStorage* TCustomFlipList::Pictures() const
{
    if (m_pictures) return m_pictures;
    return GlobalExists() ? &Global().Pictures() : nullptr;
}

TCellPicture TCustomFlipList::CellPicture(const QString& name) const
{
    TPicturesStorage* pictures = Pictures();
    return pictures ? pictures->GetPicture(name) : TCellPicture{QImage(), QSize(0, 0)};
}

QSize TCustomFlipList::CellPictureSize(const QString& name) const
{
    TPicturesStorage* pictures = Pictures();
    return pictures ? pictures->PictureSize(name) : QSize(0, 0);
}

void TCustomFlipList::ApplyFont()
{
    TCustomList::ApplyFont();
    // The measure is made from the font the viewport has after the base call, so it comes second.
    // The old measure is destroyed here, and a reference taken earlier from Measure() is no longer
    // valid.
    m_measure = std::make_unique<TTextMeasure>(viewport()->font());
}

int TCustomFlipList::MinRowHeight() const
{
    // GetRowHeight starts from the same text line and adds the same pixel for the grid line, so
    // the two must change together.
    return LineHeight() + (FlipOptions().HorzLines().Value() ? 1 : 0);
}

void TCustomFlipList::DropEventCaches()
{
    TCustomList::DropEventCaches();
    m_cellTexts.clear();
    // An empty vector is also the sign by which ColumnLeft knows that it has to add up the widths
    // again.
    m_columnLefts.clear();
}

// ---- Cell texts and column positions, kept for one event. ----

QString TCustomFlipList::CellText(int row, const TColumn& column, bool keep)
{
    // The row fills the upper bits and the column position the lower 16: row 2, column 3 gives
    // 131075. Positions must stay below 65536, or cells of different rows would share a key.
    const qint64 key = (qint64(row) << 16) | column.Position();
    keep = keep && CachesOn();
    if (keep) {
        const auto found = m_cellTexts.constFind(key);
        if (found != m_cellTexts.cend()) return *found;
    }
    // Neither the record list nor the row is checked here; callers pass a row that exists. The
    // handler runs before the text is stored, so a kept text is the replaced one and the handler
    // is not asked again for it.
    QString text = Records()->Items(row)->GetField(column);
    if (m_onGetText) m_onGetText(this, row, text, column);
    if (keep) m_cellTexts.insert(key, text);
    return text;
}

int TCustomFlipList::ColumnLeft(const TColumn& column)
{
    if (!CachesOn()) return column.Left();
    if (m_columnLefts.empty()) {
        const TColumns& columns = *column.Owner();
        int left = 0;
        // A hidden column gets an entry but adds no width, so the index stays equal to the column
        // position. Without choice indents, widths 50, 30 (hidden) and 40 give 0, 50 and 50.
        for (const TColumn* each : columns) {
            m_columnLefts.push_back(left);
            if (each->Visible()) left += each->Width() + each->ChoiceIndent();
        }
    }
    return m_columnLefts[size_t(column.Position())];
}

// ---- Layout. ----

namespace {

// A number wider than its cell would lose its sign or some digits at the cell's edge and read
// as another number: it shows shortened in its middle instead, the ellipsis marking the cut,
// with its sign, its first digits and its exponent kept. Highlights and marks move with the
// characters they were on; those on characters left out go to the ellipsis.
void CutNumber(TFieldPaintData& data, const TTextMeasure& measure, qint64 room, QSize& size)
{
    qsizetype head = 0;
    qsizetype tail = 0;
    // The exponent is one part: "1.79…E308", never "1.79…308".
    const qsizetype exponent = data.CellText.lastIndexOf(u'E', -1, Qt::CaseInsensitive);
    const QString shown =
        ElideMiddle(data.CellText, measure, room, head, tail, exponent < 0 ? 0 : data.CellText.size() - exponent);
    const int end = int(data.CellText.size() - tail); // the first kept character of the end, 0-based
    // Take 20 characters with 4 kept at each end, so that end is 16. Character 17, the first of
    // the kept tail, becomes 6, just after the one-character ellipsis; character 10 was left out
    // and becomes 5, the ellipsis itself.
    const auto character = [&](int& position) {
        if (position > end) position -= end - int(head) - 1;
        else if (position > head) position = int(head) + 1;
    };
    // A caret lies between characters, so one at end already belongs to the tail, hence >= here.
    // With the same numbers, 16 becomes 5, behind the ellipsis, and 10 becomes 4, in front of it.
    const auto caret = [&](int& position) {
        if (position >= end) position -= end - int(head) - 1;
        else if (position > head) position = int(head);
    };
    for (TMatchRange* range : {&data.BlindRange, &data.FoundRange}) {
        if (range->First <= 0 || range->Last <= 0) continue;
        character(range->First);
        character(range->Last);
    }
    for (int* mark : {&data.IntervalMarks.First, &data.IntervalMarks.Last, &data.PositionMark})
        if (*mark >= 0) caret(*mark);
    data.DisplayLines = QStringList{shown};
    data.Cut = true;
    // Align runs later and needs the shortened width; with the old one a right-aligned number
    // would start too far left.
    size.setWidth(measure.Width(shown));
}

} // namespace

TCustomFlipList::TCellKind TCustomFlipList::Decide(int row, const TColumn& column, TFieldPaintData& data,
                                                  bool keepText)
{
    const TFlipCategory& flip = FlipOptions();
    const TRecord& record = *Records()->Items(row);
    data.CellText = CellText(row, column, keepText);
    const TColumnType type = column.ColumnType();
    // IsNumber leads to right alignment and to shortening. Unless the column is virtual, file and
    // picture columns are left out, so that a picture's name made of digits is not treated as a
    // number.
    if (column.IsVirtual() || (type != ctFile && type != ctPicture)) data.IsNumber = TryTextToFloat(data.CellText);
    if (m_onGetBlindRange) m_onGetBlindRange(this, column, data.BlindRange, record);
    if (m_onGetFoundRange && record.Found()) m_onGetFoundRange(this, column, data.FoundRange, record);
    if (m_onGetIntervalMarks) m_onGetIntervalMarks(this, column, data.IntervalMarks, record);
    if (m_onGetPositionMark) {
        TMatchRange mark{-1, -1};
        m_onGetPositionMark(this, column, mark, record);
        data.PositionMark = mark.First;
    }
    // A cell with a search highlight or a mark always shows its text.
    const bool marked = data.FoundRange.First > 0 || data.FoundRange.Last > 0 || data.IntervalMarks.First >= 0
                        || data.IntervalMarks.Last >= 0 || data.PositionMark >= 0;
    // The blind range does not count as a mark, so a cell with nothing else can still show its
    // picture. An empty text stays text, and no picture is looked up for it. Icons are tested
    // first: "+" in a picture column is an icon while icons are on.
    if (!marked && !data.CellText.isEmpty()) {
        data.IsIcon = flip.Icons().Value() && IsIconText(data.CellText);
        if (data.IsIcon) return TCellKind::Icon;
        if (flip.ShowPictures().Value() && type == ctPicture) return TCellKind::Picture;
    }
    return type == ctWordWrap ? TCellKind::WrappedText : TCellKind::Text;
}

// Icons take the text margins; PictureSpace is for picture cells alone. The measures add the same
// margins back, so they must agree with this choice. A narrow cell can give a room of negative
// size, for which FitPicture returns 0 x 0.
TRect TCustomFlipList::ContentRoom(const TRect& rect, TCellKind kind) const
{
    const TFlipExactCategory& exact = FlipOptions().Exact();
    if (kind == TCellKind::Picture) {
        const int space = exact.PictureSpace().Value();
        return rect.Inflated(-space, -space);
    }
    return rect.Inflated(-exact.HorzSpace().Value(), -exact.VertSpace().Value());
}

void TCustomFlipList::Align(TFieldPaintData& data, TCellKind kind, const TColumn& column, const TRect& room) const
{
    const bool picture = kind == TCellKind::Picture || kind == TCellKind::Icon;
    TColumnAlignment alignment = column.Alignment();
    if (alignment == caAuto) alignment = picture ? caCenter : data.IsNumber ? caRight : caLeft;
    switch (alignment) {
    case caRight: data.ContentX = room.Right - data.ContentWidth; break;
    case caCenter: data.ContentX = room.Left + (room.Width() - data.ContentWidth) / 2; break;
    default: data.ContentX = room.Left;
    }
    // Text starts at the top whatever the row's height, so the first lines of neighbouring cells
    // line up; pictures and icons are centred.
    data.ContentY = picture ? room.Top + (room.Height() - data.ContentHeight) / 2 : room.Top;
}

TFieldPaintData TCustomFlipList::GetPaintData(const TRect& rect, int row, const TColumn& column)
{
    TEventScope scope(*this);
    TFieldPaintData data;
    const TCellKind kind = Decide(row, column, data);
    const TRect room = ContentRoom(rect, kind);
    QSize size;
    switch (kind) {
    case TCellKind::Picture:
    case TCellKind::Icon: {
        const TCellPicture picture = CellPicture(data.CellText);
        data.CellPicture = picture.Image;
        // The height limit also holds in a taller rectangle, as it does in MeasureContent, so the
        // size drawn and the size measured agree.
        size = FitPicture(picture.Size, room.Width(), std::min<qint64>(room.Height(), kMaxRowHeight));
        break;
    }
    case TCellKind::WrappedText:
        WrapText(data.CellText, *m_measure, room.Width(), size, LineHeight(), data.DisplayLines);
        break;
    case TCellKind::Text: SplitLines(data.CellText, *m_measure, data.DisplayLines, size, LineHeight()); break;
    }
    // Pictures and icons leave DisplayLines empty and so do not pass this test. A number that was
    // wrapped into several lines is not shortened either.
    if (data.IsNumber && data.DisplayLines.size() == 1 && size.width() > room.Width())
        CutNumber(data, *m_measure, room.Width(), size);
    data.ContentWidth = size.width();
    data.ContentHeight = size.height();
    Align(data, kind, column, room);
    return data;
}

// ---- Measures. ----

QSize TCustomFlipList::MeasureContent(const TFieldPaintData& data, TCellKind kind, const TRect& room, bool forWidth)
{
    switch (kind) {
    case TCellKind::Picture:
        return FitPicture(CellPictureSize(data.CellText), room.Width(),
                          std::min<qint64>(room.Height(), kMaxRowHeight));
    case TCellKind::Icon:
        return FitPicture(CellPicture(data.CellText).Size, room.Width(),
                          std::min<qint64>(room.Height(), kMaxRowHeight));
    case TCellKind::WrappedText:
    case TCellKind::Text:
        if (forWidth) return QSize(WidestLine(data.CellText, kind == TCellKind::WrappedText, room.Width()), 0);
        break;
    }
    if (kind == TCellKind::WrappedText) {
        // A row stops growing at its limit, so wrapping need not go on beyond it.
        const qsizetype maxLines = kMaxRowHeight / std::max(LineHeight(), 1) + 1;
        std::vector<TLineSpan> lines;
        qint64 widest = 0;
        WrapSpans(data.CellText, *m_measure, room.Width(), lines, widest, maxLines);
        return QSize(0, int(lines.size()) * LineHeight());
    }
    // At one pixel or more a line, 300 lines already fill the tallest row. Capping the count
    // before the multiplication also keeps a huge text from overflowing int.
    return QSize(0, int(std::min<qsizetype>(SplitLineCount(data.CellText), kMaxRowHeight)) * LineHeight());
}

// The widest line of a text laid out without a bound on its width. Most texts are one line,
// which is measured as it stands, without breaking it first.
int TCustomFlipList::WidestLine(const QString& text, bool wrapped, qint64 maxWidth) const
{
    qint64 widest = 0;
    // A null character breaks a line just as a carriage return or line feed does, so a text with
    // one takes the slower way.
    const bool oneLine = std::none_of(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\0'; });
    if (oneLine) {
        // A wrapped line does not count its trailing blanks.
        qsizetype end = text.size();
        while (wrapped && end > 0 && text[end - 1] == u' ') --end;
        widest = m_measure->Width(QStringView(text).first(end));
    } else {
        std::vector<TLineSpan> lines;
        if (wrapped)
            WrapSpans(text, *m_measure, maxWidth, lines, widest);
        else
            SplitSpans(text, *m_measure, lines, widest);
    }
    return int(std::min<qint64>(widest, INT_MAX));
}

int TCustomFlipList::GetRowHeight(int row)
{
    TEventScope scope(*this);
    const TFlipCategory& flip = FlipOptions();
    int height = LineHeight();
    // A row outside the list, or a view without records, gets the height of one text line.
    if (row >= 0 && Records() && row < Records()->Count()) {
        const int vertLine = flip.VertLines().Value() ? 1 : 0;
        for (const TColumn* column : Records()->Columns()) {
            if (!column->Visible()) continue;
            TFieldPaintData data;
            const TCellKind kind = Decide(row, *column, data);
            // Only the width is bounded, since the height is what is sought. With a column of 100,
            // a grid line and side margins of 3, text wraps at 100 - 1 - 6 = 93.
            const TRect room = ContentRoom(TRect(0, 0, column->Width() - vertLine, kUnbounded), kind);
            const int margins = kind == TCellKind::Picture ? 2 * flip.Exact().PictureSpace().Value()
                                                           : 2 * flip.Exact().VertSpace().Value();
            height = std::max(height, MeasureContent(data, kind, room, false).height() + margins);
            if (height >= kMaxRowHeight) {
                height = kMaxRowHeight;
                break;
            }
        }
    }
    // The grid line comes on top of the limit, so a row can be 301 pixels high.
    return height + (flip.HorzLines().Value() ? 1 : 0);
}

int TCustomFlipList::AutoColumnWidth(const TColumn& column, int rowLimit)
{
    TEventScope scope(*this);
    const int count = Records() ? std::min(Records()->Count(), rowLimit) : 0;
    if (count == 0) return 100;
    const TFlipCategory& flip = FlipOptions();
    const bool showProgress = Options().Other().ShowProgress().Value();
    const TProgressScope progress(count);
    int widest = 0;
    // The row that reaches the limit still counts in full: after 990, a content of 1400 ends the
    // loop and 1400 is the result, so callers can get more than kMaxAutoWidth.
    for (int row = 0; row < count && widest < kMaxAutoWidth; ++row) {
        if (showProgress) TProgress::Step(row, count);
        Records()->PrefetchAhead(row);
        TFieldPaintData data;
        // Each text is needed once here: none is kept.
        const TCellKind kind = Decide(row, column, data, false);
        // Pictures are still held to the row height limit by MeasureContent: one of 1200 x 600
        // counts as 600 wide, its width at a height of 300.
        const TRect room = ContentRoom(TRect(0, 0, kUnbounded, kUnbounded), kind);
        const int margins = kind == TCellKind::Picture ? 2 * flip.Exact().PictureSpace().Value()
                                                       : 2 * flip.Exact().HorzSpace().Value();
        widest = std::max(widest, MeasureContent(data, kind, room, true).width() + margins);
    }
    // Gives back the pixel that GetRowHeight takes off: content of 93 with margins of 6 makes 100,
    // which leaves 93 for the text again, so the widest line need not wrap.
    return widest + (flip.VertLines().Value() ? 1 : 0);
}
