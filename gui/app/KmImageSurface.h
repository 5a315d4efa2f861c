#pragma once

#include "gui/app/KmPaintDevice.h"

// A paint device over a GDI+ bitmap of 32-bit ARGB pixels, not premultiplied. Item layers are
// painted into one and then drawn onto the window's buffer with `opacity` applied to every
// pixel's alpha (KmPainter::drawSurface).
class KmImageSurface : public KmPaintDevice {
public:
    // Creates the bitmap, begins drawing and clears it to transparent. A width or height of 0
    // or less gives a surface without a bitmap, on which nothing is drawn.
    KmImageSurface(int width, int height);
    ~KmImageSurface() override;

    // Replaces the bitmap by a transparent one of the new size; a surface that was begun is
    // begun again on the new bitmap. When the new bitmap cannot be made, nothing changes (old
    // bitmap, context and size stay). A width or height of 0 or less leaves no bitmap.
    void resize(int width, int height) override;
    // Makes a new drawing context on the bitmap (dropping one still there), so every frame
    // starts with identity transform, no clip and an empty saved-state stack.
    void begin() override;
    // Drops the drawing context: until the next `begin`, `graphics()` is null and painting
    // does nothing. The bitmap keeps what was drawn.
    void end() override;

    Gdiplus::Bitmap* bitmap() const { return m_bitmap.get(); }

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }

    // Two marks for the owner that keeps layers: whether this surface may be handed out again
    // (set at construction) and whether a drawing pass currently holds it (clear at
    // construction). The surface itself never reads them.
    bool isReusable() const { return m_reusable; }
    void setReusable(bool reusable) { m_reusable = reusable; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }

private:
    // A bitmap of that size, or null when the size is empty or GDI+ cannot make one.
    static std::unique_ptr<Gdiplus::Bitmap> createBitmap(int width, int height);

    std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
    double m_opacity = 1.0;
    bool m_reusable = true;
    bool m_locked = false;
};
