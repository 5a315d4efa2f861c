#pragma once

#include "gui/app/KmGdiplus.h"

#include <memory>
#include <vector>

// An off-screen surface a KmPainter draws on. The drawing context exists between `begin` and
// `end`; a subclass may keep it longer (KmDibSurface keeps it across frames), and then drawing
// outside `begin`/`end` lands too. Without a context every painter operation does nothing, so
// drawing is never silently lost while `graphics()` is non-null.
//
// Every `begin` starts a frame from a clean drawing state: identity transform, no clip and an
// empty saved-state stack, whatever the previous frame left behind.
//
// The saved-state stack belongs to the device, so that nested painters on the same device
// share one stack, as the drawing context they push onto is shared too.
class KmPaintDevice {
public:
    virtual ~KmPaintDevice();

    KmPaintDevice(const KmPaintDevice&) = delete;
    KmPaintDevice& operator=(const KmPaintDevice&) = delete;

    virtual void resize(int width, int height) = 0;
    virtual void begin() = 0;
    virtual void end() = 0;

    int width() const { return m_width; }
    int height() const { return m_height; }

    // The drawing context, or null when there is none to draw on (see the subclass for when
    // it exists).
    Gdiplus::Graphics* graphics() const { return m_graphics.get(); }
    std::vector<Gdiplus::GraphicsState>& savedStates() { return m_savedStates; }

protected:
    KmPaintDevice() = default;

    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<Gdiplus::Graphics> m_graphics;
    std::vector<Gdiplus::GraphicsState> m_savedStates;
};
