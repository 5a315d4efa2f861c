/*
 * Tests a drawing surface backed by a 32-bit bottom-up DIB section. A surface has no section until
 * it gets a size, and a drawing context exists only after begin() on a sized surface; painters
 * draw between begin() and end(). Resizing to the same size keeps section, context and pixels,
 * while a new size drops the context and the next begin() starts from transparent pixels. Results
 * are read straight from the section's memory.
 */
#include "gui/app/KmDibSurface.h"

#include "PaintTestSupport.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmPainter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class KmDibSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureGdiplusForTests(); }

    // Pixel (x, y) counted from the top, read from the bottom-up section as ARGB.
    static uint32_t pixel(const KmDibSurface &surface, int x, int y)
    {
        // GDI may batch drawing calls, so they must be flushed before the section's memory is read
        // directly.
        GdiFlush();
        // Rows are stored last first. In an 8 x 6 surface, pixel (4, 0) is at index (6 - 1 - 0) *
        // 8 + 4 = 44.
        return surface.bits()[(surface.height() - 1 - y) * surface.width() + x];
    }
};

} // namespace

TEST_F(KmDibSurfaceTest, StartsWithoutSection)
{
    KmDibSurface surface;
    EXPECT_NE(surface.dc(), nullptr);
    EXPECT_EQ(surface.dib(), nullptr);
    surface.begin();
    EXPECT_EQ(surface.graphics(), nullptr);
    KmPainter painter(&surface);
    painter.fillRect(KmRectF(0, 0, 4, 4), KmColor(255, 0, 0, 255)); // nothing to draw on
    surface.end();
}

TEST_F(KmDibSurfaceTest, SectionIsBottomUpThirtyTwoBits)
{
    KmDibSurface surface;
    surface.resize(8, 6);
    ASSERT_NE(surface.dib(), nullptr);
    DIBSECTION section = {};
    // GetObject fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it returns
    // the smaller size of a BITMAP.
    ASSERT_EQ(GetObject(surface.dib(), sizeof(section), &section), int(sizeof(section)));
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(section.dsBmih.biWidth, 8);
    EXPECT_EQ(section.dsBmih.biHeight, 6); // positive: bottom-up
}

TEST_F(KmDibSurfaceTest, DrawingWritesColourAndAlphaTopRowLast)
{
    KmDibSurface surface;
    surface.resize(8, 6);
    surface.begin();
    ASSERT_NE(surface.graphics(), nullptr);
    EXPECT_EQ(pixel(surface, 3, 3), 0u); // cleared to transparent
    KmPainter painter(&surface);
    painter.fillRect(KmRectF(0, 0, 8, 1), KmColor(10, 20, 30, 255));
    surface.end();
    // 10, 20 and 30 are 0x0a, 0x14 and 0x1e, below the alpha byte 0xff.
    EXPECT_EQ(pixel(surface, 4, 0), 0xff0a141eu);
    EXPECT_EQ(pixel(surface, 4, 1), 0u);
    // The top row sits at the end of the memory.
    EXPECT_EQ(surface.bits()[5 * 8 + 4], 0xff0a141eu);
}

TEST_F(KmDibSurfaceTest, ResizeToSameSizeKeepsSectionAndContext)
{
    KmDibSurface surface;
    surface.resize(20, 10);
    surface.begin();
    const HBITMAP dib = surface.dib();
    Gdiplus::Graphics *context = surface.graphics();
    KmPainter(&surface).fillRect(KmRectF(0, 0, 20, 10), KmColor(255, 0, 0, 255));
    surface.end();

    surface.resize(20, 10);
    EXPECT_EQ(surface.dib(), dib);
    EXPECT_EQ(surface.graphics(), context);
    // The next frame reuses the context without clearing: the last frame is still there.
    surface.begin();
    EXPECT_EQ(surface.graphics(), context);
    EXPECT_EQ(pixel(surface, 5, 5), 0xffff0000u);
    surface.end();
}

TEST_F(KmDibSurfaceTest, ResizeToNewSizeReplacesSectionAndClearsOnNextBegin)
{
    KmDibSurface surface;
    surface.resize(20, 10);
    surface.begin();
    KmPainter(&surface).fillRect(KmRectF(0, 0, 20, 10), KmColor(255, 0, 0, 255));
    surface.end();

    surface.resize(30, 12);
    // The old context belonged to the old section, so none is available until the next begin().
    EXPECT_EQ(surface.graphics(), nullptr);
    EXPECT_EQ(surface.width(), 30);
    EXPECT_EQ(surface.height(), 12);
    surface.begin();
    ASSERT_NE(surface.graphics(), nullptr);
    EXPECT_EQ(pixel(surface, 25, 11), 0u);
    // A single pixel in the far corner, outside the former 20 x 10 area, shows that drawing
    // reaches the whole new section.
    KmPainter(&surface).fillRect(KmRectF(29, 11, 1, 1), KmColor(0, 0, 255, 255));
    surface.end();
    EXPECT_EQ(pixel(surface, 29, 11), 0xff0000ffu);
}

TEST_F(KmDibSurfaceTest, ResizeWhileBegunIsSafe)
{
    KmDibSurface surface;
    surface.resize(10, 10);
    surface.begin();
    surface.resize(12, 12); // the old section is still selected here
    // No end() came before this second begin(), which must still give a context for the 12 x 12
    // section.
    surface.begin();
    ASSERT_NE(surface.graphics(), nullptr);
    KmPainter(&surface).fillRect(KmRectF(0, 0, 12, 12), KmColor(0, 255, 0, 255));
    surface.end();
    EXPECT_EQ(pixel(surface, 11, 11), 0xff00ff00u);
}

TEST_F(KmDibSurfaceTest, OpaqueTextReachesTheBufferWithAlpha)
{
    // The back buffer of a layered window: text must leave alpha behind, or it shows as holes.
    KmDibSurface surface;
    surface.resize(160, 40);
    surface.begin();
    KmFont font(KmString("Microsoft YaHei"));
    font.setSize(24);
    font.setColor(KmColor(255, 255, 255, 255));
    KmPainter(&surface).drawText(KmRectF(0, 0, 160, 40), KmString(L"\x5378\x8F7D"), font);
    surface.end();
    int inked = 0;
    unsigned maxAlpha = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 160; ++x) {
            const unsigned alpha = pixel(surface, x, y) >> 24;
            if (alpha)
                ++inked;
            maxAlpha = std::max(maxAlpha, alpha);
        }
    }
    EXPECT_GT(inked, 100);
    // Text in a colour of alpha 255 is stored with at most 254, the same limit the painter tests
    // expect on an image surface.
    EXPECT_EQ(maxAlpha, 254u);
}
