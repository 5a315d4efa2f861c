#include "gui/app/KmRegion.h"

#include "tests/support/PaintTestSupport.h"

#include <gtest/gtest.h>

namespace {

class KmRegionTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureGdiplusForTests(); }

    static bool contains(const KmRegion &region, int x, int y)
    {
        // A region's membership needs a drawing context for its world transform; any will do.
        Gdiplus::Bitmap bitmap(1, 1, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(&bitmap);
        return region.region() && region.region()->IsVisible(x, y, &graphics);
    }
};

} // namespace

TEST_F(KmRegionTest, DefaultIsNull)
{
    EXPECT_TRUE(KmRegion().isNull());
    EXPECT_TRUE(KmRegion(KmRegion()).isNull());
}

TEST_F(KmRegionTest, RoundedRectCoversInclusiveRectangleWithoutCorners)
{
    const KmRegion region = KmRegion::fromRoundedRect(KmRect::fromEdges(10, 20, 49, 59), 12, 12);
    ASSERT_FALSE(region.isNull());
    EXPECT_TRUE(contains(region, 30, 40));
    // Straight edges reach the inclusive right and bottom, and no further.
    EXPECT_TRUE(contains(region, 10, 40));
    EXPECT_TRUE(contains(region, 49, 40));
    EXPECT_TRUE(contains(region, 30, 59));
    EXPECT_TRUE(contains(region, 30, 20));
    EXPECT_FALSE(contains(region, 50, 40));
    EXPECT_FALSE(contains(region, 30, 60));
    EXPECT_FALSE(contains(region, 9, 40));
    // The corners are cut.
    EXPECT_FALSE(contains(region, 10, 20));
    EXPECT_FALSE(contains(region, 49, 59));
    EXPECT_FALSE(contains(region, 49, 20));
    EXPECT_FALSE(contains(region, 10, 59));
}

TEST_F(KmRegionTest, CopyIsIndependentClone)
{
    KmRegion original = KmRegion::fromRoundedRect(KmRect::fromEdges(0, 0, 19, 19), 4, 4);
    const KmRegion copy = original;
    ASSERT_FALSE(copy.isNull());
    EXPECT_NE(copy.region(), original.region());
    EXPECT_TRUE(contains(copy, 10, 10));

    // Changing the original leaves the copy as it was.
    original.region()->MakeEmpty();
    EXPECT_FALSE(contains(original, 10, 10));
    EXPECT_TRUE(contains(copy, 10, 10));
    EXPECT_TRUE(contains(original.clone(), 10, 10) == false);
}
