#pragma once

#include "gui/core/KmMap.h"
#include "gui/scene/KmGraphicsSceneIndex.h"

// The index without a spatial structure: it keeps the list of the scene's items and every
// query walks or orders all of them.
class KmGraphicsSceneLinearIndex : public KmGraphicsSceneIndex {
    KM_OBJECT(KmGraphicsSceneLinearIndex)

public:
    explicit KmGraphicsSceneLinearIndex(KmGraphicsScene* scene = nullptr);
    ~KmGraphicsSceneLinearIndex() override;

    // Every item of the scene in stacking order (bottom first for AscendingOrder).
    ItemList items(int order) const override;
    ItemList estimateItems(const KmRectF& rect, int order) const override;
    void clear() override;
    void addItem(KmGraphicsItem* item) override;
    void removeItem(KmGraphicsItem* item) override;

    int count() const { return m_allItems.count(); }

private:
    // The items as a set: queries walk the trees in stacking order, and removal stays
    // logarithmic however the items leave.
    KmMap<KmGraphicsItem*, char> m_allItems;
};
