#pragma once

#include "gui/core/KmMap.h"
#include "gui/scene/KmEventHandler.h"

class KmGraphicsView;
class KmMetaClass;

// The handler a view owns (KmGraphicsView::setEventHandler): it sees every event entering
// through the view first, paint events included. One callback per exact event class may
// run first.
class KmViewEventHandler : public KmEventHandler {
    KM_OBJECT(KmViewEventHandler)

public:
    using Callback = void (*)(KmGraphicsView* view, KmSceneEvent* event);

    explicit KmViewEventHandler(KmGraphicsView* view = nullptr);
    ~KmViewEventHandler() override;

    KmGraphicsView* view() const { return m_view; }
    // Set by the view that takes ownership of the handler.
    void setView(KmGraphicsView* view) { m_view = view; }

    // Stores or replaces the callback of `eventClass`; a null callback removes it.
    void setCallback(const KmMetaClass* eventClass, Callback callback);
    Callback callback(const KmMetaClass* eventClass) const;

    // The callback of the event's exact class, if any; handleEvent unless it accepted.
    void deliver(KmSceneEvent* event);

private:
    KmGraphicsView* m_view;
    KmMap<const KmMetaClass*, Callback> m_callbacks;
};
