#pragma once

#include "gui/core/KmObject.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmSignal.h"

// A repeating millisecond timer: while running it emits `timeout` every `interval`
// milliseconds from the message loop of the GUI thread, until stopped or destroyed. Every
// timer ticks through the one hidden window of KmTimerService.
//
// Windows raises intervals below its minimum (USER_TIMER_MINIMUM, 10 ms) to that minimum, so
// an interval of 0 means "as soon as the system allows".
class KmTimer : public KmObject, public KmRttiObject {
    KM_OBJECT(KmTimer)

public:
    explicit KmTimer(KmObject* parent = nullptr);
    // Stops the timer; a slot may destroy the timer from inside its own timeout.
    ~KmTimer() override;

    // Starts the timer, or leaves it alone when it already runs with this interval (its next
    // tick is not delayed). Another interval restarts it under a new id. A negative interval
    // is refused with a debug message and changes nothing.
    void start(int interval);
    // Stops the timer; nothing happens when it is not running.
    void stop();

    bool isActive() const { return m_timerId != -1; }
    // The running interval in milliseconds, -1 while stopped.
    int interval() const { return m_interval; }
    // The id the timer service gave the running timer, -1 while stopped.
    int timerId() const { return m_timerId; }

    KmSignal<>& timeout() { return m_timeout; }

private:
    KmSignal<> m_timeout;
    int m_timerId = -1;
    int m_interval = -1;
};
