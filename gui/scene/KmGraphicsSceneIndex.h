#pragma once

#include "gui/app/KmTransform.h"
#include "gui/core/KmPointF.h"
#include "gui/core/KmRectF.h"
#include "gui/core/KmRttiObject.h"
#include "gui/scene/KmGraphicsItem.h"

class KmGraphicsScene;

// Answers which items of a scene lie at a point or in a rectangle. The base walks the
// scene's item trees from the topmost top-level item down, pruning invisible subtrees and
// subtrees of ClipsChildren items that are not hit; subclasses keep the list of items.
//
// Selection modes: ContainsShape and ContainsBoundingRect (0, 2) take the items the query
// contains, IntersectsShape and IntersectsBoundingRect (1, 3) those it meets. Orders:
// AscendingOrder (0, bottom first) and DescendingOrder (1, topmost first).
class KmGraphicsSceneIndex : public KmRttiObject {
    KM_OBJECT(KmGraphicsSceneIndex)

public:
    using ItemList = KmGraphicsItem::ItemList;

    enum Mode {
        ContainsShape = 0,
        IntersectsShape = 1,
        ContainsBoundingRect = 2,
        IntersectsBoundingRect = 3,
    };
    enum Order {
        AscendingOrder = 0,
        DescendingOrder = 1,
    };

    // How one item is tested against a query.
    class PointIntersector {
    public:
        virtual ~PointIntersector() = default;
        virtual bool intersects(KmGraphicsItem* item, const KmPointF& point, int mode) const;
    };
    class RectIntersector {
    public:
        virtual ~RectIntersector() = default;
        virtual bool intersects(KmGraphicsItem* item, const KmRectF& rect, int mode) const;
    };

    explicit KmGraphicsSceneIndex(KmGraphicsScene* scene = nullptr);
    ~KmGraphicsSceneIndex() override;

    KmGraphicsScene* scene() const { return m_scene; }

    virtual ItemList items(const KmRectF& rect, int mode, int order, const KmTransform& transform) const;
    virtual ItemList items(const KmPointF& point, int mode, int order, const KmTransform& transform) const;
    // Every item, in stacking order.
    virtual ItemList items(int order) const = 0;
    virtual ItemList estimateItems(const KmRectF& rect, int order) const = 0;
    virtual ItemList estimateItemsAtPoint(const KmPointF& point, int order) const;
    // The scene's top-level items in stacking order (the rectangle is not used).
    virtual ItemList estimateTopLevelItems(const KmRectF& rect, int order) const;
    virtual void clear();
    virtual void addItem(KmGraphicsItem* item) = 0;
    virtual void removeItem(KmGraphicsItem* item) = 0;
    virtual void prepareForRemoval(KmGraphicsItem* item);
    virtual void updateSceneRect(const KmRectF& rect);
    virtual void itemChange(KmGraphicsItem* item, int change, const KmVariant& newValue, const KmVariant& oldValue);

protected:
    // The pre-order walk behind both queries; `hit` is asked once per visited item.
    template <class Hit>
    ItemList collect(int order, const Hit& hit) const;

private:
    KmGraphicsScene* m_scene;
    PointIntersector* m_pointIntersector;
    RectIntersector* m_rectIntersector;
};
