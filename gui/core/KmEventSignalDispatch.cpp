#include "gui/core/KmEventSignalDispatch.h"

KM_DEFINE_CLASS(KmEventSignalDispatch, KmRttiObject, kmTag("ESDH"))
KM_REGISTER_CLASS(KmEventSignalDispatch)

KmEventSignalDispatch::KmEventSignalDispatch(KmGraphicsItem* owner)
    : m_owner(owner)
{
}

KmEventSignalDispatch::~KmEventSignalDispatch()
{
    SignalMap owned;
    owned.swap(m_signals);
    for (auto& entry : owned)
        delete entry.second;
}

bool KmEventSignalDispatch::dispatch(KmGraphicsItem* sender, KmEvent* event)
{
    if (!event)
        return false;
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
    auto found = m_signals.find(eventClass);
    return found == m_signals.end() ? nullptr : found->second;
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
    m_signals.emplace(eventClass, created);
    return created;
}
