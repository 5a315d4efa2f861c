#pragma once

#include "gui/core/KmMap.h"
#include "gui/scene/KmOwnedEventHandler.h"

class KmMetaClass;

// The scene's and the view's handler base: at most one callback per exact event class runs
// before the handler's own handleEvent. Explicitly instantiated for KmGraphicsScene and
// KmGraphicsView (KmCallbackEventHandler.cpp).
template <class Owner>
class KmCallbackEventHandler : public KmOwnedEventHandler<Owner> {
public:
    using Callback = typename KmOwnedEventHandler<Owner>::Callback;

    // Stores or replaces the callback of `eventClass`; a null callback removes it.
    void setCallback(const KmMetaClass* eventClass, Callback callback);
    Callback callback(const KmMetaClass* eventClass) const;

    // The callback of the event's exact class, if any; handleEvent unless it accepted.
    void deliver(KmSceneEvent* event);

protected:
    explicit KmCallbackEventHandler(Owner* owner)
        : KmOwnedEventHandler<Owner>(owner)
    {
    }
    ~KmCallbackEventHandler() override = default;

private:
    KmMap<const KmMetaClass*, Callback> m_callbacks;
};

class KmGraphicsScene;
class KmGraphicsView;
extern template class KmCallbackEventHandler<KmGraphicsScene>;
extern template class KmCallbackEventHandler<KmGraphicsView>;
