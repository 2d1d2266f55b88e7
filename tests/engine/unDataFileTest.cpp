// Reading and writing a table's records: the data file with the separator detection, the
// check before saving, and the binary record stream.

#include "unDataFile.h"

#include "baCodePage.h"
#include "baException.h"
#include "baFileStream.h"
#include "baSafeFile.h"
#include "baStream.h"
#include "cuLocalization.h"
#include "testsupport.h"
#include "threadstartlimit.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringEncoder>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <random>

namespace {

// Checks how a TRecords list is filled from text and binary streams and written back, by comparing
// exact bytes, joined lines, return values and error messages. Load wraps bytes in a memory stream
// for LoadFromText, Lines flattens the resulting records for comparison, and Saved returns the
// bytes of SaveToStream. The fixture owns one column list and one record list bound to it, so
// columns set up in a test count for later saves and loads. The separator and quoting options are
// global state that loads and saves consult, so they are reset before and after each test, and a
// test sets them before it reads or writes. The two parameterized fixtures run tables of cases
// through LoadFromText and LoadFromBinary.
class DataFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetTestEnvironment();
        Options().Main().SeparatorIndex().ResetToDefault();
        Options().Other().QuoteAllFields().ResetToDefault();
    }
    void TearDown() override
    {
        // The options outlive the fixture, so a test that chose another separator or quoted all
        // fields would otherwise hand that choice to code that runs after it and doesn't reset
        // them.
        Options().Main().SeparatorIndex().ResetToDefault();
        Options().Other().QuoteAllFields().ResetToDefault();
    }

    // The records as lines, values joined by '|'.
    QStringList Lines() const
    {
        QStringList lines;
        for (const TRecord* record : m_records) lines << record->Values().ToStringList().join(u'|');
        return lines;
    }

    // The list takes ownership of the record. Values are stored as given, without padding to the
    // columns, so a record may be shorter or longer than the column list, and several save tests
    // depend on that.
    void AddRecord(const QStringList& values) { m_records.Add(std::make_unique<TRecord>(TFieldValues(values))); }

    // A null separator asks for detection, which starts from the option's separator; any other
    // character is forced and no alternative is tried. The result is the number of values per
    // record after padding. A load replaces the list's former records, so tests can call this in a
    // loop and compare Lines directly.
    int Load(const QByteArray& bytes, QChar separator = QChar(), int minFieldCount = 0)
    {
        TMemoryStream stream(bytes);
        return m_records.LoadFromText(stream, separator, minFieldCount);
    }

    // A null separator stands for the one chosen in the options. With the options at their
    // defaults, the records {a, b} come back as the three bytes of the UTF-8 mark followed by
    // "a;b" and CR LF.
    QByteArray Saved(QChar separator = QChar())
    {
        TMemoryStream stream;
        m_records.SaveToStream(stream, separator, false);
        return stream.Data();
    }

    TColumns m_columns;
    // Declared after m_columns because it is constructed from it and keeps using it: columns that
    // a test adds later appear in the binary header and in error messages. Swapping the two
    // members would bind the list to columns not yet constructed, and would destroy the columns
    // first.
    TRecords m_records{m_columns};
};

// ---- Reading the data file ----

struct TLoadCase {
    // Becomes part of the test's name through the generator at the end of the instantiation, so it
    // has to be unique in the table and made of letters and digits.
    const char* Name;
    QByteArray Bytes;
    int OptionIndex;
    // Left null in cases that exercise detection; a character here bypasses it, even if the whole
    // file then ends up in one column, as in ForcedTabWithoutTabs.
    QChar Forced;
    // A lower bound on the width of the records, 0 for none. With 4, the line "a;b" becomes a
    // record of four values, the last two empty.
    int MinFieldCount;
    QStringList Records;
    // The expected return value, kept apart from Records because it can't be derived from them
    // when the list is empty: an empty file with a minimum of 3 returns 3 and adds no record.
    int FieldCount;
};

class LoadFromTextTest : public DataFileTest, public testing::WithParamInterface<TLoadCase> {};

TEST_P(LoadFromTextTest, ReadsRecordsAndPadsThem)
{
    const TLoadCase& c = GetParam();
    // Has to precede the load, which takes the option's separator as its first attempt. Index 0 is
    // the semicolon, 1 the comma and 3 the bar.
    Options().Main().SeparatorIndex().SetValue(c.OptionIndex);
    EXPECT_EQ(Load(c.Bytes, c.Forced, c.MinFieldCount), c.FieldCount);
    EXPECT_EQ(Lines(), c.Records);
}

// The text as UTF-16 without a byte-order mark, as spreadsheets save "Unicode text".
QByteArray Utf16WithoutMark(const QString& text, bool bigEndian = false)
{
    // QStringEncoder writes a byte-order mark only when given the WriteBom flag, so the result
    // starts directly with the first character. Little-endian "a;" gives the bytes 61 00 3B 00,
    // big-endian 00 61 00 3B.
    return QStringEncoder(bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE)(text);
}

// Joins the numbers from 0 up to one less than the count, so LineOf(3, ';') is "0;1;2". The
// separator goes before each value but the first; a trailing one would add an empty value and
// shift the counts that the limit tests depend on.
QByteArray LineOf(int values, char separator)
{
    QByteArray line;
    for (int i = 0; i < values; ++i) line += (i ? QByteArray(1, separator) : QByteArray()) + QByteArray::number(i);
    return line;
}

// Expected records are joined by '|', so a wrong split shows as a bar in another place. In
// UnevenCommaBeforeUniformBar, splitting "a,b|c" and "d|e" by comma would give "a|b|c" and "d|e|";
// the expected "a,b|c" and "d|e" mean that the bar won. Byte arrays with embedded zeros carry an
// explicit length, because a plain literal would end at the first zero. Literals are broken after
// a hex escape where the next character is itself a hex digit, since the escape would otherwise
// swallow it.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadFromTextTest,
    testing::Values(
        TLoadCase{"OptionsSeparator", "ab;cd\r\nef;gh", 0, {}, 0, {"ab|cd", "ef|gh"}, 2},
        TLoadCase{"SemicolonFoundWhenOptionIsComma", "ab;cd\r\nef;gh", 1, {}, 0, {"ab|cd", "ef|gh"}, 2},
        TLoadCase{"TabFound", "a\tb\tc\nd\te\tf\n", 0, {}, 0, {"a|b|c", "d|e|f"}, 3},
        TLoadCase{"OneColumnKeepsOptionsAttempt", "a,b\r\nc", 0, {}, 0, {"a,b", "c"}, 1},
        TLoadCase{"UnevenCommaBeforeUniformBar", "a,b|c\r\nd|e", 1, {}, 0, {"a,b|c", "d|e"}, 2},
        TLoadCase{"QuotedLineBreakStaysOneValue", "\"a\r\nb\";c\r\nd;e", 0, {}, 0, {"a\r\nb|c", "d|e"}, 2},
        TLoadCase{"EmptyLinePadded", "a;b\r\n\r\nc;d", 0, {}, 0, {"a|b", "|", "c|d"}, 2},
        TLoadCase{"FinalLineEndAddsNoRecord", "a;b\r\n", 0, {}, 0, {"a|b"}, 2},
        TLoadCase{"CrCrLfAddsAnEmptyRecord", "a;b\r\r\nc;d", 0, {}, 0, {"a|b", "|", "c|d"}, 2},
        TLoadCase{"EmptyFile", "", 0, {}, 0, {}, 0},
        TLoadCase{"EmptyFileWithMinimum", "", 0, {}, 3, {}, 3},
        TLoadCase{"OnlyLineEnds", "\r\n\n\r", 2, {}, 0, {}, 0},
        TLoadCase{"OnlyLineEndsForcedSeparator", "\r\n\n\r", 0, u',', 0, {}, 0},
        TLoadCase{"OnlyByteOrderMark", "\xEF\xBB\xBF", 0, {}, 0, {}, 0},
        TLoadCase{"MinimumPadsEveryRecord", "a;b\r\nc;d", 0, {}, 4, {"a|b||", "c|d||"}, 4},
        TLoadCase{"ForcedTabWithoutTabs", "a;b\r\nc", 0, u'\t', 0, {"a;b", "c"}, 1},
        TLoadCase{"ForcedBarPadsShortRecords", "a|b\r\nc", 0, u'|', 0, {"a|b", "c|"}, 2},
        TLoadCase{"Utf16WithMark", QByteArray("\xFF\xFE" "a\0;\0\xFC\0", 8), 0, {}, 0, {"a|ü"}, 2},
        TLoadCase{"AnsiWithoutMark", "a;\xFC", 0, {}, 0, {"a|ü"}, 2},
        TLoadCase{"Utf8MarkWithBadByte", "\xEF\xBB\xBF" "a;\xFC", 0, {}, 0, {"a|ü"}, 2},
        TLoadCase{"Utf8WithOneStrayByte", "caf\xC3\xA9;\xE9t\xC3\xA9\r\n\x80;\xE2\x82\xAC", 0, {}, 0, {"café|été", "€|€"}, 2},
        TLoadCase{"Utf8MarkWithStrayByte", "\xEF\xBB\xBF" "caf\xC3\xA9;\xE9", 0, {}, 0, {"café|é"}, 2},
        // Windows-1252 whose letters before a no-break space, « or » happen to form UTF-8.
        TLoadCase{"Windows1252WithChanceSequences", "a;\xAB Le caf\xE9\xA0\xBB\r\nb;CAF\xC9\xA0: d\xE9j\xE0\xA0\xBB\r\n", 0, {},
                  0, {u"a|« Le café\u00A0»"_qs, u"b|CAFÉ\u00A0: déjà\u00A0»"_qs}, 2},
        TLoadCase{"Windows1252DottedCapital", "Temp;\xC4\xB1\x35\r\nCaf\xE9;1", 0, {}, 0, {u"Temp|Ä±5"_qs, u"Café|1"_qs}, 2},
        TLoadCase{"Utf8WithStrayBytesInALongFile", "caf\xC3\xA9;\xE9t\xE9\r\n" + QByteArray("\xD0\x96;\xC3\xBC\r\n").repeated(3), 0, {},
                  0, {u"café|été"_qs, u"Ж|ü"_qs, u"Ж|ü"_qs, u"Ж|ü"_qs}, 2},
        TLoadCase{"ForcedSeparatorOutsideAscii", "a\xC2\xA7" "b\r\nc;d", 0, u'§', 0, {"a|b", "c;d|"}, 2},
        TLoadCase{"256ValuesRead", LineOf(256, ';') + "\r\n" + LineOf(256, ';'), 0, {}, 0,
                  {QString::fromLatin1(LineOf(256, '|')), QString::fromLatin1(LineOf(256, '|'))}, 256},
        // A quote in the middle of a value is a character; the table's own quoting reads as before.
        TLoadCase{"QuotesForInches", "Monitor,27\",199\r\nTV,55\",499\r\n", 0, {}, 0, {"Monitor|27\"|199", "TV|55\"|499"}, 3},
        TLoadCase{"QuotesInMiddleAndQuotedValues", "a;x\"y;\"b;\"\"c\"\r\nd;\"\";\"e\r\nf\"", 0, {}, 0,
                  {"a|x\"y|b;\"c", "d||e\r\nf"}, 3},
        // Blank lines say nothing about the separator; lines split unevenly beat lines not split.
        TLoadCase{"CommaFileWithBlankLastLine", "a,b\r\n1,2\r\n\r\n", 0, {}, 0, {"a|b", "1|2", "|"}, 2},
        TLoadCase{"CommaFileWithBlankLines", "\r\na,b\r\n\r\n\r\n1,2", 2, {}, 0, {"|", "a|b", "|", "|", "1|2"}, 2},
        TLoadCase{"RaggedCommaRows", "a,b,c\r\n1,2\r\n3,4,5", 0, {}, 0, {"a|b|c", "1|2|", "3|4|5"}, 3},
        TLoadCase{"RaggedSemicolonRowsWithCommas", "a;b,c\r\n1;2;3\r\nx,y;z", 1, {}, 0, {"a|b,c|", "1|2|3", "x,y|z|"}, 3},
        // The option's attempt fails; every separator is tried before an uneven one.
        TLoadCase{"TabAfterTheOptionFails", "a\tb\r\n" + QByteArray(300, ';') + "\tc", 0, {}, 0,
                  {"a|b", QString(300, u';') + "|c"}, 2},
        // A title, a footer or one short row around a comma table: most lines still split alike.
        TLoadCase{"TitleAboveACommaTable",
                  "Account statement 2024\r\nDate,Description,Amount\r\n2024-01-02,Rent,-950.00\r\n2024-01-05,Salary,3200.00\r\n"
                  "2024-01-09,Groceries,-84.15\r\n2024-01-12,Phone,-29.99\r\n2024-01-20,Refund,12.50\r\n",
                  0, {}, 0,
                  {"Account statement 2024||", "Date|Description|Amount", "2024-01-02|Rent|-950.00", "2024-01-05|Salary|3200.00",
                   "2024-01-09|Groceries|-84.15", "2024-01-12|Phone|-29.99", "2024-01-20|Refund|12.50"},
                  3},
        TLoadCase{"TitleAndFooterAroundACommaTable",
                  "Statement\r\nDate,Text,Amount\r\n1,a,2\r\n3,b,4\r\n5,c,6\r\n7,d,8\r\n9,e,10\r\n\r\nEnd of report\r\n", 0, {}, 0,
                  {"Statement||", "Date|Text|Amount", "1|a|2", "3|b|4", "5|c|6", "7|d|8", "9|e|10", "||", "End of report||"}, 3},
        TLoadCase{"OneShortRowInATabTable", "a\tb\tc\r\n1\t2\t3\r\nTotal\r\n6\t7\t8\r\n9\t10\t11\r\n", 0, {}, 0,
                  {"a|b|c", "1|2|3", "Total||", "6|7|8", "9|10|11"}, 3},
        TLoadCase{"NotesWithAFewCommasStayOneColumn",
                  "Call Smith, then Jones\r\nBuy milk\r\nPay rent\r\nWater the plants\r\nBooks: red, blue, green\r\n", 0, {},
                  0, {"Call Smith, then Jones", "Buy milk", "Pay rent", "Water the plants", "Books: red, blue, green"}, 1},
        TLoadCase{"Utf16LittleEndianWithoutMark", Utf16WithoutMark(u"Name\tCity\r\nZo\u00EB\tK\u00F6ln\r\nJan\t\u0141\u00F3d\u017A\r\n"_qs),
                  0, {}, 0, {"Name|City", u"Zoë|Köln"_qs, u"Jan|Łódź"_qs}, 2},
        TLoadCase{"Utf16BigEndianWithoutMark", Utf16WithoutMark(u"a;b\r\n\u0416;\u20AC"_qs, true), 1, {}, 0, {"a|b", u"Ж|€"_qs}, 2},
        // Without a mark and with hardly a zero byte: the line ends, separators and quotes tell.
        TLoadCase{"Utf16CyrillicWithoutMark",
                  Utf16WithoutMark(u"Фамилия\tИмя\tГород\r\nИванов\tИван\tМосква\r\nПетрова\tАнна\tСанкт-Петербург\r\n"_qs),
                  0, {}, 0, {u"Фамилия|Имя|Город"_qs, u"Иванов|Иван|Москва"_qs, u"Петрова|Анна|Санкт-Петербург"_qs}, 3},
        TLoadCase{"Utf16CyrillicBigEndianWithoutMark",
                  Utf16WithoutMark(u"Фамилия;Примечание\r\nИванов;\"Тула; Орёл\"\r\nЛебедева;Ялта\r\n"_qs, true), 0, {}, 0,
                  {u"Фамилия|Примечание"_qs, u"Иванов|Тула; Орёл"_qs, u"Лебедева|Ялта"_qs}, 2},
        TLoadCase{"Utf16ChineseWithoutMark", Utf16WithoutMark(u"名前,値\n東京,上\n"_qs), 0, {}, 0,
                  {u"名前|値"_qs, u"東京|上"_qs}, 2},
        TLoadCase{"Utf16UnicodeTextAfterTheOptionFails",
                  QByteArray("\xFF\xFE" "a\0\t\0b\0\r\0\n\0", 12) + QByteArray(";\0", 2).repeated(300) +
                      QByteArray("\t\0c\0", 4),
                  0, {}, 0, {"a|b", QString(300, u';') + "|c"}, 2}),
    [](const testing::TestParamInfo<TLoadCase>& info) { return info.param.Name; });

// Bytes that are not UTF-8 are read in the code page of the user's locale: a Windows-1251
// file of Russian names for a Russian user, a Shift-JIS file whose pairs end in the byte of
// '|' for a Japanese one. UTF-8, and the table's own files, read as they always did.
TEST_F(DataFileTest, BytesThatAreNotUtf8ReadInTheLocalesCodePage)
{
    // The cases with valid UTF-8 pairs show which reading has priority. Under page 1251 the bytes
    // D0 96 are read as the single letter U+0416, not as two letters of the page. In "D0 96 D0 96
    // ; C6" the pairs are still taken as UTF-8 and just the stray C6 goes through the page, where
    // it is U+0416 too. In the 932 cases a pair can end in 7C, the byte of the bar, so splitting
    // the raw bytes would cut a character in half.
    const struct {
        int Page;
        QByteArray Bytes;
        QStringList Records;
    } cases[] = {
        {1251, "\xCF\xE5\xF2\xF0\xEE\xE2;\xC8\xE2\xE0\xED\r\n\xD1\xE8\xE4\xEE\xF0\xEE\xE2\xE0;\xC0\xED\xED\xE0\r\n",
         {u"\u041F\u0435\u0442\u0440\u043E\u0432|\u0418\u0432\u0430\u043D"_qs,
          u"\u0421\u0438\u0434\u043E\u0440\u043E\u0432\u0430|\u0410\u043D\u043D\u0430"_qs}},
        {1250, "\xA3\xF3\x64\x9F,Gda\xF1sk\r\n", {u"\u0141\u00F3d\u017A|Gda\u0144sk"_qs}},
        {932, "\x83\x7C|a\r\n\x93\xFA\x96\x7B|\x83\x5C\r\n", {u"\u30DD|a"_qs, u"\u65E5\u672C|\u30BD"_qs}},
        {936, "\xD6\xD0\xCE\xC4,1\r\n", {u"\u4E2D\u6587|1"_qs}},
        // Single bytes and pairs one after the other: half-width katakana before a lead byte.
        {932, "\xBF\xC6\xB0\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0;\xD4\xCF\xC0\xDE\x8F\xA4\x93X\x0D\x0A\x8ER\x93" "c\xC0\xDB\xB3\x97l;\xB1" "1\xB2" "2\xB3\x0D\x0A",
         {u"\uFF7F\uFF86\uFF70\u682A\u5F0F\u4F1A\u793E|\uFF94\uFF8F\uFF80\uFF9E\u5546\u5E97"_qs, u"\u5C71\u7530\uFF80\uFF9B\uFF73\u69D8|\uFF711\uFF722\uFF73"_qs}},
        {936, "a\xD6\xD0" "b\xCE\xC4" "c;\xB1\xB1\xBE\xA9x\x0D\x0A" "1\xC9\xCF" "2\xBA\xA3" "3;z\x0D\x0A",
         {u"a\u4E2Db\u6587c|\u5317\u4EACx"_qs, u"1\u4E0A2\u6D773|z"_qs}},
        {949, "a\xC7\xD1" "b\xB1\xB9" "c;\xBC\xAD\xBF\xEFx\x0D\x0A" "1\xBA\xCE" "2\xBB\xEA" "3;z\x0D\x0A",
         {u"a\uD55Cb\uAD6Dc|\uC11C\uC6B8x"_qs, u"1\uBD802\uC0B03|z"_qs}},
        {950, "a\xA4\xA4" "b\xA4\xE5" "c;\xA5x\xA5_x\x0D\x0A" "1\xB0\xAA" "2\xB6\xAF" "3;\xC6\xA1\xC6\xA5\x0D\x0A",
         {u"a\u4E2Db\u6587c|\u53F0\u5317x"_qs, u"1\u9AD82\u96C43|\u30FE\u3041"_qs}},
        {1251, "\xD0\x96;a", {u"\u0416|a"_qs}},
        {1251, "\xD0\x96\xD0\x96;\xC6", {u"\u0416\u0416|\u0416"_qs}},
        {1251, "\xEF\xBB\xBF" "caf\xC3\xA9;x\r\n", {u"caf\u00E9|x"_qs}},
        {1252, "\xCF\xE5;\xC8", {u"\u00CF\u00E5|\u00C8"_qs}},
    };
    for (const auto& c : cases) {
        // Set before each load, because the page is looked up while the bytes are decoded. The
        // earlier case's page would otherwise still apply.
        UseAnsiCodePage(c.Page);
        Load(c.Bytes);
        EXPECT_EQ(Lines(), c.Records) << c.Page;
    }
}

// Files of other programs in which more than one separator splits lines: the one that gives
// the lines more values wins, a comma between two digits is a decimal comma, and lines split
// alike below a title, or ragged lines of the only separator there is, make a table.
TEST_F(DataFileTest, OtherProgramsFilesOpenSplitByTheirOwnSeparator)
{
    // A Russian price list as a spreadsheet saves it: semicolons, decimal commas, one note
    // that holds a semicolon of its own.
    QString books;
    // Row 7 has a note with its own semicolon, so it splits into 5 values while the other 29 rows
    // split into 4. The expected width is therefore 5 and those 29 rows get one empty value at the
    // end. Each price, such as "1070,00" in row 7, also has a comma that must not count as a
    // separator.
    for (int i = 1; i <= 30; ++i)
        books += u"Толстой;Том %1;%2,00;%3\r\n"_qs.arg(i).arg(1000 + 10 * i).arg(i == 7 ? u"Классика; том 1–4"_qs : u"в наличии"_qs);
    // A header above rows whose second value lists items joined by a semicolon.
    QString tagged = u"id,tags\r\n"_qs;
    // The comma splits the header and the 30 rows into 2 values each. The semicolon would split
    // the rows into 3 but leave the header "id,tags" whole, so a choice made by the larger count
    // alone would pick the wrong one.
    for (int i = 1; i <= 30; ++i) tagged += u"%1,red;blue;size %1\r\n"_qs.arg(i);
    // The decimal commas can outnumber the true separators. In "1,5;2,5;3,5" a comma split gives 4
    // values and a semicolon split 3, alike on all three lines of that case, yet the semicolon is
    // expected because each comma stands between two digits.
    const struct {
        const char* Name;
        QString Text;
        int Page; // 0: UTF-8
        QChar Separator;
    } cases[] = {
        {"russian prices with a semicolon in a note", books, 1251, u';'},
        {"comma file whose lists hold semicolons", tagged, 0, u','},
        {"russian spreadsheet", u"Фамилия;Сумма;Дата\r\nИванов;1 250,50;01.03.2024\r\nПетров;99,90;02.03.2024\r\n"_qs, 1251, u';'},
        {"german numbers with decimal commas", u"1,5;2,5;3,5\r\n4,25;5,75;6,0\r\n7,1;8,2;9,3\r\n"_qs, 1252, u';'},
        {"german spreadsheet", u"Artikel;Preis;Menge\r\nÄpfel;1,50;3\r\nBirnen;2,00;1,5\r\nKäse, alt;12,90;1\r\n"_qs, 1252, u';'},
        {"tab file with a title and amounts",
         u"Kassenbuch März\r\nDatum\tText\tBetrag\r\n01.03.\tMiete\t950,00\r\n05.03.\tBrot\t1,50\r\n"
         u"09.03.\tKaffee\t4,20\r\n12.03.\tPost\t0,85\r\n15.03.\tBus\t2,90\r\n20.03.\tObst\t3,10\r\n"_qs, 0, u'\t'},
        {"bar file with commas in the descriptions",
         u"Artikel|Beschreibung, Farbe|Preis\r\nA-1|Stuhl, rot|49.00\r\nA-2|Tisch, weiß|199.00\r\nA-3|Lampe, blau|24.50\r\n"_qs, 0, u'|'},
        {"three preamble lines above a header and five rows",
         u"Stock list\r\nAs of 1 March 2024\r\nNorth store\r\nNo,Item,Count\r\n1,Screws,500\r\n2,Nuts,350\r\n"
         u"3,Plugs,120\r\n4,Nails,900\r\n5,Hooks,40\r\n"_qs, 0, u','},
        {"a title, a header and one row", u"Inventory\r\nName,Count\r\nPens,12\r\n"_qs, 0, u','},
        {"ragged rows of the only separator", u"a,b,c\r\nd,e\r\nf\r\ng,h,i,j\r\nk,l,m\r\n"_qs, 0, u','},
    };
    for (const auto& c : cases) {
        // Cases in UTF-8 run with page 1252 set, so their letters come out right only if the bytes
        // are recognized as UTF-8 and not passed through the page.
        UseAnsiCodePage(c.Page == 0 ? 1252 : c.Page);
        const QByteArray bytes = c.Page == 0 ? c.Text.toUtf8() : TCodePage::Of(c.Page).Encode(c.Text);
        // Skipping empty parts removes the piece after the final line end, which adds no record.
        // It would also remove blank lines inside a text, and those do become records, so the
        // texts of this table must not have them.
        const QStringList lines = c.Text.split(u"\r\n"_qs, Qt::SkipEmptyParts);
        qsizetype widest = 0;
        // Counting separators is enough for the expected width because no text here quotes a
        // value. A case with quoted separators would need its records written out by hand, as in
        // the table of LoadFromTextTest.
        for (const QString& line : lines) widest = std::max(widest, line.count(c.Separator) + 1);
        QStringList expected;
        for (const QString& line : lines) {
            QStringList values = line.split(c.Separator);
            while (values.size() < widest) values << QString();
            // Pads to the widest line of the file, as the load does: for the ragged rows the
            // widest is "g,h,i,j" with 4 values, so "f" is expected as one value and three empty
            // ones.
            expected << values.join(u'|');
        }
        EXPECT_EQ(Load(bytes), widest) << c.Name;
        EXPECT_EQ(Lines(), expected) << c.Name;
    }
}

// A file beyond the limits is refused, never read as one column of whole lines; the message
// names the line and the limit, and the list is left empty.
TEST_F(DataFileTest, FilesBeyondTheLimitsAreRefusedNamingTheLineAndTheLimit)
{
    QByteArray twoColumns;
    for (int i = 0; i < 11; ++i) twoColumns += "a,b\r\n";
    const QByteArray longValue(70000, 'x');
    const struct {
        const char* Name;
        QByteArray Bytes;
        QChar Forced;
        QString Message;
    } cases[] = {
        {"300 columns", twoColumns + LineOf(300, ',') + "\r\n", {}, "line 12 holds 300 values; a table holds at most 256"},
        {"257 values", LineOf(257, ';'), {}, "line 1 holds 257 values; a table holds at most 256"},
        {"a long value", "a;b\r\n" + longValue, {}, "line 2 holds a value of 70000 characters; a value holds at most 65535"},
        {"a long value, forced", "a\tb\r\n" + longValue, u'\t',
         "line 2 holds a value of 70000 characters; a value holds at most 65535"},
        {"lines counted in quotes", "\"a\r\nb\nc\";d\r\n\r\r\n" + longValue, {},
         "line 6 holds a value of 70000 characters; a value holds at most 65535"},
        {"a line of 5 MB", "a;b\r\n" + QByteArray("x;").repeated(2500000), {},
         "line 2 holds 2500001 values; a table holds at most 256"},
        {"a long value in a comma file", "a,b,c\r\nd," + QByteArray(65536, 'x') + ",f\r\ng,h,i\r\n", {},
         "line 2 holds a value of 65536 characters; a value holds at most 65535"},
        {"NUL bytes", QByteArray("a;b\r\nc\0;d", 10), {}, "it holds NUL bytes, so it is a binary file and not a text table"},
        {"a NUL character in UTF-16", QByteArray("\xFF\xFE" "a\0;\0\0\0", 8), {}, "it holds NUL bytes, so it is a binary file and not a text table"},
        {"zero bytes on both sides of their pairs", QByteArray("a\0;\0b\0\r\0\0c\0;\0d\0\n", 15), {},
         "it holds NUL bytes, so it is a binary file and not a text table"},
        {"a surrogate without its partner in UTF-16", QByteArray("a\0;\0\0\xDC\r\0\n\0", 10), {},
         "it holds NUL bytes, so it is a binary file and not a text table"},
        {"NUL bytes after a UTF-8 mark", QByteArray("\xEF\xBB\xBF" "a;b\0", 7), {}, "it holds NUL bytes, so it is a binary file and not a text table"},
    };
    for (const auto& c : cases) {
        try {
            Load(c.Bytes, c.Forced);
            // Reports the failure and goes on with the next case, where FAIL would leave the whole
            // test at the first one.
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Name;
        }
        // Checked after each refusal, so records read before the offending line, such as the
        // eleven good ones, must be gone as well.
        EXPECT_EQ(m_records.Count(), 0) << c.Name;
    }
}

// A stream of a header line and then 'x' without end, as a huge file without a line end
// reads; it counts what was read.
class TEndlessLine : public TStream {
public:
    // Computes each byte from its position instead of storing anything, so the stream can be read
    // again after a seek and gives the same bytes. Positions 0 to 4 yield the header line "a;b"
    // with its CR LF, and from position 5 on there are just 'x' characters. The full count is
    // delivered each time, so a reader doesn't see an end.
    qint64 Read(void* buffer, qint64 count) override
    {
        const QByteArray head("a;b\r\n");
        auto* out = static_cast<char*>(buffer);
        for (qint64 i = 0; i < count; ++i) out[i] = m_position + i < head.size() ? head[m_position + i] : 'x';
        m_position += count;
        // Keeps the furthest position reached and not the sum of the reads, so a reader that looks
        // at the start and then rewinds isn't charged twice.
        Taken = std::max(Taken, m_position);
        return count;
    }
    qint64 Write(const void*, qint64) override { return 0; }
    // There is no end to count back from, so an origin other than Beginning is treated as relative
    // to the current position.
    qint64 Seek(qint64 offset, TSeekOrigin origin) override
    {
        m_position = origin == TSeekOrigin::Beginning ? offset : m_position + offset;
        return m_position;
    }
    // Claims 2^40 bytes, far more than could be read in a test, so a load that first fetched the
    // whole stream could not get through.
    qint64 GetSize() override { return qint64(1) << 40; }

    qint64 Taken = 0;

private:
    qint64 m_position = 0;
};

TEST_F(DataFileTest, ALineBeyondTheLimitsIsNotReadToItsEnd)
{
    TEndlessLine stream;
    try {
        m_records.LoadFromText(stream, QChar(), 0);
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), "line 2 is longer than a line of a table can be (at most 256 values of 65535 characters)");
    }
    // 256 values of 65535 characters of three bytes each, and not much more.
    EXPECT_LT(stream.Taken, 64 << 20);
}

// A load from a file stream puts the reason into a sentence with the file's name, while the memory
// streams of the limit tests give the bare reason. The translated texts also check that the line
// number and the counts reach the message in each language.
TEST_F(DataFileTest, TheRefusalNamesTheFileInTheUsersLanguage)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("wide.csv"));
    WriteBytes(fileName, LineOf(300, ','));
    const struct {
        LANGID Language;
        QString Message;
    } cases[] = {
        {1033, "The file \"" + fileName + "\" cannot be opened as a table: line 1 holds 300 values; a table holds at most 256."},
        {1049, u"Файл «"_qs + fileName + u"» невозможно открыть как таблицу: строка 1 содержит 300 значений, а в таблице их может быть не больше 256."_qs},
        {1031, u"Die Datei „"_qs + fileName + u"“ kann nicht als Tabelle geöffnet werden: Zeile 1 enthält 300 Werte; eine Tabelle enthält höchstens 256."_qs},
    };
    Localization().SetDefaultLanguage(1033);
    for (const auto& c : cases) {
        Localization().SetLanguage(c.Language);
        // Opened anew for each language, so the load starts at the first byte and not where the
        // refused one stopped.
        TFileStream stream(fileName, TFileMode::OpenRead);
        try {
            m_records.LoadFromText(stream, QChar(), 0);
            ADD_FAILURE() << "no error";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // The languages are set on a shared object that outlasts this test, and other tests compare
    // English messages, so the Russian or German choice must not stay in force.
    Localization().SetLanguage(0);
    Localization().SetDefaultLanguage(0);
}

// Code 0 means that the lines split alike, and an empty text counts as such. Code 1 means that
// they split unevenly or not at all, with the records still stored: "a;b" above "c" gives width 2
// and two records. Code 2 means that a value exceeded the limit, and the list is then empty.
// Detection needs this difference to tell a good attempt from one worth comparing with other
// separators.
TEST_F(DataFileTest, ParseTextGivesTheResultCodes)
{
    const struct {
        QString Text;
        QChar Separator;
        int Result;
        int FieldCount;
        int Records;
    } cases[] = {
        {"a;b\r\nc;d", u';', 0, 2, 2},
        {"a;b\r\nc;d", u',', 1, 1, 2},
        {"a;b\r\nc", u';', 1, 2, 2},
        {"a\r\nb", u';', 1, 1, 2},
        {"", u';', 0, 0, 0},
        {"a;b\r\n" + QString(kMaxValueLength + 1, u'x'), u';', 2, 0, 0},
    };
    for (const auto& c : cases) {
        int fieldCount = -1;
        // ParseText is told how many lines to expect, so the count has to come from the same text.
        // With 0 it reads nothing, as a later test shows.
        const int lines = int(CountTextLines(c.Text.constData(), c.Text.size()));
        EXPECT_EQ(m_records.ParseText(c.Text.constData(), c.Text.size(), lines, c.Separator, fieldCount), c.Result);
        // With code 2 the field count isn't checked, so a caller shouldn't build on it after a
        // refusal.
        if (c.Result != 2) {
            EXPECT_EQ(fieldCount, c.FieldCount);
        }
        EXPECT_EQ(m_records.Count(), c.Records);
    }
}

// Position and remaining length are passed by reference and move past the line just read, but not
// past its line end. Here the quoted CR LF belongs to the second value, and reading stops at the
// CR before "d", which leaves CR, LF and "d": 3 characters. The caller has to step over the line
// end before it reads the next record.
TEST_F(DataFileTest, CreateFromTextReadsOneLine)
{
    const QString text = QStringLiteral("a;\"b\r\nc\"\r\nd");
    const QChar* position = text.constData();
    qsizetype remaining = text.size();
    int valueCount = 0;
    const std::unique_ptr<TRecord> record = TRecord::CreateFromText(position, remaining, u';', valueCount);
    EXPECT_EQ(record->Values().ToStringList(), (QStringList{"a", "b\r\nc"}));
    EXPECT_EQ(valueCount, 2);
    EXPECT_EQ(*position, u'\r');
    EXPECT_EQ(remaining, 3);
}

// The expected line count decides, not the text: "a;b" holds a record, yet with 0 lines the call
// returns 0 and adds none.
TEST_F(DataFileTest, ParseTextWithoutExpectedLinesReadsNothing)
{
    const QString text = QStringLiteral("a;b");
    int fieldCount = -1;
    EXPECT_EQ(m_records.ParseText(text.constData(), text.size(), 0, u';', fieldCount), 0);
    EXPECT_EQ(m_records.Count(), 0);
}

// ---- Writing the data file ----

TEST_F(DataFileTest, SavedFileIsUtf8WithByteOrderMarkAndCrLfAfterEveryLine)
{
    // An empty list still gets the mark, so the file is 3 bytes long and not empty.
    EXPECT_EQ(Saved(), QByteArray("\xEF\xBB\xBF"));
    AddRecord({"a", "x\"y", " b"});
    AddRecord({"", "ü;€"});
    EXPECT_EQ(Saved(), QByteArray("\xEF\xBB\xBF" "a;\"x\"\"y\";\" b\"\r\n;\"\xC3\xBC;\xE2\x82\xAC\"\r\n"));
    // Another separator is quoted too, so that the file never splits by it.
    EXPECT_EQ(Saved(u'\t'), QByteArray("\xEF\xBB\xBF" "a\t\"x\"\"y\"\t\" b\"\r\n\t\"\xC3\xBC;\xE2\x82\xAC\"\r\n"));
    // Index 3 selects the bar. With all fields quoted even the empty value is written, as two
    // quotes, while the second record still has just its own two values: saving doesn't pad it to
    // the width of the first.
    Options().Main().SeparatorIndex().SetValue(3);
    Options().Other().QuoteAllFields().SetValue(true);
    EXPECT_EQ(Saved(), QByteArray("\xEF\xBB\xBF\"a\"|\"x\"\"y\"|\" b\"\r\n\"\"|\"\xC3\xBC;\xE2\x82\xAC\"\r\n"));
}

TEST_F(DataFileTest, SaveToStringsBuildsTheSameLines)
{
    AddRecord({"a", "b c"});
    AddRecord({"d;e"});
    // The line already in the list has to survive, which shows that SaveToStrings appends and
    // doesn't clear its target.
    QStringList lines{"kept"};
    m_records.SaveToStrings(lines, QChar(), true);
    EXPECT_EQ(lines, (QStringList{"kept", "a;b c", "\"d;e\""}));
}

// The bytes the writer has always written: each line of SaveToStrings in UTF-8, CR LF after it.
QByteArray LinesAsDataText(const QStringList& lines)
{
    QByteArray bytes("\xEF\xBB\xBF");
    // Stateless makes each line encode on its own. Some values are a lone high surrogate, and an
    // encoder with state would hold one at the end of a line back to join it with the next line,
    // so the expected bytes would differ from the writer's.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    for (const QString& line : lines) bytes += QByteArray(encoder.encode(line)) + "\r\n";
    return bytes;
}

TEST_F(DataFileTest, LinesBuiltOnThreadsAreTheLinesOfOneThread)
{
    // Values of every kind the writer tells apart, stored one byte a character or in UTF-16.
    const QStringList values = {
        "", "plain", " lead", "trail ", " ", "x\"y", "\"", "a;b", "a,b", "tab\there", "bar|x", "line\r\nbreak",
        "cr\ronly", "lf\nonly", "M\u00fcller", "caf\u00e9;", "\u00a7 \u00ff", "\u00fc\u20ac", "\u0416\"\u0416",
        "sixteen letters.", "seventeen letters", " a lead blank and more than thirty", "caf\u00e9 and more than sixteen",
        QString::fromUtf16(u"\U0001F600"), QString(QChar(0xD800)), QString(QChar(0xDC00)) + u'x', QString(QChar(0)),
        QString(kMaxValueLength, u'x'), QString(kMaxValueLength / 2, u'\u00e9'), QString(kMaxValueLength, u'\u0416'),
    };
    // The fixed seed gives the same records on each run, so a difference between thread counts can
    // be reproduced.
    std::mt19937 random(7);
    const auto pick = [&](size_t n) { return size_t(random() % n); };
    // Each value alone first, then records of up to six short values.
    for (const QString& value : values) AddRecord({value});
    // The last three values are as long as the limit allows or about half of it. They appear once
    // each as records of their own and are kept out of the random mix, which would otherwise grow
    // by many megabytes.
    const qsizetype shortValues = values.size() - 3;
    // Together with the single-value records this goes past two blocks and ends within one, so the
    // joins between blocks and a partly filled last block are both covered. A count of 0 from
    // pick(7) gives a record without values, which must still produce a line.
    for (int r = 0; r < 2 * kRecordsPerBlock + 17; ++r) {
        QStringList record;
        for (size_t count = pick(7); count > 0; --count) record << values[pick(size_t(shortValues))];
        AddRecord(record);
    }
    // Every option's separator, and separators of a file name or beyond ASCII.
    const struct {
        // Counts only where the separator beside it is null. In the last three entries the
        // explicit character wins, one of them in ASCII, one in Latin-1 and one beyond it.
        int Option;
        QChar Separator;
    } separators[] = {{0, QChar()}, {1, QChar()}, {2, QChar()}, {3, QChar()}, {0, u'|'}, {0, QChar(0xA7)}, {0, QChar(0x416)}};
    for (const bool quoteAll : {false, true}) {
        Options().Other().QuoteAllFields().SetValue(quoteAll);
        for (const auto& [option, separator] : separators) {
            Options().Main().SeparatorIndex().SetValue(option);
            QStringList lines;
            m_records.SaveToStrings(lines, separator, false);
            const QByteArray expected = LinesAsDataText(lines);
            for (const int threads : {1, 4}) {
                TMemoryStream stream;
                // One thread and four are held against the same bytes built from SaveToStrings, so
                // the result may not depend on the order in which blocks are finished. An ASSERT
                // is used because each of the 28 comparisons covers a large text and one
                // difference would likely repeat.
                WriteDataText(m_records, stream, separator, false, threads);
                ASSERT_EQ(stream.Data(), expected) << quoteAll << option << " " << int(separator.unicode()) << " " << threads;
            }
        }
    }
}

// Blocks may be built in any order but are written in order, and the error of the earliest one
// wins. The overlong value at index kRecordsPerBlock + 1 is reported as record kRecordsPerBlock +
// 2, since messages count from 1, although index 2 * kRecordsPerBlock + 5 is overlong too.
TEST_F(DataFileTest, LinesOnThreadsStopAtTheFirstValueTooLong)
{
    m_columns.EnsureRealColumns(2);
    for (int r = 0; r < 3 * kRecordsPerBlock; ++r) AddRecord({"a", "b"});
    // The later record's block may well be built first.
    for (const int r : {2 * kRecordsPerBlock + 5, kRecordsPerBlock + 1})
        m_records[r]->SetField(*m_columns[1], QString(kMaxValueLength + 1, u'x'));
    TMemoryStream stream;
    try {
        WriteDataText(m_records, stream, QChar(), false, 4);
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Record %1 ").arg(kRecordsPerBlock + 2))) << e.what();
    }
    // What was written is the 3-byte mark and the first block, whose lines "a;b" with CR LF take 5
    // bytes each. The block with the long value adds nothing, not even its valid first record.
    EXPECT_EQ(stream.GetSize(), 3 + 5 * kRecordsPerBlock);
}

// Each option is used both to write and as the first attempt when reading, with no separator
// forced. The values contain all kinds of separators, quotes and line breaks, so detection has to
// rely on the quoting. Both records have 5 values, so padding can't hide a difference.
TEST_F(DataFileTest, SavedValuesReadBackUnchanged)
{
    const QList<QStringList> records = {
        {"plain", "", " lead", "trail ", "x\"y"},
        {"a;b", "line\r\nbreak", "\"", "ü€\U0001F600", "tab\there"},
    };
    for (const QStringList& values : records) AddRecord(values);
    for (int option = 0; option < 4; ++option) {
        Options().Main().SeparatorIndex().SetValue(option);
        const QByteArray bytes = Saved();
        TRecords loaded(m_columns);
        TMemoryStream stream(bytes);
        EXPECT_EQ(loaded.LoadFromText(stream, QChar(), 0), 5);
        ASSERT_EQ(loaded.Count(), 2);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(loaded[i]->Values().ToStringList(), records[i]) << option;
    }
}

// SaveToStream checks all records before it writes, so not even the byte-order mark reaches the
// stream. WriteDataText called directly, as in the thread test above, discovers the long value
// while writing and leaves the blocks before it behind.
TEST_F(DataFileTest, ValueTooLongForTheReaderStopsTheSaveBeforeAnyByte)
{
    m_columns.EnsureRealColumns(2);
    m_columns[1]->SetCaption("Notes");
    AddRecord({"a", "b"});
    AddRecord({"c", QString(kMaxValueLength + 1, u'x')});
    TMemoryStream stream;
    try {
        m_records.SaveToStream(stream, QChar(), false);
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Record 2"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"Notes\""))) << e.what();
    }
    EXPECT_EQ(stream.GetSize(), 0);

    // Values that are long only together are saved.
    m_records.FreeRecords();
    // The limit applies to one value and not to the record. With a limit of 65535 the first value
    // has 32768 characters and the second 32768 + 32767 = 65535, exactly the most allowed, so the
    // record's 98303 characters are accepted.
    const QString half(kMaxValueLength / 2 + 1, u'y');
    AddRecord({half, half + half.first(kMaxValueLength - half.size())});
    m_records.SaveToStream(stream, QChar(), false);
    EXPECT_GT(stream.GetSize(), kMaxValueLength);
}

TEST_F(DataFileTest, WriteDataFileTouchesNothingWhenAValueIsTooLong)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("t.csv"));
    QFile old(fileName);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    AddRecord({QString(kMaxValueLength + 1, u'x')});
    // The throw has to come before anything is created or replaced: afterwards the folder holds
    // just the old file with its old content, and no temporary file beside it.
    EXPECT_THROW(WriteDataFile(m_records, fileName, false), EStreamError);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"t.csv"});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

// A save of a large table whose threads cannot all start writes with those that could, down
// to the calling thread alone, the same bytes, and leaves the file alone in its folder.
TEST_F(DataFileTest, WriteDataFileWithTheThreadsThatCouldStart)
{
    m_columns.EnsureRealColumns(2);
    // The semicolon inside the second value forces quotes and the accented letter takes two bytes
    // in UTF-8, so the lines exercise more than plain copying. The count lies just above
    // kParallelRecords.
    for (int r = 0; r < kParallelRecords + 5; ++r) AddRecord({QString::number(r), QStringLiteral("caf\u00e9;%1").arg(r % 7)});
    TMemoryStream alone;
    WriteDataText(m_records, alone, QChar(), false, 1);
    // With 0 no extra thread starts and the calling thread writes everything. The result is
    // compared with the text built on one thread, so the bytes may not depend on how many threads
    // were granted.
    for (const int allowed : {0, 1, 2}) {
        SCOPED_TRACE(allowed);
        QTemporaryDir folder;
        const QString fileName = folder.filePath(QStringLiteral("t.csv"));
        {
            // The inner scope lifts the limit again before the checks. The stream returned by
            // WriteDataFile is a temporary that ends with the statement, so the folder is listed
            // once it has been released.
            const TThreadStartLimit limit(allowed);
            WriteDataFile(m_records, fileName, false)->Commit();
        }
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.csv"});
        EXPECT_EQ(ReadBytes(fileName), alone.Data());
    }
}

TEST_F(DataFileTest, WriteDataFileUsesTheSeparatorOfTheNameAndWaitsForCommit)
{
    QTemporaryDir folder;
    AddRecord({"a", "b"});
    const struct {
        const char* Name;
        QByteArray Content;
    } cases[] = {
        {"t.csv", "\xEF\xBB\xBF" "a;b\r\n"},
        {"t.TSV", "\xEF\xBB\xBF" "a\tb\r\n"},
        {"t.psv", "\xEF\xBB\xBF" "a|b\r\n"},
    };
    for (const auto& c : cases) {
        const QString fileName = folder.filePath(QString::fromLatin1(c.Name));
        // Until Commit the data isn't visible under the final name, so a caller that drops the
        // stream without it leaves no new file there. The stream object is still alive when the
        // file is read below, so Commit itself has to put the complete content in place.
        std::unique_ptr<TSafeFileStream> stream = WriteDataFile(m_records, fileName, true);
        EXPECT_FALSE(QFile::exists(fileName));
        stream->Commit();
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.Content) << c.Name;
    }
}

// The last extension decides, in any case of letters: "a.tsv.csv" counts as csv, and a dot in a
// folder's name is ignored. A null character means that the name says nothing, which leaves the
// choice to the option when saving.
TEST(DataFileNames, SeparatorForFile)
{
    const struct {
        const char* Name;
        QChar Separator;
    } cases[] = {
        {"a.tsv", u'\t'}, {"a.TAB", u'\t'}, {"dir.x/a.Psv", u'|'}, {"a.csv", QChar()},
        {"a.txt", QChar()}, {"a", QChar()},  {"a.tsv.csv", QChar()}, {".tsv", u'\t'},
    };
    for (const auto& c : cases) EXPECT_EQ(SeparatorForFile(QString::fromLatin1(c.Name)), c.Separator) << c.Name;
}

// ---- The binary record stream ----

// Bytes of a binary record stream, little-endian.
class TBinary {
public:
    TBinary& Word(quint16 value) { return Append(value); }
    TBinary& Int(qint32 value) { return Append(value); }
    TBinary& Bytes(const QByteArray& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    // The length prefix counts UTF-16 units and not characters or bytes. The text "ü€" followed by
    // U+1F600 has length 4, because the last character is a surrogate pair, and then takes 8
    // bytes.
    TBinary& Utf16(const QString& text)
    {
        Int(qint32(text.size()));
        for (const QChar c : text) Word(c.unicode());
        return *this;
    }
    // The bytes go in as they are, without conversion, so a case can supply the same letter as
    // UTF-8 or as one byte of a code page. The length is the byte count, in 16 bits here and in 32
    // bits in Ansi32.
    TBinary& Ansi16(const QByteArray& bytes) { return Word(quint16(bytes.size())).Bytes(bytes); }
    TBinary& Ansi32(const QByteArray& bytes) { return Int(qint32(bytes.size())).Bytes(bytes); }
    const QByteArray& Data() const { return m_bytes; }

private:
    // The width written follows from the argument's type, so Word adds 2 bytes and Int adds 4, in
    // little-endian order on any host: Word(102) gives 66 00.
    template <typename T>
    TBinary& Append(T value)
    {
        uchar bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        m_bytes.append(reinterpret_cast<const char*>(bytes), sizeof(T));
        return *this;
    }

    QByteArray m_bytes;
};

// Ten bytes in all: the version in 2, then the column and record counts in 4 each. Nothing checks
// the values, so cases can announce counts that the bytes after the header don't fulfil.
TBinary Header(quint16 version, qint32 columns, qint32 records)
{
    TBinary binary;
    binary.Word(version).Int(columns).Int(records);
    return binary;
}

TEST_F(DataFileTest, BinaryStreamRoundTrip)
{
    m_columns.EnsureRealColumns(3);
    // This fourth column isn't part of the stream: the header still says 3 columns, and the fourth
    // value of the last record is dropped. The short record is filled up with two zero lengths, so
    // each record has exactly as many values as the header announces.
    m_columns.AddNew(true);
    AddRecord({"a", "", "ü€\U0001F600"});
    AddRecord({"short"});
    AddRecord({"1", "2", "3", "beyond the columns"});
    TMemoryStream stream;
    m_records.SaveToBinary(stream);
    const QByteArray expected = Header(102, 3, 3)
                                    .Utf16("a").Int(0).Utf16(u"ü€\U0001F600"_qs)
                                    .Utf16("short").Int(0).Int(0)
                                    .Utf16("1").Utf16("2").Utf16("3")
                                    .Data();
    EXPECT_EQ(stream.Data(), expected);

    TRecords loaded(m_columns);
    // Saving leaves the position behind the last byte, so without this the load would find no
    // header.
    stream.SetPosition(0);
    EXPECT_EQ(loaded.LoadFromBinary(stream), 3);
    QStringList lines;
    for (const TRecord* record : loaded) lines << record->Values().ToStringList().join(u'|');
    EXPECT_EQ(lines, (QStringList{u"a||ü€\U0001F600"_qs, "short||", "1|2|3"}));
}

// ColumnCount can double as the mark for a refusal because a stream of 0 columns is itself
// refused, so no successful load returns 0.
struct TBinaryCase {
    const char* Name;
    QByteArray Bytes;
    QStringList Records; // appended after the record "kept" already in the list
    int ColumnCount;     // 0: the stream is refused
};

class LoadFromBinaryTest : public DataFileTest, public testing::WithParamInterface<TBinaryCase> {};

TEST_P(LoadFromBinaryTest, ReadsOrRefusesWithoutTouchingTheList)
{
    const TBinaryCase& c = GetParam();
    // This record shows two rules at once: a successful binary load appends to the list, unlike a
    // text load, and a refused one removes or adds nothing, even if it fails after reading some
    // records.
    AddRecord({"kept"});
    TMemoryStream stream(c.Bytes);
    if (c.ColumnCount == 0) {
        try {
            m_records.LoadFromBinary(stream);
            FAIL() << "no error";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Stream read error"));
        }
    } else {
        EXPECT_EQ(m_records.LoadFromBinary(stream), c.ColumnCount);
    }
    EXPECT_EQ(Lines(), QStringList{"kept"} + c.Records);
}

// In version 100 a record is one byte string in which 01 ends a value, and the last value may lack
// it: "a 01 b 01" and "a 01 b" both give two values, and "01 01 x" gives two empty ones and "x".
// So 256 bytes of 01 are 256 empty values and just fit, while one more character makes 257 and is
// refused. In version 102 a negative length reads as an empty value. RecordCountBeyondTheBytes
// passes the limit on the count but has only 4 bytes left for its records.
INSTANTIATE_TEST_SUITE_P(
    Streams, LoadFromBinaryTest,
    testing::Values(
        TBinaryCase{"Empty", Header(102, 3, 0).Data(), {}, 3},
        TBinaryCase{"Version102", Header(102, 2, 2).Utf16("a").Utf16("b").Int(-5).Utf16("").Data(), {"a|b", "|"}, 2},
        TBinaryCase{"Version101", Header(101, 2, 1).Int(7).Ansi16("\xC3\xBC").Ansi16("\xFC").Data(), {"ü|ü"}, 2},
        TBinaryCase{"Version100", Header(100, 9, 5).Ansi32("a\1b\1").Ansi32("a\1b").Ansi32("").Ansi32("\1").Ansi32("\1\1x")
                                      .Data(), {"a|b", "a|b", "", "", "||x"}, 9},
        TBinaryCase{"Version100With256Values", Header(100, 1, 1).Ansi32(QByteArray(256, '\1')).Data(),
                    {QString(255, u'|')}, 1},
        TBinaryCase{"VersionTooOld", Header(99, 1, 0).Data(), {}, 0},
        TBinaryCase{"VersionTooNew", Header(200, 1, 0).Data(), {}, 0},
        TBinaryCase{"NoColumns", Header(102, 0, 0).Data(), {}, 0},
        TBinaryCase{"TooManyColumns", Header(102, 257, 0).Data(), {}, 0},
        TBinaryCase{"NegativeRecordCount", Header(102, 1, -1).Data(), {}, 0},
        TBinaryCase{"RecordCountAboveLimit", Header(102, 1, 0x20000000).Data(), {}, 0},
        TBinaryCase{"RecordCountBeyondTheBytes", Header(102, 1, 0x1FFFFFFF).Int(0).Data(), {}, 0},
        TBinaryCase{"TruncatedHeader", QByteArray("\x66\0\1\0", 4), {}, 0},
        TBinaryCase{"TruncatedRecord", Header(102, 2, 2).Utf16("a").Utf16("b").Utf16("c").Data(), {}, 0},
        TBinaryCase{"LengthBeyondTheBytes", Header(102, 1, 1).Int(0x7FFFFFFF).Data(), {}, 0},
        TBinaryCase{"Version101NegativeWord", Header(101, 1, 1).Int(-1).Ansi16("a").Data(), {}, 0},
        TBinaryCase{"Version100ByteCountAboveLimit", Header(100, 1, 1).Int(0x1000101).Data(), {}, 0},
        TBinaryCase{"Version100NegativeByteCount", Header(100, 1, 1).Int(-1).Data(), {}, 0},
        TBinaryCase{"Version100With257Values", Header(100, 1, 1).Ansi32(QByteArray(256, '\1') + "x").Data(), {}, 0}),
    [](const testing::TestParamInfo<TBinaryCase>& info) { return info.param.Name; });

TEST_F(DataFileTest, NewerBinaryVersionRaisesItsOwnMessage)
{
    // These lie between 102, the version that SaveToBinary writes, and 200, which is refused with
    // the plain read error like 99. Only this range is told apart as a newer version.
    for (const quint16 version : {103, 150, 199}) {
        TMemoryStream stream(Header(version, 3, 1).Utf16("a").Data());
        try {
            m_records.LoadFromBinary(stream);
            FAIL() << "no error";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), LoadMessage(3232));
            // Guards the comparison above it: if the message text could not be loaded, both sides
            // might be empty and still be equal.
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
    // A header cut short is a plain format error, whatever the version.
    TMemoryStream cut(TBinary().Word(150).Int(3).Data());
    EXPECT_THROW(m_records.LoadFromBinary(cut), EStreamError);
    EXPECT_EQ(m_records.Count(), 0);
}

} // namespace
