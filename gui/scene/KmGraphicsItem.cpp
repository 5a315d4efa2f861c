#include "gui/scene/KmGraphicsItem.h"

// Sections:
//   [identity]   construction, destruction, serials, names
//   [geometry]   pos, rect, geometry notifications, cached transforms and rectangles
//   [tree]       parent and children, stacking order
//   [state]      visibility, enabled, opacity, z, flags, focus
//   [hooks]      handler, anchors, animations, listeners, updates, properties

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

KM_DEFINE_CLASS(KmGraphicsItem, KmRttiObject, kmTag("ITEM"))
KM_REGISTER_CLASS(KmGraphicsItem)
KM_DEFINE_PROPERTIES_ROOT(KmGraphicsItem)

namespace {

// Process-wide and unguarded: items belong to the GUI thread.
int g_serialCounter = 0;

KmMap<int, KmGraphicsItem*>& serialMap()
{
    static KmMap<int, KmGraphicsItem*> map;
    return map;
}

// How many item destructors are running inside one another. Below the limit a child is
// deleted from inside its parent's destructor, so that every destructor of a subclass still
// finds its children alive; beyond it the rest of the tree is taken apart bottom-up without
// nesting any further, so that no tree is deep enough to exhaust the stack.
int g_nestedDeletes = 0;
constexpr int kMaxNestedDeletes = 64;

template <class List, class T>
bool eraseOne(List& list, const T& value)
{
    for (auto it = list.end(); it != list.begin();) {
        --it;
        if (*it == value) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace

void KmGraphicsItem::registerOwnProperties(KmPropertyTable& table)
{
    table.registerProperty("opacity", kmPropertyAccessor(&KmGraphicsItem::opacity, &KmGraphicsItem::setOpacity));
}

// ---- [identity] ------------------------------------------------------------------------

KmGraphicsItem::KmGraphicsItem(KmGraphicsItem* parent, KmGraphicsScene* scene)
{
    m_serial = ++g_serialCounter;
    if (parent)
        setParentItem(parent);
    else if (scene)
        scene->addItem(this);
    serialMap().insert(m_serial, this);
}

KmGraphicsItem::~KmGraphicsItem()
{
    // Weak pointers to the item read null from here on: what the destruction calls out to
    // (listeners, the scene's observers, animations) cannot take hold of it again.
    markDying();
    m_state |= BeingDestroyed;

    // Users of this item as their proxy lose it, and this item leaves its own proxy's list,
    // so that neither side keeps a pointer to the other.
    for (KmGraphicsItem* user : m_focusProxyUsers)
        user->m_focusProxy = nullptr;
    m_focusProxyUsers.clear();
    if (m_focusProxy) {
        eraseOne(m_focusProxy->m_focusProxyUsers, this);
        m_focusProxy = nullptr;
    }

    notifyListeners(KmItemChangeListener::Destroyed, KmVariant(), KmVariant());

    // What the item and its descendants showed goes from the screen: one request for the
    // whole subtree, made here while the descendants are still there to measure. Items
    // deleted with an ancestor leave that to the ancestor.
    if (m_scene && !(m_parent && m_parent->isBeingDestroyed()) && isVisibleTo(nullptr))
        m_scene->update(sceneUpdateArea());

    deleteChildren();

    if (m_scene)
        m_scene->removeItem(this);
    if (m_parent)
        m_parent->removeChild(this);
    m_parent = nullptr;

    delete m_shape;
    m_shape = nullptr;
    if (m_eventHandler)
        m_eventHandler->setItem(nullptr);
    KmEventHandler::dispose(m_eventHandler);
    m_eventHandler = nullptr;

    // Each listener unwatches the item (and sees `detached`), the item's own anchors too.
    const ListenerList listeners = m_changeListeners;
    for (KmItemChangeListener* listener : listeners) {
        if (listener)
            listener->unwatch(this);
    }
    m_changeListeners.clear();
    delete m_anchors;
    m_anchors = nullptr;

    // Stopping one animation runs its state handlers, which may delete other animations of
    // this item (their destructors take them off m_animations): each one of the snapshot is
    // looked up in the live list before it is called.
    const auto animations = m_animations;
    for (KmItemAnimation* animation : animations) {
        if (std::find(m_animations.begin(), m_animations.end(), animation) != m_animations.end())
            animation->stopForItem(this);
    }
    while (!m_animations.empty())
        detachAnimation(m_animations.back());

    serialMap().remove(m_serial);
}

void KmGraphicsItem::deleteChildren()
{
    if (g_nestedDeletes < kMaxNestedDeletes) {
        ++g_nestedDeletes;
        while (!m_children.empty()) {
            KmGraphicsItem* child = m_children.back();
            delete child;
            // A child always leaves its parent on destruction; this only guards the loop.
            if (!m_children.empty() && m_children.back() == child)
                m_children.pop_back();
        }
        --g_nestedDeletes;
        return;
    }
    // Deep below the limit: delete leaves first, last child first, with an explicit path
    // from this item down to the leaf being deleted. The whole subtree is marked as being
    // destroyed first, as it would be by the nested destructors: nothing below then walks
    // up the chain again (for its repaint or its parents' cached rectangles) per item.
    ItemList marking(m_children.begin(), m_children.end());
    while (!marking.empty()) {
        KmGraphicsItem* item = marking.back();
        marking.pop_back();
        item->m_state |= BeingDestroyed;
        marking.insert(marking.end(), item->m_children.begin(), item->m_children.end());
    }
    ItemList path;
    path.push_back(this);
    while (!path.empty()) {
        KmGraphicsItem* top = path.back();
        if (!top->m_children.empty()) {
            path.push_back(top->m_children.back());
            continue;
        }
        path.pop_back();
        if (top != this)
            delete top;
    }
}

KmGraphicsItem* KmGraphicsItem::itemBySerial(int serial)
{
    return serialMap().value(serial, nullptr);
}

KmString KmGraphicsItem::itemPath() const
{
    // Walked upwards with a list rather than through the parents' itemPath(): trees come from
    // outside and may be deep. The walk stops at the nearest path root, whose own path (its
    // override does not walk further up) leads.
    std::vector<const KmGraphicsItem*, KmPoolAllocator<const KmGraphicsItem*>> chain;
    const KmGraphicsItem* root = nullptr;
    for (const KmGraphicsItem* item = this; item; item = item->m_parent) {
        if (item != this && item->m_pathRoot) {
            root = item;
            break;
        }
        chain.push_back(item);
    }
    KmString path = root ? root->itemPath() : KmString();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (root || it != chain.rbegin())
            path += L'.';
        path += (*it)->m_name;
    }
    return path;
}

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

// ---- [tree] ----------------------------------------------------------------------------

void KmGraphicsItem::setParentItem(KmGraphicsItem* parent)
{
    if (parent == m_parent || parent == this)
        return;
    // Only an item with children can have a descendant; the test walks up from the new
    // parent, which a new item (the common case) never needs.
    if (parent && !m_children.empty() && isAncestorOf(parent)) {
        KmDebugMessage() << "KmGraphicsItem::setParentItem: cannot make a descendant of" << m_name
                         << "its parent";
        return;
    }
    prepareGeometryChange();
    // The parents' change hooks run subclass code (a positioner lays its children out),
    // which may delete this item.
    const KmLifeGuard self(isBeingDestroyed() ? nullptr : this);
    const bool guarded = !isBeingDestroyed();
    KmGraphicsItem* const oldParent = m_parent;
    if (m_scene && !isBeingDestroyed()) {
        KmGraphicsScene* const scene = m_scene;
        bool sceneLives = true;
        if (!parent)
            sceneLives = scene->addTopLevel(this);
        else if (!oldParent)
            sceneLives = scene->removeTopLevel(this);
        // The scene's observers may have deleted the scene, and this item with it; an item
        // that had just left the scene's top-level list was not found by its destruction.
        if (guarded && !self)
            return;
        if (!sceneLives)
            KmGraphicsScene::forgetDeletedScene(this, scene);
    }
    if (oldParent)
        oldParent->removeChild(this);
    m_parent = parent;
    if (parent) {
        if (!parent->m_scene) {
            if (m_scene)
                m_scene->removeItem(this);
        } else if (parent->m_scene != m_scene) {
            parent->m_scene->addItem(this);
        }
        parent->appendChild(this);
    }
    if (guarded && !self)
        return;
    resetSubtreeDepth();
    // Every parent change moves the subtree in the scene, losing a parent included.
    markSubtreeSceneTransformDirty();
    invalidateSceneHitCache();
    itemChanged(ParentChange, KmVariant::fromObject(parent), KmVariant::fromObject(oldParent));
    update();
}

void KmGraphicsItem::appendChild(KmGraphicsItem* child)
{
    child->m_siblingIndex = m_nextChildIndex++;
    m_children.push_back(child);
    itemChange(ChildAddedChange, KmVariant::fromObject(child));
    itemChanged(ChildAddedChange, KmVariant::fromObject(child), KmVariant());
    markAncestorsChildrenRectDirty();
    child->markSubtreeSceneTransformDirty();
    m_state |= ChildrenNeedSorting;
}

void KmGraphicsItem::removeChild(KmGraphicsItem* child)
{
    if (!eraseOne(m_children, child))
        return;
    child->m_siblingIndex = -1;
    itemChange(ChildRemovedChange, KmVariant::fromObject(child));
    itemChanged(ChildRemovedChange, KmVariant::fromObject(child), KmVariant());
    markAncestorsChildrenRectDirty();
    invalidateSceneHitCache();
}

KmGraphicsItem* KmGraphicsItem::topLevelItem() const
{
    const KmGraphicsItem* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return const_cast<KmGraphicsItem*>(item);
}

int KmGraphicsItem::depth() const
{
    if (m_depth >= 0)
        return m_depth;
    int count = 0;
    for (const KmGraphicsItem* item = m_parent; item; item = item->m_parent) {
        if (item->m_depth >= 0) {
            count += item->m_depth + 1;
            break;
        }
        ++count;
    }
    m_depth = count;
    return m_depth;
}

bool KmGraphicsItem::isAncestorOf(const KmGraphicsItem* item) const
{
    if (!item || item == this)
        return false;
    for (const KmGraphicsItem* p = item->m_parent; p; p = p->m_parent) {
        if (p == this)
            return true;
    }
    return false;
}

KmGraphicsItem* KmGraphicsItem::commonAncestorItem(const KmGraphicsItem* other) const
{
    if (!other)
        return nullptr;
    if (other == this)
        return const_cast<KmGraphicsItem*>(this);
    const KmGraphicsItem* a = this;
    const KmGraphicsItem* b = other;
    int da = a->depth();
    int db = b->depth();
    while (da > db) {
        a = a->m_parent;
        --da;
    }
    while (db > da) {
        b = b->m_parent;
        --db;
    }
    while (a && b && a != b) {
        a = a->m_parent;
        b = b->m_parent;
    }
    return a == b ? const_cast<KmGraphicsItem*>(a) : nullptr;
}

void KmGraphicsItem::sortSiblings(ItemList& items)
{
    const auto byIndex = [](const KmGraphicsItem* a, const KmGraphicsItem* b) {
        return a->m_siblingIndex < b->m_siblingIndex;
    };
    const auto byZ = [](const KmGraphicsItem* a, const KmGraphicsItem* b) { return a->m_zValue < b->m_zValue; };
    if (!std::is_sorted(items.begin(), items.end(), byIndex))
        std::stable_sort(items.begin(), items.end(), byIndex);
    if (!std::is_sorted(items.begin(), items.end(), byZ))
        std::stable_sort(items.begin(), items.end(), byZ);
    // Runs of neighbours whose z values are equal within the tolerance are one tie: order
    // each run by insertion. The runs follow from the sorted values alone, so the result
    // cannot depend on the order in which a sort would have compared them.
    std::size_t begin = 0;
    while (begin < items.size()) {
        std::size_t end = begin + 1;
        while (end < items.size() && kmFuzzyEqualRelative(items[end - 1]->m_zValue, items[end]->m_zValue))
            ++end;
        if (end - begin > 1 && !std::is_sorted(items.begin() + begin, items.begin() + end, byIndex))
            std::stable_sort(items.begin() + begin, items.begin() + end, byIndex);
        begin = end;
    }
}

void KmGraphicsItem::ensureChildrenSorted()
{
    if (!(m_state & ChildrenNeedSorting))
        return;
    m_state &= ~std::uint32_t(ChildrenNeedSorting);
    // Renumber in insertion order, then stack.
    ItemList byInsertion = m_children;
    std::stable_sort(byInsertion.begin(), byInsertion.end(),
                     [](const KmGraphicsItem* a, const KmGraphicsItem* b) { return a->m_siblingIndex < b->m_siblingIndex; });
    for (std::size_t i = 0; i < byInsertion.size(); ++i)
        byInsertion[i]->m_siblingIndex = int(i);
    m_nextChildIndex = int(byInsertion.size());
    sortSiblings(m_children);
}

bool KmGraphicsItem::stackingLess(KmGraphicsItem* a, KmGraphicsItem* b)
{
    if (!a || !b || a == b)
        return false;
    int da = a->depth();
    int db = b->depth();
    KmGraphicsItem* x = a;
    KmGraphicsItem* y = b;
    while (da > db) {
        x = x->m_parent;
        --da;
    }
    while (db > da) {
        y = y->m_parent;
        --db;
    }
    // One is the other's ancestor: the ancestor is below. Only the deeper one was walked
    // up, so a is the ancestor exactly when it is where the walk met.
    if (x == y)
        return x == a;
    while (x->m_parent != y->m_parent) {
        x = x->m_parent;
        y = y->m_parent;
    }
    // x and y are siblings: compare their places in the sorted sibling list.
    ItemList siblings;
    if (KmGraphicsItem* parent = x->m_parent) {
        parent->ensureChildrenSorted();
        siblings = parent->m_children;
    } else if (x->m_scene && x->m_scene == y->m_scene) {
        const ItemList& topmostFirst = x->m_scene->topLevelItems();
        siblings.assign(topmostFirst.rbegin(), topmostFirst.rend());
    } else {
        siblings.push_back(x);
        siblings.push_back(y);
        sortSiblings(siblings);
    }
    for (KmGraphicsItem* item : siblings) {
        if (item == x)
            return true;
        if (item == y)
            return false;
    }
    return false;
}

// ---- [state] ---------------------------------------------------------------------------

void KmGraphicsItem::setVisible(bool visible)
{
    if (visible == isVisible())
        return;
    if (visible)
        m_state |= Visible;
    else
        m_state &= ~std::uint32_t(Visible);
    invalidateSceneHitCache();
    if (!notifyListeners(KmItemChangeListener::Visibility, KmVariant(visible), KmVariant(!visible)))
        return;
    update();
}

bool KmGraphicsItem::isVisibleTo(const KmGraphicsItem* ancestor) const
{
    for (const KmGraphicsItem* item = this; item; item = item->m_parent) {
        if (item == ancestor)
            return true;
        if (!item->isVisible())
            return false;
    }
    return ancestor == nullptr;
}

void KmGraphicsItem::setEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    if (enabled)
        m_state |= Enabled;
    else
        m_state &= ~std::uint32_t(Enabled);
    update();
    if (m_eventHandler)
        m_eventHandler->setEnabled(enabled);
}

void KmGraphicsItem::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void KmGraphicsItem::setZValue(double z)
{
    if (z == m_zValue)
        return;
    const double old = m_zValue;
    m_zValue = z;
    if (m_parent)
        m_parent->m_state |= ChildrenNeedSorting;
    else if (m_scene)
        m_scene->setFlag(KmGraphicsScene::TopLevelNeedsSorting);
    invalidateSceneHitCache();
    itemChanged(ZValueChange, KmVariant(z), KmVariant(old));
    update();
}

void KmGraphicsItem::setFlag(Flag flag, bool on)
{
    setFlags(on ? (m_flags | flag) : (m_flags & ~std::uint32_t(flag)));
}

void KmGraphicsItem::setFlags(std::uint32_t flags)
{
    if (flags == m_flags)
        return;
    const std::uint32_t old = m_flags;
    m_flags = flags;
    invalidateSceneHitCache();
    // The scene adds an item before a subclass's constructor can make it Focusable, so the
    // first item of the scene that becomes Focusable starts the tab chain from here.
    if ((flags & Focusable) && !(old & Focusable) && m_scene && !m_scene->role(KmGraphicsScene::TabChainStartRole))
        m_scene->setRole(KmGraphicsScene::TabChainStartRole, this);
    itemChanged(FlagsChange, KmVariant(unsigned(flags)), KmVariant(unsigned(old)));
    const std::uint32_t paintingFlags = ClipsSelf | ClipsChildren | HasNoContents | ChildrenInsideBounds;
    if ((flags ^ old) & paintingFlags)
        update();
}

void KmGraphicsItem::setAcceptedMouseButtons(std::uint32_t mask)
{
    m_state = (m_state & ~kMouseButtonMask) | ((mask << kMouseButtonShift) & kMouseButtonMask);
    invalidateSceneHitCache();
}

void KmGraphicsItem::setFocusProxy(KmGraphicsItem* proxy)
{
    if (proxy == m_focusProxy)
        return;
    if (proxy == this) {
        KmDebugMessage() << "KmGraphicsItem::setFocusProxy:" << m_name << "cannot be its own focus proxy";
        return;
    }
    for (const KmGraphicsItem* item = proxy; item; item = item->m_focusProxy) {
        if (item == this) {
            KmDebugMessage() << "KmGraphicsItem::setFocusProxy:" << m_name << "refused, the proxy chain would loop";
            return;
        }
    }
    if (m_focusProxy)
        eraseOne(m_focusProxy->m_focusProxyUsers, this);
    m_focusProxy = proxy;
    if (proxy)
        proxy->m_focusProxyUsers.push_back(this);
}

KmGraphicsItem* KmGraphicsItem::focusProxyEnd() const
{
    const KmGraphicsItem* item = this;
    while (item->m_focusProxy)
        item = item->m_focusProxy;
    return const_cast<KmGraphicsItem*>(item);
}

bool KmGraphicsItem::hasFocus() const
{
    if (!m_scene || !m_scene->hasFocus())
        return false;
    KmGraphicsItem* focus = m_scene->focusItem();
    return focus && (focus == this || focus == m_focusProxy);
}

namespace {

// The items beside `item` in the tree: its parent's children, or its scene's top-level
// items, or only itself.
KmGraphicsItem::ItemList siblingsOf(KmGraphicsItem* item)
{
    if (KmGraphicsItem* parent = item->parentItem())
        return parent->childItems();
    if (KmGraphicsScene* scene = item->scene())
        return scene->topLevelItems();
    return KmGraphicsItem::ItemList(1, item);
}

// Of `items`, the one added first (`first`) or last, or the one added next after or last
// before `reference` (by siblingIndex; stacking order plays no part).
KmGraphicsItem* byAdding(const KmGraphicsItem::ItemList& items, const KmGraphicsItem* reference, bool forwards)
{
    KmGraphicsItem* best = nullptr;
    for (KmGraphicsItem* candidate : items) {
        const int index = candidate->siblingIndex();
        if (reference && (forwards ? index <= reference->siblingIndex() : index >= reference->siblingIndex()))
            continue;
        if (!best || (forwards ? index < best->siblingIndex() : index > best->siblingIndex()))
            best = candidate;
    }
    return best;
}

KmGraphicsItem* lastInTree(KmGraphicsItem* item)
{
    while (KmGraphicsItem* child = byAdding(item->childItems(), nullptr, false))
        item = child;
    return item;
}

} // namespace

KmGraphicsItem* KmGraphicsItem::nextInFocusChain()
{
    if (KmGraphicsItem* child = byAdding(m_children, nullptr, true))
        return child;
    for (KmGraphicsItem* up = this; up; up = up->parentItem()) {
        if (KmGraphicsItem* sibling = byAdding(siblingsOf(up), up, true))
            return sibling;
    }
    // Past the last item: round to the first top-level one.
    KmGraphicsItem* top = topLevelItem();
    KmGraphicsItem* first = byAdding(siblingsOf(top), nullptr, true);
    return first ? first : top;
}

KmGraphicsItem* KmGraphicsItem::previousInFocusChain()
{
    if (KmGraphicsItem* sibling = byAdding(siblingsOf(this), this, false))
        return lastInTree(sibling);
    if (m_parent)
        return m_parent;
    // Before the first top-level item: round to the very last item of the tree.
    KmGraphicsItem* last = byAdding(siblingsOf(this), nullptr, false);
    return lastInTree(last ? last : this);
}

// ---- [hooks] ---------------------------------------------------------------------------

void KmGraphicsItem::setEventHandler(KmItemEventHandler* handler)
{
    if (handler == m_eventHandler)
        return;
    // A handler that replaces itself from inside its own handling is deleted after it.
    if (m_eventHandler)
        m_eventHandler->setItem(nullptr);
    KmEventHandler::dispose(m_eventHandler);
    m_eventHandler = handler;
    if (handler) {
        handler->setItem(this);
        handler->setEnabled(isEnabled());
    }
}

KmAnchors* KmGraphicsItem::anchors()
{
    if (!m_anchors && !isBeingDestroyed())
        m_anchors = new KmAnchors(this);
    return m_anchors;
}

void KmGraphicsItem::attachAnimation(KmItemAnimation* animation)
{
    if (!animation || std::find(m_animations.begin(), m_animations.end(), animation) != m_animations.end())
        return;
    m_animations.push_back(animation);
    animation->attachedToItem(this);
}

void KmGraphicsItem::detachAnimation(KmItemAnimation* animation)
{
    if (!animation || !eraseOne(m_animations, animation))
        return;
    animation->detachedFromItem(this);
}

void KmGraphicsItem::addChangeListener(KmItemChangeListener* listener)
{
    if (listener)
        listener->watch(this);
}

void KmGraphicsItem::removeChangeListener(KmItemChangeListener* listener)
{
    if (listener)
        listener->unwatch(this);
}

void KmGraphicsItem::registerListener(KmItemChangeListener* listener)
{
    m_changeListeners.push_back(listener);
}

void KmGraphicsItem::unregisterListener(KmItemChangeListener* listener)
{
    if (m_notifyDepth > 0) {
        // A notification is walking the list: leave a gap it skips, compacted afterwards.
        for (KmItemChangeListener*& slot : m_changeListeners) {
            if (slot == listener) {
                slot = nullptr;
                m_listenersHaveGaps = true;
                return;
            }
        }
        return;
    }
    eraseOne(m_changeListeners, listener);
}

bool KmGraphicsItem::hasListenerFor(std::uint32_t mask) const
{
    for (const KmItemChangeListener* listener : m_changeListeners) {
        if (listener && (listener->mask() & mask))
            return true;
    }
    return false;
}

bool KmGraphicsItem::notifyListeners(std::uint32_t mask, const KmVariant& newValue, const KmVariant& oldValue)
{
    if (m_changeListeners.empty() || !hasListenerFor(mask))
        return true;
    // Listeners may remove themselves or others (their slots become gaps), add new ones (not
    // called this time), or delete the item. An item already being destroyed is told about
    // once, by its destructor, and needs no guard.
    const KmLifeGuard self(isBeingDestroyed() ? nullptr : this);
    const bool guarded = !isBeingDestroyed();
    ++m_notifyDepth;
    const std::size_t count = m_changeListeners.size();
    for (std::size_t i = 0; i < count && i < m_changeListeners.size(); ++i) {
        KmItemChangeListener* listener = m_changeListeners[i];
        if (!listener || !(listener->mask() & mask))
            continue;
        listener->itemChanged(mask, this, newValue, oldValue);
        if (guarded && !self)
            return false;
    }
    if (--m_notifyDepth == 0 && m_listenersHaveGaps) {
        m_changeListeners.erase(std::remove(m_changeListeners.begin(), m_changeListeners.end(), nullptr),
                                m_changeListeners.end());
        m_listenersHaveGaps = false;
    }
    return true;
}

void KmGraphicsItem::update(const KmRectF& rect)
{
    if (!m_scene)
        return;
    m_scene->noteStaticChange(this);
    if (rect.isEmpty()) {
        m_state |= FullUpdatePending;
        const KmRectF area = sceneUpdateArea();
        if (!(m_state & DirtyRegistered)) {
            m_state |= DirtyRegistered;
            m_scene->markItemDirty(this, area);
        }
        m_scene->update(area);
        return;
    }
    m_scene->update(mapRectToScene(rect));
}

void KmGraphicsItem::prepareGeometryChange()
{
    if (!m_scene || (m_state & OldAreaInvalidated))
        return;
    m_scene->noteStaticChange(this);
    m_state |= OldAreaInvalidated;
    const KmRectF area = sceneUpdateArea();
    if (!(m_state & DirtyRegistered)) {
        m_state |= DirtyRegistered;
        m_scene->markItemDirty(this, area);
    }
    m_scene->update(area);
}

void KmGraphicsItem::invalidateSceneHitCache() const
{
    if (m_scene)
        m_scene->invalidateItemsAtCache();
}

void KmGraphicsItem::paint(KmPainter*, const KmItemPaintOption*) {}

KmVariant KmGraphicsItem::itemChange(int, const KmVariant& value)
{
    return value;
}

void KmGraphicsItem::itemChanged(int change, const KmVariant& newValue, const KmVariant& oldValue)
{
    if (m_scene)
        m_scene->itemChanged(this, change, newValue, oldValue);
}
