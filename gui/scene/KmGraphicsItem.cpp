#include "gui/scene/KmGraphicsItem.h"

// KmGraphicsItem is defined in five files, one per part:
//   KmGraphicsItem.cpp          construction, destruction, serials, names
//   KmGraphicsItemGeometry.cpp  pos, rect, geometry notifications, cached transforms and rectangles
//   KmGraphicsItemTree.cpp      parent and children, stacking order
//   KmGraphicsItemState.cpp     visibility, enabled, opacity, z, flags, focus
//   KmGraphicsItemHooks.cpp     handler, anchors, animations, listeners, updates, properties

#include <algorithm>
#include <new>

#include "gui/app/KmRegion.h"
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmMap.h"
#include "gui/core/KmMath.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsItemDetail.h"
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

} // namespace

using KmGraphicsItemDetail::eraseOne;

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
