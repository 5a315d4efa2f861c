// What every paint device promises its painters, checked on both kinds of surface: each frame
// starts from a clean drawing state, and a resize that cannot make its pixels changes nothing.
#include "gui/app/KmPaintDevice.h"

#include "tests/support/PaintTestSupport.h"
#include "gui/app/KmDibSurface.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmTransform.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const KmColor kRed(255, 0, 0, 255);
const KmColor kBlue(0, 0, 255, 255);

template <typename Surface>
std::unique_ptr<Surface> makeSurface(int width, int height);

template <>
std::unique_ptr<KmDibSurface> makeSurface<KmDibSurface>(int width, int height)
{
    std::unique_ptr<KmDibSurface> surface(new KmDibSurface);
    surface->resize(width, height);
    return surface;
}

template <>
std::unique_ptr<KmImageSurface> makeSurface<KmImageSurface>(int width, int height)
{
    return std::unique_ptr<KmImageSurface>(new KmImageSurface(width, height));
}

template <typename Surface>
class KmPaintDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureGdiplusForTests(); }

    static int countPixels(const Surface &surface, const KmColor &color)
    {
        int count = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (pixelAt(surface, x, y) == color)
                    ++count;
        return count;
    }
};

using Surfaces = ::testing::Types<KmDibSurface, KmImageSurface>;
TYPED_TEST_SUITE(KmPaintDeviceTest, Surfaces);

TYPED_TEST(KmPaintDeviceTest, EveryBeginStartsWithIdentityTransformNoClipAndNoSavedStates)
{
    std::unique_ptr<TypeParam> surface = makeSurface<TypeParam>(20, 20);
    surface->begin();
    {
        // A frame that leaves everything behind: saves it never restores, an item transform
        // and a clip.
        KmPainter painter(surface.get());
        painter.save();
        painter.setTransform(KmTransform::fromTranslate(5, 5));
        painter.setClipRect(KmRectF(0, 0, 10, 10));
        painter.save();
        painter.setClipRect(KmRectF(0, 0, 2, 2), KmPainter::IntersectClip);
    }
    surface->end();

    surface->begin();
    ASSERT_NE(surface->graphics(), nullptr);
    EXPECT_TRUE(surface->savedStates().empty());
    KmPainter painter(surface.get());
    painter.fillRect(KmRectF(0, 0, 20, 20), kRed);
    // A restore now has nothing of the last frame to return to.
    painter.restore();
    painter.fillRect(KmRectF(0, 0, 1, 1), kBlue);
    surface->end();
    EXPECT_EQ(this->countPixels(*surface, kRed), 20 * 20 - 1) << "the whole surface is painted";
    EXPECT_EQ(pixelAt(*surface, 0, 0), kBlue);
}

TYPED_TEST(KmPaintDeviceTest, AResizeThatCannotMakeItsPixelsChangesNothing)
{
    std::unique_ptr<TypeParam> surface = makeSurface<TypeParam>(20, 10);
    surface->begin();
    KmPainter(surface.get()).fillRect(KmRectF(0, 0, 20, 10), kRed);
    surface->end();

    // Forty gigabytes: no system hands out such a buffer.
    surface->resize(100000, 100000);
    EXPECT_EQ(surface->width(), 20);
    EXPECT_EQ(surface->height(), 10);
    EXPECT_EQ(pixelAt(*surface, 19, 9), kRed) << "the last frame is still there";
    surface->begin();
    ASSERT_NE(surface->graphics(), nullptr);
    KmPainter(surface.get()).fillRect(KmRectF(0, 0, 1, 1), kBlue);
    surface->end();
    EXPECT_EQ(pixelAt(*surface, 0, 0), kBlue);

    // The size was not recorded, so a later resize is not mistaken for "unchanged".
    surface->resize(30, 12);
    EXPECT_EQ(surface->width(), 30);
    surface->begin();
    KmPainter(surface.get()).fillRect(KmRectF(29, 11, 1, 1), kBlue);
    surface->end();
    EXPECT_EQ(pixelAt(*surface, 29, 11), kBlue);
}

} // namespace
