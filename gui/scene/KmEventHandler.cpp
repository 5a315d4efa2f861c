/*
 * Counts the deliveries a handler is in the middle of, so that dispose can tell whether deleting
 * it now would pull it from under its running code.
 */
#include "gui/scene/KmEventHandler.h"

#include "gui/app/KmDeferredDelete.h"

KM_DEFINE_CLASS(KmEventHandler, KmRttiObject, kmTag("EHER"))
KM_REGISTER_CLASS(KmEventHandler)

KmEventHandler::~KmEventHandler() = default;

void KmEventHandler::handleEvent(KmSceneEvent*) {}

void KmEventHandler::dispose(KmEventHandler* handler)
{
    if (!handler)
        return;
    // Without a deferred-delete instance the handler is deleted at once, even during a delivery.
    KmDeferredDelete* deferred = handler->isDelivering() ? KmDeferredDelete::instance() : nullptr;
    if (deferred)
        deferred->deleteLater(handler);
    else
        delete handler;
}

KmEventHandler::DeliveryScope::DeliveryScope(KmEventHandler* handler)
    : m_handler(handler)
{
    // A count, not a flag: when a nested delivery ends, 2 drops to 1 and the handler still counts
    // as delivering.
    ++handler->m_deliveryDepth;
}

KmEventHandler::DeliveryScope::~DeliveryScope()
{
    if (KmEventHandler* handler = static_cast<KmEventHandler*>(m_handler.object()))
        --handler->m_deliveryDepth;
}
