#pragma once

class KmGraphicsScene;
class KmGraphicsView;
class KmSceneEvent;

// The road an event takes from a view or a scene to the items. The event layer's dispatcher
// implements it and installs a provider at start-up; the scene graph only calls it, so that
// the scene can send focus events and views and scenes can offer sendEvent without depending
// on the layer above.
//
// Without a provider (a program that links the scene graph alone) nothing is delivered and
// every event stays unaccepted.
class KmEventRouter {
public:
    using Provider = KmEventRouter* (*)();

    // The view phase, then the scene phase and the item phase (the dispatcher's `dispatch`).
    virtual void dispatch(KmGraphicsView* view, KmSceneEvent* event) = 0;
    // The scene phase and the item phase (the dispatcher's `sendToScene`).
    virtual void sendToScene(KmGraphicsScene* scene, KmSceneEvent* event) = 0;

    // Installs the function that yields the router (created on first use by it); returns the
    // previous one. Null uninstalls.
    static Provider setProvider(Provider provider);
    // The router of the installed provider, or null.
    static KmEventRouter* instance();

protected:
    KmEventRouter() = default;
    // The router is a process singleton of the layer that provides it.
    ~KmEventRouter() = default;
};
