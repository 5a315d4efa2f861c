#include "gui/scene/KmGraphicsSceneIndex.h"

#include <algorithm>

#include "gui/scene/KmGraphicsScene.h"

KM_DEFINE_ABSTRACT_CLASS(KmGraphicsSceneIndex, KmRttiObject, kmTag("GSIX"))

namespace {

// Whether the normalised rectangles share a point; touching counts.
bool meets(const KmRectF& a, const KmRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

bool KmGraphicsSceneIndex::PointIntersector::intersects(KmGraphicsItem* item, const KmPointF& point, int) const
{
    const KmTransform& transform = item->sceneTransform();
    const KmRectF local = item->rect().normalized();
    // The common case, a plain translation, without building an inverse.
    if (transform.type() <= KmTransform::TypeTranslate) {
        const double x = point.x() - transform.dx();
        const double y = point.y() - transform.dy();
        return x >= local.left() && x <= local.right() && y >= local.top() && y <= local.bottom();
    }
    if (!meets(transform.map(local).normalized(), KmRectF(point.x(), point.y(), 1, 1)))
        return false;
    bool invertible = false;
    const KmTransform inverse = transform.inverted(&invertible);
    return invertible && local.contains(inverse.map(point));
}

bool KmGraphicsSceneIndex::RectIntersector::intersects(KmGraphicsItem* item, const KmRectF& rect, int mode) const
{
    const KmRectF sceneRect = item->sceneBoundingRect().normalized();
    const KmRectF query = rect.normalized();
    if (mode == IntersectsShape || mode == IntersectsBoundingRect)
        return meets(query, sceneRect);
    return query != item->rect() && query.contains(sceneRect);
}

KmGraphicsSceneIndex::KmGraphicsSceneIndex(KmGraphicsScene* scene)
    : m_scene(scene)
    , m_pointIntersector(new PointIntersector)
    , m_rectIntersector(new RectIntersector)
{
}

KmGraphicsSceneIndex::~KmGraphicsSceneIndex()
{
    delete m_pointIntersector;
    delete m_rectIntersector;
}

template <class Hit>
KmGraphicsSceneIndex::ItemList KmGraphicsSceneIndex::collect(int order, const Hit& hit) const
{
    ItemList result;
    if (!m_scene)
        return result;
    // The walk of the trees, topmost first, as an explicit stack: an entry is visited once
    // on the way down (tested, its children pushed above it) and once on the way back up
    // (appended when it was hit), so each item follows its children in the result.
    struct Entry {
        KmGraphicsItem* item;
        bool hit;
        bool returning;
    };
    std::vector<Entry, KmPoolAllocator<Entry>> stack;
    const ItemList tops = estimateTopLevelItems(KmRectF(), DescendingOrder);
    stack.reserve(tops.size() + 32);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        stack.push_back({*it, false, false});
    while (!stack.empty()) {
        const Entry entry = stack.back();
        stack.pop_back();
        KmGraphicsItem* item = entry.item;
        if (entry.returning) {
            result.push_back(item);
            continue;
        }
        if (!item->isVisible())
            continue;
        const bool isHit = hit(item);
        const ItemList& children = item->childItems();
        if (children.empty()) {
            if (isHit)
                result.push_back(item);
            continue;
        }
        if (item->testFlag(KmGraphicsItem::ClipsChildren) && !isHit)
            continue;
        if (isHit)
            stack.push_back({item, true, true});
        item->ensureChildrenSorted();
        // The last child is the topmost: pushed last, visited first.
        for (KmGraphicsItem* child : item->childItems())
            stack.push_back({child, false, false});
    }
    if (order == AscendingOrder && result.size() > 1)
        std::reverse(result.begin(), result.end());
    return result;
}

KmGraphicsSceneIndex::ItemList KmGraphicsSceneIndex::items(const KmRectF& rect, int mode, int order,
                                                           const KmTransform& transform) const
{
    const KmRectF query = transform.isIdentity() ? rect : transform.inverted().map(rect);
    return collect(order, [&](KmGraphicsItem* item) { return m_rectIntersector->intersects(item, query, mode); });
}

KmGraphicsSceneIndex::ItemList KmGraphicsSceneIndex::items(const KmPointF& point, int mode, int order,
                                                           const KmTransform& transform) const
{
    const KmPointF query = transform.isIdentity() ? point : transform.inverted().map(point);
    return collect(order, [&](KmGraphicsItem* item) { return m_pointIntersector->intersects(item, query, mode); });
}

KmGraphicsSceneIndex::ItemList KmGraphicsSceneIndex::estimateItemsAtPoint(const KmPointF& point, int order) const
{
    return estimateItems(KmRectF(point.x(), point.y(), 1, 1), order);
}

KmGraphicsSceneIndex::ItemList KmGraphicsSceneIndex::estimateTopLevelItems(const KmRectF&, int order) const
{
    if (!m_scene)
        return ItemList();
    const ItemList& topmostFirst = m_scene->topLevelItems();
    if (order == DescendingOrder)
        return topmostFirst;
    return ItemList(topmostFirst.rbegin(), topmostFirst.rend());
}

void KmGraphicsSceneIndex::clear() {}

void KmGraphicsSceneIndex::prepareForRemoval(KmGraphicsItem* item)
{
    removeItem(item);
}

void KmGraphicsSceneIndex::updateSceneRect(const KmRectF&) {}

void KmGraphicsSceneIndex::itemChange(KmGraphicsItem*, int, const KmVariant&, const KmVariant&) {}
