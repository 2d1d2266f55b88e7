// Reading and writing a table's records: the data file with the separator detection, the
// check before saving, and the binary record stream.

#include "unDataFile.h"

#include "baException.h"
#include "baSafeFile.h"
#include "baStream.h"
#include "cuLocalization.h"
#include "testsupport.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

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

    void AddRecord(const QStringList& values) { m_records.Add(std::make_unique<TRecord>(TFieldValues(values))); }

    int Load(const QByteArray& bytes, QChar separator = QChar(), int minFieldCount = 0)
    {
        TMemoryStream stream(bytes);
        return m_records.LoadFromText(stream, separator, minFieldCount);
    }

    QByteArray Saved(QChar separator = QChar())
    {
        TMemoryStream stream;
        m_records.SaveToStream(stream, separator, false);
        return stream.Data();
    }

    TColumns m_columns;
    TRecords m_records{m_columns};
};

// ---- Reading the data file ----

struct TLoadCase {
    const char* Name;
    QByteArray Bytes;
    int OptionIndex;
    QChar Forced;
    int MinFieldCount;
    QStringList Records;
    int FieldCount;
};

class LoadFromTextTest : public DataFileTest, public testing::WithParamInterface<TLoadCase> {};

TEST_P(LoadFromTextTest, ReadsRecordsAndPadsThem)
{
    const TLoadCase& c = GetParam();
    Options().Main().SeparatorIndex().SetValue(c.OptionIndex);
    EXPECT_EQ(Load(c.Bytes, c.Forced, c.MinFieldCount), c.FieldCount);
    EXPECT_EQ(Lines(), c.Records);
}

QByteArray LineOf(int values, char separator)
{
    QByteArray line;
    for (int i = 0; i < values; ++i) line += (i ? QByteArray(1, separator) : QByteArray()) + QByteArray::number(i);
    return line;
}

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
        TLoadCase{"ForcedSeparatorOutsideAscii", "a\xC2\xA7" "b\r\nc;d", 0, u'§', 0, {"a|b", "c;d|"}, 2},
        TLoadCase{"256ValuesRead", LineOf(256, ';') + "\r\n" + LineOf(256, ';'), 0, {}, 0,
                  {QString::fromLatin1(LineOf(256, '|')), QString::fromLatin1(LineOf(256, '|'))}, 256},
        // The semicolon attempt fails; the comma attempt reads one value per line and is taken.
        TLoadCase{"257ValuesFallBackToOneColumn", LineOf(257, ';'), 0, {}, 0, {QString::fromLatin1(LineOf(257, ';'))},
                  1}),
    [](const testing::TestParamInfo<TLoadCase>& info) { return info.param.Name; });

TEST_F(DataFileTest, UnreadableFileRaisesAndLeavesNoRecords)
{
    const QByteArray tooLong = QByteArray(kMaxValueLength + 1, 'x');
    for (const QChar forced : {QChar(), QChar(u'\t')}) {
        try {
            Load("a;b\r\n" + tooLong, forced);
            FAIL() << "no error";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Stream read error"));
        }
        EXPECT_EQ(m_records.Count(), 0);
    }
}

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
        const int lines = int(CountTextLines(c.Text.constData(), c.Text.size()));
        EXPECT_EQ(m_records.ParseText(c.Text.constData(), c.Text.size(), lines, c.Separator, fieldCount), c.Result);
        if (c.Result != 2) {
            EXPECT_EQ(fieldCount, c.FieldCount);
        }
        EXPECT_EQ(m_records.Count(), c.Records);
    }
}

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
    EXPECT_EQ(Saved(), QByteArray("\xEF\xBB\xBF"));
    AddRecord({"a", "x\"y", " b"});
    AddRecord({"", "ü;€"});
    EXPECT_EQ(Saved(), QByteArray("\xEF\xBB\xBF" "a;\"x\"\"y\";\" b\"\r\n;\"\xC3\xBC;\xE2\x82\xAC\"\r\n"));
    EXPECT_EQ(Saved(u'\t'), QByteArray("\xEF\xBB\xBF" "a\t\"x\"\"y\"\t\" b\"\r\n\t\xC3\xBC;\xE2\x82\xAC\r\n"));
    Options().Main().SeparatorIndex().SetValue(3);
    Options().Other().QuoteAllFields().SetValue(true);
    EXPECT_EQ(Saved(), QByteArray("\xEF\xBB\xBF\"a\"|\"x\"\"y\"|\" b\"\r\n\"\"|\"\xC3\xBC;\xE2\x82\xAC\"\r\n"));
}

TEST_F(DataFileTest, SaveToStringsBuildsTheSameLines)
{
    AddRecord({"a", "b c"});
    AddRecord({"d;e"});
    QStringList lines{"kept"};
    m_records.SaveToStrings(lines, QChar(), true);
    EXPECT_EQ(lines, (QStringList{"kept", "a;b c", "\"d;e\""}));
}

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
    EXPECT_THROW(WriteDataFile(m_records, fileName, false), EStreamError);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"t.csv"});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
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
        std::unique_ptr<TSafeFileStream> stream = WriteDataFile(m_records, fileName, true);
        EXPECT_FALSE(QFile::exists(fileName));
        stream->Commit();
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.Content) << c.Name;
    }
}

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
    TBinary& Utf16(const QString& text)
    {
        Int(qint32(text.size()));
        for (const QChar c : text) Word(c.unicode());
        return *this;
    }
    TBinary& Ansi16(const QByteArray& bytes) { return Word(quint16(bytes.size())).Bytes(bytes); }
    TBinary& Ansi32(const QByteArray& bytes) { return Int(qint32(bytes.size())).Bytes(bytes); }
    const QByteArray& Data() const { return m_bytes; }

private:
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

TBinary Header(quint16 version, qint32 columns, qint32 records)
{
    TBinary binary;
    binary.Word(version).Int(columns).Int(records);
    return binary;
}

TEST_F(DataFileTest, BinaryStreamRoundTrip)
{
    m_columns.EnsureRealColumns(3);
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
    stream.SetPosition(0);
    EXPECT_EQ(loaded.LoadFromBinary(stream), 3);
    QStringList lines;
    for (const TRecord* record : loaded) lines << record->Values().ToStringList().join(u'|');
    EXPECT_EQ(lines, (QStringList{u"a||ü€\U0001F600"_qs, "short||", "1|2|3"}));
}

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
    for (const quint16 version : {103, 150, 199}) {
        TMemoryStream stream(Header(version, 3, 1).Utf16("a").Data());
        try {
            m_records.LoadFromBinary(stream);
            FAIL() << "no error";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), LoadMessage(3232));
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
    // A header cut short is a plain format error, whatever the version.
    TMemoryStream cut(TBinary().Word(150).Int(3).Data());
    EXPECT_THROW(m_records.LoadFromBinary(cut), EStreamError);
    EXPECT_EQ(m_records.Count(), 0);
}

} // namespace
