/*
 * Drives the progress display with a clock that moves only when a test sets it and with windows
 * that only write down what is done to them. TProgress is used through static calls, so the
 * fixture installs the fakes before each test and ends any running progress afterwards. A test
 * starts a progress, moves the clock, reports steps and compares the window log, which makes the
 * delays and refresh intervals exact and independent of real time.
 */
#include "cuProgress.h"

#include "baClock.h"
#include "baException.h"
#include "cuLocalization.h"
#include "fakeuserinterface.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

class TFakeClock : public TClock {
public:
    qint64 ms = 0;
    qint64 TickMs() const override { return ms; }
    QDateTime Now() const override { return {}; }
};

// Progress windows that only write down what is done to them.
class TFakeWindows : public TProgressWindowFactory {
public:
    QStringList log;
    int barChanges = 0;
    int processed = 0;

    // Each window keeps a reference to this factory and logs into it up to its destructor, so the
    // factory must outlive the windows.
    std::unique_ptr<TProgressWindow> ShowProgressWindow(const QString& title) override
    {
        log.append("show " + title);
        return std::make_unique<TWindow>(*this);
    }

private:
    class TWindow : public TProgressWindow {
    public:
        explicit TWindow(TFakeWindows& owner) : m_owner(owner) {}
        ~TWindow() override { m_owner.log.append("close"); }
        void SetText(const QString& text) override { m_owner.log.append("text " + text); }
        void SetBar(int position, int maximum) override
        {
            ++m_owner.barChanges;
            m_owner.log.append(QString("bar %1/%2").arg(position).arg(maximum));
        }
        void ProcessMessages() override
        {
            ++m_owner.processed;
            m_owner.log.append("process");
        }

    private:
        TFakeWindows& m_owner;
    };
};

class ProgressTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&clock);
        SetProgressWindowFactory(&windows);
    }
    void TearDown() override
    {
        // Finish comes first because it may still paint and close a window, which needs the fake
        // clock and factory in place. It is harmless when nothing runs.
        TProgress::Finish();
        SetProgressWindowFactory(nullptr);
        SetClock(nullptr);
    }

    // Runs count steps, step i at i * msPerStep after the start; the index of the step
    // that showed the window, -1 when none did.
    int RunLoop(int count, qint64 msPerStep)
    {
        TProgress::Start("Loop");
        // The clock is not set back between runs, so step times are counted from its present
        // value.
        const qint64 start = clock.ms;
        for (int i = 0; i < count; ++i) {
            clock.ms = start + i * msPerStep;
            TProgress::Step(i, count);
            // The log's first entry can only come from showing the window, so the first step that
            // finds it filled is the one that showed it. Callers reset shownAt and the log before
            // a run.
            if (shownAt < 0 && !windows.log.isEmpty()) shownAt = i;
        }
        return shownAt;
    }

    TFakeUserInterface ui;
    TFakeClock clock;
    TFakeWindows windows;
    int shownAt = -1;
};

} // namespace

TEST_F(ProgressTest, WindowShowsOnlyEarlyAndAfterTheDelay)
{
    // Before the window shows, every fourth step is looked at. At 9 ms a step, 200 ms pass by step
    // 23, so step 24 shows it. With 30 steps of 25 ms, step 8 falls at 200 ms with 9/30 = 30 %
    // done. At 20 ms, step 8 is too early at 160 ms and step 12 too late at 13/30 = 43 %.
    struct Case {
        const char* what;
        int count;
        qint64 msPerStep;
        int shownAt;
    } cases[] = {
        {"ten steps in a second pass 30 % too soon", 10, 100, -1},
        {"1000 steps of 10 ms", 1000, 10, 20},
        {"30 % exactly is still early", 30, 25, 8},
        {"after 200 ms only 43 % is checked", 30, 20, -1},
        {"looked at on every fourth step", 1000, 9, 24},
    };
    for (const Case& c : cases) {
        windows.log.clear();
        shownAt = -1;
        EXPECT_EQ(RunLoop(c.count, c.msPerStep), c.shownAt) << c.what;
        // Closes the window and lets the next case start, since Start raises while a progress
        // runs.
        TProgress::Finish();
    }
}

TEST_F(ProgressTest, ShownWindowFollowsTheStepsAndCloses)
{
    TProgress::Start("Loading");
    clock.ms = 250;
    // Steps are counted from 0, so step 4 of 100 is shown as position 5 and 5 %.
    TProgress::Step(4, 100);
    EXPECT_EQ(windows.log, QStringList({"show Loading", "bar 5/100", "text 5%", "process"}));

    windows.log.clear();
    // 40 ms is more than the refresh interval, so each of the next two steps is painted.
    clock.ms += 40;
    TProgress::StepWithText("Record 6", 5, 100);
    clock.ms += 40;
    TProgress::StepWithText("Record 6", 6, 100); // same text: the label stays
    EXPECT_EQ(windows.log, QStringList({"bar 6/100", "text Record 6", "process", "bar 7/100", "process"}));

    windows.log.clear();
    TProgress::Step(7, 100); // within the refresh interval: the window catches up later
    TProgress::Step(7, 200);
    EXPECT_TRUE(windows.log.isEmpty());
    TProgress::Finish();
    // Finish paints the last held-back step, index 7 of 200, so 8/200 = 4 %, before it closes the
    // window. The text returns to the percentage because that step brought none of its own.
    EXPECT_EQ(windows.log, QStringList({"bar 8/200", "text 4%", "process", "close"}));
}

TEST_F(ProgressTest, WindowTitleIsTheCaptionOrTheProgramTitle)
{
    for (const QString& caption : {QString("Saving"), QString()}) {
        windows.log.clear();
        TProgress::Start(caption);
        clock.ms += 200;
        TProgress::Step(0, 10);
        TProgress::Finish();
        // value(0) yields an empty string for an empty log, so a window that never showed fails
        // the comparison instead of crashing.
        EXPECT_EQ(windows.log.value(0), "show " + (caption.isEmpty() ? TitleText() : caption));
    }
}

TEST_F(ProgressTest, MillionStepsRepaintAboutThirtyTimesASecond)
{
    const int count = 1000000;
    TProgress::Start("Many");
    for (int i = 0; i < count; ++i) {
        clock.ms = i / 1000; // one second in all
        TProgress::Step(i, count);
    }
    TProgress::Finish();
    // Shown at 200 ms, then at most one refresh per 33 ms, and the last one at the end.
    EXPECT_LE(windows.processed, 800 / 33 + 2);
    // The 800 ms left after showing allow 800 / 33 + 2 = 26 refreshes at most; 800 / 34 = 23 is
    // the least accepted.
    EXPECT_GE(windows.processed, 800 / 34);
    EXPECT_EQ(windows.barChanges, windows.processed);
}

TEST_F(ProgressTest, BusyCursorForTheWholeProgress)
{
    // Starts from a cursor other than the default, so that restoring it can be told from a plain
    // reset.
    ui.cursor = crIBeam;
    TProgress::Start("Busy");
    EXPECT_EQ(ui.cursor, crHourGlass);
    TProgress::Finish();
    EXPECT_EQ(ui.cursor, crIBeam);
    TProgress::Finish(); // nothing runs: no cursor change
    EXPECT_EQ(ui.cursorChanges.size(), 2u);
}

TEST_F(ProgressTest, MisuseDoesNothingOrRaises)
{
    TProgress::Step(0, 10); // no progress runs
    TProgress::Start("One");
    EXPECT_THROW(TProgress::Start("Two"), Exception);
    // Well past the delay, so elapsed time cannot be what keeps the window away: a zero count, an
    // index equal to the count and a negative index must be ignored.
    clock.ms = 1000;
    TProgress::Step(0, 0);
    TProgress::Step(10, 10);
    TProgress::Step(-4, 10);
    EXPECT_TRUE(windows.log.isEmpty());
    TProgress::Finish();

    SetProgressWindowFactory(nullptr); // headless: the loop runs without a window
    TProgress::Start("Headless");
    clock.ms += 1000;
    TProgress::Step(0, 10);
    TProgress::Finish();
    EXPECT_TRUE(windows.log.isEmpty());
}
