/*
 * Checks the easing curves against formulas written out by hand, and checks how a curve carries
 * its optional parameter block. The formula test runs over a generated table of types and progress
 * values, including values outside 0 to 1. The remaining tests cover the shape of one curve,
 * changes of type on a live curve, default parameters, and copies that outlive their original.
 */
#include "gui/event/KmEasingCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

// The curves' formulas, written out independently of the implementation.
double expected(int type, double t)
{
    switch (type) {
    case 0:
        return t;
    case 1:
        return t * t;
    case 2:
        return -t * (t - 2);
    // Two parabolas that meet at the middle. For t = 0.25, a is 0.5 and the result 0.125; for t =
    // 0.75, a is 1.5 and the result 0.875.
    case 3: {
        const double a = 2 * t;
        return a < 1 ? 0.5 * a * a : -0.5 * ((a - 1) * (a - 3) - 1);
    }
    // The opposite shape, quick at the ends and slow in the middle: t = 0.25 gives 0.375 and t =
    // 0.75 gives 0.625.
    case 4: {
        const double a = 2 * t;
        return t < 0.5 ? -0.5 * a * (a - 2) : 0.5 * (a - 1) * (a - 1) + 0.5;
    }
    // A type without a formula here is expected to be linear.
    default:
        return t;
    }
}

struct EasingCase {
    int type;
    double progress;
    // The progress the formula is taken at (the input clamped to [0, 1]).
    double clamped;
};

void PrintTo(const EasingCase& c, std::ostream* os)
{
    *os << "type " << c.type << " at " << c.progress;
}

class KmEasingCurveFormulaTest : public ::testing::TestWithParam<EasingCase> {};

TEST_P(KmEasingCurveFormulaTest, MatchesItsFormula)
{
    const EasingCase c = GetParam();
    KmEasingCurve curve(c.type);
    EXPECT_EQ(curve.type(), c.type);
    // The curve gets the raw progress and the formula the clamped one, so the rows at -0.5 and 1.5
    // test the clamping.
    EXPECT_NEAR(curve.valueForProgress(c.progress), expected(c.type, c.clamped), 1e-12);
}

// Gives eight types eleven rows each, nine samples and two out of range, 88 in all.
std::vector<EasingCase> easingCases()
{
    std::vector<EasingCase> cases;
    const double samples[] = {0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 1.0};
    // 5 and 33 have no formula of their own (33 carries parameters), 45 is custom.
    for (int type : {0, 1, 2, 3, 4, 5, 33, 45}) {
        for (double t : samples)
            cases.push_back({type, t, t});
        cases.push_back({type, -0.5, 0.0});
        cases.push_back({type, 1.5, 1.0});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Types, KmEasingCurveFormulaTest, ::testing::ValuesIn(easingCases()));

TEST(KmEasingCurveTest, InOutQuadIsSlowFastSlow)
{
    // By the formula of case 3 the three steps are 0.02, 0.19 and 0.02. Case 4 would give 0.18
    // early and 0.01 in the middle, so mixing up the two fails here.
    KmEasingCurve curve(KmEasingCurve::InOutQuad);
    const double early = curve.valueForProgress(0.1) - curve.valueForProgress(0.0);
    const double middle = curve.valueForProgress(0.55) - curve.valueForProgress(0.45);
    const double late = curve.valueForProgress(1.0) - curve.valueForProgress(0.9);
    EXPECT_LT(early, middle);
    EXPECT_LT(late, middle);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0.5), 0.5);
}

TEST(KmEasingCurveTest, ChangingTypeChangesTheFormula)
{
    KmEasingCurve curve;
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0.5), 0.5);
    curve.setType(KmEasingCurve::InQuad);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0.5), 0.25);
    curve.setType(KmEasingCurve::InBack);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0.3), 0.3) << "the back family has no formula here";
    EXPECT_TRUE(curve.hasParameters());
    // Back to a formula type: the parameter block stays, and the formula applies again.
    curve.setType(KmEasingCurve::OutQuad);
    EXPECT_TRUE(curve.hasParameters());
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0.5), 0.75);
}

TEST(KmEasingCurveTest, ParameterisedFamiliesCarryTheirDefaults)
{
    KmEasingCurve plain(KmEasingCurve::OutQuad);
    EXPECT_FALSE(plain.hasParameters());
    for (int type : {29, 32, 33, 36, 37, 40}) {
        KmEasingCurve curve(type);
        EXPECT_TRUE(curve.hasParameters()) << type;
        EXPECT_DOUBLE_EQ(curve.period(), 0.3) << type;
        EXPECT_DOUBLE_EQ(curve.amplitude(), 1.0) << type;
        EXPECT_DOUBLE_EQ(curve.overshoot(), 1.70158) << type;
    }
}

TEST(KmEasingCurveTest, CopiesOwnTheirParameters)
{
    KmEasingCurve* original = new KmEasingCurve(KmEasingCurve::InElastic);
    KmEasingCurve copy(*original);
    KmEasingCurve assigned;
    assigned = *original;
    EXPECT_TRUE(copy == *original);
    EXPECT_TRUE(assigned == *original);
    delete original;
    // The copies still read their own blocks.
    EXPECT_TRUE(copy.hasParameters());
    EXPECT_DOUBLE_EQ(copy.period(), 0.3);
    EXPECT_DOUBLE_EQ(assigned.amplitude(), 1.0);
    // Self-assignment must not free the block before it is copied.
    assigned = assigned;
    EXPECT_TRUE(assigned.hasParameters());
}

} // namespace
