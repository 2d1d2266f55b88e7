/*
 * Checks how a flip list lays out its cells, without painting anything. A test adds columns and
 * rows, binds the records to the list and asks for a cell's paint data, a row's height or a
 * column's automatic width. Expected positions are built from the list's own font measurements
 * plus fixed margins, so they hold for whatever font is in use. Found ranges, position marks and
 * changed texts come from callbacks that the test list itself provides.
 */
#include "unCustomFlipList.h"

#include "viewTestSupport.h"

#include <QTemporaryDir>

namespace {

// Leaves hints and painting empty and doubles as the receiver of the list's events. Tests set
// found and mark to choose what the callbacks answer and read foundAsked to see how often they
// were asked.
class TTestFlipList : public TCustomFlipList {
public:
    void GetCellHint(int, int, QRect&, QString&) override {}
    void Paint() override {}

    int foundAsked = 0;
    // Positions count from 1 and both ends belong to the range, so {1, 2} covers the first two
    // characters. A First of 0 means no range.
    TMatchRange found{1, 2};
    // Counts the characters before the mark: 0 is in front of the text, and -1 means no mark.
    int mark = -1;
    void FoundRange(QObject*, const TColumn&, TMatchRange& range, const TRecord&)
    {
        ++foundAsked;
        range = found;
    }
    // The mark travels in First alone; Last is left as it came.
    void PositionMark(QObject*, const TColumn&, TMatchRange& range, const TRecord&) { range.First = mark; }
    void Upper(QObject*, int, QString& text, const TColumn&) { text = text.toUpper(); }
};

class CustomFlipListTest : public testing::Test, public TViewTestData {
protected:
    CustomFlipListTest()
    {
        list.SetPictures(&m_pictures);
        list.resize(400, 300);
    }
    // Called by each test at the point it needs. Most bind once their rows exist, but the test of
    // automatic widths binds first to measure an empty list.
    void Bind() { list.SetRecords(&m_records); }
    // Row and column are indexes from 0. The rectangle is passed in rather than taken from the
    // column, so a test can lay a cell out at a size other than its column's width.
    TFieldPaintData Layout(int row, int column, const TRect& rect = TRect(0, 0, 100, 50))
    {
        return list.GetPaintData(rect, row, *m_columns[column]);
    }
    int LH() const { return list.LineHeight(); }
    int W(const QString& text) const { return list.Measure().Width(text); }
    QString SavePicture(const QString& name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString fileName = m_dir.filePath(name);
        EXPECT_TRUE(image.save(fileName, "PNG"));
        return fileName;
    }

    QTemporaryDir m_dir;
    TTestFlipList list;
};

TEST(FitPicture, ShrinksKeepingTheShapeAndNeverEnlarges)
{
    struct Case {
        QSize picture;
        qint64 maxWidth, maxHeight;
        QSize fitted;
    };
    // One factor serves both sides, the smaller of the two that fit, and is at most 1. For 100 x
    // 400 in 50 x 50 it is 50 / 400, which gives a width of 12.5, rounded to 13. A limit of zero
    // or less gives an empty size, and so does an empty picture, where the factor would divide by
    // zero.
    const Case cases[] = {
        {{400, 200}, 100, 300, {100, 50}},
        {{10, 10}, 100, 300, {10, 10}},
        {{100, 400}, 50, 50, {13, 50}},
        {{300, 100}, 1000, 50, {150, 50}},
        {{100, 300}, 20, 300, {20, 60}},
        {{100, 100}, 0, 300, {0, 0}},
        {{100, 100}, 50, -1, {0, 0}},
        {{0, 0}, 50, 50, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitPicture(c.picture, c.maxWidth, c.maxHeight), c.fitted)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.maxWidth << "x" << c.maxHeight;
}

TEST_F(CustomFlipListTest, TextsAreAlignedByTheirKindInsideTheMargins)
{
    AddColumn(QStringLiteral("A"));
    TColumn* right = AddColumn(QStringLiteral("B"));
    right->SetAlignment(caCenter);
    AddRows({{QStringLiteral("abc"), QStringLiteral("x")}, {QStringLiteral("-12,5"), QString()}});
    Bind();
    TFieldPaintData text = Layout(0, 0, TRect(10, 20, 110, 70));
    EXPECT_EQ(text.DisplayLines, QStringList{QStringLiteral("abc")});
    EXPECT_FALSE(text.IsNumber);
    // The margins are 5 pixels at the sides and 1 at the top: 10 + 5 and 20 + 1.
    EXPECT_EQ(text.ContentX, 15);
    EXPECT_EQ(text.ContentY, 21);
    EXPECT_EQ(text.ContentWidth, W(QStringLiteral("abc")));
    EXPECT_EQ(text.ContentHeight, LH());
    const TFieldPaintData number = Layout(1, 0, TRect(10, 20, 110, 70));
    EXPECT_TRUE(number.IsNumber);
    // No alignment is set on this column, yet the number ends at the right margin, 110 - 5, while
    // the text above starts at the left one.
    EXPECT_EQ(number.ContentX, 105 - W(QStringLiteral("-12,5")));
    const TFieldPaintData centred = Layout(0, 1, TRect(0, 0, 100, 50));
    // Of the 100 pixels 90 remain between the margins, and what the text leaves of them is split
    // in half.
    EXPECT_EQ(centred.ContentX, 5 + (90 - W(QStringLiteral("x"))) / 2);
    const TFieldPaintData empty = Layout(1, 1);
    EXPECT_TRUE(empty.DisplayLines.isEmpty());
    EXPECT_EQ(empty.ContentHeight, 0);
    // The values that stand for "nothing here": 0 for a found range, -1 for the marks.
    EXPECT_EQ(empty.FoundRange.First, 0);
    EXPECT_EQ(empty.IntervalMarks.First, -1);
    EXPECT_EQ(empty.PositionMark, -1);
}

// A number wider than its cell would read as another number with its sign or its exponent cut
// off: it is shortened in its middle instead and stays right-aligned inside the margins.
TEST_F(CustomFlipListTest, ANumberTooWideForItsCellIsShortenedInItsMiddle)
{
    AddColumn(QStringLiteral("A"));
    AddRows({{QStringLiteral("-1000000000")}, {QStringLiteral("1.7976931348623157E308")}, {QStringLiteral("-12,5")},
             {QStringLiteral("a text far too wide")}});
    Bind();
    // The 10 pixels are the two side margins, so the room for text is exactly that of "-1000000".
    // That is too little for the first two rows and the last, but enough for "-12,5".
    const TRect rect(10, 20, 10 + W(QStringLiteral("-1000000")) + 10, 70);
    struct TCase {
        int row;
        const char* start;
        const char* end;
    };
    // What has to survive the shortening: the sign and first digit at the start, and the last
    // digit or the whole exponent at the end.
    const TCase cases[] = {{0, "-1", "0"}, {1, "1.", "E308"}};
    for (const TCase& c : cases) {
        const TFieldPaintData data = Layout(c.row, 0, rect);
        ASSERT_EQ(data.DisplayLines.size(), 1) << c.row;
        const QString shown = data.DisplayLines[0];
        EXPECT_TRUE(data.Cut) << c.row;
        EXPECT_TRUE(shown.startsWith(QLatin1String(c.start))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QLatin1String(c.end))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_EQ(data.ContentWidth, W(shown));
        EXPECT_GE(data.ContentX, rect.Left + 5) << shown.toStdString();
        // The shortened text is measured anew and placed by its own width, so it still ends
        // exactly at the right margin.
        EXPECT_EQ(data.ContentX + data.ContentWidth, rect.Right - 5) << shown.toStdString();
    }
    // A number that fits and a text are shown as they are.
    for (int row : {2, 3}) {
        // Row 3 is wider than the cell too, but only numbers are shortened; a text keeps all its
        // characters.
        const TFieldPaintData data = Layout(row, 0, rect);
        EXPECT_FALSE(data.Cut) << row;
        EXPECT_EQ(data.DisplayLines, QStringList{data.CellText}) << row;
    }
}

TEST_F(CustomFlipListTest, HighlightsAndMarksOnACutNumberStayOnTheirCharacters)
{
    AddColumn(QStringLiteral("A"));
    const QString number = QStringLiteral("1.7976931348623157E308");
    AddRows({{number}});
    // Without this the list would not ask for a found range at all.
    m_records[0]->SetFound(true);
    list.SetOnGetFoundRange(TCellRangeEvent::Make<&TTestFlipList::FoundRange>(&list));
    list.SetOnGetPositionMark(TCellRangeEvent::Make<&TTestFlipList::PositionMark>(&list));
    Bind();
    const TRect rect(0, 0, W(QStringLiteral("1.79769E308")) + 10, 50);
    struct TCase {
        TMatchRange found;
        int mark;
        const char* highlighted; // the characters of the shown text the range covers
        // Two values are codes, because the length of the shown text depends on the font: -1
        // stands for the end of the shown text and -2 for the position of the ellipsis.
        int markAfter;           // the shown characters before the mark
    };
    const QString ellipsis(QChar(0x2026));
    // The number has 22 characters, so 19 to 22 is "E308" and a mark of 22 stands after the last
    // one. Both count in the full number; the layout has to translate them to the shortened text.
    const TCase cases[] = {
        {{19, 22}, 22, "E308", -1}, // at the end: moved by what was left out
        {{1, 2}, 0, "1.", 0},       // at the start: unchanged
        {{10, 12}, 11, "\u2026", -2}, // inside the part left out: on the ellipsis, the mark before it
    };
    for (const TCase& c : cases) {
        list.found = c.found;
        list.mark = c.mark;
        const TFieldPaintData data = Layout(0, 0, rect);
        ASSERT_TRUE(data.Cut);
        const QString shown = data.DisplayLines[0];
        const qsizetype head = shown.indexOf(ellipsis);
        // Turns the range, which counts from 1 and includes its end, into mid()'s start and
        // length: {1, 2} becomes mid(0, 2).
        EXPECT_EQ(shown.mid(data.FoundRange.First - 1, data.FoundRange.Last - data.FoundRange.First + 1),
                  QString::fromUtf8(c.highlighted)) << shown.toStdString();
        const int expectedMark = c.markAfter == -1 ? int(shown.size()) : c.markAfter == -2 ? int(head) : c.markAfter;
        EXPECT_EQ(data.PositionMark, expectedMark) << shown.toStdString();
    }
}

TEST_F(CustomFlipListTest, WordWrappedColumnsWrapAtTheirWidth)
{
    AddColumn(QStringLiteral("A"), 100, ctWordWrap);
    AddColumn(QStringLiteral("B"), 100, ctGeneral);
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
    AddRows({{words, words}});
    Bind();
    // Laid out as the row measures it: the column's width less its vertical line.
    const TFieldPaintData wrapped = Layout(0, 0, TRect(0, 0, 99, 50));
    EXPECT_GT(wrapped.DisplayLines.size(), 2);
    // Joined without a separator, the lines give back the whole text, so the spaces at the breaks
    // are kept in the lines.
    EXPECT_EQ(wrapped.DisplayLines.join(QString()), words);
    // The 99 pixels of the cell less the two side margins of 5.
    EXPECT_LE(wrapped.ContentWidth, 89);
    EXPECT_EQ(wrapped.ContentHeight, wrapped.DisplayLines.size() * LH());
    // The same words in a column of the general kind stay on one line, however wide.
    EXPECT_EQ(Layout(0, 1).DisplayLines.size(), 1);
    // The row is as tall as the wrapped cell and its margins, and its grid line.
    EXPECT_EQ(list.GetRowHeight(0), wrapped.DisplayLines.size() * LH() + 2 + 1);
}

TEST_F(CustomFlipListTest, RowHeightsFollowTheTallestCellUpToTheLimit)
{
    AddColumn(QStringLiteral("A"));
    AddColumn(QStringLiteral("B"));
    QString many;
    for (int i = 0; i < 200; ++i) many += QStringLiteral("line\r\n");
    AddRows({{QStringLiteral("one"), QString()},
             {QString(), QString()},
             {QStringLiteral("a\r\nb"), QStringLiteral("c")},
             {QString(), many}});
    Bind();
    // One line of text, a margin of 1 above and below, and 1 for the grid line.
    EXPECT_EQ(list.GetRowHeight(0), LH() + 2 + 1);
    EXPECT_EQ(list.GetRowHeight(1), LH() + 1); // empty cells are at least one line high
    EXPECT_EQ(list.GetRowHeight(2), 2 * LH() + 2 + 1);
    // 200 lines exceed the limit. The limit applies to the content, and the grid line is added on
    // top.
    EXPECT_EQ(list.GetRowHeight(3), TCustomFlipList::kMaxRowHeight + 1);
    // A row that does not exist measures like an empty one.
    EXPECT_EQ(list.GetRowHeight(-1), LH() + 1);
    Options().Flip().HorzLines().SetValue(false);
    Options().Flip().Exact().VertSpace().SetValue(4);
    // The grid line is gone and the vertical space of 4 counts above and below, hence 8.
    EXPECT_EQ(list.GetRowHeight(0), LH() + 8);
    // Hidden columns are not measured.
    m_columns[1]->SetVisible(false);
    // The column left has an empty cell in this row, which gets one line's height without the
    // vertical space.
    EXPECT_EQ(list.GetRowHeight(3), LH());
}

TEST_F(CustomFlipListTest, IconsAndPicturesFollowTheirOptions)
{
    AddColumn(QStringLiteral("A"));
    AddColumn(QStringLiteral("P"), 100, ctPicture);
    const QString picture = SavePicture(QStringLiteral("wide.png"), QSize(400, 200));
    AddRows({{QStringLiteral("+"), picture}});
    Bind();
    TFieldPaintData icon = Layout(0, 0);
    EXPECT_TRUE(icon.IsIcon);
    EXPECT_EQ(icon.CellPicture, Icon(Qt::green));
    EXPECT_EQ(icon.ContentWidth, 16);
    // Icons are centred in both directions inside the margins: 5 + 37 = 42 across and 1 + 16 = 17
    // down.
    EXPECT_EQ(icon.ContentX, 5 + (90 - 16) / 2);
    EXPECT_EQ(icon.ContentY, 1 + (48 - 16) / 2);
    // Pictures have a space of just 1 pixel at each side. The 102 pixels leave 100, and 400 x 200
    // shrinks to 100 x 50.
    const TFieldPaintData shown = Layout(0, 1, TRect(0, 0, 102, 300));
    EXPECT_TRUE(shown.ShowsPicture());
    EXPECT_FALSE(shown.IsIcon);
    EXPECT_EQ(QSize(shown.ContentWidth, shown.ContentHeight), QSize(100, 50));
    EXPECT_EQ(shown.ContentX, 1);
    EXPECT_EQ(shown.ContentY, 1 + (298 - 50) / 2);
    // The row measures the picture from its file's header, fitted into 97 pixels: the
    // column's 100 less its vertical line and the picture spaces.
    EXPECT_EQ(list.GetRowHeight(0), 49 + 2 + 1);

    Options().Flip().Icons().SetValue(false);
    Options().Flip().ShowPictures().SetValue(false);
    // The same cell without a new binding: the options are looked at on each layout. With both
    // off, the cells fall back to their text.
    icon = Layout(0, 0);
    EXPECT_FALSE(icon.ShowsPicture());
    EXPECT_EQ(icon.DisplayLines, QStringList{QStringLiteral("+")});
    EXPECT_FALSE(Layout(0, 1).ShowsPicture());
}

TEST_F(CustomFlipListTest, ACellWithAFoundRangeShowsItsTextEvenInAPictureColumn)
{
    AddColumn(QStringLiteral("P"), 100, ctPicture);
    const QString picture = SavePicture(QStringLiteral("p.png"), QSize(20, 20));
    AddRows({{picture}, {picture}});
    // Both rows hold the same picture, so this flag is the only difference between them. The found
    // row shows the file name, as a highlight needs text to lie on.
    m_records[1]->SetFound(true);
    list.SetOnGetFoundRange(TCellRangeEvent::Make<&TTestFlipList::FoundRange>(&list));
    Bind();
    EXPECT_TRUE(Layout(0, 0).ShowsPicture());
    const TFieldPaintData found = Layout(1, 0);
    EXPECT_FALSE(found.ShowsPicture());
    EXPECT_EQ(found.FoundRange.First, 1);
    EXPECT_EQ(found.DisplayLines, QStringList{picture});
    EXPECT_FALSE(found.IsNumber); // picture columns hold no numbers
}

TEST_F(CustomFlipListTest, CallbacksChangeTextsAndFoundRangesAreAskedOnlyForFoundRecords)
{
    AddColumn(QStringLiteral("A"));
    AddRows({{QStringLiteral("abc")}, {QStringLiteral("def")}});
    m_records[0]->SetFound(true);
    list.SetOnGetText(TGetTextEvent::Make<&TTestFlipList::Upper>(&list));
    list.SetOnGetFoundRange(TCellRangeEvent::Make<&TTestFlipList::FoundRange>(&list));
    Bind();
    // Starts the count afresh, so that only the two layouts below are counted. The first asks
    // once, for a found record; the second must not ask.
    list.foundAsked = 0;
    EXPECT_EQ(Layout(0, 0).CellText, QStringLiteral("ABC"));
    EXPECT_EQ(Layout(1, 0).FoundRange.First, 0);
    EXPECT_EQ(list.foundAsked, 1);
}

TEST_F(CustomFlipListTest, AutomaticWidthsMeasureTheWidestContent)
{
    TColumn* text = AddColumn(QStringLiteral("A"));
    AddColumn(QStringLiteral("B"), 100, ctWordWrap);
    Bind();
    // With no rows there is nothing to measure, and the column keeps the width it has.
    EXPECT_EQ(list.AutoColumnWidth(*text), 100);
    AddRows({{QStringLiteral("ab"), QStringLiteral("x y")}, {QStringLiteral("abcdef\r\nx"), QString()}});
    // The widest single line counts, not the whole cell: "abcdef", plus the side margins of 10 and
    // the vertical line of 1.
    EXPECT_EQ(list.AutoColumnWidth(*text), W(QStringLiteral("abcdef")) + 10 + 1);
    // A word-wrapped column is measured as if its text stood on one line.
    EXPECT_EQ(list.AutoColumnWidth(*m_columns[1]), W(QStringLiteral("x y")) + 10 + 1);
    AddRows({{QString(2000, u'w')}, {QString(3000, u'w')}});
    // The cell of 3000 characters makes the column no wider than 2000 characters do, so very long
    // texts cannot widen it without limit.
    EXPECT_EQ(list.AutoColumnWidth(*text), W(QString(2000, u'w')) + 10 + 1);
}

} // namespace
