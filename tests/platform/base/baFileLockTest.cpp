/*
 * Checks that write locks keep two opens of one file apart, let readers through, and pass to a
 * file saved over the old one. Each call of Open makes an open file description of its own, which
 * is what a lock belongs to. The tests take and query locks through the handles of these streams,
 * and destroying a stream ends its lock.
 */
#include "baFileLock.h"
#include "baFileStream.h"
#include "baSafeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Two opens of one file stand for two instances of the program: open-file-description locks
// conflict between them even inside one process.
namespace {

class FileLockTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The unnamed stream ends with this statement, so the file is written and closed before a
        // test opens it.
        TFileStream(m_path, TFileMode::Create).WriteBytes("a;b\r\n");
    }

    std::unique_ptr<TFileStream> Open(TFileMode mode = TFileMode::OpenReadWrite)
    {
        return std::make_unique<TFileStream>(m_path, mode);
    }

    QTemporaryDir m_folder;
    QString m_path = m_folder.filePath(u"t.csv"_qs);
};

TEST_F(FileLockTest, OneWriterAtATime)
{
    const auto first = Open();
    const auto second = Open();
    ASSERT_TRUE(TryLockForWriting(first->Handle()));
    EXPECT_TRUE(TryLockForWriting(first->Handle())) << "taking it again through the same open";
    EXPECT_FALSE(TryLockForWriting(second->Handle()));
    EXPECT_TRUE(IsLockedByOthers(second->Handle()));
    EXPECT_FALSE(IsLockedByOthers(first->Handle()));

    Unlock(first->Handle());
    EXPECT_FALSE(IsLockedByOthers(second->Handle()));
    EXPECT_TRUE(TryLockForWriting(second->Handle()));
}

TEST_F(FileLockTest, ClosingTheFileGivesTheLockBack)
{
    auto first = Open();
    ASSERT_TRUE(TryLockForWriting(first->Handle()));
    first.reset();
    // The temporary stream lives until the end of the full expression, so its handle is open
    // during the call.
    EXPECT_TRUE(TryLockForWriting(Open()->Handle()));
}

TEST_F(FileLockTest, ReadersAreNotKeptOut)
{
    const auto writer = Open();
    ASSERT_TRUE(TryLockForWriting(writer->Handle()));
    const auto reader = Open(TFileMode::OpenRead);
    EXPECT_EQ(reader->ReadRemaining(), "a;b\r\n");
    EXPECT_TRUE(IsLockedByOthers(reader->Handle()));
    EXPECT_FALSE(TryLockForWriting(reader->Handle())) << "a read-only open cannot lock for writing";
}

TEST_F(FileLockTest, TheLockMovesToTheSavedFile)
{
    auto table = Open();
    ASSERT_TRUE(TryLockForWriting(table->Handle()));

    TSafeFileStream save(m_path);
    save.WriteBytes("c;d\r\n");
    // Locked before Commit gives it the name, so there is no moment at which another open finds
    // the saved file unlocked.
    ASSERT_TRUE(TryLockForWriting(save.Handle()));
    save.Commit();
    EXPECT_FALSE(TryLockForWriting(Open()->Handle())) << "locked from the moment it has the name";

    // The assignment closes the stream of the replaced file and keeps the saved one, together with
    // its lock.
    table = save.ReleaseFile();
    const auto other = Open();
    EXPECT_FALSE(TryLockForWriting(other->Handle()));
    EXPECT_EQ(other->ReadRemaining(), "c;d\r\n");
    table.reset();
    EXPECT_TRUE(TryLockForWriting(other->Handle()));
}

} // namespace
