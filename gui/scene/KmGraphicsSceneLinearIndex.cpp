/*
 * Keeps a scene's items in a set for counting and cheap removal, but takes their stacking order
 * from the scene's own trees, so the order of additions has no effect on a query.
 */
#include "gui/scene/KmGraphicsSceneLinearIndex.h"

#include <algorithm>

#include "gui/scene/KmGraphicsScene.h"

KM_DEFINE_CLASS(KmGraphicsSceneLinearIndex, KmGraphicsSceneIndex, kmTag("SLIX"))

KmGraphicsSceneLinearIndex::KmGraphicsSceneLinearIndex(KmGraphicsScene* scene)
    : KmGraphicsSceneIndex(scene)
{
}

KmGraphicsSceneLinearIndex::~KmGraphicsSceneLinearIndex() = default;

KmGraphicsSceneLinearIndex::ItemList KmGraphicsSceneLinearIndex::items(int order) const
{
    // The stacking order is the pre-order walk of the trees with each item's children
    // sorted, bottom first: the same order stackingLess defines, without handing a
    // comparison to a sort.
    ItemList result;
    result.reserve(std::size_t(m_allItems.count()));
    const ItemList tops = estimateTopLevelItems(KmRectF(), AscendingOrder);
    // Reversed, because the stack is popped from its end: the bottom item must come off first.
    // With A holding A1 and A2, and B above A, the result is A, A1, A2, B; DescendingOrder turns
    // it into B, A2, A1, A.
    ItemList work(tops.rbegin(), tops.rend());
    while (!work.empty()) {
        KmGraphicsItem* item = work.back();
        work.pop_back();
        result.push_back(item);
        item->ensureChildrenSorted();
        const ItemList& children = item->childItems();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            work.push_back(*it);
    }
    if (order == DescendingOrder)
        std::reverse(result.begin(), result.end());
    return result;
}

KmGraphicsSceneLinearIndex::ItemList KmGraphicsSceneLinearIndex::estimateItems(const KmRectF&, int order) const
{
    // The rectangle narrows nothing: the estimate is the whole scene, hidden items included.
    return items(order);
}

void KmGraphicsSceneLinearIndex::clear()
{
    m_allItems.clear();
}

void KmGraphicsSceneLinearIndex::addItem(KmGraphicsItem* item)
{
    if (item)
        m_allItems.insert(item, 0);
}

void KmGraphicsSceneLinearIndex::removeItem(KmGraphicsItem* item)
{
    m_allItems.remove(item);
}
