#pragma once

#include "gui/core/KmMap.h"
#include "gui/scene/KmEventHandler.h"

class KmGraphicsScene;
class KmMetaClass;

// The handler a scene owns (KmGraphicsScene::setEventHandler): it sees every event sent to
// the scene before the item phase. One callback per exact event class may run first.
class KmSceneEventHandler : public KmEventHandler {
    KM_OBJECT(KmSceneEventHandler)

public:
    using Callback = void (*)(KmGraphicsScene* scene, KmSceneEvent* event);

    explicit KmSceneEventHandler(KmGraphicsScene* scene = nullptr);
    ~KmSceneEventHandler() override;

    KmGraphicsScene* scene() const { return m_scene; }
    // Set by the scene that takes ownership of the handler.
    void setScene(KmGraphicsScene* scene) { m_scene = scene; }

    // Stores or replaces the callback of `eventClass`; a null callback removes it.
    void setCallback(const KmMetaClass* eventClass, Callback callback);
    Callback callback(const KmMetaClass* eventClass) const;

    // The callback of the event's exact class, if any; handleEvent unless it accepted.
    void deliver(KmSceneEvent* event);

private:
    KmGraphicsScene* m_scene;
    KmMap<const KmMetaClass*, Callback> m_callbacks;
};
