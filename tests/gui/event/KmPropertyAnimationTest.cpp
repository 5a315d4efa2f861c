/*
 * Drives property animations on recording items and checks what gets written, in which order the
 * clock visits animations, and who is left alive afterwards. A started animation is queued, joins
 * the shared clock on the next start/stop step, and then each time update makes it write through
 * the item's setProperty(), where a test can hook in. Several tests use that hook to delete or
 * stop things in the middle of a clock pass. Weak pointers tell whether an animation is gone,
 * since a raw pointer cannot be asked. The last test lets the real timers do the work instead.
 */
#include "gui/event/KmPropertyAnimation.h"

#include "gui/app/KmDeferredDelete.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmAnimationTimer.h"
#include "gui/scene/KmGraphicsItem.h"
#include "tests/support/TestMessageLoop.h"
#include "EventTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Counts every property write into any recorded item, also after the item is gone: a
// write into a deleted item would show here.
int g_writes = 0;

// An item that records the values written into its properties and may act on a write.
class RecordedItem : public KmGraphicsItem {
public:
    std::vector<double> opacities;
    std::function<void()> onWrite;

    void setProperty(const KmString& name, const KmVariant& value) override
    {
        ++g_writes;
        KmGraphicsItem::setProperty(name, value);
        // The value is read back from the item after the base call, so the list holds what the
        // item stored and not what was passed in.
        if (name == KmString("opacity"))
            opacities.push_back(opacity());
        // This call must stay last: the callback may delete the item, so no member may be touched
        // after it returns.
        if (onWrite)
            onWrite();
    }
};

// The clock is driven by hand, one 16 ms step per tick, so that values are exact; the real
// timers never get to run because no message loop runs outside the marked tests.
class KmPropertyAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is a global and keeps its value between tests, so each one has to start it
        // at zero.
        g_writes = 0;
        clock = KmAnimationTimer::instance();
        ASSERT_NE(clock, nullptr);
        clock->setConsistentTiming(true);
    }

    void TearDown() override
    {
        // The clock instance is shared by the tests, so whatever a test left running is taken off
        // it, and timing by hand is switched off again for whoever uses it next.
        clock->stopAll();
        clock->setConsistentTiming(false);
    }

    // One start/stop step (queued animations join), then one tick of 16 ms.
    void tick()
    {
        clock->startStopTick();
        clock->updateAnimationsTime();
    }

    // Makes an unstarted opacity animation on the heap. An item that dies stops and detaches its
    // animations but does not delete them, so the caller must either start the result with
    // DeleteWhenStopped or delete it.
    KmPropertyAnimation* fade(KmGraphicsItem* item, int duration, double from, double to)
    {
        KmPropertyAnimation* animation = new KmPropertyAnimation(item, "opacity");
        animation->setDuration(duration);
        animation->setStartValue(from);
        animation->setEndValue(to);
        return animation;
    }

    KmAnimationTimer* clock = nullptr;
};

TEST_F(KmPropertyAnimationTest, FadesOpacityWithEasingToExactlyTheEnd)
{
    RecordedItem item;
    KmPropertyAnimation* animation = fade(&item, 150, 0.0, 1.0);
    KmWeakPtr<KmRttiObject> watch(animation);
    animation->setEasingCurve(KmEasingCurve(KmEasingCurve::InOutQuad));
    EXPECT_EQ(animation->targetObject(), &item);
    ASSERT_EQ(item.animations().size(), 1u);
    // Drops anything written during setup, so that index 0 below is the write made by start().
    item.opacities.clear();

    animation->start(KmAbstractAnimation::DeleteWhenStopped);
    // Ten ticks are enough, since 10 * 16 = 160 ms passes the 150 ms duration. The limit of 20
    // keeps the test from hanging if the animation never stops.
    for (int i = 0; i < 20 && animation->state() == KmAbstractAnimation::Running; ++i)
        tick();
    // The animation can still be read here although it was started with DeleteWhenStopped, because
    // its deletion waits for a message loop and none has run yet.
    EXPECT_EQ(animation->state(), KmAbstractAnimation::Stopped);

    // Time 0 at start, then 16, 32, ... ms, and the end clamped to 150 ms.
    const KmEasingCurve curve(KmEasingCurve::InOutQuad);
    // One write at time 0, nine at 16 to 144 ms and one at the clamped end make 11.
    ASSERT_EQ(item.opacities.size(), 11u);
    // The last entry is left out because it belongs to 150 ms, not to 16 * 10 = 160 ms.
    for (std::size_t i = 0; i + 1 < item.opacities.size(); ++i)
        EXPECT_DOUBLE_EQ(item.opacities[i], curve.valueForProgress(16.0 * double(i) / 150.0)) << i;
    EXPECT_EQ(item.opacities.back(), 1.0);
    // Slow, then fast, then slow.
    const double first = item.opacities[1] - item.opacities[0];
    // Entries 4 and 5 are at 64 and 80 ms, on either side of the half way point at 75 ms, where
    // this curve is steepest.
    const double middle = item.opacities[5] - item.opacities[4];
    const double last = item.opacities[10] - item.opacities[9];
    EXPECT_LT(first, middle);
    EXPECT_LT(last, middle);
    EXPECT_TRUE(runMessageLoopUntil([&] { return watch.isNull(); }, 2000)) << "deleted once stopped";
    EXPECT_TRUE(item.animations().empty());
}

// Seeks without start() or the clock: half way from 1 to 30 is 15.5, which must be stored as the
// integer 15.
TEST_F(KmPropertyAnimationTest, AnIntegerFlashCountsUpByTruncation)
{
    RecordedItem item;
    KmPropertyAnimation animation(&item, "flash");
    animation.setDuration(1000);
    animation.setStartValue(1);
    animation.setEndValue(30);
    animation.setCurrentTime(500);
    EXPECT_TRUE(item.property("flash") == KmVariant(15));
}

TEST_F(KmPropertyAnimationTest, AnItemDeletedMidRunIsNeverWrittenAgain)
{
    RecordedItem* item = new RecordedItem;
    KmPropertyAnimation* animation = fade(item, 300, 0.0, 1.0);
    KmWeakPtr<KmRttiObject> watch(animation);
    animation->start(KmAbstractAnimation::DeleteWhenStopped);
    // The first tick moves the animation from the queue onto the clock, and the second shows it in
    // mid run, at 32 of 300 ms.
    tick();
    tick();
    ASSERT_EQ(clock->animations().size(), 1u);
    const int writes = g_writes;

    // No message loop has run, so the animation outlives its item and can be asked for its state
    // and target below.
    delete item;
    EXPECT_EQ(animation->state(), KmAbstractAnimation::Stopped) << "the item stops its animations";
    EXPECT_EQ(animation->targetObject(), nullptr);
    EXPECT_TRUE(clock->animations().empty()) << "gone from the clock before the next tick";
    tick();
    EXPECT_EQ(g_writes, writes);
    EXPECT_TRUE(runMessageLoopUntil([&] { return watch.isNull(); }, 2000));
}

TEST_F(KmPropertyAnimationTest, AnUpdateThatDeletesItsOwnTargetLeavesTheClockConsistent)
{
    RecordedItem* doomed = new RecordedItem;
    RecordedItem other;
    KmPropertyAnimation* first = fade(doomed, 300, 0.0, 1.0);
    KmPropertyAnimation* second = fade(&other, 300, 0.0, 1.0);
    KmWeakPtr<KmRttiObject> firstWatch(first);
    first->start(KmAbstractAnimation::DeleteWhenStopped);
    second->start(KmAbstractAnimation::DeleteWhenStopped);
    // Both must be on the clock before the hook is set, and their order matters: the deleting
    // animation has to come first for a skipped neighbour to show.
    tick();
    ASSERT_EQ(clock->animations().size(), 2u);
    ASSERT_EQ(clock->animations()[0], first);

    // The first animation's next write deletes its target; the second must still get its
    // step in the same tick.
    doomed->onWrite = [doomed] { delete doomed; };
    const std::size_t before = other.opacities.size();
    // Only the time update is called, so that exactly one pass lies between the two counts.
    clock->updateAnimationsTime();
    EXPECT_EQ(other.opacities.size(), before + 1) << "the other animation was not skipped";
    ASSERT_EQ(clock->animations().size(), 1u);
    EXPECT_EQ(clock->animations()[0], second);
    EXPECT_EQ(first->state(), KmAbstractAnimation::Stopped);
    tick();
    EXPECT_EQ(other.opacities.size(), before + 2);
    EXPECT_TRUE(runMessageLoopUntil([&] { return firstWatch.isNull(); }, 2000));
}

TEST_F(KmPropertyAnimationTest, AnUpdateThatDeletesAnotherRunningAnimationLeavesTheClockConsistent)
{
    // Both orders: the deleted animation runs before the deleting one, or after it.
    for (bool deleteEarlier : {false, true}) {
        RecordedItem a;
        RecordedItem b;
        RecordedItem c;
        KmPropertyAnimation* first = fade(&a, 300, 0.0, 1.0);
        KmPropertyAnimation* second = fade(&b, 300, 0.0, 1.0);
        KmPropertyAnimation* third = fade(&c, 300, 0.0, 1.0);
        first->start();
        second->start();
        third->start();
        tick();
        ASSERT_EQ(clock->animations().size(), 3u);
        KmPropertyAnimation* victim = deleteEarlier ? first : third;
        KmWeakPtr<KmRttiObject> victimWatch(victim);
        // The hook clears itself after the deletion, since b is written again by the later tick
        // and the victim must not be deleted twice.
        b.onWrite = [&] {
            delete victim;
            b.onWrite = nullptr;
        };
        // The clock visits a, b, c in starting order. With the first as victim, a already has its
        // write when b deletes it; with the third as victim, c must get none in this pass.
        const std::size_t aBefore = a.opacities.size();
        const std::size_t cBefore = c.opacities.size();
        clock->updateAnimationsTime();
        EXPECT_TRUE(victimWatch.isNull());
        ASSERT_EQ(clock->animations().size(), 2u) << deleteEarlier;
        if (deleteEarlier) {
            EXPECT_EQ(a.opacities.size(), aBefore + 1) << "it ran before it was deleted";
            EXPECT_EQ(c.opacities.size(), cBefore + 1) << "the one after the deleting one still ran";
        } else {
            EXPECT_EQ(c.opacities.size(), cBefore) << "deleted before its turn";
        }
        // A further pass runs over the list after the removal, which would reach a stale entry if
        // one had stayed behind.
        tick();
        // These were started without DeleteWhenStopped, so the test owns them. Deleting them while
        // they run must also take them off the clock.
        delete second;
        delete (deleteEarlier ? third : first);
        EXPECT_TRUE(clock->animations().empty());
    }
}

TEST_F(KmPropertyAnimationTest, AnAnimationStoppingInsideItsOwnUpdateDoesNotSkipTheNext)
{
    RecordedItem a;
    RecordedItem b;
    KmPropertyAnimation* first = fade(&a, 300, 0.0, 1.0);
    KmPropertyAnimation* second = fade(&b, 300, 0.0, 1.0);
    first->start(KmAbstractAnimation::DeleteWhenStopped);
    second->start();
    tick();
    // The stop comes from inside the write, so the clock's list shrinks while the clock is walking
    // through it; the second animation must still get its step in that pass.
    a.onWrite = [first] { first->stop(); };
    const std::size_t before = b.opacities.size();
    clock->updateAnimationsTime();
    EXPECT_EQ(b.opacities.size(), before + 1);
    ASSERT_EQ(clock->animations().size(), 1u);
    EXPECT_EQ(clock->animations()[0], second);
    delete second;
}

// An animation that deletes another animation when it stops, as a state handler may.
class DeletingOnStop : public KmPropertyAnimation {
public:
    using KmPropertyAnimation::KmPropertyAnimation;
    // Deleted at most once, on the first change to Stopped; null means there is nothing to delete.
    KmAbstractAnimation* victim = nullptr;

protected:
    void updateState(int newState, int oldState) override
    {
        KmPropertyAnimation::updateState(newState, oldState);
        if (newState == Stopped && victim) {
            KmAbstractAnimation* doomed = victim;
            // Cleared before the delete, so that a state change reaching this method again during
            // the deletion finds no victim left.
            victim = nullptr;
            delete doomed;
        }
    }
};

TEST_F(KmPropertyAnimationTest, ADeletedItemStopsAnAnimationWhoseStopDeletesAnotherOfItsAnimations)
{
    // Both orders in the item's list: the deleted animation comes after the stopping one, or
    // before it (then it was already stopped and the other one deletes it while stopping).
    for (bool victimFirst : {false, true}) {
        RecordedItem* item = new RecordedItem;
        // The victim's pages are decommitted when it is freed, so a call into it after its
        // deletion crashes instead of passing unseen.
        PoisonedAnimation* victim = nullptr;
        DeletingOnStop* stopper = nullptr;
        auto makeVictim = [&] {
            victim = new PoisonedAnimation(item, "opacity");
            victim->setDuration(300);
            victim->setStartValue(1.0);
            victim->setEndValue(0.0);
        };
        if (victimFirst)
            makeVictim();
        // Creation order decides the order in the item's list, which is why the victim is made
        // either before or after this one.
        stopper = new DeletingOnStop(item, "opacity");
        stopper->setDuration(300);
        stopper->setStartValue(0.0);
        stopper->setEndValue(1.0);
        if (!victimFirst)
            makeVictim();
        stopper->victim = victim;
        KmWeakPtr<KmRttiObject> victimWatch(victim);
        KmWeakPtr<KmRttiObject> stopperWatch(stopper);
        // The victim is started first in both rounds, so only the order in the item's list differs
        // between them.
        victim->start();
        stopper->start();
        tick();
        ASSERT_EQ(clock->animations().size(), 2u);

        // The item's destructor stops the stopper, whose updateState() then deletes the victim
        // while the item is still going through its animations.
        delete item;
        EXPECT_TRUE(victimWatch.isNull()) << victimFirst;
        ASSERT_FALSE(stopperWatch.isNull());
        EXPECT_EQ(stopper->state(), KmAbstractAnimation::Stopped);
        EXPECT_EQ(stopper->targetObject(), nullptr);
        EXPECT_TRUE(clock->animations().empty());
        // The stopper lost its target but not its life, and it has no deletion policy, so it is
        // freed by hand.
        delete stopper;
    }
}

TEST_F(KmPropertyAnimationTest, RetargetingMovesTheAnimationBetweenItemLists)
{
    RecordedItem a;
    RecordedItem b;
    // Declared after both items, so it is destroyed before them.
    KmPropertyAnimation animation(&a, "opacity");
    animation.setTargetObject(&b);
    EXPECT_TRUE(a.animations().empty());
    ASSERT_EQ(b.animations().size(), 1u);
    EXPECT_EQ(animation.targetItem(), &b);
    animation.setTargetObject(nullptr);
    EXPECT_TRUE(b.animations().empty());
    EXPECT_EQ(animation.targetObject(), nullptr);
}

TEST_F(KmPropertyAnimationTest, TheRealClockRunsAFadeToItsEnd)
{
    // Undoes what SetUp() chose, so that time comes from the real clock while the message loop
    // runs.
    clock->setConsistentTiming(false);
    RecordedItem item;
    KmPropertyAnimation* animation = fade(&item, 150, 0.0, 1.0);
    KmWeakPtr<KmRttiObject> watch(animation);
    animation->start(KmAbstractAnimation::DeleteWhenStopped);
    EXPECT_TRUE(runMessageLoopUntil([&] { return watch.isNull(); }, 5000));
    // The number of steps depends on the machine, so only the write at the start and the one at
    // the end are counted on. The values between must merely never fall.
    ASSERT_GE(item.opacities.size(), 2u);
    EXPECT_EQ(item.opacities.back(), 1.0);
    for (std::size_t i = 1; i < item.opacities.size(); ++i)
        EXPECT_GE(item.opacities[i], item.opacities[i - 1]);
    EXPECT_TRUE(runMessageLoopUntil([&] { return !clock->driver().isActive(); }, 2000))
        << "the driver stops once nothing runs";
}

} // namespace
