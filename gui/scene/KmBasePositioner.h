#pragma once

#include <cstdint>
#include <vector>

#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmSizeF.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmItemChangeListener.h"

// An item that lines up its own children one after the other with a fixed spacing and then
// takes the size of the line it built. It watches its children and lays them out again
// whenever one is added, removed, resized, moved, shown or hidden. It sets only their x
// (row) or y (column); everything else about a child is the child's own.
//
// The children are owned as items are (by the item base); the positioner only watches them.
class KmBasePositioner : public KmGraphicsItem, public KmItemChangeListener {
    KM_OBJECT(KmBasePositioner)

public:
    enum Orientation {
        NoOrientation = 0,
        Horizontal = 1,
        Vertical = 2,
        Both = 3,
    };

    struct PositionedItem {
        KmGraphicsItem* item = nullptr;
        bool isNew = true;
        bool isVisible = true;
    };
    using PositionedList = std::vector<PositionedItem, KmPoolAllocator<PositionedItem>>;
    using ItemList = KmGraphicsItem::ItemList;

    explicit KmBasePositioner(KmGraphicsItem* parent = nullptr, KmGraphicsScene* scene = nullptr);
    // Stops watching the children before the item base deletes them.
    ~KmBasePositioner() override;

    int orientation() const { return m_orientation; }
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    double contentWidth() const { return m_contentWidth; }
    double contentHeight() const { return m_contentHeight; }
    const PositionedList& positionedItems() const { return m_positionedItems; }

    // Lays the children out now.
    void positionItems();

    KmVariant itemChange(int change, const KmVariant& value) override;

    // As a listener of the children: geometry changes go to childGeometryChanged, every
    // other notification to childChanged; both lay the children out again.
    void itemChanged(std::uint32_t mask, KmGraphicsItem* item, const KmVariant& newValue,
                     const KmVariant& oldValue) override;
    void attached(KmGraphicsItem* item) override;
    void detached(KmGraphicsItem* item) override;
    // Item-side change hook (from KmGraphicsItem); kept apart from the listener one above.
    using KmGraphicsItem::itemChanged;

protected:
    enum PositionerFlag : std::uint8_t {
        PositioningInProgress = 0x02,
        TakesContentWidth = 0x20,
        TakesContentHeight = 0x40,
    };

    explicit KmBasePositioner(int orientation, KmGraphicsItem* parent, KmGraphicsScene* scene);

    // Places the visible entries and returns the size of the line built; empty here.
    virtual KmSizeF doPositioning();
    // Never invoked in this system: positioned items carry no anchor conflicts it checks.
    virtual void reportConflictingAnchors();
    virtual void childChanged(KmGraphicsItem* item);
    virtual void childGeometryChanged(KmGraphicsItem* item, const KmRectF& newRect, const KmRectF& oldRect);

    std::uint8_t m_positionerFlags = TakesContentWidth | TakesContentHeight;
    // Counts children leaving; a pass that sees it change stops, because its snapshot may
    // hold a child that is gone.
    int m_removals = 0;

private:
    void rebuildEntries();

    int m_orientation;
    PositionedList m_positionedItems;
    double m_spacing = 0;
    double m_contentWidth = 0;
    double m_contentHeight = 0;
    // A child joined or left while the children were being placed: place them again.
    bool m_positionAgain = false;
};
