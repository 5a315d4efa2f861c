#include "gui/scene/KmItemEventHandler.h"

#include "gui/scene/KmSceneEvent.h"

KM_DEFINE_CLASS(KmItemEventHandler, KmEventHandler, kmTag("IEHR"))
KM_REGISTER_CLASS(KmItemEventHandler)

KmItemEventHandler::KmItemEventHandler(KmGraphicsItem* item)
    : KmOwnedEventHandler<KmGraphicsItem>(item)
{
}

KmItemEventHandler::~KmItemEventHandler() = default;

void KmItemEventHandler::setEnabled(bool enabled)
{
    m_handlerFlags = enabled ? (m_handlerFlags | Enabled) : (m_handlerFlags & ~std::uint32_t(Enabled));
}

bool KmItemEventHandler::connect(const KmMetaClass* eventClass, Callback callback)
{
    if (!eventClass || !callback)
        return false;
    CallbackList* list = m_callbacks.findOrInsert(eventClass);
    if (!list)
        return false;
    list->push_back(callback);
    return true;
}

KmItemEventHandler::CallbackList KmItemEventHandler::callbacks(const KmMetaClass* eventClass) const
{
    const CallbackList* list = m_callbacks.find(eventClass);
    return list ? *list : CallbackList();
}

void KmItemEventHandler::deliver(KmSceneEvent* event)
{
    if (!event || !isEnabled())
        return;
    // Callbacks and handleEvent may replace the handler or delete its item: the scope keeps
    // such a replacement from deleting the handler under its own feet, and tells when it was
    // deleted anyway.
    DeliveryScope scope(this);
    if (!m_callbacks.isEmpty()) {
        // A copy, because callbacks may connect and disconnect.
        const CallbackList list = callbacks(event->eventType());
        for (Callback callback : list) {
            if (!runCallback(callback, event, scope))
                return;
        }
    }
    handleEvent(event);
}
