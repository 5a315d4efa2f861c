#pragma once

#include <cstdint>
#include <vector>

#include "gui/app/KmTimer.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/event/KmElapsedTimer.h"

class KmAbstractAnimation;

// The one clock of every running animation. A driver timer ticks every 16 ms while
// animations run and advances each by the time measured since the last tick; a second timer
// batches starts and stops, so that an animation started now joins the running list on the
// next start/stop tick (about 16 ms later) and the driver stops once the list is empty.
//
// Animations register when they start running and unregister when they stop, pause or are
// destroyed; any of them may do so from inside a tick (an animation ending, or an update that
// deletes another animation), and the tick goes on with the rest.
//
// One process-wide instance, made on first use. The application's teardown stops every
// registered animation before GDI+ shuts down (stopAll); the instance itself goes at exit.
// GUI thread only.
class KmAnimationTimer : public KmSlotReceiver, public KmPoolAllocated {
public:
    using AnimationList = std::vector<KmAbstractAnimation*, KmPoolAllocator<KmAbstractAnimation*>>;

    static KmAnimationTimer* instance();
    // The instance if it exists; never makes one (for destructors at exit).
    static KmAnimationTimer* existing();

    KmAnimationTimer();
    ~KmAnimationTimer() override;

    // Counts a running animation and, for a top-level one, queues it for the next start/stop
    // tick.
    void registerAnimation(KmAbstractAnimation* animation, bool isTopLevel);
    // Forgets a running animation wherever it is (running list or start queue).
    void unregisterAnimation(KmAbstractAnimation* animation);
    // Brings the animations' times up to now when the driver is waiting for a pause to end.
    void ensureTimerUpdate();

    // The timers' two ticks, public so that tests and benchmarks can drive the clock by hand.
    // The start/stop tick moves queued animations to the running list (or stops the driver
    // when none run); the driver tick advances every running animation.
    void startStopTick();
    void driverTick();
    // Advances every running animation by the time since the last call (or by the timing
    // interval under consistent timing).
    void updateAnimationsTime();

    // Stops every registered animation without queueing any deletion: those started to
    // delete themselves when stopped are deleted at once. Both timers stop, so nothing ticks
    // or restarts afterwards. Run by the application's teardown; safe to run at any time.
    void stopAll();

    // Every tick advances the animations by exactly the timing interval instead of the
    // measured time (for tests and recordings).
    void setConsistentTiming(bool on) { m_consistentTiming = on; }
    bool consistentTiming() const { return m_consistentTiming; }
    // Slow motion: measured time is divided by the factor (5 by default).
    void setSlowModeEnabled(bool on) { m_slowMode = on; }
    void setSlowdownFactor(double factor) { m_slowdownFactor = factor; }
    int timingInterval() const { return m_timingInterval; }

    const AnimationList& animations() const { return m_animations; }
    const AnimationList& animationsToStart() const { return m_animationsToStart; }
    int runningLeafAnimations() const { return m_runningLeafAnimations; }
    const KmTimer& driver() const { return m_driver; }
    const KmTimer& startStopTimer() const { return m_startStopTimer; }

private:
    KmAnimationTimer(const KmAnimationTimer&) = delete;
    KmAnimationTimer& operator=(const KmAnimationTimer&) = delete;

    void restartDriver();
    static void removeFrom(AnimationList& list, KmAbstractAnimation* animation);
    // The application's teardown hook.
    static void teardown();

    KmTimer m_driver;
    KmTimer m_startStopTimer;
    KmElapsedTimer m_clock;
    std::int64_t m_lastTick = 0;
    int m_timingInterval = 16;
    int m_currentAnimationIndex = 0;
    bool m_consistentTiming = false;
    bool m_slowMode = false;
    double m_slowdownFactor = 5.0;
    bool m_isPauseTimerActive = false;
    AnimationList m_animations;
    AnimationList m_animationsToStart;
    int m_runningLeafAnimations = 0;
    AnimationList m_runningPauseAnimations;
    // Set while updateAnimationsTime walks the running list: removals then adjust the
    // walk's index, and a nested update (from an animation's own update) does nothing.
    bool m_updating = false;
    // Set while stopAll runs: the animations it stops start no timer on their way out.
    bool m_stoppingAll = false;
};
