/*
 * Checks the off-screen ARGB surface that painters draw on: its state when new, the colours it
 * stores, and what resizing, ending and beginning do to its bitmap and graphics context. A new or
 * resized surface is already begun, so a painter can draw at once. After end() there is no context
 * until begin() makes another.
 */
#include "gui/app/KmImageSurface.h"

#include "tests/support/PaintTestSupport.h"
#include "gui/app/KmPainter.h"

#include <gtest/gtest.h>

namespace {

class KmImageSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureGdiplusForTests(); }
};

} // namespace

TEST_F(KmImageSurfaceTest, StartsBegunTransparentAndOpaque)
{
    KmImageSurface surface(16, 9);
    EXPECT_EQ(surface.width(), 16);
    EXPECT_EQ(surface.height(), 9);
    ASSERT_NE(surface.bitmap(), nullptr);
    EXPECT_NE(surface.graphics(), nullptr);
    EXPECT_EQ(surface.bitmap()->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_EQ(surface.opacity(), 1.0);
    EXPECT_TRUE(surface.isReusable());
    EXPECT_FALSE(surface.isLocked());
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(pixelAt(surface, x, y), KmColor(0, 0, 0, 0));
}

TEST_F(KmImageSurfaceTest, KeepsUnpremultipliedColour)
{
    KmImageSurface surface(4, 4);
    KmPainter painter(&surface);
    painter.fillRect(KmRectF(0, 0, 4, 4), KmColor(200, 100, 50, 128));
    // Premultiplied storage would give about (100, 50, 25) at alpha 128, so reading back 200, 100,
    // 50 shows the colour is kept straight. The tolerance of 1 allows for rounding.
    EXPECT_TRUE(isNear(pixelAt(surface, 1, 1), KmColor(200, 100, 50, 128), 1));
}

TEST_F(KmImageSurfaceTest, ResizeGivesNewTransparentBitmapStillBegun)
{
    KmImageSurface surface(4, 4);
    {
        // The inner scope ends this painter before resize replaces the bitmap it drew on.
        KmPainter painter(&surface);
        painter.fillRect(KmRectF(0, 0, 4, 4), KmColor(255, 0, 0, 255));
    }
    surface.resize(10, 6);
    EXPECT_EQ(surface.width(), 10);
    EXPECT_EQ(surface.height(), 6);
    ASSERT_NE(surface.bitmap(), nullptr);
    EXPECT_EQ(surface.bitmap()->GetWidth(), 10u);
    EXPECT_EQ(pixelAt(surface, 1, 1), KmColor(0, 0, 0, 0));
    KmPainter painter(&surface);
    // Covers columns 8 to 9 and rows 4 to 5, outside the old 4 x 4 area, so the fill shows only if
    // the context belongs to the new bitmap.
    painter.fillRect(KmRectF(8, 4, 2, 2), KmColor(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(surface, 9, 5), KmColor(0, 0, 255, 255));
}

TEST_F(KmImageSurfaceTest, EndDropsContextAndBeginMakesNewOne)
{
    KmImageSurface surface(4, 4);
    KmPainter painter(&surface);
    // Leaves a saved state behind, so that the empty list after begin() proves something.
    painter.save();
    surface.end();
    EXPECT_EQ(surface.graphics(), nullptr);
    painter.fillRect(KmRectF(0, 0, 4, 4), KmColor(255, 0, 0, 255)); // no context: nothing
    surface.begin();
    EXPECT_TRUE(surface.savedStates().empty());
    // Still clear: the fill made while ended was dropped, not kept for later. The same painter
    // then draws through the new context.
    EXPECT_EQ(pixelAt(surface, 0, 0), KmColor(0, 0, 0, 0));
    painter.fillRect(KmRectF(0, 0, 4, 4), KmColor(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(surface, 0, 0), KmColor(255, 0, 0, 255));
}

// One zero side is enough to leave the surface without bitmap and context; a later resize to a
// real size creates the bitmap.
TEST_F(KmImageSurfaceTest, EmptySizeHasNoBitmap)
{
    KmImageSurface surface(0, 5);
    EXPECT_EQ(surface.bitmap(), nullptr);
    EXPECT_EQ(surface.graphics(), nullptr);
    surface.resize(3, 3);
    EXPECT_NE(surface.bitmap(), nullptr);
}
