/*
 * Checks that a region made from a rounded rectangle covers the expected pixels, that a copy owns
 * its own GDI+ region, and that a region can tell whether a rectangle lies wholly inside it. Point
 * checks go through the fixture's static helper to GDI+'s own IsVisible, while the parameterized
 * suite runs a table of rectangles through the region's own contains. The fixture prepares GDI+
 * before each test body.
 */
#include "gui/app/KmRegion.h"

#include "tests/support/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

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
        // A region without a GDI+ region object holds no point, so the pointer is tested before
        // IsVisible is called on it.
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
    // The edges are inclusive: 10 to 49 and 20 to 59 give 40 by 40 pixels, so x = 50 and y = 60
    // are the first ones outside.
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
    // With one GDI+ region shared by both, the MakeEmpty below would empty the copy as well.
    EXPECT_NE(copy.region(), original.region());
    EXPECT_TRUE(contains(copy, 10, 10));

    // Changing the original leaves the copy as it was.
    original.region()->MakeEmpty();
    EXPECT_FALSE(contains(original, 10, 10));
    EXPECT_TRUE(contains(copy, 10, 10));
    // A clone takes the present state, so cloning the emptied original gives an empty region.
    EXPECT_TRUE(contains(original.clone(), 10, 10) == false);
}

namespace {

struct ContainsCase {
    const char* name;
    KmRectF rect;
    bool contained;
};

void PrintTo(const ContainsCase& c, std::ostream* os)
{
    *os << c.name << ": (" << c.rect.x() << ", " << c.rect.y() << ", " << c.rect.width() << ", " << c.rect.height()
        << ")";
}

class KmRegionContainsTest : public KmRegionTest, public ::testing::WithParamInterface<ContainsCase> {};

} // namespace

// The rounded rectangle (10, 20)-(49, 59) with corners of 12: its middle holds rectangles,
// its corners and a sliver past an edge do not.
TEST_P(KmRegionContainsTest, HoldsOnlyRectanglesWhollyInside)
{
    const ContainsCase& c = GetParam();
    const KmRegion region = KmRegion::fromRoundedRect(KmRect::fromEdges(10, 20, 49, 59), 12, 12);
    ASSERT_FALSE(region.isNull());
    EXPECT_EQ(region.contains(c.rect), c.contained);
}

// In real coordinates the right edge lies at 10 + 40 = 50. The full-width band ends exactly there
// and is held, while 20 + 30.25 = 50.25 goes past it and is not. An empty rectangle counts as not
// contained.
INSTANTIATE_TEST_SUITE_P(
    Rects, KmRegionContainsTest,
    ::testing::Values(ContainsCase{"middle", KmRectF(20, 30, 20, 20), true},
                      ContainsCase{"fullWidthBandAwayFromCorners", KmRectF(10, 30, 40, 20), true},
                      ContainsCase{"intoACorner", KmRectF(10, 20, 10, 10), false},
                      ContainsCase{"aQuarterPixelPastTheRightEdge", KmRectF(20, 30, 30.25, 20), false},
                      ContainsCase{"wholeAndMore", KmRectF(0, 0, 100, 100), false},
                      ContainsCase{"outside", KmRectF(70, 70, 5, 5), false},
                      ContainsCase{"empty", KmRectF(), false}),
    [](const ::testing::TestParamInfo<ContainsCase>& info) { return std::string(info.param.name); });

TEST_F(KmRegionTest, ANullRegionContainsNothing)
{
    EXPECT_FALSE(KmRegion().contains(KmRectF(0, 0, 1, 1)));
}
