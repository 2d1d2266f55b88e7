// Reading the data file on several threads: a window of the text cut into pieces that begin
// where lines begin, read at once and joined in order, gives exactly what the reading on one
// thread gives: the counting pass, the lines, the records, their order, the failures.

#include "unDataFile.h"
#include "unDelimitedText.h"
#include "unThreadTeam.h"

#include "baCodePage.h"
#include "baException.h"
#include "baStream.h"
#include "testsupport.h"
#include "threadstartlimit.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <random>
#include <stdexcept>

namespace {

// The text in UTF-16 after its byte-order mark.
QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? QByteArray{&high, 1} + low : QByteArray{&low, 1} + high;
    }
    return bytes;
}

// ---- The team ----

TEST(ThreadTeam, RunsEveryMemberOnceAndRaisesTheLowestMembersFailure)
{
    TThreadTeam team(4);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::atomic<int>> runs(4);
        team.Run([&](int member) { ++runs[size_t(member)]; });
        for (const auto& count : runs) ASSERT_EQ(count.load(), 1) << round;
    }
    const auto failAbove = [](int lowest) {
        return [lowest](int member) {
            if (member >= lowest) throw std::runtime_error(std::to_string(member));
        };
    };
    for (const int lowest : {0, 1, 3}) {
        try {
            team.Run(failAbove(lowest));
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::to_string(lowest));
        }
    }
    // A task that raised leaves the team ready for the next one.
    std::atomic<int> sum = 0;
    team.Run([&](int member) { sum += member; });
    EXPECT_EQ(sum.load(), 0 + 1 + 2 + 3);
    EXPECT_EQ(TThreadTeam(0).Members(), 1);
}

// Every item is worked on once, in pieces of about equal size, none more than asked for.
TEST(ThreadTeam, RunPiecesCoversEveryItemOnce)
{
    TThreadTeam team(3);
    for (const auto& [count, pieces] : std::vector<std::pair<size_t, size_t>>{{0, 4}, {1, 4}, {5, 5}, {1000, 48}, {7, 100}}) {
        std::vector<std::atomic<int>> visits(count);
        std::atomic<size_t> taken = 0;
        team.RunPieces(count, pieces, [&](int member, size_t begin, size_t end) {
            EXPECT_TRUE(member >= 0 && member < 3);
            EXPECT_LT(begin, end);
            EXPECT_LE(end - begin, (count + pieces - 1) / pieces);
            ++taken;
            for (size_t k = begin; k < end; ++k) ++visits[k];
        });
        EXPECT_EQ(taken.load(), std::min(count, pieces)) << count;
        for (const auto& visit : visits) ASSERT_EQ(visit.load(), 1) << count;
    }
}

// A team lent again is the one kept since the last lease ended, its threads still waiting;
// a lease taken while it is out, or of another size, gets a team of its own.
TEST(ThreadTeam, LentTeamsAreKeptOneAtATime)
{
    TThreadTeam* first = nullptr;
    {
        TLentTeam lease(3);
        first = &lease.Team();
        TLentTeam meanwhile(3);
        EXPECT_NE(&meanwhile.Team(), first);
        std::atomic<int> sum = 0;
        meanwhile.Team().Run([&](int member) { sum += member; });
        EXPECT_EQ(sum.load(), 0 + 1 + 2);
    }
    TThreadTeam* kept = nullptr;
    {
        TLentTeam lease(3);
        kept = &lease.Team();
        EXPECT_EQ(lease.Team().Members(), 3);
        std::vector<std::atomic<int>> runs(3);
        lease.Team().Run([&](int member) { ++runs[size_t(member)]; });
        for (const auto& count : runs) EXPECT_EQ(count.load(), 1);
        EXPECT_EQ(TLentTeam(2).Team().Members(), 2);
    }
    TLentTeam again(3);
    EXPECT_EQ(&again.Team(), kept);
}

// A team whose threads could not all start runs every task on the members that did, down to
// the calling thread alone, and ends; a lent one that is short is not kept for the next lease.
TEST(ThreadTeam, RunsOnTheThreadsThatCouldStart)
{
    for (const int allowed : {0, 1, 3}) {
        SCOPED_TRACE(allowed);
        const TThreadStartLimit limit(allowed);
        TThreadTeam team(6);
        ASSERT_EQ(team.Members(), allowed + 1);
        EXPECT_EQ(limit.Refused(), 1);
        std::vector<std::atomic<int>> runs(6);
        team.Run([&](int member) { ++runs[size_t(member)]; });
        for (int member = 0; member < 6; ++member) EXPECT_EQ(runs[size_t(member)].load(), member <= allowed ? 1 : 0);
        std::vector<std::atomic<int>> visits(1000);
        team.RunPieces(visits.size(), 48, [&](int, size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) ++visits[k];
        });
        for (const auto& visit : visits) ASSERT_EQ(visit.load(), 1);
        try {
            team.Run([](int member) {
                if (member == 0) throw std::runtime_error("member 0");
            });
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "member 0");
        }
    }
    {
        const TThreadStartLimit limit(1);
        TLentTeam lease(7);
        EXPECT_EQ(lease.Team().Members(), 2);
    }
    TLentTeam again(7);
    EXPECT_EQ(again.Team().Members(), 7);
}

// ---- Lines and the counting pass ----

// Joins the lines that the pieces take, in the order of the pieces, after each window.
class TJoinedLines : public TLineWorkers {
public:
    explicit TJoinedLines(TTextThreads threads) : m_threads(threads), m_pieces(size_t(threads.Pieces())) {}

    void Take(int piece, int thread, TFieldValuesBuilder& values) override
    {
        EXPECT_LT(thread, m_threads.Threads);
        m_pieces[size_t(piece)] << values.Build().ToStringList();
    }
    void JoinWindow(qint64 done, qint64 total) override
    {
        EXPECT_LE(done, total);
        for (QList<QStringList>& lines : m_pieces) {
            Lines += lines;
            lines.clear();
        }
    }

    QList<QStringList> Lines;

private:
    TTextThreads m_threads;
    std::vector<QList<QStringList>> m_pieces;
};

struct TTextReading {
    TTextScan Scan;
    QList<QStringList> Lines;
    bool Failed = false;
};

TTextReading ReadText(const QByteArray& bytes, QChar separator, TTextThreads threads)
{
    TMemoryStream stream(bytes);
    TDataText text(stream, threads);
    TJoinedLines lines(threads);
    text.Read(separator, true, &lines);
    return {text.Scan(), text.LinesFailure() ? QList<QStringList>() : lines.Lines, text.LinesFailure() != nullptr};
}

void ExpectSameReading(const TTextReading& expected, const TTextReading& actual, const std::string& what)
{
    EXPECT_EQ(actual.Scan.Lines, expected.Scan.Lines) << what;
    for (size_t k = 0; k < expected.Scan.Outcomes.size(); ++k) {
        EXPECT_EQ(actual.Scan.Outcomes[k].Result, expected.Scan.Outcomes[k].Result) << what << " separator " << k;
        EXPECT_EQ(actual.Scan.Outcomes[k].FieldCount, expected.Scan.Outcomes[k].FieldCount) << what << " separator " << k;
    }
    EXPECT_EQ(actual.Failed, expected.Failed) << what;
    EXPECT_EQ(actual.Lines, expected.Lines) << what;
}

// ---- Records ----

struct TLoaded {
    QList<QStringList> Records;
    int FieldCount = -1;
    QString Error;
};

TLoaded Load(const QByteArray& bytes, QChar separator, int minFieldCount, TTextThreads threads)
{
    TColumns columns;
    TRecords records(columns);
    TLoaded loaded;
    TMemoryStream stream(bytes);
    try {
        loaded.FieldCount = LoadDataText(records, stream, separator, minFieldCount, threads);
    } catch (const EStreamError& e) {
        loaded.Error = e.Message();
    }
    for (int i = 0; i < records.Count(); ++i) {
        loaded.Records << records[i]->Values().ToStringList();
        // Serials decide between equal records in a sort: they follow the file.
        if (i > 0) {
            EXPECT_LT(records[i - 1]->Serial(), records[i]->Serial());
        }
    }
    return loaded;
}

// The records as the whole text, decoded first, gives them: counted, the separator chosen,
// read with it and padded; the plain reading that the one of the stream in windows must equal.
TLoaded LoadWhole(const QByteArray& bytes, QChar forced, int minFieldCount)
{
    TMemoryStream stream(bytes);
    const QString text = ReadDataText(stream);
    const TTextScan scan = ScanDelimitedText(text.constData(), text.size());
    TLoaded loaded;
    if (scan.Lines == 0) {
        loaded.FieldCount = minFieldCount;
        return loaded;
    }
    QChar used = forced;
    int padTo = 0;
    // A reading that fails reports the line that the counting found for its separator.
    const auto failure = [&](int lane) {
        try {
            RaiseDataFileFailure(QString(), scan.Outcomes[size_t(lane)].Failure);
        } catch (const EStreamError& e) {
            return TLoaded{{}, -1, e.Message()};
        }
    };
    if (forced.isNull()) {
        const int chosen = ChooseDataSeparator(scan.Outcomes, Options().Main().SeparatorIndex().Value());
        if (scan.Outcomes[size_t(chosen)].Result == prFailed) return failure(chosen);
        used = kDataSeparators[size_t(chosen)];
        padTo = scan.Outcomes[size_t(chosen)].FieldCount;
    }
    int maxCount = 0;
    try {
        ReadDelimitedLines(text.constData(), text.size(), used, [&](TFieldValuesBuilder& values) {
            maxCount = std::max(maxCount, values.ValueCount());
            loaded.Records << values.Build().ToStringList();
        });
    } catch (const EStreamError& e) {
        const auto lane = std::find(kDataSeparators.begin(), kDataSeparators.end(), used.unicode());
        if (lane != kDataSeparators.end()) return failure(int(lane - kDataSeparators.begin()));
        return {{}, -1, e.Message()};
    }
    loaded.FieldCount = std::max(maxCount, minFieldCount);
    for (QStringList& record : loaded.Records)
        while (record.size() < std::max(padTo, loaded.FieldCount)) record << QString();
    return loaded;
}

void ExpectSameLoad(const TLoaded& expected, const TLoaded& actual, const std::string& what)
{
    EXPECT_EQ(actual.Error, expected.Error) << what;
    EXPECT_EQ(actual.FieldCount, expected.FieldCount) << what;
    EXPECT_EQ(actual.Records, expected.Records) << what;
}

// The spreads the tests read with: windows of a few bytes, so that a short text makes many
// and every place of it meets a piece's edge.
const TTextThreads kSpreads[] = {{2, 1}, {3, 2}, {3, 5}, {5, 3}, {4, 16}};

std::string Describe(const char* name, TTextThreads threads)
{
    return std::string(name) + " on " + std::to_string(threads.Threads) + " threads, shares of " +
           std::to_string(threads.ShareBytes);
}

class ParallelTextTest : public testing::Test {
protected:
    void SetUp() override { ResetTestEnvironment(); }
    void TearDown() override { Options().Main().SeparatorIndex().ResetToDefault(); }

    // Every spread reads the bytes as one thread does: the lines with every separator, and the
    // records with the detection and with forced separators; one thread reads the records as
    // the whole text gives them.
    static void ExpectEveryReadingAgrees(const char* name, const QByteArray& bytes, const TTextThreads* spreads,
                                         size_t spreadCount)
    {
        // A separator that is not ASCII reads the decoded text: one window, cut in pieces too.
        const QChar separators[] = {u';', u',', u'\t', u'|', u'\u00A6'};
        const std::pair<QChar, int> loads[] = {{QChar(), 0}, {QChar(), 4}, {u',', 0}, {u'|', 3}, {u'\u00A6', 0}};
        for (const auto& [forced, minFieldCount] : loads)
            ExpectSameLoad(LoadWhole(bytes, forced, minFieldCount), Load(bytes, forced, minFieldCount, {}),
                           std::string(name) + " forced " + std::to_string(forced.unicode()) + " at least " +
                               std::to_string(minFieldCount) + " against the whole text");
        for (size_t s = 0; s < spreadCount; ++s) {
            const std::string what = Describe(name, spreads[s]);
            // Counting alone, and counting while the lines are read and perhaps fail.
            const TTextReading counted = ReadText(bytes, QChar(), {});
            for (const QChar separator : separators) {
                const std::string with = what + " separator " + std::to_string(separator.unicode());
                TTextReading alone = ReadText(bytes, separator, {});
                ExpectSameReading(alone, ReadText(bytes, separator, spreads[s]), with);
                alone.Lines.clear();
                alone.Failed = false;
                ExpectSameReading(counted, alone, with + " counted alone");
            }
            for (const auto& [forced, minFieldCount] : loads)
                ExpectSameLoad(Load(bytes, forced, minFieldCount, {}), Load(bytes, forced, minFieldCount, spreads[s]),
                               what + " forced " + (forced.isNull() ? std::string("none") : std::string(1, char(forced.unicode()))) +
                                   " at least " + std::to_string(minFieldCount));
        }
    }
};

TEST_F(ParallelTextTest, TrickyTextsReadAsOnOneThread)
{
    const QByteArray euro = u"€"_qs.toUtf8();
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"plain", "a;b;c\r\nd;e;f\r\ng;h;i\r\n"},
        {"no line end at the end", "a;b\r\nc;d\r\ne;f"},
        {"quotes over many lines", "\"a\r\nb;c\r\n\";d\r\n\"e\"\"\r\n\";f\r\ng;\"h\nx\"\r\n"},
        {"doubled quotes outside quotes", "a\"\"b;c\r\n\"\"\"\";\"\"\r\nx;y\r\n"},
        {"quote left open", "a;b\r\nc;\"d\r\ne;f\r\ng;h\r\n"},
        {"CR LF LF CR", "a;b\r\n\nc;d\n\re;f\r\r\ng;h\n"},
        {"CR alone", "a,b\rc,d\re,f"},
        {"empty lines", "\r\n\r\na|b\r\n\r\n\r\nc|d\r\n\r\n"},
        {"line ends only", "\r\n\n\r\r\n"},
        {"quotes only", "\"\"\r\n\"\"\"\r\n\"\r\n"},
        {"ragged", "a;b;c\r\nd\r\ne;f\r\ng;h;i;j;k\r\n"},
        {"one column", "a\r\nb\r\nc\r\n"},
        {"option's separator wrong", "a,b,c\r\nd,e,f\r\ng,h,i\r\n"},
        {"separators in quotes", "\"a;b\",c\r\n\"d;e\",f\r\n\"g;;\",h\r\n"},
        {"UTF-8 with mark", "\xEF\xBB\xBF" "a;\xC3\xA9\r\n" + euro + ";\xF0\x9F\x98\x80\r\n" + euro + euro + ";x\r\n"},
        {"stray Windows-1252 bytes", "a;\xE9t\xE9\r\n" + euro + ";\x80\x9F\r\n\xC3\xA9;\xFF\xC3\r\n"},
        {"Windows-1252 only", "\xE9;\x80\r\n\xFC;\x9C\r\n\xE0;b\r\n"},
        {"Windows-1252 with chance sequences", "a;\xAB Le caf\xE9\xA0\xBB\r\nb;CAF\xC9\xA0: d\xE9j\xE0\xA0\xBB\r\n"},
        {"UTF-16", Utf16(u"a;b\r\n\"c\r\nd\";\U0001F600\r\n\xDE00;\"\"\r\n"_qs, false)},
        {"UTF-16 big-endian", Utf16(u"a;b\r\nc;d\n\"\r\"\r"_qs, true)},
        {"257 values", QByteArray(";;;\r\n") + QByteArray(256, ';') + "\r\n;;;\r\n"},
        {"blank lines", "\r\na,b\r\n\r\n1,2\r\n\r\n"},
        {"inches", "Monitor,27\",199\r\nTV,55\",499\r\n\"a\r\nb\"\",\"c\",d\"\r\n"},
        {"quotes after other separators", "a;\"b,\r\nc\";d\r\ne,\"f;\r\n\"\"g\"\r\nh|\"\"\"\r\n\t\"\r\n\""},
        {"ragged", "a,b,c\r\n1,2\r\n3,4,5\r\n"},
        {"TAB after a failed option", "a\tb\r\n" + QByteArray(300, ';') + "\tc\r\nd\te\r\n"},
        {"300 columns", "a,b\r\n" + QByteArray(299, ',') + "\r\nc,d\r\n"},
        {"title and footer", "Account statement 2024\r\nDate,Description,Amount\r\n1,a,2\r\n3,\"b,c\",4\r\n5,d,6\r\n"
                             "7,e,8\r\n9,f,10\r\nEnd of report\r\n"},
        {"one long row", "a|b\r\nc|d\r\ne|f|g\r\nh|i\r\n"},
        {"UTF-16 without mark", Utf16(u"Name\tCity\r\nZo\u00EB\t\"K\u00F6ln\r\n\"\r\n\u0416\t\U0001F600\r\n"_qs, false).mid(2)},
        {"UTF-16 big-endian without mark", Utf16(u"a,b\r\nc,d\r\ne,f"_qs, true).mid(2)},
    };
    for (const auto& c : cases) ExpectEveryReadingAgrees(c.Name, c.Bytes, kSpreads, std::size(kSpreads));
}

// Texts of the locale's code page: decoded as they are read, pairs never cut where a piece
// or a window ends, and UTF-8 with stray bytes of the page.
TEST_F(ParallelTextTest, CodePagesReadAsOnOneThread)
{
    const struct {
        const char* Name;
        int Page;
        QByteArray Bytes;
    } cases[] = {
        {"Windows-1251", 1251, "\xCF\xE5\xF2\xF0\xEE\xE2;\xC8\xE2\xE0\xED\r\n\xD1\xE8\xE4\xEE\xF0\xEE\xE2\xE0;\xC0\r\n"},
        {"Shift-JIS with ASCII trail bytes", 932,
         "\x83\x7C|a\r\n\x93\xFA\x96\x7B|\x83\x5C\r\n\"\x83\x7C\x83\x7C\";\x95\x5C\r\n\x83\x7C\x83\x7C|\x83\r\n"},
        {"GBK", 936, "\xD6\xD0\xCE\xC4,1\r\n\xD6\xD0,\xCE\xC4\xD6\xD0\r\n"},
        {"Shift-JIS katakana before pairs", 932,
         "\xBF\xC6\xB0\x8A\x94\x8E\xAE;\xD4\xCF\xC0\xDE\x8F\xA4\x93X\r\n\x8ER\x93" "c\xC0\xDB\xB3\x97l;\xB1" "1\r\n"},
        {"UTF-8 with stray Shift-JIS", 932, "\xE6\x97\xA5;\x83\x7C\r\n\xE6\x97\xA5\xE6\x97\xA5;x\r\n"},
        {"UTF-8 with stray Windows-1251", 1251, "\xD0\x96\xD0\x96;\xC6\r\n\xD0\x96;\xD0\x96\r\n"},
    };
    for (const auto& c : cases) {
        UseAnsiCodePage(c.Page);
        ExpectEveryReadingAgrees(c.Name, c.Bytes, kSpreads, std::size(kSpreads));
    }
}

// The value limit counts UTF-16 units of a value, whichever piece its characters lie in;
// shares of some thousand bytes keep the windows few.
TEST_F(ParallelTextTest, TheValueLimitWhereverPiecesEnd)
{
    const QByteArray longest(kMaxValueLength, 'x');
    const QByteArray twoBytes = QString(kMaxValueLength / 2, u'é').toUtf8();
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"longest value", "a;b\r\n" + longest + ";c\r\nd;e\r\n"},
        {"one too long", "a;b\r\n" + longest + "x;c\r\nd;e\r\n"},
        {"one too long in quotes", "a;b\r\n\"" + longest + "\r\n\";c\r\nd;e\r\n"},
        {"too long for every separator but the comma", "a,b\r\n" + longest + "," + longest + "\r\n"},
        {"two-byte characters", "a;b\r\n" + twoBytes + twoBytes + "\r\n"},
        {"one too long in a comma file", "a,b,c\r\nd," + longest + "x,f\r\ng,h,i\r\n"},
    };
    const TTextThreads spreads[] = {{3, 4099}, {4, 30000}};
    for (const auto& c : cases) ExpectEveryReadingAgrees(c.Name, c.Bytes, spreads, std::size(spreads));
}

// Texts drawn from the pieces that steer a reader, with multi-byte characters and bytes that
// are not UTF-8 among them, or the same in UTF-16.
TEST_F(ParallelTextTest, RandomTextsReadAsOnOneThread)
{
    std::mt19937 random(280);
    const QByteArray tokens[] = {";", ",", "\t", "|", "\"", "\"\"", "\r", "\n", "\r\n", "a", "bc", " ",
                                 "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE9", "\x80", "\xC3", "\xFF"};
    for (int round = 0; round < 150; ++round) {
        Options().Main().SeparatorIndex().SetValue(int(random() % 4));
        QByteArray bytes;
        const int length = int(random() % 60) + 1;
        for (int i = 0; i < length; ++i) bytes += tokens[random() % std::size(tokens)];
        // Every third text in UTF-16, of either byte order.
        if (round % 3 == 2) bytes = Utf16(QString::fromUtf8(bytes), round % 2 == 0);
        const TTextThreads spread{int(random() % 4) + 2, qsizetype(random() % 9) + 1};
        ExpectEveryReadingAgrees(("round " + std::to_string(round)).c_str(), bytes, &spread, 1);
    }
}

// A reading asked to spread over threads that cannot all start reads on those that could.
TEST_F(ParallelTextTest, ReadsAsOnOneThreadWithTheThreadsThatCouldStart)
{
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i) bytes += "name " + QByteArray::number(i) + ";\"a;\r\nb\";\xC3\xA9\r\n";
    const TLoaded alone = Load(bytes, QChar(), 0, {});
    ASSERT_EQ(alone.Error, QString());
    // With the team kept for readings out on loan, each reading starts one of its own.
    const TLentTeam held(4);
    for (const int allowed : {0, 1, 2}) {
        const TThreadStartLimit limit(allowed);
        ExpectSameLoad(alone, Load(bytes, QChar(), 0, {4, 4096}), "threads started " + std::to_string(allowed));
        EXPECT_GT(limit.Refused(), 0);
    }
}

// A file of some megabytes takes the reading on every core by default, and reads the same.
TEST_F(ParallelTextTest, LargeFilesReadOnEveryCore)
{
    EXPECT_EQ(DefaultTextThreads(kParallelTextBytes - 1).Threads, 1);
    if (DefaultTextThreads(kParallelTextBytes).Threads == 1) GTEST_SKIP() << "a machine of one core";
    // Now and then a Windows-1252 byte among the UTF-8, which the threads find as they check.
    QByteArray bytes;
    for (int i = 0; bytes.size() < kParallelTextBytes + 4096; ++i)
        bytes += "name " + QByteArray::number(i) + ";\"quoted;\r\nvalue\";" + (i % 20011 == 7 ? "\xE9t\xE9" : "\xC3\xA9t\xC3\xA9") +
                 ";" + QByteArray::number(i % 97) + "\r\n";
    const TLoaded alone = Load(bytes, QChar(), 0, DefaultTextThreads(0));
    ASSERT_EQ(alone.Error, QString());
    ExpectSameLoad(alone, Load(bytes, QChar(), 0, DefaultTextThreads(bytes.size())), "every core");
}

} // namespace
