/*
 * Routes an event to the signal kept for its class. Signals are created on the first request
 * through signalFor, while dispatch only looks them up, so an event nobody asked for costs one
 * search. The map's signals are owned here and deleted with the dispatcher.
 */
#include "gui/core/KmEventSignalDispatch.h"

KM_DEFINE_CLASS(KmEventSignalDispatch, KmRttiObject, kmTag("ESDH"))
KM_REGISTER_CLASS(KmEventSignalDispatch)

KmEventSignalDispatch::KmEventSignalDispatch(KmGraphicsItem* owner)
    : m_owner(owner)
{
}

KmEventSignalDispatch::~KmEventSignalDispatch()
{
    // Walking a local map keeps the iteration steady even if deleting a signal leads back to
    // m_signals.
    SignalMap owned(static_cast<SignalMap&&>(m_signals));
    for (auto it = owned.begin(); it != owned.end(); ++it)
        delete it.value();
}

bool KmEventSignalDispatch::dispatch(KmGraphicsItem* sender, KmEvent* event)
{
    if (!event)
        return false;
    // The key is the exact class record; a signal kept for a base class is not tried.
    EventSignal* found = signal(event->eventType());
    if (!found)
        return false;
    found->emit(sender, event);
    // The event lives on its producer's stack, so it is still valid even when a slot
    // destroyed this dispatcher.
    return event->isAccepted();
}

KmEventSignalDispatch::EventSignal* KmEventSignalDispatch::signal(const KmMetaClass* eventClass) const
{
    return m_signals.value(eventClass, nullptr);
}

KmEventSignalDispatch::EventSignal* KmEventSignalDispatch::signalFor(const KmMetaClass* eventClass)
{
    if (!eventClass)
        return nullptr;
    if (EventSignal* existing = signal(eventClass))
        return existing;
    EventSignal* created = new EventSignal;
    if (!created)
        return nullptr;
    // Not yet owned by the map, the new signal must be deleted here.
    if (!m_signals.insert(eventClass, created)) {
        delete created;
        return nullptr;
    }
    return created;
}
