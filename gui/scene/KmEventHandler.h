#pragma once

#include "gui/core/KmRttiObject.h"
#include "gui/core/KmWeakPtr.h"

class KmSceneEvent;

// Base of the handlers that items, scenes and views own. A handler turns the events given to
// it into behaviour; the base does nothing. The handler interfaces live with the scene
// graph, which owns them; the default handlers that fill them in belong to the event layer.
class KmEventHandler : public KmRttiObject {
    KM_OBJECT(KmEventHandler)

public:
    KmEventHandler() = default;
    ~KmEventHandler() override;

    // Handles `event`; accepting it ends the dispatch. May delete anything, the handler and
    // its owner included.
    virtual void handleEvent(KmSceneEvent* event);

    // Whether the handler is handling an event right now (its code is on the stack).
    bool isDelivering() const { return m_deliveryDepth > 0; }
    // Deletes `handler` for its owner (which replaces it or goes away): at once, or, while
    // the handler is handling an event, once control is back in the message loop.
    static void dispose(KmEventHandler* handler);

protected:
    // Marks the handler as delivering for its lifetime; the handler may be deleted meanwhile
    // (its owner going away deletes it at once when it is not delivering).
    class DeliveryScope {
    public:
        explicit DeliveryScope(KmEventHandler* handler);
        ~DeliveryScope();
        // Whether the handler still exists.
        bool alive() const { return !m_handler.isNull(); }

    private:
        DeliveryScope(const DeliveryScope&) = delete;
        DeliveryScope& operator=(const DeliveryScope&) = delete;
        KmWeakPtr<KmRttiObject> m_handler;
    };

private:
    int m_deliveryDepth = 0;
};
