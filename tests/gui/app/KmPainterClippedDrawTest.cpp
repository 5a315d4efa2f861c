// The painter cuts copies and fills down to the clip and draws stretched images from a kept
// filtered copy, so that a small repaint costs little. Neither may change a pixel: what a
// clipped repaint leaves inside its clip is what a full paint leaves there, and a stretched
// image looks as GDI+'s own filter draws it.
#include "gui/app/KmPainter.h"

#include "tests/support/PaintTestSupport.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmRenderSettings.h"
#include "gui/app/KmTransform.h"
#include "tests/support/KmTestPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

constexpr int kSize = 48;
const KmColor kBackground(40, 90, 160, 200);

// Translucent and varied, so that a pixel taken from the wrong place or blended twice shows.
KmColor patterned(int x, int y)
{
    return KmColor(uint8_t(x * 19 + 7), uint8_t(y * 23 + 11), uint8_t(90 + x * 3 + y * 5),
                   uint8_t(60 + ((x * 31 + y * 17) % 190)));
}

void fillBackground(KmImageSurface& surface)
{
    KmPainter painter(&surface);
    painter.clearRect(KmRect());
    painter.fillRect(KmRectF(0, 0, kSize, kSize), kBackground);
}

struct ClipCase {
    const char* name;
    // Draws with the painter; the image is a 10 x 8 patterned one.
    std::function<void(KmPainter&, const KmImage&)> draw;
    KmTransform transform;
};

void PrintTo(const ClipCase& c, std::ostream* os)
{
    *os << c.name;
}

KmTransform moved(double dx, double dy)
{
    return KmTransform::fromTranslate(dx, dy);
}

class KmPainterClippedDrawCutTest : public ::testing::TestWithParam<ClipCase> {
protected:
    void SetUp() override { ensureGdiplusForTests(); }
};

} // namespace

// The clip cuts through every part: corners, repeated edges, the stretched centre. Once on
// whole pixels and once with edges a quarter into pixels, which GDI+ counts in when their
// centres are inside (so the cut must round outwards).
TEST_P(KmPainterClippedDrawCutTest, ClippedDrawEqualsFullDrawInsideTheClip)
{
    const ClipCase& c = GetParam();
    const KmImage image = KmImage::fromData(makePng(10, 8, patterned));
    ASSERT_FALSE(image.isNull());

    KmImageSurface full(kSize, kSize);
    fillBackground(full);
    {
        KmPainter painter(&full);
        painter.setTransform(c.transform);
        c.draw(painter, image);
    }
    struct Clip {
        KmRectF rect;
        // The pixels it covers, right and bottom exclusive.
        int left, top, right, bottom;
    };
    for (const Clip& clip : {Clip{KmRectF(9, 7, 14, 13), 9, 7, 23, 20},
                             Clip{KmRectF(9.25, 6.25, 13.5, 15.5), 9, 6, 23, 22}}) {
        SCOPED_TRACE(::testing::PrintToString(clip.rect));
        KmImageSurface clipped(kSize, kSize);
        fillBackground(clipped);
        {
            KmPainter painter(&clipped);
            painter.setClipRect(clip.rect, KmPainter::ReplaceClip);
            painter.setTransform(c.transform);
            c.draw(painter, image);
        }
        int mismatches = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                const KmColor expected = inside ? pixelAt(full, x, y) : kBackground;
                if (pixelAt(clipped, x, y) != expected && ++mismatches <= 5)
                    ADD_FAILURE() << x << ", " << y << ": " << ::testing::PrintToString(pixelAt(clipped, x, y))
                                  << " instead of " << ::testing::PrintToString(expected);
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Draws, KmPainterClippedDrawCutTest,
    ::testing::Values(
        ClipCase{"fill", [](KmPainter& p, const KmImage&) { p.fillRect(KmRectF(4, 3, 30, 28), KmColor(200, 30, 60, 130)); },
                 KmTransform()},
        ClipCase{"copy", [](KmPainter& p, const KmImage& i) { p.drawImage(12, 9, 10, 8, i); }, KmTransform()},
        ClipCase{"copy-of-part",
                 [](KmPainter& p, const KmImage& i) { p.drawImage(KmRectF(13, 10, 6, 5), i, KmRectF(2, 1, 6, 5)); },
                 KmTransform()},
        ClipCase{"stretched", [](KmPainter& p, const KmImage& i) { p.drawImage(5, 4, 23, 17, i); }, KmTransform()},
        ClipCase{"stretched-part",
                 [](KmPainter& p, const KmImage& i) { p.drawImage(KmRectF(6, 5, 25, 19), i, KmRectF(3, 2, 4, 4)); },
                 KmTransform()},
        ClipCase{"nine-patch", [](KmPainter& p, const KmImage& i) { p.drawBorderImage(KmRect(3, 2, 33, 29), i, 3, 2, 3, 2); },
                 KmTransform()},
        ClipCase{"nine-patch-moved",
                 [](KmPainter& p, const KmImage& i) { p.drawBorderImage(KmRect(0, 0, 30, 26), i, 3, 2, 3, 2); },
                 moved(4, 3)},
        ClipCase{"stretched-moved", [](KmPainter& p, const KmImage& i) { p.drawImage(0, 0, 21, 19, i); }, moved(6, 5)},
        // Half-pixel moves are left to GDI+ entirely; the result must be the same anyway.
        ClipCase{"stretched-half-moved", [](KmPainter& p, const KmImage& i) { p.drawImage(0, 0, 21, 19, i); },
                 moved(6.5, 5.5)},
        ClipCase{"fill-half-moved",
                 [](KmPainter& p, const KmImage&) { p.fillRect(KmRectF(0, 0, 30, 28), KmColor(200, 30, 60, 130)); },
                 moved(2.5, 1.5)}),
    [](const ::testing::TestParamInfo<ClipCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

TEST(KmPainterClippedDrawStretchCopyTest, StretchedImageLooksAsGdiplusFiltersIt)
{
    ensureGdiplusForTests();
    const KmImage image = KmImage::fromData(makePng(10, 8, patterned));
    ASSERT_FALSE(image.isNull());

    // The reference: the image stretched straight onto the surface by GDI+ with the painter's
    // settings and its mirrored edges.
    KmImageSurface reference(kSize, kSize);
    fillBackground(reference);
    {
        Gdiplus::Graphics* g = reference.graphics();
        ASSERT_NE(g, nullptr);
        KmRenderSettings::instance().apply(g);
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        g->DrawImage(image.bitmap(), Gdiplus::RectF(7, 5, 29, 23), 0, 0, 10, 8, Gdiplus::UnitPixel, &attributes);
        g->Flush(Gdiplus::FlushIntentionSync);
    }
    KmImageSurface painted(kSize, kSize);
    fillBackground(painted);
    {
        KmPainter painter(&painted);
        painter.drawImage(7, 5, 29, 23, image);
        // Once more from the kept copy: the result must not change.
        painter.drawImage(7, 5, 29, 23, image);
    }
    KmImageSurface once(kSize, kSize);
    fillBackground(once);
    {
        KmPainter painter(&once);
        painter.drawImage(7, 5, 29, 23, image);
    }

    int mismatches = 0;
    int worst = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const KmColor a = pixelAt(once, x, y);
            const KmColor b = pixelAt(reference, x, y);
            const int difference = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                             std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
            worst = std::max(worst, difference);
            // The copy keeps the filtered colours at 8 bits before they are blended, where a
            // direct draw may blend at a finer step: one unit either way.
            if (difference > 1 && ++mismatches <= 5)
                ADD_FAILURE() << x << ", " << y << ": " << ::testing::PrintToString(a) << " instead of "
                              << ::testing::PrintToString(b);
        }
    }
    EXPECT_EQ(mismatches, 0) << "largest difference " << worst;
    // Drawing the same image again over the first blends it once more, as any second draw does.
    EXPECT_NE(pixelAt(painted, 20, 15), pixelAt(once, 20, 15));
}

TEST(KmPainterClippedDrawStretchCopyTest, ImageKeepsItsMostRecentScaledCopies)
{
    ensureGdiplusForTests();
    const KmImage image = KmImage::fromData(makePng(10, 8, patterned));
    ASSERT_FALSE(image.isNull());
    KmImageData* data = image.data();
    const auto key = [](int width, int height) {
        KmImageData::ScaledCopyKey k;
        k.sourceWidth = 10;
        k.sourceHeight = 8;
        k.width = width;
        k.height = height;
        return k;
    };

    KmImageSurface surface(kSize, kSize);
    KmPainter painter(&surface);
    EXPECT_EQ(data->scaledCopy(key(20, 16)), nullptr);
    painter.drawImage(1, 1, 20, 16, image);
    Gdiplus::Bitmap* first = data->scaledCopy(key(20, 16));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 20u);
    EXPECT_EQ(first->GetHeight(), 16u);
    // Drawn again at the same size: the same copy, not a new one.
    painter.drawImage(3, 2, 20, 16, image);
    EXPECT_EQ(data->scaledCopy(key(20, 16)), first);

    painter.drawImage(1, 1, 30, 9, image);
    EXPECT_NE(data->scaledCopy(key(30, 9)), nullptr);
    // Using the first again makes the second the older one, which a third size pushes out.
    EXPECT_EQ(data->scaledCopy(key(20, 16)), first);
    painter.drawImage(1, 1, 12, 40, image);
    EXPECT_NE(data->scaledCopy(key(12, 40)), nullptr);
    EXPECT_EQ(data->scaledCopy(key(30, 9)), nullptr);
    EXPECT_EQ(data->scaledCopy(key(20, 16)), first);

    // Not on whole pixels, or scaled by the transform: filtered directly, nothing kept.
    painter.drawImage(1.5, 1, 14, 14, image);
    EXPECT_EQ(data->scaledCopy(key(14, 14)), nullptr);
    // (A zoom that scales both axes alike is a display scale, drawn on whole device pixels:
    // KmPainterDisplayScaleTest.)
    KmTransform zoom;
    zoom.scale(2, 3);
    painter.setTransform(zoom);
    painter.drawImage(1, 1, 7, 7, image);
    EXPECT_EQ(data->scaledCopy(key(7, 7)), nullptr);
    EXPECT_EQ(data->scaledCopy(key(14, 21)), nullptr);
}
