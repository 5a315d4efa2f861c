#pragma once

#include "gui/app/KmPaintDevice.h"
#include "gui/core/KmScopedHandle.h"

#include <cstdint>

// A paint device over a 32-bit bottom-up DIB section in a memory device context compatible
// with the screen: the back buffer a layered window hands to UpdateLayeredWindow. The drawing
// context is made on the device context and kept across frames until the next resize, so a
// frame that repaints only part of the window keeps the rest of the previous one.
class KmDibSurface : public KmPaintDevice
{
public:
    // No DIB section yet; `resize` makes one.
    KmDibSurface();
    ~KmDibSurface() override;

    // Nothing happens when the size is unchanged. Otherwise the DIB section is replaced and the
    // drawing context dropped, so that the next `begin` makes a fresh, transparent one.
    void resize(int width, int height) override;
    // Selects the DIB section into the device context and makes the drawing context if there
    // is none. Without a DIB section (no resize yet, or it failed) nothing is drawn.
    void begin() override;
    void end() override;

    HDC dc() const { return m_dc.get(); }
    HBITMAP dib() const { return m_dib.get(); }
    // The pixels, bottom row first, 4 bytes each in the order blue, green, red, alpha.
    uint32_t *bits() const { return m_bits; }

private:
    void unselect();

    KmScopedMemoryDc m_dc;
    KmScopedBitmap m_dib;
    uint32_t *m_bits = nullptr;
    HGDIOBJ m_previous = nullptr;
};
