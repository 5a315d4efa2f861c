#include "gui/scene/KmOwnedEventHandler.h"

#include "gui/scene/KmSceneEvent.h"

template <class Owner>
bool KmOwnedEventHandler<Owner>::runCallback(Callback callback, KmSceneEvent* event,
                                             const DeliveryScope& scope)
{
    Owner* const owner = m_owner;
    callback(owner, event);
    // The owner going away ends the handling even while the handler itself lives on: its
    // deletion waits until it has delivered, and the owner it would pass on is gone.
    return !event->isAccepted() && scope.alive() && m_owner == owner;
}

template class KmOwnedEventHandler<KmGraphicsItem>;
template class KmOwnedEventHandler<KmGraphicsScene>;
template class KmOwnedEventHandler<KmGraphicsView>;
