#pragma once

#include <cstdint>
#include <vector>

#include "gui/app/KmTransform.h"
#include "gui/core/KmMap.h"
#include "gui/core/KmObject.h"
#include "gui/core/KmPointF.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmRectF.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/scene/KmGraphicsItem.h"

class KmGraphicsSceneIndex;
class KmGraphicsView;
class KmPaintWalk;
class KmPainter;
class KmSceneEvent;
class KmSceneEventHandler;
class KmSceneObserver;
class KmTimer;

// Holds a forest of item trees and what belongs to all of them: the registered and the
// top-level items, the item roles (focus, hover, press, drag, mouse grabs), the spatial index
// behind "which items are at this point", and the dirty area its views must repaint, which
// it gathers for up to 16 ms before handing it over.
//
// Ownership: the scene owns its index, its event handler and its update timer. It owns its
// top-level items only when DeletesTopLevelItems is set (the frame window sets it); otherwise
// whoever made them deletes them, and they leave the scene on their own. Views and observers
// are only pointed to and detached when the scene goes away.
class KmGraphicsScene : public KmObject, public KmSlotReceiver, public KmRttiObject {
    KM_OBJECT(KmGraphicsScene)

public:
    using ItemList = KmGraphicsItem::ItemList;
    using ViewList = std::vector<KmGraphicsView*, KmPoolAllocator<KmGraphicsView*>>;
    using RectList = std::vector<KmRectF, KmPoolAllocator<KmRectF>>;

    enum Role {
        HoverItemRole = 0,
        FocusItemRole = 1,
        LastFocusItemRole = 2,
        KeyGrabberRole = 4,
        TabChainStartRole = 5,
        RootWindowRole = 6,
        DragItemRole = 7,
        PressItemRole = 8,
        DraggingItemRole = 10,
        RoleCount = 15,
    };

    enum SceneFlag : std::uint32_t {
        SceneRectOverridden = 0x01,
        TopLevelNeedsSorting = 0x02,
        HasFocusItem = 0x08,
        ItemsAtPointCacheValid = 0x10,
        TopGrabImplicit = 0x20,
        DeletesTopLevelItems = 0x40,
        FullRepaintPending = 0x80,
    };

    // Repaint requests gathered within this many milliseconds are handed over together.
    static constexpr int kUpdateInterval = 16;

    explicit KmGraphicsScene(KmObject* parent = nullptr);
    // Stops the update timer, deletes the top-level items when told to, removes every other
    // item, deletes the index and the handler, and detaches views and observers.
    ~KmGraphicsScene() override;

    // ---- Items ---------------------------------------------------------------------
    // Adds `item` and its descendants; ignored for null or an item already here. An item of
    // another scene leaves that one first.
    void addItem(KmGraphicsItem* item);
    // Takes `item` and its descendants out of the scene (they are not deleted) and repaints
    // the area they covered.
    void removeItem(KmGraphicsItem* item);
    // Every item, topmost first.
    ItemList items() const;
    int itemCount() const { return m_itemCount; }
    // The visible items at `point` (scene coordinates), topmost first. Repeated questions at
    // the same point are answered from a cache that every change that could alter the answer
    // invalidates.
    ItemList itemsAt(const KmPointF& point);
    ItemList itemsAt(const KmPoint& point) { return itemsAt(KmPointF(point)); }
    void invalidateItemsAtCache()
    {
        m_flags &= ~std::uint32_t(ItemsAtPointCacheValid);
        m_cachedItemsAtPoint.clear();
    }
    // Topmost first.
    const ItemList& topLevelItems();
    KmRectF sceneRect() const;
    void setSceneRect(const KmRectF& rect);
    // The union over the top-level items of their rectangles and their children's, in scene
    // coordinates.
    KmRectF itemsBoundingRect() const;
    KmGraphicsSceneIndex* index() const { return m_index; }

    std::uint32_t flags() const { return m_flags; }
    void setFlag(SceneFlag flag, bool on = true);
    bool testFlag(SceneFlag flag) const { return (m_flags & flag) != 0; }

    // ---- Focus ---------------------------------------------------------------------
    // Focus goes to the end of `item`'s focus-proxy chain; an item that cannot take focus
    // (not Focusable, hidden or disabled) clears it. Sends KmFocusOutEvent to the old item
    // and KmFocusInEvent to the new one.
    void setFocusItem(KmGraphicsItem* item, int reason);
    KmGraphicsItem* focusItem() const { return m_roles[FocusItemRole]; }
    bool hasFocus() const { return testFlag(HasFocusItem); }
    void clearFocus();
    void setFocus(int reason);
    // Tab navigation; true when the focus moved.
    bool focusNextPrevChild(bool next);

    // ---- Mouse grabs ---------------------------------------------------------------
    void grabMouse(KmGraphicsItem* item, bool implicit);
    void ungrabMouse(KmGraphicsItem* item);
    KmGraphicsItem* mouseGrabberItem() const;
    void popMouseGrab();
    const ItemList& mouseGrabbers() const { return m_mouseGrabbers; }
    KmGraphicsItem* lastMouseGrabber() const { return m_lastMouseGrabber; }

    // ---- Roles ---------------------------------------------------------------------
    KmGraphicsItem* role(int index) const;
    void setRole(int index, KmGraphicsItem* item);
    // Clears every role referring to `item`; returns how many did.
    int clearRoles(KmGraphicsItem* item);

    // ---- Events --------------------------------------------------------------------
    // Deletes the previous handler and takes `handler`.
    void setEventHandler(KmSceneEventHandler* handler);
    KmSceneEventHandler* eventHandler() const { return m_eventHandler; }
    // The scene phase and item phase of a dispatch (through the event layer's router);
    // whether the event ended accepted. The second form addresses `item` first.
    bool sendEvent(KmSceneEvent* event);
    bool sendEvent(KmGraphicsItem* item, KmSceneEvent* event);

    void addObserver(KmSceneObserver* observer);
    void removeObserver(KmSceneObserver* observer);

    // ---- Views and repaints ----------------------------------------------------------
    const ViewList& views() const { return m_views; }
    // Called by views joining and leaving.
    void attachView(KmGraphicsView* view);
    void detachView(KmGraphicsView* view);
    // Asks the views to repaint `rect` (scene coordinates) at the next update pass.
    void update(const KmRectF& rect);
    // The pixels the views show at `target` less `offset` (scene coordinates) are to show at
    // `target` now: each view that keeps its picture moves them at once, and what waits for
    // the next pass at the source is repainted where the move takes it too. Where a view
    // cannot move them, `target` is repainted at the next pass. For
    // KmGraphicsItem::setPosScrolling, which answers for the picture there.
    void scrollViews(const KmRectF& target, const KmPointF& offset);
    // Registers `item` for the next update pass.
    void markItemDirty(KmGraphicsItem* item, const KmRectF& rect);
    // The update pass the timer runs: hands the gathered rectangles to every view now.
    void runUpdatePass();
    bool isUpdatePending() const;
    const RectList& dirtyRects() const { return m_dirtyRects; }

    // Paints the top-level items, bottom first, through `transform` (scene to device),
    // skipping what does not meet `exposed` (scene coordinates). Items may update, restack,
    // add or delete items from inside paint; the walk goes on over what it had planned,
    // skipping items that were deleted, and everything changed is repainted by a later pass.
    // With `staticItems`, the walk paints only those items' own pictures (`staticMode` 1,
    // composing a view's static layer) or everything but them (2, the layer copied in
    // first); see KmPaintWalk::StaticMode.
    void drawItems(KmPainter* painter, const KmTransform& transform, const KmRectF& exposed,
                   const ItemList* staticItems = nullptr, int staticMode = 0);

    // ---- Static layers ----------------------------------------------------------------
    // The items a view's static layer of the part `exposed` holds (KmPaintWalk::
    // staticPrefix), bottom first. From this call on, any change of an item they depend on
    // moves staticRevision on, and so does any item leaving the scene.
    void staticLayerItems(const KmRectF& exposed, ItemList* cached);
    std::uint32_t staticRevision() const { return m_staticRevision; }
    // `item` changed its picture or geometry (its update and geometry hooks call this).
    void noteStaticChange(const KmGraphicsItem* item);

    // The change hook of every item (KmGraphicsItem::itemChanged).
    virtual void itemChanged(KmGraphicsItem* item, int change, const KmVariant& newValue, const KmVariant& oldValue);

private:
    friend class KmGraphicsItem;

    KmGraphicsScene(const KmGraphicsScene&) = delete;
    KmGraphicsScene& operator=(const KmGraphicsScene&) = delete;

    void ensureTopLevelSorted();
    // Both false when an observer deleted this scene.
    bool addTopLevel(KmGraphicsItem* item);
    bool removeTopLevel(KmGraphicsItem* item);
    // Observers are code of other layers and may delete this scene: false when one did, and
    // then nothing of the scene may be touched.
    bool notifyObservers(int code, KmGraphicsItem* item);
    // The same, for a notification after which the item is used: false also when an observer
    // deleted the item.
    bool notifyObserversGuarded(int code, KmGraphicsItem* item);
    // Removal of one item without its subtree; see removeItem. False when an observer
    // deleted the item or this scene.
    bool removeOne(KmGraphicsItem* item);
    // After an observer deleted scene `gone` in the middle of removing `root`: the subtree's
    // items that still point to it point nowhere. Touches nothing of `gone`.
    static void forgetDeletedScene(KmGraphicsItem* root, const KmGraphicsScene* gone);
    void startUpdateTimer();
    void collapseIntoSceneRect(RectList& rects) const;
    // The item left the scene while a paint walk is running: the walk forgets it.
    void forgetInPaintWalks(KmGraphicsItem* item);

    KmGraphicsSceneIndex* m_index = nullptr;
    ItemList m_topLevelItems;
    int m_topLevelCounter = 0;
    ViewList m_views;
    KmSceneEventHandler* m_eventHandler = nullptr;
    KmGraphicsItem* m_roles[RoleCount] = {};
    KmRectF m_sceneRectOverride;
    std::uint32_t m_flags = TopLevelNeedsSorting;
    KmTimer* m_updateTimer = nullptr;
    std::vector<KmSceneObserver*, KmPoolAllocator<KmSceneObserver*>> m_observers;
    KmPointF m_cachedPoint;
    ItemList m_cachedItemsAtPoint;
    ItemList m_mouseGrabbers;
    KmGraphicsItem* m_lastMouseGrabber = nullptr;
    RectList m_dirtyRects;
    // A set, so that an item leaving the scene leaves it in logarithmic time.
    KmMap<KmGraphicsItem*, char> m_dirtyItems;
    // The innermost paint walk running over this scene, or null (walks nest when a paint
    // paints the scene again).
    KmPaintWalk* m_paintWalk = nullptr;
    int m_itemCount = 0;
    bool m_destroying = false;
    // What the static layers last asked for depends on, and a count of its changes.
    ItemList m_staticWatch;
    std::uint32_t m_staticRevision = 0;
};
