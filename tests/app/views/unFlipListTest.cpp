/*
 * Checks a list that draws records as rows and columns: the colours it picks, the pixels it
 * paints, the links it opens and the hints it offers. The list tests add columns and rows first
 * and then show the list, which is when the records are attached. Clicks are aimed using column
 * positions and measured text widths. Nothing is really opened or asked: a fake user interface
 * notes the addresses and message boxes and gives prepared answers.
 */
#include "unFlipList.h"

#include "cuLocalization.h"
#include "cuSystemColors.h"
#include "fakeuserinterface.h"
#include "unGlobal.h"
#include "viewTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

// A TColor holds red in its lowest byte: Rgb(10, 200, 30) is 0x1EC80A.
constexpr TColor Rgb(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

// Image pixels are QRgb values, with red above green and blue and an alpha byte on top, so a
// TColor must be taken apart and rebuilt before the two can be compared.
QRgb ToQRgb(TColor color)
{
    return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TEST(FlipListColors, DarkenLowersEachComponentWithinRange)
{
    // 0xF0 is 240, and 240 - 20 = 220 is 0xDC. In the next colour red would fall to -10 and stops
    // at 0, since a borrow would spoil the neighbouring component.
    EXPECT_EQ(Darken(Rgb(0xF0, 0xF0, 0xF0), 20), Rgb(0xDC, 0xDC, 0xDC));
    EXPECT_EQ(Darken(Rgb(10, 200, 30), 20), Rgb(0, 180, 10));
    // clWindow names a system colour, so its real components must be looked up before they are
    // lowered.
    EXPECT_EQ(Darken(clWindow, 20), Darken(ColorToRGB(clWindow), 20));
}

TEST(EncodeMailBody, KeepsLettersAndDigitsAndEscapesUtf8Bytes)
{
    struct Case {
        QString text;
        QString encoded;
    };
    // A space becomes %20 and not a plus sign, and each UTF-8 byte gets its own escape. U+1F600 is
    // two QChars but one character, so the pair must be joined into four bytes instead of being
    // encoded half by half.
    const Case cases[] = {
        {"Name: Ann Lee\r\n", "Name%3A%20Ann%20Lee%0D%0A"},
        {"AZaz09", "AZaz09"},
        {"\u00e9t\u00e9", "%C3%A9t%C3%A9"},
        {"%&?=#", "%25%26%3F%3D%23"},
        {"\u20ac", "%E2%82%AC"},
        {"\U0001F600", "%F0%9F%98%80"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeMailBody(c.text), c.encoded) << c.text.toStdString();
}

class FlipListTest : public testing::Test, public TViewTestData {
protected:
    FlipListTest()
    {
        list.SetPictures(&m_pictures);
        list.SetOnCheckClick(TCheckClickEvent::Make<&FlipListTest::CheckClicked>(this));
    }
    void CheckClicked(QObject*, int row) { checkClicks.append(row); }

    void Show(int width = 400, int height = 200)
    {
        list.SetRecords(&m_records);
        list.resize(width, height);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    int RowY(int row) { return list.RowTop(row) + 3; }
    // Where the texts of the first column start: after the choice area and the space.
    int TextLeft() const { return m_columns[0]->ChoiceIndent() + Options().Flip().Exact().HorzSpace().Value(); }
    void Click(QPoint at) { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at); }
    // The client x of the middle of text that starts at x0 after prefix.
    int Inside(int x0, const QString& prefix, const QString& text)
    {
        return x0 + list.Measure().Width(prefix) + list.Measure().Width(text) / 2;
    }
    QImage Grab()
    {
        list.viewport()->repaint();
        return list.viewport()->grab().toImage();
    }

    TFakeUserInterface ui;
    TFlipList list;
    QList<int> checkClicks;
};

TEST_F(FlipListTest, CellColorsFollowTheRowsStateAndTheOptions)
{
    const TFlipExactCategory& exact = Options().Flip().Exact();
    TColumn* a = AddColumn(QStringLiteral("A"));
    TColumn* b = AddColumn(QStringLiteral("B"));
    AddRows({{"1", "x"}, {"2", "y"}, {"3", "z"}});
    Show();
    // Row 0 is current after loading and would take a selection colour, so the plain colours are
    // checked on rows 1 and 2.
    EXPECT_EQ(m_records.ItemIndex(), 0);
    EXPECT_EQ(list.CellColor(2, a), exact.RowColor().Value());
    Options().Flip().HighlightOdd().SetValue(true);
    // Odd is meant counting from one: index 2 is the third row and is coloured, index 1 is the
    // second and is not.
    EXPECT_EQ(list.CellColor(2, a), exact.OddColor().Value());
    EXPECT_EQ(list.CellColor(1, a), exact.RowColor().Value());
    Options().Flip().HighlightSorted().SetValue(true);
    m_records.SortByColumn(b, false);
    EXPECT_EQ(list.CellColor(1, b), exact.SortColor().Value());
    EXPECT_EQ(list.CellColor(1, nullptr), exact.RowColor().Value());
    m_records.SetItemIndex(1);
    list.clearFocus();
    // The current row's colour wins over the sort colour this same cell had above; without focus
    // it is the inactive one.
    EXPECT_EQ(list.CellColor(1, b), exact.SelInactColor().Value());
    // The current row's line is its background darkened by 20, so 0xDC comes from 0xF0.
    EXPECT_EQ(list.LineColor(1), Rgb(0xDC, 0xDC, 0xDC));
    EXPECT_EQ(list.LineColor(0), exact.LinesColor().Value());
    EXPECT_EQ(list.FontColor(1), exact.SelFontColor().Value());
    m_records[1]->SetChosen(true);
    // Row 1 is both current and chosen now, and the font colour for chosen rows wins.
    EXPECT_EQ(list.FontColor(1), exact.ChoicedFontColor().Value());
}

TEST_F(FlipListTest, PaintsOddRowsAndCheckMarksOnlyInTheChoiceArea)
{
    Options().Main().UseChoice().SetValue(true);
    Options().Main().UseChecksForChoice().SetValue(true);
    Options().Flip().HighlightOdd().SetValue(true);
    AddColumn(QStringLiteral("A"), 60);
    AddColumn(QStringLiteral("B"), 60);
    // The texts are empty so that black pixels can come from the check marks alone.
    AddRows({{"", ""}, {"", ""}, {"", ""}});
    m_records[0]->SetChosen(true);
    m_records[1]->SetChosen(true);
    Show();
    list.clearFocus();
    const TFlipExactCategory& exact = Options().Flip().Exact();
    const QImage image = Grab();
    const int h = list.GetRowHeight(0);
    // x 50 lies in column A beyond the 21 pixels of the choice area. Row 1 is chosen and still has
    // the plain background: the choice shows in the mark.
    EXPECT_EQ(image.pixel(50, 3), ToQRgb(exact.SelInactColor().Value()));
    EXPECT_EQ(image.pixel(50, h + 3), ToQRgb(exact.RowColor().Value()));
    EXPECT_EQ(image.pixel(50, 2 * h + 3), ToQRgb(exact.OddColor().Value()));
    EXPECT_EQ(image.pixel(300, h * 4), ToQRgb(exact.BkColor().Value()));
    // The current row is framed by darker lines: its own and the line under the row above.
    EXPECT_EQ(image.pixel(50, h - 1), ToQRgb(Darken(exact.SelInactColor().Value(), 20)));
    EXPECT_EQ(image.pixel(50, 2 * h - 1), ToQRgb(exact.LinesColor().Value()));
    // Counts the pure black pixels of one row from left up to but not including right. The checks
    // ask for more than ten, not for an exact number, so the shape of the mark may vary.
    const auto blackIn = [&](int left, int right, int row) {
        int black = 0;
        for (int y = row * h; y < (row + 1) * h; ++y)
            for (int x = left; x < right; ++x) black += image.pixel(x, y) == qRgb(0, 0, 0);
        return black;
    };
    EXPECT_GT(blackIn(0, 21, 0), 10);
    EXPECT_GT(blackIn(0, 21, 1), 10);
    EXPECT_EQ(blackIn(0, 21, 2), 0);
    EXPECT_EQ(blackIn(21, 300, 0), 0);
}

TEST_F(FlipListTest, AClickOnTheChoiceAreaIsReportedWhenPressAndReleaseMeet)
{
    Options().Main().UseChoice().SetValue(true);
    Options().Main().UseChecksForChoice().SetValue(true);
    AddColumn(QStringLiteral("A"));
    AddRows({{"a"}, {"b"}, {"c"}});
    Show();
    EXPECT_EQ(list.CheckAreaAt(10, RowY(1)), 1);
    EXPECT_EQ(list.CheckAreaAt(30, RowY(1)), -1);
    Click(QPoint(10, RowY(2)));
    EXPECT_EQ(checkClicks, QList<int>{2});
    // Pressing on row 0 and releasing on row 1 hits a choice area both times, but not the same
    // one, so the earlier click stays the only one reported.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(10, RowY(0)));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(10, RowY(1)));
    EXPECT_EQ(checkClicks, QList<int>{2});
    Options().Main().UseChecksForChoice().SetValue(false);
    EXPECT_EQ(list.CheckAreaAt(10, RowY(1)), -1);
}

TEST_F(FlipListTest, LinksOpenOnAClickThatStartsAndEndsOnThem)
{
    // Keeps the mail address bare; with the option on, the record's fields would follow it.
    Options().Other().AddFieldsToEmail().SetValue(false);
    AddColumn(QStringLiteral("A"), 300);
    AddRows({{"see www.ab.com, x@ab.cd"}, {"ftp://f.ab.cd and news://n.ab.cd"}});
    Show();
    const int x0 = TextLeft();
    const int web = Inside(x0, "see ", "www.ab.com");
    const int mail = Inside(x0, "see www.ab.com, ", "x@ab.cd");
    int row = -1;
    EXPECT_EQ(list.LinkAt(web, RowY(0), row), QStringLiteral("www.ab.com"));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(list.LinkAt(x0 + 2, RowY(0), row), QString());

    Click(QPoint(web, RowY(0)));
    ASSERT_EQ(ui.openedUrls.size(), 1u);
    EXPECT_EQ(ui.openedUrls[0].url.toString(), QStringLiteral("http://www.ab.com"));
    // The cursor is noted together with the address, so the hourglass must already be set when the
    // address is handed over.
    EXPECT_EQ(ui.openedUrls[0].cursor, crHourGlass);
    // The row is current now: its link is still opened.
    Click(QPoint(mail, RowY(0)));
    ASSERT_EQ(ui.openedUrls.size(), 2u);
    EXPECT_EQ(ui.openedUrls[1].url.toString(), QStringLiteral("mailto:x@ab.cd"));
    // Pressing on one link and releasing on another or on plain text opens nothing.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(web, RowY(0)));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(mail, RowY(0)));
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(web, RowY(0)));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(x0 + 2, RowY(0)));
    EXPECT_EQ(ui.openedUrls.size(), 2u);
    // Schemes the desktop should not guess at do nothing.
    Click(QPoint(Inside(x0, "ftp://f.ab.cd and ", "news://n.ab.cd"), RowY(1)));
    EXPECT_EQ(ui.openedUrls.size(), 2u);
    Click(QPoint(Inside(x0, "", "ftp://f.ab.cd"), RowY(1)));
    ASSERT_EQ(ui.openedUrls.size(), 3u);
    EXPECT_EQ(ui.openedUrls[2].url.toString(), QStringLiteral("ftp://f.ab.cd"));
}

TEST_F(FlipListTest, LinksAndChoiceAreasFollowTheHorizontalOffset)
{
    AddColumn(QStringLiteral("A"), 100);
    AddColumn(QStringLiteral("B"), 200);
    AddRows({{"a", "www.ab.com"}});
    Show();
    const int inB = m_columns[1]->Left() + 5 + list.Measure().Width(QStringLiteral("www"));
    int row;
    EXPECT_EQ(list.LinkAt(inB, RowY(0), row), QStringLiteral("www.ab.com"));
    EXPECT_EQ(list.CheckAreaAt(10, RowY(0)), 0);
    // The content moves 60 pixels left. The link is then found 60 pixels further left, and client
    // x 10 stands for content x 70, beyond the choice area.
    list.SetOffset(60);
    EXPECT_EQ(list.LinkAt(inB, RowY(0), row), QString());
    EXPECT_EQ(list.LinkAt(inB - 60, RowY(0), row), QStringLiteral("www.ab.com"));
    EXPECT_EQ(list.CheckAreaAt(10, RowY(0)), -1); // scrolled out of sight
}

TEST_F(FlipListTest, AMailLinkCanCarryEveryColumnOfTheRecord)
{
    Options().Other().AddFieldsToEmail().SetValue(true);
    AddColumn(QStringLiteral("Mail"), 300);
    TColumn* hidden = AddColumn(QStringLiteral("Full name"));
    hidden->SetVisible(false);
    AddRows({{"x@ab.cd", "Ann \u00e9"}});
    Show();
    Click(QPoint(Inside(TextLeft(), "", "x@ab.cd"), RowY(0)));
    ASSERT_EQ(ui.openedUrls.size(), 1u);
    // The body has one line per column, made of name, colon, value and CR LF, the hidden column
    // included. FullyEncoded is needed because the default form shows some escapes as plain
    // characters. The @ is escaped in the body but not in the address.
    EXPECT_EQ(ui.openedUrls[0].url.toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:x@ab.cd?Body=Mail%3A%20x%40ab.cd%0D%0AFull%20name%3A%20Ann%20%C3%A9%0D%0A"));
}

TEST_F(FlipListTest, AFileLinkToAProgramAsksFirst)
{
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("run.sh"));
    const QString document = folder.filePath(QStringLiteral("notes.txt"));
    for (const QString& name : {script, document}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("echo hello\n");
    }
    // Both files hold the same text and are made in the same way, so the name alone makes the
    // difference. A folder is no program either.
    EXPECT_TRUE(IsProgramFile(script));
    EXPECT_FALSE(IsProgramFile(document));
    EXPECT_FALSE(IsProgramFile(folder.path()));
    AddColumn(QStringLiteral("F"), 380, ctFile);
    AddRows({{script}, {document}, {QStringLiteral("file://") + script}});
    Show(400, 200);
    const auto clickRow = [&](int row) { Click(QPoint(TextLeft() + 10, RowY(row))); };

    // The answer is prepared before the click because the box is answered while the click is
    // handled. The second button, No, is the default, so a hasty Enter does not start the script.
    ui.messageBoxAnswers = {idNo};
    clickRow(0);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_TRUE(ui.messageBoxes[0].text.contains(script));
    EXPECT_EQ(ui.messageBoxes[0].flags, mbYesNo | mbIconWarning | mbDefButton2);
    EXPECT_TRUE(ui.openedUrls.empty());
    ui.messageBoxAnswers = {idYes};
    clickRow(0);
    ASSERT_EQ(ui.openedUrls.size(), 1u);
    EXPECT_EQ(ui.openedUrls[0].url, QUrl::fromLocalFile(script));
    clickRow(1);
    EXPECT_EQ(ui.messageBoxes.size(), 2u);
    ASSERT_EQ(ui.openedUrls.size(), 2u);
    EXPECT_EQ(ui.openedUrls[1].url, QUrl::fromLocalFile(document));
    // A file: address is a file link too.
    ui.messageBoxAnswers = {idNo};
    clickRow(2);
    EXPECT_EQ(ui.messageBoxes.size(), 3u);
    EXPECT_EQ(ui.openedUrls.size(), 2u);
}

// Names that look like web addresses or schemes are still files in a file column, found in
// the table's folder (the current one); a general column keeps the web rules.
TEST_F(FlipListTest, AFileColumnOpensItsValuesAsPathsInTheTablesFolder)
{
    QTemporaryDir folder;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // The first name looks like a web address, and the others have a colon that could end a
    // scheme. Each is created below as an empty file, so the column can find it.
    const QStringList names{"www.notes.txt", "notes:2020.txt", "ab:c.txt"};
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    AddColumn(QStringLiteral("F"), 190, ctFile);
    AddColumn(QStringLiteral("G"), 190);
    AddRows({{names[0], names[0]}, {names[1], ""}, {names[2], ""}});
    Show(400, 200);
    for (int row = 0; row < names.size(); ++row) Click(QPoint(TextLeft() + 10, RowY(row)));
    Click(QPoint(m_columns[1]->Left() + 20, RowY(0)));
    // The folder is restored before the ASSERT that follows, because a failed one leaves the test
    // at once.
    QDir::setCurrent(saved);
    ASSERT_EQ(ui.openedUrls.size(), 4u);
    for (int row = 0; row < names.size(); ++row)
        EXPECT_EQ(ui.openedUrls[row].url, QUrl::fromLocalFile(folder.filePath(names[row]))) << row;
    EXPECT_EQ(ui.openedUrls[3].url.toString(), QStringLiteral("http://www.notes.txt"));
}

// E-mail and web addresses in a file column are no files: they open as in any other column,
// while a value that names an existing file stays a file whatever it looks like.
TEST_F(FlipListTest, AFileColumnOpensAddressesAsAddresses)
{
    Options().Other().AddFieldsToEmail().SetValue(false);
    QTemporaryDir folder;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // These two names look like a mail and a web address but exist as files, and must open as
    // files. The other values in the table have no file behind them, so they are taken for
    // addresses.
    for (const char* name : {"me@example.org", "www.notes.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    AddColumn(QStringLiteral("F"), 380, ctFile);
    const struct {
        const char* Value;
        QUrl Opened;
    } cases[] = {
        {"user@example.com", QUrl(QStringLiteral("mailto:user@example.com"))},
        {"http://example.com/x", QUrl(QStringLiteral("http://example.com/x"))},
        {"https://example.com", QUrl(QStringLiteral("https://example.com"))},
        {"ftp://f.example.com", QUrl(QStringLiteral("ftp://f.example.com"))},
        {"me@example.org", QUrl::fromLocalFile(folder.filePath(QStringLiteral("me@example.org")))},
        {"www.notes.txt", QUrl::fromLocalFile(folder.filePath(QStringLiteral("www.notes.txt")))},
    };
    QList<QStringList> rows;
    for (const auto& c : cases) rows.append({QString::fromLatin1(c.Value)});
    AddRows(rows);
    Show(400, 300);
    for (size_t row = 0; row < std::size(cases); ++row) {
        ui.openedUrls.clear();
        Click(QPoint(TextLeft() + 10, RowY(int(row))));
        ASSERT_EQ(ui.openedUrls.size(), 1u) << cases[row].Value;
        EXPECT_EQ(ui.openedUrls[0].url, cases[row].Opened) << cases[row].Value;
    }
    QDir::setCurrent(saved);
}

// A value drawn as a link whose file is not there opens nothing and says which file it looked
// for.
TEST_F(FlipListTest, AFileLinkToAMissingFileSaysSo)
{
    QTemporaryDir folder;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    AddColumn(QStringLiteral("F"), 380, ctFile);
    // A file: address is named in the message by its local path, not in the form the cell holds; a
    // relative name is completed with the current folder.
    const QString absent = folder.filePath(QStringLiteral("gone.txt"));
    const struct {
        QString Value;
        QString Named; // the file the message names
    } cases[] = {
        {QStringLiteral("www.notes.txt"), folder.filePath(QStringLiteral("www.notes.txt"))},
        {QUrl::fromLocalFile(absent).toString(), absent},
    };
    QList<QStringList> rows;
    for (const auto& c : cases) rows.append({c.Value});
    AddRows(rows);
    Show(400, 300);
    for (size_t row = 0; row < std::size(cases); ++row) {
        ui.messageBoxes.clear();
        Click(QPoint(TextLeft() + 10, RowY(int(row))));
        ASSERT_EQ(ui.messageBoxes.size(), 1u) << cases[row].Value.toStdString();
        EXPECT_EQ(ui.messageBoxes[0].text, LoadMessageFmt(2077, {cases[row].Named}) + u'.');
        EXPECT_EQ(ui.messageBoxes[0].flags, mbOK | mbIconWarning);
    }
    EXPECT_TRUE(ui.openedUrls.empty());
    QDir::setCurrent(saved);
}

TEST_F(FlipListTest, HintsShowTextsThatDoNotFitOncePerCell)
{
    AddColumn(QStringLiteral("A"), 60);
    AddColumn(QStringLiteral("B"), 200);
    AddRows({{"short", "x"}, {"a text far too long for sixty pixels", ""}});
    Show();
    QRect rect;
    QString hint;
    list.GetCellHint(1, 10, rect, hint);
    EXPECT_EQ(hint, QStringLiteral("a text far too long for sixty pixels"));
    // The rectangle starts after the choice area; 59 is the column width of 60 less one pixel for
    // the vertical line.
    EXPECT_EQ(rect, QRect(m_columns[0]->ChoiceIndent(), list.RowTop(1), 59, list.GetRowHeight(1)));
    // The same cell again offers nothing until another cell or an empty area was asked for.
    list.GetCellHint(1, 20, rect, hint);
    EXPECT_EQ(hint, QString());
    // Row 0 gives nothing because its text fits, but asking for it also makes the list forget row
    // 1, whose hint is then offered again.
    list.GetCellHint(0, 10, rect, hint);
    EXPECT_EQ(hint, QString()); // fits
    list.GetCellHint(1, 10, rect, hint);
    EXPECT_EQ(hint, QStringLiteral("a text far too long for sixty pixels"));
    list.GetCellHint(1, 390, rect, hint);
    list.GetCellHint(1, 10, rect, hint);
    EXPECT_FALSE(hint.isEmpty());
}

TEST_F(FlipListTest, ATextEndingExactlyAtTheCellsRightEdgeOffersAHint)
{
    AddColumn(QStringLiteral("A"), 100);
    AddRows({{"abc"}});
    Show();
    // The left space, the text and the vertical line: the text ends at the cell's right edge.
    m_columns[0]->SetWidth(list.Measure().Width(QStringLiteral("abc")) + 5 + 1);
    QRect rect;
    QString hint;
    list.GetCellHint(0, 3, rect, hint);
    EXPECT_EQ(hint, QStringLiteral("abc"));
    m_columns[0]->SetWidth(m_columns[0]->Width() + 1);
    // Asking at an empty place first makes the list forget the cell, so the empty hint below means
    // that the text fits and not that it was offered already.
    list.GetCellHint(0, 200, rect, hint);
    list.GetCellHint(0, 3, rect, hint);
    EXPECT_EQ(hint, QString());
}

// A number shortened to fit its cell lies inside the cell, but its full text is the hint.
TEST_F(FlipListTest, ACutNumberOffersItsWholeTextAsAHint)
{
    AddColumn(QStringLiteral("A"), 60);
    // The second row is the control: a number that fits whole gets no hint, so holding a number is
    // not enough to offer one.
    AddRows({{"-1000000000000000"}, {"-1"}});
    Show();
    QRect rect;
    QString hint;
    list.GetCellHint(0, 10, rect, hint);
    EXPECT_EQ(hint, QStringLiteral("-1000000000000000"));
    list.GetCellHint(1, 10, rect, hint);
    EXPECT_EQ(hint, QString());
}

// A list made without the program's data around it and without a picture cache of its own
// lays out, measures and paints the "+" icon and picture cells as empty cells.
TEST_F(FlipListTest, WithoutAnyPictureCacheIconAndPictureCellsStayEmpty)
{
    ASSERT_FALSE(GlobalExists());
    AddColumn(QStringLiteral("A"), 60);
    AddColumn(QStringLiteral("P"), 60, ctPicture);
    AddRows({{"+", QString::fromLatin1(QUILLERY_FIXTURES) + "/missing.png"}});
    // The fixture's list has a picture cache, so a separate one is made. It is destroyed before
    // the records it shows, which belong to the fixture.
    TFlipList bare;
    bare.SetRecords(&m_records);
    bare.resize(200, 100);
    bare.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
    for (int column = 0; column < 2; ++column) {
        const TFieldPaintData data = bare.GetPaintData(TRect(0, 0, 60, 40), 0, *m_columns[column]);
        EXPECT_FALSE(data.ShowsPicture()) << column;
        EXPECT_EQ(QSize(data.ContentWidth, data.ContentHeight), QSize(0, 0)) << column;
        // With no picture to show, the + must not fall back to being drawn as text.
        EXPECT_TRUE(data.DisplayLines.isEmpty()) << column;
        EXPECT_GT(bare.AutoColumnWidth(*m_columns[column]), 0) << column;
    }
    EXPECT_EQ(bare.GetRowHeight(0), bare.LineHeight() + 1);
    bare.viewport()->repaint();
    const QImage image = bare.viewport()->grab().toImage();
    const QRgb row = ToQRgb(bare.CellColor(0, m_columns[0]));
    // x 30 falls in the first column and x 90 in the second; both must show the bare row colour.
    for (const int x : {30, 90}) EXPECT_EQ(image.pixel(x, bare.GetRowHeight(0) / 2), row) << x;
}

} // namespace
