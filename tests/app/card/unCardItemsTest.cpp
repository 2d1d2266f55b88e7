/*
 * Covers the rows of the card and the plain rules behind them: reading integers, counting on,
 * sorted choices and cycling through them. Row tests add columns and records to an untitled table,
 * build a TCardItems for a mode and check which rows appear, which editors they get, how they are
 * placed and how values are loaded, checked and stored. Key tests put the same rows into a shown
 * window and send real key, mouse and clipboard input, since moving between rows depends on the
 * focus. Columns have to be added before the rows are built, because the rows are made from them.
 */
#include "unCardItems.h"

#include "baComEdit.h"
#include "baLinesHeight.h"
#include "cardTestSupport.h"
#include "cuUtils.h"
#include "fakedialogservices.h"
#include "testinput.h"
#include "unCardDesign.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTextBlock>

#include <limits>

namespace {

using namespace TestInput;

// ---- Plain rules ----

TEST(CardRules, ReadsAsIntegerTakesASignAndDigitsWithin64Bits)
{
    struct TCase {
        const char* text;
        bool reads;
        qint64 value;
    };
    // The whole text must be an optional sign followed by digits. The two 64-bit limits still
    // read, one above the maximum does not, and blanks, fractions, exponents and hexadecimal are
    // refused.
    const TCase cases[] = {
        {"42", true, 42},
        {"-7", true, -7},
        {"+15", true, 15},
        {"007", true, 7},
        {"9223372036854775807", true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1.5", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
    };
    for (const TCase& c : cases) {
        qint64 value = 0;
        EXPECT_EQ(ReadsAsInteger(QString::fromLatin1(c.text), value), c.reads) << c.text;
        // The value is compared only after a successful read, so nothing is promised about it on
        // failure.
        if (c.reads) EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(CardRules, TheNextCounterNeverWraps)
{
    EXPECT_EQ(NextCounterText(0), QStringLiteral("1"));
    EXPECT_EQ(NextCounterText(-5), QStringLiteral("-4"));
    EXPECT_EQ(NextCounterText(std::numeric_limits<qint64>::max() - 1), QStringLiteral("9223372036854775807"));
    // Past the largest 64-bit value there is no next counter. The result is an empty text rather
    // than an overflow, which is undefined for signed integers in C++.
    EXPECT_EQ(NextCounterText(std::numeric_limits<qint64>::max()), QString());
}

TEST(CardRules, ChoicesStaySortedAndTheFirstOfACaseDuplicateStays)
{
    QStringList choices;
    // Step by step: "pear", then "Apple" in front of it; "apple" is dropped as a case duplicate;
    // "banana" goes between them; "PEAR" is dropped; the empty text is accepted and sorts first.
    for (const char* text : {"pear", "Apple", "apple", "banana", "PEAR", ""}) AddChoice(choices, QString::fromLatin1(text));
    EXPECT_EQ(choices, (QStringList{"", "Apple", "banana", "pear"}));
}

TEST(CardRules, PageKeysCycleRoundTheChoices)
{
    const QStringList choices{"a", "b", "c"};
    struct TCase {
        const char* text;
        bool forward;
        int index;
    };
    // Forward from "c" wraps to index 0 and backward from "a" wraps to 2. "B" matches "b" despite
    // its case, so backward gives 0. A text that is not a choice enters the list at the near end:
    // the first choice going forward, the last going backward.
    const TCase cases[] = {
        {"a", true, 1}, {"c", true, 0},  {"a", false, 2}, {"B", false, 0},
        {"x", true, 0}, {"x", false, 2}, {"", false, 2},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CycleChoice(choices, QString::fromLatin1(c.text), c.forward), c.index) << c.text << c.forward;
    // An empty list has no index to offer, so callers have to expect -1.
    EXPECT_EQ(CycleChoice({}, QStringLiteral("a"), true), -1);
}

// ---- Rows over a table ----

class CardItems : public TCardTest {
protected:
    // Builds the rows over all records of the table. The defaults mean no card layout, trimmed
    // texts and a table without a folder, that is, one not saved yet.
    std::unique_ptr<TCardItems> Make(TCardMode mode, const TCardDesign* design = nullptr, bool trim = true,
                                     const QString& tableFolder = QString())
    {
        return std::make_unique<TCardItems>(All(), trim, design, mode, tableFolder);
    }
    // The texts come in row order, which leaves out columns without a row, so they cannot be
    // compared directly with a record's values.
    static QStringList Texts(const TCardItems& items)
    {
        QStringList texts;
        for (int i = 0; i < items.Count(); ++i) texts.append(items.Items(i)->GetText());
        return texts;
    }
    static QStringList Captions(const TCardItems& items)
    {
        QStringList captions;
        for (int i = 0; i < items.Count(); ++i) captions.append(items.Items(i)->Column().Caption());
        return captions;
    }
};

TEST_F(CardItems, EachModeAndEditorGetsItsEditor)
{
    // One column per kind of editor, plus two whose kind matters more than their editor: Counter
    // asks for a drop-down list but is a counter, and Virtual has a formula.
    AddColumns({{"Drop", {}, ceDropDownList},
                {"Simple", {}, ceSimpleEdit},
                {"File", {}, ceFileOpenDialog, ctFile},
                {"Memo", {}, ceMultilineText},
                {"Large", {}, ceLargeMultilineText},
                {"Counter", {}, ceDropDownList, ctCounter},
                {"Virtual", "#1"}});
    // Per row: 'D' drop-down, 'S' simple, 'E' ellipsis, 'M' memo, lower case read-only.
    struct TCase {
        TCardMode mode;
        const char* editors;
    };
    // Read each string from left to right in column order. Counter and Virtual are read-only in a
    // new or edited record, whatever editor the column asks for. A view turns every row read-only
    // and drops the list and browse buttons. A search gives every row, memos included, a drop-down
    // list that can be edited.
    const TCase cases[] = {
        {cdmNewRecord, "DSEMMss"},
        {cdmEdit, "DSEMMss"},
        {cdmView, "sssmmss"},
        {cdmNormalSearch, "DDDDDDD"},
    };
    for (const TCase& c : cases) {
        auto items = Make(c.mode);
        QString editors;
        for (int i = 0; i < items->Count(); ++i) {
            const TCardItem& row = *items->Items(i);
            QChar kind = u'M';
            // A row has either a line editor or a memo. ComEdit() gives null for a memo row, which
            // is how the two are told apart here.
            if (const TComEdit* edit = row.ComEdit()) {
                kind = edit->EditKind() == ekDropDown ? u'D' : edit->EditKind() == ekEllipsis ? u'E' : u'S';
                EXPECT_EQ(edit->isReadOnly(), row.ReadOnly());
                EXPECT_EQ(edit->MaxLength(), kCardMaxLength);
            } else {
                EXPECT_EQ(row.Memo()->isReadOnly(), row.ReadOnly());
            }
            editors += row.ReadOnly() ? kind.toLower() : kind;
        }
        EXPECT_EQ(editors, QString::fromLatin1(c.editors)) << c.mode;
    }
}

TEST_F(CardItems, ReadOnlyEditorsTakeTheWindowColour)
{
    AddColumns({{"A"}, {"V", "#1"}});
    auto items = Make(cdmEdit);
    const QPalette editable = items->Items(0)->Editor()->palette();
    const QPalette readOnly = items->Items(1)->Editor()->palette();
    // The virtual column "V" is read-only in edit mode too. Its text background has to equal the
    // window's colour, while the editable row keeps a different one.
    EXPECT_EQ(readOnly.color(QPalette::Base), readOnly.color(QPalette::Window));
    EXPECT_NE(editable.color(QPalette::Base), editable.color(QPalette::Window));
}

TEST_F(CardItems, EditorOptionsFollowTheCardOptions)
{
    AddColumns({{"Drop", {}, ceDropDownList}, {"File", {}, ceFileOpenDialog}});
    Options().Card().AutoDropDown().SetValue(true);
    Options().Card().HideButtons().SetValue(true);
    auto items = Make(cdmNewRecord);
    // Both options are on, but dropping down while typing reaches only the drop-down row. The file
    // row takes the hidden button and not the typing option.
    EXPECT_EQ(items->Items(0)->ComEdit()->Options(), eoAllowDropDown | eoDropDownByTyping | eoHideButton);
    EXPECT_EQ(items->Items(1)->ComEdit()->Options(), eoAllowDropDown | eoHideButton);
}

TEST_F(CardItems, WhichColumnsGetARow)
{
    AddColumns({{"Real"}, {"Hidden", {}, ceSimpleEdit, ctGeneral, false}, {"Virtual", "#1"}});
    TCardDesign design;
    struct TCase {
        TCardMode mode;
        bool showVirtuals;
        bool withDesign;
        const char* rows;
    };
    // The hidden column gets no row in any case. With ShowVirtuals off the virtual column loses
    // its row too, except in a search or when a card layout is given.
    const TCase cases[] = {
        {cdmNewRecord, true, false, "Real,Virtual"},
        {cdmNewRecord, false, false, "Real"},
        {cdmNormalSearch, false, false, "Real,Virtual"},
        {cdmEdit, false, true, "Real,Virtual"},
    };
    for (const TCase& c : cases) {
        Options().Card().ShowVirtuals().SetValue(c.showVirtuals);
        auto items = Make(c.mode, c.withDesign ? &design : nullptr);
        EXPECT_EQ(Captions(*items).join(u','), QString::fromLatin1(c.rows)) << c.mode << c.showVirtuals;
    }
}

TEST_F(CardItems, RowsAreLinkedInColumnOrder)
{
    AddColumns({{"A"}, {"B"}, {"C"}});
    auto items = Make(cdmNewRecord);
    // The first and last rows end the chain with null instead of wrapping round.
    EXPECT_EQ(items->Items(0)->Previous(), nullptr);
    EXPECT_EQ(items->Items(0)->Next(), items->Items(1));
    EXPECT_EQ(items->Items(2)->Previous(), items->Items(1));
    EXPECT_EQ(items->Items(2)->Next(), nullptr);
}

TEST_F(CardItems, FreeLayoutStacksTheRowsUnderOneCaptionColumn)
{
    AddColumns({{"A"}, {"Notes", {}, ceMultilineText}, {"B", {}, ceLargeMultilineText}});
    // An ordinary memo is 4 lines high here and a large one twice that.
    Options().Card().Lines().SetValue(4);
    auto items = Make(cdmNewRecord);
    QWidget box;
    int width = 0;
    int height = 0;
    items->Arrange(&box, width, height);

    const int memoHeight = LinesHeight(items->Font(), 4);
    EXPECT_EQ(items->Items(1)->Editor()->height(), memoHeight);
    EXPECT_EQ(items->Items(2)->Editor()->height(), 2 * memoHeight);
    // Walks down the box with the expected top of each row. A row is as high as its editor and is
    // followed by a gap of 3 pixels. The editor starts at x = 68, which is the 62 pixel caption
    // column plus a gap of 6.
    int y = 0;
    for (int i = 0; i < items->Count(); ++i) {
        const TCardItem& row = *items->Items(i);
        EXPECT_EQ(row.CaptionPanel()->parentWidget(), &box);
        EXPECT_EQ(row.Editor()->parentWidget(), &box);
        // Short captions: the caption column is the smallest, 50 + 12 pixels.
        EXPECT_EQ(row.CaptionPanel()->geometry(), QRect(0, y, 62, row.Editor()->height()));
        EXPECT_EQ(row.Editor()->pos(), QPoint(68, y));
        EXPECT_TRUE(row.CaptionPanel()->alignment() & Qt::AlignRight);
        y += row.Editor()->height() + 3;
    }
    // The last row has no gap below it, so the reported height ends at its editor.
    EXPECT_EQ(height, y - 3);

    items->FitWidths(500);
    // The caption column stays as it is and the editors take the rest: 500 - 68 = 432 pixels.
    for (int i = 0; i < items->Count(); ++i) EXPECT_EQ(items->Items(i)->Editor()->width(), 500 - 68);
}

TEST_F(CardItems, AWideCaptionIsLeftAlignedAndTheCaptionColumnStopsAt200)
{
    // Eighty wide letters cannot fit into 200 pixels. Left alignment keeps the beginning of such a
    // caption visible, while the short caption beside it stays right-aligned.
    AddColumns({{QString(80, u'W')}, {"B"}});
    auto items = Make(cdmNewRecord);
    QWidget box;
    int width = 0;
    int height = 0;
    items->Arrange(&box, width, height);
    EXPECT_TRUE(items->Items(0)->CaptionPanel()->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(items->Items(1)->CaptionPanel()->alignment() & Qt::AlignRight);
    EXPECT_EQ(items->Items(0)->CaptionPanel()->width(), 200);
}

TEST_F(CardItems, CardLayoutPlacesRowsOnItsGrid)
{
    // Grid units become pixels here: a cell is 30 pixels wide and a row is one text line plus 3
    // pixels high. Name at Left 2 and Top 1 with Width 10 starts at x = 60, one row down, and
    // spans 300 pixels.
    AddColumns({{"Name"}, {"Notes", {}, ceMultilineText}, {"Short", {}, ceSimpleEdit}});
    TCardDesign design;
    design.SetUseCustomArrangement(true);
    TCardDesignItem* name = design.AddItem();
    name->Column = QStringLiteral("Name");
    name->Left = 2;
    name->Top = 1;
    name->Width = 10;
    TCardDesignItem* notes = design.AddItem();
    notes->Column = QStringLiteral("Notes");
    notes->Top = 2;
    notes->Height = 3;
    TCardDesignItem* tiny = design.AddItem();
    tiny->Column = QStringLiteral("Short");
    tiny->Top = 5;
    tiny->Width = 3;
    tiny->Height = 2; // single-line: keeps the editor's own height
    design.Arrange(Columns());

    auto items = Make(cdmNewRecord, &design);
    const int rowHeight = LinesHeight(items->Font(), 1) + 3;
    EXPECT_EQ(items->RowHeight(), rowHeight);
    QWidget box;
    int width = 0;
    int height = 0;
    items->Arrange(&box, width, height);

    const TCardItem& nameRow = *items->Items(0);
    const int nameCaption = nameRow.CaptionPanel()->fontMetrics().horizontalAdvance(QStringLiteral("Name"));
    // The caption width plus 4 is rounded up to whole cells. A caption of 35 pixels gives (35 + 4
    // + 29) / 30 * 30 = 60, as integer division drops the remainder.
    const int namePanel = (nameCaption + 4 + 29) / 30 * 30;
    EXPECT_EQ(nameRow.CaptionPanel()->geometry(), QRect(60, rowHeight, namePanel, nameRow.Editor()->height()));
    EXPECT_EQ(nameRow.Editor()->geometry(),
              QRect(60 + namePanel + 6, rowHeight, 300 - (namePanel + 6), nameRow.Editor()->height()));

    const TCardItem& notesRow = *items->Items(1);
    // Three grid rows less the 3 pixel gap that separates the memo from the next row.
    EXPECT_EQ(notesRow.Editor()->height(), 3 * rowHeight - 3);
    EXPECT_EQ(notesRow.CaptionPanel()->y(), 2 * rowHeight);

    const TCardItem& shortRow = *items->Items(2);
    EXPECT_EQ(shortRow.Editor()->height(), shortRow.Editor()->sizeHint().height());
    EXPECT_EQ(shortRow.Editor()->width(), 30); // 3 cells leave less than the smallest width

    // The content size is measured from the edges of the outermost editors; bottom() and right()
    // give the last pixel inside, hence the + 1.
    EXPECT_EQ(height, shortRow.Editor()->geometry().bottom() + 1);
    EXPECT_EQ(width, notesRow.Editor()->geometry().right() + 1); // 14 cells from the left edge
    EXPECT_EQ(width, 14 * 30);

    // The card layout keeps its widths.
    items->FitWidths(1000);
    EXPECT_EQ(shortRow.Editor()->width(), 30);
}

TEST_F(CardItems, CardLayoutMemoHeightsComeFromTheRowHeight)
{
    AddColumns({{"Notes", {}, ceMultilineText}, {"Large", {}, ceLargeMultilineText}});
    Options().Card().Lines().SetValue(3);
    TCardDesign design;
    // An empty layout is enough to switch to grid heights. Three lines then mean three grid rows
    // less the gap, and the large memo gets six rows less one gap, so both end on the grid; in the
    // free layout the height comes from the text lines alone.
    auto items = Make(cdmNewRecord, &design);
    EXPECT_EQ(items->Items(0)->Editor()->height(), items->RowHeight() * 3 - 3);
    EXPECT_EQ(items->Items(1)->Editor()->height(), 2 * items->RowHeight() * 3 - 3);
}

TEST_F(CardItems, LoadKindsFillTheRows)
{
    AddColumns({{"Plain"}, {"Dated"}, {"Reset"}, {"Copied"}, {"Virtual", "#1*1+1"}});
    Column(1).SetDefaultValue(QStringLiteral("Y$Year$"));
    Column(2).SetDefaultValue(QStringLiteral("d2"));
    Column(2).Properties().ResetToDefaultValueOnEdit()->SetValue(true);
    Column(3).SetDefaultValue(QStringLiteral("d3"));
    // Plain, Dated and Reset are not to be copied when a record is duplicated; Copied keeps its
    // setting, so its value goes along.
    for (int i = 0; i < 3; ++i) Column(i).Properties().CopyValueByRecordDup()->SetValue(false);
    AddRecords({{"5", "r1", "r2", "r3"}});
    const QString year = QStringLiteral("Y%1").arg(QDate::currentDate().year());

    struct TCase {
        TCardMode mode;
        TCardLoadKind kind;
        QStringList texts;
    };
    // Defaults fill a new record, and the formula over the empty first row gives error 85. Editing
    // puts d2 over r2 because that column resets on edit, while a view shows the stored r2; the
    // formula gives 5 * 1 + 1 = 6. A copy takes r3 but falls back to defaults for the three
    // columns not copied. Clearing ignores the defaults.
    const TCase cases[] = {
        {cdmNewRecord, lvDefaults, {"", year, "d2", "d3", "<error 85>"}},
        {cdmEdit, lvFromRecord, {"5", "r1", "d2", "r3", "6"}},
        {cdmView, lvFromRecord, {"5", "r1", "r2", "r3", "6"}},
        {cdmNewRecord, lvCopyOfRecord, {"", year, "d2", "r3", "<error 85>"}},
        {cdmNewRecord, lvClear, {"", "", "", "", "<error 85>"}},
    };
    for (const TCase& c : cases) {
        auto items = Make(c.mode);
        // These two kinds read from a record and need one; the others work without.
        if (c.kind == lvFromRecord || c.kind == lvCopyOfRecord)
            items->LoadValues(c.kind, *All()[0]);
        else
            items->LoadValues(c.kind);
        EXPECT_EQ(Texts(*items), c.texts) << c.mode << " " << c.kind;
    }

    auto search = Make(cdmNormalSearch);
    // In a search the values go to the rows as given, so even the virtual row takes "e" instead of
    // computing.
    search->LoadValues(QStringList{"a", "b", "c", "d", "e"});
    EXPECT_EQ(Texts(*search), (QStringList{"a", "b", "c", "d", "e"}));
}

TEST_F(CardItems, ValuesGoByDataIndexOrByPosition)
{
    // The virtual column stands first and holds no data, so positions and data indexes differ. A,
    // Hidden and B have data indexes 0, 1 and 2 but positions 1, 2 and 3, and B is row 2 because
    // Hidden has no row.
    AddColumns({{"V", "#2"}, {"A"}, {"Hidden", {}, ceSimpleEdit, ctGeneral, false}, {"B"}});
    AddRecords({{"a", "h", "b"}});
    auto items = Make(cdmEdit);
    items->LoadValues(lvFromRecord, *All()[0]);
    items->Items(2)->SetText(QStringLiteral("  b2 "));

    QStringList columnValues = RecordValues(0);
    // Fills by data index. The list has to hold the record's values beforehand, because the hidden
    // column is not written and keeps "h".
    items->GetColumnValues(columnValues);
    EXPECT_EQ(columnValues, (QStringList{"a", "h", "b2"}));

    QStringList values(4);
    items->GetValues(values);
    // Fills by column position, virtual columns included: "#2" repeats A's "a" in front, and the
    // hidden column's place stays empty.
    EXPECT_EQ(values, (QStringList{"a", "a", "", "b2"}));

    TRecord record(TFieldValues(QStringList{"x", "y", "z"}));
    items->StoreTo(record);
    // Storing overwrites x and z but leaves y, the hidden column's value.
    EXPECT_EQ(record.Values().ToStringList(), (QStringList{"a", "y", "b2"}));
}

TEST_F(CardItems, TextsOfRealColumnsAreTrimmedOnlyWhenTheRowsTrim)
{
    AddColumns({{"A"}});
    // Trimming is chosen when the rows are built. Records are stored trimmed, whereas a search
    // needs its blanks kept.
    for (bool trim : {true, false}) {
        auto items = Make(cdmNewRecord, nullptr, trim);
        items->Items(0)->SetText(QStringLiteral("  x  "));
        EXPECT_EQ(items->Items(0)->GetText(), trim ? QStringLiteral("x") : QStringLiteral("  x  "));
    }
}

TEST_F(CardItems, ValidateShowsEachReason)
{
    AddColumns({{"Name"}, {"Code"}, {"No", {}, ceSimpleEdit, ctCounter}, {"V", "#1"}});
    Column(0).SetUniqueValues(true); // must not be empty
    Column(1).SetFilledValues(true); // must be unique
    AddRecords({{"Ann", "c1", "1"}, {"Bob", "c2", "2"}});

    struct TCase {
        const char* name;
        const char* code;
        const char* counter;
        bool allowEmpty;
        bool noEquals;
        bool editFirst;
        const char* message; // null: valid
    };
    // The order of the checks shows in the cases. A lone counter value does not make a record
    // non-empty, so the empty record is refused first; once that is allowed, the empty name is
    // found. Bob/c2/3 equals Bob/c2/2 although the counters differ, and the whole record is
    // reported before the single column. An empty code is no duplicate.
    const TCase cases[] = {
        {"", "", "3", false, false, false, "Cannot add an empty record to the table. Please specify at least one value."},
        {"", "", "3", true, false, false, "Value in column \"Name\" cannot be empty."},
        {"Bob", "c2", "3", false, true, false, "This record already exists in this table."},
        {"Cid", "c2", "3", false, false, false, "This value already exists in column \"Code\"."},
        {"Ann", "c1", "1", false, true, true, nullptr}, // the edited record itself is no duplicate
        {"Ann", "c2", "1", false, false, true, "This value already exists in column \"Code\"."},
        {"Cid", "c3", "3", false, true, false, nullptr},
        {"Cid", "", "3", false, false, false, nullptr},
    };
    for (const TCase& c : cases) {
        m_ui.messageBoxes.clear();
        auto items = Make(c.editFirst ? cdmEdit : cdmNewRecord);
        // The rows need a shown window, because a failed check moves the focus and the test asks
        // the window where it went.
        QWidget window;
        int width = 0;
        int height = 0;
        items->Arrange(&window, width, height);
        window.show();
        items->Items(0)->SetText(QString::fromLatin1(c.name));
        items->Items(1)->SetText(QString::fromLatin1(c.code));
        items->Items(2)->SetText(QString::fromLatin1(c.counter));
        // Passing the edited record leaves it out of the comparison; otherwise storing an
        // unchanged record would be refused. A new record has nothing to leave out, hence null.
        const bool valid = items->Validate(c.editFirst ? All()[0] : nullptr, c.allowEmpty, c.noEquals);
        EXPECT_EQ(valid, c.message == nullptr) << c.name << "/" << c.code;
        if (c.message) {
            // Stops here when there is no message, since the next line reads the first one.
            ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
            EXPECT_EQ(m_ui.messageBoxes[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(m_ui.messageBoxes[0].flags, mbOK | mbIconInformation);
            // The row concerned has the focus: the code row for its own message, else the first.
            const int focused = QString::fromLatin1(c.message).contains(u"Code") ? 1 : 0;
            EXPECT_EQ(window.focusWidget(), items->Items(focused)->Editor()) << c.message;
        } else {
            EXPECT_TRUE(m_ui.messageBoxes.empty());
        }
    }
}

TEST_F(CardItems, ACopiedRecordLeftUnchangedIsADuplicate)
{
    AddColumns({{"A"}, {"B"}});
    AddRecords({{"x", "y"}});
    auto items = Make(cdmNewRecord);
    // The copy equals its source in both columns, so with noEquals on it has to be changed before
    // it can be added.
    items->LoadValues(lvCopyOfRecord, *All()[0]);
    EXPECT_FALSE(items->Validate(nullptr, false, true));
    EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("This record already exists in this table.")});
}

TEST_F(CardItems, ChoicesHoldTheDistinctLinesOfTheTableUpTo600)
{
    AddColumns({{"A", {}, ceDropDownList}, {"B", {}, ceDropDownList}});
    std::vector<QStringList> rows;
    // The numbers are padded to four digits, so text order equals record order. With 1,000
    // different values the list stops at 600, and its last entry is v0599.
    for (int i = 0; i < 1000; ++i) rows.push_back({QStringLiteral("v%1").arg(i, 4, 10, QChar(u'0')), QString()});
    // Three rows use the three kinds of line break. Each line becomes a choice of its own, the
    // blank line is skipped, and the first spelling wins: "Red" over "RED" and "red", "blue" over
    // "Blue". The empty values of the other rows add no choice either.
    rows[0][1] = QStringLiteral("Red\r\nblue");
    rows[1][1] = QStringLiteral("RED\n\ngreen");
    rows[2][1] = QStringLiteral("Blue\rred");
    AddRecords(rows);
    // Opened from "Search Results", the choices still come from the whole table.
    m_table->Sources().SearchResults().Add(All()[5]);
    auto items = std::make_unique<TCardItems>(m_table->Sources().SearchResults(), true, nullptr, cdmNewRecord);

    TCardItem& many = *items->Items(0);
    EXPECT_FALSE(many.ChoicesLoaded());
    many.LoadChoices();
    EXPECT_TRUE(many.ChoicesLoaded());
    EXPECT_EQ(many.ComEdit()->Items().size(), kMaxCardChoices);
    EXPECT_EQ(many.ComEdit()->Items().last(), QStringLiteral("v0599"));

    TCardItem& lines = *items->Items(1);
    lines.LoadChoices();
    EXPECT_EQ(lines.ComEdit()->Items(), (QStringList{"blue", "green", "Red"}));

    // A stored record adds its values to the loaded lists only, empty ones too.
    TRecord added(TFieldValues(QStringList{"new", ""}));
    items->AddRecordChoices(added);
    EXPECT_EQ(lines.ComEdit()->Items(), (QStringList{"", "blue", "green", "Red"}));
    // A stored record may take the list past the limit: the cap applies while the table is read,
    // not to values added later.
    EXPECT_EQ(many.ComEdit()->Items().size(), kMaxCardChoices + 1);
}

TEST_F(CardItems, DroppingTheListDownLoadsTheChoices)
{
    AddColumns({{"A", {}, ceDropDownList}});
    AddRecords({{"one"}, {"two"}});
    auto items = Make(cdmNewRecord);
    QWidget window;
    int width = 0;
    int height = 0;
    items->Arrange(&window, width, height);
    window.show();
    // No explicit loading here: opening the list has to fill it first, or the user would see an
    // empty one.
    items->Items(0)->ComEdit()->DropDown(false);
    EXPECT_EQ(items->Items(0)->ComEdit()->Items(), (QStringList{"one", "two"}));
    items->Items(0)->ComEdit()->CloseUp(false);
}

TEST_F(CardItems, CountersGoOnFromTheLargestIntegerOfTheWholeTable)
{
    AddColumns({{"No", {}, ceSimpleEdit, ctCounter}, {"Name"}});
    struct TCase {
        QStringList counters;
        const char* next;
    };
    // No records give 1. In the second case 12 is the largest text that reads as an integer, as
    // "1.5e9" and " 99" do not count, so 13 follows. Negative numbers go on upwards from -3 to -2.
    // The largest 64-bit value has no successor and leaves the row empty, and a number too long
    // for 64 bits is passed over, so 7 leads to 8.
    const TCase cases[] = {
        {{}, "1"},
        {{"3", "x", "12", "1.5e9", " 99", "-4"}, "13"},
        {{"-3", "-9"}, "-2"},
        {{"9223372036854775807", "1"}, ""},
        {{"99999999999999999999", "7"}, "8"},
    };
    for (const TCase& c : cases) {
        All().FreeRecords();
        for (const QString& counter : c.counters) AddRecords({{counter, "n"}});
        // The rows are built over the search results, which hold just the last record. Counting
        // from those would continue from -4 in the second case, so the expected 13 proves that the
        // whole table is read.
        if (All().Count() > 0) m_table->Sources().SearchResults().Add(All()[All().Count() - 1]);
        TCardItems items(m_table->Sources().SearchResults(), true, nullptr, cdmNewRecord);
        items.FillCounters();
        EXPECT_EQ(items.Items(0)->GetText(), QString::fromLatin1(c.next)) << c.counters.join(u',').toStdString();
        // Empties the results before the next case frees the table's records, so that no entry is
        // carried over.
        m_table->Sources().SearchResults().Clear();
    }
}

TEST_F(CardItems, VirtualRowsComputeFromTheEnteredTexts)
{
    // Formulas name columns by number from 1, hidden ones included: Sum is #4 and Chain #6. Hidden
    // has no row here, so the rows are A, C, Sum, Hidden link, Chain and Nowhere, numbered 0 to 5.
    AddColumns({{"A"}, {"B", {}, ceSimpleEdit, ctGeneral, false}, {"C"}, {"Sum", "#1*1+#3*1"}, {"Hidden link", "#2"},
                {"Chain", "#4*2"}, {"Nowhere", "#9"}});
    auto items = Make(cdmNewRecord);
    items->Items(0)->SetText(QStringLiteral("2"));
    items->Items(1)->SetText(QStringLiteral("5"));
    // 2 * 1 + 5 * 1 = 7, and Chain doubles that to 14, so a virtual row can build on another one.
    EXPECT_EQ(items->Items(2)->GetText(), QStringLiteral("7"));
    EXPECT_EQ(items->Items(3)->GetText(), QStringLiteral("<error 83>")); // column B has no row
    EXPECT_EQ(items->Items(4)->GetText(), QStringLiteral("14"));
    // There is no ninth column, and the row shows the same error as for a column that has no row.
    EXPECT_EQ(items->Items(5)->GetText(), QStringLiteral("<error 83>"));

    // Typing into a row recomputes as well.
    items->Items(0)->ComEdit()->setText(QStringLiteral("10"));
    // The text is set on the editor itself, as typing would do, and the change passes through both
    // formulas: 10 + 5 = 15, doubled to 30.
    EXPECT_EQ(items->Items(4)->GetText(), QStringLiteral("30"));
}

TEST_F(CardItems, VirtualRowsDoNotComputeInSearchModeOrWithShowVirtualsOff)
{
    AddColumns({{"A"}, {"V", "#1"}});
    TCardDesign design;
    Options().Card().ShowVirtuals().SetValue(false);
    // The layout gives the virtual column a row although ShowVirtuals is off, but the row stays
    // empty because nothing is computed.
    auto designed = Make(cdmNewRecord, &design);
    designed->Items(0)->SetText(QStringLiteral("x"));
    EXPECT_EQ(designed->Items(1)->GetText(), QString());

    Options().Card().ShowVirtuals().SetValue(true);
    auto search = Make(cdmNormalSearch);
    search->Items(0)->SetText(QStringLiteral("x"));
    EXPECT_EQ(search->Items(1)->GetText(), QString());
}

TEST_F(CardItems, SelfLinksAndCyclesGiveTheReentryErrorInsteadOfOverflowing)
{
    // Self names its own column, and P and Q name each other, so plain evaluation would never end.
    // Chain refers to A and must still work beside them.
    AddColumns({{"A"}, {"Self", "#2+\"x\""}, {"P", "#4"}, {"Q", "#3"}, {"Chain", "#1+\"!\""}});
    AddRecords({{"a"}});
    auto items = Make(cdmEdit);
    items->LoadValues(lvFromRecord, *All()[0]);
    // Looks for the error inside the text, because a formula can add to it, as Self does with its
    // "x".
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(items->Items(i)->GetText().contains(u"<error 82>")) << i;
    EXPECT_EQ(items->Items(4)->GetText(), QStringLiteral("a!"));
    // The grid shows the same.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(items->Items(i)->GetText(), All()[0]->GetField(Column(i))) << i;
}

// Relative to the table's folder when the option asks for it and the table has a folder; a
// table never saved keeps the full path, which stays right wherever it is saved.
TEST_F(CardItems, TheBrowseButtonTakesTheChosenFileRelativeToTheTablesFolder)
{
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QDir().mkdir(QStringLiteral("docs"));
    const QString existing = folder.filePath(QStringLiteral("docs/old.txt"));
    // Creates an empty file, because the dialog is offered the row's text as file name only when
    // that file exists; "missing.txt" in the last case is not proposed.
    QFile(existing).open(QIODevice::WriteOnly);
    AddColumns({{"File", {}, ceFileOpenDialog, ctFile}});
    TFakeDialogServices dialogs;
    dialogs.fileAnswer = TFileDialogResult{{folder.filePath(QStringLiteral("docs/new.txt"))}, 1};

    struct TCase {
        QString text;
        bool relative;
        QString tableFolder;
        QString proposed;
        QString result;
    };
    // The answer is docs/new.txt each time and the table's folder decides the result: from the
    // parent folder it is "docs/new.txt", from docs itself "new.txt". Without a table folder, or
    // with the option off, the full path is stored.
    const TCase cases[] = {
        {QStringLiteral("docs/old.txt"), true, folder.path(), QStringLiteral("docs/old.txt"),
         QStringLiteral("docs/new.txt")},
        {QStringLiteral("docs/old.txt"), true, folder.filePath(QStringLiteral("docs")), QStringLiteral("docs/old.txt"),
         QStringLiteral("new.txt")},
        {QStringLiteral("docs/old.txt"), true, QString(), QStringLiteral("docs/old.txt"),
         folder.filePath(QStringLiteral("docs/new.txt"))},
        {QStringLiteral("missing.txt"), false, folder.path(), QString(), folder.filePath(QStringLiteral("docs/new.txt"))},
    };
    for (const TCase& c : cases) {
        Options().Card().RelativeFilePath().SetValue(c.relative);
        auto items = Make(cdmNewRecord, nullptr, true, c.tableFolder);
        items->Items(0)->SetText(c.text);
        dialogs.fileDialogs.clear();
        // Calls the handler that the browse button runs, with the editor as sender, so no mouse
        // click is needed.
        items->Items(0)->ComEdit()->OnButtonClick()(items->Items(0)->ComEdit());
        ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
        const TFileDialogRequest& request = dialogs.fileDialogs[0];
        EXPECT_EQ(request.Kind, fdkOpen);
        EXPECT_EQ(request.Filter, QStringLiteral("All files (*.*)|*.*"));
        EXPECT_EQ(request.FileName, c.proposed);
        EXPECT_EQ(request.InitialDir, QDir::currentPath());
        EXPECT_EQ(items->Items(0)->GetText(), c.result);
    }

    // No answer means that the dialog was cancelled, and the row then keeps its text.
    dialogs.fileAnswer.reset();
    auto items = Make(cdmNewRecord);
    items->Items(0)->SetText(QStringLiteral("kept"));
    items->Items(0)->OpenFile();
    EXPECT_EQ(items->Items(0)->GetText(), QStringLiteral("kept"));
}

// ---- Keys ----

class CardItemKeys : public CardItems {
protected:
    // Call this after the columns and records are in place. The window has to be shown and the
    // rows arranged in it before the focus can move between them.
    void Build(TCardMode mode = cdmNewRecord)
    {
        m_items = Make(mode);
        int width = 0;
        int height = 0;
        m_items->Arrange(&m_window, width, height);
        m_items->FitWidths(300);
        m_window.resize(400, height + 10);
        m_window.show();
    }
    // Asks the window, not the application, so the answer does not depend on whether the test
    // window is the active one.
    QWidget* Focused() const { return m_window.focusWidget(); }
    QWidget* Editor(int row) const { return m_items->Items(row)->Editor(); }

    // Members are destroyed in reverse order, so the rows go before the window that their editors
    // sit in.
    QWidget m_window;
    std::unique_ptr<TCardItems> m_items;
};

TEST_F(CardItemKeys, ArrowsMoveBetweenRows)
{
    AddColumns({{"A"}, {"B"}, {"C"}, {"D"}});
    Build();
    m_items->Items(1)->Focus();
    struct TCase {
        int key;
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    // The cases continue from one another, starting on row 1. Ctrl jumps to the first or last row,
    // a plain arrow stops at the end instead of wrapping, and Shift takes the arrow away from the
    // rows.
    const TCase cases[] = {
        {Qt::Key_Down, {}, 2},
        {Qt::Key_Down, {}, 3},
        {Qt::Key_Down, {}, 3}, // nowhere to go
        {Qt::Key_Up, Qt::ControlModifier, 0},
        {Qt::Key_Up, {}, 0},
        {Qt::Key_Down, Qt::ControlModifier, 3},
        {Qt::Key_Up, Qt::ShiftModifier, 3}, // not a row key
    };
    for (const TCase& c : cases) {
        KeyClick(Focused(), c.key, c.modifiers);
        EXPECT_EQ(Focused(), Editor(c.row)) << c.key << " " << c.modifiers;
    }
}

TEST_F(CardItemKeys, FocusSelectsTheWholeText)
{
    AddColumns({{"A"}, {"B"}});
    Build();
    m_items->Items(1)->SetText(QStringLiteral("hello"));
    m_items->Items(0)->Focus();
    KeyClick(Focused(), Qt::Key_Down);
    EXPECT_EQ(m_items->Items(1)->ComEdit()->selectedText(), QStringLiteral("hello"));
}

TEST_F(CardItemKeys, UpAndDownLeaveAMemoOnlyFromItsFirstAndLastLine)
{
    AddColumns({{"A"}, {"Memo", {}, ceMultilineText}, {"B"}});
    Build();
    TCardMemo* memo = m_items->Items(1)->Memo();
    m_items->Items(1)->SetText(QStringLiteral("one\ntwo\nthree"));
    memo->setFocus();
    memo->moveCursor(QTextCursor::Start);
    memo->moveCursor(QTextCursor::Down); // second line
    // From the second line the first Up just moves the caret to the first line; the next one has
    // no line left to go to and moves to the row above.
    KeyClick(memo, Qt::Key_Up);
    EXPECT_EQ(Focused(), memo);
    EXPECT_EQ(memo->textCursor().blockNumber(), 0);
    KeyClick(memo, Qt::Key_Up);
    EXPECT_EQ(Focused(), Editor(0));

    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    KeyClick(memo, Qt::Key_Down);
    EXPECT_EQ(Focused(), Editor(2));

    // All text selected leaves upwards from anywhere.
    memo->setFocus();
    memo->selectAll();
    KeyClick(memo, Qt::Key_Up);
    EXPECT_EQ(Focused(), Editor(0));
}

TEST_F(CardItemKeys, ALongWrappedLineCountsAsShown)
{
    AddColumns({{"A"}, {"Memo", {}, ceMultilineText}});
    Build();
    TCardMemo* memo = m_items->Items(1)->Memo();
    QStringList words;
    for (int i = 0; i < 60; ++i) words.append(QStringLiteral("word"));
    m_items->Items(1)->SetText(words.join(u' '));
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    // Makes sure that the text really wraps. It is a single paragraph, so a check by paragraph
    // would wrongly take the caret for being on the first line.
    ASSERT_GT(memo->textCursor().block().layout()->lineCount(), 1);
    EXPECT_FALSE(memo->CaretOnFirstLine());
    KeyClick(memo, Qt::Key_Up);
    EXPECT_EQ(Focused(), memo);
}

TEST_F(CardItemKeys, HomeEndAndCtrlAReachTheWholeMemo)
{
    AddColumns({{"Memo", {}, ceMultilineText}});
    Build();
    TCardMemo* memo = m_items->Items(0)->Memo();
    m_items->Items(0)->SetText(QStringLiteral("one\ntwo\nthree"));
    memo->setFocus();
    memo->moveCursor(QTextCursor::Start);
    memo->moveCursor(QTextCursor::Down);
    // The caret is now at position 5, inside the second line. Home going to 0 therefore proves
    // that it means the start of the whole text, not of the line; End goes to 13, the length of
    // the text with its two line breaks.
    memo->moveCursor(QTextCursor::Right);
    KeyClick(memo, Qt::Key_Home);
    EXPECT_EQ(memo->textCursor().position(), 0);
    KeyClick(memo, Qt::Key_End);
    EXPECT_EQ(memo->textCursor().position(), 13);
    KeyClick(memo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(memo->AllSelected());
}

TEST_F(CardItemKeys, PageKeysCycleThroughTheChoices)
{
    AddColumns({{"A", {}, ceDropDownList}, {"Counter", {}, ceSimpleEdit, ctCounter}});
    AddRecords({{"b", "1"}, {"a", "2"}, {"c", "3"}});
    Build();
    TCardItem& row = *m_items->Items(0);
    row.Focus();
    // "zzz" is not among a, b and c, so PageUp enters at the last choice. PageDown then wraps to
    // "a" and PageUp wraps back to "c".
    row.SetText(QStringLiteral("zzz"));
    KeyClick(Focused(), Qt::Key_PageUp);
    EXPECT_TRUE(row.ChoicesLoaded());
    EXPECT_EQ(row.GetText(), QStringLiteral("c"));
    EXPECT_EQ(row.ComEdit()->selectedText(), QStringLiteral("c"));
    KeyClick(Focused(), Qt::Key_PageDown);
    EXPECT_EQ(row.GetText(), QStringLiteral("a"));
    KeyClick(Focused(), Qt::Key_PageUp);
    EXPECT_EQ(row.GetText(), QStringLiteral("c"));

    // A read-only row keeps its text.
    TCardItem& counter = *m_items->Items(1);
    counter.Focus();
    KeyClick(Focused(), Qt::Key_PageDown);
    // On a read-only row the key does not even load the list.
    EXPECT_FALSE(counter.ChoicesLoaded());
}

TEST_F(CardItemKeys, PressingACaptionFocusesItsEditor)
{
    AddColumns({{"A"}, {"B"}});
    Build();
    // The focus starts on the other row, so it has to be the click that moves it.
    m_items->Items(0)->Focus();
    m_items->Items(1)->SetText(QStringLiteral("text"));
    MouseClick(m_items->Items(1)->CaptionPanel(), QPoint(2, 2));
    EXPECT_EQ(Focused(), Editor(1));
    EXPECT_EQ(m_items->Items(1)->ComEdit()->selectedText(), QStringLiteral("text"));
}

TEST_F(CardItemKeys, AMemoLimitsOnlyTyping)
{
    AddColumns({{"Memo", {}, ceMultilineText}});
    Build();
    TCardMemo* memo = m_items->Items(0)->Memo();
    memo->SetMaxLength(5);
    m_items->Items(0)->SetText(QStringLiteral("abcdefg")); // from code: kept whole
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("abcdefg"));
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    // At 7 characters the text is already over the limit of 5, so typing is refused. Three
    // Backspaces leave "abcd"; then "x" fits as the fifth character and "y" and "z" do not.
    TypeText(memo, QStringLiteral("x"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("abcdefg"));
    KeyClick(memo, Qt::Key_Backspace);
    KeyClick(memo, Qt::Key_Backspace);
    KeyClick(memo, Qt::Key_Backspace);
    TypeText(memo, QStringLiteral("xyz"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("abcdx"));

    QApplication::clipboard()->setText(QStringLiteral("12345"));
    // The selected text is replaced and does not count against the limit, so five new characters
    // fit.
    memo->selectAll();
    memo->paste();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("12345"));
}

// A paste cut at the limit keeps every character whole: one of two units (an emoji) that
// does not fit goes with the rest of the cut.
TEST_F(CardItemKeys, AMemoCutsAPasteBetweenCharacters)
{
    AddColumns({{"Memo", {}, ceMultilineText}});
    Build();
    TCardMemo* memo = m_items->Items(0)->Memo();
    memo->SetMaxLength(6);
    struct TCase {
        const char* before;
        const char* pasted;
        const char* after;
    };
    // The limit of 6 counts UTF-16 units, and the emoji takes two. After "abcde" one unit is free,
    // so the emoji is dropped and the "x" behind it is not taken instead. After "abcd" it fits
    // exactly. "abcxy" leaves one unit, too few for it.
    const TCase cases[] = {
        {"abcde", "😀x", "abcde"},
        {"abcd", "😀x", "abcd😀"},
        {"abc", "xy😀", "abcxy"},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.before);
        m_items->Items(0)->SetText(QString::fromUtf8(each.before));
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(QString::fromUtf8(each.pasted));
        memo->paste();
        QApplication::processEvents();
        EXPECT_EQ(memo->toPlainText(), QString::fromUtf8(each.after));
    }
}

// Typing or pasting past the longest value a row takes is told once, naming the column;
// later refusals only sound, until the row gets a new value.
TEST_F(CardItemKeys, TextBeyondTheLongestValueIsToldOnceNamingTheColumn)
{
    AddColumns({{"Line"}, {"Notes", {}, ceMultilineText}});
    Build();
    const QString full(kCardMaxLength, u'a');
    const QString told = QStringLiteral("A value of column \"%1\" holds at most %2 characters; more cannot be entered.");
    for (int row : {0, 1}) {
        TCardItem& item = *m_items->Items(row);
        SCOPED_TRACE(item.Column().Caption().toStdString());
        m_ui.messageBoxes.clear();
        m_ui.beeps = 0;
        // Setting the text anew is what allows the message again, so each call starts with a fresh
        // value that is exactly at the limit.
        auto pasteAtEnd = [&] {
            item.SetText(full);
            item.Focus();
            QApplication::clipboard()->setText(QStringLiteral("xyz"));
            if (TComEdit* edit = item.ComEdit()) {
                edit->end(false);
                edit->paste();
            } else {
                item.Memo()->moveCursor(QTextCursor::End);
                item.Memo()->paste();
            }
            // Lets queued events run, so that a message shown after the paste has been recorded
            // before the checks.
            QApplication::processEvents();
        };
        pasteAtEnd();
        // The second refusal on the same value: it adds a beep but no second message.
        TypeText(item.Editor(), QStringLiteral("q"));
        QApplication::processEvents();
        EXPECT_EQ(item.GetText(), full);
        EXPECT_EQ(Messages(), std::vector<QString>{told.arg(item.Column().Caption(), IntToStrGrouped(kCardMaxLength))});
        EXPECT_EQ(m_ui.beeps, 1);
        ASSERT_FALSE(m_ui.messageBoxes.empty());
        EXPECT_EQ(m_ui.messageBoxes[0].flags, mbOK | mbIconInformation);

        pasteAtEnd(); // a new value: told again
        EXPECT_EQ(m_ui.messageBoxes.size(), 2u);
    }
}

TEST_F(CardItemKeys, EnterInAMemoIsTheWindowsAndCtrlEnterBreaksTheLine)
{
    AddColumns({{"Memo", {}, ceMultilineText}});
    Build();
    TCardMemo* memo = m_items->Items(0)->Memo();
    memo->setFocus();
    // The event is built by hand so that its accepted state can be read afterwards. Left
    // unaccepted, the key passes on to the parent widgets, which is how Enter in a memo can
    // confirm the card.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(memo, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(memo->toPlainText(), QString());
    KeyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));
}

} // namespace
