#include "gui/scene/KmGraphicsScene.h"

// Sections:
//   [life]     construction and destruction
//   [items]    adding, removing, top-level order, queries
//   [focus]    focus item, Tab navigation
//   [grabs]    mouse grabs and roles
//   [events]   handler, observers, sending events
//   [updates]  dirty rectangles and the update pass
//   [paint]    drawItems (the walk itself is KmPaintWalk)

#include <algorithm>
#include <cmath>

#include "gui/app/KmTimer.h"
#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmEventRouter.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmGraphicsItemDetail.h"
#include "gui/scene/KmGraphicsSceneLinearIndex.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/scene/KmPaintWalk.h"
#include "gui/scene/KmSceneEventHandler.h"
#include "gui/scene/KmSceneObserver.h"

KM_DEFINE_CLASS(KmGraphicsScene, KmRttiObject, kmTag("KGSE"))

using KmGraphicsItemDetail::eraseOne;

// ---- [life] ----------------------------------------------------------------------------

KmGraphicsScene::KmGraphicsScene(KmObject* parent)
    : KmObject(parent)
{
    m_index = new KmGraphicsSceneLinearIndex(this);
    m_updateTimer = new KmTimer(this);
    if (m_updateTimer)
        m_updateTimer->timeout().connect(this, &KmGraphicsScene::runUpdatePass);
}

KmGraphicsScene::~KmGraphicsScene()
{
    // Removing the items tells observers and views; none of them may take hold of the scene
    // again, nor may its timer's slot run.
    markDying();
    markReceiverDying();
    m_destroying = true;
    for (KmPaintWalk* walk = m_paintWalk; walk; walk = walk->outer())
        walk->abandon();
    m_paintWalk = nullptr;
    if (m_updateTimer)
        m_updateTimer->stop();

    if (m_flags & DeletesTopLevelItems) {
        ensureTopLevelSorted();
        while (!m_topLevelItems.empty()) {
            KmGraphicsItem* item = m_topLevelItems.front();
            delete item;
            // A deleted item always leaves the list; this only guards the loop.
            if (!m_topLevelItems.empty() && m_topLevelItems.front() == item)
                m_topLevelItems.erase(m_topLevelItems.begin());
        }
    }
    ensureTopLevelSorted();
    while (!m_topLevelItems.empty()) {
        KmGraphicsItem* item = m_topLevelItems.front();
        removeItem(item);
        if (!m_topLevelItems.empty() && m_topLevelItems.front() == item)
            m_topLevelItems.erase(m_topLevelItems.begin());
    }
    if (m_index) {
        m_index->clear();
        delete m_index;
        m_index = nullptr;
    }
    const ViewList views = m_views;
    m_views.clear();
    for (KmGraphicsView* view : views)
        view->sceneDestroyed();
    if (m_eventHandler)
        m_eventHandler->setScene(nullptr);
    KmEventHandler::dispose(m_eventHandler);
    m_eventHandler = nullptr;
    const auto observers = m_observers;
    m_observers.clear();
    for (KmSceneObserver* observer : observers) {
        observer->m_scene = nullptr;
        observer->sceneDetached(this);
    }
}

// ---- [items] ---------------------------------------------------------------------------

namespace {

// A work list of items for walks that notify observers. Observers are code of other layers
// and may delete items; with observers present each entry holds a weak pointer, checked when
// it is taken, so a deleted item is skipped instead of used.
class GuardedWork {
public:
    explicit GuardedWork(bool guarded) : m_guarded(guarded) {}
    void push(KmGraphicsItem* item)
    {
        m_items.push_back(item);
        if (m_guarded)
            m_guards.emplace_back(item);
    }
    void pushChildren(KmGraphicsItem* item)
    {
        const KmGraphicsItem::ItemList& children = item->childItems();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            push(*it);
    }
    bool empty() const { return m_items.empty(); }
    // The next item, or null when it was deleted since it was pushed.
    KmGraphicsItem* pop()
    {
        KmGraphicsItem* item = m_items.back();
        m_items.pop_back();
        if (!m_guarded)
            return item;
        const bool alive = !m_guards.back().isNull();
        m_guards.pop_back();
        return alive ? item : nullptr;
    }

private:
    bool m_guarded;
    KmGraphicsItem::ItemList m_items;
    std::vector<KmWeakPtr<KmRttiObject>, KmPoolAllocator<KmWeakPtr<KmRttiObject>>> m_guards;
};

} // namespace

void KmGraphicsScene::addItem(KmGraphicsItem* item)
{
    if (!item || item->m_scene == this || m_destroying)
        return;
    // Observers of this scene and of the scene the items come from are called out to.
    const bool guarded = !m_observers.empty() || (item->m_scene && !item->m_scene->m_observers.empty());
    KmWeakPtr<KmRttiObject> root(guarded ? item : nullptr);
    // An observer may delete this scene too: then the walk ends at once.
    KmWeakPtr<KmRttiObject> self(guarded ? this : nullptr);
    // Pre-order over the subtree, with an explicit work list.
    GuardedWork work(guarded);
    work.push(item);
    while (!work.empty()) {
        KmGraphicsItem* next = work.pop();
        if (!next || next->m_scene == this)
            continue;
        if (!notifyObserversGuarded(KmSceneObserver::ItemAboutToBeAdded, next)) {
            if (guarded && !self)
                return;
            continue; // an observer deleted it
        }
        if (KmGraphicsScene* previous = next->m_scene) {
            KmWeakPtr<KmRttiObject> guard(guarded ? next : nullptr);
            previous->removeItem(next);
            if (guarded && !self)
                return;
            if (guarded && guard.isNull())
                continue;
        }
        if (next->m_parent && next->m_parent->m_scene != this) {
            KmGraphicsItem* parent = next->m_parent;
            parent->removeChild(next);
            next->m_parent = nullptr;
            next->resetSubtreeDepth();
            next->markSubtreeSceneTransformDirty();
        }
        if (!next->m_parent && !addTopLevel(next))
            return;
        next->m_scene = this;
        ++m_itemCount;
        if (m_index)
            m_index->addItem(next);
        if (!notifyObserversGuarded(KmSceneObserver::ItemAdded, next)) {
            if (guarded && !self)
                return;
            continue;
        }
        if (!m_roles[TabChainStartRole] && next->testFlag(KmGraphicsItem::Focusable))
            m_roles[TabChainStartRole] = next;
        work.pushChildren(next);
    }
    invalidateItemsAtCache();
    if (guarded && root.isNull())
        return;
    if (item->m_scene == this && item->isVisibleTo(nullptr))
        item->update();
}

void KmGraphicsScene::removeItem(KmGraphicsItem* item)
{
    if (!item || item->m_scene != this)
        return;
    // What the item showed must go from the screen; the whole scene is repainted anyway (or
    // not at all) when the scene itself goes away, and an item being destroyed asked for its
    // area itself before its children went.
    if (!m_destroying && !item->isBeingDestroyed() && item->isVisibleTo(nullptr))
        update(item->sceneUpdateArea());
    // The cached answer is dropped whole rather than searched once per item that leaves.
    invalidateItemsAtCache();

    // An observer may delete this scene: then the walk ends at once. (While the scene is
    // being destroyed its weak pointers read null, and nothing can delete it again.)
    const bool guarded = !m_observers.empty() && !m_destroying;
    KmWeakPtr<KmRttiObject> self(guarded ? this : nullptr);
    const bool rootGuarded = guarded && !item->isBeingDestroyed();
    KmWeakPtr<KmRttiObject> root(rootGuarded ? item : nullptr);
    // An item whose class's destructor has marked it dying reads null already, but no
    // observer can delete it: it is still there whatever they do.
    const bool rootDying = rootGuarded && root.isNull();
    if (!removeOne(item)) {
        // An observer deleted the item, whose destruction finished the removal, or the scene.
        if (guarded && !self && (root || rootDying))
            forgetDeletedScene(item, this);
        return;
    }
    if (!item->isBeingDestroyed()) {
        GuardedWork work(!m_observers.empty());
        work.pushChildren(item);
        while (!work.empty()) {
            KmGraphicsItem* next = work.pop();
            if (!next || next->m_scene != this)
                continue;
            const bool removed = removeOne(next);
            if (guarded && !self) {
                if (root || rootDying)
                    forgetDeletedScene(item, this);
                return;
            }
            if (removed)
                work.pushChildren(next);
        }
    }
    if (!item->m_parent) {
        if (!removeTopLevel(item))
            return;
    } else if (item->m_parent->m_scene == this) {
        item->m_parent->removeChild(item);
        item->m_parent = nullptr;
        item->resetSubtreeDepth();
        item->markSubtreeSceneTransformDirty();
    }
    invalidateItemsAtCache();
}

void KmGraphicsScene::forgetDeletedScene(KmGraphicsItem* root, const KmGraphicsScene* gone)
{
    // The scene's destruction found only what was still under its top-level items; the rest
    // of this subtree had left those already. Only the pointer is compared: `gone` is freed.
    KmGraphicsItem::ItemList work;
    work.push_back(root);
    while (!work.empty()) {
        KmGraphicsItem* next = work.back();
        work.pop_back();
        if (next->m_scene == gone) {
            next->m_scene = nullptr;
            next->m_state &= ~std::uint32_t(KmGraphicsItem::UpdateBits);
        }
        for (KmGraphicsItem* child : next->childItems())
            work.push_back(child);
    }
}

bool KmGraphicsScene::removeOne(KmGraphicsItem* item)
{
    forgetInPaintWalks(item);
    // A static layer may hold the item's picture, and its address may come back as another
    // item's: every layer is composed anew.
    eraseOne(m_staticWatch, item);
    ++m_staticRevision;
    eraseOne(m_cachedItemsAtPoint, item);
    if (std::find(m_mouseGrabbers.begin(), m_mouseGrabbers.end(), item) != m_mouseGrabbers.end()) {
        const bool wasTop = m_mouseGrabbers.back() == item;
        eraseOne(m_mouseGrabbers, item);
        if (wasTop)
            m_flags &= ~std::uint32_t(TopGrabImplicit);
    }
    if (m_lastMouseGrabber == item)
        m_lastMouseGrabber = nullptr;
    if (item->m_state & KmGraphicsItem::DirtyRegistered)
        m_dirtyItems.remove(item);
    item->m_state &= ~std::uint32_t(KmGraphicsItem::UpdateBits);
    clearRoles(item);
    if (!notifyObserversGuarded(KmSceneObserver::ItemAboutToBeRemoved, item))
        return false; // the item or the scene is gone
    if (m_index) {
        if (item->isBeingDestroyed())
            m_index->prepareForRemoval(item);
        else
            m_index->removeItem(item);
    }
    item->m_scene = nullptr;
    --m_itemCount;
    return notifyObserversGuarded(KmSceneObserver::ItemRemoved, item);
}

bool KmGraphicsScene::addTopLevel(KmGraphicsItem* item)
{
    if (std::find(m_topLevelItems.begin(), m_topLevelItems.end(), item) != m_topLevelItems.end())
        return true;
    if (!notifyObservers(KmSceneObserver::TopLevelItemAdded, item))
        return false;
    m_flags |= TopLevelNeedsSorting;
    item->m_siblingIndex = m_topLevelCounter++;
    m_topLevelItems.push_back(item);
    return true;
}

bool KmGraphicsScene::removeTopLevel(KmGraphicsItem* item)
{
    if (!eraseOne(m_topLevelItems, item))
        return true;
    item->m_siblingIndex = -1;
    m_flags |= TopLevelNeedsSorting;
    return notifyObservers(KmSceneObserver::TopLevelItemRemoved, item);
}

void KmGraphicsScene::ensureTopLevelSorted()
{
    if (!(m_flags & TopLevelNeedsSorting))
        return;
    m_flags &= ~std::uint32_t(TopLevelNeedsSorting);
    ItemList order = m_topLevelItems;
    std::stable_sort(order.begin(), order.end(), [](const KmGraphicsItem* a, const KmGraphicsItem* b) {
        return a->m_siblingIndex < b->m_siblingIndex;
    });
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i]->m_siblingIndex = int(i);
    KmGraphicsItem::sortSiblings(order);
    m_topLevelItems.assign(order.rbegin(), order.rend());
    m_topLevelCounter = int(m_topLevelItems.size());
}

const KmGraphicsScene::ItemList& KmGraphicsScene::topLevelItems()
{
    ensureTopLevelSorted();
    return m_topLevelItems;
}

KmGraphicsScene::ItemList KmGraphicsScene::items() const
{
    return m_index ? m_index->items(KmGraphicsSceneIndex::DescendingOrder) : ItemList();
}

KmGraphicsScene::ItemList KmGraphicsScene::itemsAt(const KmPointF& point)
{
    if ((m_flags & ItemsAtPointCacheValid) && point == m_cachedPoint)
        return m_cachedItemsAtPoint;
    if (!m_index)
        return ItemList();
    m_cachedItemsAtPoint = m_index->items(point, KmGraphicsSceneIndex::IntersectsShape,
                                          KmGraphicsSceneIndex::DescendingOrder, KmTransform());
    m_cachedPoint = point;
    m_flags |= ItemsAtPointCacheValid;
    return m_cachedItemsAtPoint;
}

KmRectF KmGraphicsScene::sceneRect() const
{
    if (m_flags & SceneRectOverridden)
        return m_sceneRectOverride;
    return itemsBoundingRect();
}

void KmGraphicsScene::setSceneRect(const KmRectF& rect)
{
    m_sceneRectOverride = rect;
    m_flags |= SceneRectOverridden;
}

KmRectF KmGraphicsScene::itemsBoundingRect() const
{
    KmRectF united;
    for (const KmGraphicsItem* item : m_topLevelItems)
        united = united.united(item->sceneTransform().map(item->rect().united(item->childrenBoundingRect())));
    return united;
}

void KmGraphicsScene::setFlag(SceneFlag flag, bool on)
{
    m_flags = on ? (m_flags | flag) : (m_flags & ~std::uint32_t(flag));
}

// ---- [focus] ---------------------------------------------------------------------------

void KmGraphicsScene::setFocusItem(KmGraphicsItem* item, int reason)
{
    if (item)
        item = item->focusProxyEnd();
    if (item == focusItem())
        return;
    if (item
        && (!item->testFlag(KmGraphicsItem::Focusable) || !item->isVisible() || !item->isEnabled() || item->scene() != this))
        item = nullptr;
    if (item == focusItem())
        return;
    // Focus events call out to handlers, which may delete items or the scene.
    const KmLifeGuard self(this);
    KmWeakPtr<KmRttiObject> next(item);
    if (KmGraphicsItem* old = focusItem()) {
        m_flags &= ~std::uint32_t(HasFocusItem);
        m_roles[FocusItemRole] = nullptr;
        m_roles[LastFocusItemRole] = old;
        KmFocusOutEvent out(reason);
        sendEvent(old, &out);
        if (!self)
            return;
    }
    item = static_cast<KmGraphicsItem*>(next.object());
    if (!item || item->scene() != this)
        return;
    m_flags |= HasFocusItem;
    m_roles[FocusItemRole] = item;
    KmFocusInEvent in(reason);
    sendEvent(item, &in);
}

void KmGraphicsScene::clearFocus()
{
    if (focusItem())
        setFocusItem(nullptr, KmFocusEvent::ClearedFocusReason);
}

void KmGraphicsScene::setFocus(int reason)
{
    if (focusItem())
        return;
    if (reason == KmFocusEvent::TabFocusReason)
        focusNextPrevChild(true);
    else if (reason == KmFocusEvent::BacktabFocusReason)
        focusNextPrevChild(false);
    else if (KmGraphicsItem* last = m_roles[LastFocusItemRole])
        setFocusItem(last, reason);
}

bool KmGraphicsScene::focusNextPrevChild(bool next)
{
    const int reason = next ? KmFocusEvent::TabFocusReason : KmFocusEvent::BacktabFocusReason;
    KmGraphicsItem* focus = focusItem();
    if (!focus && m_roles[LastFocusItemRole]) {
        setFocusItem(m_roles[LastFocusItemRole], reason);
        return true;
    }
    KmGraphicsItem* start = m_roles[TabChainStartRole];
    if (!start)
        return false;
    KmGraphicsItem* endMark = next ? start : start->previousInFocusChain();
    KmGraphicsItem* candidate = endMark;
    if (focus) {
        // Round the whole chain from the focus item back to it, so that Tab goes on to the
        // next focusable item of the window (OK to Cancel), wrapping, and not only into the
        // focused item's own descendants.
        endMark = focus;
        candidate = next ? focus->nextInFocusChain() : focus->previousInFocusChain();
        if (candidate == endMark)
            return false;
    }
    KmGraphicsItem* const first = candidate;
    // A chain that cycles without passing its end mark or the first candidate would loop;
    // no chain is longer than the scene has items.
    std::size_t steps = std::size_t(m_itemCount) + 1;
    while (candidate && steps-- > 0) {
        // A candidate whose focus goes on through its proxies to the item that has it now
        // (a scroll bar's thumb hands it to its bar) would keep Tab where it is, for good: it
        // is passed over.
        if (candidate->testFlag(KmGraphicsItem::Focusable) && candidate->isEnabled() && candidate->isVisibleTo(nullptr)
            && (candidate->focusPolicy() & KmGraphicsItem::TabFocus) && !(focus && candidate->focusProxyEnd() == focus)) {
            setFocusItem(candidate, reason);
            return true;
        }
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate == endMark || candidate == first)
            return false;
    }
    return false;
}

// ---- [grabs] ---------------------------------------------------------------------------

void KmGraphicsScene::grabMouse(KmGraphicsItem* item, bool implicit)
{
    if (!item)
        return;
    if (std::find(m_mouseGrabbers.begin(), m_mouseGrabbers.end(), item) == m_mouseGrabbers.end()) {
        if (!m_mouseGrabbers.empty() && (m_flags & TopGrabImplicit))
            ungrabMouse(m_mouseGrabbers.back());
        m_mouseGrabbers.push_back(item);
        setFlag(TopGrabImplicit, implicit);
        return;
    }
    if (m_mouseGrabbers.back() == item && (m_flags & TopGrabImplicit))
        m_flags &= ~std::uint32_t(TopGrabImplicit);
}

void KmGraphicsScene::ungrabMouse(KmGraphicsItem* item)
{
    const auto it = std::find(m_mouseGrabbers.begin(), m_mouseGrabbers.end(), item);
    if (it == m_mouseGrabbers.end())
        return;
    // Everything grabbed after the item is ungrabbed first, topmost first.
    while (!m_mouseGrabbers.empty() && m_mouseGrabbers.back() != item)
        ungrabMouse(m_mouseGrabbers.back());
    if (!m_mouseGrabbers.empty())
        m_mouseGrabbers.pop_back();
    m_flags &= ~std::uint32_t(TopGrabImplicit);
}

KmGraphicsItem* KmGraphicsScene::mouseGrabberItem() const
{
    return m_mouseGrabbers.empty() ? nullptr : m_mouseGrabbers.back();
}

void KmGraphicsScene::popMouseGrab()
{
    m_lastMouseGrabber = mouseGrabberItem();
    if (m_lastMouseGrabber && (m_flags & TopGrabImplicit))
        ungrabMouse(m_lastMouseGrabber);
}

KmGraphicsItem* KmGraphicsScene::role(int index) const
{
    return index >= 0 && index < RoleCount ? m_roles[index] : nullptr;
}

void KmGraphicsScene::setRole(int index, KmGraphicsItem* item)
{
    if (index >= 0 && index < RoleCount)
        m_roles[index] = item;
}

int KmGraphicsScene::clearRoles(KmGraphicsItem* item)
{
    if (!item)
        return 0;
    int count = 0;
    for (KmGraphicsItem*& role : m_roles) {
        if (role == item) {
            role = nullptr;
            ++count;
        }
    }
    // Without a focus item the scene has no focus.
    if (!m_roles[FocusItemRole])
        m_flags &= ~std::uint32_t(HasFocusItem);
    return count;
}

// ---- [events] --------------------------------------------------------------------------

void KmGraphicsScene::setEventHandler(KmSceneEventHandler* handler)
{
    if (handler == m_eventHandler)
        return;
    if (m_eventHandler)
        m_eventHandler->setScene(nullptr);
    KmEventHandler::dispose(m_eventHandler);
    m_eventHandler = handler;
    if (handler)
        handler->setScene(this);
}

bool KmGraphicsScene::sendEvent(KmSceneEvent* event)
{
    KmEventRouter* router = KmEventRouter::instance();
    if (!event || !router)
        return false;
    // The scene may be gone when this returns; only the event is read.
    router->sendToScene(this, event);
    return event->isAccepted();
}

bool KmGraphicsScene::sendEvent(KmGraphicsItem* item, KmSceneEvent* event)
{
    if (!event)
        return false;
    event->setTarget(item);
    return sendEvent(event);
}

void KmGraphicsScene::addObserver(KmSceneObserver* observer)
{
    if (!observer || observer->m_scene == this)
        return;
    if (observer->m_scene)
        observer->m_scene->removeObserver(observer);
    observer->m_scene = this;
    m_observers.push_back(observer);
}

void KmGraphicsScene::removeObserver(KmSceneObserver* observer)
{
    if (!observer || observer->m_scene != this)
        return;
    eraseOne(m_observers, observer);
    observer->m_scene = nullptr;
    observer->sceneDetached(this);
}

bool KmGraphicsScene::notifyObserversGuarded(int code, KmGraphicsItem* item)
{
    if (m_observers.empty())
        return true;
    // An item already being destroyed cannot be deleted again, and weak pointers to it read
    // null anyway: it needs no guard. The same holds from the moment its class's destructor
    // marked it dying (its weak pointers read null from the start), before the item part's
    // own destruction began.
    KmWeakPtr<KmRttiObject> guard(item);
    if (item->isBeingDestroyed() || guard.isNull())
        return notifyObservers(code, item);
    if (!notifyObservers(code, item))
        return false;
    return !guard.isNull();
}

bool KmGraphicsScene::notifyObservers(int code, KmGraphicsItem* item)
{
    if (m_observers.empty())
        return true;
    // While the scene is being destroyed its weak pointers read null already, and nothing can
    // delete it a second time.
    const bool guarded = !m_destroying;
    KmWeakPtr<KmRttiObject> self(guarded ? this : nullptr);
    const auto observers = m_observers;
    for (KmSceneObserver* observer : observers) {
        // An observer removed by an earlier one is skipped.
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->notify(code, this, item);
        if (guarded && !self)
            return false;
    }
    return true;
}

void KmGraphicsScene::itemChanged(KmGraphicsItem* item, int change, const KmVariant& newValue,
                                  const KmVariant& oldValue)
{
    if (m_index)
        m_index->itemChange(item, change, newValue, oldValue);
}

// ---- [updates] -------------------------------------------------------------------------

void KmGraphicsScene::attachView(KmGraphicsView* view)
{
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void KmGraphicsScene::detachView(KmGraphicsView* view)
{
    eraseOne(m_views, view);
}

void KmGraphicsScene::update(const KmRectF& rect)
{
    if (rect.isEmpty() || (m_flags & FullRepaintPending) || m_destroying)
        return;
    // Whether the rectangle covers the whole scene is decided once, by the update pass:
    // the scene rectangle changes with every move, and working it out here for each request
    // would make a pass over N moves cost N times the scene.
    m_dirtyRects.push_back(rect);
    startUpdateTimer();
}

void KmGraphicsScene::scrollViews(const KmRectF& target, const KmPointF& offset)
{
    if (target.isEmpty() || m_destroying)
        return;
    // The whole scene is repainted at the next pass: nothing to keep.
    if (m_flags & FullRepaintPending)
        return;
    bool moved = true;
    // A view moves pixels and asks its window for repaints; nothing it calls runs items'
    // code, so the list stays as it is.
    for (KmGraphicsView* view : m_views)
        moved = view->scrollViewport(target, offset) && moved;
    const KmRectF source = target.translated(-offset.x(), -offset.y());
    const std::size_t waiting = m_dirtyRects.size();
    for (std::size_t i = 0; i < waiting; ++i) {
        const KmRectF part = m_dirtyRects[i].intersected(source);
        if (!part.isEmpty())
            m_dirtyRects.push_back(part.translated(offset));
    }
    if (!moved)
        update(target);
    else if (m_dirtyRects.size() > waiting)
        startUpdateTimer();
}

void KmGraphicsScene::markItemDirty(KmGraphicsItem* item, const KmRectF&)
{
    if (!item || m_destroying)
        return;
    m_dirtyItems.insert(item, 0);
    startUpdateTimer();
}

void KmGraphicsScene::startUpdateTimer()
{
    if (m_updateTimer && !m_updateTimer->isActive())
        m_updateTimer->start(kUpdateInterval);
}

bool KmGraphicsScene::isUpdatePending() const
{
    return !m_dirtyRects.empty() || !m_dirtyItems.isEmpty() || (m_flags & FullRepaintPending);
}

void KmGraphicsScene::runUpdatePass()
{
    if (m_flags & FullRepaintPending) {
        m_dirtyRects.push_back(sceneRect());
        m_flags &= ~std::uint32_t(FullRepaintPending);
    }
    if (m_updateTimer)
        m_updateTimer->stop();
    for (auto it = m_dirtyItems.begin(); it != m_dirtyItems.end(); ++it)
        it.key()->m_state &= ~std::uint32_t(KmGraphicsItem::UpdateBits);
    m_dirtyItems.clear();
    if (m_dirtyRects.empty())
        return;
    RectList rects;
    rects.swap(m_dirtyRects);
    collapseIntoSceneRect(rects);
    // Views may delete themselves, each other or the scene while they invalidate.
    const KmLifeGuard self(this);
    std::vector<KmWeakPtr<KmRttiObject>, KmPoolAllocator<KmWeakPtr<KmRttiObject>>> views;
    for (KmGraphicsView* view : m_views)
        views.emplace_back(view);
    for (const KmWeakPtr<KmRttiObject>& view : views) {
        if (!self)
            return;
        if (KmGraphicsView* live = static_cast<KmGraphicsView*>(view.object()))
            live->updateScene(rects);
    }
}

void KmGraphicsScene::collapseIntoSceneRect(RectList& rects) const
{
    // A request that covers the whole scene makes every request inside the scene one
    // scene-sized rectangle. Requests reaching outside the scene as it is now are kept: they
    // hold the old places of items that moved or left, which must be repainted too.
    const KmRectF whole = sceneRect();
    bool covered = false;
    for (const KmRectF& rect : rects) {
        if (rect.contains(whole)) {
            covered = true;
            break;
        }
    }
    if (!covered)
        return;
    RectList kept;
    kept.push_back(whole);
    for (const KmRectF& rect : rects) {
        if (!whole.contains(rect))
            kept.push_back(rect);
    }
    rects.swap(kept);
}

// ---- [paint] ---------------------------------------------------------------------------

void KmGraphicsScene::forgetInPaintWalks(KmGraphicsItem* item)
{
    for (KmPaintWalk* walk = m_paintWalk; walk; walk = walk->outer())
        walk->forget(item);
}

void KmGraphicsScene::staticLayerItems(const KmRectF& exposed, ItemList* cached)
{
    m_staticWatch.clear();
    if (!cached || !m_index)
        return;
    const ItemList tops = m_index->estimateTopLevelItems(exposed, KmGraphicsSceneIndex::AscendingOrder);
    KmPaintWalk::staticPrefix(tops, cached, &m_staticWatch);
}

void KmGraphicsScene::noteStaticChange(const KmGraphicsItem* item)
{
    if (std::find(m_staticWatch.begin(), m_staticWatch.end(), item) != m_staticWatch.end())
        ++m_staticRevision;
}

void KmGraphicsScene::drawItems(KmPainter* painter, const KmTransform& transform, const KmRectF& exposed,
                                const ItemList* staticItems, int staticMode)
{
    if (!painter || !m_index)
        return;
    const ItemList tops = m_index->estimateTopLevelItems(exposed, KmGraphicsSceneIndex::AscendingOrder);
    if (tops.empty())
        return;
    KmPaintWalk walk(painter, transform, exposed, m_paintWalk);
    if (staticItems && (staticMode == KmPaintWalk::PaintStaticOnly || staticMode == KmPaintWalk::SkipStatic))
        walk.setStaticLayer(*staticItems, KmPaintWalk::StaticMode(staticMode));
    m_paintWalk = &walk;
    if (!walk.run(tops))
        return; // the scene was destroyed by a paint: touch nothing of it
    m_paintWalk = walk.outer();
}
