#include "gui/scene/KmViewEventHandler.h"

#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmSceneEvent.h"

KM_DEFINE_CLASS(KmViewEventHandler, KmEventHandler, kmTag("VEHR"))
KM_REGISTER_CLASS(KmViewEventHandler)

KmViewEventHandler::KmViewEventHandler(KmGraphicsView* view)
    : m_view(view)
{
}

KmViewEventHandler::~KmViewEventHandler() = default;

void KmViewEventHandler::setCallback(const KmMetaClass* eventClass, Callback callback)
{
    if (!eventClass)
        return;
    if (callback)
        m_callbacks.insert(eventClass, callback);
    else
        m_callbacks.remove(eventClass);
}

KmViewEventHandler::Callback KmViewEventHandler::callback(const KmMetaClass* eventClass) const
{
    return m_callbacks.value(eventClass, nullptr);
}

void KmViewEventHandler::deliver(KmSceneEvent* event)
{
    if (!event)
        return;
    DeliveryScope scope(this);
    if (Callback run = m_callbacks.isEmpty() ? nullptr : callback(event->eventType())) {
        // The callback may delete the handler together with its view.
        run(m_view, event);
        if (event->isAccepted() || !scope.alive())
            return;
    }
    handleEvent(event);
}
