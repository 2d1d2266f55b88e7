/*
 * Runs one set of checks against a memory stream, a plain file stream and a safe file stream, so
 * that code holding a TStream can rely on the same behaviour from each. The list at the end
 * supplies a factory per kind, and the fixture calls it before each test to get an empty stream in
 * a fresh temporary folder. The tests then write, move the position and read everything back
 * through Contents.
 */
#include "baException.h"
#include "baFileStream.h"
#include "baSafeFile.h"
#include "baStream.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// What every stream promises, checked on each kind of stream.
namespace {

struct TStreamKind {
    const char* name;
    std::function<std::unique_ptr<TStream>(const QString& folder)> make;
};

// GoogleTest finds this overload by its name and argument type when it prints a parameter, so a
// failure shows the kind's name instead of the struct's raw bytes.
void PrintTo(const TStreamKind& kind, std::ostream* os)
{
    *os << kind.name;
}

class StreamContractTest : public testing::TestWithParam<TStreamKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_stream = GetParam().make(m_folder.path());
    }

    // Rewinds first, so the result doesn't depend on where the test left the position. The
    // position is moved by the call.
    QByteArray Contents()
    {
        m_stream->SetPosition(0);
        return m_stream->ReadRemaining();
    }

    // Declared before the stream because members are destroyed in reverse order: the stream must
    // close its file before the folder is deleted.
    QTemporaryDir m_folder;
    std::unique_ptr<TStream> m_stream;
};

TEST_P(StreamContractTest, WritesAndReadsBack)
{
    m_stream->WriteBytes("hello world");
    EXPECT_EQ(m_stream->GetPosition(), 11);
    EXPECT_EQ(m_stream->GetSize(), 11);
    EXPECT_EQ(Contents(), "hello world");
}

TEST_P(StreamContractTest, OverwritesInTheMiddle)
{
    m_stream->WriteBytes("abcdef");
    m_stream->SetPosition(2);
    m_stream->WriteBytes("XY");
    EXPECT_EQ(m_stream->GetPosition(), 4);
    EXPECT_EQ(Contents(), "abXYef");
}

TEST_P(StreamContractTest, ReadBufferRaisesOnShortRead)
{
    m_stream->WriteBytes("abc");
    m_stream->SetPosition(0);
    char buffer[4] = {};
    m_stream->ReadBuffer(buffer, 3);
    EXPECT_EQ(QByteArray(buffer, 3), "abc");

    m_stream->SetPosition(0);
    try {
        // Only three bytes are left, so asking for four must raise rather than return a partly
        // filled buffer.
        m_stream->ReadBuffer(buffer, 4);
        FAIL() << "no error on a short read";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), u"Stream read error"_qs);
    }
}

TEST_P(StreamContractTest, SeeksFromEachOrigin)
{
    m_stream->WriteBytes("0123456789");
    // Each result is the new absolute position: 10 - 3 = 7, then 7 - 2 = 5.
    EXPECT_EQ(m_stream->Seek(-3, TSeekOrigin::End), 7);
    EXPECT_EQ(m_stream->Seek(-2, TSeekOrigin::Current), 5);
    EXPECT_EQ(m_stream->Seek(1, TSeekOrigin::Beginning), 1);
    EXPECT_THROW(m_stream->Seek(-1, TSeekOrigin::Beginning), EStreamError);
}

TEST_P(StreamContractTest, WritingPastTheEndFillsTheGapWithZeros)
{
    m_stream->WriteBytes("ab");
    m_stream->SetPosition(4);
    m_stream->WriteBytes("z");
    // The explicit length is needed because the expected bytes contain zeros, at which a plain
    // literal would end.
    EXPECT_EQ(Contents(), QByteArray("ab\0\0z", 5));
}

TEST_P(StreamContractTest, SetSizeCutsAndExtends)
{
    m_stream->WriteBytes("0123456789");
    m_stream->SetSize(4);
    EXPECT_EQ(m_stream->GetPosition(), 4) << "a position past the new end moves back to it";
    EXPECT_EQ(Contents(), "0123");

    m_stream->SetSize(6);
    EXPECT_EQ(Contents(), QByteArray("0123\0\0", 6));
}

TEST_P(StreamContractTest, CopyFromCopiesFromThePositionOrAll)
{
    TMemoryStream source(QByteArray("0123456789"));
    source.SetPosition(4);
    EXPECT_EQ(m_stream->CopyFrom(source, 3), 3);
    EXPECT_EQ(source.GetPosition(), 7);
    // The source stands at 7 here, yet all ten bytes are copied, and they land after the three
    // already written.
    EXPECT_EQ(m_stream->CopyFrom(source, 0), 10) << "0 copies the whole source from its start";
    EXPECT_EQ(Contents(), "4560123456789");

    source.SetPosition(8);
    EXPECT_THROW(m_stream->CopyFrom(source, 3), EStreamError);
}

TEST_P(StreamContractTest, LargeWritesInMixedBlocks)
{
    QByteArray expected;
    int value = 0;
    // The sizes lie on both sides of 65536 and mix tiny with large, so writes start at uneven
    // offsets.
    for (const int blockSize : {1, 1000, 70000, 3, 65536, 65535, 200000, 7}) {
        QByteArray block(blockSize, Qt::Uninitialized);
        // The counter runs on across blocks and wraps at 251, which shares no factor with a power
        // of two, so a lost, repeated or swapped chunk changes the contents.
        for (char& c : block) c = static_cast<char>(value++ % 251);
        m_stream->WriteBytes(block);
        expected += block;
    }
    EXPECT_EQ(m_stream->GetSize(), expected.size());
    EXPECT_EQ(Contents(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamContractTest,
    testing::Values(
        TStreamKind{"Memory", [](const QString&) { return std::make_unique<TMemoryStream>(); }},
        TStreamKind{"File",
                    [](const QString& folder) {
                        return std::make_unique<TFileStream>(folder + u"/file.bin"_qs, TFileMode::Create);
                    }},
        TStreamKind{"SafeFile",
                    [](const QString& folder) {
                        return std::make_unique<TSafeFileStream>(folder + u"/safe.bin"_qs);
                    }}),
    [](const testing::TestParamInfo<TStreamKind>& info) { return std::string(info.param.name); });

} // namespace
