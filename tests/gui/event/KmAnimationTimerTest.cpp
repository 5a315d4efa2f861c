/*
 * Checks the shared animation clock: how started animations enter it, how they leave it, and what
 * stopping them all does to those that delete themselves. start() puts an animation in
 * animationsToStart(), and a start/stop tick moves it on to animations(). Some tests let the
 * timers fire through the message loop; others call startStopTick() and updateAnimationsTime()
 * directly to fix the order of the steps. The fixture stops whatever is left after each test,
 * because the same clock instance serves them all.
 */
#include "gui/event/KmAnimationTimer.h"

#include "gui/app/KmApplication.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmVariantAnimation.h"
#include "tests/support/TestMessageLoop.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// An animation whose value steps have no effect, so that a test sees nothing but its state
// changes. With onState empty those are ignored too.
class Quiet : public KmVariantAnimation {
public:
    std::function<void(int, int)> onState;

protected:
    void updateCurrentValue(const KmVariant&) override {}
    void updateState(int newState, int oldState) override
    {
        if (onState)
            onState(newState, oldState);
    }
};

Quiet* running(int policy)
{
    // Ten seconds is far longer than the 2000 ms waits below, so an animation ends because a test
    // stops or deletes it, not because it ran out. With KeepWhenStopped the caller must delete the
    // result; with DeleteWhenStopped the stop does it.
    Quiet* animation = new Quiet;
    animation->setDuration(10000);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->start(policy);
    return animation;
}

class KmAnimationTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = KmAnimationTimer::instance();
        ASSERT_NE(clock, nullptr);
        deferred = KmDeferredDelete::instance();
        // The service starts its timer when it is made; let that first empty step pass.
        ASSERT_TRUE(runMessageLoopUntil(
            [this] { return deferred->pendingCount() == 0 && !deferred->timer().isActive(); }, 2000));
    }
    // Also runs after a failed assertion, so animations left running do not carry over into the
    // next test.
    void TearDown() override { clock->stopAll(); }

    KmAnimationTimer* clock = nullptr;
    KmDeferredDelete* deferred = nullptr;
};

TEST_F(KmAnimationTimerTest, AStartedAnimationJoinsTheRunningListOnTheNextStartStopTick)
{
    Quiet* animation = running(KmAbstractAnimation::KeepWhenStopped);
    // The animation is counted as a running leaf at once, though it is still in the waiting list.
    // These checks hold because no message is pumped between the start and them.
    EXPECT_EQ(clock->animationsToStart().size(), 1u);
    EXPECT_TRUE(clock->animations().empty());
    EXPECT_TRUE(clock->startStopTimer().isActive());
    EXPECT_EQ(clock->runningLeafAnimations(), 1);
    ASSERT_TRUE(runMessageLoopUntil([&] { return clock->animations().size() == 1; }, 2000));
    EXPECT_TRUE(clock->driver().isActive());
    EXPECT_EQ(clock->driver().interval(), clock->timingInterval());
    delete animation;
    EXPECT_TRUE(clock->animations().empty()) << "a deleted animation leaves the clock";
    EXPECT_EQ(clock->runningLeafAnimations(), 0);
    // The list and the count must be right as soon as the delete returns; the driver may stop
    // later, so that is waited for.
    EXPECT_TRUE(runMessageLoopUntil([&] { return !clock->driver().isActive(); }, 2000));
}

TEST_F(KmAnimationTimerTest, StopAllStopsWithoutQueueingDeletion)
{
    // The application's teardown runs after its last flush of deferred deletions: an
    // animation queued for deletion then would never be deleted, and its queueing would
    // start the deletion timer again during the exit.
    Quiet* selfDeleting = running(KmAbstractAnimation::DeleteWhenStopped);
    Quiet* kept = running(KmAbstractAnimation::KeepWhenStopped);
    KmWeakPtr<KmRttiObject> selfDeletingWatch(selfDeleting);
    // A tick by hand splits the three animations: the first two move to the running list, while
    // the one started after it stays in the waiting list. stopAll() then has both lists to empty,
    // holding 2 and 1.
    clock->startStopTick();
    Quiet* queued = running(KmAbstractAnimation::DeleteWhenStopped);
    KmWeakPtr<KmRttiObject> queuedWatch(queued);
    ASSERT_EQ(clock->animations().size(), 2u);
    ASSERT_EQ(clock->animationsToStart().size(), 1u);

    clock->stopAll();
    EXPECT_TRUE(selfDeletingWatch.isNull()) << "deleted at once";
    EXPECT_TRUE(queuedWatch.isNull()) << "also when it had not joined the running list yet";
    EXPECT_EQ(kept->state(), KmAbstractAnimation::Stopped);
    EXPECT_EQ(deferred->pendingCount(), 0);
    EXPECT_FALSE(deferred->timer().isActive());
    EXPECT_FALSE(clock->driver().isActive());
    EXPECT_FALSE(clock->startStopTimer().isActive());
    EXPECT_TRUE(clock->animations().empty());
    EXPECT_TRUE(clock->animationsToStart().empty());
    delete kept;
}

TEST_F(KmAnimationTimerTest, TheApplicationsTeardownStopsEveryAnimation)
{
    // Declared outside the block so that it can still be asked after the application is gone.
    KmWeakPtr<KmRttiObject> selfDeletingWatch;
    Quiet* kept = nullptr;
    {
        KmApplication app;
        Quiet* selfDeleting = running(KmAbstractAnimation::DeleteWhenStopped);
        selfDeletingWatch.reset(selfDeleting);
        kept = running(KmAbstractAnimation::KeepWhenStopped);
        // Both must have joined the running list before the block ends, since its closing brace
        // destroys the application and so runs the teardown under test.
        ASSERT_TRUE(runMessageLoopUntil([&] { return clock->animations().size() == 2; }, 2000));
    }
    // The application flushed its deferred deletions before its teardown hooks ran: what
    // stopped there must neither wait in the queue nor start a timer.
    EXPECT_TRUE(selfDeletingWatch.isNull());
    EXPECT_EQ(kept->state(), KmAbstractAnimation::Stopped);
    EXPECT_EQ(deferred->pendingCount(), 0);
    EXPECT_FALSE(deferred->timer().isActive());
    EXPECT_FALSE(clock->driver().isActive());
    EXPECT_FALSE(clock->startStopTimer().isActive());
    delete kept;

    // The clock works again for whatever comes after.
    Quiet* later = running(KmAbstractAnimation::KeepWhenStopped);
    EXPECT_TRUE(runMessageLoopUntil([&] { return clock->animations().size() == 1; }, 2000));
    delete later;
}

TEST_F(KmAnimationTimerTest, StopAllCopesWithStateHandlersThatDeleteOrRestart)
{
    Quiet* first = running(KmAbstractAnimation::KeepWhenStopped);
    Quiet* second = running(KmAbstractAnimation::KeepWhenStopped);
    KmWeakPtr<KmRttiObject> secondWatch(second);
    int restarts = 0;
    first->onState = [&](int newState, int) {
        if (newState != KmAbstractAnimation::Stopped)
            return;
        // Deletes an animation that stopAll() may still have to visit. The watch is null from the
        // second call on, so the delete happens once.
        if (KmRttiObject* other = secondWatch.data())
            delete other;
        // A handler that restarts its animation on every stop: stopAll goes round again,
        // but not for ever.
        if (++restarts < 1000)
            first->start();
    };
    clock->startStopTick();
    clock->stopAll();
    EXPECT_TRUE(secondWatch.isNull());
    // More than one restart shows that the restarted animation was stopped again in a later round;
    // the empty lists show that the rounds came to an end with nothing left.
    EXPECT_GT(restarts, 1);
    EXPECT_TRUE(clock->animations().empty());
    EXPECT_TRUE(clock->animationsToStart().empty());
    EXPECT_FALSE(clock->startStopTimer().isActive());
    // Drop the handler first, so that the delete cannot call back into it and start the animation
    // again.
    first->onState = nullptr;
    delete first;
}

TEST_F(KmAnimationTimerTest, PausingLeavesTheClockAndResumingRejoinsIt)
{
    Quiet* animation = running(KmAbstractAnimation::KeepWhenStopped);
    // Makes an update worth a fixed 16, whatever the real time passed, so the totals can be
    // compared exactly: 16, still 16 while paused, then 32.
    clock->setConsistentTiming(true);
    clock->startStopTick();
    clock->updateAnimationsTime();
    EXPECT_EQ(animation->totalCurrentTime(), 16);
    animation->pause();
    EXPECT_TRUE(clock->animations().empty());
    clock->updateAnimationsTime();
    EXPECT_EQ(animation->totalCurrentTime(), 16) << "paused time does not run";
    animation->resume();
    // The tick comes before the update so that the resumed animation is back in the running list
    // when time is added.
    clock->startStopTick();
    clock->updateAnimationsTime();
    EXPECT_EQ(animation->totalCurrentTime(), 32);
    // The setting belongs to the shared clock, so it is put back for the tests that follow.
    clock->setConsistentTiming(false);
    delete animation;
}

} // namespace
