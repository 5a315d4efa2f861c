#pragma once

// What the scene graph's tests share: items that paint a colour and log their paints, a
// window that records what the view asks of it and paints into a real back buffer as the
// host window does, and a router that records the events the scene sends.

#include <functional>
#include <ostream>
#include <vector>

#include "gui/app/KmColor.h"
#include "gui/app/KmDibSurface.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmRectF.h"
#include "gui/core/KmString.h"
#include "gui/scene/KmEventRouter.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmViewWindow.h"
#include "tests/support/KmTestPrinters.h"

class KmGraphicsScene;
class KmGraphicsView;
class KmPainter;
class KmSceneEvent;

namespace scenetest {

// An item that fills its rectangle with one colour (unless transparent) and appends itself to
// the paint log, if one is set. `onPaint` runs after the fill, for tests that do things from
// inside paint.
class ColorItem : public KmGraphicsItem {
public:
    explicit ColorItem(KmGraphicsItem* parent = nullptr, KmGraphicsScene* scene = nullptr,
                       KmColor color = KmColor(0, 0, 0, 0));
    ~ColorItem() override;

    void setColor(const KmColor& color) { m_color = color; }
    void paint(KmPainter* painter, const KmItemPaintOption* option) override;

    std::function<void(ColorItem*, KmPainter*)> onPaint;
    // Every ColorItem::paint appends the item here while it is set.
    static std::vector<KmGraphicsItem*>* paintLog;
    // The option of the last paint (null when painted directly).
    static bool lastPaintHadOption;

private:
    KmColor m_color;
};

// A window as the view sees it, without a native window: it records attachments and
// invalidations, clears the invalidated part of its back buffer like the host does, and
// paints the view into the buffer on demand the way the host's WM_PAINT does.
class RecordingWindow : public KmViewWindow {
public:
    RecordingWindow(int width, int height);
    ~RecordingWindow() override;

    void attachView(KmGraphicsView* view) override;
    void detachView(KmGraphicsView* view) override;
    void show(int showCommand, const KmRect& rect) override;
    KmSize clientSize() const override { return KmSize(m_width, m_height); }
    void invalidate(const KmRect& rect) override;
    bool mapToScreen(KmPoint* point) const override;
    bool mapFromScreen(KmPoint* point) const override;

    // One frame: begins the buffer, paints the attached view into `updateRect` (window
    // pixels; empty = everything) through a painter, ends the buffer.
    void paint(const KmRectF& updateRect = KmRectF());
    // Paints the pending invalidation, as WM_PAINT would; false when nothing is pending.
    bool paintPending();

    // The pixel at (x, y) from the top as ARGB.
    KmColor pixel(int x, int y) const;
    KmDibSurface& buffer() { return m_buffer; }

    KmGraphicsView* view() const { return m_view; }
    const std::vector<KmRect>& invalidations() const { return m_invalidations; }
    void clearInvalidations() { m_invalidations.clear(); }
    int attachCount() const { return m_attachCount; }
    int detachCount() const { return m_detachCount; }
    int showCount() const { return m_showCount; }
    // Set in the destructor of each window, for ownership tests.
    static int destroyedCount;

private:
    int m_width;
    int m_height;
    KmDibSurface m_buffer;
    KmGraphicsView* m_view = nullptr;
    std::vector<KmRect> m_invalidations;
    KmRect m_pending;
    int m_attachCount = 0;
    int m_detachCount = 0;
    int m_showCount = 0;
};

// The events the scene and the views send, in order. Installed as the router for its
// lifetime; it offers each event to the scene's handler and then to the target's handler,
// without the event layer's bubbling.
class RecordingRouter : public KmEventRouter {
public:
    struct Record {
        const KmMetaClass* eventClass;
        KmGraphicsItem* target;
        int reason; // focus events only, else -1
    };

    RecordingRouter();
    ~RecordingRouter();

    void dispatch(KmGraphicsView* view, KmSceneEvent* event) override;
    void sendToScene(KmGraphicsScene* scene, KmSceneEvent* event) override;

    const std::vector<Record>& records() const { return m_records; }
    void clear() { m_records.clear(); }
    // Runs for every event after it is recorded (may do anything).
    std::function<void(KmSceneEvent*)> onEvent;

private:
    static KmEventRouter* current();
    static RecordingRouter* s_instance;
    Provider m_previous;
    std::vector<Record> m_records;
};

// ARGB comparison helpers for pixel tests.
bool sameColor(const KmColor& a, const KmColor& b, int tolerance = 0);
std::wstring toWide(const KmString& text);

} // namespace scenetest
