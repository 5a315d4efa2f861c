#pragma once

#include <vector>

#include "gui/app/KmTransform.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmRectF.h"
#include "gui/scene/KmGraphicsItem.h"

class KmPainter;

// One run of the scene's drawItems: paints item trees in stacking order with their combined
// opacity, clipping and culling.
//
// For an item: hidden items and their subtrees are skipped; the item paints itself unless it
// has HasNoContents or its scene bounding rectangle misses the exposed rectangle; its opacity
// is the product along its parents, and a subtree whose opacity is 0 is skipped; an item at
// full opacity and enabled paints straight through the painter, any other into an off-screen
// layer composited at its opacity; ClipsSelf and ClipsChildren clip to the item's shape or
// bounding rectangle; ChildrenInsideBounds skips children when the item is not exposed.
//
// The walk is a work list, not a recursion: entries for the items still to paint, each with
// the opacity and enabled state it inherits, and markers that restore the painter state an
// item saved for its children. The entries are a snapshot taken on the way down, so items
// may update, restack, add or delete items from inside paint: the scene blanks an item that
// leaves it out of every running walk (forget), and abandons the walks when it is destroyed
// itself. Nothing of the walk holds a weak pointer per item.
class KmPaintWalk {
public:
    // What the walk paints of a view's static layer, the items given to setStaticLayer.
    enum StaticMode {
        PaintEverything,
        // The items of the layer and nothing else: the layer is being composed.
        PaintStaticOnly,
        // Everything but the layer's items' own painting: the layer was copied in first.
        SkipStatic,
    };

    // `viewTransform` maps scene to device coordinates; `exposed` is in scene coordinates.
    // `outer` is the walk this one runs inside of (a paint that paints the scene again).
    KmPaintWalk(KmPainter* painter, const KmTransform& viewTransform, const KmRectF& exposed, KmPaintWalk* outer);

    // Paints the trees of `bottomFirst`. False when the walk was abandoned; the painter's
    // state is balanced in either case.
    bool run(const KmGraphicsItem::ItemList& bottomFirst);
    // `item` left the scene (removed or deleted): the walk does not touch it again.
    void forget(KmGraphicsItem* item);
    // The scene is being destroyed: the walk stops as soon as control comes back to it.
    void abandon() { m_abandoned = true; }
    KmPaintWalk* outer() const { return m_outer; }
    // Set before run.
    void setStaticLayer(const KmGraphicsItem::ItemList& items, StaticMode mode);

    // The items of `bottomFirst`'s trees that a static layer holds: in stacking order, every
    // visible, shown item with the CacheAsBitmap flag that paints itself before the first
    // item that paints itself without it. Whether an item is exposed plays no part, so every
    // frame finds the same items. `watched` gets every item looked at on the way (the layer's
    // items, their ancestors, and what is stacked before them): a change of any of them may
    // change the layer's pixels.
    static void staticPrefix(const KmGraphicsItem::ItemList& bottomFirst, KmGraphicsItem::ItemList* cached,
                             KmGraphicsItem::ItemList* watched);

private:
    // How much of the exposed part `item` paints opaquely itself, so that what is drawn
    // before it there cannot show:
    // 0 when `item` does not cover the exposed part opaquely, 1 when it covers all of it, 2
    // when it covers all but `*rest` (device pixels, one rectangle along a side).
    int coverOfExposed(const KmGraphicsItem* item, KmRect* rest) const;
    KmPaintWalk(const KmPaintWalk&) = delete;
    KmPaintWalk& operator=(const KmPaintWalk&) = delete;

    struct Entry {
        KmGraphicsItem* item;
        double opacity;
        bool enabled;
        int restores;
        // When valid: save the painter's state and clip it to these device pixels (a marker
        // lower on the stack restores it).
        KmRect clip = KmRect();
    };

    void paintItem(KmGraphicsItem* item, double inheritedOpacity, bool inheritedEnabled);
    // Paints `item` through an off-screen layer in device pixels, for a world transform that
    // is a display scale.
    void paintLayerAtScale(KmGraphicsItem* item, const KmTransform& world, double opacity, bool enabled);

    KmPainter* m_painter;
    KmTransform m_viewTransform;
    KmRectF m_exposed;
    KmPaintWalk* m_outer;
    KmGraphicsItem::ItemList m_staticItems;
    StaticMode m_staticMode = PaintEverything;
    std::vector<Entry, KmPoolAllocator<Entry>> m_stack;
    KmGraphicsItem* m_current = nullptr;
    bool m_currentGone = false;
    bool m_abandoned = false;
};
