/*
 * Routes each scene notification through a table of function pointers indexed by code, then
 * through a virtual hook.
 */
#include "gui/scene/KmSceneObserver.h"

#include "gui/scene/KmGraphicsScene.h"

KmSceneObserver::KmSceneObserver()
{
    // The array has no initializer, so without this loop notify would test and call indeterminate
    // pointers.
    for (Callback& callback : m_callbacks)
        callback = nullptr;
}

KmSceneObserver::~KmSceneObserver()
{
    if (m_scene)
        m_scene->removeObserver(this);
}

void KmSceneObserver::setCallback(int code, Callback callback)
{
    // Codes outside 0 to 12 are ignored, so 13 stores nothing.
    if (code >= 0 && code < CodeCount)
        m_callbacks[code] = callback;
}

KmSceneObserver::Callback KmSceneObserver::callback(int code) const
{
    return code >= 0 && code < CodeCount ? m_callbacks[code] : nullptr;
}

void KmSceneObserver::notify(int code, KmGraphicsScene* scene, KmGraphicsItem* item)
{
    if (Callback run = callback(code))
        run(scene, item);
    sceneChanged(code, scene, item);
}

void KmSceneObserver::sceneChanged(int, KmGraphicsScene*, KmGraphicsItem*) {}

void KmSceneObserver::sceneDetached(KmGraphicsScene*) {}
