#include "gui/app/KmTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A plain 3 x 3 reference, row by row, independent of the type-specialised code under test.
struct Matrix {
    double m[3][3];
};

// Row 0 holds the factors of x, row 1 those of y and row 2 those of the constant 1; the columns
// give x', y' and w.
Matrix toMatrix(const KmTransform &t)
{
    return Matrix{{{t.m11(), t.m12(), t.m13()}, {t.m21(), t.m22(), t.m23()}, {t.dx(), t.dy(), t.m33()}}};
}

// The left factor acts first: a translation by 5 times a scale by 2 puts 5 * 2 = 10 in the bottom
// row, while the reverse order leaves 5 there.
Matrix multiply(const Matrix &a, const Matrix &b)
{
    // The braces zero the entries, which the loop only adds to.
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

void referenceMap(const Matrix &m, double x, double y, double *outX, double *outY)
{
    const double px = m.m[0][0] * x + m.m[1][0] * y + m.m[2][0];
    const double py = m.m[0][1] * x + m.m[1][1] * y + m.m[2][1];
    // w is 1 for an affine matrix. The division below needs it to be non-zero, so callers must
    // choose their point accordingly.
    const double w = m.m[0][2] * x + m.m[1][2] * y + m.m[2][2];
    *outX = px / w;
    *outY = py / w;
}

// For a projective matrix only the ratios matter, so compare after normalising m33.
void expectSameMatrix(const Matrix &actual, const Matrix &expected, bool projective)
{
    // Multiplying all nine entries by one factor leaves the mapping unchanged, so each side is
    // divided by its own m33, which must not be zero. Affine matrices are compared as they stand,
    // which also checks that m33 is right.
    const double sa = projective ? actual.m[2][2] : 1.0;
    const double se = projective ? expected.m[2][2] : 1.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual.m[i][j] / sa, expected.m[i][j] / se, 1e-9) << "entry " << i << j;
}

struct Sample {
    const char *name;
    KmTransform transform;
    KmTransform::Type type;
};

// One transform of every kind, each made the way the library makes them.
std::vector<Sample> samples()
{
    KmTransform scaled;
    scaled.translate(3, -4).scale(2, 0.5);
    // The rows (c, s) and (-s, c) are at right angles, as a rotation needs. In the shear sample
    // their dot product is 1 * 0.5 + 0.25 * 1 = 0.75.
    const double c = std::cos(0.5);
    const double s = std::sin(0.5);
    return {
        {"identity", KmTransform(), KmTransform::TypeIdentity},
        {"translation", KmTransform::fromTranslate(7, -2), KmTransform::TypeTranslate},
        {"scale", scaled, KmTransform::TypeScale},
        {"rotation", KmTransform(c, s, -s, c, 10, 20), KmTransform::TypeRotate},
        {"shear", KmTransform(1, 0.25, 0.5, 1, -3, 4), KmTransform::TypeShear},
        {"projective", KmTransform(1, 0.1, 0.001, 0.2, 1.5, 0.002, 5, 6, 1), KmTransform::TypeProject},
    };
}

} // namespace

TEST(KmTransformTest, DefaultIsIdentity)
{
    KmTransform t;
    EXPECT_EQ(t.type(), KmTransform::TypeIdentity);
    const KmPointF p = t.map(KmPointF(3.25, -1.5));
    EXPECT_EQ(p.x(), 3.25);
    EXPECT_EQ(p.y(), -1.5);
}

struct TypeCase {
    const char *name;
    double v[9]; // m11 m12 m13 m21 m22 m23 dx dy m33
    KmTransform::Type expected;
};

void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.name << " [";
    for (int i = 0; i < 9; ++i)
        *os << (i ? " " : "") << c.v[i];
    *os << "] type " << c.expected;
}

class KmTransformTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(KmTransformTypeTest, ClassifiesAfterSettingAllValues)
{
    const TypeCase &c = GetParam();
    KmTransform t;
    t.setMatrix(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6], c.v[7], c.v[8]);
    EXPECT_EQ(t.type(), c.expected);
    // Asking again answers from the cache with the same result.
    EXPECT_EQ(t.type(), c.expected);
}

// The most general property present decides: a scale with dx = 5 is still a scale, and m33 = 2
// alone makes the matrix projective. Deviations of 1e-13 count as none, so fuzzyIdentity stays an
// identity. The 6.123e-17 in rotation90 is about what the cosine of a quarter turn gives in
// doubles; the rows' dot product is 0 there, but 0.5 for shear.
INSTANTIATE_TEST_SUITE_P(Kinds, KmTransformTypeTest,
    ::testing::Values(
        TypeCase{"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, KmTransform::TypeIdentity},
        TypeCase{"fuzzyIdentity", {1 + 1e-13, 1e-13, -1e-13, 0, 1, 0, 1e-13, -1e-13, 1 + 1e-13},
            KmTransform::TypeIdentity},
        TypeCase{"translation", {1, 0, 0, 0, 1, 0, 0, 2, 1}, KmTransform::TypeTranslate},
        TypeCase{"scale", {2, 0, 0, 0, 1, 0, 5, 0, 1}, KmTransform::TypeScale},
        TypeCase{"negativeScale", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, KmTransform::TypeScale},
        TypeCase{"rotation90", {6.123e-17, 1, 0, -1, 6.123e-17, 0, 0, 0, 1}, KmTransform::TypeRotate},
        TypeCase{"shear", {1, 0.5, 0, 0, 1, 0, 0, 0, 1}, KmTransform::TypeShear},
        TypeCase{"projectiveM13", {1, 0, 0.01, 0, 1, 0, 0, 0, 1}, KmTransform::TypeProject},
        TypeCase{"projectiveM33", {1, 0, 0, 0, 1, 0, 0, 0, 2}, KmTransform::TypeProject}),
    [](const ::testing::TestParamInfo<TypeCase> &info) { return std::string(info.param.name); });

TEST(KmTransformTest, FromTranslateOfZeroIsIdentity)
{
    EXPECT_EQ(KmTransform::fromTranslate(0, 0).type(), KmTransform::TypeIdentity);
    EXPECT_EQ(KmTransform::fromTranslate(0, 1).type(), KmTransform::TypeTranslate);
}

TEST(KmTransformTest, TranslateThenScaleIsScaleAndInvertsBack)
{
    KmTransform t;
    t.translate(5, 0);
    EXPECT_EQ(t.type(), KmTransform::TypeTranslate);
    t.scale(2, 2);
    EXPECT_EQ(t.type(), KmTransform::TypeScale);

    // Starts false, so the assertion passes only if inverted() sets the flag.
    bool invertible = false;
    const KmTransform inverse = t.inverted(&invertible);
    ASSERT_TRUE(invertible);
    EXPECT_EQ(inverse.type(), KmTransform::TypeScale);
    // Forwards, 5 maps to 2 * 5 + 5 = 15, so the inverse takes 15 to (15 - 5) / 2 = 5.
    const KmPointF p = inverse.map(KmPointF(15, 0));
    EXPECT_DOUBLE_EQ(p.x(), 5);
    EXPECT_DOUBLE_EQ(p.y(), 0);
}

TEST(KmTransformTest, TranslateAndScaleActInLocalCoordinates)
{
    // Scaling after translating scales the point first: (1, 1) -> (2, 3) -> (12, 13).
    KmTransform t = KmTransform::fromTranslate(10, 10);
    t.scale(2, 3);
    KmPointF p = t.map(KmPointF(1, 1));
    EXPECT_DOUBLE_EQ(p.x(), 12);
    EXPECT_DOUBLE_EQ(p.y(), 13);
    // A further translation is scaled too: dx grows by 1 * 2, dy by 1 * 3.
    t.translate(1, 1);
    p = t.map(KmPointF(0, 0));
    EXPECT_DOUBLE_EQ(p.x(), 12);
    EXPECT_DOUBLE_EQ(p.y(), 13);
}

TEST(KmTransformTest, TranslateAndScaleMatchMatrixProductsForEveryKind)
{
    for (const Sample &sample : samples()) {
        SCOPED_TRACE(sample.name);
        const bool projective = sample.type == KmTransform::TypeProject;

        KmTransform translated = sample.transform;
        translated.translate(3, -5);
        // The new step goes in front of what the transform already does, so it is the left factor
        // of the reference product.
        const Matrix expectedT = multiply(toMatrix(KmTransform::fromTranslate(3, -5)), toMatrix(sample.transform));
        expectSameMatrix(toMatrix(translated), expectedT, projective);

        KmTransform scaled = sample.transform;
        scaled.scale(2, -3);
        KmTransform pureScale;
        pureScale.scale(2, -3);
        const Matrix expectedS = multiply(toMatrix(pureScale), toMatrix(sample.transform));
        expectSameMatrix(toMatrix(scaled), expectedS, projective);
    }
}

TEST(KmTransformTest, TranslateAndScaleByNeutralValuesChangeNothing)
{
    for (const Sample &sample : samples()) {
        SCOPED_TRACE(sample.name);
        KmTransform t = sample.transform;
        // Kind and values must both survive: translating by 0 must not turn the identity into a
        // translation, nor scaling by 1 turn it into a scale.
        t.translate(0, 0);
        t.scale(1, 1);
        EXPECT_TRUE(t == sample.transform);
        EXPECT_EQ(t.type(), sample.type);
    }
}

TEST(KmTransformTest, SampleKindsAreAsBuilt)
{
    for (const Sample &sample : samples())
        EXPECT_EQ(sample.transform.type(), sample.type) << sample.name;
}

TEST(KmTransformTest, ProductOfEveryPairMatchesMatrixProduct)
{
    const std::vector<Sample> all = samples();
    for (const Sample &a : all) {
        for (const Sample &b : all) {
            SCOPED_TRACE(std::string(a.name) + " then " + b.name);
            const KmTransform product = a.transform * b.transform;
            const Matrix expected = multiply(toMatrix(a.transform), toMatrix(b.transform));
            // One projective factor can move m33 away from 1: the translation sample followed by
            // the projective one gives 7 * 0.001 - 2 * 0.002 + 1 = 1.003.
            const bool projective = a.type == KmTransform::TypeProject || b.type == KmTransform::TypeProject;
            expectSameMatrix(toMatrix(product), expected, projective);
            // The cached kind agrees with classifying the same values from scratch (a
            // non-uniform scale followed by a rotation is a shear, not a rotation).
            KmTransform fresh;
            fresh.setMatrix(product.m11(), product.m12(), product.m13(), product.m21(),
                product.m22(), product.m23(), product.dx(), product.dy(), product.m33());
            EXPECT_EQ(product.type(), fresh.type());

            // Mapping through the product is mapping through a, then b.
            const KmPointF p(3.5, -2.25);
            const KmPointF viaProduct = product.map(p);
            const KmPointF viaBoth = b.transform.map(a.transform.map(p));
            EXPECT_NEAR(viaProduct.x(), viaBoth.x(), 1e-9);
            EXPECT_NEAR(viaProduct.y(), viaBoth.y(), 1e-9);
        }
    }
}

// The factors' kinds alone cannot give the answer here. The offsets cancel as 4 - 4 = 0 and the
// scales as 2 * 0.5 = 1, so the kind has to follow from the resulting values, for * and *= alike.
TEST(KmTransformTest, ProductThatCancelsOutIsReclassified)
{
    KmTransform there = KmTransform::fromTranslate(4, 4);
    KmTransform back = KmTransform::fromTranslate(-4, -4);
    EXPECT_EQ((there * back).type(), KmTransform::TypeIdentity);

    KmTransform twice;
    twice.scale(2, 2);
    KmTransform half;
    half.scale(0.5, 0.5);
    twice *= half;
    EXPECT_EQ(twice.type(), KmTransform::TypeIdentity);
}

TEST(KmTransformTest, InverseOfEveryKindUndoesIt)
{
    for (const Sample &sample : samples()) {
        SCOPED_TRACE(sample.name);
        bool invertible = false;
        const KmTransform inverse = sample.transform.inverted(&invertible);
        // A failure ends the test here, since a singular transform yields the identity and the
        // checks below would say nothing about a real inverse.
        ASSERT_TRUE(invertible);
        EXPECT_EQ(inverse.type(), sample.type);

        const Matrix roundTrip = multiply(toMatrix(sample.transform), toMatrix(inverse));
        const Matrix identity = toMatrix(KmTransform());
        // The projective round trip has to match the identity only up to a common factor.
        expectSameMatrix(roundTrip, identity, sample.type == KmTransform::TypeProject);

        for (const KmPointF p : {KmPointF(0, 0), KmPointF(12.5, -7), KmPointF(-30, 44)}) {
            const KmPointF back = inverse.map(sample.transform.map(p));
            EXPECT_NEAR(back.x(), p.x(), 1e-9);
            EXPECT_NEAR(back.y(), p.y(), 1e-9);
        }
    }
}

struct SingularCase {
    const char *name;
    KmTransform transform;
};

void PrintTo(const SingularCase& c, std::ostream* os)
{
    *os << c.name;
}

class KmTransformSingularTest : public ::testing::TestWithParam<SingularCase> {};

TEST_P(KmTransformSingularTest, GivesIdentityAndClearsTheFlag)
{
    // Starts true, unlike in the tests of successful inversion, so that clearing it can be
    // observed.
    bool invertible = true;
    const KmTransform inverse = GetParam().transform.inverted(&invertible);
    EXPECT_FALSE(invertible);
    EXPECT_EQ(inverse.type(), KmTransform::TypeIdentity);
    EXPECT_TRUE(inverse == KmTransform());
}

// The 1e-13 in scaleX0 is close enough to zero to make a scale singular. The shear gives exactly 1
// * 4 - 2 * 2 = 0. In the projective case the third row (1, 1, 2) is the sum of the other two, so
// its determinant is 0.
INSTANTIATE_TEST_SUITE_P(Kinds, KmTransformSingularTest,
    ::testing::Values(
        SingularCase{"scaleX0", KmTransform(1e-13, 0, 0, 3, 0, 0)},
        SingularCase{"scaleY0", KmTransform(2, 0, 0, 0, 5, 5)},
        SingularCase{"shearDeterminant0", KmTransform(1, 2, 2, 4, 0, 0)},
        SingularCase{"projectiveDeterminant0", KmTransform(1, 0, 1, 0, 1, 1, 1, 1, 2)}),
    [](const ::testing::TestParamInfo<SingularCase> &info) { return std::string(info.param.name); });

TEST(KmTransformTest, ShearWithTinyButNonZeroDeterminantStillInverts)
{
    // Only an exact zero counts as singular for the affine kinds.
    const KmTransform t(1e-7, 1, 1, 1e-7 + 1e-8, 0, 0);
    ASSERT_EQ(t.type(), KmTransform::TypeShear);
    bool invertible = false;
    t.inverted(&invertible);
    EXPECT_TRUE(invertible);
}

TEST(KmTransformTest, DeterminantAndAdjointGiveTheInverse)
{
    for (const Sample &sample : samples()) {
        SCOPED_TRACE(sample.name);
        const double det = sample.transform.determinant();
        // A matrix times its adjoint is the determinant times the identity, so the diagonal must
        // equal det and the rest 0. Nothing is normalised by m33, so the adjoint's overall factor
        // is checked too.
        const Matrix product = multiply(toMatrix(sample.transform), toMatrix(sample.transform.adjoint()));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(product.m[i][j], i == j ? det : 0.0, 1e-9);
    }
    EXPECT_DOUBLE_EQ(KmTransform(2, 0, 0, 3, 7, 7).determinant(), 6.0);
}

TEST(KmTransformTest, ScalarMultiplyAndDivide)
{
    KmTransform t(1, 2, 3, 4, 5, 6);
    // The scalar reaches the offsets and m33 as well: dy goes from 6 to 12 and m33 from 1 to 2.
    t *= 2;
    EXPECT_EQ(t.m11(), 2);
    EXPECT_EQ(t.m22(), 8);
    EXPECT_EQ(t.dy(), 12);
    EXPECT_EQ(t.m33(), 2);
    t /= 0; // ignored
    EXPECT_EQ(t.m11(), 2);
    t /= 2;
    EXPECT_EQ(t.m11(), 1);
    EXPECT_EQ(t.m33(), 1);

    KmTransform scaledIdentity;
    scaledIdentity *= 3;
    // Scalar multiplication of the identity is expected to report a scale, whereas setMatrix with
    // m33 = 2 in the table above reports a projective kind.
    EXPECT_EQ(scaledIdentity.type(), KmTransform::TypeScale);
}

TEST(KmTransformTest, ResetGivesIdentity)
{
    KmTransform t(1, 0.5, 0.5, 1, 3, 3);
    t.reset();
    EXPECT_EQ(t.type(), KmTransform::TypeIdentity);
    EXPECT_TRUE(t == KmTransform());
}

struct PointCase {
    double dx, dy;
    int x, y;
    int expectedX, expectedY;
};

void PrintTo(const PointCase& c, std::ostream* os)
{
    *os << "translate (" << c.dx << ", " << c.dy << "), point (" << c.x << ", " << c.y << ") to (" << c.expectedX << ", "
        << c.expectedY << ")";
}

class KmTransformRoundingTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(KmTransformRoundingTest, IntegerPointsRoundHalvesUp)
{
    const PointCase &c = GetParam();
    // Halves go towards positive infinity, not away from zero: 2 + 0.5 = 2.5 gives 3, but -2 - 0.5
    // = -2.5 gives -2. Just past the half, -2.51 gives -3.
    const KmPoint p = KmTransform::fromTranslate(c.dx, c.dy).map(KmPoint(c.x, c.y));
    EXPECT_EQ(p.x(), c.expectedX);
    EXPECT_EQ(p.y(), c.expectedY);
}

INSTANTIATE_TEST_SUITE_P(Halves, KmTransformRoundingTest,
    ::testing::Values(PointCase{0.5, -0.5, 2, -2, 3, -2}, PointCase{0.49, -0.51, 2, -2, 2, -3},
        PointCase{-0.5, 0.5, -2, 2, -2, 3}, PointCase{0.25, 0.75, 0, 0, 0, 1}));

TEST(KmTransformTest, ScaleMapsPointAndRect)
{
    KmTransform t;
    t.scale(-1, 1);
    const KmRectF r = t.map(KmRectF(0, 0, 10, 10));
    // Mirroring sends x from 0..10 to 0..-10; the result must still start at its smaller edge and
    // have a positive width.
    EXPECT_DOUBLE_EQ(r.x(), -10);
    EXPECT_DOUBLE_EQ(r.y(), 0);
    EXPECT_DOUBLE_EQ(r.width(), 10);
    EXPECT_DOUBLE_EQ(r.height(), 10);

    KmTransform both = KmTransform::fromTranslate(1, 2);
    both.scale(2, -0.5);
    const KmRectF s = both.map(KmRectF(1, 2, 3, 4));
    // x runs from 2 * 1 + 1 = 3 to 2 * 4 + 1 = 9. y runs from -0.5 * 2 + 2 = 1 down to -0.5 * 6 +
    // 2 = -1, so the rectangle starts at -1 with height 2.
    EXPECT_DOUBLE_EQ(s.x(), 3);
    EXPECT_DOUBLE_EQ(s.y(), -1);
    EXPECT_DOUBLE_EQ(s.width(), 6);
    EXPECT_DOUBLE_EQ(s.height(), 2);
}

TEST(KmTransformTest, TranslationMovesRect)
{
    const KmRectF r = KmTransform::fromTranslate(2.5, -1).map(KmRectF(1, 1, 4, 5));
    EXPECT_DOUBLE_EQ(r.x(), 3.5);
    EXPECT_DOUBLE_EQ(r.y(), 0);
    EXPECT_DOUBLE_EQ(r.width(), 4);
    EXPECT_DOUBLE_EQ(r.height(), 5);
}

TEST(KmTransformTest, RotationMapsRectToBoundingBox)
{
    // A quarter turn: (x, y) -> (-y, x).
    const KmTransform quarter(0, 1, -1, 0, 0, 0);
    ASSERT_EQ(quarter.type(), KmTransform::TypeRotate);
    const KmRectF r = quarter.map(KmRectF(1, 2, 10, 4));
    // The input covers x 1..11 and y 2..6, which become y' 1..11 and x' -6..-2, so width and
    // height change places.
    EXPECT_NEAR(r.x(), -6, 1e-12);
    EXPECT_NEAR(r.y(), 1, 1e-12);
    EXPECT_NEAR(r.width(), 4, 1e-12);
    EXPECT_NEAR(r.height(), 10, 1e-12);
}

TEST(KmTransformTest, ProjectiveMapsDivideByW)
{
    KmTransform t;
    t.setMatrix(1, 0, 0.5, 0, 1, 0, 0, 0, 1);
    ASSERT_EQ(t.type(), KmTransform::TypeProject);
    const KmPointF p = t.map(KmPointF(2, 4)); // w = 0.5 * 2 + 1 = 2
    EXPECT_DOUBLE_EQ(p.x(), 1);
    EXPECT_DOUBLE_EQ(p.y(), 2);

    const KmRectF r = t.map(KmRectF(0, 0, 2, 2)); // corners' w: 1, 2, 2, 1
    double ex = 0, ey = 0;
    referenceMap(toMatrix(t), 2, 2, &ex, &ey);
    EXPECT_DOUBLE_EQ(r.x(), 0);
    EXPECT_DOUBLE_EQ(r.y(), 0);
    // The corners land on (0, 0), (1, 0), (1, 1) and (0, 2). The box must take in all four: the
    // mapped (2, 2) corner reaches only y = 1, as ey confirms, and the height of 2 comes from (0,
    // 2).
    EXPECT_DOUBLE_EQ(r.width(), 1);
    EXPECT_DOUBLE_EQ(r.height(), 2);
    EXPECT_DOUBLE_EQ(ey, 1);
}

TEST(KmTransformTest, ProjectiveRectBehindTheViewerIsEmpty)
{
    KmTransform t;
    t.setMatrix(1, 0, -1, 0, 1, 0, 0, 0, 1); // w = 1 - x, which reaches 0 at x = 1
    // The corners at x = 0 have w = 1 but those at x = 2 have w = -1. Dividing would put the
    // latter at x = -2 and give a meaningless box, so an all-zero rectangle is expected.
    const KmRectF r = t.map(KmRectF(0, 0, 2, 1));
    EXPECT_EQ(r.x(), 0);
    EXPECT_EQ(r.y(), 0);
    EXPECT_EQ(r.width(), 0);
    EXPECT_EQ(r.height(), 0);
}
