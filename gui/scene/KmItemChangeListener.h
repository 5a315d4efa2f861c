#pragma once

#include <cstdint>
#include <vector>

#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"

class KmGraphicsItem;
class KmVariant;

// Something that follows changes of items it watches: anchors follow their targets,
// positioners their children. It has no meta-class.
//
// `mask` selects the notifications: Geometry (new and old geometry as KmRectF), Visibility
// (new and old bool), Destroyed (two null values) and Position (new and old pos as
// KmPointF). The watched items are not owned; an item that is destroyed unwatches itself
// from every listener (which then sees `detached`), and a listener that is destroyed leaves
// every item it watched without being told.
class KmItemChangeListener : public KmPoolAllocated {
public:
    enum Mask : std::uint32_t {
        Geometry = 0x01,
        Visibility = 0x04,
        Destroyed = 0x10,
        Position = 0x20,
    };
    using ItemList = std::vector<KmGraphicsItem*, KmPoolAllocator<KmGraphicsItem*>>;

    explicit KmItemChangeListener(std::uint32_t mask) : m_mask(mask) {}
    // Leaves every watched item, calling nothing of this listener (a subclass that wants
    // `detached` calls unwatchAll in its own destructor).
    virtual ~KmItemChangeListener();

    std::uint32_t mask() const { return m_mask; }
    const ItemList& watchedItems() const { return m_watchedItems; }
    bool isWatching(const KmGraphicsItem* item) const;

    // Registers with `item` and calls `attached`; nothing when it is null or already watched.
    void watch(KmGraphicsItem* item);
    // Leaves `item` and calls `detached`; nothing when it is not watched.
    void unwatch(KmGraphicsItem* item);
    // unwatch over a snapshot of the watched items.
    void unwatchAll();

    // One notification of a watched item, for a bit of `mask`. The listener may delete the
    // item, other items or itself.
    virtual void itemChanged(std::uint32_t mask, KmGraphicsItem* item, const KmVariant& newValue,
                             const KmVariant& oldValue) = 0;
    virtual void attached(KmGraphicsItem* item) = 0;
    // `item` no longer reports to this listener: unwatched, or being destroyed (then
    // item->isBeingDestroyed() holds).
    virtual void detached(KmGraphicsItem* item) = 0;

private:
    KmItemChangeListener(const KmItemChangeListener&) = delete;
    KmItemChangeListener& operator=(const KmItemChangeListener&) = delete;

    std::uint32_t m_mask;
    ItemList m_watchedItems;
};
