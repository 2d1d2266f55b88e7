/*
 * Checks the texts that describe a table: a report on its file and state, the calculations for its
 * columns, and the contents of its companion settings file. The fixture builds small tables in
 * memory or opens a copied data file, and the tests compare the resulting lines word for word.
 * Each of the three calls appends to the list it is given, which tests show by starting with a
 * line that must survive. Results depend on the language and format settings in force at the time
 * of the call, so the tests switch these between calls on the same table.
 */
#include "unTableTestSupport.h"

#include "baFormatSettings.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "unColumns.h"
#include "unSources.h"
#include "unTableInfo.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <sys/stat.h>

namespace {

// German formats with the year written in full, as the short date format has it on many systems.
TFormatSettings German()
{
    TFormatSettings settings = TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    settings.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    return settings;
}

class TableInfoTest : public TTableTestBase {
protected:
    // English is set after the base class is ready, because the expected texts are written in it;
    // TearDown undoes the steps in reverse order, so a language chosen by a test does not reach
    // the next one.
    void SetUp() override
    {
        TTableTestBase::SetUp();
        Localization().SetLanguage(1033);
    }
    void TearDown() override
    {
        Localization().SetLanguage(0);
        TTableTestBase::TearDown();
    }

    // A column of the table with the caption; virtual ones compute the formula.
    static TColumn* AddColumn(TTable& table, const QString& caption, const QString& formula = QString())
    {
        // A formula that is not empty makes the column virtual, and just such a column is asked
        // for its formula property below.
        TColumn* column = table.Sources().Columns().AddNew(!formula.isEmpty());
        column->SetCaption(caption);
        if (!formula.isEmpty()) column->Properties().Formula()->SetValue(formula);
        return column;
    }
    static TRecord* AddRecord(TTable& table, const QStringList& values)
    {
        // The record is handed to the list and nothing here deletes it; the returned pointer
        // serves to pick the record out later, while the table lives.
        auto* record = new TRecord(TFieldValues(values));
        table.Sources().All().Add(record);
        return record;
    }
    // The people fixture without its ".gg", opened.
    QString OpenPeople(TTable& table, bool readOnly = false)
    {
        const QString fileName = CopyFixture(QStringLiteral("people.csv"));
        table.Open(fileName, QString(), readOnly);
        return fileName;
    }
    static QStringList Report(const TTable& table)
    {
        QStringList lines;
        TTableInfo::GetReport(table, lines);
        return lines;
    }
    static QStringList Calculations(const TTable& table)
    {
        QStringList lines;
        TTableInfo::GetCalculations(table, lines);
        return lines;
    }
    // The calculation of one column holding the values, in one list of records.
    static std::string Calculation(const QStringList& values)
    {
        // Each value becomes a record with a single field, in a fresh table, so nothing carries
        // over between calls.
        TTable table;
        TColumn* column = AddColumn(table, QStringLiteral("A"));
        for (const QString& value : values) AddRecord(table, {value});
        return TTableInfo::ColumnCalculation(table.Sources().All(), *column).toStdString();
    }
};

TEST_F(TableInfoTest, ANeverSavedTableHasNoFileSizeOrDate)
{
    TTable table;
    // InitNew gives the table no file, hence the placeholders for name, size and date; the added
    // record is what turns the status to Modified.
    table.InitNew();
    AddRecord(table, {QStringLiteral("a")});
    const QStringList expected = {
        "Table: (Untitled)",
        "",
        "File: (file is not saved)",
        "File size: (unknown)",
        "Last file update: (unknown)",
        "Total records number: 1",
        "Password: No",
        "Status: Modified",
    };
    QStringList lines = {QStringLiteral("kept")};
    TTableInfo::GetReport(table, lines);
    EXPECT_EQ(lines, QStringList{"kept"} + expected);
}

TEST_F(TableInfoTest, AnOpenTableReportsItsFileInTheUsersFormats)
{
    TTable table;
    const QString fileName = OpenPeople(table);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The modification time is set after the table was opened, and the report still shows it: the
    // file is looked at when the report is made.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(15, 6, 7)), QFileDevice::FileModificationTime));
    file.close();

    const QStringList expected = {
        "Table: people",
        "",
        "File: " + fileName,
        "File size: 37 B",
        "Last file update: 3/4/2021 3:06:07 PM",
        "Total records number: 3",
        "Password: No",
        "Status: Editing",
    };
    EXPECT_EQ(Report(table), expected);

    // The open table is not touched: the same time is written anew in the formats now in force,
    // with 24 hours instead of PM.
    SetFormatSettings(German());
    EXPECT_EQ(Report(table)[4], "Last file update: 04.03.2021 15:06:07");

    // A size past 32 bits (the file is sparse, so it takes no room).
    ASSERT_TRUE(QFile::resize(fileName, 5368709120LL));
    // 5,368,709,120 bytes are 5,120 times 1,048,576, and the German formats group with a dot. A
    // size cut to 32 bits would come out as 1,024 MB.
    EXPECT_EQ(Report(table)[3], "File size: 5.120 MB");
}

TEST_F(TableInfoTest, TheCountPasswordAndStatusFollowTheTable)
{
    TTable table;
    OpenPeople(table);
    // With the three records of the fixture this makes 1,234, enough to show the grouping by a
    // no-break space.
    for (int i = 0; i < 1231; ++i) AddRecord(table, {QStringLiteral("x")});
    table.StorePassword(QStringLiteral("secret"));
    table.UndoRedo().SetModified(true);
    QStringList lines = Report(table);
    EXPECT_EQ(lines[5], "Total records number: 1\u00A0234");
    EXPECT_EQ(lines[6], "Password: Yes");
    EXPECT_EQ(lines[7], "Status: Modified");

    TTable readOnly;
    OpenPeople(readOnly, true);
    readOnly.UndoRedo().SetModified(true);
    // Read-only takes precedence over Modified, though the flag is set here as well.
    EXPECT_EQ(Report(readOnly)[7], "Status: Read-only");
}

TEST_F(TableInfoTest, TheReportComesInTheChosenLanguage)
{
    TTable table;
    Localization().SetLanguage(1031);
    const QStringList lines = Report(table);
    // The expected line is put together from the same messages the report loads. The check after
    // it makes sure that these did not come out in English.
    EXPECT_EQ(lines[6], LoadMessage(3234) + ": " + LoadMessage(3080));
    EXPECT_NE(lines[6], "Password: No");
}

// Where right-to-left text takes part in a line, each inserted part is isolated, so that a
// path, a number with its unit or a left-to-right caption keeps its order and the message
// gives the line its direction; lines of left-to-right text alone stay as they were.
TEST_F(TableInfoTest, InsertedPartsKeepTheirOrderInRightToLeftLines)
{
    // U+2068 opens an isolate that takes its direction from its own first strong character, and
    // U+2069 closes it, so the part cannot reorder the text around it.
    const auto isolated = [](const QString& part) { return QChar(u'\u2068') + part + QChar(u'\u2069'); };
    TTable table;
    const QString fileName = OpenPeople(table);
    Localization().SetLanguage(1025);
    const QStringList report = Report(table);
    EXPECT_EQ(report[2], LoadMessage(3073) + ": " + isolated(fileName));
    EXPECT_EQ(report[3], LoadMessage(3074) + ": " + isolated("37 B"));
    EXPECT_EQ(report[5], LoadMessage(3076) + ": " + isolated("3"));

    TTable sums;
    AddColumn(sums, QStringLiteral("Link"));
    AddColumn(sums, QStringLiteral("\u0627\u0644\u0627\u0633\u0645")); // "the name"
    // The first column stays empty in all three records, and the second sums to -15 with an
    // average of -5.
    for (int i = 0; i < 3; ++i) AddRecord(sums, {QString(), QStringLiteral("-5")});
    const QString empty = LoadMessage(3086) + ": " + isolated("3");
    // Index 2 is the first column, after the caption of the list and a blank line. The count is
    // isolated inside the brackets and the caption on its own, since the Arabic message makes the
    // whole line a mixed one.
    EXPECT_EQ(Calculations(sums)[2], isolated("Link") + " (" + empty + ")");
    Localization().SetLanguage(1033);
    const QStringList english = Calculations(sums);
    EXPECT_EQ(english[2], "Link (empty: 3)");
    // In English the right-to-left caption alone is wrapped; the figures after it stay bare.
    EXPECT_EQ(english[3], isolated("\u0627\u0644\u0627\u0633\u0645")
                              + " (min: -5; max: -5; Sum total: -15; average: -5)");
}

TEST_F(TableInfoTest, EveryColumnOfEveryListWithRecordsIsCalculated)
{
    SetFormatSettings(German());
    TTable table;
    AddColumn(table, QStringLiteral("Mixed"));
    AddColumn(table, QStringLiteral("Blank"));
    TColumn* hidden = AddColumn(table, QStringLiteral("Words"));
    // Hiding the column must not drop it from the calculations: its line is still expected in both
    // lists.
    hidden->SetVisible(false);
    AddColumn(table, QStringLiteral("Twice"), QStringLiteral("#1*2"));
    const QStringList mixed = {"1", "2,5", "+", "-", "", "01.02.2020", "abc"};
    std::vector<TRecord*> records;
    // Three values are given for four columns, because the last one is computed from the first by
    // its formula.
    for (const QString& value : mixed) records.push_back(AddRecord(table, {value, "", "w"}));
    // This puts the record with "2,5" among the chosen ones, so that list gets a section of its
    // own. The search results stay empty and get none.
    table.ChangeRecordsStatus(rsToggleChosen, records[1], nullptr);

    // In the first column "1" and "2,5" are the numbers: sum 3,5, average 1,75. The date, the
    // plus, the minus and the blank are counted apart, and "abc" adds nothing. The virtual column
    // doubles the two numbers to 2 and 5, giving sum 7 and average 3,5.
    const QStringList expected = {
        "All: 7",
        "",
        "Mixed (min: 1; max: 2,5; Sum total: 3,5; average: 1,75; min date: 01.02.2020; max date: 01.02.2020; "
        "plus: 1; minus: 1; empty: 1)",
        "Blank (empty: 7)",
        "Words (no calculations)",
        // Formula errors of the values that are no numbers are not counted.
        "Twice (min: 2; max: 5; Sum total: 7; average: 3,5)",
        "",
        "Chosen: 1",
        "",
        "Mixed (min: 2,5; max: 2,5; Sum total: 2,5; average: 2,5)",
        "Blank (empty: 1)",
        "Words (no calculations)",
        "Twice (min: 5; max: 5; Sum total: 5; average: 5)",
        "",
    };
    EXPECT_EQ(Calculations(table), expected);
}

TEST_F(TableInfoTest, AnEmptyTableHasNoCalculations)
{
    TTable table;
    table.InitNew();
    QStringList lines = {QStringLiteral("kept")};
    TTableInfo::GetCalculations(table, lines);
    // With no records in any list not even a caption is added.
    EXPECT_EQ(lines, QStringList{"kept"});
}

TEST_F(TableInfoTest, ColumnCalculations)
{
    struct Case {
        QStringList values;
        const char* expected;
    };
    // The first sum is 8, and 8 / 3 is shown with 15 significant digits. A comma is read as a
    // decimal mark too: 1.5 + 150 + 0.1 + 0.2 gives 151.8, and a quarter of that is 37.95. As text
    // "12/31/2019" would sort after "1/2/2020", yet it is the earliest date. Texts such as "++",
    // an impossible date or a number after a space count as nothing, and a column of these yields
    // an empty text. Since 1E4932 is far beyond a double, the values need a wider type; doubling
    // it overflows, and the average, taken from the sum, follows.
    const Case cases[] = {
        {{"-5", "10", "3"}, "min: -5; max: 10; Sum total: 8; average: 2.66666666666667"},
        {{"1,5", "1.5E2", "0.1", "0.2"}, "min: 0.1; max: 150; Sum total: 151.8; average: 37.95"},
        // Dates by the short date format, compared as dates, not as texts.
        {{"12/31/2019", "3/4/2021", "1/2/2020"}, "min date: 12/31/2019; max date: 3/4/2021"},
        {{"7", "1/2/2020", "+", "+"}, "min: 7; max: 7; Sum total: 7; average: 7; min date: 1/2/2020; "
                                      "max date: 1/2/2020; plus: 2"},
        {{"abc", "<error 3>", "++", "13/13/2020", " 1"}, ""},
        // A number has fewer than 25 characters.
        {{"123456789012345678901234"}, "min: 1.23456789012346E23; max: 1.23456789012346E23; "
                                       "Sum total: 1.23456789012346E23; average: 1.23456789012346E23"},
        {{"1234567890123456789012345"}, ""},
        // A sum beyond the largest number shows as infinite, not as digits.
        {{"1E4932", "1E4932"}, "min: 1E4932; max: 1E4932; Sum total: INF; average: INF"},
        {{"-1E4932", "-1E4932"}, "min: -1E4932; max: -1E4932; Sum total: -INF; average: -INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Calculation(c.values), c.expected) << c.values.join(u'|').toStdString();

    QStringList blanks;
    // Odd positions get a minus and even ones stay blank, 750 of each; the 1,000 blanks added
    // afterwards bring the empty count to 1,750, where grouping begins.
    for (int i = 0; i < 1500; ++i) blanks.append(i % 2 ? QStringLiteral("-") : QString());
    EXPECT_EQ(Calculation(blanks), "minus: 750; empty: 750");
    blanks.append(QStringList(1000, QString()));
    EXPECT_EQ(Calculation(blanks), "minus: 750; empty: 1\u00A0750");
}

TEST_F(TableInfoTest, TheSettingsTextIsTheCompanionFileAsItIs)
{
    TTable untitled;
    // A table without a file name would lead to a companion named just ".gg". Such a file is
    // placed in the current directory to show that it is not picked up.
    WriteBytes(Path(QStringLiteral(".gg")), "<Table/>\r\n");
    QDir::setCurrent(Path(QString()));
    QStringList lines = {QStringLiteral("kept")};
    TTableInfo::GetSettingsText(untitled, lines);
    EXPECT_EQ(lines, QStringList{"kept"});

    TTable table;
    OpenPeople(table);
    TTableInfo::GetSettingsText(table, lines);
    EXPECT_EQ(lines, QStringList{"kept"}); // no companion file yet

    struct Case {
        QByteArray bytes;
        QStringList expected;
    };
    // LF, CR and CRLF each end a line; an end at the very end of the file adds no further line,
    // but a blank line before it is kept. Byte order marks select UTF-8 or UTF-16 and are not part
    // of the text. The UTF-16 bytes need the literal macro, as a plain C string would end at the
    // first zero byte.
    const Case cases[] = {
        {"<Table>\r\n\t<Columns/>\r\n</Table>\r\n", {"<Table>", "\t<Columns/>", "</Table>"}},
        {"a\nb\rc\r\n\r\n", {"a", "b", "c", ""}},
        {"\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", {"\u00E9t\u00E9"}},
        {QByteArrayLiteral("\xFF\xFEh\0i\0\r\0\n\0"), {"hi"}},
        {"caf\xE9", {"caf\u00E9"}}, // not UTF-8: Windows-1252
        {"", {}},
    };
    for (const Case& c : cases) {
        WriteBytes(table.CompanionFileName(), c.bytes);
        // The list is refilled for each case because the call appends to it.
        lines = QStringList{"kept"};
        TTableInfo::GetSettingsText(table, lines);
        EXPECT_EQ(lines, c.expected) << c.bytes.toHex().toStdString();
    }

    // A pipe would block the reading, a device never end: neither is read.
    const QByteArray companion = QFile::encodeName(table.CompanionFileName());
    // The name must be free first, since mkfifo fails on an existing file; the pipe is removed in
    // turn before the link to the device takes its place.
    QFile::remove(table.CompanionFileName());
    ASSERT_EQ(::mkfifo(companion.constData(), 0600), 0);
    lines = QStringList{"kept"};
    TTableInfo::GetSettingsText(table, lines);
    EXPECT_EQ(lines, QStringList{"kept"});
    QFile::remove(table.CompanionFileName());
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), table.CompanionFileName()));
    TTableInfo::GetSettingsText(table, lines);
    EXPECT_EQ(lines, QStringList{"kept"});
}

} // namespace
