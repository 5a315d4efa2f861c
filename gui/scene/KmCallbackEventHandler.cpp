/*
 * Looks up a callback by the event's class and runs it ahead of the handler's own handleEvent,
 * with the handler marked as delivering throughout.
 */
#include "gui/scene/KmCallbackEventHandler.h"

#include "gui/scene/KmSceneEvent.h"

template <class Owner>
void KmCallbackEventHandler<Owner>::setCallback(const KmMetaClass* eventClass, Callback callback)
{
    if (!eventClass)
        return;
    if (callback)
        m_callbacks.insert(eventClass, callback);
    else
        m_callbacks.remove(eventClass);
}

template <class Owner>
typename KmCallbackEventHandler<Owner>::Callback
KmCallbackEventHandler<Owner>::callback(const KmMetaClass* eventClass) const
{
    return m_callbacks.value(eventClass, nullptr);
}

template <class Owner>
void KmCallbackEventHandler<Owner>::deliver(KmSceneEvent* event)
{
    if (!event)
        return;
    // Opened before the callback runs, so that a dispose called from inside it can put off the
    // deletion.
    typename KmEventHandler::DeliveryScope scope(this);
    if (Callback run = m_callbacks.isEmpty() ? nullptr : callback(event->eventType())) {
        // The callback may delete the handler together with its owner.
        if (!this->runCallback(run, event, scope))
            return;
    }
    this->handleEvent(event);
}

// The member bodies are visible only here, so another owner type needs its own instantiation line.
template class KmCallbackEventHandler<KmGraphicsScene>;
template class KmCallbackEventHandler<KmGraphicsView>;
