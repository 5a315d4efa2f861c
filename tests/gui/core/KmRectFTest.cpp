/*
 * Checks the floating-point rectangle and point: tolerant equality, union and intersection,
 * containment, and rounding to the integer types. Pair cases and rounding cases sit in tables, and
 * the PrintTo overloads make a failing row readable. The EXPECT_EQ checks on these types go
 * through their own tolerant operator==, so a match need not be exact to the last bit.
 */
#include "gui/core/KmRectF.h"

#include "tests/support/KmTestPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(KmRectFTest, EmptyNullAndFuzzyEquality)
{
    EXPECT_TRUE(KmRectF().isNull());
    EXPECT_TRUE(KmRectF().isEmpty());
    // Null needs both sizes to be zero within the tolerance, wherever the rectangle lies; one size
    // of zero or below is enough for empty.
    EXPECT_TRUE(KmRectF(5, 5, 1e-13, 0).isNull());
    EXPECT_FALSE(KmRectF(5, 5, 1, 0).isNull());
    EXPECT_TRUE(KmRectF(5, 5, 1, 0).isEmpty());
    EXPECT_TRUE(KmRectF(0, 0, -1, 5).isEmpty());
    // These cases bracket the tolerance: differences of 1e-13 and 5e-13 are absorbed, while 1e-11
    // is not.
    EXPECT_TRUE(KmRectF(1, 2, 3, 4) == KmRectF(1 + 1e-13, 2, 3, 4 - 1e-13));
    EXPECT_FALSE(KmRectF(1, 2, 3, 4) == KmRectF(1 + 1e-11, 2, 3, 4));
    EXPECT_TRUE(KmPointF(1, 1) == KmPointF(1 + 5e-13, 1));
}

struct RectFPair {
    KmRectF a;
    KmRectF b;
    KmRectF united;
    KmRectF intersected;
};

void PrintTo(const RectFPair& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.a) << " and " << ::testing::PrintToString(c.b) << ": united " << ::testing::PrintToString(c.united) << ", intersected "
        << ::testing::PrintToString(c.intersected);
}

class KmRectFPairTest : public ::testing::TestWithParam<RectFPair> {};

TEST_P(KmRectFPairTest, UnitedAndIntersected)
{
    // Both operand orders are checked, so a rule that treats only the left operand as null or
    // negative would fail.
    EXPECT_EQ(GetParam().united, GetParam().a.united(GetParam().b));
    EXPECT_EQ(GetParam().united, GetParam().b.united(GetParam().a));
    EXPECT_EQ(GetParam().intersected, GetParam().a.intersected(GetParam().b));
    EXPECT_EQ(GetParam().intersected, GetParam().b.intersected(GetParam().a));
}

INSTANTIATE_TEST_SUITE_P(Cases, KmRectFPairTest,
    ::testing::Values(
        RectFPair{KmRectF(0, 0, 10, 10), KmRectF(5, 5, 10, 10), KmRectF(0, 0, 15, 15), KmRectF(5, 5, 5, 5)},
        // Touching along an edge: zero width along it.
        RectFPair{KmRectF(0, 0, 10, 10), KmRectF(10, 2, 5, 5), KmRectF(0, 0, 15, 10), KmRectF(10, 2, 0, 5)},
        // Apart.
        RectFPair{KmRectF(0, 0, 1, 1), KmRectF(3, 3, 1, 1), KmRectF(0, 0, 4, 4), KmRectF()},
        // A null operand leaves the other unchanged, even a negative one.
        RectFPair{KmRectF(4, 4, -2, -2), KmRectF(), KmRectF(4, 4, -2, -2), KmRectF()},
        // Negative sizes are normalised.
        RectFPair{KmRectF(10, 10, -10, -10), KmRectF(5, 5, 10, 10), KmRectF(0, 0, 15, 15), KmRectF(5, 5, 5, 5)}));

TEST(KmRectFTest, ContainsIncludesEdges)
{
    const KmRectF r(0, 0, 10, 10);
    // The far edge at x + width = 10 belongs to the rectangle, unlike in the integer KmRect, where
    // a width of 10 from 0 ends at 9.
    EXPECT_TRUE(r.contains(KmPointF(10, 10)));
    EXPECT_TRUE(r.contains(KmPointF(0, 5)));
    EXPECT_FALSE(r.contains(KmPointF(10.001, 5)));
    EXPECT_TRUE(r.contains(KmRectF(0, 0, 10, 10)));
    // Starts inside, but its right edge is 5 + 6 = 11, beyond 10.
    EXPECT_FALSE(r.contains(KmRectF(5, 5, 6, 1)));
    EXPECT_FALSE(r.contains(KmRectF(1, 1, 0, 0))) << "a null rectangle is never contained";
    EXPECT_TRUE(KmRectF(10, 10, -10, -10).contains(KmPointF(5, 5)));
}

struct RoundCase {
    KmRectF rect;
    KmRect expected;
};

void PrintTo(const RoundCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.rect) << " to " << ::testing::PrintToString(c.expected);
}

class KmRectFRoundTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(KmRectFRoundTest, ToRectRoundsHalvesUpward)
{
    EXPECT_EQ(GetParam().expected, GetParam().rect.toRect());
}

// Halves go towards positive infinity, so -0.5 becomes 0 and -1.5 becomes -1. Sizes are rounded on
// their own, not derived from rounded edges: in the first row the width 2.5 becomes 3, whereas the
// edges 0.5 and 3.0 would round to 1 and 3, only 2 apart.
INSTANTIATE_TEST_SUITE_P(Cases, KmRectFRoundTest,
    ::testing::Values(RoundCase{KmRectF(0.5, 1.5, 2.5, 3.5), KmRect(1, 2, 3, 4)},
                      RoundCase{KmRectF(-0.5, -1.5, 2.4, 2.6), KmRect(0, -1, 2, 3)},
                      RoundCase{KmRectF(0.49, 0.51, 10, 10), KmRect(0, 1, 10, 10)}));

TEST(KmRectFTest, TranslateAndIntegerConversion)
{
    KmRectF r(1, 2, 3, 4);
    r.translate(KmPointF(1, -2));
    EXPECT_EQ(KmRectF(2, 0, 3, 4), r);
    // The conversion carries over the width of 5, not the inclusive right edge, which is 4.
    EXPECT_EQ(KmRectF(0, 0, 5, 5), KmRectF(KmRect(0, 0, 5, 5))) << "the same pixels";
    EXPECT_EQ(KmPoint(3, -2), KmPointF(2.5, -2.5).toPoint());
}

} // namespace
