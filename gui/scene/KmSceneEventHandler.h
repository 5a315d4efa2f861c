#pragma once

#include "gui/scene/KmCallbackEventHandler.h"

class KmGraphicsScene;

// The handler a scene owns (KmGraphicsScene::setEventHandler): it sees every event sent to
// the scene before the item phase. One callback per exact event class may run first.
class KmSceneEventHandler : public KmCallbackEventHandler<KmGraphicsScene> {
    KM_OBJECT(KmSceneEventHandler)

public:
    explicit KmSceneEventHandler(KmGraphicsScene* scene = nullptr);
    ~KmSceneEventHandler() override;

    KmGraphicsScene* scene() const { return owner(); }
    // Set by the scene that takes ownership of the handler.
    void setScene(KmGraphicsScene* scene) { setOwner(scene); }
};
