#pragma once

#include <cstdint>

#include "gui/core/KmRectF.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmSceneEvent.h"

class KmPainter;

// The window must paint `updateRect` (window pixels; empty for everything) with `painter`,
// which draws on the window's back buffer. The view's handler paints the scene and accepts.
class KmPaintEvent : public KmSceneEvent {
    KM_OBJECT(KmPaintEvent)

public:
    KmPaintEvent() = default;
    KmPaintEvent(KmRttiObject* window, const KmRectF& updateRect, KmPainter* painter);
    ~KmPaintEvent() override;

    // The host window (a KmWindow of the window layer), weakly.
    KmRttiObject* window() const { return m_window.object(); }
    void setWindow(KmRttiObject* window) { m_window.reset(window); }
    const KmRectF& updateRect() const { return m_updateRect; }
    void setUpdateRect(const KmRectF& rect) { m_updateRect = rect; }
    // Lives as long as the host's paint step; not owned.
    KmPainter* painter() const { return m_painter; }
    void setPainter(KmPainter* painter) { m_painter = painter; }

private:
    KmWeakPtr<KmRttiObject> m_window;
    KmRectF m_updateRect;
    KmPainter* m_painter = nullptr;
    std::uint32_t m_reserved = 0;
};

// WM_ERASEBKGND: the window never erases (the scene paints every pixel), so nothing needs
// to handle it.
class KmEraseBkgndEvent : public KmSceneEvent {
    KM_OBJECT(KmEraseBkgndEvent)

public:
    explicit KmEraseBkgndEvent(KmRttiObject* window = nullptr) { m_window.reset(window); }
    ~KmEraseBkgndEvent() override;

    KmRttiObject* window() const { return m_window.object(); }
    void setWindow(KmRttiObject* window) { m_window.reset(window); }

private:
    KmWeakPtr<KmRttiObject> m_window;
    std::uint32_t m_reserved[8] = {};
};
