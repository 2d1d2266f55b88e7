/*
 * Checks when a TBackgroundSync with a step of 100 bytes syncs its descriptor and what Finish then
 * reports. The fixture hands it the write end of a pipe, so a sync that ran shows up as EINVAL and
 * a result of 0 means that none ran.
 */
#include "baBackgroundSync.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {

// A pipe cannot be synced: every sync of it fails with EINVAL, which shows whether one ran.
class BackgroundSyncTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::pipe(m_pipe), 0); }
    void TearDown() override
    {
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }

    int m_pipe[2] = {-1, -1};
};

TEST_F(BackgroundSyncTest, SyncsOnlyOnceAStepIsWaitingAndKeepsTheFirstFailure)
{
    struct TCase {
        qint64 Written;
        int Expected;
    };
    // 99 bytes stay one short of the step, so nothing is synced; 100 reach it exactly, which is
    // enough.
    for (const TCase& c : {TCase{99, 0}, TCase{100, EINVAL}, TCase{250, EINVAL}}) {
        TBackgroundSync sync(m_pipe[1], 100);
        sync.Written(c.Written);
        EXPECT_EQ(sync.Finish(), c.Expected) << c.Written << " bytes written";
        EXPECT_EQ(sync.Finish(), c.Expected) << "asked again";
    }
}

TEST_F(BackgroundSyncTest, NothingIsSyncedAfterFinish)
{
    TBackgroundSync sync(m_pipe[1], 100);
    EXPECT_EQ(sync.Finish(), 0);
    sync.Written(1000);
    EXPECT_EQ(sync.Finish(), 0);
}

} // namespace
