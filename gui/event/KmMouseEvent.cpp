#include "gui/event/KmMouseEvent.h"

#include "gui/core/KmMath.h"
#include "gui/event/KmEventTargetSearch.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"

KM_DEFINE_CLASS(KmMouseEvent, KmSceneEvent, 0)
KM_DEFINE_CLASS(KmSceneMouseEvent, KmMouseEvent, 0)
KM_DEFINE_CLASS(KmMouseDownEvent, KmMouseEvent, 0)
KM_DEFINE_CLASS(KmMouseUpEvent, KmMouseEvent, 0)
KM_DEFINE_CLASS(KmMouseWheelEvent, KmMouseEvent, 0)
KM_DEFINE_CLASS(KmMouseMoveEvent, KmMouseEvent, 0)
KM_DEFINE_CLASS(KmMouseDbClickEvent, KmMouseEvent, 0)
KM_DEFINE_CLASS(KmMouseClickedEvent, KmMouseEvent, 0)
KM_DEFINE_CLASS(KmMouseHoverEvent, KmMouseEvent, 0)
KM_DEFINE_CLASS(KmMouseLeaveEvent, KmMouseEvent, 0)
KM_REGISTER_CLASS(KmMouseEvent)
KM_REGISTER_CLASS(KmSceneMouseEvent)
KM_REGISTER_CLASS(KmMouseDownEvent)
KM_REGISTER_CLASS(KmMouseUpEvent)
KM_REGISTER_CLASS(KmMouseWheelEvent)
KM_REGISTER_CLASS(KmMouseMoveEvent)
KM_REGISTER_CLASS(KmMouseDbClickEvent)
KM_REGISTER_CLASS(KmMouseClickedEvent)
KM_REGISTER_CLASS(KmMouseHoverEvent)
KM_REGISTER_CLASS(KmMouseLeaveEvent)

KmMouseEvent::~KmMouseEvent() = default;
KmSceneMouseEvent::~KmSceneMouseEvent() = default;
KmMouseDownEvent::~KmMouseDownEvent() = default;
KmMouseUpEvent::~KmMouseUpEvent() = default;
KmMouseDbClickEvent::~KmMouseDbClickEvent() = default;
KmMouseMoveEvent::~KmMouseMoveEvent() = default;
KmMouseWheelEvent::~KmMouseWheelEvent() = default;
KmMouseClickedEvent::~KmMouseClickedEvent() = default;
KmMouseHoverEvent::~KmMouseHoverEvent() = default;
KmMouseLeaveEvent::~KmMouseLeaveEvent() = default;

void KmMouseEvent::mapToScene(KmGraphicsView* view)
{
    m_scenePos = view ? view->mapViewportToScene(m_viewportPos) : m_viewportPos;
}

void KmMouseEvent::mapToItem(KmGraphicsItem* item)
{
    if (!item)
        return;
    const KmPointF local = item->mapFromSceneF(KmPointF(m_scenePos));
    m_itemPos = KmPoint(kmRound(local.x()), kmRound(local.y()));
}

KmGraphicsItem* KmMouseEvent::searchTarget(KmGraphicsScene* scene)
{
    if (m_resolved || target())
        return target();
    setTarget(kmSearchTargetAt(scene, m_scenePos, this));
    m_resolved = true;
    return target();
}

KmGraphicsItem* KmMouseEvent::resolveTarget(KmGraphicsScene* scene)
{
    if (!scene)
        return target();
    if (KmGraphicsItem* grabber = scene->mouseGrabberItem())
        return grabber;
    return searchTarget(scene);
}

bool KmMouseEvent::acceptsItem(KmGraphicsItem* item)
{
    if (!item)
        return false;
    return m_button == NoButton || (item->acceptedMouseButtons() & std::uint32_t(m_button)) != 0;
}

KmGraphicsItem* KmMouseMoveEvent::resolveTarget(KmGraphicsScene* scene)
{
    if (!scene)
        return target();
    if (KmGraphicsItem* grabber = scene->mouseGrabberItem())
        return grabber;
    if (KmGraphicsItem* explicitTarget = target())
        return explicitTarget;
    if (KmGraphicsItem* hover = scene->role(KmGraphicsScene::HoverItemRole))
        return hover;
    return searchTarget(scene);
}

KmGraphicsItem* KmMouseWheelEvent::resolveTarget(KmGraphicsScene* scene)
{
    if (!scene)
        return target();
    if (KmGraphicsItem* grabber = scene->mouseGrabberItem())
        return grabber;
    if (KmGraphicsItem* keyGrabber = scene->role(KmGraphicsScene::KeyGrabberRole))
        return keyGrabber;
    if (KmGraphicsItem* explicitTarget = target())
        return explicitTarget;
    KmGraphicsItem* focus = scene->focusItem();
    if (!focus)
        setResolved(true);
    return focus;
}

bool KmMouseWheelEvent::acceptsItem(KmGraphicsItem* item)
{
    return item && item->testFlag(KmGraphicsItem::Focusable);
}

KmGraphicsItem* KmMouseClickedEvent::clickedItem() const
{
    return static_cast<KmGraphicsItem*>(m_clickedItem.object());
}

void KmMouseClickedEvent::setClickedItem(KmGraphicsItem* item)
{
    m_clickedItem.reset(item);
}

KmGraphicsItem* KmMouseClickedEvent::resolveTarget(KmGraphicsScene*)
{
    return clickedItem();
}

KmGraphicsItem* KmMouseClickedEvent::prepare(KmGraphicsView*)
{
    return clickedItem();
}
