#pragma once

#include "gui/core/KmRttiObject.h"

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
};
