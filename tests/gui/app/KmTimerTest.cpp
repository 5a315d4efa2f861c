#include "gui/app/KmTimer.h"

#include "gui/app/KmTimerService.h"
#include "tests/support/TestMessageLoop.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <vector>

namespace {

// Counts the ticks of the timers connected to it. Counters that share a `log` append their
// name to it on every tick, so that a test can read the order in which timers fired.
class TickCounter : public KmSlotReceiver
{
public:
    TickCounter() = default;
    TickCounter(std::vector<const char*>* sharedLog, const char* counterName)
        : log(sharedLog), name(counterName)
    {
    }

    void onTimeout()
    {
        ++ticks;
        if (log)
            log->push_back(name);
    }

    int ticks = 0;
    std::vector<const char*>* log = nullptr;
    const char* name = "";
};

BOOL CALLBACK collectTimerWindow(HWND window, LPARAM list)
{
    wchar_t name[64] = {};
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && GetClassNameW(window, name, 64) > 0
        && wcscmp(name, L"KmTimerServiceWindow") == 0)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The timer windows of this process's GUI thread (the test's). Other test programs run at the
// same time and have timer windows of the same class on the same desktop, so a desktop-wide
// search would find theirs.
std::vector<HWND> timerWindowsOfThisThread()
{
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), &collectTimerWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The one timer window of this thread, or null when there is none.
HWND findTimerWindow()
{
    const std::vector<HWND> windows = timerWindowsOfThisThread();
    EXPECT_LE(windows.size(), 1u) << "the service keeps one window";
    return windows.empty() ? nullptr : windows.front();
}

// The timer service is process-wide; every test starts with no timer running.
class KmTimerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(KmTimerService::instance()->timerCount(), 0); }
    // Timers local to a test body are already destroyed here, so a count above zero means a
    // running timer was left behind.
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
    // Five intervals of 20 ms pass, enough for a timer that was still running to show itself.
    runMessageLoopFor(100);
    EXPECT_EQ(counter.ticks, ticks);
}

TEST_F(KmTimerTest, StartingWithTheSameIntervalKeepsTheRunningCountdown)
{
    // Measured against other timers rather than the clock: `kept` starts together with a
    // reference of 400 ms; when that fires, `kept` is started again with its own interval
    // and a second reference of 800 ms begins. Left alone, `kept` fires 600 ms later, before
    // the second reference; restarted, it would fire 1000 ms later, after it.
    std::vector<const char*> order;
    TickCounter keptCounter(&order, "kept");
    TickCounter firstReference(&order, "first reference");
    TickCounter secondReference(&order, "second reference");
    KmTimer kept;
    KmTimer first;
    KmTimer second;
    kept.timeout().connect(&keptCounter, &TickCounter::onTimeout);
    first.timeout().connect(&firstReference, &TickCounter::onTimeout);
    second.timeout().connect(&secondReference, &TickCounter::onTimeout);

    kept.start(1000);
    first.start(400);
    const int id = kept.timerId();
    ASSERT_TRUE(runMessageLoopUntil([&] { return firstReference.ticks >= 1; }, 10000));
    first.stop();
    ASSERT_EQ(keptCounter.ticks, 0) << "the reference is the shorter timer";

    kept.start(1000);
    second.start(800);
    EXPECT_EQ(kept.timerId(), id) << "the Win32 timer was not replaced";
    ASSERT_TRUE(runMessageLoopUntil(
        [&] { return keptCounter.ticks >= 1 && secondReference.ticks >= 1; }, 10000));
    kept.stop();
    second.stop();
    ASSERT_GE(order.size(), 3u);
    EXPECT_STREQ(order[1], "kept") << "the countdown was restarted: " << order[1] << " came first";
}

TEST_F(KmTimerTest, StartingWithAnotherIntervalRestartsUnderANewId)
{
    KmTimer timer;
    timer.start(1000);
    const int id = timer.timerId();
    timer.start(30);
    EXPECT_NE(timer.timerId(), id);
    EXPECT_EQ(timer.interval(), 30);
    // The old timer was replaced, not joined by a second one.
    EXPECT_EQ(KmTimerService::instance()->timerCount(), 1);

    TickCounter counter;
    // Connecting after the start loses no tick, because none can arrive before the loop runs.
    timer.timeout().connect(&counter, &TickCounter::onTimeout);
    EXPECT_TRUE(runMessageLoopUntil([&] { return counter.ticks >= 1; }, 2000));
}

TEST_F(KmTimerTest, IdsSkipThoseInUseAndContinueFromTheCounter)
{
    KmTimerService* service = KmTimerService::instance();
    // Asking for the next id does not use it up: the first timer started below receives this very
    // value.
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
    // The id `first` is free again, but the counter stands at first + 2 and that is what `c` gets.
    EXPECT_EQ(c.timerId(), first + 2);

    b.stop();
    c.stop();
    KmTimer d;
    d.start(1000);
    // No timer was running just before this start, so the counter also outlives the moment when
    // the last one stops.
    EXPECT_EQ(d.timerId(), first + 3);
}

TEST_F(KmTimerTest, TimersRunningTogetherTickUnderTheirOwnIds)
{
    // Each Win32 timer of the window is told apart by the id WM_TIMER carries: timers keyed by
    // anything else would share or lose their ticks.
    KmTimer timers[3];
    TickCounter counters[3];
    for (int i = 0; i < 3; ++i) {
        timers[i].timeout().connect(&counters[i], &TickCounter::onTimeout);
        timers[i].start(15 + 10 * i);
    }
    EXPECT_NE(timers[0].timerId(), timers[1].timerId());
    EXPECT_NE(timers[1].timerId(), timers[2].timerId());
    EXPECT_EQ(KmTimerService::instance()->timerCount(), 3);
    ASSERT_TRUE(runMessageLoopUntil(
        [&] { return counters[0].ticks >= 2 && counters[1].ticks >= 2 && counters[2].ticks >= 2; },
        10000));

    for (KmTimer& timer : timers)
        timer.stop();
}

TEST_F(KmTimerTest, TheHiddenWindowIsMadeOnceAndKeptWhenTheLastTimerStops)
{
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
    b.stop();
    EXPECT_EQ(KmTimerService::instance()->timerCount(), 0);
    EXPECT_TRUE(IsWindow(window)) << "the last timer stopping keeps the window";
    EXPECT_EQ(KmTimerService::instance()->window(), window);

    // Started and stopped over and over, as the scene's repaint timer is: the same window
    // every time, and it still delivers.
    TickCounter counter;
    a.timeout().connect(&counter, &TickCounter::onTimeout);
    for (int i = 0; i < 20; ++i) {
        a.start(1000);
        EXPECT_EQ(KmTimerService::instance()->window(), window) << i;
        a.stop();
    }
    a.start(10);
    EXPECT_EQ(findTimerWindow(), window);
    EXPECT_TRUE(runMessageLoopUntil([&] { return counter.ticks >= 1; }, 2000));
    a.stop();
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(KmTimerTest, DestroyingARunningTimerStopsIt)
{
    TickCounter counter;
    KmTimer* timer = new KmTimer;
    ASSERT_NE(timer, nullptr);
    timer->timeout().connect(&counter, &TickCounter::onTimeout);
    timer->start(10);
    const HWND window = findTimerWindow();
    ASSERT_NE(window, nullptr);
    delete timer;
    EXPECT_EQ(KmTimerService::instance()->timerCount(), 0);
    runMessageLoopFor(60);
    EXPECT_EQ(counter.ticks, 0);
    EXPECT_TRUE(IsWindow(window));
}

// A slot that stops, or even deletes, its own timer while the timer's tick is delivered.
class SelfDeleter : public KmSlotReceiver
{
public:
    void onTimeout()
    {
        ++ticks;
        // The tick is still being delivered at this point, so the code that called the slot must
        // not touch the timer once it returns.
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
    EXPECT_EQ(KmTimerService::instance()->timerCount(), 0);
}

TEST_F(KmTimerTest, ATickForAnUnknownIdIsIgnored)
{
    KmTimer timer;
    TickCounter counter;
    timer.timeout().connect(&counter, &TickCounter::onTimeout);
    // The long interval keeps a real tick from mixing with the messages sent by hand.
    timer.start(100000);
    const HWND window = KmTimerService::instance()->window();
    ASSERT_NE(window, nullptr);

    // SendMessageW calls the window procedure directly, so the result can be checked without
    // running the loop. With one timer running, its id plus 1000 belongs to none.
    SendMessageW(window, WM_TIMER, static_cast<WPARAM>(timer.timerId() + 1000), 0);
    EXPECT_EQ(counter.ticks, 0);
    // The same path with the running timer's id does deliver, so the check above means
    // something.
    SendMessageW(window, WM_TIMER, static_cast<WPARAM>(timer.timerId()), 0);
    EXPECT_EQ(counter.ticks, 1);
    timer.stop();
}

TEST_F(KmTimerTest, ForgedDestroyMessagesLeaveTheTimersRunning)
{
    KmTimer timer;
    TickCounter counter;
    timer.timeout().connect(&counter, &TickCounter::onTimeout);
    timer.start(100000);
    const HWND window = KmTimerService::instance()->window();
    ASSERT_NE(window, nullptr);
    // What any program on the desktop can send to the hidden window.
    SendMessageW(window, WM_DESTROY, 0, 0);
    SendMessageW(window, WM_NCDESTROY, 0, 0);
    EXPECT_TRUE(IsWindow(window));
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
    // On a running timer the refused call changes nothing: id and interval stay those of the
    // earlier start.
    timer.start(-5);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.timerId(), id);
    EXPECT_EQ(timer.interval(), 1000);
}

} // namespace
