#pragma once

#include "gui/scene/KmSceneEvent.h"

// Told to the scene whenever an item's handler accepted an event, so that the scene's
// handler can learn who took it (the press item is the acceptor of the press). It reaches
// only the scene's handler: no item accepts it.
class KmEventAcceptedEvent : public KmSceneEvent {
    KM_OBJECT(KmEventAcceptedEvent)

public:
    explicit KmEventAcceptedEvent(KmSceneEvent* acceptedEvent = nullptr) : m_acceptedEvent(acceptedEvent) {}
    ~KmEventAcceptedEvent() override;

    // The event just accepted; it lives on its producer's stack for the whole dispatch.
    KmSceneEvent* acceptedEvent() const { return m_acceptedEvent; }
    void setAcceptedEvent(KmSceneEvent* event) { m_acceptedEvent = event; }

    bool acceptsItem(KmGraphicsItem* item) override;

private:
    KmSceneEvent* m_acceptedEvent;
};
