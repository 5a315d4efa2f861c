/*
 * Checks the integer rectangle, whose right and bottom edges name the last pixel inside it. Union
 * and intersection run from a table in both operand orders, and the remaining tests cover
 * containment, null against empty, and moving edges.
 */
#include "gui/core/KmRect.h"

#include "tests/support/KmTestPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(KmRectTest, EdgesAreInclusive)
{
    // The right edge is 10 + 5 - 1 = 14 and the bottom edge is 20 + 3 - 1 = 22, so x = 15 is
    // already outside.
    const KmRect r(10, 20, 5, 3);
    EXPECT_EQ(14, r.right());
    EXPECT_EQ(22, r.bottom());
    EXPECT_EQ(5, r.width());
    EXPECT_EQ(3, r.height());
    EXPECT_TRUE(r.contains(KmPoint(14, 22)));
    EXPECT_FALSE(r.contains(KmPoint(15, 22)));
    EXPECT_TRUE(KmRect().isNull());
    // Edges 0 and -1 give a width of -1 - 0 + 1 = 0, which is how a null rectangle looks in
    // inclusive edges.
    EXPECT_EQ(KmRect::fromEdges(0, 0, -1, -1), KmRect());
    EXPECT_TRUE(KmRect(3, 3, 0, 0).isNull());
    EXPECT_TRUE(KmRect(3, 3, 0, 5).isEmpty());
    EXPECT_FALSE(KmRect(3, 3, 0, 5).isNull());
}

struct RectPair {
    KmRect a;
    KmRect b;
    KmRect united;
    KmRect intersected;
};

void PrintTo(const RectPair& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.a) << " and " << ::testing::PrintToString(c.b) << ": united " << ::testing::PrintToString(c.united) << ", intersected "
        << ::testing::PrintToString(c.intersected);
}

class KmRectPairTest : public ::testing::TestWithParam<RectPair> {};

TEST_P(KmRectPairTest, UnitedAndIntersected)
{
    EXPECT_EQ(GetParam().united, GetParam().a.united(GetParam().b));
    EXPECT_EQ(GetParam().united, GetParam().b.united(GetParam().a));
    EXPECT_EQ(GetParam().intersected, GetParam().a.intersected(GetParam().b));
    EXPECT_EQ(GetParam().intersected, GetParam().b.intersected(GetParam().a));
}

// In the second row the columns are 0 to 9 and 9 to 18, so one column is shared and the union is
// 19 wide. In the last row the reversed operand becomes 0 to 9, which meets 5 to 14 in 5 to 9.
INSTANTIATE_TEST_SUITE_P(Cases, KmRectPairTest,
    ::testing::Values(
        // Overlapping.
        RectPair{KmRect(0, 0, 10, 10), KmRect(5, 5, 10, 10), KmRect(0, 0, 15, 15), KmRect(5, 5, 5, 5)},
        // Meeting in one column: inclusive edges share it.
        RectPair{KmRect(0, 0, 10, 10), KmRect(9, 0, 10, 10), KmRect(0, 0, 19, 10), KmRect(9, 0, 1, 10)},
        // Side by side without a shared column.
        RectPair{KmRect(0, 0, 10, 10), KmRect(10, 0, 10, 10), KmRect(0, 0, 20, 10), KmRect()},
        // A null operand.
        RectPair{KmRect(2, 3, 4, 5), KmRect(), KmRect(2, 3, 4, 5), KmRect()},
        // A reversed rectangle is normalised first.
        RectPair{KmRect::fromEdges(9, 9, 0, 0), KmRect(5, 5, 10, 10), KmRect::fromEdges(0, 0, 14, 14),
                 KmRect::fromEdges(5, 5, 9, 9)}));

TEST(KmRectTest, ContainsRectangleAndTranslate)
{
    const KmRect outer(0, 0, 10, 10);
    EXPECT_TRUE(outer.contains(KmRect(0, 0, 10, 10)));
    // Same size as the outer one but shifted by 1, so its last column is 10 while the outer one
    // ends at 9.
    EXPECT_FALSE(outer.contains(KmRect(1, 1, 10, 10)));
    EXPECT_FALSE(outer.contains(KmRect()));
    EXPECT_EQ(KmRect(3, 4, 10, 10), outer.translated(3, 4));
    // Each offset is added to its own edge: the left goes from 0 to 1 and the right from 9 to 8.
    EXPECT_EQ(KmRect::fromEdges(1, 1, 8, 8), outer.adjusted(1, 1, -1, -1));
}

} // namespace
