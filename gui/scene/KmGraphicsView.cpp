/*
 * Shows a rectangle of a scene in a rectangle of a window. Two stored transforms, viewport to
 * window and viewport to scene, are rebuilt when the geometry, the scene rectangle or the aspect
 * mode changes, and the mappings read them. Repaint requests arrive as scene rectangles, become
 * whole window pixels, and gather in one pending rectangle that drawViewPort reads and clears.
 * With the static layer on and a KmDibSurface as target, the items the scene names as static are
 * composed once and copied under the rest. Windows, event handlers and painting items may delete
 * the view, which limits what can be touched after calling them.
 */
#include "gui/scene/KmGraphicsView.h"

#include <algorithm>
#include <cmath>

#include "gui/app/KmPainter.h"
#include "gui/app/KmPaintDevice.h"
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmEventRouter.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmPaintWalk.h"
#include "gui/scene/KmSceneEvent.h"
#include "gui/scene/KmViewEventHandler.h"
#include "gui/scene/KmViewWindow.h"

KM_DEFINE_CLASS(KmGraphicsView, KmRttiObject, kmTag("KGVW"))

namespace {

// Converting a double outside the range of int is undefined in C++, so such values stop at the
// nearest limit and a NaN, the one value unequal to itself, becomes 0. The final conversion drops
// the fraction; callers round with floor, ceil or round beforehand.
int clampToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    // The lowest int is written as a difference because 2147483648 does not fit an int before the
    // minus sign is applied.
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return int(value);
}

KmString rectText(const KmRect& rect)
{
    return KmString("( ") + KmString::number(rect.left()) + KmString(", ") + KmString::number(rect.top())
        + KmString(", ") + KmString::number(rect.right()) + KmString(", ") + KmString::number(rect.bottom())
        + KmString(")");
}

} // namespace

KmGraphicsView::KmGraphicsView(KmGraphicsScene* scene, KmObject* parent, KmViewWindow* window)
    : KmObject(parent)
{
    // Both go through the setters, so the scene and the window register the view just as they do
    // for a later change.
    setScene(scene);
    setWindow(window);
}

KmGraphicsView::~KmGraphicsView()
{
    // Releasing the window tells it about the view going; it must not find the view alive.
    markDying();
    // The handler loses its pointer to the view before it is disposed of, then the scene drops the
    // view, and the window comes last, since releasing it may also delete it.
    if (m_eventHandler)
        m_eventHandler->setView(nullptr);
    KmEventHandler::dispose(m_eventHandler);
    m_eventHandler = nullptr;
    if (m_scene)
        m_scene->detachView(this);
    m_scene = nullptr;
    setWindow(nullptr);
}

void KmGraphicsView::setScene(KmGraphicsScene* scene)
{
    if (scene == m_scene)
        return;
    if (m_scene)
        m_scene->detachView(this);
    m_scene = scene;
    if (scene)
        scene->attachView(this);
}

// Only forgets the pointer. Unlike setScene it does not call detachView, so nothing is called on
// the scene.
void KmGraphicsView::sceneDestroyed()
{
    m_scene = nullptr;
}

void KmGraphicsView::setWindow(KmViewWindow* window)
{
    if (window == m_window)
        return;
    if (KmViewWindow* old = m_window) {
        // Cleared before the old window is told, so code that runs during the detach finds no
        // window here and a nested setWindow(nullptr) returns at once.
        m_window = nullptr;
        old->detachView(this);
        // Only a window made by show carries this flag; one handed in by a caller is detached and
        // left to that caller. The flag goes before the delete, so it cannot apply to the next
        // window.
        if (m_flags & OwnsWindow) {
            m_flags &= ~std::uint32_t(OwnsWindow);
            delete old;
        }
    }
    m_window = window;
    if (window)
        window->attachView(this);
}

void KmGraphicsView::show(int showCommand, const KmRect& rect)
{
    if (!m_window) {
        KmViewWindow* window = KmViewWindow::create();
        if (!window) {
            KmDebugMessage() << "KmGraphicsView::show: no window could be made";
            return;
        }
        setWindow(window);
        // Set after setWindow, which takes any window as borrowed; from here on the view deletes
        // this one when it is replaced or the view goes.
        m_flags |= OwnsWindow;
    }
    // Showing dispatches window events, whose handlers may delete the view.
    const KmLifeGuard self(this);
    m_window->show(showCommand, rect);
    if (self)
        syncGeometry();
}

// Fills in only what is still null, so a geometry or scene rectangle chosen by the caller survives
// showing. A client area of 800 by 600 at scale 2 gives a geometry of 800 by 600 and a scene
// rectangle of 400 by 300, from which recalculateTransforms gets the factor 2 back.
void KmGraphicsView::syncGeometry()
{
    if (!m_window)
        return;
    const KmSize size = m_window->clientSize();
    const KmRectF client(0, 0, size.width(), size.height());
    if (m_geometry.isNull())
        setGeometry(client);
    if (m_sceneRect.isNull())
        setSceneRect(KmRectF(0, 0, size.width() / m_scale, size.height() / m_scale));
}

void KmGraphicsView::setScale(double scale)
{
    // A scale that is no number, or none, would make every mapping singular.
    if (!(scale > 0) || scale > 100 || std::fabs(scale - m_scale) <= 1e-12)
        return;
    // Kept even while there is no geometry: syncGeometry divides the client size by it later.
    m_scale = scale;
    // The scale takes effect through the size of the scene rectangle. Its origin stays, so zooming
    // holds the top left scene point in place: 800 by 600 at scale 4 shows 200 by 150 scene units
    // from the same corner.
    if (!m_geometry.isNull())
        setSceneRect(KmRectF(m_sceneRect.x(), m_sceneRect.y(), m_geometry.width() / scale, m_geometry.height() / scale));
}

void KmGraphicsView::setGeometry(const KmRectF& geometry)
{
    if (geometry == m_geometry)
        return;
    m_geometry = geometry;
    recalculateTransforms();
}

void KmGraphicsView::setSceneRect(const KmRectF& rect)
{
    if (rect == m_sceneRect)
        return;
    m_sceneRect = rect;
    recalculateTransforms();
}

void KmGraphicsView::setAspectRatioMode(int mode)
{
    if (mode == m_aspectRatioMode)
        return;
    m_aspectRatioMode = mode;
    recalculateTransforms();
}

// Derives both transforms from the two rectangles; the setters call it after storing a new value.
// While either rectangle is empty the previous transforms and flags stay in force.
void KmGraphicsView::recalculateTransforms()
{
    // A rectangle without area gives no scale (a width of 0 alone would divide by zero).
    if (m_geometry.isEmpty() || m_sceneRect.isEmpty())
        return;
    double sx = m_geometry.width() / m_sceneRect.width();
    double sy = m_geometry.height() / m_sceneRect.height();
    // A geometry of 800 by 600 over a scene rectangle of 400 by 200 gives factors 2 and 3.
    // KeepAspectRatio takes 2 for both, so the whole rectangle is visible with room below;
    // KeepAspectRatioByExpanding takes 3, so the right part is cut off. The scene rectangle's top
    // left corner stays at the viewport's origin in either case.
    if (m_aspectRatioMode == KeepAspectRatio)
        sx = sy = std::min(sx, sy);
    else if (m_aspectRatioMode == KeepAspectRatioByExpanding)
        sx = sy = std::max(sx, sy);
    m_viewportToWindow = KmTransform::fromTranslate(m_geometry.x(), m_geometry.y());
    // v -> (v.x / sx + sceneRect.x, v.y / sy + sceneRect.y)
    m_viewportToScene = KmTransform(1.0 / sx, 0, 0, 1.0 / sy, m_sceneRect.x(), m_sceneRect.y());
    // From now on the mappings use the matrices, even if these happen to equal the identity; the
    // flags are only a shortcut for a view whose transforms were not computed yet.
    m_flags &= ~std::uint32_t(ViewportToSceneIsIdentity | ViewportToWindowIsIdentity);
}

// The view takes over the new handler and disposes of the one before. Setting the current handler
// again must return early, or it would be disposed of and then used.
void KmGraphicsView::setEventHandler(KmViewEventHandler* handler)
{
    if (handler == m_eventHandler)
        return;
    if (m_eventHandler)
        m_eventHandler->setView(nullptr);
    KmEventHandler::dispose(m_eventHandler);
    m_eventHandler = handler;
    if (handler)
        handler->setView(this);
}

// Runs the event through the router and reports whether it ended accepted. A null event or a
// missing router counts as not accepted. The event stays the caller's.
bool KmGraphicsView::sendEvent(KmSceneEvent* event)
{
    KmEventRouter* router = KmEventRouter::instance();
    if (!event || !router)
        return false;
    // The view may be gone when this returns; only the event is read.
    router->dispatch(this, event);
    return event->isAccepted();
}

bool KmGraphicsView::sendEvent(KmGraphicsItem* item, KmSceneEvent* event)
{
    if (!event)
        return false;
    event->setTarget(item);
    return sendEvent(event);
}

// ---- Mappings --------------------------------------------------------------------------

KmPointF KmGraphicsView::mapWindowToViewport(const KmPointF& point) const
{
    // Only the viewport-to-window direction is stored, so the opposite one inverts it on each
    // call. With the geometry at (10, 20), window point (15, 25) is viewport point (5, 5).
    return (m_flags & ViewportToWindowIsIdentity) ? point : m_viewportToWindow.inverted().map(point);
}

KmPoint KmGraphicsView::mapWindowToViewport(const KmPoint& point) const
{
    return (m_flags & ViewportToWindowIsIdentity) ? point : m_viewportToWindow.inverted().map(point);
}

KmRectF KmGraphicsView::mapWindowToViewport(const KmRectF& rect) const
{
    return (m_flags & ViewportToWindowIsIdentity) ? rect : m_viewportToWindow.inverted().map(rect);
}

KmPointF KmGraphicsView::mapViewportToWindow(const KmPointF& point) const
{
    return (m_flags & ViewportToWindowIsIdentity) ? point : m_viewportToWindow.map(point);
}

KmPoint KmGraphicsView::mapViewportToWindow(const KmPoint& point) const
{
    return (m_flags & ViewportToWindowIsIdentity) ? point : m_viewportToWindow.map(point);
}

KmRectF KmGraphicsView::mapViewportToWindow(const KmRectF& rect) const
{
    return (m_flags & ViewportToWindowIsIdentity) ? rect : m_viewportToWindow.map(rect);
}

KmPointF KmGraphicsView::mapViewportToScene(const KmPointF& point) const
{
    // At scale 2 with the scene rectangle starting at (10, 20), viewport point (100, 60) is scene
    // point (60, 50): the division by the scale comes first, then the origin is added.
    return (m_flags & ViewportToSceneIsIdentity) ? point : m_viewportToScene.map(point);
}

KmPoint KmGraphicsView::mapViewportToScene(const KmPoint& point) const
{
    return (m_flags & ViewportToSceneIsIdentity) ? point : m_viewportToScene.map(point);
}

KmRectF KmGraphicsView::mapViewportToScene(const KmRectF& rect) const
{
    return (m_flags & ViewportToSceneIsIdentity) ? rect : m_viewportToScene.map(rect);
}

KmPointF KmGraphicsView::mapSceneToViewport(const KmPointF& point) const
{
    return (m_flags & ViewportToSceneIsIdentity) ? point : m_viewportToScene.inverted().map(point);
}

KmPoint KmGraphicsView::mapSceneToViewport(const KmPoint& point) const
{
    return (m_flags & ViewportToSceneIsIdentity) ? point : m_viewportToScene.inverted().map(point);
}

KmRectF KmGraphicsView::mapSceneToViewport(const KmRectF& rect) const
{
    return (m_flags & ViewportToSceneIsIdentity) ? rect : m_viewportToScene.inverted().map(rect);
}

bool KmGraphicsView::mapScreenToViewport(KmPoint* point) const
{
    // The window converts the point in place to client coordinates, which the next step takes on
    // to the viewport.
    if (!point || !m_window || !m_window->mapFromScreen(point))
        return false;
    *point = mapWindowToViewport(*point);
    return true;
}

bool KmGraphicsView::mapViewportToScreen(KmPoint* point) const
{
    if (!point || !m_window)
        return false;
    // Worked out in a local, so the caller's point is unchanged when the window cannot map it.
    KmPoint client = mapViewportToWindow(*point);
    if (!m_window->mapToScreen(&client))
        return false;
    *point = client;
    return true;
}

KmTransform KmGraphicsView::sceneToWindow() const
{
    if ((m_flags & ViewportToSceneIsIdentity) && (m_flags & ViewportToWindowIsIdentity))
        return KmTransform();
    const KmTransform sceneToViewport =
        (m_flags & ViewportToSceneIsIdentity) ? KmTransform() : m_viewportToScene.inverted();
    // The left factor applies first: scene to viewport, then viewport to window. At scale 2, with
    // the scene rectangle starting at x = 5 and the geometry at x = 10, scene x = 8 becomes 6 in
    // the viewport and 16 in the window.
    return (m_flags & ViewportToWindowIsIdentity) ? sceneToViewport : sceneToViewport * m_viewportToWindow;
}

KmRect KmGraphicsView::coveringRect(const KmRectF& rect)
{
    const KmRectF r = rect.normalized();
    if (r.isEmpty())
        return KmRect();
    // Outward: a rectangle from 10.4 to 20.8 touches pixels 10 to 20.
    const int left = clampToInt(std::floor(r.left()));
    const int top = clampToInt(std::floor(r.top()));
    // The edges of a KmRect are its first and last pixel, hence the 1 taken off: a right edge of
    // 20.8 rounds up to 21 and the last pixel is 20.
    const int right = clampToInt(std::ceil(r.right())) - 1;
    const int bottom = clampToInt(std::ceil(r.bottom())) - 1;
    // The maximum matters once edges were clamped: for a rectangle wholly beyond the int range,
    // left is 2147483647 and right one less, which would otherwise be an inverted rectangle.
    return KmRect::fromEdges(left, top, std::max(right, left), std::max(bottom, top));
}

// ---- Repaints --------------------------------------------------------------------------

void KmGraphicsView::updateScene(const std::vector<KmRectF, KmPoolAllocator<KmRectF>>& rects)
{
    if (m_updateMode == NoViewportUpdate)
        return;
    m_scratchRects.clear();
    const bool full = m_updateMode == FullViewportUpdate;
    const bool bounding = m_updateMode == BoundingRectViewportUpdate
        || (m_updateMode == SmartViewportUpdate && int(rects.size()) >= kSmartUpdateThreshold);
    // In window coordinates, like the pixels it is intersected with below.
    const KmRect area = coveringRect(m_geometry);
    const KmTransform toWindow = sceneToWindow();
    const bool identity = toWindow.isIdentity();
    for (const KmRectF& rect : rects) {
        // Only what the view shows is repainted: an item reaching far past it (a long list
        // scrolled inside an area) must not make a paint walk over all of itself.
        const KmRect pixels = coveringRect(identity ? rect : toWindow.map(rect)).intersected(area);
        if (!pixels.isNull())
            m_scratchRects.push_back(pixels);
    }
    // Nothing of the view was touched: the window is left alone (an empty rectangle would
    // mean the whole window to it).
    if (m_scratchRects.empty() || !m_window)
        return;
    // One visible change is enough to repaint the whole window, but changes wholly outside the
    // view still cost nothing, as the test above has returned by then.
    if (full) {
        m_window->invalidate(KmRect());
        return;
    }
    if (!bounding)
        return;
    // Starts from what is already waiting, so requests keep growing one bounding rectangle until a
    // paint clears it.
    KmRect united = m_pendingUpdate;
    for (const KmRect& rect : m_scratchRects)
        united = united.united(rect);
    // Stored before the window is told: a paint running inside the call finds the area in
    // drawViewPort and clears it, and storing it afterwards would bring a painted area back.
    m_pendingUpdate = united;
    // The window may paint, and paint handlers may delete the view: nothing of it after.
    m_window->invalidate(united);
}

// Returns true when the view has dealt with the change itself, false when the caller has to have
// the target repainted. The offset is in scene units and says how far the picture moved.
bool KmGraphicsView::scrollViewport(const KmRectF& target, const KmPointF& offset)
{
    if (m_updateMode == NoViewportUpdate)
        return true; // the view repaints nothing of what changes
    if (!m_window)
        return false;
    if (m_updateMode == FullViewportUpdate) {
        // This mode repaints everything on any change, so moving pixels first would gain nothing.
        m_window->invalidate(KmRect());
        return true;
    }
    const KmTransform toWindow = sceneToWindow();
    // Beyond translation and scaling, m11 and m22 alone no longer give the shift in the window.
    if (toWindow.type() > KmTransform::TypeScale)
        return false;
    constexpr double kWhole = 1e-6;
    const double dx = offset.x() * toWindow.m11();
    const double dy = offset.y() * toWindow.m22();
    // Pixels move by whole steps only: an offset of 0.5 at scale 2 is one pixel and can be moved,
    // at scale 1 it is half a pixel and cannot. The tolerance absorbs rounding errors in the
    // product, and the limit of a million keeps the conversion to int in range.
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx - std::round(dx)) > kWhole
        || std::fabs(dy - std::round(dy)) > kWhole || std::fabs(dx) > 1e6 || std::fabs(dy) > 1e6)
        return false;
    const KmPoint shift(int(std::round(dx)), int(std::round(dy)));
    const KmRectF onWindow = toWindow.map(target).normalized();
    // The area bounds the move twice: a pixel must lie in the view, and so must the pixel it is
    // taken from. With columns 0 to 99 and a shift of 30 to the right, only columns 30 to 99 can
    // be filled by moving.
    const KmRect area = coveringRect(m_geometry);
    // Only the pixels the target covers wholly show nothing but the moved picture; the ones
    // at its edges also show what lies beside it.
    const KmRect inner = KmRect::fromEdges(clampToInt(std::ceil(onWindow.left() - kWhole)),
                                           clampToInt(std::ceil(onWindow.top() - kWhole)),
                                           clampToInt(std::floor(onWindow.right() + kWhole)) - 1,
                                           clampToInt(std::floor(onWindow.bottom() + kWhole)) - 1)
                             .intersected(area)
                             .intersected(area.translated(shift.x(), shift.y()));
    if (inner.isEmpty() || !m_window->movePixels(inner, shift))
        return false;
    // What the view asked for and is still waiting at the source moved with the pixels.
    if (!m_pendingUpdate.isEmpty()) {
        // Moved pixels that were out of date are out of date at their new place too. The old place
        // stays in the pending area as well, since only part of it may have been overwritten.
        const KmRect stale = m_pendingUpdate.intersected(inner.translated(-shift.x(), -shift.y()));
        if (!stale.isEmpty())
            m_pendingUpdate = m_pendingUpdate.united(stale.translated(shift.x(), shift.y()));
    }
    const KmRect covering = coveringRect(onWindow).intersected(area);
    // The frame between the covered pixels and the moved ones, as full-width strips above and
    // below and the remaining pieces left and right, so none overlap. A target from 10.4 to 20.8
    // across covers columns 10 to 20 but moves only 11 to 19, which leaves columns 10 and 20 to
    // repaint.
    const KmRect edges[4] = {
        KmRect::fromEdges(covering.left(), covering.top(), covering.right(), inner.top() - 1),
        KmRect::fromEdges(covering.left(), inner.bottom() + 1, covering.right(), covering.bottom()),
        KmRect::fromEdges(covering.left(), inner.top(), inner.left() - 1, inner.bottom()),
        KmRect::fromEdges(inner.right() + 1, inner.top(), covering.right(), inner.bottom()),
    };
    for (const KmRect& edge : edges) {
        if (edge.isEmpty())
            continue;
        m_pendingUpdate = m_pendingUpdate.isEmpty() ? edge : m_pendingUpdate.united(edge);
        m_window->invalidate(edge);
    }
    return true;
}

// Paints one frame of the window rectangle given, or the whole geometry for a null one. The
// painter's state is saved first and restored on each path out after that, including those where
// the view is gone.
void KmGraphicsView::drawViewPort(KmPainter* painter, const KmRectF& rect)
{
    if (!m_scene || !painter)
        return;
    KmRectF exposedWindow = rect.isNull() ? m_geometry : rect;
    KmRect pixels = coveringRect(exposedWindow);
    // A partial paint lying inside a larger pending area is widened to all of that area, so what
    // was gathered is painted in one frame. A paint of the whole geometry needs no widening.
    if (!m_pendingUpdate.isEmpty() && exposedWindow != m_geometry && m_pendingUpdate != pixels
        && m_pendingUpdate.contains(pixels)) {
        KmDebugMessage() << KmString("KmGraphicsView::drawViewPort hi jack upateRect: ") + rectText(pixels)
                + KmString(" to ") + rectText(m_pendingUpdate) + KmString("\n");
        pixels = m_pendingUpdate;
        exposedWindow = KmRectF(pixels);
    }
    // Cleared before any item paints, so an area added during the frame starts a new pending
    // rectangle and is not wiped at the end.
    m_pendingUpdate = KmRect();

    // Every frame starts from the device's own coordinates and a clip of exactly what it
    // repaints, whatever the previous frame or an earlier user of the device left behind.
    painter->save();
    painter->resetTransform();
    const KmRect clip = exposedWindow == m_geometry ? coveringRect(m_geometry) : pixels;
    painter->setClipRect(KmRectF(clip), KmPainter::ReplaceClip);

    // Mapped after the widening above, so the items are selected for the area that is really
    // painted.
    const KmRectF exposedScene = mapViewportToScene(mapWindowToViewport(exposedWindow));
    const KmTransform world = sceneToWindow();
    KmGraphicsScene* scene = m_scene;

    // The static layer: copied in, then everything above it painted.
    KmDibSurface* target = m_cachesStaticLayer ? dynamic_cast<KmDibSurface*>(painter->device()) : nullptr;
    if (target && target->bits()) {
        // The layer is composed for the whole view, not just the exposed part, so later frames
        // with other clips can copy from it.
        const KmRectF wholeScene = mapViewportToScene(mapWindowToViewport(m_geometry));
        std::vector<KmGraphicsItem*, KmPoolAllocator<KmGraphicsItem*>> cached;
        scene->staticLayerItems(wholeScene, &cached);
        if (!cached.empty()) {
            if (!staticLayerFits(target->width(), target->height(), world, cached)) {
                // Stays false while the items paint, so a composition that is broken off is not
                // taken for a finished layer.
                m_staticValid = false;
                // Read before: an item that changes while it paints has the layer composed again.
                const std::uint32_t revision = scene->staticRevision();
                m_staticLayer.resize(target->width(), target->height());
                m_staticLayer.begin();
                KmWeakPtr<KmRttiObject> self(static_cast<KmRttiObject*>(this));
                {
                    KmPainter layer(&m_staticLayer);
                    layer.clearRect(KmRect());
                    if (m_backgroundColor.alpha() != 0)
                        layer.fillRect(m_geometry, m_backgroundColor);
                    layer.setTransform(world);
                    scene->drawItems(&layer, world, wholeScene, &cached, KmPaintWalk::PaintStaticOnly);
                }
                // The view is tested first, because m_scene may be read only while the view still
                // exists. The painter belongs to the caller and can be restored either way.
                if (!self || m_scene != scene) {
                    painter->restore();
                    return; // an item deleted this view or its scene while it painted
                }
                m_staticLayer.end();
                m_staticItems = cached;
                m_staticRevision = revision;
                m_staticScale = deviceScale();
                m_staticTransform = world;
                m_staticBackground = m_backgroundColor;
                // The layer counts only if it really has the target's size after the resize;
                // otherwise the frame falls through to painting everything directly.
                m_staticValid = m_staticLayer.width() == target->width() && m_staticLayer.height() == target->height();
                ++m_staticCompositions;
            }
            // The copy replaces the background fill too, as the layer was composed over the
            // background colour. If it fails, the ordinary path below paints background and all
            // items.
            if (m_staticValid && target->copyFrom(m_staticLayer, clip)) {
                painter->setTransform(world);
                scene->drawItems(painter, world, exposedScene, &m_staticItems, KmPaintWalk::SkipStatic);
                painter->restore();
                return;
            }
        }
    }

    if (m_backgroundColor.alpha() != 0)
        painter->fillRect(exposedWindow, m_backgroundColor);
    painter->setTransform(world);
    // Items may delete this view while they paint: only locals are used from here on.
    scene->drawItems(painter, world, exposedScene);
    painter->restore();
}

double KmGraphicsView::deviceScale() const
{
    // Without a window the scale is 1. The value is stored with the static layer, so moving to a
    // window of another scale has the layer composed again.
    return m_window ? m_window->scale() : 1.0;
}

void KmGraphicsView::setCachesStaticLayer(bool on)
{
    if (m_cachesStaticLayer == on)
        return;
    m_cachesStaticLayer = on;
    // Off, the layer's memory goes; on again, it is composed at the next paint.
    m_staticValid = false;
    m_staticItems.clear();
    m_staticLayer.resize(0, 0);
}

// Tells whether the stored layer can be copied as it is: same size, device scale, items,
// background and transform, and no change counted by the scene since it was composed. The caller
// must have a scene, and asks it for the static items first, since that call sets which items the
// revision follows.
bool KmGraphicsView::staticLayerFits(int width, int height, const KmTransform& world,
                                     const std::vector<KmGraphicsItem*, KmPoolAllocator<KmGraphicsItem*>>& cached) const
{
    if (!m_staticValid || m_staticLayer.width() != width || m_staticLayer.height() != height)
        return false;
    if (m_staticScale != deviceScale() || m_staticItems != cached || m_staticRevision != m_scene->staticRevision())
        return false;
    if (m_staticBackground != m_backgroundColor)
        return false;
    const KmTransform& t = m_staticTransform;
    // Compared exactly, without a tolerance: even a small scroll changes dx or dy and places the
    // static items differently, so the layer has to be composed anew.
    return t.m11() == world.m11() && t.m12() == world.m12() && t.m21() == world.m21() && t.m22() == world.m22()
        && t.dx() == world.dx() && t.dy() == world.dy();
}
