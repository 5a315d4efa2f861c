#pragma once

#include <cstdint>
#include <vector>

#include "gui/app/KmColor.h"
#include "gui/app/KmDibSurface.h"
#include "gui/app/KmTransform.h"
#include "gui/core/KmObject.h"
#include "gui/core/KmPoint.h"
#include "gui/core/KmPointF.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmRectF.h"
#include "gui/core/KmRttiObject.h"

class KmGraphicsItem;
class KmGraphicsScene;
class KmPainter;
class KmSceneEvent;
class KmViewEventHandler;
class KmViewWindow;

// Shows a scene in a window: maps between window, viewport and scene coordinates, turns the
// scene's dirty rectangles into one invalidated window rectangle per update pass, and paints
// the exposed part of the scene into the window's back buffer when the window paints.
//
// Coordinates: window = the window's client pixels (device pixels); viewport = the view's
// own area, whose origin is `geometry`'s top-left; scene = the scene's coordinates (logical
// pixels), of which `sceneRect` is shown in the viewport. The window's display scale (device
// pixels per logical pixel, 1 at 96 DPI) makes the scene rectangle the geometry divided by
// the scale, so that the scene lays out in logical pixels at every DPI.
//
// Ownership: the view owns its event handler, and its window when it created it (show);
// the scene is only pointed to (the scene detaches its views when it goes away).
class KmGraphicsView : public KmObject, public KmRttiObject {
    KM_OBJECT(KmGraphicsView)

public:
    enum ViewFlag : std::uint32_t {
        ViewportToSceneIsIdentity = 0x1,
        ViewportToWindowIsIdentity = 0x2,
        OwnsWindow = 0x4,
    };
    enum AspectRatioMode {
        IgnoreAspectRatio = 0,
        KeepAspectRatio = 1,
        KeepAspectRatioByExpanding = 2,
    };
    enum UpdateMode {
        FullViewportUpdate = 0,
        MinimalViewportUpdate = 1,
        SmartViewportUpdate = 2,
        NoViewportUpdate = 3,
        BoundingRectViewportUpdate = 4,
    };
    // In SmartViewportUpdate, this many rectangles make one bounding update.
    static constexpr int kSmartUpdateThreshold = 50;

    explicit KmGraphicsView(KmGraphicsScene* scene = nullptr, KmObject* parent = nullptr, KmViewWindow* window = nullptr);
    // Deletes the handler, leaves the scene and releases the window (deleting it when owned).
    ~KmGraphicsView() override;

    KmGraphicsScene* scene() const { return m_scene; }
    void setScene(KmGraphicsScene* scene);
    KmViewWindow* window() const { return m_window; }
    // The view does not own a window set this way.
    void setWindow(KmViewWindow* window);
    // Makes and owns a window when there is none (through KmViewWindow::create), shows it and
    // takes its client size as geometry and scene rectangle where those are still null.
    void show(int showCommand, const KmRect& rect);
    void syncGeometry();

    std::uint32_t flags() const { return m_flags; }
    const KmRectF& geometry() const { return m_geometry; }
    void setGeometry(const KmRectF& geometry);
    const KmRectF& sceneRect() const { return m_sceneRect; }
    void setSceneRect(const KmRectF& rect);
    int aspectRatioMode() const { return m_aspectRatioMode; }
    void setAspectRatioMode(int mode);
    const KmTransform& viewportToScene() const { return m_viewportToScene; }
    const KmTransform& viewportToWindow() const { return m_viewportToWindow; }
    // Device pixels per logical pixel; 1 until the window says otherwise. Setting it makes the
    // scene rectangle the geometry's size divided by it (origin kept).
    double scale() const { return m_scale; }
    void setScale(double scale);
    const KmColor& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const KmColor& color) { m_backgroundColor = color; }
    int updateMode() const { return m_updateMode; }
    void setUpdateMode(int mode) { m_updateMode = mode; }
    // The window rectangle last asked to be repainted; null when none is pending.
    const KmRect& pendingUpdate() const { return m_pendingUpdate; }

    // Deletes the previous handler and takes `handler`.
    void setEventHandler(KmViewEventHandler* handler);
    KmViewEventHandler* eventHandler() const { return m_eventHandler; }
    // The whole dispatch through the event layer's router; whether the event ended accepted.
    // The second form addresses `item` first.
    bool sendEvent(KmSceneEvent* event);
    bool sendEvent(KmGraphicsItem* item, KmSceneEvent* event);

    // ---- Mappings ------------------------------------------------------------------
    KmPointF mapWindowToViewport(const KmPointF& point) const;
    KmPoint mapWindowToViewport(const KmPoint& point) const;
    KmRectF mapWindowToViewport(const KmRectF& rect) const;
    KmPointF mapViewportToWindow(const KmPointF& point) const;
    KmPoint mapViewportToWindow(const KmPoint& point) const;
    KmRectF mapViewportToWindow(const KmRectF& rect) const;
    KmPointF mapViewportToScene(const KmPointF& point) const;
    KmPoint mapViewportToScene(const KmPoint& point) const;
    KmRectF mapViewportToScene(const KmRectF& rect) const;
    KmPointF mapSceneToViewport(const KmPointF& point) const;
    KmPoint mapSceneToViewport(const KmPoint& point) const;
    KmRectF mapSceneToViewport(const KmRectF& rect) const;
    // Through the window's screen mapping; false (point unchanged) without a window.
    bool mapScreenToViewport(KmPoint* point) const;
    bool mapViewportToScreen(KmPoint* point) const;
    // Scene to window: the transform items are painted through; identity when both parts
    // are.
    KmTransform sceneToWindow() const;

    // ---- Repaints --------------------------------------------------------------------
    // The scene's update pass: `rects` (scene coordinates) become one window invalidation.
    void updateScene(const std::vector<KmRectF, KmPoolAllocator<KmRectF>>& rects);
    // The scene's pixels at `target` less `offset` (scene coordinates) are to show at
    // `target`: moves them in the window's picture where that is exact (the move is a whole
    // number of window pixels), and asks for a repaint of the window pixels `target` covers
    // only in part. False when nothing was moved: the scene then repaints `target`.
    bool scrollViewport(const KmRectF& target, const KmPointF& offset);
    // Paints the exposed part of the scene; `rect` is in window pixels (null: the whole
    // geometry). Called by the paint handling of the view's handler.
    void drawViewPort(KmPainter* painter, const KmRectF& rect);

    // The smallest integer rectangle that covers every pixel `rect` touches.
    static KmRect coveringRect(const KmRectF& rect);

    // ---- Static layer ----------------------------------------------------------------
    // What lies at the bottom of the scene and changes only through its own updates (the
    // items flagged CacheAsBitmap below every other item that paints, and the background
    // colour) is painted once into a layer the size of the device, per size, scale and view
    // transform, and copied into every frame painted on a DIB section; it is composed anew
    // when one of its items (or one it depends on) changes. Off, every frame paints
    // everything; on by default. The pixels are the same either way.
    bool cachesStaticLayer() const { return m_cachesStaticLayer; }
    void setCachesStaticLayer(bool on);
    // How many times the layer was composed (for tests and benchmarks).
    int staticLayerCompositions() const { return m_staticCompositions; }
    // The window's scale (KmViewWindow::scale), 1 without a window.
    double deviceScale() const;

private:
    friend class KmGraphicsScene;
    void recalculateTransforms();
    // The scene is going away.
    void sceneDestroyed();

    std::uint32_t m_flags = ViewportToSceneIsIdentity | ViewportToWindowIsIdentity;
    KmGraphicsScene* m_scene = nullptr;
    KmViewWindow* m_window = nullptr;
    KmViewEventHandler* m_eventHandler = nullptr;
    KmRectF m_geometry;
    KmRectF m_sceneRect;
    KmTransform m_viewportToScene;
    KmTransform m_viewportToWindow;
    int m_aspectRatioMode = KeepAspectRatio;
    double m_scale = 1.0;
    KmColor m_backgroundColor{0, 0, 0, 0};
    int m_updateMode = BoundingRectViewportUpdate;
    KmRect m_pendingUpdate;
    std::vector<KmRect, KmPoolAllocator<KmRect>> m_scratchRects;

    // Whether the static layer fits a device of `width` x `height` under `world`, with the
    // items `cached` and the scene as it is now.
    bool staticLayerFits(int width, int height, const KmTransform& world,
                         const std::vector<KmGraphicsItem*, KmPoolAllocator<KmGraphicsItem*>>& cached) const;
    bool m_cachesStaticLayer = true;
    KmDibSurface m_staticLayer;
    bool m_staticValid = false;
    // What the layer was composed for.
    std::vector<KmGraphicsItem*, KmPoolAllocator<KmGraphicsItem*>> m_staticItems;
    std::uint32_t m_staticRevision = 0;
    double m_staticScale = 1.0;
    KmTransform m_staticTransform;
    KmColor m_staticBackground{0, 0, 0, 0};
    int m_staticCompositions = 0;
};
