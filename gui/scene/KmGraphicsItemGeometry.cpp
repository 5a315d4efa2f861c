#include "gui/scene/KmGraphicsItem.h"

// KmGraphicsItem, geometry: pos, rect, geometry notifications, cached transforms and rectangles.
// The files that define the class are listed in KmGraphicsItem.cpp.

#include <algorithm>
#include <new>

#include "gui/app/KmRegion.h"
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmMap.h"
#include "gui/core/KmMath.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmItemAnimation.h"
#include "gui/scene/KmItemChangeListener.h"
#include "gui/scene/KmItemEventHandler.h"
// ---- [geometry] ------------------------------------------------------------------------

KmRectF KmGraphicsItem::boundingRect() const
{
    if (m_boundingRectOverride.width() > 0 && m_boundingRectOverride.height() > 0)
        return m_boundingRectOverride;
    return rect();
}

void KmGraphicsItem::setBoundingRect(const KmRectF& rect)
{
    prepareGeometryChange();
    m_boundingRectOverride = rect;
    invalidateSceneHitCache();
    update();
}

void KmGraphicsItem::setPos(const KmPointF& pos)
{
    if (pos == m_pos || isBeingDestroyed())
        return;
    prepareGeometryChange();
    const bool nested = (m_state & GeometryChangeInProgress) != 0;
    m_state |= GeometryChangeInProgress;
    const KmRectF oldGeometry = geometry();
    const KmPointF oldPos = m_pos;
    m_pos = pos;
    m_transform = KmTransform::fromTranslate(pos.x(), pos.y());
    if (m_parent)
        m_parent->markAncestorsChildrenRectDirty();
    markSubtreeSceneTransformDirty();
    invalidateSceneHitCache();

    if (!nested && !sendGeometryNotifications(geometry(), oldGeometry))
        return; // destroyed by a listener
    if (!notifyListeners(KmItemChangeListener::Position, KmVariant(m_pos), KmVariant(oldPos)))
        return;
    itemChanged(PositionChange, KmVariant(m_pos), KmVariant(oldPos));
    update();
}

void KmGraphicsItem::setRect(const KmRectF& rect)
{
    if (rect == m_rect)
        return;
    prepareGeometryChange();
    const bool nested = (m_state & GeometryChangeInProgress) != 0;
    m_state |= GeometryChangeInProgress;
    const KmRectF oldGeometry = geometry();
    m_rect = rect;
    if (m_parent)
        m_parent->markAncestorsChildrenRectDirty();
    invalidateSceneHitCache();
    if (!nested && !sendGeometryNotifications(geometry(), oldGeometry))
        return;
    update();
}

void KmGraphicsItem::setRectRepainting(const KmRectF& rect, const KmRectF& changed)
{
    if (changed.isEmpty()) {
        setRect(rect);
        return;
    }
    if (rect == m_rect)
        return;
    const bool nested = (m_state & GeometryChangeInProgress) != 0;
    m_state |= GeometryChangeInProgress;
    const KmRectF oldGeometry = geometry();
    m_rect = rect;
    if (m_parent)
        m_parent->markAncestorsChildrenRectDirty();
    invalidateSceneHitCache();
    if (!nested && !sendGeometryNotifications(geometry(), oldGeometry))
        return;
    update(changed);
}

void KmGraphicsItem::setGeometry(const KmRectF& geometry)
{
    const bool nested = (m_state & GeometryChangeInProgress) != 0;
    m_state |= GeometryChangeInProgress;
    const KmRectF oldGeometry = this->geometry();
    const KmLifeGuard self(this);
    setPos(geometry.topLeft());
    if (!self)
        return;
    setRect(KmRectF(0, 0, geometry.width(), geometry.height()));
    if (!self || nested)
        return;
    sendGeometryNotifications(this->geometry(), oldGeometry);
}

bool KmGraphicsItem::sendGeometryNotifications(const KmRectF& newGeometry, const KmRectF& oldGeometry)
{
    if (!notifyListeners(KmItemChangeListener::Geometry, KmVariant(newGeometry), KmVariant(oldGeometry)))
        return false;
    m_state &= ~std::uint32_t(GeometryChangeInProgress);
    itemChange(GeometryChange, KmVariant(newGeometry));
    itemChanged(GeometryChange, KmVariant(newGeometry), KmVariant(oldGeometry));
    return true;
}

KmRectF KmGraphicsItem::geometry() const
{
    return rect().translated(m_pos);
}

void KmGraphicsItem::setWidth(double width)
{
    const KmRectF r = rect();
    setGeometry(KmRectF(m_pos.x(), m_pos.y(), width, r.height()));
}

void KmGraphicsItem::setHeight(double height)
{
    const KmRectF r = rect();
    setGeometry(KmRectF(m_pos.x(), m_pos.y(), r.width(), height));
}

void KmGraphicsItem::resize(double width, double height)
{
    setGeometry(KmRectF(m_pos.x(), m_pos.y(), width, height));
}

const KmTransform& KmGraphicsItem::rebuildSceneTransform() const
{
    // A clean item's ancestors are all clean (a change marks the whole subtree below it), so
    // the dirty part is a chain from this item up to the first clean ancestor: rebuild it
    // top-down.
    std::vector<const KmGraphicsItem*, KmPoolAllocator<const KmGraphicsItem*>> chain;
    for (const KmGraphicsItem* item = this; item && (item->m_state & SceneTransformDirty); item = item->m_parent)
        chain.push_back(item);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        KmGraphicsItem* item = const_cast<KmGraphicsItem*>(*it);
        item->m_sceneTransformCache =
            item->m_parent ? item->m_transform * item->m_parent->m_sceneTransformCache : item->m_transform;
        const KmTransform& cache = item->m_sceneTransformCache;
        item->m_sceneOrigin = KmPointF(cache.dx(), cache.dy());
        if (cache.type() <= KmTransform::TypeTranslate)
            item->m_state |= SceneTransformIsTranslation;
        else
            item->m_state &= ~std::uint32_t(SceneTransformIsTranslation);
        item->m_state &= ~std::uint32_t(SceneTransformDirty);
    }
    return m_sceneTransformCache;
}

KmRectF KmGraphicsItem::childrenBoundingRect() const
{
    if (!(m_state & ChildrenRectDirty))
        return m_childrenRectCache;
    // The dirty items of the subtree, parents before children; rebuilt in reverse, so each
    // child's cache is valid when its parent reads it.
    std::vector<const KmGraphicsItem*, KmPoolAllocator<const KmGraphicsItem*>> order;
    order.push_back(this);
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (const KmGraphicsItem* child : order[i]->m_children) {
            if (child->m_state & ChildrenRectDirty)
                order.push_back(child);
        }
    }
    for (std::size_t i = order.size(); i-- > 0;) {
        KmGraphicsItem* item = const_cast<KmGraphicsItem*>(order[i]);
        KmRectF united;
        for (const KmGraphicsItem* child : item->m_children)
            united = united.united(child->m_transform.map(child->rect().united(child->m_childrenRectCache)));
        item->m_childrenRectCache = united;
        item->m_state &= ~std::uint32_t(ChildrenRectDirty);
    }
    return m_childrenRectCache;
}

KmRectF KmGraphicsItem::sceneBoundingRect() const
{
    return sceneTransform().map(rect());
}

KmPointF KmGraphicsItem::mapToParent(const KmPointF& point) const
{
    return m_transform.map(point);
}

KmRectF KmGraphicsItem::mapRectToParent(const KmRectF& rect) const
{
    return m_transform.map(rect);
}

KmPointF KmGraphicsItem::mapToScene(const KmPointF& point) const
{
    return sceneTransform().map(point);
}

KmRectF KmGraphicsItem::mapRectToScene(const KmRectF& rect) const
{
    return sceneTransform().map(rect);
}

KmPointF KmGraphicsItem::mapFromSceneF(const KmPointF& point) const
{
    return sceneTransform().inverted().map(point);
}

KmPoint KmGraphicsItem::mapFromScene(const KmPointF& point) const
{
    return mapFromSceneF(point).toPoint();
}

KmRectF KmGraphicsItem::sceneUpdateArea() const
{
    return sceneTransform().map(boundingRect().united(childrenBoundingRect()));
}

void KmGraphicsItem::markAncestorsChildrenRectDirty()
{
    for (KmGraphicsItem* item = this; item; item = item->m_parent) {
        if (item->m_state & (ChildrenRectDirty | BeingDestroyed))
            break;
        item->m_state |= ChildrenRectDirty;
    }
}

void KmGraphicsItem::markSubtreeSceneTransformDirty()
{
    if (m_state & SceneTransformDirty)
        return;
    // A marked item's descendants are all marked already, so the walk stops there.
    ItemList work;
    work.push_back(this);
    while (!work.empty()) {
        KmGraphicsItem* item = work.back();
        work.pop_back();
        item->m_state |= SceneTransformDirty;
        for (KmGraphicsItem* child : item->m_children) {
            if (!(child->m_state & SceneTransformDirty))
                work.push_back(child);
        }
    }
}

void KmGraphicsItem::resetSubtreeDepth()
{
    ItemList work;
    work.push_back(this);
    while (!work.empty()) {
        KmGraphicsItem* item = work.back();
        work.pop_back();
        item->m_depth = -1;
        work.insert(work.end(), item->m_children.begin(), item->m_children.end());
    }
}

void KmGraphicsItem::setShape(const KmRegion* shape)
{
    delete m_shape;
    m_shape = nullptr;
    if (shape)
        m_shape = new (std::nothrow) KmRegion(*shape);
    update();
}
