#include "uninstall/QXProgressPacer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>
#include "tests/support/TestSuites.h"

namespace {

// A removal on a clock of its own: each step takes `stepUs` of work, then the pacer's wait.
struct PacedRun {
    std::int64_t elapsedUs = 0;
    std::vector<unsigned> waits;        // every wait asked for, in ms
    std::vector<int> waitedAt;          // the step each wait came with
    std::vector<int> posted;            // steps posted
    std::vector<std::int64_t> postedAt; // when
};

PacedRun removal(int steps, int total, std::int64_t stepUs, std::int64_t pauseBeforeStep = -1, std::int64_t pauseUs = 0)
{
    QXProgressPacer pacer;
    PacedRun run;
    std::int64_t now = 0;
    for (int done = 1; done <= steps; ++done) {
        if (done == pauseBeforeStep)
            now += pauseUs;
        now += stepUs;
        const QXProgressPacer::Step step = pacer.step(done, total, now);
        if (step.waitMs > 0) {
            run.waits.push_back(step.waitMs);
            run.waitedAt.push_back(done);
            now += std::int64_t(step.waitMs) * 1000;
        }
        if (step.post) {
            run.posted.push_back(done);
            run.postedAt.push_back(now);
        }
    }
    run.elapsedUs = now;
    return run;
}

QX_SUITE(QXProgressPacerTest, PREFIX_FREE);

TEST(QXProgressPacerTest, FastStepsFillTheBarAtOneStepPerMillisecondInFewWaits)
{
    const PacedRun run = removal(200, 200, 50);
    EXPECT_GE(run.elapsedUs, 200000 - QXProgressPacer::kSleepSliceUs);
    EXPECT_LE(run.elapsedUs, 200000 + 10000);
    // A wait per slice, not per file: every one long enough for a coarse timer.
    EXPECT_LE(run.waits.size(), 200000 / QXProgressPacer::kSleepSliceUs + 1);
    for (unsigned wait : run.waits)
        EXPECT_GE(wait, unsigned(QXProgressPacer::kSleepSliceUs / 1000));
}

TEST(QXProgressPacerTest, StepsOnceTheBarIsFullAreNeverPaced)
{
    // 10,000 files of 50 us each: the first 200 steps take 200 ms, the rest what they cost.
    const PacedRun run = removal(10000, 200, 50);
    for (int step : run.waitedAt)
        EXPECT_LT(step, 200);
    EXPECT_LE(run.elapsedUs, 200000 + 9800 * 50 + 10000);
    EXPECT_GE(run.elapsedUs, 10000 * 50);
}

TEST(QXProgressPacerTest, SlowStepsWaitForNothing)
{
    const PacedRun run = removal(150, 200, 5000);
    EXPECT_TRUE(run.waits.empty());
    EXPECT_EQ(150 * 5000, run.elapsedUs);
}

TEST(QXProgressPacerTest, APauseElsewhereLeavesNoCreditForTheStepsAfterIt)
{
    // Three steps, then a helper program runs for 10 s, then 150 files come fast: they are
    // paced from the end of the pause, not counted against its 10 s.
    const PacedRun run = removal(153, 200, 50, 4, 10000000);
    std::int64_t waited = 0;
    for (unsigned wait : run.waits)
        waited += std::int64_t(wait) * 1000;
    EXPECT_GE(waited, 150 * 1000 - QXProgressPacer::kSleepSliceUs - 150 * 50);
    EXPECT_LE(waited, 150 * 1000);
}

TEST(QXProgressPacerTest, PostsAtMostOncePerFrameThenTheFullBarThenNothing)
{
    const PacedRun run = removal(10000, 200, 50);
    ASSERT_FALSE(run.posted.empty());
    EXPECT_EQ(1, run.posted.front());
    EXPECT_EQ(200, run.posted.back()) << "the step that fills the bar is posted, and nothing after it";
    for (size_t i = 1; i + 1 < run.posted.size(); ++i)
        EXPECT_GE(run.postedAt[i] - run.postedAt[i - 1], QXProgressPacer::kPostIntervalUs) << i;
    // The bar still moves visibly on the way: a post every frame or so of its 200 ms.
    EXPECT_GE(run.posted.size(), size_t(200000 / QXProgressPacer::kPostIntervalUs / 2));
}

TEST(QXProgressPacerTest, ASingleStepBeyondTheTotalIsPostedOnce)
{
    QXProgressPacer pacer;
    EXPECT_TRUE(pacer.step(1, 200, 0).post);
    const QXProgressPacer::Step over = pacer.step(400, 200, 1000);
    EXPECT_TRUE(over.post);
    EXPECT_EQ(0u, over.waitMs);
    EXPECT_FALSE(pacer.step(401, 200, 100000).post);
}

} // namespace

namespace {

QX_SUITE(QXProgressPacerClockTest, PREFIX_FREE);

TEST(QXProgressPacerClockTest, NeverGoesBackAcrossWholeSeconds)
{
    // Read for longer than a second, so that the whole seconds and the rest of the counter
    // are both carried over at least once.
    const std::int64_t first = QXProgressPacer::steadyNowUs();
    std::int64_t last = first;
    const ULONGLONG giveUp = GetTickCount64() + 10000;
    int reads = 0;
    while (last - first < 1200000 && GetTickCount64() < giveUp) {
        Sleep(1);
        const std::int64_t now = QXProgressPacer::steadyNowUs();
        ASSERT_GE(now, last) << "read " << reads;
        last = now;
        ++reads;
    }
    EXPECT_GE(last - first, 1200000);
}

TEST(QXProgressPacerClockTest, CountsMicrosecondsAsTheSystemTickCountsMilliseconds)
{
    // The same pause measured by both clocks; the tick count moves in steps of up to 16 ms,
    // and a loaded machine may stretch the pause, but not one clock against the other.
    const ULONGLONG tickBefore = GetTickCount64();
    const std::int64_t before = QXProgressPacer::steadyNowUs();
    Sleep(300);
    const std::int64_t after = QXProgressPacer::steadyNowUs();
    const ULONGLONG tickAfter = GetTickCount64();
    const double clockMs = double(after - before) / 1000.0;
    const double tickMs = double(tickAfter - tickBefore);
    EXPECT_GE(clockMs, 250.0);
    EXPECT_NEAR(tickMs, clockMs, 40.0);
}

} // namespace
