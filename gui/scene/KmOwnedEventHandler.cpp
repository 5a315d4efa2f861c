#include "gui/scene/KmOwnedEventHandler.h"

#include "gui/scene/KmSceneEvent.h"

template <class Owner>
bool KmOwnedEventHandler<Owner>::runCallback(Callback callback, KmSceneEvent* event, const DeliveryScope& scope)
{
    callback(m_owner, event);
    return !event->isAccepted() && scope.alive();
}

template class KmOwnedEventHandler<KmGraphicsItem>;
template class KmOwnedEventHandler<KmGraphicsScene>;
template class KmOwnedEventHandler<KmGraphicsView>;
