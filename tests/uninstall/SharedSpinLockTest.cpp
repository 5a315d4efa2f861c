/*
 * Checks, from several threads of one process, that a named lock admits one holder at a time, is
 * shared by two objects opened under the same name, and passes on when its holding thread has
 * ended. The first three tests open a lock under a name from uniqueName and join their threads
 * before reading what those wrote by reference. The last one skips open() and expects lock() to
 * fail.
 */
#include "uninstall/SharedSpinLock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The process id keeps two test runs in one session from sharing a lock.
std::wstring uniqueName(const wchar_t* what)
{
    return L"Local\\QXSpinLockTest:" + std::wstring(what) + L":" + std::to_wstring(GetCurrentProcessId());
}

TEST(SharedSpinLockTest, ThreadsNeverHoldItTogether)
{
    SharedSpinLock lock;
    ASSERT_TRUE(lock.open(uniqueName(L"exclusion")));
    // A plain (non-atomic) read-modify-write with a pause in the middle loses updates as
    // soon as two threads are inside at once.
    volatile long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                SharedSpinLock::Guard guard(lock);
                ASSERT_TRUE(guard.isLocked());
                const long seen = counter;
                if (i % 50 == 0)
                    Sleep(0);
                counter = seen + 1;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 500 rounds; one lost update would leave less.
    EXPECT_EQ(2000, counter);
}

TEST(SharedSpinLockTest, SameNameIsOneLockAcrossObjects)
{
    const std::wstring name = uniqueName(L"shared");
    SharedSpinLock first, second;
    ASSERT_TRUE(first.open(name));
    ASSERT_TRUE(second.open(name));
    ASSERT_TRUE(first.lock());
    // Starts true so that only a refused lock() can make it false.
    bool taken = true;
    std::thread other([&] { taken = second.lock(); }); // a live holder: gives up after 2 s
    other.join();
    EXPECT_FALSE(taken);
    first.unlock();
    std::thread after([&] {
        taken = second.lock();
        if (taken)
            second.unlock();
    });
    after.join();
    EXPECT_TRUE(taken);
}

TEST(SharedSpinLockTest, LockOfDeadHolderIsTakenOver)
{
    const std::wstring name = uniqueName(L"dead");
    SharedSpinLock lock;
    ASSERT_TRUE(lock.open(name));
    std::thread holder([&] { ASSERT_TRUE(lock.lock()); }); // ends without unlocking
    holder.join();
    const ULONGLONG before = GetTickCount64();
    EXPECT_TRUE(lock.lock());
    // Well under the 2 s give-up time, so a takeover is told apart from a wait.
    EXPECT_LT(GetTickCount64() - before, 1000u);
    lock.unlock();
}

TEST(SharedSpinLockTest, ClosedLockDoesNothing)
{
    SharedSpinLock lock;
    EXPECT_FALSE(lock.isOpen());
    EXPECT_FALSE(lock.lock());
    lock.unlock();
}

} // namespace
