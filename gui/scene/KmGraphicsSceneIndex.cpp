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

namespace {

// The point test for an item whose scene transform is not a plain translation.
bool hitsPointTransformed(KmGraphicsItem* item, const KmRectF& local, const KmPointF& point)
{
    const KmTransform& transform = item->sceneTransform();
    if (!meets(transform.map(local).normalized(), KmRectF(point.x(), point.y(), 1, 1)))
        return false;
    bool invertible = false;
    const KmTransform inverse = transform.inverted(&invertible);
    return invertible && local.contains(inverse.map(point));
}

// The point test: the point, taken into the item's coordinates, lies in its rectangle (edges
// included). Inline for the hit-test walk, which runs it for every item it visits.
inline bool hitsPoint(KmGraphicsItem* item, const KmPointF& point)
{
    const KmRectF r = item->rect();
    KmPointF origin;
    if (!item->sceneTranslation(&origin))
        return hitsPointTransformed(item, r.normalized(), point);
    // Normalised by hand: edges in order whatever the signs of width and height.
    const double x = point.x() - origin.x();
    const double y = point.y() - origin.y();
    const double x1 = r.x() + r.width();
    const double y1 = r.y() + r.height();
    return (r.width() >= 0 ? (x >= r.x() && x <= x1) : (x >= x1 && x <= r.x()))
        && (r.height() >= 0 ? (y >= r.y() && y <= y1) : (y >= y1 && y <= r.y()));
}

} // namespace

bool KmGraphicsSceneIndex::PointIntersector::intersects(KmGraphicsItem* item, const KmPointF& point, int) const
{
    return hitsPoint(item, point);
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
    // The walk of the trees, topmost first, with an explicit stack of the items whose
    // children are being visited (from the last, topmost child to the first); an item is
    // appended after its children, so each item follows everything stacked above it.
    struct Frame {
        KmGraphicsItem* item;
        bool hit;
        int next; // the child to visit next, from the end; -1 when all were visited
    };
    std::vector<Frame, KmPoolAllocator<Frame>> stack;
    const ItemList& tops = m_scene->topLevelItems();
    for (KmGraphicsItem* top : tops) {
        if (!top->isVisible())
            continue;
        const bool topHit = hit(top);
        if (top->childItems().empty()) {
            if (topHit)
                result.push_back(top);
            continue;
        }
        if (top->testFlag(KmGraphicsItem::ClipsChildren) && !topHit)
            continue;
        top->ensureChildrenSorted();
        stack.push_back({top, topHit, int(top->childItems().size()) - 1});
        while (!stack.empty()) {
            // The children of the innermost item, topmost first, until one has children of
            // its own to go down into.
            KmGraphicsItem* const parent = stack.back().item;
            // Nothing the walk calls changes the tree (rect() only reads), so the list can be
            // read through its data pointer.
            KmGraphicsItem* const* const siblings = parent->childItems().data();
            int next = stack.back().next;
            KmGraphicsItem* down = nullptr;
            bool downHit = false;
            for (; next >= 0; --next) {
                KmGraphicsItem* const child = siblings[next];
                if (!child->isVisible())
                    continue;
                const bool isHit = hit(child);
                if (child->childItems().empty()) {
                    if (isHit)
                        result.push_back(child);
                    continue;
                }
                if (!isHit && child->testFlag(KmGraphicsItem::ClipsChildren))
                    continue;
                down = child;
                downHit = isHit;
                --next;
                break;
            }
            stack.back().next = next;
            if (down) {
                down->ensureChildrenSorted();
                stack.push_back({down, downHit, int(down->childItems().size()) - 1});
                continue;
            }
            if (stack.back().hit)
                result.push_back(parent);
            stack.pop_back();
        }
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
    (void)mode; // a point is met or not: every mode asks the same
    // The intersector is always the default one (nothing can replace it), so the walk takes
    // its test inline.
    return collect(order, [&](KmGraphicsItem* item) { return hitsPoint(item, query); });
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
