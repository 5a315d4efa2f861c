#include "gui/scene/KmPaintWalk.h"

#include <algorithm>
#include <cmath>

#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmRegion.h"
#include "gui/core/KmMath.h"

namespace {

// Whether two rectangles share area; rectangles that only touch do not.
bool overlaps(const KmRectF& a, const KmRectF& b)
{
    const KmRectF x = a.normalized();
    const KmRectF y = b.normalized();
    return x.left() < y.right() && y.left() < x.right() && x.top() < y.bottom() && y.top() < x.bottom();
}

// The factor of a transform that scales both axes alike by a positive factor other than 1 and
// may move (a window's display scale), or 0.
double displayScaleOf(const KmTransform& world)
{
    constexpr double kEpsilon = 1e-9;
    if (world.type() > KmTransform::TypeScale)
        return 0;
    const double scale = world.m11();
    if (!(scale > kEpsilon) || std::fabs(world.m22() - scale) > kEpsilon || std::fabs(scale - 1) <= kEpsilon)
        return 0;
    return scale;
}

} // namespace

void KmPaintWalk::paintLayerAtScale(KmGraphicsItem* item, const KmTransform& world, double opacity, bool enabled)
{
    // The layer is made in device pixels, lined up with the device's own grid: the item draws
    // into it exactly as it would draw onto the device (the same whole pixels, the same image
    // variants), and the layer is then copied at a whole-pixel offset. A layer of the item's
    // logical size would be stretched by the scale, and blur what it holds.
    const KmRectF local = item->rect();
    const KmRectF onDevice = world.map(local);
    const double left = std::floor(onDevice.left());
    const double top = std::floor(onDevice.top());
    const int width = kmRound(std::ceil(onDevice.right()) - left);
    const int height = kmRound(std::ceil(onDevice.bottom()) - top);
    constexpr long long kMaxPixels = 8192LL * 8192LL;
    if (width <= 0 || height <= 0 || (long long)width * height > kMaxPixels)
        return;
    KmImageSurface layer(width, height);
    {
        KmPainter layerPainter(&layer);
        layerPainter.setTransform(world * KmTransform::fromTranslate(-left, -top));
        KmItemPaintOption option;
        option.opacity = opacity;
        option.enabled = enabled;
        option.exposedRect = item->sceneTransform().inverted().map(m_exposed).intersected(local);
        item->paint(&layerPainter, &option);
    }
    layer.end();
    if (!m_abandoned && !m_currentGone) {
        layer.setOpacity(opacity);
        m_painter->setTransform(KmTransform::fromTranslate(left, top));
        m_painter->drawSurface(layer);
    }
}

KmPaintWalk::KmPaintWalk(KmPainter* painter, const KmTransform& viewTransform, const KmRectF& exposed,
                         KmPaintWalk* outer)
    : m_painter(painter)
    , m_viewTransform(viewTransform)
    , m_exposed(exposed)
    , m_outer(outer)
{
}

void KmPaintWalk::setStaticLayer(const KmGraphicsItem::ItemList& items, StaticMode mode)
{
    m_staticItems = items;
    m_staticMode = mode;
}

void KmPaintWalk::staticPrefix(const KmGraphicsItem::ItemList& bottomFirst, KmGraphicsItem::ItemList* cached,
                               KmGraphicsItem::ItemList* watched)
{
    struct Pending {
        KmGraphicsItem* item;
        double opacity;
    };
    // The same order as run: a work list, the last entry painted next.
    std::vector<Pending, KmPoolAllocator<Pending>> stack;
    for (auto it = bottomFirst.rbegin(); it != bottomFirst.rend(); ++it)
        stack.push_back({*it, (*it)->isEnabled() ? 1.0 : 0.0});
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        KmGraphicsItem* item = next.item;
        if (!item->isVisible())
            continue;
        const double opacity = next.opacity * item->opacity();
        if (std::fabs(opacity) <= 1e-12)
            continue;
        if (!(item->flags() & KmGraphicsItem::HasNoContents)) {
            if (!(item->flags() & KmGraphicsItem::CacheAsBitmap))
                return;
            cached->push_back(item);
        }
        watched->push_back(item);
        item->ensureChildrenSorted();
        const KmGraphicsItem::ItemList& children = item->childItems();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, opacity});
    }
}

void KmPaintWalk::forget(KmGraphicsItem* item)
{
    if (m_current == item)
        m_currentGone = true;
    for (KmGraphicsItem*& entry : m_staticItems) {
        if (entry == item)
            entry = nullptr;
    }
    for (Entry& entry : m_stack) {
        if (entry.item == item)
            entry.item = nullptr;
    }
}

bool KmPaintWalk::run(const KmGraphicsItem::ItemList& bottomFirst)
{
    m_stack.reserve(bottomFirst.size() + 16);
    // A disabled top-level item starts from opacity 0: neither it nor its subtree shows.
    for (auto it = bottomFirst.rbegin(); it != bottomFirst.rend(); ++it)
        m_stack.push_back({*it, (*it)->isEnabled() ? 1.0 : 0.0, true, 0});
    m_painter->save();
    while (!m_stack.empty()) {
        const Entry entry = m_stack.back();
        m_stack.pop_back();
        for (int i = 0; i < entry.restores; ++i)
            m_painter->restore();
        if (entry.clip.isValid()) {
            m_painter->save();
            m_painter->resetTransform();
            m_painter->setClipRect(KmRectF(entry.clip), KmPainter::IntersectClip);
        }
        if (entry.item)
            paintItem(entry.item, entry.opacity, entry.enabled);
        if (m_abandoned)
            break;
    }
    // Whatever happened, the painter's states saved by the walk are restored: the markers'
    // restores less those of clips never applied.
    int restores = 0;
    for (const Entry& entry : m_stack)
        restores += entry.restores - (entry.clip.isValid() ? 1 : 0);
    for (int i = 0; i < restores; ++i)
        m_painter->restore();
    m_painter->restore();
    return !m_abandoned;
}

void KmPaintWalk::paintItem(KmGraphicsItem* item, double inheritedOpacity, bool inheritedEnabled)
{
    if (!item->isVisible())
        return;
    KmPainter* const painter = m_painter;
    const std::uint32_t flags = item->flags();
    const bool hasChildren = !item->childItems().empty();
    const KmRectF sceneRect = item->sceneBoundingRect();
    const bool exposed = overlaps(sceneRect, m_exposed);
    bool paintsSelf = !(flags & KmGraphicsItem::HasNoContents) && exposed;
    if (paintsSelf && m_staticMode != PaintEverything) {
        const bool inLayer = std::find(m_staticItems.begin(), m_staticItems.end(), item) != m_staticItems.end();
        paintsSelf = inLayer == (m_staticMode == PaintStaticOnly);
    }
    if (!paintsSelf && !hasChildren)
        return;
    const double opacity = inheritedOpacity * item->opacity();
    if (std::fabs(opacity) <= 1e-12)
        return;
    const bool enabled = inheritedEnabled && item->isEnabled();
    const KmTransform world = item->sceneTransform() * m_viewTransform;

    const auto clipToItem = [&]() {
        painter->setTransform(world);
        if (const KmRegion* shape = item->shape())
            painter->setClipRegion(*shape, KmPainter::IntersectClip);
        else
            painter->setClipRect(KmRectF(item->boundingRect().toRect()), KmPainter::IntersectClip);
    };

    bool saved = false;
    if (paintsSelf) {
        painter->setTransform(world);
        if (flags & KmGraphicsItem::ClipsSelf) {
            painter->save();
            saved = true;
            clipToItem();
        }
        m_current = item;
        m_currentGone = false;
        if (std::fabs(opacity - 1.0) <= 1e-12 && enabled) {
            item->paint(painter, nullptr);
        } else if (displayScaleOf(world) != 0) {
            paintLayerAtScale(item, world, opacity, enabled);
        } else {
            const KmRectF local = item->rect();
            const int width = kmRound(local.width());
            const int height = kmRound(local.height());
            if (width > 0 && height > 0) {
                KmImageSurface layer(width, height);
                {
                    KmPainter layerPainter(&layer);
                    layerPainter.setTransform(KmTransform::fromTranslate(-local.x(), -local.y()));
                    KmItemPaintOption option;
                    option.opacity = opacity;
                    option.enabled = enabled;
                    option.exposedRect = item->sceneTransform().inverted().map(m_exposed).intersected(local);
                    item->paint(&layerPainter, &option);
                }
                layer.end();
                if (!m_abandoned && !m_currentGone) {
                    layer.setOpacity(opacity);
                    painter->setTransform(KmTransform::fromTranslate(local.x(), local.y()) * world);
                    painter->drawSurface(layer);
                }
            }
        }
        m_current = nullptr;
        if (m_abandoned)
            return;
        if (m_currentGone) {
            // The item left the scene from inside its own paint; so did its children.
            if (saved)
                painter->restore();
            return;
        }
    }

    const KmRectF sceneBounds = item->sceneTransform().map(item->boundingRect());
    // Items paint inside their rectangles (the test above), so a subtree whose rectangles all
    // lie outside the exposed part paints nothing: the rows of a long list far from the
    // repaint are not visited one by one.
    const bool childrenShown = hasChildren
        && (!(flags & KmGraphicsItem::ChildrenInsideBounds) || exposed)
        && (!(flags & (KmGraphicsItem::ClipsChildren | KmGraphicsItem::ChildrenInsideBounds))
            || overlaps(sceneBounds, m_exposed))
        && overlaps(item->sceneTransform().map(item->childrenBoundingRect()), m_exposed);
    if (!childrenShown) {
        if (saved)
            painter->restore();
        return;
    }
    item->ensureChildrenSorted();
    const KmGraphicsItem::ItemList& children = item->childItems();
    if (flags & KmGraphicsItem::ClipsChildren) {
        if (!saved) {
            painter->save();
            saved = true;
            clipToItem();
        }
    } else if (saved) {
        painter->restore();
        saved = false;
    }
    // The marker below the children restores what this item saved once they are painted.
    if (saved)
        m_stack.push_back({nullptr, 0.0, false, 1});
    // Children below one that covers the whole exposed part opaquely cannot show: a scroll
    // area's skin under a list's opaque background. Only the topmost few are looked at, which
    // is where such a child is, so that a list of thousands of rows is not read twice.
    // One that covers all of it but a band along a side has those below it painted in that
    // band only (a list beside its scroll bar: the skin shows only under the bar).
    std::size_t first = 0;
    std::size_t cover = 0;
    KmRect rest;
    if (std::fabs(opacity - 1.0) <= 1e-12 && enabled && m_staticMode != PaintStaticOnly) {
        constexpr std::size_t kOccluderSearch = 8;
        const std::size_t count = children.size();
        for (std::size_t i = count; i-- > 1 && count - i <= kOccluderSearch;) {
            const int how = coverOfExposed(children[i], &rest);
            if (how != 0) {
                (how == 1 ? first : cover) = i;
                break;
            }
        }
    }
    // Under a parent that only translates, a child's place in the scene is the parent's origin
    // plus the child's position: children wholly outside the exposed part are left out here,
    // without working out each one's scene transform.
    KmPointF origin;
    const bool translated = item->sceneTranslation(&origin);
    auto push = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = to; i-- > from;) {
            KmGraphicsItem* child = children[i];
            if (translated) {
                const KmPointF at(origin.x() + child->x(), origin.y() + child->y());
                if (!overlaps(child->rect().united(child->childrenBoundingRect()).translated(at), m_exposed))
                    continue;
            }
            m_stack.push_back({child, opacity, enabled, 0});
        }
    };
    if (cover == 0) {
        push(first, children.size());
        return;
    }
    // The cover and what follows; below them on the stack's top, the children under the
    // cover between a clip to the band and the marker that lifts it.
    push(cover, children.size());
    m_stack.push_back({nullptr, 0.0, false, 1});
    push(0, cover);
    Entry clip{nullptr, 0.0, false, 0};
    clip.clip = rest;
    m_stack.push_back(clip);
}

int KmPaintWalk::coverOfExposed(const KmGraphicsItem* item, KmRect* rest) const
{
    // Painted straight onto the device, at full strength and without a shape's soft edge.
    if (!item->isVisible() || !item->isEnabled() || item->opacity() != 1.0)
        return 0;
    const std::uint32_t flags = item->flags();
    if ((flags & KmGraphicsItem::HasNoContents) || (item->shape() && (flags & KmGraphicsItem::ClipsSelf)))
        return 0;
    if (m_staticMode != PaintEverything
        && std::find(m_staticItems.begin(), m_staticItems.end(), item) != m_staticItems.end())
        return 0;
    KmRectF opaque = item->opaqueArea();
    if (opaque.isEmpty())
        return 0;
    if (flags & KmGraphicsItem::ClipsSelf)
        opaque = opaque.intersected(KmRectF(item->boundingRect().toRect()));
    const KmRectF covered = item->sceneTransform().map(opaque);
    if (covered.contains(m_exposed))
        return 1;
    // In device pixels, widened outward to whole ones: a pixel the cover reaches only in part
    // shows what lies below it too.
    if (m_viewTransform.type() > KmTransform::TypeScale)
        return 0;
    const KmRectF o = m_viewTransform.map(covered).normalized();
    const KmRectF e = m_viewTransform.map(m_exposed).normalized();
    constexpr double kEdge = 1e-6;
    const bool spansHeight = o.top() <= e.top() + kEdge && o.bottom() >= e.bottom() - kEdge;
    const bool spansWidth = o.left() <= e.left() + kEdge && o.right() >= e.right() - kEdge;
    double left = e.left(), top = e.top(), right = e.right(), bottom = e.bottom();
    if (spansHeight && o.left() <= e.left() + kEdge && o.right() < e.right())
        left = o.right();
    else if (spansHeight && o.right() >= e.right() - kEdge && o.left() > e.left())
        right = o.left();
    else if (spansWidth && o.top() <= e.top() + kEdge && o.bottom() < e.bottom())
        top = o.bottom();
    else if (spansWidth && o.bottom() >= e.bottom() - kEdge && o.top() > e.top())
        bottom = o.top();
    else
        return 0;
    *rest = KmRect::fromEdges(int(std::floor(left + kEdge)), int(std::floor(top + kEdge)),
                              int(std::ceil(right - kEdge)) - 1, int(std::ceil(bottom - kEdge)) - 1);
    return rest->isValid() ? 2 : 0;
}
