/*
 * Ties an item to the objects that react to it and passes its changes on to them and to the scene.
 * The listener list is edited by registerListener and unregisterListener and walked by
 * notifyListeners; m_notifyDepth and m_listenersHaveGaps let it change during a walk. Repaint
 * requests reach the scene through update and prepareGeometryChange, which share the
 * DirtyRegistered bit so that an item already marked dirty is not marked again. Without a scene,
 * these requests do nothing.
 */
#include "gui/scene/KmGraphicsItem.h"

// KmGraphicsItem, hooks: handler, anchors, animations, listeners, updates, properties.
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
#include "gui/scene/KmGraphicsItemDetail.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmItemAnimation.h"
#include "gui/scene/KmItemChangeListener.h"
#include "gui/scene/KmItemEventHandler.h"
using KmGraphicsItemDetail::eraseOne;

// ---- [hooks] ---------------------------------------------------------------------------

void KmGraphicsItem::setEventHandler(KmItemEventHandler* handler)
{
    // Without this test, setting the current handler again would dispose of the very object that
    // is then stored and called.
    if (handler == m_eventHandler)
        return;
    // A handler that replaces itself from inside its own handling is deleted after it.
    if (m_eventHandler)
        m_eventHandler->setItem(nullptr);
    KmEventHandler::dispose(m_eventHandler);
    m_eventHandler = handler;
    if (handler) {
        handler->setItem(this);
        // KmGraphicsItem::setEnabled passes on changes only, so a handler installed on a disabled
        // item must be given the present state here.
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
    // eraseOne fails for an animation that is not in the list, so detachedFromItem runs only for
    // one that was attached.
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
    // Erasing during a walk would shift the list: if the listener at index 0 left, the next would
    // move from 1 to 0 while notifyListeners goes on to 1, and it would be missed.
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
    // True means the item still exists; after false the caller must not touch any member.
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
        // With the item gone, m_notifyDepth is gone too, so the count is left as it is.
        if (guarded && !self)
            return false;
    }
    // A nested notification only lowers the depth, say from 2 to 1; the outermost one removes the
    // gaps, when no loop holds an index into the list.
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
    // An empty rectangle means the whole item; any other repaints only its own part.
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
    m_scene->update(cutToClippingAncestors(mapRectToScene(rect)));
}

void KmGraphicsItem::prepareGeometryChange()
{
    // Call this before the geometry changes, as setParentItem does: sceneUpdateArea must still
    // give the area the item is leaving. Once that is invalidated, further calls return here while
    // the bit is set.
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
