#include "gui/app/KmTimer.h"

#include "gui/app/KmTimerService.h"
#include "KmTestMessageLoop.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

// Counts the ticks of the timers connected to it and remembers when they came.
class TickCounter : public KmSlotReceiver
{
public:
    void onTimeout()
    {
        ++ticks;
        times.push_back(GetTickCount());
    }

    int ticks = 0;
    std::vector<DWORD> times;
};

// This process's timer window: test programs running beside this one have their own, of the
// same class, on the same desktop.
HWND findTimerWindow()
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"KmTimerServiceWindow", nullptr)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            return window;
    }
    return nullptr;
}

// The timer service is process-wide; every test starts with no timer running.
class KmTimerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(KmTimerService::instance()->timerCount(), 0); }
    void TearDown() override { EXPECT_EQ(KmTimerService::instance()->timerCount(), 0); }
};

TEST_F(KmTimerTest, TicksRepeatedlyUnderTheMessageLoopUntilStopped)
{
    KmTimer timer;
    TickCounter counter;
    timer.timeout().connect(&counter, &TickCounter::onTimeout);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.interval(), -1);
    EXPECT_EQ(timer.timerId(), -1);

    timer.start(20);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 20);
    EXPECT_NE(timer.timerId(), -1);
    EXPECT_EQ(counter.ticks, 0) << "ticks come from the loop, never from start";

    ASSERT_TRUE(runMessageLoopUntil([&] { return counter.ticks >= 3; }, 5000));
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.interval(), -1);
    EXPECT_EQ(timer.timerId(), -1);
    const int ticks = counter.ticks;
    runMessageLoopFor(100);
    EXPECT_EQ(counter.ticks, ticks);
}

TEST_F(KmTimerTest, StartingWithTheSameIntervalKeepsTheRunningCountdown)
{
    KmTimer timer;
    TickCounter counter;
    timer.timeout().connect(&counter, &TickCounter::onTimeout);
    const DWORD started = GetTickCount();
    timer.start(400);
    const int id = timer.timerId();

    runMessageLoopFor(250);
    ASSERT_EQ(counter.ticks, 0);
    timer.start(400);
    EXPECT_EQ(timer.timerId(), id) << "the Win32 timer was not replaced";

    ASSERT_TRUE(runMessageLoopUntil([&] { return counter.ticks >= 1; }, 5000));
    // A restart at 250 ms would have put the tick at 650 ms or later.
    EXPECT_LT(counter.times[0] - started, 600u);
    timer.stop();
}

TEST_F(KmTimerTest, StartingWithAnotherIntervalRestartsUnderANewId)
{
    KmTimer timer;
    timer.start(1000);
    const int id = timer.timerId();
    timer.start(30);
    EXPECT_NE(timer.timerId(), id);
    EXPECT_EQ(timer.interval(), 30);
    EXPECT_EQ(KmTimerService::instance()->timerCount(), 1);

    TickCounter counter;
    timer.timeout().connect(&counter, &TickCounter::onTimeout);
    EXPECT_TRUE(runMessageLoopUntil([&] { return counter.ticks >= 1; }, 2000));
}

TEST_F(KmTimerTest, IdsSkipThoseInUseAndContinueFromTheCounter)
{
    KmTimerService* service = KmTimerService::instance();
    const int first = service->nextId();
    KmTimer a;
    KmTimer b;
    a.start(1000);
    b.start(1000);
    EXPECT_EQ(a.timerId(), first);
    EXPECT_EQ(b.timerId(), first + 1);
    EXPECT_EQ(service->nextId(), first + 2);

    // The id of a stopped timer is not handed out again while the counter goes on.
    a.stop();
    KmTimer c;
    c.start(1000);
    EXPECT_EQ(c.timerId(), first + 2);

    b.stop();
    c.stop();
    KmTimer d;
    d.start(1000);
    EXPECT_EQ(d.timerId(), first + 3);
}

TEST_F(KmTimerTest, TheHiddenWindowLivesExactlyWhileATimerRuns)
{
    EXPECT_EQ(findTimerWindow(), nullptr);
    KmTimer a;
    KmTimer b;
    a.start(1000);
    const HWND window = findTimerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(KmTimerService::instance()->window(), window);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_POPUP, static_cast<LONG>(WS_POPUP));
    EXPECT_EQ(GetParent(window), nullptr);
    EXPECT_EQ(GetWindowTextLengthW(window), 0);
    EXPECT_EQ(GetClassLongW(window, GCL_STYLE),
              static_cast<DWORD>(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS));

    b.start(1000);
    EXPECT_EQ(findTimerWindow(), window) << "all timers share one window";
    a.stop();
    EXPECT_TRUE(IsWindow(window));
    b.stop();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(findTimerWindow(), nullptr);
    EXPECT_EQ(KmTimerService::instance()->window(), nullptr);

    a.start(1000);
    const HWND again = findTimerWindow();
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(IsWindow(again));
    a.stop();
    EXPECT_EQ(findTimerWindow(), nullptr);
}

TEST_F(KmTimerTest, DestroyingARunningTimerStopsItAndItsWindowGoes)
{
    KmTimer* timer = new KmTimer;
    ASSERT_NE(timer, nullptr);
    timer->start(10);
    ASSERT_NE(findTimerWindow(), nullptr);
    delete timer;
    EXPECT_EQ(findTimerWindow(), nullptr);
    EXPECT_EQ(KmTimerService::instance()->timerCount(), 0);
}

// A slot that stops, or even deletes, its own timer while the timer's tick is delivered.
class SelfDeleter : public KmSlotReceiver
{
public:
    void onTimeout()
    {
        ++ticks;
        delete timer;
        timer = nullptr;
    }

    KmTimer* timer = nullptr;
    int ticks = 0;
};

TEST_F(KmTimerTest, ASlotMayDeleteItsOwnTimer)
{
    SelfDeleter deleter;
    deleter.timer = new KmTimer;
    ASSERT_NE(deleter.timer, nullptr);
    deleter.timer->timeout().connect(&deleter, &SelfDeleter::onTimeout);
    deleter.timer->start(10);
    ASSERT_TRUE(runMessageLoopUntil([&] { return deleter.ticks >= 1; }, 2000));
    runMessageLoopFor(60);
    EXPECT_EQ(deleter.ticks, 1);
    EXPECT_EQ(findTimerWindow(), nullptr);
}

TEST_F(KmTimerTest, ATickForAnUnknownIdIsIgnored)
{
    KmTimer timer;
    TickCounter counter;
    timer.timeout().connect(&counter, &TickCounter::onTimeout);
    timer.start(100000);
    const HWND window = KmTimerService::instance()->window();
    ASSERT_NE(window, nullptr);

    SendMessageW(window, WM_TIMER, static_cast<WPARAM>(timer.timerId() + 1000), 0);
    EXPECT_EQ(counter.ticks, 0);
    // The same path with the running timer's id does deliver, so the check above means
    // something.
    SendMessageW(window, WM_TIMER, static_cast<WPARAM>(timer.timerId()), 0);
    EXPECT_EQ(counter.ticks, 1);
    timer.stop();
}

TEST_F(KmTimerTest, ANegativeIntervalIsRefused)
{
    KmTimer timer;
    timer.start(-5);
    EXPECT_FALSE(timer.isActive());
    timer.start(1000);
    const int id = timer.timerId();
    timer.start(-5);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.timerId(), id);
    EXPECT_EQ(timer.interval(), 1000);
}

} // namespace
