#include "gui/event/KmAnimationTimer.h"

#include <algorithm>
#include <climits>

#include "gui/app/KmApplication.h"
#include "gui/core/KmMath.h"
#include "gui/core/KmSingleton.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmAbstractAnimation.h"

namespace {

const int kStartStopInterval = 16;
// Stopping an animation may start another (from its state handler); stopAll goes round
// again for those, but not for ever.
const int kMaxStopRounds = 100;

} // namespace

KmAnimationTimer* KmAnimationTimer::instance()
{
    return KmSingleton<KmAnimationTimer>::instance();
}

KmAnimationTimer* KmAnimationTimer::existing()
{
    return KmSingleton<KmAnimationTimer>::existing();
}

KmAnimationTimer::KmAnimationTimer()
{
    m_driver.timeout().connect(this, &KmAnimationTimer::driverTick);
    m_startStopTimer.timeout().connect(this, &KmAnimationTimer::startStopTick);
    // Both come as soon as the system allows; the first start/stop tick stops the driver
    // again when nothing runs by then.
    m_driver.start(0);
    m_startStopTimer.start(0);
    // Animations write into items that paint with GDI+, and self-deleting ones would wait for
    // a deferred deletion that never comes once the application has flushed its last: every
    // application's teardown stops them all first.
    KmApplication::addTeardownHook(&KmAnimationTimer::teardown);
}

KmAnimationTimer::~KmAnimationTimer()
{
    // Stopping the animations calls out to their state handlers; no tick may reach this
    // clock any more.
    markReceiverDying();
    stopAll();
}

void KmAnimationTimer::teardown()
{
    if (KmAnimationTimer* timer = existing())
        timer->stopAll();
}

void KmAnimationTimer::removeFrom(AnimationList& list, KmAbstractAnimation* animation)
{
    auto found = std::find(list.begin(), list.end(), animation);
    if (found != list.end())
        list.erase(found);
}

void KmAnimationTimer::registerAnimation(KmAbstractAnimation* animation, bool isTopLevel)
{
    if (!animation)
        return;
    if (!animation->isGroup()) {
        if (animation->isPause())
            m_runningPauseAnimations.push_back(animation);
        else
            ++m_runningLeafAnimations;
    }
    if (!isTopLevel)
        return;
    animation->m_hasRegisteredTimer = true;
    m_animationsToStart.push_back(animation);
    if (!m_startStopTimer.isActive() && !m_stoppingAll)
        m_startStopTimer.start(kStartStopInterval);
}

void KmAnimationTimer::unregisterAnimation(KmAbstractAnimation* animation)
{
    if (!animation)
        return;
    if (!animation->isGroup()) {
        if (animation->isPause())
            removeFrom(m_runningPauseAnimations, animation);
        else if (m_runningLeafAnimations > 0)
            --m_runningLeafAnimations;
    }
    if (animation->m_hasRegisteredTimer) {
        auto found = std::find(m_animations.begin(), m_animations.end(), animation);
        if (found != m_animations.end()) {
            const int index = int(found - m_animations.begin());
            m_animations.erase(found);
            // The walk of updateAnimationsTime goes on with the animation that moved into
            // the removed one's place.
            if (m_updating && index <= m_currentAnimationIndex)
                --m_currentAnimationIndex;
            if (m_animations.empty() && !m_startStopTimer.isActive() && !m_stoppingAll)
                m_startStopTimer.start(kStartStopInterval);
        } else {
            removeFrom(m_animationsToStart, animation);
        }
    }
    animation->m_hasRegisteredTimer = false;
}

void KmAnimationTimer::ensureTimerUpdate()
{
    if (m_isPauseTimerActive)
        updateAnimationsTime();
}

void KmAnimationTimer::startStopTick()
{
    m_startStopTimer.stop();
    m_animations.insert(m_animations.end(), m_animationsToStart.begin(), m_animationsToStart.end());
    m_animationsToStart.clear();
    if (!m_animations.empty()) {
        restartDriver();
        if (!m_clock.isValid()) {
            m_lastTick = 0;
            m_clock.start();
        }
    } else {
        m_driver.stop();
        m_isPauseTimerActive = false;
        m_clock.invalidate();
    }
}

void KmAnimationTimer::driverTick()
{
    // Under consistent timing the start/stop work rides on the driver's tick, so that an
    // animation started now gets its first step on the very next tick.
    if (m_consistentTiming && m_startStopTimer.isActive())
        startStopTick();
    updateAnimationsTime();
    restartDriver();
}

void KmAnimationTimer::updateAnimationsTime()
{
    if (m_updating)
        return;
    const std::int64_t now = m_clock.elapsed();
    std::int64_t delta = (m_consistentTiming && !m_isPauseTimerActive) ? m_timingInterval : now - m_lastTick;
    if (m_slowMode)
        delta = m_slowdownFactor > 0 ? kmRound(double(delta) / m_slowdownFactor) : 0;
    m_lastTick = now;
    if (delta == 0)
        return;
    const int step = delta > INT_MAX ? INT_MAX : (delta < -INT_MAX ? -INT_MAX : int(delta));

    m_updating = true;
    for (m_currentAnimationIndex = 0; m_currentAnimationIndex < int(m_animations.size()); ++m_currentAnimationIndex) {
        KmAbstractAnimation* animation = m_animations[std::size_t(m_currentAnimationIndex)];
        const long long time = animation->direction() == KmAbstractAnimation::Forward
            ? static_cast<long long>(animation->totalCurrentTime()) + step
            : static_cast<long long>(animation->totalCurrentTime()) - step;
        // Any animation, this one included, may be deleted or stopped here; each leaves the
        // list through unregisterAnimation, which keeps the index on the next one.
        animation->setCurrentTime(time > INT_MAX ? INT_MAX : (time < 0 ? 0 : int(time)));
    }
    m_currentAnimationIndex = 0;
    m_updating = false;
}

void KmAnimationTimer::restartDriver()
{
    if (m_runningLeafAnimations == 0 && !m_runningPauseAnimations.empty()) {
        // Only pauses run: wake up when the nearest one ends instead of every 16 ms.
        int closest = INT_MAX;
        for (KmAbstractAnimation* pause : m_runningPauseAnimations) {
            const int remaining = pause->direction() == KmAbstractAnimation::Forward
                ? pause->duration() - pause->currentTime()
                : pause->currentTime();
            closest = std::min(closest, std::max(remaining, 0));
        }
        m_driver.stop();
        m_driver.start(closest);
        m_isPauseTimerActive = true;
    } else if (!m_driver.isActive() || m_isPauseTimerActive || m_driver.interval() != m_timingInterval) {
        // The driver also comes here from its first start at interval 0.
        m_driver.stop();
        m_driver.start(m_timingInterval);
        m_isPauseTimerActive = false;
    }
}

void KmAnimationTimer::stopAll()
{
    m_stoppingAll = true;
    for (int round = 0; round < kMaxStopRounds; ++round) {
        if (m_animations.empty() && m_animationsToStart.empty())
            break;
        // Weak pointers, because stopping one animation may delete any other.
        std::vector<KmWeakPtr<KmAbstractAnimation>, KmPoolAllocator<KmWeakPtr<KmAbstractAnimation>>> registered;
        registered.reserve(m_animations.size() + m_animationsToStart.size());
        for (KmAbstractAnimation* animation : m_animations)
            registered.push_back(KmWeakPtr<KmAbstractAnimation>(animation));
        for (KmAbstractAnimation* animation : m_animationsToStart)
            registered.push_back(KmWeakPtr<KmAbstractAnimation>(animation));
        for (const KmWeakPtr<KmAbstractAnimation>& entry : registered) {
            KmAbstractAnimation* animation = entry.data();
            if (!animation || animation->state() == KmAbstractAnimation::Stopped)
                continue;
            // Queued deletion would come too late: the application has already flushed its
            // deferred deletions when its teardown runs. Such animations go now instead.
            const bool deleteIt = animation->m_deleteWhenStopped;
            animation->m_deleteWhenStopped = false;
            animation->stop();
            if (deleteIt) {
                if (KmAbstractAnimation* still = entry.data())
                    delete still;
            }
        }
    }
    // Whatever stopping still left registered (a state handler that keeps restarting) is
    // forgotten rather than ticked after the teardown.
    for (KmAbstractAnimation* animation : m_animations)
        animation->m_hasRegisteredTimer = false;
    for (KmAbstractAnimation* animation : m_animationsToStart)
        animation->m_hasRegisteredTimer = false;
    m_animations.clear();
    m_animationsToStart.clear();
    m_startStopTimer.stop();
    m_driver.stop();
    m_isPauseTimerActive = false;
    m_clock.invalidate();
    m_stoppingAll = false;
}
