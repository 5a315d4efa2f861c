#include "gui/scene/KmGraphicsItem.h"

// KmGraphicsItem, tree: parent and children, stacking order.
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
