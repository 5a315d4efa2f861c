/*
 * Holds an event's item and view pointers as weak references and casts them back to their types on
 * reading. The prepare method chains the two virtual steps that derived events override to find
 * their item.
 */
#include "gui/scene/KmSceneEvent.h"

#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsView.h"

KM_DEFINE_CLASS(KmSceneEvent, KmEvent, 0)
KM_REGISTER_CLASS(KmSceneEvent)

KmSceneEvent::~KmSceneEvent() = default;

KmGraphicsItem* KmSceneEvent::target() const
{
    // The downcast holds because setTarget stores only KmGraphicsItem pointers.
    return static_cast<KmGraphicsItem*>(m_target.object());
}

void KmSceneEvent::setTarget(KmGraphicsItem* item)
{
    m_target.reset(item);
}

KmGraphicsItem* KmSceneEvent::acceptor() const
{
    return static_cast<KmGraphicsItem*>(m_acceptor.object());
}

void KmSceneEvent::setAcceptor(KmGraphicsItem* item)
{
    m_acceptor.reset(item);
}

KmGraphicsView* KmSceneEvent::view() const
{
    return static_cast<KmGraphicsView*>(m_view.object());
}

void KmSceneEvent::setView(KmGraphicsView* view)
{
    m_view.reset(view);
}

void KmSceneEvent::mapToScene(KmGraphicsView*) {}

void KmSceneEvent::mapToItem(KmGraphicsItem*) {}

KmGraphicsItem* KmSceneEvent::resolveTarget(KmGraphicsScene*)
{
    return target();
}

KmGraphicsItem* KmSceneEvent::prepare(KmGraphicsView* view)
{
    mapToScene(view);
    // Mapping runs first so an override can pick by scene coordinates; a null view gives a null
    // scene.
    return resolveTarget(view ? view->scene() : nullptr);
}

bool KmSceneEvent::acceptsItem(KmGraphicsItem*)
{
    return true;
}
