#pragma once

#include "gui/scene/KmCallbackEventHandler.h"

class KmGraphicsView;

// The handler a view owns (KmGraphicsView::setEventHandler): it sees every event entering
// through the view first, paint events included. One callback per exact event class may
// run first.
class KmViewEventHandler : public KmCallbackEventHandler<KmGraphicsView> {
    KM_OBJECT(KmViewEventHandler)

public:
    explicit KmViewEventHandler(KmGraphicsView* view = nullptr);
    ~KmViewEventHandler() override;

    KmGraphicsView* view() const { return owner(); }
    // Set by the view that takes ownership of the handler.
    void setView(KmGraphicsView* view) { setOwner(view); }
};
