#include "uninstall/WorkerThread.h"

#include "tests/uninstall/AddressSpaceFiller.h"

#include <gtest/gtest.h>

#include <atomic>
#include "tests/support/TestSuites.h"

namespace {

// Records the thread it ran on, and waits for a stop when told to.
class RecordingWorker : public WorkerThread {
public:
    using WorkerThread::run;
    // Stops here, while the members that run() uses still exist; a base destructor would come too
    // late.
    ~RecordingWorker() override { stop(); }
    // This override hides the base's other run(), which the using-declaration above brings back.
    void run() override
    {
        m_threadId = GetCurrentThreadId();
        while (m_waitForStop && !isStopRequested())
            Sleep(1);
        // Sampled inside run(), because the flag is already cleared once stop() has returned.
        m_sawStop = isStopRequested();
        ++m_runs;
    }
    std::atomic<DWORD> m_threadId{0};
    std::atomic<bool> m_waitForStop{false};
    std::atomic<bool> m_sawStop{false};
    std::atomic<int> m_runs{0};
};

QX_SUITE(WorkerThreadTest, PREFIX_FREE);

TEST(WorkerThreadTest, ForegroundRunsOnCallingThread)
{
    RecordingWorker worker;
    worker.run(WorkerThread::Background::No);
    EXPECT_EQ(GetCurrentThreadId(), worker.m_threadId.load());
    EXPECT_EQ(1, worker.m_runs.load());
    EXPECT_FALSE(worker.isRunning());
}

TEST(WorkerThreadTest, BackgroundRunsOnItsOwnThread)
{
    RecordingWorker worker;
    worker.run(WorkerThread::Background::Yes);
    worker.join();
    EXPECT_NE(0u, worker.m_threadId.load());
    EXPECT_NE(GetCurrentThreadId(), worker.m_threadId.load());
    EXPECT_EQ(1, worker.m_runs.load());
}

TEST(WorkerThreadTest, StopRaisesFlagAndJoins)
{
    RecordingWorker worker;
    // Set before start(), or run() could finish before it sees the flag.
    worker.m_waitForStop = true;
    ASSERT_TRUE(worker.start(0, false));
    Sleep(20);
    EXPECT_TRUE(worker.isRunning());
    worker.stop();
    EXPECT_TRUE(worker.m_sawStop.load());
    EXPECT_EQ(1, worker.m_runs.load());
    EXPECT_FALSE(worker.isRunning());
    EXPECT_FALSE(worker.isStopRequested()); // cleared for a later start
}

TEST(WorkerThreadTest, JoinResumesSuspendedThread)
{
    RecordingWorker worker;
    ASSERT_TRUE(worker.start(0, true));
    Sleep(50);
    EXPECT_EQ(0, worker.m_runs.load()); // still suspended
    worker.join();
    EXPECT_EQ(1, worker.m_runs.load());
}

TEST(WorkerThreadTest, FailedStartSaysSoAndRunsNothing)
{
    RecordingWorker worker;
    bool started = true;
    DWORD error = 0;
    {
        AddressSpaceFiller filler;
        if (!AddressSpaceFiller::blocksThreads())
            GTEST_SKIP() << AddressSpaceFiller::kNotBlocked;
        started = worker.run(WorkerThread::Background::Yes);
        error = worker.startError();
    }
    EXPECT_FALSE(started);
    EXPECT_NE(0u, error);
    EXPECT_FALSE(worker.isRunning());
    worker.stop(); // nothing to join
    EXPECT_EQ(0, worker.m_runs.load());
    // Once there is room again, the same worker starts.
    EXPECT_TRUE(worker.run(WorkerThread::Background::Yes));
    worker.join();
    EXPECT_EQ(1, worker.m_runs.load());
}

} // namespace
