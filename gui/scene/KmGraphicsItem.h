#pragma once

#include <cstdint>
#include <vector>

#include "gui/app/KmTransform.h"
#include "gui/core/KmDynamicProperties.h"
#include "gui/core/KmPointF.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmPropertyTable.h"
#include "gui/core/KmRectF.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmString.h"
#include "gui/core/KmVariant.h"

class KmAnchors;
class KmEventSignalDispatch;
class KmGraphicsScene;
class KmItemAnimation;
class KmItemChangeListener;
class KmItemEventHandler;
class KmPainter;
class KmRegion;

// What a paint call is told when it does not draw straight onto the window's buffer: the
// item then paints into an off-screen layer that is composited at `opacity`.
struct KmItemPaintOption {
    double opacity = 1.0;
    bool enabled = true;
    // The exposed part of the item, in its own coordinates.
    KmRectF exposedRect;
};

// The node of every user interface: a rectangle in its parent's coordinates with children,
// a stacking value, visibility, enabled state, opacity, an optional event handler and
// anchors. Items live in a KmGraphicsScene and are painted by a KmGraphicsView.
//
// Ownership: a parent owns its children and deletes them; a top-level item is owned by
// whoever made it (or by its scene when the scene is told to delete its top-level items).
// The item owns its event handler, its shape and its anchors; change listeners and
// animations are only pointed to. Items are not KmObjects: a pointer that may outlive an
// item is a KmWeakPtr.
//
// Coordinates: `rect` is in the item's own coordinates, `pos` in its parent's (the scene's
// for a top-level item). Derived geometry (scene transform, children's bounding rectangle)
// is cached and rebuilt when read after a change.
//
// Trees are walked with explicit work lists, never by recursion, so their depth is bounded
// only by memory.
class KmGraphicsItem : public KmRttiObject {
    KM_OBJECT(KmGraphicsItem)
    KM_PROPERTIES_ROOT(KmGraphicsItem)

public:
    using ItemList = std::vector<KmGraphicsItem*, KmPoolAllocator<KmGraphicsItem*>>;

    enum Flag : std::uint32_t {
        Movable = 0x1,
        Focusable = 0x4,
        ClipsSelf = 0x8,
        ClipsChildren = 0x10,
        HasNoContents = 0x400,
        AcceptsHover = 0x10000,
        StopsFocusSearch = 0x20000,
        TabMovesFocus = 0x80000,
        StopsMouseSearch = 0x100000,
        ChildrenInsideBounds = 0x200000,
        // The item's own picture changes only through its own updates (its image, size,
        // place, visibility): a view may paint it once per size and scale into a cached
        // layer and copy that in every frame. Only flagged items below every unflagged item
        // that paints are cached; the rest are painted as usual. (0x400000 is the widgets'
        // own marker, so this takes a bit of its own.)
        CacheAsBitmap = 0x40000000,
    };

    enum StateBit : std::uint32_t {
        AcceptsDrops = 0x2000,
        DirtyRegistered = 0x4000,
        OldAreaInvalidated = 0x8000,
        FullUpdatePending = 0x10000,
        BeingDestroyed = 0x20000,
        Visible = 0x40000,
        Enabled = 0x80000,
        ChildrenRectDirty = 0x200000,
        // The cached scene transform only translates (kept beside it, for hit tests).
        SceneTransformIsTranslation = 0x800000,
        SceneTransformDirty = 0x400000,
        ChildrenNeedSorting = 0x1000000,
        GeometryChangeInProgress = 0x2000000,
        // The three bits the scene's update pass clears.
        UpdateBits = DirtyRegistered | OldAreaInvalidated | FullUpdatePending,
    };
    static constexpr int kMouseButtonShift = 26;
    static constexpr std::uint32_t kMouseButtonMask = 0x1Fu << kMouseButtonShift;

    // Codes of itemChange and itemChanged.
    enum Change {
        PositionChange = 0,
        ParentChange = 4,
        ChildAddedChange = 5,
        ChildRemovedChange = 6,
        FlagsChange = 11,
        ZValueChange = 12,
        GeometryChange = 14,
    };

    enum FocusPolicyBit : std::uint32_t {
        TabFocus = 0x1,
        ClickFocus = 0x2,
    };

    // The item joins `parent` (and its scene); without a parent, `scene` adds it as a
    // top-level item. Either may be null.
    explicit KmGraphicsItem(KmGraphicsItem* parent = nullptr, KmGraphicsScene* scene = nullptr);
    // Deletes the children (last first), leaves the scene or the parent, deletes the shape,
    // the handler and the anchors, and detaches listeners and animations.
    ~KmGraphicsItem() override;

    // ---- Identity -------------------------------------------------------------------
    int serial() const { return m_serial; }
    // The live item with that serial, or null.
    static KmGraphicsItem* itemBySerial(int serial);
    const KmString& name() const { return m_name; }
    void setName(const KmString& name) { m_name = name; }
    // Set by applications to identify an instance ("okButton", "progressBar").
    virtual KmString objectName() const { return m_objectName; }
    void setObjectName(const KmString& name) { m_objectName = name; }
    // What a screen reader reads as the item's description and help when its accessible
    // interface has no text of its own for them. Getters only: a subclass that has such
    // texts answers them here; nothing in the library sets them, so they are empty.
    virtual KmString accessibleDescription() const { return m_accessibleDescription; }
    virtual KmString accessibleHelp() const { return m_accessibleHelp; }
    // A further string with a getter only, which no class gives a meaning.
    virtual KmString extraText3() const { return m_extraText3; }
    // The names from the top-level item down to this one, joined by ".". Below an item
    // marked as a path root, the path starts with that item's own itemPath() instead, so that
    // a window's token leads the paths of everything inside it.
    virtual KmString itemPath() const;

    // ---- Geometry -------------------------------------------------------------------
    virtual KmRectF rect() const { return m_rect; }
    // The override when it has positive width and height, else rect().
    virtual KmRectF boundingRect() const;
    // Stores the override and requests a full update.
    virtual void setBoundingRect(const KmRectF& rect);
    void setRect(const KmRectF& rect);
    // setRect for an item that knows which of its pixels the change touches: only `changed`
    // (item coordinates, which may reach where the old rectangle was) is repainted, not the
    // old and the new areas. The caller answers for `changed` holding every pixel that differs
    // (a progress bar's fill that grows by a step changes only near its end). An empty
    // `changed` repaints as setRect does.
    void setRectRepainting(const KmRectF& rect, const KmRectF& changed);
    // The part of rect() (item coordinates) that paint() covers with fully opaque pixels,
    // whatever lies below; null (the default) when the item promises nothing. Scrolling moves
    // the pixels already shown of such a part instead of painting them again.
    virtual KmRectF opaqueArea() const { return KmRectF(); }
    // Stores the override like setBoundingRect, without asking for a repaint: for a caller
    // that knows every pixel stays as it is (a scroll area that moved its content and moves
    // the content's visible part back to where it was in the scene).
    void setBoundingRectKeepingPicture(const KmRectF& rect);
    KmPointF pos() const { return m_pos; }
    double x() const { return m_pos.x(); }
    double y() const { return m_pos.y(); }
    void setPos(const KmPointF& pos);
    void setPos(double x, double y) { setPos(KmPointF(x, y)); }
    // setPos for scrolling: where the views already show the item's opaque area inside
    // `keep` (scene coordinates: the part of a scroll area that shows its content), they move
    // those pixels along with the item instead of painting them again, and repaint only what
    // comes into view and what is drawn over the item there. The pixels move only where that
    // gives exactly the picture a repaint would: the item and every ancestor are shown at
    // opacity 1, enabled, without a clipping shape, and the move is a whole number of device
    // pixels (each view checks its own scale). Otherwise this is setPos.
    void setPosScrolling(const KmPointF& pos, const KmRectF& keep);
    void setX(double x) { setPos(KmPointF(x, m_pos.y())); }
    void setY(double y) { setPos(KmPointF(m_pos.x(), y)); }
    // pos becomes the rectangle's top-left and rect (0, 0, width, height); one geometry
    // notification, even when nothing changed.
    void setGeometry(const KmRectF& geometry);
    // rect() translated by pos.
    KmRectF geometry() const;
    double width() const { return rect().width(); }
    double height() const { return rect().height(); }
    void setWidth(double width);
    void setHeight(double height);
    void resize(double width, double height);
    double baselineOffset() const { return m_baselineOffset; }
    void setBaselineOffset(double offset) { m_baselineOffset = offset; }

    // The local transform (it holds the translation by pos).
    const KmTransform& transform() const { return m_transform; }
    // This item's transform followed by every ancestor's: item to scene coordinates.
    const KmTransform& sceneTransform() const
    {
        return (m_state & SceneTransformDirty) ? rebuildSceneTransform() : m_sceneTransformCache;
    }
    // Whether sceneTransform() only translates, and if so by how much (the scene position of
    // the item's origin), read from fields next to the rectangle: the hit-test walk runs this
    // for every item it visits.
    bool sceneTranslation(KmPointF* origin) const
    {
        if (m_state & SceneTransformDirty)
            rebuildSceneTransform();
        *origin = m_sceneOrigin;
        return (m_state & SceneTransformIsTranslation) != 0;
    }
    // The union of the children's rectangles (and theirs), in this item's coordinates.
    KmRectF childrenBoundingRect() const;
    // rect() mapped to the scene.
    KmRectF sceneBoundingRect() const;
    KmPointF mapToParent(const KmPointF& point) const;
    KmRectF mapRectToParent(const KmRectF& rect) const;
    KmPointF mapToScene(const KmPointF& point) const;
    KmRectF mapRectToScene(const KmRectF& rect) const;
    KmPoint mapFromScene(const KmPointF& point) const;
    KmPointF mapFromSceneF(const KmPointF& point) const;

    const KmRegion* shape() const { return m_shape; }
    // Stores a copy of `shape` (null clears it); the previous one is deleted.
    void setShape(const KmRegion* shape);

    // ---- Tree -----------------------------------------------------------------------
    KmGraphicsItem* parentItem() const { return m_parent; }
    // Moves the item under `parent` (null makes it top-level). Ignored for the current
    // parent and the item itself; refused with a debug message for a descendant, which
    // would make the item its own ancestor.
    void setParentItem(KmGraphicsItem* parent);
    KmGraphicsItem* topLevelItem() const;
    // The children, after the last sort: lowest in the stack first.
    const ItemList& childItems() const { return m_children; }
    // Sorts the children into stacking order when marked (z, then insertion order).
    void ensureChildrenSorted();
    KmGraphicsScene* scene() const { return m_scene; }
    // Number of ancestors.
    int depth() const;
    int siblingIndex() const { return m_siblingIndex; }
    bool isAncestorOf(const KmGraphicsItem* item) const;
    KmGraphicsItem* commonAncestorItem(const KmGraphicsItem* other) const;
    // Whether a is below b in the scene's global stacking order (an ancestor is below its
    // descendants; siblings by z, then insertion order).
    static bool stackingLess(KmGraphicsItem* a, KmGraphicsItem* b);
    // Puts siblings into stacking order, lowest first: by z, then by siblingIndex among z
    // values equal within the relative tolerance. Stable, and safe whatever the values (the
    // fuzzy comparison itself is no strict ordering, so it is never handed to a sort).
    static void sortSiblings(ItemList& items);

    // ---- State ----------------------------------------------------------------------
    void setVisible(bool visible);
    bool isVisible() const { return (m_state & Visible) != 0; }
    // Whether the item and every item up to `ancestor` (exclusive) are visible; a null
    // ancestor means up to the top; false when `ancestor` is not on the chain.
    bool isVisibleTo(const KmGraphicsItem* ancestor) const;
    void setEnabled(bool enabled);
    bool isEnabled() const { return (m_state & Enabled) != 0; }
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    void setZValue(double z);
    double zValue() const { return m_zValue; }
    void setFlag(Flag flag, bool on = true);
    void setFlags(std::uint32_t flags);
    bool testFlag(Flag flag) const { return (m_flags & flag) != 0; }
    std::uint32_t flags() const { return m_flags; }
    std::uint32_t state() const { return m_state; }
    bool isBeingDestroyed() const { return (m_state & BeingDestroyed) != 0; }
    bool acceptsDrops() const { return (m_state & AcceptsDrops) != 0; }
    // Mouse buttons as a mask: 1 left, 2 right, 4 middle, 8 and 16 the extra buttons.
    void setAcceptedMouseButtons(std::uint32_t mask);
    std::uint32_t acceptedMouseButtons() const { return (m_state & kMouseButtonMask) >> kMouseButtonShift; }

    // ---- Focus ----------------------------------------------------------------------
    std::uint32_t focusPolicy() const { return m_focusPolicy; }
    void setFocusPolicy(std::uint32_t policy) { m_focusPolicy = policy; }
    KmGraphicsItem* focusProxy() const { return m_focusProxy; }
    // Focus given to this item goes to `proxy` (and on along its chain). Refused with a
    // debug message for the item itself or a proxy whose chain leads back to this item.
    void setFocusProxy(KmGraphicsItem* proxy);
    const ItemList& focusProxyUsers() const { return m_focusProxyUsers; }
    // The end of the focus-proxy chain (the item itself without a proxy).
    KmGraphicsItem* focusProxyEnd() const;
    // The scene has focus and its focus item is this item or this item's proxy.
    bool hasFocus() const;
    // Tab order: every item of the scene in the order of its tree, each before its children
    // and siblings in the order they were added (whatever their stacking), wrapping round
    // from the last item to the first top-level one and back. Without a scene the chain
    // is this item's own tree. Subclasses may keep a chain of their own.
    virtual KmGraphicsItem* nextInFocusChain();
    virtual KmGraphicsItem* previousInFocusChain();

    // ---- Handler, anchors, animations ------------------------------------------------
    // Deletes the previous handler, takes `handler` and tells it whether the item is enabled.
    void setEventHandler(KmItemEventHandler* handler);
    KmItemEventHandler* eventHandler() const { return m_eventHandler; }
    // The per-event-class signals application code connects to; null for plain items
    // (widgets return their handler's dispatcher).
    virtual KmEventSignalDispatch* eventSignals() { return nullptr; }

    // ---- Type facts --------------------------------------------------------------------
    // What the event and window layers need to know of the classes above them, asked of
    // the item instead of by class name, so the layer check sees every dependency and a
    // hit test costs no registry lookup. A widget (KmWidgetItem and everything derived
    // from it) decides about window drags and is what a hit test lands on; a window root
    // (the frame window item) is the item a window's events are addressed to, and never a
    // child in its own accessible tree.
    virtual bool isWidget() const { return false; }
    virtual bool isWindowRoot() const { return false; }
    // Created on first use; null only when memory ran out.
    KmAnchors* anchors();
    KmAnchors* anchorsIfAny() const { return m_anchors; }
    // Enters `animation` in the list of animations targeting this item (attachedToItem),
    // or takes it out (detachedFromItem). Each only once.
    void attachAnimation(KmItemAnimation* animation);
    void detachAnimation(KmItemAnimation* animation);
    // Items whose itemPath() is their own (a window's token) mark themselves, so that the paths
    // of their descendants begin with it.
    void setPathRoot(bool on) { m_pathRoot = on; }
    bool isPathRoot() const { return m_pathRoot; }
    const std::vector<KmItemAnimation*, KmPoolAllocator<KmItemAnimation*>>& animations() const { return m_animations; }

    // ---- Change listeners and updates --------------------------------------------------
    // Same as listener->watch(this) / listener->unwatch(this).
    void addChangeListener(KmItemChangeListener* listener);
    void removeChangeListener(KmItemChangeListener* listener);
    // Requests a repaint of `rect` (item coordinates); an empty rectangle means the whole
    // item. Nothing outside a scene.
    void update(const KmRectF& rect = KmRectF());
    // Sends the item's current scene area to the scene once per update pass, so that the
    // old area is repainted after a move or resize.
    void prepareGeometryChange();

    // ---- Painting and hooks ------------------------------------------------------------
    // Draws the item in its own coordinates. `option` is null when the item paints straight
    // onto the window's buffer at full opacity.
    virtual void paint(KmPainter* painter, const KmItemPaintOption* option);
    // Called before a change takes effect; the result is ignored here.
    virtual KmVariant itemChange(int change, const KmVariant& value);
    // Called after a change; forwards to the scene's change hook.
    virtual void itemChanged(int change, const KmVariant& newValue, const KmVariant& oldValue);

private:
    friend class KmGraphicsScene;
    friend class KmItemChangeListener;
    using ListenerList = std::vector<KmItemChangeListener*, KmPoolAllocator<KmItemChangeListener*>>;

    KmGraphicsItem(const KmGraphicsItem&) = delete;
    KmGraphicsItem& operator=(const KmGraphicsItem&) = delete;

    // Listener bookkeeping, for KmItemChangeListener::watch and unwatch only.
    void registerListener(KmItemChangeListener* listener);
    void unregisterListener(KmItemChangeListener* listener);
    // Calls itemChanged of each listener whose mask has `mask`. Returns false when the item
    // was destroyed by one of them.
    bool notifyListeners(std::uint32_t mask, const KmVariant& newValue, const KmVariant& oldValue);
    bool hasListenerFor(std::uint32_t mask) const;

    void appendChild(KmGraphicsItem* child);
    void removeChild(KmGraphicsItem* child);
    void markAncestorsChildrenRectDirty();
    void markSubtreeSceneTransformDirty();
    void resetSubtreeDepth();
    // The geometry notifications after a change of pos or rect that was not nested in
    // setGeometry. False when the item was destroyed by a listener.
    bool sendGeometryNotifications(const KmRectF& newGeometry, const KmRectF& oldGeometry);
    const KmTransform& rebuildSceneTransform() const;
    // The scene area the item and its descendants cover, for repaints, cut to the ancestors
    // that clip their children (null when nothing of it can show).
    KmRectF sceneUpdateArea() const;
    // `sceneArea` cut to the bounding rectangles of the ancestors that clip their children.
    KmRectF cutToClippingAncestors(const KmRectF& sceneArea) const;
    // Where setPosScrolling to `pos` can move pixels: the target (scene coordinates) the
    // pixels of the opaque area move to, cut to `keep` and to the clipping ancestors, and the
    // move. False when nothing can be moved.
    bool scrollTarget(const KmPointF& pos, const KmRectF& keep, KmRectF* target, KmPointF* offset) const;
    // Asks for a repaint of what the items drawn above this one (not its descendants) show in
    // `target`, where they are and where moving the pixels by `offset` took their picture.
    void repaintAboveAfterScroll(const KmRectF& target, const KmPointF& offset);
    using RectList = std::vector<KmRectF, KmPoolAllocator<KmRectF>>;
    // Appends to `areas` the scene areas `item` and its descendants may draw in: an item
    // without contents of its own (a layer that holds popups) draws only through its visible
    // children. `work` is scratch space.
    static void paintedAreas(const KmGraphicsItem* item, ItemList* work, RectList* areas);
    // Stores a new position and marks what derives from it (transforms, the children's
    // rectangle of the ancestors, the hit cache) stale; calls out to nothing.
    void storePos(const KmPointF& pos);
    // What a move tells: the geometry notifications (unless nested in setGeometry), the
    // position listeners and itemChanged. False when a listener destroyed the item.
    bool sendMoveNotifications(const KmRectF& oldGeometry, const KmPointF& oldPos, bool nested);
    // Tells the scene (if any) that its items-at-point answer may be stale.
    void invalidateSceneHitCache() const;
    // Deletes the children last to first; see the destructor.
    void deleteChildren();

    // The fields follow the design's list, except that what the hot paths read of every item
    // comes first, so that it shares as few cache lines as possible: the hit-test and paint
    // walks (flags, state, children, rectangle, scene origin, opacity), then what a move or
    // resize touches (tree links, position, transforms, listeners).
    std::uint32_t m_flags = 0;
    std::uint32_t m_state = Visible | Enabled | SceneTransformIsTranslation;
    ItemList m_children;
    KmRectF m_rect;
    mutable KmPointF m_sceneOrigin;
    double m_opacity = 1.0;
    KmGraphicsScene* m_scene = nullptr;
    KmGraphicsItem* m_parent = nullptr;
    ListenerList m_changeListeners;
    KmPointF m_pos;
    KmTransform m_transform;
    mutable KmTransform m_sceneTransformCache;
    mutable KmRectF m_childrenRectCache;
    KmRectF m_boundingRectOverride;
    int m_serial = 0;
    KmRegion* m_shape = nullptr;
    mutable int m_depth = -1;
    int m_siblingIndex = -1;
    // Larger than every sibling index handed out among the children, so that a child added
    // (again) is above its equal-z siblings even when the children are sorted by z.
    int m_nextChildIndex = 0;
    double m_zValue = 0;
    KmString m_name;
    KmItemEventHandler* m_eventHandler = nullptr;
    // While listeners are being notified, removed ones leave a null slot behind.
    int m_notifyDepth = 0;
    bool m_listenersHaveGaps = false;
    bool m_pathRoot = false;
    KmAnchors* m_anchors = nullptr;
    double m_baselineOffset = 0;
    std::uint32_t m_focusPolicy = 0;
    KmGraphicsItem* m_focusProxy = nullptr;
    ItemList m_focusProxyUsers;
    KmString m_objectName;
    KmString m_accessibleDescription;
    KmString m_accessibleHelp;
    KmString m_extraText3;
    std::vector<KmItemAnimation*, KmPoolAllocator<KmItemAnimation*>> m_animations;
    KmDynamicProperties m_dynamicProperties;
};
