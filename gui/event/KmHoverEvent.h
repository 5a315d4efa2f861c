#pragma once

#include "gui/scene/KmSceneEvent.h"

// The mouse entering or leaving an item. The view's handler sends these, addressed to the
// item, as the pointer moves across the item tree; only AcceptsHover items receive them.
class KmHoverEvent : public KmSceneEvent {
    KM_OBJECT(KmHoverEvent)

public:
    KmHoverEvent() = default;
    ~KmHoverEvent() override;

    bool acceptsItem(KmGraphicsItem* item) override;
};

class KmHoverEnterEvent : public KmHoverEvent {
    KM_OBJECT(KmHoverEnterEvent)
public:
    KmHoverEnterEvent() = default;
    ~KmHoverEnterEvent() override;
};

class KmHoverLeaveEvent : public KmHoverEvent {
    KM_OBJECT(KmHoverLeaveEvent)
public:
    KmHoverLeaveEvent() = default;
    ~KmHoverLeaveEvent() override;
};

// Registered with the other hover classes; nothing in the library produces it.
class KmHoverGainEvent : public KmHoverEvent {
    KM_OBJECT(KmHoverGainEvent)
public:
    explicit KmHoverGainEvent(KmGraphicsItem* target = nullptr) { setTarget(target); }
    ~KmHoverGainEvent() override;
};
