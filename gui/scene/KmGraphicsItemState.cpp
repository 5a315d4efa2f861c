/*
 * Sets an item's visibility, enabled state, opacity, z, flags and focus proxy, and works out the
 * order in which focus moves. The setters store the new value before they notify or repaint, so
 * that observers read the new state. Focus proxies form chains without loops, and each link is
 * also recorded in the proxy's m_focusProxyUsers. The focus chain is not stored: nextInFocusChain
 * and previousInFocusChain compute it from the tree, with parents before their children and
 * siblings in the order they were added.
 */
#include "gui/scene/KmGraphicsItem.h"

// KmGraphicsItem, state: visibility, enabled, opacity, z, flags, focus.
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
    // False means a listener deleted this item, so update must not run.
    if (!notifyListeners(KmItemChangeListener::Visibility, KmVariant(visible), KmVariant(!visible)))
        return;
    update();
}

bool KmGraphicsItem::isVisibleTo(const KmGraphicsItem* ancestor) const
{
    // The ancestor's own visibility is not tested: a visible child of a hidden parent is visible
    // to that parent. Null asks for the whole chain, and an item that is no ancestor gives false.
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
    // Only the list that holds this item is marked. For children, ensureChildrenSorted sorts
    // later, so several z changes in a row cost one sort.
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
    // The exclusive or leaves just the bits that changed: adding Focusable alone touches none of
    // these and repaints nothing, while switching ClipsChildren does repaint.
    const std::uint32_t paintingFlags = ClipsSelf | ClipsChildren | HasNoContents | ChildrenInsideBounds;
    if ((flags ^ old) & paintingFlags)
        update();
}

void KmGraphicsItem::setAcceptedMouseButtons(std::uint32_t mask)
{
    // The final mask drops buttons that do not fit the field, so that they cannot overwrite other
    // state bits.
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
    // If A uses B and B uses C, giving C the proxy A walks A, B, C and is refused. focusProxyEnd
    // relies on this: in a loop it would never return.
    for (const KmGraphicsItem* item = proxy; item; item = item->m_focusProxy) {
        if (item == this) {
            KmDebugMessage() << "KmGraphicsItem::setFocusProxy:" << m_name << "refused, the proxy chain would loop";
            return;
        }
    }
    // The old proxy's list must be updated first, while m_focusProxy still leads to it.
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
    // The list may come in stacking order, so all of it is scanned. With indices 4, 0 and 2 and a
    // reference of 2, forwards gives 4 and backwards 0; without a reference they give 0 and 4.
    // Null means that none is left.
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

// With A holding B and C, and B holding D, the order is A, B, D, C. D has no child and no later
// sibling, so the climb goes to B, whose next sibling is C.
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
    // Undoes nextInFocusChain: in its example, C finds the earlier sibling B and goes down to its
    // last descendant, D. A first child goes back to its parent.
    if (KmGraphicsItem* sibling = byAdding(siblingsOf(this), this, false))
        return lastInTree(sibling);
    if (m_parent)
        return m_parent;
    // Before the first top-level item: round to the very last item of the tree.
    KmGraphicsItem* last = byAdding(siblingsOf(this), nullptr, false);
    return lastInTree(last ? last : this);
}
