#pragma once

#include "gui/app/KmGdiplus.h"
#include "gui/core/KmPoolAllocated.h"

// The quality settings every drawing context of the library gets. Skins are drawn at their
// natural size almost everywhere, so the cheapest interpolation and compositing look the same
// as the expensive ones; text is anti-aliased and grid-fitted so that small CJK glyphs stay
// sharp. One process-wide instance, created on first use.
class KmRenderSettings : public KmPoolAllocated {
public:
    static const KmRenderSettings& instance();

    Gdiplus::TextRenderingHint textRenderingHint() const { return m_textRenderingHint; }
    Gdiplus::InterpolationMode interpolationMode() const { return m_interpolationMode; }
    Gdiplus::CompositingQuality compositingQuality() const { return m_compositingQuality; }

    // Applies the three settings to a drawing context; null is ignored.
    void apply(Gdiplus::Graphics* graphics) const;

private:
    KmRenderSettings() = default;

    Gdiplus::TextRenderingHint m_textRenderingHint = Gdiplus::TextRenderingHintAntiAliasGridFit;
    Gdiplus::InterpolationMode m_interpolationMode = Gdiplus::InterpolationModeLowQuality;
    Gdiplus::CompositingQuality m_compositingQuality = Gdiplus::CompositingQualityHighSpeed;
};
