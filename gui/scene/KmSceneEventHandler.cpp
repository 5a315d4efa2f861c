#include "gui/scene/KmSceneEventHandler.h"

#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmSceneEvent.h"

KM_DEFINE_CLASS(KmSceneEventHandler, KmEventHandler, kmTag("SEHR"))
KM_REGISTER_CLASS(KmSceneEventHandler)

KmSceneEventHandler::KmSceneEventHandler(KmGraphicsScene* scene)
    : m_scene(scene)
{
}

KmSceneEventHandler::~KmSceneEventHandler() = default;

void KmSceneEventHandler::setCallback(const KmMetaClass* eventClass, Callback callback)
{
    if (!eventClass)
        return;
    if (callback)
        m_callbacks.insert(eventClass, callback);
    else
        m_callbacks.remove(eventClass);
}

KmSceneEventHandler::Callback KmSceneEventHandler::callback(const KmMetaClass* eventClass) const
{
    return m_callbacks.value(eventClass, nullptr);
}

void KmSceneEventHandler::deliver(KmSceneEvent* event)
{
    if (!event)
        return;
    DeliveryScope scope(this);
    if (Callback run = m_callbacks.isEmpty() ? nullptr : callback(event->eventType())) {
        // The callback may delete the handler together with its scene.
        run(m_scene, event);
        if (event->isAccepted() || !scope.alive())
            return;
    }
    handleEvent(event);
}
