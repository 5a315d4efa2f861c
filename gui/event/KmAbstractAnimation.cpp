/*
 * Moves an animation between its states and splits a time over all loops into a loop number and a
 * time within that loop. Starting, stopping, pausing and resuming all go through setState, which
 * enters or leaves the clock and then tells updateState. The clock drives a top-level animation
 * through setCurrentTime, which calls updateCurrentTime and, at the end, stop. Code called from
 * these two methods may delete the animation, so each keeps a DeathWatch on the stack and asks it
 * before touching a member again.
 */
#include "gui/event/KmAbstractAnimation.h"

#include "gui/app/KmDeferredDelete.h"
#include "gui/core/KmDebugMessage.h"
#include "gui/event/KmAnimationTimer.h"
#include "gui/scene/KmGraphicsItem.h"

KM_DEFINE_ABSTRACT_CLASS(KmAbstractAnimation, KmRttiObject, kmTag("AANN"))

KmAbstractAnimation::KmAbstractAnimation(KmObject* parent)
    : KmObject(parent)
{
}

KmAbstractAnimation::~KmAbstractAnimation()
{
    // The clock's teardown holds weak pointers to animations it may delete.
    markDying();
    // setState and setCurrentTime can nest, so several watches may be waiting; a marked one no
    // longer writes to the animation when it goes out of scope.
    for (DeathWatch* watch = m_deathWatch; watch; watch = watch->m_outer)
        watch->m_died = true;
    m_deathWatch = nullptr;
    if (m_state == Running) {
        // At process exit the clock may already be gone, with every registration.
        if (KmAnimationTimer* timer = KmAnimationTimer::existing())
            timer->unregisterAnimation(this);
    }
    if (m_targetItem)
        m_targetItem->detachAnimation(this);
    m_targetItem = nullptr;
}

bool KmAbstractAnimation::isTopLevel() const
{
    return !m_group || m_group->state() == Stopped;
}

int KmAbstractAnimation::totalDuration() const
{
    // Tested before the loop count, so a zero duration gives 0 even with endless loops, and the
    // animation ends at its first step.
    if (m_duration <= 0)
        return m_duration;
    if (m_loopCount < 0)
        return -1;
    // Saturates instead of overflowing, so that a long duration times many loops still
    // reads as "ends very late" rather than as a negative time.
    const long long total = static_cast<long long>(m_duration) * m_loopCount;
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}

void KmAbstractAnimation::setDuration(int msecs)
{
    if (msecs < 0) {
        KmDebugMessage(0) << "KmAbstractAnimation::setDuration: cannot set a negative duration" << msecs;
        return;
    }
    m_duration = msecs;
}

void KmAbstractAnimation::setDirection(int direction)
{
    if (direction != Forward && direction != Backward)
        return;
    if (direction == m_direction)
        return;
    m_direction = direction;
    updateDirection(direction);
}

void KmAbstractAnimation::start(int policy)
{
    if (m_state == Running)
        return;
    m_deleteWhenStopped = policy == DeleteWhenStopped;
    setState(Running);
}

void KmAbstractAnimation::stop()
{
    setState(Stopped);
}

void KmAbstractAnimation::pause()
{
    if (m_state == Running)
        setState(Paused);
}

void KmAbstractAnimation::resume()
{
    if (m_state == Paused)
        setState(Running);
}

void KmAbstractAnimation::setState(int newState)
{
    if (newState != Stopped && newState != Paused && newState != Running)
        return;
    if (newState == m_state || m_loopCount == 0)
        return;

    const int oldState = m_state;
    // Only a start from Stopped resets the time; resuming keeps it. Backward begins at the far
    // end: 3 loops of 250 ms start at 750, an endless animation at 250.
    if (oldState == Stopped) {
        if (m_direction == Forward)
            m_currentTime = m_totalCurrentTime = 0;
        else
            m_currentTime = m_totalCurrentTime = m_loopCount == -1 ? m_duration : totalDuration();
    }
    m_state = newState;

    // Everything from here may delete the animation.
    DeathWatch self(this);
    const bool topLevel = isTopLevel();

    if (oldState == Running) {
        // Leaving the clock never makes one: at exit it may already be gone.
        if (KmAnimationTimer* timer = KmAnimationTimer::existing()) {
            // Must come before unregistering, as the update reaches only registered animations;
            // otherwise the time since the last tick would be lost.
            if (newState == Paused && m_hasRegisteredTimer)
                timer->ensureTimerUpdate();
            if (self.died())
                return;
            timer->unregisterAnimation(this);
        }
    } else if (newState == Running) {
        if (KmAnimationTimer* timer = KmAnimationTimer::instance())
            timer->registerAnimation(this, topLevel);
    }

    updateState(newState, oldState);
    if (self.died() || m_state != newState)
        return;

    if (newState == Stopped) {
        if (m_deleteWhenStopped) {
            if (KmDeferredDelete* deferred = KmDeferredDelete::instance())
                deferred->deleteLater(this);
        }
    } else if (newState == Running && oldState == Stopped && topLevel) {
        // While the driver waits for a pause to end, its last tick may lie far back; updating now
        // keeps that time out of this animation's first step.
        if (KmAnimationTimer* timer = KmAnimationTimer::instance())
            timer->ensureTimerUpdate();
        if (self.died())
            return;
        setCurrentTime(m_totalCurrentTime);
    }
}

void KmAbstractAnimation::setCurrentTime(int msecs)
{
    const int total = totalDuration();
    if (msecs < 0)
        msecs = 0;
    if (total != -1 && msecs > total)
        msecs = total;
    m_totalCurrentTime = msecs;

    // One division gives both the loop and the time within it.
    const int loop = m_duration > 0 ? msecs / m_duration : 0;
    const int withinLoop = msecs - loop * m_duration;
    m_currentLoop = loop;
    // The exact end is the last loop's full time, not the start of one more: with 3 loops of 250
    // ms, 750 becomes time 250 in loop 2.
    if (m_currentLoop == m_loopCount) {
        m_currentTime = m_duration > 0 ? m_duration : 0;
        m_currentLoop = m_loopCount > 1 ? m_loopCount - 1 : 0;
    } else if (m_direction == Backward) {
        // Going backward, a boundary belongs to the loop that ends there: at 500 with 250 ms
        // loops, 499 % 250 + 1 is 250 and the loop drops from 2 to 1. Forward, 500 is time 0 of
        // loop 2.
        if (m_duration > 0) {
            m_currentTime = (msecs - 1) % m_duration + 1;
            if (m_currentTime == m_duration)
                --m_currentLoop;
        }
    } else if (m_duration > 0) {
        m_currentTime = withinLoop;
    }

    DeathWatch self(this);
    updateCurrentTime(m_currentTime);
    // The update may have deleted the animation, or changed its duration or direction.
    if (self.died())
        return;
    // The total is worked out afresh after the update. Going forward, an endless animation's total
    // of -1 never matches.
    if ((m_direction == Forward && m_totalCurrentTime == totalDuration())
        || (m_direction == Backward && m_totalCurrentTime == 0))
        stop();
}

void KmAbstractAnimation::setTargetItem(KmGraphicsItem* item)
{
    if (item == m_targetItem)
        return;
    if (m_targetItem)
        m_targetItem->detachAnimation(this);
    if (item)
        item->attachAnimation(this);
}

void KmAbstractAnimation::attachedToItem(KmGraphicsItem* item)
{
    m_targetItem = item;
}

void KmAbstractAnimation::detachedFromItem(KmGraphicsItem* item)
{
    // A late call from a former item must not clear a newer target.
    if (m_targetItem == item)
        m_targetItem = nullptr;
}

void KmAbstractAnimation::stopForItem(KmGraphicsItem* item)
{
    if (item != m_targetItem)
        return;
    stop();
}

void KmAbstractAnimation::updateState(int, int)
{
}

void KmAbstractAnimation::updateDirection(int)
{
}
