#pragma once

#include "gui/app/KmPaintDevice.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmScopedHandle.h"

#include <cstdint>
#include <optional>

// A paint device over a 32-bit bottom-up DIB section in a memory device context compatible
// with the screen: the back buffer a layered window hands to UpdateLayeredWindow.
//
// The section stays selected into the device context from the resize that made it until the
// next resize or the surface's destruction, so the device context can be presented at any
// time. The drawing context is made by the first `begin` after a resize and kept across
// frames until the next resize: drawing between `end` and the next `begin` (the host window
// clears its dirty rectangle there) lands in the section like drawing inside a frame, and a
// frame that repaints only part of the window keeps the rest of the previous one.
//
// Every `begin` starts from the same drawing state: identity transform, no clip, blending
// (not copying) and an empty saved-state stack, whatever the previous frame left behind.
class KmDibSurface : public KmPaintDevice {
public:
    // No DIB section yet; `resize` makes one.
    KmDibSurface();
    ~KmDibSurface() override;

    // Nothing happens when the size is unchanged. Otherwise the DIB section is replaced by a
    // transparent one and the drawing context dropped, so that the next `begin` makes a fresh
    // one. A width or height of 0 or less leaves no section. When the new section cannot be
    // made, nothing changes (old section, context and size stay), so that asking for the
    // same size again tries again.
    void resize(int width, int height) override;
    // Makes the drawing context if there is none (cleared to transparent) and puts it back to
    // the state every frame starts from. Without a DIB section nothing is drawn.
    void begin() override;
    // Flushes GDI+'s batched drawing into the section. The context stays.
    void end() override;

    // Copies the pixels of `rect` (device pixels, inclusive right and bottom; cut to both
    // surfaces) from `source` as they are, alpha included: what drawing the same onto a
    // transparent part of this surface would have left. False when the sizes differ or
    // either surface has no section.
    bool copyFrom(const KmDibSurface& source, const KmRect& rect);

    // Moves the pixels that lie at `target` less `offset` to `target` (device pixels,
    // inclusive right and bottom), as they are, alpha included; what `target` leaves
    // uncovered keeps its pixels. False (nothing moved) without a section or when either
    // rectangle reaches outside the surface.
    bool movePixels(const KmRect& target, const KmPoint& offset);

    HDC dc() const { return m_dc.get(); }
    HBITMAP dib() const { return m_dib.get(); }
    // The pixels, bottom row first, 4 bytes each in the order blue, green, red, alpha.
    uint32_t* bits() const { return m_bits; }

private:
    KmScopedMemoryDc m_dc;
    KmScopedBitmap m_dib;
    // Holds the section selected into m_dc while there is one; emptying it selects the
    // device context's original bitmap back, which must happen before the section is deleted.
    std::optional<KmSelectGuard> m_selection;
    uint32_t* m_bits = nullptr;
};
