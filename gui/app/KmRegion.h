#pragma once

#include "gui/core/KmRectF.h"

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

    // The rectangle `rect` (fractional coordinates, as items lay out).
    static KmRegion fromRect(const KmRectF& rect);
    // This region moved by (dx, dy); a null region when the copy fails.
    KmRegion translated(double dx, double dy) const;
    // This region less `other` (this region unchanged when `other` is null); a null region
    // when this one is null or the operation fails.
    KmRegion excluded(const KmRegion& other) const;

    // Whether every point of `rect` lies in the region; false for a null region.
    bool contains(const KmRectF& rect) const;

    bool isNull() const { return !m_region; }
    KmRegion clone() const { return *this; }
    Gdiplus::Region* region() const { return m_region.get(); }

private:
    explicit KmRegion(std::unique_ptr<Gdiplus::Region> region);

    std::unique_ptr<Gdiplus::Region> m_region;
};
