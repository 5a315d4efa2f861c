#pragma once

class KmGraphicsItem;
class KmGraphicsScene;

// Told when items join and leave a scene (KmGraphicsScene::addObserver). For each
// notification the plain callback of that code runs first, when set, then sceneChanged.
// The observer does not own the scene; a scene that is destroyed detaches its observers
// (sceneDetached), and an observer that is destroyed leaves its scene.
class KmSceneObserver {
public:
    enum Code {
        ItemAboutToBeAdded = 0,
        ItemAdded = 1,
        ItemAboutToBeRemoved = 2,
        ItemRemoved = 3,
        TopLevelItemAdded = 4,
        TopLevelItemRemoved = 5,
        CodeCount = 13,
    };
    using Callback = void (*)(KmGraphicsScene* scene, KmGraphicsItem* item);

    KmSceneObserver();
    virtual ~KmSceneObserver();

    // The scene observed, or null.
    KmGraphicsScene* scene() const { return m_scene; }

    void setCallback(int code, Callback callback);
    Callback callback(int code) const;

    // Runs the callback of `code`, then sceneChanged.
    void notify(int code, KmGraphicsScene* scene, KmGraphicsItem* item);
    virtual void sceneChanged(int code, KmGraphicsScene* scene, KmGraphicsItem* item);
    // The scene let go of this observer (removeObserver or its destruction).
    virtual void sceneDetached(KmGraphicsScene* scene);

private:
    friend class KmGraphicsScene;
    KmSceneObserver(const KmSceneObserver&) = delete;
    KmSceneObserver& operator=(const KmSceneObserver&) = delete;

    Callback m_callbacks[CodeCount];
    KmGraphicsScene* m_scene = nullptr;
};
