#pragma once

#include "gui/app/KmGdiplus.h"

#include <memory>
#include <vector>

// An off-screen surface a KmPainter draws on. The drawing context exists between `begin` and
// `end` (a subclass may keep it longer); without one every painter operation does nothing.
// The saved-state stack belongs to the device, so that nested painters on the same device
// share one stack, as the drawing context they push onto is shared too.
class KmPaintDevice
{
public:
    virtual ~KmPaintDevice();

    KmPaintDevice(const KmPaintDevice &) = delete;
    KmPaintDevice &operator=(const KmPaintDevice &) = delete;

    virtual void resize(int width, int height) = 0;
    virtual void begin() = 0;
    virtual void end() = 0;

    int width() const { return m_width; }
    int height() const { return m_height; }

    // The drawing context, or null outside `begin`/`end` or when the surface could not be made.
    Gdiplus::Graphics *graphics() const { return m_graphics.get(); }
    std::vector<Gdiplus::GraphicsState> &savedStates() { return m_savedStates; }

protected:
    KmPaintDevice() = default;

    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<Gdiplus::Graphics> m_graphics;
    std::vector<Gdiplus::GraphicsState> m_savedStates;
};
