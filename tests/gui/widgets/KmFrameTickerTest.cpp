#include "gui/widgets/KmFrameTicker.h"

#include <string>
#include <vector>

#include "tests/support/TestMessageLoop.h"
#include "WidgetTestSupport.h"
#include "gui/widgets/KmGraphicsFrameItem.h"

using namespace widgettest;

namespace {

struct Advance {
    int time;
    std::string who;
    bool operator==(const Advance& other) const { return time == other.time && who == other.who; }
};

void PrintTo(const Advance& a, std::ostream* out)
{
    *out << a.who << "@" << a.time;
}

// A frame item whose frames last `period` ms: each advance is logged with the ticker time the
// test keeps, and the item schedules itself again as a real one does.
class StubFrameItem : public KmGraphicsFrameItem {
public:
    StubFrameItem(const char* who, int period, std::vector<Advance>* log, const int* now)
        : m_who(who), m_period(period), m_log(log), m_now(now)
    {
    }
    void advanceFrame() override
    {
        m_log->push_back({*m_now, m_who});
        KmFrameTicker::instance()->schedule(this, m_period);
    }
    void start() { KmFrameTicker::instance()->schedule(this, m_period); }

private:
    std::string m_who;
    int m_period;
    std::vector<Advance>* m_log;
    const int* m_now;
};

class KmFrameTickerTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        m_ticker = KmFrameTicker::instance();
        ASSERT_NE(m_ticker, nullptr);
    }

    // One tick of the ticker, with the clock moved on by the interval it waited.
    void tick()
    {
        m_now += m_ticker->interval();
        m_ticker->tick();
    }

    KmFrameTicker* m_ticker = nullptr;
    std::vector<Advance> m_log;
    int m_now = 0;
};

} // namespace

TEST_F(KmFrameTickerTest, TwoItemsShareOneTimerAtTheSmallestRemainingTime)
{
    StubFrameItem slow("slow", 100, &m_log, &m_now);
    StubFrameItem fast("fast", 40, &m_log, &m_now);
    slow.start();
    fast.start();
    EXPECT_EQ(m_ticker->interval(), 40);
    EXPECT_EQ(m_ticker->timer().interval(), 40);

    tick();
    EXPECT_EQ(m_ticker->remaining(&slow), 60);
    EXPECT_EQ(m_ticker->interval(), 40);
    tick();
    // After the second tick the slow item has 20 ms left, so the next tick comes at 100 ms,
    // exactly when it is due.
    EXPECT_EQ(m_ticker->remaining(&slow), 20);
    EXPECT_EQ(m_ticker->interval(), 20);
    EXPECT_EQ(m_ticker->timer().interval(), 20);
    tick();
    tick();
    tick();

    const std::vector<Advance> expected = {{40, "fast"}, {80, "fast"}, {100, "slow"}, {120, "fast"}, {160, "fast"}};
    EXPECT_EQ(m_log, expected);
}

TEST_F(KmFrameTickerTest, TimerRunsOnlyWhileSomethingIsScheduled)
{
    StubFrameItem item("item", 50, &m_log, &m_now);
    item.start();
    EXPECT_TRUE(m_ticker->isScheduled(&item));
    EXPECT_TRUE(m_ticker->timer().isActive());

    m_ticker->unschedule(&item);
    EXPECT_FALSE(m_ticker->isScheduled(&item));
    EXPECT_EQ(m_ticker->interval(), KmFrameTicker::kIdleInterval);
    EXPECT_FALSE(m_ticker->timer().isActive());
}

TEST_F(KmFrameTickerTest, DelayBelowOneTakesTheItemOut)
{
    StubFrameItem item("item", 50, &m_log, &m_now);
    item.start();
    m_ticker->schedule(&item, 0);
    EXPECT_FALSE(m_ticker->isScheduled(&item));
    item.start();
    m_ticker->schedule(&item, -5);
    EXPECT_FALSE(m_ticker->isScheduled(&item));
    EXPECT_EQ(m_ticker->count(), 0);
}

TEST_F(KmFrameTickerTest, ShorterDelayRestartsTheTimerAtOnce)
{
    StubFrameItem slow("slow", 300, &m_log, &m_now);
    StubFrameItem fast("fast", 30, &m_log, &m_now);
    slow.start();
    EXPECT_EQ(m_ticker->timer().interval(), 300);
    const int firstId = m_ticker->timer().timerId();
    fast.start();
    EXPECT_EQ(m_ticker->timer().interval(), 30);
    EXPECT_NE(m_ticker->timer().timerId(), firstId);

    // A longer delay does not restart it: the next tick recomputes the interval anyway.
    const int secondId = m_ticker->timer().timerId();
    m_ticker->schedule(&fast, 500);
    EXPECT_EQ(m_ticker->timer().timerId(), secondId);
}

TEST_F(KmFrameTickerTest, DestroyedItemLeavesTheTicker)
{
    StubFrameItem* item = new StubFrameItem("gone", 40, &m_log, &m_now);
    StubFrameItem stays("stays", 100, &m_log, &m_now);
    item->start();
    stays.start();
    delete item;
    EXPECT_EQ(m_ticker->count(), 1);
    // The timer no longer waits for the item that went.
    EXPECT_EQ(m_ticker->interval(), 100);
    tick();
    const std::vector<Advance> expected = {{100, "stays"}};
    EXPECT_EQ(m_log, expected);
}

namespace {

// Deletes another item from inside its own frame change.
class DeletingFrameItem : public KmGraphicsFrameItem {
public:
    explicit DeletingFrameItem(int* advances) : m_advances(advances) {}
    KmGraphicsFrameItem* victim = nullptr;
    void advanceFrame() override
    {
        ++*m_advances;
        delete victim;
        victim = nullptr;
    }

private:
    int* m_advances;
};

} // namespace

TEST_F(KmFrameTickerTest, ItemDeletedByAnotherItemsFrameChangeIsSkipped)
{
    // Both are due in the same tick; whichever the ticker reaches first deletes the other.
    int advances = 0;
    DeletingFrameItem* first = new DeletingFrameItem(&advances);
    DeletingFrameItem* second = new DeletingFrameItem(&advances);
    first->victim = second;
    second->victim = first;
    KmWeakPtr<KmGraphicsFrameItem> firstAlive(first);
    KmWeakPtr<KmGraphicsFrameItem> secondAlive(second);
    m_ticker->schedule(first, 30);
    m_ticker->schedule(second, 30);
    tick();
    EXPECT_EQ(advances, 1);
    ASSERT_NE(bool(firstAlive), bool(secondAlive));
    // The survivor did not schedule itself again, so the ticker is empty and idle.
    EXPECT_EQ(m_ticker->count(), 0);
    EXPECT_FALSE(m_ticker->timer().isActive());
    delete (firstAlive ? firstAlive.data() : secondAlive.data());
}

TEST_F(KmFrameTickerTest, RealTimerDrivesTheFrames)
{
    StubFrameItem item("item", 20, &m_log, &m_now);
    item.start();
    EXPECT_TRUE(runMessageLoopUntil([this] { return m_log.size() >= 3; }, 5000));
}
