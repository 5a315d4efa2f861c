#include "gui/app/KmRegion.h"

#include "gui/core/KmScopedHandle.h"

namespace {

std::unique_ptr<Gdiplus::Region> cloneRegion(const Gdiplus::Region* region)
{
    if (!region)
        return nullptr;
    std::unique_ptr<Gdiplus::Region> copy(region->Clone());
    if (!copy || copy->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return copy;
}

} // namespace

KmRegion::KmRegion() = default;
KmRegion::~KmRegion() = default;
KmRegion::KmRegion(KmRegion&& other) noexcept = default;
KmRegion& KmRegion::operator=(KmRegion&& other) noexcept = default;

KmRegion::KmRegion(std::unique_ptr<Gdiplus::Region> region)
    : m_region(std::move(region))
{
}

KmRegion::KmRegion(const KmRegion& other)
    : m_region(cloneRegion(other.m_region.get()))
{
}

KmRegion& KmRegion::operator=(const KmRegion& other)
{
    if (this != &other)
        m_region = cloneRegion(other.m_region.get());
    return *this;
}

KmRegion KmRegion::fromRoundedRect(const KmRect& rect, int cornerWidth, int cornerHeight)
{
    // A rounded region leaves out its right and bottom edges, one column and row more than a
    // plain rectangle region with the same coordinates, so an inclusive right and bottom are
    // passed on plus two.
    KmScopedRegion rounded(CreateRoundRectRgn(rect.left(), rect.top(), rect.right() + 2, rect.bottom() + 2,
                                              cornerWidth, cornerHeight));
    if (!rounded)
        return KmRegion();
    // GDI+ copies the region's data, so the GDI handle can go right away.
    std::unique_ptr<Gdiplus::Region> region(new Gdiplus::Region(rounded.get()));
    if (!region || region->GetLastStatus() != Gdiplus::Ok)
        return KmRegion();
    return KmRegion(std::move(region));
}

KmRegion KmRegion::scaled(double factor) const
{
    if (!(factor > 0))
        return KmRegion();
    std::unique_ptr<Gdiplus::Region> copy = cloneRegion(m_region.get());
    if (!copy)
        return KmRegion();
    const Gdiplus::Matrix matrix(Gdiplus::REAL(factor), 0, 0, Gdiplus::REAL(factor), 0, 0);
    if (copy->Transform(&matrix) != Gdiplus::Ok)
        return KmRegion();
    return KmRegion(std::move(copy));
}

KmRegion KmRegion::fromRect(const KmRectF& rect)
{
    const Gdiplus::RectF area(Gdiplus::REAL(rect.x()), Gdiplus::REAL(rect.y()), Gdiplus::REAL(rect.width()),
                              Gdiplus::REAL(rect.height()));
    std::unique_ptr<Gdiplus::Region> region(new Gdiplus::Region(area));
    if (!region || region->GetLastStatus() != Gdiplus::Ok)
        return KmRegion();
    return KmRegion(std::move(region));
}

KmRegion KmRegion::translated(double dx, double dy) const
{
    std::unique_ptr<Gdiplus::Region> copy = cloneRegion(m_region.get());
    if (!copy || copy->Translate(Gdiplus::REAL(dx), Gdiplus::REAL(dy)) != Gdiplus::Ok)
        return KmRegion();
    return KmRegion(std::move(copy));
}

KmRegion KmRegion::excluded(const KmRegion& other) const
{
    std::unique_ptr<Gdiplus::Region> copy = cloneRegion(m_region.get());
    if (!copy)
        return KmRegion();
    if (other.m_region && copy->Exclude(other.m_region.get()) != Gdiplus::Ok)
        return KmRegion();
    return KmRegion(std::move(copy));
}

bool KmRegion::contains(const KmRectF& rect) const
{
    if (!m_region || rect.isEmpty())
        return false;
    const KmRegion outside = fromRect(rect).excluded(*this);
    if (outside.isNull())
        return false;
    // The region is counted in scans of whole units; magnified, a sliver of the rectangle
    // outside the region a fraction of a pixel wide still makes a scan of its own.
    Gdiplus::Matrix magnify(16, 0, 0, 16, 0, 0);
    const UINT scans = outside.m_region->GetRegionScansCount(&magnify);
    return outside.m_region->GetLastStatus() == Gdiplus::Ok && scans == 0;
}
