#include "gui/scene/KmGraphicsItem.h"

// KmGraphicsItem, geometry: pos, rect, geometry notifications, cached transforms and rectangles.
// The files that define the class are listed in KmGraphicsItem.cpp.

#include <algorithm>
#include <cmath>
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

void KmGraphicsItem::setBoundingRectKeepingPicture(const KmRectF& rect)
{
    m_boundingRectOverride = rect;
    invalidateSceneHitCache();
}

bool KmGraphicsItem::scrollTarget(const KmPointF& pos, const KmRectF& keep, KmRectF* target, KmPointF* offset) const
{
    if (!m_scene || keep.isEmpty())
        return false;
    KmRectF opaque = opaqueArea();
    if (opaque.isEmpty())
        return false;
    if (m_flags & ClipsSelf)
        opaque = opaque.intersected(boundingRect());
    // Anything that draws the item other than straight onto the window (a layer for opacity or
    // for the disabled look) blends it with what lies below.
    for (const KmGraphicsItem* item = this; item; item = item->m_parent) {
        if (!(item->m_state & Visible) || !(item->m_state & Enabled) || item->m_opacity != 1.0)
            return false;
    }
    KmPointF origin;
    if (!sceneTranslation(&origin))
        return false;
    // Items only translate, so a move in the parent's coordinates is the same move in the
    // scene's.
    const KmPointF move(pos.x() - m_pos.x(), pos.y() - m_pos.y());
    if (!std::isfinite(move.x()) || !std::isfinite(move.y()))
        return false;
    const KmRectF source = cutToClippingAncestors(opaque.translated(origin)).intersected(keep);
    if (source.isEmpty())
        return false;
    // The clipping ancestors do not move: the moved pixels are cut to them again.
    const KmRectF moved = cutToClippingAncestors(source.translated(move)).intersected(keep);
    if (moved.isEmpty())
        return false;
    // A shape that clips the item (its own, or an ancestor's around its children) must leave
    // both the pixels moved and the place they come from whole: its edge blends with what
    // lies beside it. Shapes are in their items' coordinates, which only translate.
    for (const KmGraphicsItem* item = this; item; item = item->m_parent) {
        const bool clips = (item->m_flags & ClipsChildren) || (item == this && (item->m_flags & ClipsSelf));
        if (!item->m_shape || !clips)
            continue;
        KmPointF at;
        if (!item->sceneTranslation(&at))
            return false;
        // The pixels' place before the move, in the item's coordinates; for the moving item's
        // own shape, which moves with them, also their place after it.
        const KmRectF inItem = moved.translated(-at.x(), -at.y());
        if (!item->m_shape->contains(inItem.translated(-move.x(), -move.y()))
            || (item != this && !item->m_shape->contains(inItem)))
            return false;
    }
    *target = moved;
    *offset = move;
    return true;
}

void KmGraphicsItem::paintedAreas(const KmGraphicsItem* item, ItemList* work, RectList* areas)
{
    work->clear();
    work->push_back(const_cast<KmGraphicsItem*>(item));
    while (!work->empty()) {
        const KmGraphicsItem* next = work->back();
        work->pop_back();
        if (!next->isVisible())
            continue;
        // Down through items without contents that do not clip; once many wait, each is taken
        // whole, so that a wide tree of such containers costs no long walk.
        if (!(next->flags() & KmGraphicsItem::HasNoContents) || (next->flags() & KmGraphicsItem::ClipsChildren)
            || work->size() > 64) {
            areas->push_back(next->sceneUpdateArea());
            continue;
        }
        for (KmGraphicsItem* child : next->childItems())
            work->push_back(child);
    }
}

void KmGraphicsItem::repaintAboveAfterScroll(const KmRectF& target, const KmPointF& offset)
{
    // Every item drawn later than this one and not inside it: the later siblings of the item
    // and of each ancestor, and the top-level items above its own.
    ItemList above;
    const KmGraphicsItem* item = this;
    for (KmGraphicsItem* parent = m_parent; parent; item = parent, parent = parent->m_parent) {
        parent->ensureChildrenSorted();
        const ItemList& siblings = parent->m_children;
        auto it = std::find(siblings.begin(), siblings.end(), item);
        if (it == siblings.end())
            continue;
        for (++it; it != siblings.end(); ++it)
            above.push_back(*it);
    }
    for (KmGraphicsItem* top : m_scene->topLevelItems()) {
        if (top == item)
            break;
        above.push_back(top);
    }
    ItemList work;
    RectList areas;
    for (const KmGraphicsItem* over : above)
        paintedAreas(over, &work, &areas);
    for (const KmRectF& area : areas) {
        m_scene->update(area.intersected(target));
        m_scene->update(area.translated(offset).intersected(target));
    }
}

namespace {

// Asks `scene` to repaint `area` less `hole`: up to four rectangles around the hole.
void updateAround(KmGraphicsScene* scene, const KmRectF& area, const KmRectF& hole)
{
    if (area.isEmpty())
        return;
    const KmRectF cut = area.intersected(hole);
    if (cut.isEmpty()) {
        scene->update(area);
        return;
    }
    // Bands above and below the hole across the whole area, then the parts left and right
    // of it between them.
    if (cut.top() > area.top())
        scene->update(KmRectF(KmPointF(area.left(), area.top()), KmPointF(area.right(), cut.top())));
    if (cut.bottom() < area.bottom())
        scene->update(KmRectF(KmPointF(area.left(), cut.bottom()), KmPointF(area.right(), area.bottom())));
    if (cut.left() > area.left())
        scene->update(KmRectF(KmPointF(area.left(), cut.top()), KmPointF(cut.left(), cut.bottom())));
    if (cut.right() < area.right())
        scene->update(KmRectF(KmPointF(cut.right(), cut.top()), KmPointF(area.right(), cut.bottom())));
}

} // namespace

void KmGraphicsItem::setPosScrolling(const KmPointF& pos, const KmRectF& keep)
{
    if (pos == m_pos || isBeingDestroyed())
        return;
    KmRectF target;
    KmPointF offset;
    if ((m_state & GeometryChangeInProgress) || !scrollTarget(pos, keep, &target, &offset)) {
        setPos(pos);
        return;
    }
    m_scene->noteStaticChange(this);
    const KmRectF oldArea = sceneUpdateArea();
    m_state |= GeometryChangeInProgress;
    const KmRectF oldGeometry = geometry();
    const KmPointF oldPos = m_pos;
    storePos(pos);

    // The pixels move now, before anything else can run (the listeners below may paint): the
    // picture and what waits to be repainted stay in step with the scene.
    m_scene->scrollViews(target, offset);
    repaintAboveAfterScroll(target, offset);
    // What the move changes outside the moved pixels: what came into view, and where the item
    // or its descendants were or are now outside the target.
    updateAround(m_scene, oldArea, target);
    updateAround(m_scene, sceneUpdateArea(), target);
    sendMoveNotifications(oldGeometry, oldPos, false);
}

void KmGraphicsItem::storePos(const KmPointF& pos)
{
    m_pos = pos;
    m_transform = KmTransform::fromTranslate(pos.x(), pos.y());
    if (m_parent)
        m_parent->markAncestorsChildrenRectDirty();
    markSubtreeSceneTransformDirty();
    invalidateSceneHitCache();
}

bool KmGraphicsItem::sendMoveNotifications(const KmRectF& oldGeometry, const KmPointF& oldPos, bool nested)
{
    if (!nested && !sendGeometryNotifications(geometry(), oldGeometry))
        return false; // destroyed by a listener
    if (!notifyListeners(KmItemChangeListener::Position, KmVariant(m_pos), KmVariant(oldPos)))
        return false;
    itemChanged(PositionChange, KmVariant(m_pos), KmVariant(oldPos));
    return true;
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
    storePos(pos);
    if (!sendMoveNotifications(oldGeometry, oldPos, nested))
        return;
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
    const KmRectF bounds = boundingRect();
    KmRectF children = childrenBoundingRect();
    // Children of an item that clips them to its rectangle show nothing outside it (the
    // rectangle the paint walk clips to); a clipping shape may reach past it, so it does not cut.
    if ((m_flags & ClipsChildren) && !m_shape)
        children = children.intersected(KmRectF(bounds.toRect()));
    return cutToClippingAncestors(sceneTransform().map(bounds.united(children)));
}

KmRectF KmGraphicsItem::cutToClippingAncestors(const KmRectF& sceneArea) const
{
    // Nothing of the item is drawn outside an ancestor that clips its children, so nothing
    // outside it needs repainting: a long list moved inside a small clipping area repaints
    // that area, not the window-high strip the list reaches over. The rectangle is the one
    // the paint walk clips to. An ancestor clipping to a shape is left out: the shape may
    // reach past the bounding rectangle, and the walk clips to the shape alone.
    KmRectF area = sceneArea;
    for (const KmGraphicsItem* above = m_parent; above && !area.isNull(); above = above->m_parent) {
        if (!(above->m_flags & ClipsChildren) || above->m_shape)
            continue;
        area = area.intersected(above->sceneTransform().map(KmRectF(above->boundingRect().toRect())));
    }
    return area;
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
