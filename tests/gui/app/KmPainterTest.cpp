/*
 * Checks KmPainter by drawing on small KmImageSurface objects and reading the pixels back, mostly
 * with exact comparisons. A typical test makes a fresh surface, attaches a painter, sets state
 * such as a clip or transform, draws, and then compares pixels, counts them or measures their
 * extent. Expected positions come from hand-computed geometry or from generated PNG images whose
 * colours encode source coordinates. Parameterised fixtures run one body over a table of cases and
 * share the start-up of the common fixture. KmRect edges are inclusive, while KmRectF takes a
 * position and a size, so the two must not be mixed up when a case is changed.
 */
#include "gui/app/KmPainter.h"

#include "tests/support/PaintTestSupport.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmRegion.h"
#include "gui/app/KmTransform.h"
#include "tests/support/KmTestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Also the value that untouched pixels of a new surface are expected to hold, so comparing with it
// proves that nothing was drawn there.
const KmColor kTransparent(0, 0, 0, 0);
const KmColor kRed(255, 0, 0, 255);
const KmColor kBlue(0, 0, 255, 255);

class KmPainterTest : public ::testing::Test
{
protected:
    // GDI+ has to be running before a surface, image or font is used. SetUp runs ahead of each
    // test body, and the parameterised fixtures inherit it, so a fixture that overrides it must
    // call this one.
    void SetUp() override { ensureGdiplusForTests(); }

    // Counts the pixels of `surface` for which `predicate` holds inside [x0, x1) x [y0, y1).
    template <typename Predicate>
    int countPixels(const KmImageSurface &surface, int x0, int y0, int x1, int y1, Predicate predicate)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (predicate(pixelAt(surface, x, y)))
                    ++count;
        return count;
    }
};

} // namespace

// ---- Nine-patch borders ------------------------------------------------------------------

struct BorderCase {
    const char *name;
    int imageWidth, imageHeight;
    // Margins in image pixels, in the order drawBorderImage takes them. They say how much of the
    // image belongs to the fixed corners and edges; what is left between them is the centre.
    int left, top, right, bottom;
    // Inclusive edges, which is why the cases write the far edge as start + size - 1: from 3 to 3
    // + 45 - 1 = 47 is 45 pixels.
    KmRect target;
};

// GoogleTest finds this overload through argument-dependent lookup, so it must stay in the same
// namespace as BorderCase. Without it a failing case would be reported as raw bytes.
void PrintTo(const BorderCase& c, std::ostream* os)
{
    *os << c.name << ": image " << c.imageWidth << " x " << c.imageHeight << ", margins " << c.left << "/" << c.top << "/"
        << c.right << "/" << c.bottom << ", target " << ::testing::PrintToString(c.target);
}

class KmPainterBorderTest : public KmPainterTest, public ::testing::WithParamInterface<BorderCase>
{
};

// Every source pixel has its own colour, so a pixel read back tells where it came from.
static KmColor sourceColor(int x, int y)
{
    // The casts wrap modulo 256: x = 40 gives 283, stored as 27. Because 7 is odd, two columns
    // less than 256 apart still differ in red, and the same holds for rows and green. Neighbours
    // differ by 7, more than the tolerance of 2 used with isNear, so a shift by one pixel is
    // noticed.
    return KmColor(uint8_t(x * 7 + 3), uint8_t(y * 7 + 3), uint8_t(128 + x + y), 255);
}

// Where a target column (or row) takes its pixels from: the near margin as is, the far margin
// as is, and in between the edge strip repeated from the start of the image's centre.
struct SourceIndex {
    int index = -1; // -1: outside the target
    // Kept per axis because a pixel is left out as centre only when both its column and its row
    // are in the centre. If just one of them is, the pixel belongs to a tiled edge.
    bool inCentre = false;
};

// Where a target smaller than its margins makes the two margins overlap, the far one wins: it
// is drawn after the near one. A centre of size 0 has nothing to repeat.
static SourceIndex sourceIndex(int t, int first, int last, int before, int after, int imageSize)
{
    // Needs margins that together do not exceed the image, otherwise this is negative. For a
    // 14-pixel image with margins 0 and 5 it is 9.
    const int centre = imageSize - before - after;
    if (t < first || t > last)
        return {};
    // Tested before the near margin so that the far one wins an overlap. With a target from 2 to
    // 16, margins of 10 and a 30-pixel image, t = 6 is still near and gives 4, while t = 7 is far
    // and gives 10 + 10 + 0 = 20.
    if (t > last - after)
        return {before + centre + (t - (last - after + 1)), false};
    if (t < first + before)
        return {t - first, false};
    // Guards the modulo below against division by zero. The index -1 makes the caller expect a
    // transparent pixel: with margins of 15 and a target from 1 to 50, columns 16 to 35 stay
    // empty.
    if (centre == 0)
        return {-1, true};
    // The repeat starts at the near margin's inner end, not at the target's edge. For a target
    // starting at 3 with margin 10 and centre 10, t = 13, 23 and 33 all give 10, and the last
    // centre column, t = 37, gives 10 + 24 % 10 = 14.
    return {before + (t - first - before) % centre, true};
}

TEST_P(KmPainterBorderTest, CornersAtNaturalSizeAndEdgesTiled)
{
    const BorderCase &c = GetParam();
    const KmImage image = KmImage::fromData(makePng(c.imageWidth, c.imageHeight, sourceColor));
    ASSERT_FALSE(image.isNull());

    // As right() and bottom() are inclusive, adding 6 leaves five spare columns and rows past the
    // target, where drawing too far would show up.
    KmImageSurface surface(c.target.right() + 6, c.target.bottom() + 6);
    KmPainter painter(&surface);
    painter.drawBorderImage(c.target, image, c.left, c.top, c.right, c.bottom);

    int mismatches = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            // Columns and rows are resolved independently with the same function, so corners,
            // edges and centre all follow from combining the two results.
            const SourceIndex sx = sourceIndex(x, c.target.left(), c.target.right(), c.left, c.right, c.imageWidth);
            const SourceIndex sy = sourceIndex(y, c.target.top(), c.target.bottom(), c.top, c.bottom, c.imageHeight);
            // Outside the target and in the centre nothing is drawn.
            const bool drawn = sx.index >= 0 && sy.index >= 0 && !(sx.inCentre && sy.inCentre);
            const KmColor expected = drawn ? sourceColor(sx.index, sy.index) : kTransparent;
            const KmColor actual = pixelAt(surface, x, y);
            // The counter goes up for each wrong pixel, but only the first five are printed. The
            // total is checked after the loops, so a badly wrong image fails with a readable log.
            if (actual != expected && ++mismatches <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") expected "
                              << ::testing::PrintToString(expected) << " got " << ::testing::PrintToString(actual);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The lambda turns the case name into the test name, so names must be unique and hold only
// letters, digits and underscores. In unevenMargins both centres are 8 pixels, stretched over 21
// columns and 19 rows, so the two axes end in partial tiles of different length: 5 and 3. In
// progressTrack the seventh centre row wraps round to the first of the six in the image.
INSTANTIATE_TEST_SUITE_P(Cases, KmPainterBorderTest,
    ::testing::Values(
        // A 10-pixel edge strip along a 25-pixel centre: two whole tiles and a 5-pixel piece.
        BorderCase{"strip10centre25", 30, 30, 10, 10, 10, 10, KmRect::fromEdges(3, 4, 3 + 45 - 1, 4 + 45 - 1)},
        BorderCase{"unevenMargins", 20, 16, 4, 6, 8, 2, KmRect::fromEdges(2, 1, 2 + 33 - 1, 1 + 27 - 1)},
        BorderCase{"exactFit", 12, 12, 3, 3, 3, 3, KmRect::fromEdges(0, 0, 11, 11)},
        BorderCase{"noLeftOrTop", 14, 14, 0, 0, 5, 5, KmRect::fromEdges(1, 1, 30, 20)},
        // The product's own shapes: a 130 x 41 button skin with margins 15, 0, 15, 0 on a
        // narrower button; a skin that is all margins (a centre 0 wide) on a wider one; targets
        // smaller than their margins, whose far margins overlap the near ones.
        BorderCase{"buttonNarrowerThanSkin", 130, 41, 15, 0, 15, 0, KmRect::fromEdges(2, 3, 2 + 100 - 1, 3 + 41 - 1)},
        BorderCase{"centreZeroWide", 30, 20, 15, 0, 15, 0, KmRect::fromEdges(1, 1, 1 + 50 - 1, 1 + 20 - 1)},
        BorderCase{"buttonSmallerThanMargins", 130, 41, 15, 0, 15, 0, KmRect::fromEdges(0, 0, 19, 40)},
        BorderCase{"targetSmallerThanMargins", 30, 30, 10, 10, 10, 10, KmRect::fromEdges(2, 2, 2 + 15 - 1, 2 + 15 - 1)},
        // The progress track: 3, 3, 3, 3 into 601 x 13 from a 600 x 12 image.
        BorderCase{"progressTrack", 600, 12, 3, 3, 3, 3, KmRect::fromEdges(0, 0, 600, 12)}),
    [](const ::testing::TestParamInfo<BorderCase> &info) { return std::string(info.param.name); });

TEST_F(KmPainterTest, BorderImageOfNullImageDrawsNothing)
{
    KmImageSurface surface(20, 20);
    KmPainter painter(&surface);
    // The target and the margins are valid here, so the null image alone has to stop the drawing.
    painter.drawBorderImage(KmRect::fromEdges(0, 0, 19, 19), KmImage(), 5, 5, 5, 5);
    EXPECT_EQ(countPixels(surface, 0, 0, 20, 20, [](const KmColor &c) { return c.alpha() != 0; }), 0);
}

// ---- Text --------------------------------------------------------------------------------

TEST_F(KmPainterTest, OpaqueTextIsDrawnWithAlpha254InItsColour)
{
    KmFont font("Microsoft YaHei");
    // An assertion rather than an expectation: without the font the measurements below would say
    // nothing about the painter.
    ASSERT_TRUE(KmFont::canCreate(font)) << "the test prefix maps Microsoft YaHei to WenQuanYi Micro Hei";
    font.setSize(24);
    font.setColor(KmColor(200, 30, 40, 255));

    KmImageSurface surface(240, 60);
    KmPainter painter(&surface);
    painter.drawText(KmRectF(10, 10, 220, 40), KmString(L"\x5378\x8F7D QX \x8BED\x97F3"), font);

    int inked = 0;
    int maxAlpha = 0;
    // Start values beyond the 240 x 60 surface on the opposite side, so the first inked pixel
    // replaces all four.
    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const KmColor c = pixelAt(surface, x, y);
            if (c.alpha() == 0)
                continue;
            ++inked;
            maxAlpha = std::max(maxAlpha, int(c.alpha()));
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            // Coverage only changes alpha: the colour of every inked pixel is the text's.
            if (c.alpha() > 200) {
                // The pixel's own alpha is put into the expected colour, so only red, green and
                // blue are really compared.
                EXPECT_TRUE(isNear(c, KmColor(200, 30, 40, c.alpha()), 2)) << x << ", " << y;
            }
        }
    }
    // Chinese glyphs at 24 pixels ink hundreds of pixels; a missing font inks none.
    EXPECT_GT(inked, 300);
    // The font colour has alpha 255, yet the strongest pixel must have 254. The exact match proves
    // two things: some pixel is fully covered, and none reaches 255.
    EXPECT_EQ(maxAlpha, 254);
    // Everything lies in the layout rectangle, starting at its near edges.
    EXPECT_GE(left, 10);
    // Allows the first glyph up to 20 pixels of side bearing and layout padding after the
    // rectangle's left edge at 10.
    EXPECT_LT(left, 30);
    EXPECT_GE(top, 10);
    // The layout rectangle is 220 x 40 at (10, 10), so it ends before column 230 and row 50.
    EXPECT_LT(right, 230);
    EXPECT_LT(bottom, 50);
}

TEST_F(KmPainterTest, TranslucentTextKeepsItsAlpha)
{
    KmFont font("Microsoft YaHei");
    font.setSize(24);
    font.setColor(KmColor(0, 0, 255, 128));
    KmImageSurface surface(120, 40);
    KmPainter painter(&surface);
    painter.drawText(KmRectF(0, 0, 120, 40), KmString(L"\x5378\x8F7D"), font);
    int maxAlpha = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            maxAlpha = std::max(maxAlpha, int(pixelAt(surface, x, y).alpha()));
    // The font's alpha of 128 may lose up to two steps but must not grow. The lower bound also
    // fails when no text is drawn, since the maximum then stays 0.
    EXPECT_GE(maxAlpha, 126);
    EXPECT_LE(maxAlpha, 128);
}

struct AlignmentCase {
    int alignment;
    // One fraction serves both axes, because the single alignment value is expected to act
    // horizontally and vertically alike.
    double expectedCentreFraction; // where the ink's centre lies across the rectangle
};

void PrintTo(const AlignmentCase& c, std::ostream* os)
{
    *os << "alignment 0x" << std::hex << c.alignment << std::dec << ", ink centre at " << c.expectedCentreFraction;
}

class KmPainterAlignmentTest : public KmPainterTest, public ::testing::WithParamInterface<AlignmentCase>
{
};

TEST_P(KmPainterAlignmentTest, AlignsBothWays)
{
    KmFont font("Microsoft YaHei");
    font.setSize(16);
    font.setColor(kBlue);
    KmImageSurface surface(300, 120);
    KmPainter painter(&surface);
    painter.drawText(KmRectF(0, 0, 300, 120), KmString(L"\x5378\x8F7D"), font, GetParam().alignment);

    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (pixelAt(surface, x, y).alpha() == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Must come before the centre is computed: with no ink, the start values 1000 and -1 would
    // average to a meaningless 499.5.
    ASSERT_GE(right, 0) << "no text drawn";
    const double f = GetParam().expectedCentreFraction;
    // The tolerances cover the glyphs' own size while keeping the three cases apart. Across 300
    // columns the accepted centres are -9 to 51, 120 to 180 and 249 to 309; the bands for the 120
    // rows do not touch either.
    EXPECT_NEAR((left + right) / 2.0, 300 * f, 30);
    EXPECT_NEAR((top + bottom) / 2.0, 120 * f, 20);
}

// No name generator is given, so GoogleTest numbers these cases by position; reordering them
// changes which test a number refers to.
INSTANTIATE_TEST_SUITE_P(Alignments, KmPainterAlignmentTest,
    ::testing::Values(AlignmentCase{KmPainter::AlignNear, 0.07}, AlignmentCase{KmPainter::AlignCenter, 0.5},
        AlignmentCase{KmPainter::AlignFar, 0.93}));

TEST_F(KmPainterTest, TextInUnknownFamilyFallsBackToSansSerif)
{
    // The fallback under test needs this generic family, so without it the test is skipped instead
    // of failing for a reason outside the painter.
    if (!KmFont::genericSansSerif())
        GTEST_SKIP() << "GDI+ has no generic sans-serif family in this prefix (Tahoma missing)";
    KmFont font("No Such Family QX");
    font.setSize(20);
    KmImageSurface surface(100, 40);
    KmPainter painter(&surface);
    painter.drawText(KmRectF(0, 0, 100, 40), KmString("Abc"), font);
    // The threshold only proves that glyphs were drawn; it does not check which font supplied
    // them.
    EXPECT_GT(countPixels(surface, 0, 0, 100, 40, [](const KmColor &c) { return c.alpha() != 0; }), 20);
}

// ---- clearRect ---------------------------------------------------------------------------

TEST_F(KmPainterTest, ClearRectMakesInclusiveRectangleTransparent)
{
    KmImageSurface surface(12, 12);
    KmPainter painter(&surface);
    // A new surface is already transparent, so it must be filled first or the clearing could not
    // be seen.
    painter.fillRect(KmRectF(0, 0, 12, 12), kRed);
    painter.clearRect(KmRect::fromEdges(2, 3, 5, 7));
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Both ends belong to the rectangle: columns 2 to 5 and rows 3 to 7 make 4 x 5 = 20
            // cleared pixels.
            const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 7;
            EXPECT_EQ(pixelAt(surface, x, y), inside ? kTransparent : kRed) << x << ", " << y;
        }
    }
}

TEST_F(KmPainterTest, ClearRectRestoresBlending)
{
    KmImageSurface surface(4, 4);
    KmPainter painter(&surface);
    painter.fillRect(KmRectF(0, 0, 4, 4), KmColor(255, 255, 255, 255));
    // Clears the single pixel (0, 0). The fill that follows starts at (1, 1), so it tests the mode
    // left behind and not the cleared area.
    painter.clearRect(KmRect::fromEdges(0, 0, 0, 0));
    // Half-transparent blue over white blends; a leftover copy mode would store it as is.
    painter.fillRect(KmRectF(1, 1, 2, 2), KmColor(0, 0, 255, 128));
    const KmColor blended = pixelAt(surface, 1, 1);
    EXPECT_EQ(blended.alpha(), 255);
    // White keeps about 127/255 of its red and green under alpha 128, which gives 127, while blue
    // is 255 in both colours. A plain copy would give red 0 and alpha 128 instead.
    EXPECT_TRUE(isNear(blended, KmColor(127, 127, 255, 255), 2)) << ::testing::PrintToString(blended);
}

TEST_F(KmPainterTest, EmptyClearRectClearsEverythingAndDisabledClearsNothing)
{
    KmImageSurface surface(8, 8);
    KmPainter painter(&surface);
    painter.fillRect(KmRectF(0, 0, 8, 8), kRed);
    // With the second argument false the call must leave all 64 pixels alone, although the
    // rectangle itself is valid.
    painter.clearRect(KmRect::fromEdges(2, 2, 5, 5), false);
    EXPECT_EQ(countPixels(surface, 0, 0, 8, 8, [](const KmColor &c) { return c == kRed; }), 64);
    painter.clearRect(KmRect::fromEdges(5, 5, 4, 4)); // right below left: the whole device
    EXPECT_EQ(countPixels(surface, 0, 0, 8, 8, [](const KmColor &c) { return c == kTransparent; }), 64);
}

// ---- Clips, state and transforms ---------------------------------------------------------

struct ClipCase {
    const char *name;
    int mode;
    // Whether the final fill reaches columns 0-4, 10-14 and 5-9, in this order.
    bool inFirstOnly, inSecondOnly, inBoth;
};

void PrintTo(const ClipCase& c, std::ostream* os)
{
    *os << c.name << " (mode " << c.mode << ")";
}

class KmPainterClipTest : public KmPainterTest, public ::testing::WithParamInterface<ClipCase>
{
};

TEST_P(KmPainterClipTest, CombinesWithCurrentClip)
{
    // First clip: columns 0-9; second: columns 5-14, all rows.
    KmImageSurface surface(20, 4);
    KmPainter painter(&surface);
    painter.setClipRect(KmRectF(0, 0, 10, 4));
    // The mode decides how this rectangle joins the clip that is already set, so the order of the
    // two calls matters: replace must keep the second and drop the first.
    painter.setClipRect(KmRectF(5, 0, 10, 4), GetParam().mode);
    painter.fillRect(KmRectF(0, 0, 20, 4), kRed);
    // One sample column for each zone: 2 lies only in the first clip, 12 only in the second, 7 in
    // both and 17 in neither, where no mode may let the fill through.
    EXPECT_EQ(pixelAt(surface, 2, 1) == kRed, GetParam().inFirstOnly);
    EXPECT_EQ(pixelAt(surface, 12, 1) == kRed, GetParam().inSecondOnly);
    EXPECT_EQ(pixelAt(surface, 7, 1) == kRed, GetParam().inBoth);
    EXPECT_EQ(pixelAt(surface, 17, 1), kTransparent);
}

// The value 7 stands for a mode the painter does not know. Its expectations equal those of
// replace, so an unknown mode must neither be ignored nor treated as intersect.
INSTANTIATE_TEST_SUITE_P(Modes, KmPainterClipTest,
    ::testing::Values(ClipCase{"intersect", KmPainter::IntersectClip, false, false, true},
        ClipCase{"unite", KmPainter::UniteClip, true, true, true},
        ClipCase{"replace", KmPainter::ReplaceClip, false, true, true},
        ClipCase{"unknownReplaces", 7, false, true, true}),
    [](const ::testing::TestParamInfo<ClipCase> &info) { return std::string(info.param.name); });

TEST_F(KmPainterTest, RoundedRegionClipCutsCorners)
{
    KmImageSurface surface(40, 40);
    KmPainter painter(&surface);
    painter.setClipRegion(KmRegion::fromRoundedRect(KmRect::fromEdges(0, 0, 39, 39), 16, 16));
    painter.fillRect(KmRectF(0, 0, 40, 40), kRed);
    // The opposite corners are both sampled, as a region one pixel too small or shifted could
    // still get one of them right.
    EXPECT_EQ(pixelAt(surface, 0, 0), kTransparent);
    EXPECT_EQ(pixelAt(surface, 39, 39), kTransparent);
    EXPECT_EQ(pixelAt(surface, 20, 20), kRed);
    // The straight edges reach the inclusive right and bottom.
    EXPECT_EQ(pixelAt(surface, 39, 20), kRed);
    EXPECT_EQ(pixelAt(surface, 20, 39), kRed);
    EXPECT_EQ(pixelAt(surface, 0, 20), kRed);
}

TEST_F(KmPainterTest, RestoreReturnsToSavedClipAndTransform)
{
    KmImageSurface surface(20, 20);
    KmPainter painter(&surface);
    painter.save();
    painter.setClipRect(KmRectF(0, 0, 5, 5));
    painter.setTransform(KmTransform::fromTranslate(10, 10));
    painter.restore();
    painter.restore(); // nothing saved any more: ignored
    // Each leftover would show in one of the two samples: the old clip would keep (15, 15)
    // transparent, and the old translation would start the fill at (10, 10) and miss (0, 0).
    painter.fillRect(KmRectF(0, 0, 20, 20), kRed);
    EXPECT_EQ(pixelAt(surface, 0, 0), kRed);
    EXPECT_EQ(pixelAt(surface, 15, 15), kRed);
    // Saved states are held by the surface, not by the painter, so an unbalanced save would still
    // be visible here.
    EXPECT_TRUE(surface.savedStates().empty());
}

TEST_F(KmPainterTest, TransformMovesAndScalesDrawing)
{
    KmImageSurface surface(30, 30);
    KmPainter painter(&surface);
    KmTransform transform = KmTransform::fromTranslate(10, 5);
    // Scaling added after the translation applies to the coordinates first: x = 4 becomes 4 * 2 +
    // 10 = 18 and y = 4 becomes 4 * 3 + 5 = 17. In the other order x would end at (4 + 10) * 2 =
    // 28.
    transform.scale(2, 3);
    painter.setTransform(transform);
    painter.fillRect(KmRectF(0, 0, 4, 4), kRed); // lands on (10, 5) - (18, 17)
    EXPECT_EQ(pixelAt(surface, 9, 8), kTransparent);
    EXPECT_EQ(pixelAt(surface, 10, 5), kRed);
    EXPECT_EQ(pixelAt(surface, 17, 16), kRed);
    EXPECT_EQ(pixelAt(surface, 18, 10), kTransparent);
    EXPECT_EQ(pixelAt(surface, 12, 17), kTransparent);
    // Samples alone could miss stray pixels; the count fixes the area at 4 * 2 columns by 4 * 3
    // rows.
    EXPECT_EQ(countPixels(surface, 0, 0, 30, 30, [](const KmColor &c) { return c == kRed; }), 8 * 12);
}

TEST_F(KmPainterTest, ClipFollowsTheTransform)
{
    KmImageSurface surface(30, 30);
    KmPainter painter(&surface);
    painter.setTransform(KmTransform::fromTranslate(10, 10));
    // The clip is converted with the transform in force at this moment, giving device pixels 10 to
    // 14 on both axes. Changing the transform afterwards must not move it.
    painter.setClipRect(KmRectF(0, 0, 5, 5));
    painter.setTransform(KmTransform());
    painter.fillRect(KmRectF(0, 0, 30, 30), kRed);
    EXPECT_EQ(pixelAt(surface, 2, 2), kTransparent);
    EXPECT_EQ(pixelAt(surface, 12, 12), kRed);
    EXPECT_EQ(countPixels(surface, 0, 0, 30, 30, [](const KmColor &c) { return c == kRed; }), 25);
}

TEST_F(KmPainterTest, ClearDeviceRectIgnoresTransformAndClipAndKeepsThem)
{
    KmImageSurface surface(20, 20);
    KmPainter painter(&surface);
    painter.fillRect(KmRectF(0, 0, 20, 20), kRed);
    KmTransform transform = KmTransform::fromTranslate(3, 3);
    transform.scale(2, 2);
    painter.setTransform(transform);
    painter.setClipRect(KmRectF(0, 0, 2, 2)); // device (3, 3) - (6, 6)
    // Chosen to lie wholly outside the clip, so nothing would be cleared if the clip applied. If
    // the transform applied, column 10 would become 23, beyond the 20-pixel surface.
    painter.clearDeviceRect(KmRect::fromEdges(10, 11, 13, 17));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool cleared = x >= 10 && x <= 13 && y >= 11 && y <= 17;
            // Stops at the first wrong pixel, because the checks that follow rely on this state.
            ASSERT_EQ(pixelAt(surface, x, y), cleared ? kTransparent : kRed) << x << ", " << y;
        }
    }
    // Transform, clip and blending are as they were.
    painter.fillRect(KmRectF(0, 0, 20, 20), KmColor(0, 0, 255, 128));
    // Only 4 x 4 = 16 pixels may turn bluish: the fill covers the whole surface only if the clip
    // was lost. Red and cleared pixels have blue 0 and blended ones about 128, so 100 separates
    // them.
    EXPECT_EQ(countPixels(surface, 0, 0, 20, 20, [](const KmColor &c) { return c.blue() > 100; }), 16);
    EXPECT_TRUE(isNear(pixelAt(surface, 4, 4), KmColor(127, 0, 128, 255), 2))
        << ::testing::PrintToString(pixelAt(surface, 4, 4));
    EXPECT_TRUE(surface.savedStates().empty());
}

TEST_F(KmPainterTest, DeviceRectOutsideTheDeviceOrEmptyClearsNothingThere)
{
    KmImageSurface surface(8, 8);
    KmPainter painter(&surface);
    painter.fillRect(KmRectF(0, 0, 8, 8), kRed);
    // The same edges make clearRect clear the whole device, but here they must clear nothing. Do
    // not merge the two ways of handling an empty rectangle.
    painter.clearDeviceRect(KmRect::fromEdges(5, 5, 4, 4));
    // Empty in height only: the columns run from 2 to 6, but the bottom row 2 is above the top row
    // 3.
    painter.clearDeviceRect(KmRect::fromEdges(2, 3, 6, 2));
    EXPECT_EQ(countPixels(surface, 0, 0, 8, 8, [](const KmColor &c) { return c == kRed; }), 64);
    // A rectangle reaching beyond the device clears the part that lies on it.
    painter.clearDeviceRect(KmRect::fromEdges(-100, 4, 100000, 100000));
    // Rows 4 to 7 are cleared over the full width, which leaves 4 rows of 8 red pixels.
    EXPECT_EQ(countPixels(surface, 0, 0, 8, 8, [](const KmColor &c) { return c == kRed; }), 32);
    EXPECT_EQ(pixelAt(surface, 7, 7), kTransparent);
    EXPECT_EQ(pixelAt(surface, 0, 3), kRed);
}

TEST_F(KmPainterTest, ResetTransformAndResetClipReturnToDeviceSpace)
{
    KmImageSurface surface(20, 20);
    KmPainter painter(&surface);
    KmTransform transform = KmTransform::fromTranslate(10, 10);
    transform.scale(3, 3);
    painter.setTransform(transform);
    painter.setClipRect(KmRectF(0, 0, 1, 1)); // device (10, 10) - (12, 12)

    painter.resetTransform();
    painter.fillRect(KmRectF(0, 0, 20, 20), kRed);
    // The 1 x 1 clip was set under a threefold scale and so covers 3 x 3 = 9 device pixels, still
    // in place after the transform is gone.
    EXPECT_EQ(countPixels(surface, 0, 0, 20, 20, [](const KmColor &c) { return c == kRed; }), 9)
        << "the clip stays where the old transform put it";
    EXPECT_EQ(pixelAt(surface, 10, 10), kRed);

    painter.resetClip();
    // Placed at the origin, outside the old clip, so blue appears only if the clip is really gone.
    // The size of 2 x 2 confirms that no scale is left.
    painter.fillRect(KmRectF(0, 0, 2, 2), kBlue);
    EXPECT_EQ(pixelAt(surface, 0, 0), kBlue);
    EXPECT_EQ(pixelAt(surface, 1, 1), kBlue);
    EXPECT_EQ(pixelAt(surface, 2, 2), kTransparent);
}

TEST_F(KmPainterTest, RotationMapsRowVectorsThroughM12AndM21)
{
    // A quarter turn: x' = -y + 10, y' = x + 10. The rectangle 10 wide and 4 high becomes one
    // 4 wide and 10 high, left of x = 10 and below y = 10.
    KmTransform rotation;
    // The arguments run row by row, so x' = m11 * x + m21 * y + m31 and y' = m12 * x + m22 * y +
    // m32. The corner (10, 4) goes to (-4 + 10, 10 + 10) = (6, 20), so the fill covers columns 6
    // to 9 and rows 10 to 19.
    rotation.setMatrix(0, 1, 0, -1, 0, 0, 10, 10, 1);
    ASSERT_EQ(rotation.type(), KmTransform::TypeRotate);
    KmImageSurface surface(30, 30);
    KmPainter painter(&surface);
    painter.setTransform(rotation);
    painter.fillRect(KmRectF(0, 0, 10, 4), kRed);
    int mismatches = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if ((pixelAt(surface, x, y) == kRed) != (x >= 6 && x <= 9 && y >= 10 && y <= 19) && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y;
    EXPECT_EQ(mismatches, 0);
}

TEST_F(KmPainterTest, ShearSlantsRowsSideways)
{
    // x' = x + 0.5 y, y' = y: each row of the 4 x 8 rectangle moves right by half its y.
    KmTransform shear;
    // The 0.5 sits in m21, which adds half of y to x. In m12 it would slant the columns instead.
    shear.setMatrix(1, 0, 0, 0.5, 1, 0, 0, 0, 1);
    ASSERT_EQ(shear.type(), KmTransform::TypeShear);
    KmImageSurface surface(20, 20);
    KmPainter painter(&surface);
    painter.setTransform(shear);
    painter.fillRect(KmRectF(0, 0, 4, 8), kRed);
    // Pixel centres at least half a pixel inside or outside the slanted sides.
    EXPECT_EQ(pixelAt(surface, 1, 0), kRed);
    EXPECT_EQ(pixelAt(surface, 5, 0), kTransparent);
    // Row 7 has its centre at y = 7.5 and is shifted by 3.75, so it spans x from 3.75 to 7.75. The
    // centre of pixel 5, at 5.5, is inside; those of pixels 0 and 8, at 0.5 and 8.5, are outside.
    EXPECT_EQ(pixelAt(surface, 0, 7), kTransparent);
    EXPECT_EQ(pixelAt(surface, 5, 7), kRed);
    EXPECT_EQ(pixelAt(surface, 8, 7), kTransparent);
    EXPECT_EQ(pixelAt(surface, 4, 8), kTransparent);
}

// The box of the pixels that are not transparent; right < left when there are none.
static KmRect inkedBox(const KmImageSurface &surface)
{
    // Starting at the surface's size and at -1 makes an empty surface return a box with right <
    // left and bottom < top. Faint pixels count too, because any alpha above 0 is ink.
    int left = surface.width(), right = -1, top = surface.height(), bottom = -1;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            if (pixelAt(surface, x, y).alpha() == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return KmRect::fromEdges(left, top, right, bottom);
}

// A quarter turn, x' = -y + 10 and y' = x + 8, of a 4 x 3 image drawn at its natural size.
static KmRect drawTurnedImage(KmImageSurface &surface)
{
    const KmImage image = KmImage::fromData(makePng(4, 3, sourceColor));
    KmTransform rotation;
    // The corner (0, 0) goes to (10, 8) and (4, 3) to (7, 12), so the full picture is 3 columns, 7
    // to 9, by 4 rows, 8 to 11. The surface must be blank beforehand, or older ink would enlarge
    // the measured box.
    rotation.setMatrix(0, 1, 0, -1, 0, 0, 10, 8, 1);
    KmPainter painter(&surface);
    painter.setTransform(rotation);
    painter.drawImage(0, 0, 4, 3, image);
    return inkedBox(surface);
}

TEST_F(KmPainterTest, ImageUnderRotationTurnsWithIt)
{
    // The picture stands upright: its columns, right to left, are the image's rows from the
    // top, each read downwards. A transform with m12 and m21 swapped mirrors it instead.
    KmImageSurface surface(20, 20);
    const KmRect box = drawTurnedImage(surface);
    // The box sizes are asserted because the loops below read pixels at offsets from its edges.
    ASSERT_EQ(box.bottom() - box.top() + 1, 4) << "one device row per image column";
    ASSERT_GE(box.right() - box.left() + 1, 2);
    EXPECT_NEAR(box.top(), 8, 1);
    EXPECT_NEAR(box.right(), 9, 1);
    // Finds which image row landed in the rightmost column instead of assuming row 0, since an
    // outer column may be missing. With a box two columns wide and firstRow 1, the loop then
    // checks rows 1 and 2; with the full three columns it starts from 0.
    int firstRow = -1;
    for (int row = 0; row < 3; ++row)
        if (isNear(pixelAt(surface, box.right(), box.top()), sourceColor(0, row), 2))
            firstRow = row;
    ASSERT_GE(firstRow, 0) << "the right column is no row of the image";
    for (int column = 0; column <= box.right() - box.left(); ++column) {
        for (int x = 0; x < 4; ++x) {
            const KmColor actual = pixelAt(surface, box.right() - column, box.top() + x);
            // Stepping left on the device goes down the image's rows, and stepping down goes along
            // its columns. A mirrored picture breaks this pairing even though its box has the same
            // size.
            EXPECT_TRUE(isNear(actual, sourceColor(x, firstRow + column), 2))
                << "source " << x << ", " << firstRow + column << " got " << ::testing::PrintToString(actual);
        }
    }
}

TEST_F(KmPainterTest, ImageUnderRotationCoversItsWholeTurnedRectangle)
{
    if (isWine())
        GTEST_SKIP() << "Wine's GDI+ leaves out the outermost destination column of an image turned a "
                        "quarter turn (measured: a 4 x 3 image covers 2 x 4 pixels); Windows covers 3 x 4";
    KmImageSurface surface(20, 20);
    const KmRect box = drawTurnedImage(surface);
    // Complements the orientation test, which accepts a box two columns wide: here the size must
    // be exactly 3 x 4 and the corner must show the image's first pixel.
    EXPECT_EQ(box.right() - box.left() + 1, 3);
    EXPECT_EQ(box.bottom() - box.top() + 1, 4);
    EXPECT_TRUE(isNear(pixelAt(surface, box.right(), box.top()), sourceColor(0, 0), 2));
}

TEST_F(KmPainterTest, ImageEnlargedByTheWorldTransformKeepsOpaqueEdges)
{
    // An 8 x 8 image drawn at 8 x 8 under a threefold zoom is enlarged all the same: its far
    // rows and columns must not fade against the transparent pixels beyond its border.
    const KmImage image = KmImage::fromData(makePng(8, 8, [](int, int) { return kRed; }));
    ASSERT_FALSE(image.isNull());
    KmImageSurface surface(30, 30);
    KmPainter painter(&surface);
    KmTransform zoom;
    zoom.scale(3, 3);
    painter.setTransform(zoom);
    painter.drawImage(0, 0, 8, 8, image);
    // 8 pixels times 3 gives 24, so 23 is the last covered row and column, and 24 must already be
    // untouched.
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(pixelAt(surface, 23, i).alpha(), 255) << "far column, row " << i;
        EXPECT_EQ(pixelAt(surface, i, 23).alpha(), 255) << "far row, column " << i;
        EXPECT_EQ(pixelAt(surface, 0, i).alpha(), 255) << "near column, row " << i;
    }
    EXPECT_EQ(pixelAt(surface, 24, 10), kTransparent);
}

TEST_F(KmPainterTest, ImageShrunkByTheRectangleAndEnlargedByTheTransformIsACopy)
{
    // 16 x 16 drawn at 8 x 8 under a twofold zoom covers exactly 16 x 16 device pixels: every
    // source pixel lands on its own device pixel.
    const KmImage image = KmImage::fromData(makePng(16, 16, sourceColor));
    KmImageSurface surface(20, 20);
    KmPainter painter(&surface);
    KmTransform zoom;
    zoom.scale(2, 2);
    painter.setTransform(zoom);
    // The halving by the rectangle and the doubling by the transform must be combined before any
    // sampling. Shrinking to 8 x 8 first would lose three quarters of the pixels, and the exact
    // comparison below would fail.
    painter.drawImage(0, 0, 8, 8, image);
    int mismatches = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (pixelAt(surface, x, y) != sourceColor(x, y) && ++mismatches <= 5)
                ADD_FAILURE() << x << ", " << y << ": " << ::testing::PrintToString(pixelAt(surface, x, y));
    EXPECT_EQ(mismatches, 0);
}

// ---- Rectangles, lines, images -----------------------------------------------------------

TEST_F(KmPainterTest, DrawRectOutlinesAndDrawLineDraws)
{
    KmImageSurface surface(20, 20);
    KmPainter painter(&surface);
    painter.drawRect(KmRectF(2, 2, 10, 10), kRed);
    EXPECT_EQ(pixelAt(surface, 2, 6), kRed);
    // An outline 10 wide starting at 2 has its right side on column 12, one further than the last
    // column a fill of the same rectangle would reach.
    EXPECT_EQ(pixelAt(surface, 12, 6), kRed);
    EXPECT_EQ(pixelAt(surface, 6, 2), kRed);
    EXPECT_EQ(pixelAt(surface, 6, 6), kTransparent);

    painter.drawLine(KmPointF(0, 17), KmPointF(19, 17), kBlue);
    // Both end points are drawn, so columns 0 to 19 give 20 pixels. Counting over rows 15 to 19
    // also shows that the line is one pixel thick, as a second blue row would double the number.
    EXPECT_EQ(countPixels(surface, 0, 15, 20, 20, [](const KmColor &c) { return c == kBlue; }), 20);
}

TEST_F(KmPainterTest, DrawImageScalesWholeImageIntoRectangle)
{
    // 8 x 8 in four 4 x 4 blocks: red, blue / blue, red. Scaled three times, each block covers
    // 12 x 12 pixels; their middles are far from any filtered edge.
    const KmImage image = KmImage::fromData(
        makePng(8, 8, [](int x, int y) { return (x / 4 + y / 4) % 2 ? kBlue : kRed; }));
    ASSERT_FALSE(image.isNull());
    KmImageSurface surface(40, 40);
    KmPainter painter(&surface);
    painter.drawImage(5, 5, 24, 24, image);
    // The blocks cover 5 to 16 and 17 to 28 on both axes, so 11 and 23 are near their middles.
    // Drawing ends before 29, which leaves 32 outside.
    EXPECT_EQ(pixelAt(surface, 11, 11), kRed);
    EXPECT_EQ(pixelAt(surface, 23, 11), kBlue);
    EXPECT_EQ(pixelAt(surface, 11, 23), kBlue);
    EXPECT_EQ(pixelAt(surface, 23, 23), kRed);
    EXPECT_EQ(pixelAt(surface, 2, 2), kTransparent);
    EXPECT_EQ(pixelAt(surface, 32, 32), kTransparent);
}

struct StretchCase {
    const char *name;
    KmRectF target;
    // Set for the case whose outermost pixels Wine does not fill; it skips that case there and has
    // no effect on Windows.
    bool wineLeavesEdgesOut;
};

void PrintTo(const StretchCase& c, std::ostream* os)
{
    *os << c.name << ": target " << ::testing::PrintToString(c.target);
}

class KmPainterStretchTest : public KmPainterTest, public ::testing::WithParamInterface<StretchCase>
{
};

TEST_P(KmPainterStretchTest, OpaqueImageFillsItsRectangleOpaquely)
{
    // A stretched skin keeps hard edges: no band fades out towards its border.
    if (GetParam().wineLeavesEdgesOut && isWine())
        GTEST_SKIP() << "Wine's GDI+ leaves the outermost destination pixels of images enlarged more than "
                        "about four times empty, whatever the wrap mode; Windows fills them";
    // Red on the left half and blue on the right tells a filled edge from a mirrored or wrapped
    // one: blue on the left side would mean that pixels were taken from the opposite border.
    const KmImage image = KmImage::fromData(makePng(4, 3, [](int x, int) { return x < 2 ? kRed : kBlue; }));
    const KmRectF target = GetParam().target;
    KmImageSurface surface(60, 60);
    KmPainter painter(&surface);
    painter.drawImage(target.x(), target.y(), target.width(), target.height(), image);
    const int left = int(target.x());
    const int top = int(target.y());
    // The last covered column, so the end is reduced by one: 5 + 40 - 1 = 44. The targets use
    // whole numbers, which keeps the conversions to int exact.
    const int right = int(target.x() + target.width()) - 1;
    const int bottom = int(target.y() + target.height()) - 1;
    for (const KmPoint p : {KmPoint(left, top), KmPoint(right, top), KmPoint(left, bottom), KmPoint(right, bottom),
             KmPoint((left + right) / 2, top), KmPoint(left, (top + bottom) / 2)})
        EXPECT_EQ(pixelAt(surface, p.x(), p.y()).alpha(), 255) << p.x() << ", " << p.y();
    EXPECT_EQ(pixelAt(surface, left, top), kRed);
    EXPECT_EQ(pixelAt(surface, right, bottom), kBlue);
    // Samples just beyond the left, right and bottom sides, so filling the edges must not be
    // achieved by drawing a pixel too far.
    EXPECT_EQ(pixelAt(surface, left - 1, top), kTransparent);
    EXPECT_EQ(pixelAt(surface, right + 1, bottom), kTransparent);
    EXPECT_EQ(pixelAt(surface, left, bottom + 1), kTransparent);
}

INSTANTIATE_TEST_SUITE_P(Sizes, KmPainterStretchTest,
    ::testing::Values(StretchCase{"enlarged", KmRectF(5, 5, 40, 30), true},
        StretchCase{"wider", KmRectF(2, 10, 50, 3), false}, StretchCase{"shrunk", KmRectF(10, 10, 2, 2), false}),
    [](const ::testing::TestParamInfo<StretchCase> &info) { return std::string(info.param.name); });

TEST_F(KmPainterTest, DrawImagePartCopiesSourceRectangle)
{
    const KmImage image = KmImage::fromData(makePng(8, 8, sourceColor));
    KmImageSurface surface(10, 10);
    KmPainter painter(&surface);
    // Source and target have the same size, so this is a plain copy and exact colours can be
    // expected. The part spans rows 5 to 7 and thus includes the image's last row.
    painter.drawImage(KmRectF(1, 2, 3, 3), image, KmRectF(4, 5, 3, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixelAt(surface, 1 + x, 2 + y), sourceColor(4 + x, 5 + y));
    EXPECT_EQ(pixelAt(surface, 0, 0), kTransparent);
}

// ---- Surfaces ------------------------------------------------------------------------------

struct OpacityCase {
    double opacity;
    int expectedAlpha;
};

void PrintTo(const OpacityCase& c, std::ostream* os)
{
    *os << "opacity " << c.opacity << " gives alpha " << c.expectedAlpha;
}

class KmPainterOpacityTest : public KmPainterTest, public ::testing::WithParamInterface<OpacityCase>
{
};

TEST_P(KmPainterOpacityTest, DrawSurfaceMultipliesAlpha)
{
    KmImageSurface layer(10, 10);
    {
        KmPainter layerPainter(&layer);
        layerPainter.fillRect(KmRectF(0, 0, 10, 10), kBlue);
    }
    // The layer's pixels were painted fully opaque, so whatever is missing from the alpha after
    // drawSurface comes from this opacity.
    layer.setOpacity(GetParam().opacity);

    KmImageSurface target(20, 20);
    KmPainter painter(&target);
    painter.drawSurface(layer);
    const KmColor drawn = pixelAt(target, 5, 5);
    // Half of 255 is 127.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(drawn.alpha(), GetParam().expectedAlpha, 1);
    // At alpha 0 there is no visible colour to compare. Otherwise blue must stay 255, because
    // opacity scales alpha and must not darken the colour.
    if (GetParam().expectedAlpha > 0) {
        EXPECT_EQ(drawn.blue(), 255);
    }
    // Only the surface's own size is drawn.
    EXPECT_EQ(pixelAt(target, 15, 15), kTransparent);
}

INSTANTIATE_TEST_SUITE_P(Opacities, KmPainterOpacityTest,
    ::testing::Values(OpacityCase{1.0, 255}, OpacityCase{0.5, 128}, OpacityCase{0.0, 0}));

TEST_F(KmPainterTest, HalfOpaqueSurfaceBlendsOverOpaqueBackground)
{
    KmImageSurface layer(10, 10);
    {
        KmPainter layerPainter(&layer);
        layerPainter.fillRect(KmRectF(0, 0, 10, 10), kBlue);
    }
    layer.setOpacity(0.5);
    KmImageSurface target(10, 10);
    KmPainter painter(&target);
    painter.fillRect(KmRectF(0, 0, 10, 10), KmColor(255, 255, 255, 255));
    painter.drawSurface(layer);
    // Half of the white remains, giving red and green about 127, and the opaque background keeps
    // the result's alpha at 255.
    EXPECT_TRUE(isNear(pixelAt(target, 3, 3), KmColor(127, 127, 255, 255), 2))
        << ::testing::PrintToString(pixelAt(target, 3, 3));
}

TEST_F(KmPainterTest, WithoutDrawingContextNothingHappens)
{
    KmImageSurface empty(0, 0);
    // Establishes the precondition: a surface of size 0 x 0 has no GDI+ graphics object, so the
    // calls below meet a null context. Most of the test is simply that they return.
    ASSERT_EQ(empty.graphics(), nullptr);
    KmPainter painter(&empty);
    painter.fillRect(KmRectF(0, 0, 5, 5), kRed);
    painter.clearRect(KmRect::fromEdges(0, 0, 1, 1));
    painter.save();
    painter.restore();
    painter.drawText(KmRectF(0, 0, 50, 20), KmString("x"), KmFont());
    painter.drawSurface(empty);
    // The save and restore pair must leave no entry behind on a surface without a context.
    EXPECT_TRUE(empty.savedStates().empty());

    // A painter without any surface is a separate case from a surface without a context, and its
    // calls must return quietly too.
    KmPainter nobody(nullptr);
    nobody.fillRect(KmRectF(0, 0, 5, 5), kRed);
    nobody.drawBorderImage(KmRect::fromEdges(0, 0, 9, 9), KmImage(), 1, 1, 1, 1);
}

TEST_F(KmPainterTest, ProjectiveTermsOfTheTransformAreDropped)
{
    // GDI+ world transforms are affine: a transform with perspective draws like its affine part.
    KmTransform projective;
    // The third argument, m13, is the perspective term. With it the corner (4, 4) would be divided
    // by 1.04 and land near (9.6, 5.8); without it the corner lands on (10, 6), and the square
    // keeps its 4 x 4 = 16 pixels.
    projective.setMatrix(1, 0, 0.01, 0, 1, 0, 6, 2, 1);
    ASSERT_EQ(projective.type(), KmTransform::TypeProject);
    KmImageSurface surface(20, 20);
    KmPainter painter(&surface);
    painter.setTransform(projective);
    painter.fillRect(KmRectF(0, 0, 4, 4), kRed);
    EXPECT_EQ(pixelAt(surface, 6, 2), kRed);
    EXPECT_EQ(pixelAt(surface, 9, 5), kRed);
    EXPECT_EQ(pixelAt(surface, 10, 6), kTransparent);
    EXPECT_EQ(countPixels(surface, 0, 0, 20, 20, [](const KmColor &c) { return c == kRed; }), 16);
}
