/*
 * Chooses the item that a host-window event is delivered to and says which items may take it. The
 * base rule is an explicit target or the frame window's root item; the hit test replaces it with a
 * search by position. That search reads the scene position, so mapToScene has to run before
 * resolveTarget.
 */
#include "gui/event/KmWinEventBase.h"

#include "gui/core/KmMath.h"
#include "gui/event/KmEventTargetSearch.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"

KM_DEFINE_CLASS(KmWinEventBase, KmSceneEvent, 0)
KM_DEFINE_CLASS(KmResizeEvent, KmWinEventBase, 0)
KM_DEFINE_CLASS(KmMoveEvent, KmWinEventBase, 0)
KM_DEFINE_CLASS(KmWinOnShowEvent, KmWinEventBase, 0)
KM_DEFINE_CLASS(KmWinEvent, KmWinEventBase, 0)
KM_DEFINE_CLASS(KmNcHitTestEvent, KmWinEvent, 0)
KM_DEFINE_CLASS(KmWinCommandEventBase, KmWinEventBase, 0)
KM_DEFINE_CLASS(KmWinCommandEvent, KmWinCommandEventBase, 0)
KM_DEFINE_CLASS(KmWinSysCommandEvent, KmWinCommandEventBase, 0)
KM_DEFINE_CLASS(KmWindowEvent, KmWinEventBase, 0)
KM_REGISTER_CLASS(KmWinEventBase)
KM_REGISTER_CLASS(KmResizeEvent)
KM_REGISTER_CLASS(KmMoveEvent)
KM_REGISTER_CLASS(KmWinOnShowEvent)
KM_REGISTER_CLASS(KmWinEvent)
KM_REGISTER_CLASS(KmNcHitTestEvent)
KM_REGISTER_CLASS(KmWinCommandEventBase)
KM_REGISTER_CLASS(KmWinCommandEvent)
KM_REGISTER_CLASS(KmWinSysCommandEvent)
KM_REGISTER_CLASS(KmWindowEvent)

KmWinEventBase::~KmWinEventBase() = default;
KmResizeEvent::~KmResizeEvent() = default;
KmMoveEvent::~KmMoveEvent() = default;
KmWinOnShowEvent::~KmWinOnShowEvent() = default;
KmWinEvent::~KmWinEvent() = default;
KmNcHitTestEvent::~KmNcHitTestEvent() = default;
KmWinCommandEventBase::~KmWinCommandEventBase() = default;
KmWinCommandEvent::~KmWinCommandEvent() = default;
KmWinSysCommandEvent::~KmWinSysCommandEvent() = default;
KmWindowEvent::~KmWindowEvent() = default;

KmGraphicsItem* KmWinEventBase::resolveTarget(KmGraphicsScene* scene)
{
    if (KmGraphicsItem* explicitTarget = target())
        return explicitTarget;
    if (!scene)
        return nullptr;
    KmGraphicsItem* root = scene->role(KmGraphicsScene::RootWindowRole);
    return root && root->isWindowRoot() ? root : nullptr;
}

KmResizeEvent::KmResizeEvent()
{
    // Added to the flags already set, so the base class's own flags survive.
    setFlags(std::uint16_t(flags() | PropagateToChildren));
}

bool KmResizeEvent::acceptsItem(KmGraphicsItem* item)
{
    return item && item->isVisible();
}

void KmNcHitTestEvent::mapToScene(KmGraphicsView* view)
{
    // Without a view the viewport position is used unchanged as the scene position.
    m_scenePos = view ? view->mapViewportToScene(m_viewportPos) : m_viewportPos;
}

void KmNcHitTestEvent::mapToItem(KmGraphicsItem* item)
{
    // With no item, itemPos keeps its previous value.
    if (!item)
        return;
    // Mapped in floating point and rounded only at the end, so an item's transform doesn't work on
    // rounded input.
    const KmPointF local = item->mapFromSceneF(KmPointF(m_scenePos));
    m_itemPos = KmPoint(kmRound(local.x()), kmRound(local.y()));
}

KmGraphicsItem* KmNcHitTestEvent::resolveTarget(KmGraphicsScene* scene)
{
    // A search that finds nothing is remembered too: m_resolved is then true with a null target,
    // and later calls return null without searching again.
    if (m_resolved || target())
        return target();
    setTarget(kmSearchTargetAt(scene, m_scenePos, this));
    m_resolved = true;
    return target();
}

bool KmNcHitTestEvent::acceptsItem(KmGraphicsItem* item)
{
    return item && item->isWidget();
}
