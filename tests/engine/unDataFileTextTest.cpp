// The delimited text of the data file without records: splitting lines, the limits, the
// counting pass of the separator detection, quoting on writing, decoding and encoding.

#include "unDelimitedText.h"

#include "baCodePage.h"
#include "baException.h"
#include "baStream.h"
#include "unRecord.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <climits>
#include <random>

namespace {

QStringList ToList(const TFieldValues& values)
{
    return values.ToStringList();
}

struct TLineCase {
    const char* Name;
    QString Text;
    QChar Separator;
    QStringList Values;
    qsizetype Consumed; // characters up to the one that ended the line
};

class ReadDelimitedFieldsTest : public testing::TestWithParam<TLineCase> {};

TEST_P(ReadDelimitedFieldsTest, SplitsOneLine)
{
    const TLineCase& c = GetParam();
    const QChar* position = c.Text.constData();
    qsizetype remaining = c.Text.size();
    TFieldValuesBuilder builder;
    ReadDelimitedFields(position, remaining, c.Separator, builder);
    EXPECT_EQ(ToList(builder.Build()), c.Values);
    EXPECT_EQ(position - c.Text.constData(), c.Consumed);
    EXPECT_EQ(remaining, c.Text.size() - c.Consumed);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadDelimitedFieldsTest,
    testing::Values(
        TLineCase{"Plain", "a;b;c", u';', {"a", "b", "c"}, 5},
        TLineCase{"Empty", "", u';', {""}, 0},
        TLineCase{"EmptyLineBeforeNext", "\r\nx", u';', {""}, 0},
        TLineCase{"StopsAtCR", "a;b\r\nc", u';', {"a", "b"}, 3},
        TLineCase{"StopsAtLF", "a\nb", u';', {"a"}, 1},
        TLineCase{"TrailingSeparator", "a;", u';', {"a", ""}, 2},
        TLineCase{"OnlySeparators", ";;", u';', {"", "", ""}, 2},
        TLineCase{"OtherSeparatorIsText", "a,b;c", u';', {"a,b", "c"}, 5},
        TLineCase{"QuotedSeparator", "\"a;b\";c", u';', {"a;b", "c"}, 7},
        TLineCase{"DoubledQuote", "\"x\"\"y\"", u';', {"x\"y"}, 6},
        TLineCase{"EmptyQuoted", "\"\";\"\"\"\"", u';', {"", "\""}, 7},
        // A quote opens quoting only at the start of a value; elsewhere it is a character.
        TLineCase{"QuoteInMiddleIsACharacter", "a\"b;c\"d;e", u';', {"a\"b", "c\"d", "e"}, 9},
        TLineCase{"DoubledQuoteInMiddleIsTwoCharacters", "a\"\"b", u';', {"a\"\"b"}, 4},
        TLineCase{"Inches", "Monitor,27\",199", u',', {"Monitor", "27\"", "199"}, 15},
        TLineCase{"InchesBeforeALineEnd", "27\",x\r\ny", u',', {"27\"", "x"}, 5},
        TLineCase{"CharactersAfterTheClosingQuote", "\"a\"b;c", u';', {"ab", "c"}, 6},
        TLineCase{"QuoteAfterTheClosingOneIsACharacter", "\"a\"b\"c;d", u';', {"ab\"c", "d"}, 8},
        TLineCase{"ThreeQuotesOpenWithAQuote", "\"\"\"a\";b", u';', {"\"a", "b"}, 7},
        // Any of the four separators starts a value for the quotes: the detection judges all.
        TLineCase{"QuoteAfterAnotherSeparatorOpens", "a;\"b,c\",d", u',', {"a;b,c", "d"}, 9},
        TLineCase{"QuotedLineBreak", "\"a\r\nb\";c\r\nd", u';', {"a\r\nb", "c"}, 8},
        TLineCase{"UnclosedQuoteTakesTheRest", "\"a;b\r\nc", u';', {"a;b\r\nc"}, 7},
        TLineCase{"Tab", "a\tb c", u'\t', {"a", "b c"}, 5},
        TLineCase{"Bar", "a|\"|\"", u'|', {"a", "|"}, 5}),
    [](const testing::TestParamInfo<TLineCase>& info) { return info.param.Name; });

// A line of the given number of values, or one value of the given length.
QString LineOfValues(int count)
{
    QStringList values;
    for (int i = 0; i < count; ++i) values << QStringLiteral("v");
    return values.join(u';');
}

bool Reads(const QString& text)
{
    const QChar* position = text.constData();
    qsizetype remaining = text.size();
    TFieldValuesBuilder builder;
    try {
        ReadDelimitedFields(position, remaining, u';', builder);
        return true;
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Stream read error"));
        return false;
    }
}

TEST(DataFileLimits, ValuesPerLineAndValueLength)
{
    const QString longest(kMaxValueLength, u'x');
    struct {
        const char* Name;
        QString Text;
        bool Reads;
    } cases[] = {
        {"256 values", LineOfValues(256), true},
        {"257 values", LineOfValues(257), false},
        {"256 values, the last empty", LineOfValues(255) + u';', true},
        {"257 values, the last empty", LineOfValues(256) + u';', false},
        {"longest value", longest, true},
        {"longest value quoted", u'"' + longest + u'"', true},
        {"longest value of doubled quotes", u'"' + QString(2 * kMaxValueLength, u'"') + u'"', true},
        {"one character more", longest + u'x', false},
        {"one doubled quote more", u'"' + longest + QStringLiteral("\"\""), false},
        {"longest values side by side", longest + u';' + longest, true},
        {"separators inside quotes count", u'"' + QString(kMaxValueLength, u';') + u';' + u'"', false},
    };
    for (const auto& c : cases) EXPECT_EQ(Reads(c.Text), c.Reads) << c.Name;
}

TEST(DataFileLines, CountTextLinesCountsLinesWithCharacters)
{
    const struct {
        QString Text;
        qsizetype Lines;
    } cases[] = {
        {"", 0},
        {"\r\n\r\n", 0},
        {"a", 1},
        {"a\r\nb\r\n", 2},
        {"a\r\r\nb", 2},
        {"a\n\nb\r", 2},
        {"\"a\r\nb\"", 2}, // quotes are not considered
        {" \r\n", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CountTextLines(c.Text.constData(), c.Text.size()), c.Lines) << c.Text.toStdString();
}

// ---- The counting pass and the byte readers against reading line by line ----

struct TReading {
    TParseOutcome Outcome;
    QList<QStringList> Records; // empty when the reading failed
};

// What reading the whole text line by line with one separator gives.
TReading ReadAll(const QString& text, QChar separator)
{
    const QChar* position = text.constData();
    qsizetype remaining = text.size();
    TFieldValuesBuilder builder;
    TReading reading;
    int min = INT_MAX, max = 0; // min over the lines that are not blank
    try {
        while (remaining > 0) {
            ReadDelimitedFields(position, remaining, separator, builder);
            if (!builder.Blank()) min = std::min(min, builder.ValueCount());
            max = std::max(max, builder.ValueCount());
            reading.Records << builder.Build().ToStringList();
            if (remaining > 0 && *position == u'\r') ++position, --remaining;
            if (remaining > 0 && *position == u'\n') ++position, --remaining;
        }
    } catch (const EStreamError&) {
        return {{prFailed, 0}, {}};
    }
    if (!reading.Records.isEmpty())
        reading.Outcome = {min == max && max > 1 ? prUniform : prUneven, max, min == INT_MAX ? 0 : min};
    return reading;
}

void ExpectSameScan(const TTextScan& scan, const std::array<TReading, 4>& readings, qsizetype lines, const char* form)
{
    EXPECT_EQ(scan.Lines, lines) << form;
    for (size_t k = 0; k < readings.size(); ++k) {
        EXPECT_EQ(scan.Outcomes[k].Result, readings[k].Outcome.Result) << form << " separator " << k;
        EXPECT_EQ(scan.Outcomes[k].FieldCount, readings[k].Outcome.FieldCount) << form << " separator " << k;
        EXPECT_EQ(scan.Outcomes[k].MinCount, readings[k].Outcome.MinCount) << form << " separator " << k;
    }
}

// UTF-8 with every "é" as its one Windows-1252 byte, as an editor on Windows leaves a UTF-8
// file; empty when that changes nothing or happens to form another valid sequence.
QByteArray MixedForm(const QString& text)
{
    QByteArray mixed = text.toUtf8();
    mixed.replace("\xC3\xA9", "\xE9");
    if (IsValidUtf8(mixed.constData(), mixed.size()) || DecodeAnsi(mixed) != text) return QByteArray();
    return mixed;
}

// UTF-16 with its byte-order mark, little- and big-endian; a last odd byte is left over.
QList<std::pair<const char*, QByteArray>> Utf16Forms(const QString& text)
{
    QByteArray little("\xFF\xFE", 2);
    QByteArray big("\xFE\xFF", 2);
    for (const QChar c : text) {
        little += QByteArray(1, char(c.unicode() & 0xFF)) + char(c.unicode() >> 8);
        big += QByteArray(1, char(c.unicode() >> 8)) + char(c.unicode() & 0xFF);
    }
    return {{"utf-16", little}, {"utf-16 big-endian", big}, {"utf-16 and an odd byte", little + 'x'}};
}

// The encodings a data file may come in, with what marks them.
QList<std::pair<const char*, QByteArray>> EncodedForms(const QString& text)
{
    QList<std::pair<const char*, QByteArray>> forms = {{"utf-8", text.toUtf8()}, {"utf-8 with mark", "\xEF\xBB\xBF" + text.toUtf8()}};
    forms += Utf16Forms(text);
    const QByteArray ansi = EncodeWindows1252(text);
    if (DecodeWindows1252(ansi.constData(), ansi.size()) == text && !IsValidUtf8(ansi.constData(), ansi.size()))
        forms.append({"windows-1252", ansi});
    const QByteArray mixed = MixedForm(text);
    if (!mixed.isEmpty()) forms.append({{"utf-8 with stray bytes", mixed}, {"utf-8 mark and stray bytes", "\xEF\xBB\xBF" + mixed}});
    return forms;
}

// Every way of reading the text gives what reading it line by line gives: the counting pass
// over the characters, and the data text over each encoded form (block by block for bytes).
void ExpectAllReadersAgree(const QString& text, const QList<std::pair<const char*, QByteArray>>& forms)
{
    std::array<TReading, 4> readings;
    for (size_t k = 0; k < readings.size(); ++k) readings[k] = ReadAll(text, kDataSeparators[k]);
    const qsizetype lines = CountTextLines(text.constData(), text.size());
    ExpectSameScan(ScanDelimitedText(text.constData(), text.size()), readings, lines, "characters");
    for (const auto& [form, bytes] : forms) {
        TMemoryStream stream(bytes);
        TDataText data(stream);
        data.Read(QChar(), true, nullptr);
        ExpectSameScan(data.Scan(), readings, lines, form);
        for (size_t k = 0; k < readings.size(); ++k) {
            QList<QStringList> records;
            const auto collect = [&](TFieldValuesBuilder& values) { records << values.Build().ToStringList(); };
            if (readings[k].Outcome.Result == prFailed) {
                EXPECT_THROW(data.ReadLines(kDataSeparators[k], collect), EStreamError) << form;
            } else {
                data.ReadLines(kDataSeparators[k], collect);
                EXPECT_EQ(records, readings[k].Records) << form << " separator " << k;
            }
        }
    }
}

TEST(DataFileScan, OutcomesOfEverySeparator)
{
    const QString pairs = u"\U0001F600"_qs.repeated(kMaxValueLength / 2);
    const QString twoBytes(kMaxValueLength - 1, u'é');
    const struct {
        const char* Name;
        QString Text;
        std::array<TParseResult, 4> Results; // ; , TAB |
        std::array<int, 4> FieldCounts;
    } cases[] = {
        {"semicolons", "ab;cd\r\nef;gh\r\n", {prUniform, prUneven, prUneven, prUneven}, {2, 1, 1, 1}},
        {"commas", "a,b,c\nd,e,f", {prUneven, prUniform, prUneven, prUneven}, {1, 3, 1, 1}},
        {"one column", "a\r\nb\r\n", {prUneven, prUneven, prUneven, prUneven}, {1, 1, 1, 1}},
        {"uneven semicolons", "a;b\r\nc;d;e", {prUneven, prUneven, prUneven, prUneven}, {3, 1, 1, 1}},
        {"empty line between", "a|b\r\n\r\nc|d", {prUneven, prUneven, prUneven, prUniform}, {1, 1, 1, 2}},
        {"blank last line", "a,b\r\n1,2\r\n\r\n", {prUneven, prUniform, prUneven, prUneven}, {1, 2, 1, 1}},
        {"an empty quoted value is blank too", "a,b\r\n\"\"\r\n1,2", {prUneven, prUniform, prUneven, prUneven}, {1, 2, 1, 1}},
        {"blank lines only", "\"\"\r\n\r\n\"\"", {prUneven, prUneven, prUneven, prUneven}, {1, 1, 1, 1}},
        {"quoted separators", "\"a;b\",c\r\n\"d;e\",f", {prUneven, prUniform, prUneven, prUneven}, {1, 2, 1, 1}},
        {"257 tabs fail", LineOfValues(10).replace(u';', u'\t') + u'\n' + QString(256, u'\t'),
         {prUneven, prUneven, prFailed, prUneven}, {1, 1, 0, 1}},
        {"long value fails every separator", QString(kMaxValueLength + 1, u'x'), {prFailed, prFailed, prFailed, prFailed},
         {0, 0, 0, 0}},
        {"long value split only by commas", QString(kMaxValueLength, u'x') + u',' + QString(kMaxValueLength, u'y'),
         {prFailed, prUniform, prFailed, prFailed}, {0, 2, 0, 0}},
        // Values of more bytes than characters: the limit counts UTF-16 units.
        {"longest value of two-byte characters", twoBytes + u'é', {prUneven, prUneven, prUneven, prUneven}, {1, 1, 1, 1}},
        {"two-byte characters one too many", twoBytes + u"éé"_qs, {prFailed, prFailed, prFailed, prFailed}, {0, 0, 0, 0}},
        {"longest value of surrogate pairs", pairs + u'x', {prUneven, prUneven, prUneven, prUneven}, {1, 1, 1, 1}},
        {"surrogate pairs one unit too many", pairs + u"xy"_qs, {prFailed, prFailed, prFailed, prFailed}, {0, 0, 0, 0}},
        {"longest value of runs of two-byte characters", u'"' + twoBytes + u"\"\"\""_qs,
         {prUneven, prUneven, prUneven, prUneven}, {1, 1, 1, 1}},
        {"runs of two-byte characters one too many", u'"' + twoBytes + u"\"\"é\""_qs,
         {prFailed, prFailed, prFailed, prFailed}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto outcomes = ScanDelimitedText(c.Text.constData(), c.Text.size()).Outcomes;
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(outcomes[k].Result, c.Results[k]) << c.Name << " separator " << k;
            EXPECT_EQ(outcomes[k].FieldCount, c.FieldCounts[k]) << c.Name << " separator " << k;
        }
        ExpectAllReadersAgree(c.Text, EncodedForms(c.Text));
    }
}

// Random texts over the characters that matter, short and long values mixed, so that every
// path of the counting pass and of the byte readers meets the reader of characters.
TEST(DataFileScan, AgreesWithReadingLineByLine)
{
    std::mt19937 random(20240611);
    const QStringList alphabet = {";", ",", "\t", "|", "\"", "\r", "\n", "a", "b", " ", "é", "€", "\U0001F600"};
    for (int round = 0; round < 600; ++round) {
        QString text;
        const int length = int(random() % 40) + 1;
        for (int i = 0; i < length; ++i) {
            const QString& c = alphabet[int(random() % alphabet.size())];
            // Now and then a run long enough to meet the value limit.
            if (random() % 200 == 0) text += c.repeated(kMaxValueLength / 2 / c.size() + int(random() % 4));
            else text += c;
        }
        ExpectAllReadersAgree(text, EncodedForms(text));
    }
}

// A text of some megabytes read from bytes goes through several blocks: lines, quoted line
// breaks, CR LF pairs and multi-byte characters cut by block boundaries read as a whole.
TEST(DataFileScan, BlocksOfBytesReadAsOneText)
{
    std::mt19937 random(7);
    const QStringList pieces = {"some text", "a value", ";", ",", "\t", "|", "\"x;\r\ny\"", "\"\"", "é", "€€€€",
                                "\U0001F600", "\r\n", "\r", "\n", "\r\r\n"};
    QString text;
    while (text.size() < 900000) text += pieces[int(random() % pieces.size())];
    const QByteArray bytes = text.toUtf8();
    ASSERT_GT(bytes.size(), 1 << 20);
    ExpectAllReadersAgree(text, QList<std::pair<const char*, QByteArray>>{{"utf-8", bytes}} + Utf16Forms(text).mid(0, 1));
}

// The byte readers classify 64 bytes at once, in lanes of 16: every kind of stop, with
// characters of two to four bytes right before and after it, at every place of a chunk and
// of the shorter last chunk.
TEST(DataFileScan, StopsAtEveryPlaceOfAChunk)
{
    const QString patterns[] = {
        u"é;\"x,\r\n\"\"y|\"\t€;\r\n…\r\r\"é\"\"\"b\n\"\"ü"_qs, // Windows-1252 too, with bytes from 0x80 to 0x9F
        u"\U0001F600;ü\"\U0001F600\"\"\r\n\"ä,\n\U0001F600|\r€\t"_qs,
    };
    for (const QString& pattern : patterns)
        for (int offset = 0; offset <= 2 * 64; ++offset) {
            const QString text = QString(offset, u'a') + pattern + QString(offset % 7, u'b');
            SCOPED_TRACE(offset);
            ExpectAllReadersAgree(text, EncodedForms(text));
        }
}

// Lines that the first read block (1 MiB of bytes) cuts inside a quoted value, between CR and
// LF, or inside a UTF-8 sequence, at every byte of them: the next block reads them whole.
TEST(DataFileScan, LinesCutByTheReadBlock)
{
    const qsizetype block = 1 << 20;
    // Long lines fill the block at little cost.
    QString filler;
    while (filler.size() < block - 70000) filler += QString(65000, u'f') + u'\n';
    const QString pieces[] = {u"\"a;\r\nb\"\";c\r\"\n;d\r\n"_qs, u"é;€\U0001F600\r\n\U0001F600"_qs};
    for (const QString& piece : pieces) {
        const qsizetype pieceBytes = piece.toUtf8().size();
        for (qsizetype cut = 0; cut <= pieceBytes; ++cut) {
            // The block ends after the piece's first cut bytes.
            const QString text = filler + QString(block - filler.size() - cut, u'g') + piece + u"z;z"_qs;
            SCOPED_TRACE(cut);
            QList<std::pair<const char*, QByteArray>> forms = {{"utf-8", text.toUtf8()}};
            // The stray byte moves the cut by one: both sides of it are met over the cuts.
            const QByteArray mixed = MixedForm(text);
            if (!mixed.isEmpty()) forms.append({"utf-8 with stray bytes", mixed});
            ExpectAllReadersAgree(text, forms);
        }
    }
}

// The same for UTF-16, read block by block too: the first block (1 MiB of bytes after the
// mark) ends at every unit of a quoted value with a line break, of CR LF pairs and of a
// surrogate pair.
TEST(DataFileScan, Utf16LinesCutByTheReadBlock)
{
    const qsizetype blockUnits = (1 << 20) / 2;
    // Lines well below the value limit, up to some hundred units before the block's end.
    QString filler;
    while (filler.size() + 1001 <= blockUnits - 500) filler += QString(1000, u'f') + u'\n';
    const QString piece = u"\"a;\r\nb\"\r\n\U0001F600\r\n"_qs;
    for (qsizetype cut = 0; cut <= piece.size(); ++cut) {
        const QString text = filler + QString(blockUnits - filler.size() - cut, u'g') + piece + u"z;z"_qs;
        SCOPED_TRACE(cut);
        ExpectAllReadersAgree(text, Utf16Forms(text).mid(0, 1));
    }
}

TEST(DataFileScan, ChoosesTheBestReadingTheOptionsFirstAmongEquals)
{
    // Result, widest line, fewest values, failure, the common count, its lines, the lines that
    // are not blank, those split, the block at the end (values, lines), the common count
    // without decimal commas. Five lines where nothing else is said.
    const TParseOutcome u{prUniform, 2, 2, {}, 2, 5, 5, 5, 2, 5, 2}, n{prUneven, 1, 1, {}, 1, 5, 5, 0, 0, 0, 1};
    const TParseOutcome ragged{prUneven, 3, 2, {}, 2, 3, 5, 5, 0, 0, 2}, some{prUneven, 3, 1, {}, 1, 3, 5, 2, 0, 0, 1};
    const TParseOutcome f{prFailed, 0, 0, {TParseFailure::fkLength, 1, 70000}};
    const TParseOutcome tooMany{prFailed, 0, 0, {TParseFailure::fkValues, 1, 300}};
    // Seven lines, six of three values: a title above a table; four lines of one value in five.
    const TParseOutcome titled{prUneven, 3, 1, {}, 3, 6, 7, 6, 3, 6, 3}, notes{prUneven, 2, 1, {}, 1, 4, 5, 1, 0, 0, 1};
    // Five lines of seven split alike, not the last ones; three of seven split here and there.
    const TParseOutcome mostSplit{prUneven, 3, 1, {}, 3, 5, 7, 5, 0, 0, 3}, fewSplit{prUneven, 3, 1, {}, 1, 4, 7, 3, 0, 0, 1};
    const TParseOutcome ragged3{prUneven, 3, 2, {}, 3, 6, 7, 7, 0, 0, 3};
    const TParseOutcome u3{prUniform, 3, 3, {}, 3, 5, 5, 5, 3, 5, 3}, splitFailure{prFailed, 0, 0, {TParseFailure::fkLength, 2, 65536, true}};
    // Lines of four values with a fifth on one, beside a comma between the digits of every
    // line's price, or beside a comma in every line's text.
    const TParseOutcome stray{prUneven, 5, 4, {}, 4, 29, 30, 30, 4, 29, 4};
    const TParseOutcome decimals{prUniform, 2, 2, {}, 2, 30, 30, 30, 2, 30, 1}, texts{prUniform, 2, 2, {}, 2, 30, 30, 30, 2, 30, 2};
    // Below three lines of one value, a header and two rows of three values, or a header and
    // a row of two.
    const TParseOutcome block3{prUneven, 3, 1, {}, 3, 3, 6, 3, 3, 3, 3}, block2{prUneven, 2, 1, {}, 1, 3, 5, 2, 2, 2, 1};
    // A header and thirty rows of two values, the second a list of three items: the header
    // holds no item separator.
    const TParseOutcome columns{prUniform, 2, 2, {}, 2, 31, 31, 31, 2, 31, 2}, items{prUneven, 3, 1, {}, 3, 30, 31, 30, 3, 30, 3};
    const struct {
        const char* Name;
        std::array<TParseOutcome, 4> Outcomes;
        int Option;
        int Chosen;
        int Known = 0;
    } cases[] = {
        {"most lines split alike beat none split", {n, titled, n, n}, 0, 1},
        {"a few split lines keep the option's", {n, notes, n, n}, 0, 0},
        {"more than half of the lines split beat none split", {n, mostSplit, n, n}, 0, 1},
        {"half of the lines or fewer keep the option's", {n, fewSplit, n, n}, 0, 0},
        {"every line split beats most", {titled, ragged3, n, n}, 0, 1},
        {"the known count beats uniform", {u, u3, n, n}, 0, 1, 3},
        {"a known count of one column prefers nothing", {n, u, n, n}, 0, 1, 1},
        {"an unknown count changes nothing", {u, u, n, n}, 0, 0, 5},
        {"the failure of the separator that split", {f, splitFailure, f, f}, 0, 1},
        {"the option's own reads uniformly", {u, u, n, n}, 1, 1},
        {"the first uniform one", {n, u, n, u}, 0, 1},
        {"uniform after the option's", {n, n, n, u}, 2, 3},
        {"one column keeps the option's", {n, n, n, n}, 1, 1},
        {"lines split here and there keep the option's", {some, n, n, n}, 1, 1},
        {"every separator tried after a failure", {f, n, u, n}, 0, 2},
        {"ragged lines split beat one column", {n, ragged, n, n}, 0, 1},
        {"uniform beats ragged", {n, ragged, f, u}, 0, 3},
        {"a failure refuses one column", {n, tooMany, n, n}, 0, 1},
        {"too many values reported before a long value", {f, tooMany, f, f}, 3, 1},
        {"nothing reads: the option's failure", {f, f, f, f}, 3, 3},
        {"lines split despite a failure", {some, f, n, n}, 0, 0},
        {"an index out of range stands for the first separator", {u, n, n, n}, 7, 0},
        {"more values a line beat a uniform reading", {stray, texts, n, n}, 1, 0},
        {"a decimal comma splits no values", {stray, decimals, n, n}, 1, 0},
        {"more values a line beat the option's", {n, u, n, u3}, 1, 3},
        {"a block at the end beats lines split here and there", {n, some, block2, n}, 1, 2},
        {"the longer block at the end wins", {block2, block3, n, n}, 0, 1},
        {"most lines split alike beat a block at the end", {block3, titled, n, n}, 0, 1},
        {"every line split into words beats more values below a whole line", {items, columns, n, n}, 0, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseDataSeparator(c.Outcomes, c.Option, c.Known), c.Chosen) << c.Name;
}

// ---- Writing ----

TEST(DataFileWriting, QuotesWhatTheReaderWouldSplitOrTrim)
{
    const struct {
        QString Value;
        QChar Separator;
        bool QuoteAll;
        QString Written;
    } cases[] = {
        {"plain", u';', false, "plain"},
        {"", u';', false, ""},
        {"", u';', true, "\"\""},
        {"plain", u';', true, "\"plain\""},
        {"a;b", u';', false, "\"a;b\""},
        {"a;b", u',', false, "a;b"},
        {"x\"y", u';', false, "\"x\"\"y\""},
        {"\"", u';', false, "\"\"\"\""},
        {"a\r\nb", u';', false, "\"a\r\nb\""},
        {"a\nb", u';', false, "\"a\nb\""},
        {" a", u';', false, "\" a\""},
        {"a ", u';', false, "\"a \""},
        {"a b", u';', false, "a b"},
        {"\ta", u';', false, "\ta"}, // only the blank counts as white space
        {"a\tb", u'\t', false, "\"a\tb\""},
        {"a value longer than a word", u';', false, "a value longer than a word"},
        {"a value longer than a word;", u';', false, "\"a value longer than a word;\""},
        {"a value longer\"than a word", u'|', false, "\"a value longer\"\"than a word\""},
    };
    for (const auto& c : cases) {
        QString line;
        AppendDelimitedValue(line, c.Value, c.Separator, c.QuoteAll);
        EXPECT_EQ(line, c.Written) << c.Value.toStdString();
        // Latin-1 storage gives the same text.
        QString latin1Line;
        const QByteArray latin1 = c.Value.toLatin1();
        AppendDelimitedValue(latin1Line, QLatin1StringView(latin1), c.Separator, c.QuoteAll);
        EXPECT_EQ(latin1Line, c.Written);
    }
}

TEST(DataFileWriting, WrittenValuesReadBack)
{
    const QStringList values = {"", " lead", "trail ", "x\"y", "a;b", "line\r\nbreak", "\"", "ü€"};
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) line += u';';
        AppendDelimitedValue(line, values[i], u';', false);
    }
    const QChar* position = line.constData();
    qsizetype remaining = line.size();
    TFieldValuesBuilder builder;
    ReadDelimitedFields(position, remaining, u';', builder);
    EXPECT_EQ(builder.Build().ToStringList(), values);
    EXPECT_EQ(remaining, 0);
}

TEST(DataFileWriting, LinesAreUtf8WithByteOrderMarkAndCrLf)
{
    TMemoryStream stream;
    TDataTextWriter writer(stream);
    writer.WriteLine(u"a;ü");
    writer.WriteLine(u"");
    writer.WriteLine(u"€");
    writer.Flush();
    EXPECT_EQ(stream.Data(), QByteArray("\xEF\xBB\xBF" "a;\xC3\xBC\r\n\r\n\xE2\x82\xAC\r\n"));

    TMemoryStream empty;
    TDataTextWriter(empty).Flush();
    EXPECT_EQ(empty.Data(), QByteArray("\xEF\xBB\xBF"));
}

// ---- Decoding ----

QString Decoded(const QByteArray& bytes, qsizetype start = 0)
{
    TMemoryStream stream(bytes);
    stream.SetPosition(start);
    return ReadDataText(stream);
}

TEST(DataFileDecoding, ByteOrderMarksAndTheAnsiRule)
{
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Text;
    } cases[] = {
        {"empty", QByteArray(), ""},
        {"utf-8 mark", QByteArray("\xEF\xBB\xBF" "a\xC3\xBC"), u"aü"_qs},
        {"utf-8 mark alone", QByteArray("\xEF\xBB\xBF"), ""},
        {"utf-8 mark twice keeps the second", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), u"\uFEFFa"_qs},
        {"utf-16le", QByteArray("\xFF\xFE" "a\0\xAC\x20", 6), u"a€"_qs},
        {"utf-16be", QByteArray("\xFE\xFF\0a\x20\xAC", 6), u"a€"_qs},
        {"utf-16le odd byte dropped", QByteArray("\xFF\xFE" "a\0b", 5), u"a"_qs},
        {"valid utf-8 without mark", QByteArray("a\xC3\xBC\xE2\x82\xAC"), u"aü€"_qs},
        {"invalid utf-8 is windows-1252", QByteArray("a\xFC\x80"), u"aü€"_qs},
        {"incomplete sequence at the end", QByteArray("a\xC3"), u"aÃ"_qs},
        {"one stray byte in utf-8", QByteArray("caf\xC3\xA9 \xE9"), u"café é"_qs},
        {"stray byte after a utf-8 mark", QByteArray("\xEF\xBB\xBF" "\xE2\x82\xAC\x80"), u"€€"_qs},
        {"cut sequence then a valid one", QByteArray("\xE2\x82\xC3\xA9"), u"â‚é"_qs},
        // Stray bytes that outnumber the UTF-8 evidence twice: Windows-1252 throughout.
        {"windows-1252 with chance sequences", QByteArray("\xAB caf\xE9\xA0\xBB d\xE9j\xE0\xA0\xBB"), u"« café\u00A0» déjà\u00A0»"_qs},
        {"windows-1252 with a dotted capital", QByteArray("\xC4\xB1\x35 Caf\xE9"), u"Ä±5 Café"_qs},
        {"a utf-8 mark keeps the sequences", QByteArray("\xEF\xBB\xBF" "\xC4\xB1\x35 Caf\xE9"), u"ı5 Café"_qs},
    };
    for (const auto& c : cases) EXPECT_EQ(Decoded(c.Bytes), c.Text) << c.Name;
}

TEST(DataFileDecoding, ReadsFromTheStreamsPosition)
{
    EXPECT_EQ(Decoded(QByteArray("xx\xEF\xBB\xBF" "a"), 2), u"a"_qs);
    EXPECT_EQ(Decoded(QByteArray("\xEF\xBB\xBF" "ab"), 3), u"ab"_qs);
}

// Files larger than one read block: a sequence cut by the block boundary stays whole, and a
// stray byte far behind the start changes nothing before it.
TEST(DataFileDecoding, LargeFilesDecodeAcrossBlocks)
{
    const qsizetype block = 1 << 20;
    for (qsizetype shift = 0; shift < 4; ++shift) {
        QByteArray bytes(block - 2 + shift, 'a');
        bytes += "\xF0\x9F\x98\x80\xE2\x82\xAC"; // U+1F600 straddles the boundary, then €
        bytes += QByteArray(100, 'b');
        const QString text = Decoded(bytes);
        EXPECT_EQ(text, QString(block - 2 + shift, u'a') + QStringLiteral("\U0001F600€") + QString(100, u'b'));
    }
    QByteArray bad(3 * block, 'a');
    bad[0] = char(0xC3);
    bad[1] = char(0xBC);
    bad += '\x80';
    const QString text = Decoded(bad);
    ASSERT_EQ(text.size(), bad.size() - 1);
    EXPECT_EQ(text.left(2), QStringLiteral("üa"));
    EXPECT_EQ(text.back(), QChar(0x20AC));
}

} // namespace
