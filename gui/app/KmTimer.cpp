/*
 * Ties each timer object to an id from the shared timer service: start() obtains the id and stop()
 * gives it back.
 */
#include "gui/app/KmTimer.h"

#include "gui/app/KmTimerService.h"
#include "gui/core/KmDebugMessage.h"

KM_DEFINE_CLASS(KmTimer, KmRttiObject, kmTag("TIMR"))

KmTimer::KmTimer(KmObject* parent)
    : KmObject(parent)
{
}

KmTimer::~KmTimer()
{
    stop();
}

void KmTimer::start(int interval)
{
    if (interval < 0) {
        KmDebugMessage(0) << "KmTimer::start: negative interval" << interval;
        return;
    }
    if (isActive() && interval == m_interval)
        return;
    // The old id goes first, so if the service then refuses the new interval the timer is left
    // stopped, not running at its old pace.
    if (isActive())
        stop();
    KmTimerService* service = KmTimerService::instance();
    const int id = service ? service->setTimer(this, interval) : -1;
    if (id == -1)
        return;
    m_timerId = id;
    m_interval = interval;
}

void KmTimer::stop()
{
    if (m_timerId == -1)
        return;
    // The members are reset before the service is called, so the timer already reads as stopped by
    // then.
    const int id = m_timerId;
    m_timerId = -1;
    m_interval = -1;
    // At process exit the service may already be gone, and its window with every timer.
    if (KmTimerService* service = KmTimerService::existing())
        service->killTimer(id);
}
