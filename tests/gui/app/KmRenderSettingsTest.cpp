/*
 * Checks that KmRenderSettings is one shared object with fixed GDI+ quality settings, and that the
 * drawing contexts of an image surface and a DIB surface both carry them.
 */
#include "gui/app/KmRenderSettings.h"

#include "tests/support/PaintTestSupport.h"
#include "gui/app/KmDibSurface.h"
#include "gui/app/KmImageSurface.h"

#include <gtest/gtest.h>

namespace {

void expectLibrarySettings(Gdiplus::Graphics *graphics)
{
    // A failed ASSERT returns from this helper only: it keeps the calls below off a null pointer,
    // while the calling test goes on.
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->GetTextRenderingHint(), Gdiplus::TextRenderingHintAntiAliasGridFit);
    // GDI+ stores the low-quality mode as the bilinear mode it stands for.
    const Gdiplus::InterpolationMode mode = graphics->GetInterpolationMode();
    EXPECT_TRUE(mode == Gdiplus::InterpolationModeLowQuality || mode == Gdiplus::InterpolationModeBilinear) << mode;
    EXPECT_EQ(graphics->GetCompositingQuality(), Gdiplus::CompositingQualityHighSpeed);
}

} // namespace

TEST(KmRenderSettingsTest, OneInstanceWithTheLibrarySettings)
{
    const KmRenderSettings &settings = KmRenderSettings::instance();
    EXPECT_EQ(&settings, &KmRenderSettings::instance());
    // In GDI+'s enums these values are AntiAliasGridFit (3), LowQuality (1) and HighSpeed (1).
    EXPECT_EQ(int(settings.textRenderingHint()), 3);
    EXPECT_EQ(int(settings.interpolationMode()), 1);
    EXPECT_EQ(int(settings.compositingQuality()), 1);
}

TEST(KmRenderSettingsTest, EveryDrawingContextGetsThem)
{
    ensureGdiplusForTests();
    KmImageSurface image(4, 4);
    expectLibrarySettings(image.graphics());

    KmDibSurface dib;
    dib.resize(4, 4);
    dib.begin();
    expectLibrarySettings(dib.graphics());
    dib.end();
}
