#pragma once

#include "gui/core/KmObject.h"
#include "gui/core/KmRttiObject.h"
#include "gui/scene/KmItemAnimation.h"

class KmGraphicsItem;

// The time state machine of every animation: stopped, paused or running; a duration per
// loop, a loop count and a direction; the current time within the loop and over all loops.
// While running it is advanced by the one process-wide animation clock (KmAnimationTimer),
// which calls setCurrentTime every tick; subclasses turn the time into a value in
// updateCurrentTime.
//
// An animation may target an item: it is then in the item's list of animations, and the
// item stops it when the item is destroyed. Ownership is the KmObject parent's, or, for an
// animation started with DeleteWhenStopped, the animation's own: it is deleted (through
// deferred deletion) once it stops.
//
// Calls out of the state machine (updateCurrentTime, updateState) may delete the animation,
// its target or any other animation; the machine checks after each call and stops touching
// itself when it is gone.
class KmAbstractAnimation : public KmObject, public KmRttiObject, public KmItemAnimation {
    KM_OBJECT(KmAbstractAnimation)

public:
    enum State { Stopped = 0, Paused = 1, Running = 2 };
    enum Direction { Forward = 0, Backward = 1 };
    enum DeletionPolicy { KeepWhenStopped = 0, DeleteWhenStopped = 1 };

    explicit KmAbstractAnimation(KmObject* parent = nullptr);
    // Leaves the target item's list and, while running, the animation clock.
    ~KmAbstractAnimation() override;

    // Starts a stopped or paused animation; `policy` DeleteWhenStopped makes it delete
    // itself (later, from the message loop) once it stops. A stopped animation applies its
    // start time before start returns. Nothing happens while running.
    void start(int policy = KeepWhenStopped);
    void stop();
    // Running to paused, and back; nothing in any other state.
    void pause();
    void resume();
    // Moves to `state` (Stopped, Paused or Running). Nothing when the state does not change
    // or the loop count is 0. May delete the animation.
    void setState(int state);
    int state() const { return m_state; }

    // Sets the time over all loops, clamped to [0, totalDuration], derives the loop and the
    // time within it, applies it (updateCurrentTime) and stops at the end. May delete the
    // animation.
    void setCurrentTime(int msecs);
    // The time within the current loop.
    int currentTime() const { return m_currentTime; }
    int totalCurrentTime() const { return m_totalCurrentTime; }
    int currentLoop() const { return m_currentLoop; }

    int duration() const { return m_duration; }
    // A negative duration is refused with a debug message.
    void setDuration(int msecs);
    // The duration of all loops: the duration itself when it is 0 or less, -1 for an endless
    // animation (negative loop count), else duration x loop count.
    int totalDuration() const;
    int loopCount() const { return m_loopCount; }
    // -1 loops for ever; 0 makes the animation refuse to run.
    void setLoopCount(int count) { m_loopCount = count; }
    int direction() const { return m_direction; }
    void setDirection(int direction);

    bool deleteWhenStopped() const { return m_deleteWhenStopped; }
    bool hasRegisteredTimer() const { return m_hasRegisteredTimer; }
    bool isPause() const { return m_isPause; }
    bool isGroup() const { return m_isGroup; }
    KmAbstractAnimation* group() const { return m_group; }

    // The item whose animation list holds this animation, or null.
    KmGraphicsItem* targetItem() const { return m_targetItem; }
    // Leaves the previous item's list and enters `item`'s (null only leaves).
    void setTargetItem(KmGraphicsItem* item);

    // The item's side of the list (KmItemAnimation). Overrides call these first.
    void attachedToItem(KmGraphicsItem* item) override;
    void detachedFromItem(KmGraphicsItem* item) override;
    // The target item is being destroyed: the animation stops, and writes nothing more.
    void stopForItem(KmGraphicsItem* item) override;

protected:
    // Applies `currentTime` (the time within the current loop). May delete the animation.
    virtual void updateCurrentTime(int currentTime) = 0;
    // Told after every change of state. May delete the animation.
    virtual void updateState(int newState, int oldState);
    virtual void updateDirection(int direction);

private:
    friend class KmAnimationTimer;

    // Tells a call on the stack that the animation was destroyed under it. Each call that
    // calls out keeps one; they chain, and the destructor marks every one of the chain. It
    // costs two stores, where a tracked pointer costs a lookup in a process-wide table: the
    // clock calls out of every running animation on every tick.
    class DeathWatch {
    public:
        explicit DeathWatch(KmAbstractAnimation* animation)
            : m_animation(animation)
            , m_outer(animation->m_deathWatch)
        {
            animation->m_deathWatch = this;
        }
        ~DeathWatch()
        {
            if (!m_died)
                m_animation->m_deathWatch = m_outer;
        }
        bool died() const { return m_died; }

    private:
        friend class KmAbstractAnimation;
        DeathWatch(const DeathWatch&) = delete;
        DeathWatch& operator=(const DeathWatch&) = delete;

        KmAbstractAnimation* m_animation;
        DeathWatch* m_outer;
        bool m_died = false;
    };

    bool isTopLevel() const;

    int m_state = Stopped;
    int m_direction = Forward;
    int m_duration = 0;
    int m_totalCurrentTime = 0;
    int m_currentTime = 0;
    int m_loopCount = 1;
    int m_currentLoop = 0;
    bool m_deleteWhenStopped = false;
    bool m_hasRegisteredTimer = false;
    bool m_isPause = false;
    bool m_isGroup = false;
    KmAbstractAnimation* m_group = nullptr;
    KmGraphicsItem* m_targetItem = nullptr;
    // The innermost call on the stack that watches for the animation's destruction.
    DeathWatch* m_deathWatch = nullptr;
};
