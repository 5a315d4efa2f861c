#pragma once

#include "gui/scene/KmEventHandler.h"

class KmSceneEvent;

// The part that the item, scene and view handlers share: the owner the handler serves (not
// owned: the owner owns the handler), the callback form that takes that owner, and running
// one callback the way every deliver does.
//
// A class template without a meta-class of its own: the handler classes that derive from it
// name KmEventHandler as their meta-class base, so the class tree the library sees is the
// same as if they derived from KmEventHandler directly. Explicitly instantiated for the three
// owners (KmOwnedEventHandler.cpp).
template <class Owner>
class KmOwnedEventHandler : public KmEventHandler {
public:
    using Callback = void (*)(Owner* owner, KmSceneEvent* event);

    Owner* owner() const { return m_owner; }
    // Set by the owner that takes the handler.
    void setOwner(Owner* owner) { m_owner = owner; }

protected:
    explicit KmOwnedEventHandler(Owner* owner)
        : m_owner(owner)
    {
    }
    ~KmOwnedEventHandler() override = default;

    // Runs `callback` with the owner and `event`; true when handling goes on: the callback
    // neither accepted the event nor deleted this handler or its owner (an owner that goes
    // clears itself from the handler, whose own deletion may wait until it has delivered).
    // The callback may delete anything; after false nothing of this handler is touched.
    bool runCallback(Callback callback, KmSceneEvent* event, const DeliveryScope& scope);

private:
    Owner* m_owner;
};

class KmGraphicsItem;
class KmGraphicsScene;
class KmGraphicsView;
extern template class KmOwnedEventHandler<KmGraphicsItem>;
extern template class KmOwnedEventHandler<KmGraphicsScene>;
extern template class KmOwnedEventHandler<KmGraphicsView>;
