#include "uninstall/ThreadLock.h"

#include <gtest/gtest.h>

#include "tests/support/TestSuites.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

QX_SUITE(ThreadLockTest, PREFIX_FREE);

TEST(ThreadLockTest, ThreadsNeverHoldItTogether)
{
    ThreadLock lock;
    // A plain (non-atomic) read-modify-write with a pause in the middle loses updates as soon
    // as two threads are inside at once; the flag catches an overlap even when no update is
    // lost. The threads start together, so that they contend from the first round.
    volatile long counter = 0;
    std::atomic<int> ready{0};
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                Sleep(0);
            for (int i = 0; i < kRounds; ++i) {
                ThreadLock::Guard guard(lock);
                if (inside.fetch_add(1) != 0)
                    overlaps.fetch_add(1);
                const long seen = counter;
                if (i % 8 == 0)
                    Sleep(0);
                counter = seen + 1;
                inside.fetch_sub(1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kThreads * kRounds, counter);
    EXPECT_EQ(0, overlaps.load());
}

TEST(ThreadLockTest, AWaiterGoesOnOnlyAfterTheHolderLetsGo)
{
    ThreadLock lock;
    std::atomic<bool> released{false};
    std::atomic<bool> tookItBeforeRelease{false};
    std::atomic<bool> took{false};
    lock.lock();
    std::thread waiter([&] {
        ThreadLock::Guard guard(lock);
        tookItBeforeRelease = !released.load();
        took = true;
    });
    Sleep(100);
    EXPECT_FALSE(took.load());
    released = true;
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(took.load());
    EXPECT_FALSE(tookItBeforeRelease.load());
}

} // namespace
