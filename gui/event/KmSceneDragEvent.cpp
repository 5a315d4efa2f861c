#include "gui/event/KmSceneDragEvent.h"

#include "gui/scene/KmGraphicsItem.h"

KM_DEFINE_CLASS(KmSceneDragEvent, KmSceneEvent, 0)
KM_DEFINE_CLASS(KmDragStartEvent, KmSceneDragEvent, 0)
KM_DEFINE_CLASS(KmDragMoveEvent, KmSceneDragEvent, 0)
KM_DEFINE_CLASS(KmDragEndEvent, KmSceneDragEvent, 0)
KM_DEFINE_CLASS(KmDragDropEvent, KmMouseEvent, 0)
KM_REGISTER_CLASS(KmSceneDragEvent)
KM_REGISTER_CLASS(KmDragStartEvent)
KM_REGISTER_CLASS(KmDragMoveEvent)
KM_REGISTER_CLASS(KmDragEndEvent)
KM_REGISTER_CLASS(KmDragDropEvent)

KmSceneDragEvent::KmSceneDragEvent(KmGraphicsItem* dragSource)
{
    setTarget(dragSource);
}

KmSceneDragEvent::~KmSceneDragEvent() = default;
KmDragStartEvent::~KmDragStartEvent() = default;
KmDragMoveEvent::~KmDragMoveEvent() = default;
KmDragEndEvent::~KmDragEndEvent() = default;
KmDragDropEvent::~KmDragDropEvent() = default;

void KmSceneDragEvent::initFromMouseEvent(KmMouseEvent* mouseEvent)
{
    if (!mouseEvent)
        return;
    mouseEvent->mapToScene(mouseEvent->view());
    setView(mouseEvent->view());
    m_button = mouseEvent->button();
    m_screenPos = mouseEvent->screenPos();
    m_clientPos = mouseEvent->clientPos();
    m_viewportPos = mouseEvent->viewportPos();
    m_scenePos = mouseEvent->scenePos();
}

bool KmSceneDragEvent::acceptsItem(KmGraphicsItem* item)
{
    return item && item->testFlag(KmGraphicsItem::Movable);
}

KmGraphicsItem* KmDragDropEvent::dragSource() const
{
    return static_cast<KmGraphicsItem*>(m_dragSource.object());
}

void KmDragDropEvent::setDragSource(KmGraphicsItem* item)
{
    m_dragSource.reset(item);
}

void KmDragDropEvent::copyDrop(const KmDragDropEvent& drop)
{
    setView(drop.view());
    setButton(drop.button());
    setScreenPos(drop.screenPos());
    setClientPos(drop.clientPos());
    setViewportPos(drop.viewportPos());
    setScenePos(drop.scenePos());
}

void KmDragDropEvent::initFromMouseEvent(KmMouseEvent* mouseEvent)
{
    if (!mouseEvent)
        return;
    mouseEvent->mapToScene(mouseEvent->view());
    setView(mouseEvent->view());
    setButton(mouseEvent->button());
    setScreenPos(mouseEvent->screenPos());
    setClientPos(mouseEvent->clientPos());
    setViewportPos(mouseEvent->viewportPos());
    setScenePos(mouseEvent->scenePos());
}

void KmDragDropEvent::initFromDragEvent(const KmSceneDragEvent& drag)
{
    setView(drag.view());
    setButton(drag.button());
    setScreenPos(drag.screenPos());
    setClientPos(drag.clientPos());
    setViewportPos(drag.viewportPos());
    setScenePos(drag.scenePos());
}

KmGraphicsItem* KmDragDropEvent::resolveTarget(KmGraphicsScene* scene)
{
    return searchTarget(scene);
}

bool KmDragDropEvent::acceptsItem(KmGraphicsItem* item)
{
    return item && item != dragSource() && item->acceptsDrops() && item->isVisible() && item->isEnabled();
}
