#pragma once

#include "gui/app/KmGdiplus.h"
#include "gui/core/KmRect.h"

#include <memory>

// An owned GDI+ region for clipping, for example the rounded shape of a window's content.
// A region whose creation failed holds nothing (`isNull`); clipping with it changes nothing.
// Copying clones the region.
class KmRegion {
public:
    KmRegion();
    ~KmRegion();
    KmRegion(const KmRegion& other);
    KmRegion& operator=(const KmRegion& other);
    KmRegion(KmRegion&& other) noexcept;
    KmRegion& operator=(KmRegion&& other) noexcept;

    // The rounded rectangle Windows makes for `rect` (inclusive right and bottom) with corner
    // ellipses of the given width and height.
    static KmRegion fromRoundedRect(const KmRect& rect, int cornerWidth, int cornerHeight);

    // This region with every coordinate multiplied by `factor` (a null region for a factor
    // that is not positive). A region made in device pixels and scaled by 1 / scale clips
    // exactly those device pixels under a world transform that scales by `scale`.
    KmRegion scaled(double factor) const;

    bool isNull() const { return !m_region; }
    KmRegion clone() const { return *this; }
    Gdiplus::Region* region() const { return m_region.get(); }

private:
    explicit KmRegion(std::unique_ptr<Gdiplus::Region> region);

    std::unique_ptr<Gdiplus::Region> m_region;
};
