#include "gui/app/KmDibSurface.h"

#include "tests/support/PaintTestSupport.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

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

TEST_F(KmDibSurfaceTest, SectionStaysSelectedFromResizeToTheNextResize)
{
    // The device context is what gets presented; with the section deselected it would show
    // the device context's empty default bitmap.
    KmDibSurface surface;
    surface.resize(8, 8);
    EXPECT_EQ(GetCurrentObject(surface.dc(), OBJ_BITMAP), surface.dib());
    surface.begin();
    surface.end();
    EXPECT_EQ(GetCurrentObject(surface.dc(), OBJ_BITMAP), surface.dib());
    surface.resize(9, 9);
    EXPECT_EQ(GetCurrentObject(surface.dc(), OBJ_BITMAP), surface.dib());
    surface.resize(0, 0);
    EXPECT_EQ(surface.dib(), nullptr);
    EXPECT_NE(GetCurrentObject(surface.dc(), OBJ_BITMAP), nullptr);
}

TEST_F(KmDibSurfaceTest, DrawingBetweenEndAndTheNextBeginLands)
{
    KmDibSurface surface;
    surface.resize(12, 12);
    surface.begin();
    KmPainter painter(&surface);
    painter.fillRect(KmRectF(0, 0, 12, 12), KmColor(255, 0, 0, 255));
    surface.end();

    // Between frames, as the host window does when a rectangle becomes dirty.
    ASSERT_NE(surface.graphics(), nullptr);
    painter.clearDeviceRect(KmRect::fromEdges(1, 1, 3, 3));
    painter.clearRect(KmRect::fromEdges(8, 8, 10, 10));
    painter.fillRect(KmRectF(5, 0, 1, 1), KmColor(0, 0, 255, 255));
    surface.begin();
    surface.end();
    EXPECT_EQ(pixelAt(surface, 2, 2), KmColor(0, 0, 0, 0));
    EXPECT_EQ(pixelAt(surface, 9, 9), KmColor(0, 0, 0, 0));
    EXPECT_EQ(pixelAt(surface, 5, 0), KmColor(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(surface, 6, 6), KmColor(255, 0, 0, 255));

    // And presenting the device context after `end` shows them.
    KmDibSurface screen;
    screen.resize(12, 12);
    ASSERT_TRUE(BitBlt(screen.dc(), 0, 0, 12, 12, surface.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(pixelAt(screen, 2, 2), KmColor(0, 0, 0, 0));
    EXPECT_EQ(pixelAt(screen, 5, 0), KmColor(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(screen, 6, 6), KmColor(255, 0, 0, 255));
}

TEST_F(KmDibSurfaceTest, AHostWindowRepaintLeavesNoGhostAndNoMisplacedPixels)
{
    // The host window's cycle: the dirty rectangle is cleared outside the frame, then the view
    // paints it inside one frame, setting an item's transform and never restoring it.
    KmDibSurface surface;
    surface.resize(16, 16);
    surface.begin();
    KmPainter(&surface).fillRect(KmRectF(0, 0, 16, 16), KmColor(255, 0, 0, 255));
    surface.end();

    const KmColor halfBlue(0, 0, 255, 128);
    for (int frame = 0; frame < 2; ++frame) {
        KmPainter painter(&surface);
        painter.clearDeviceRect(KmRect::fromEdges(4, 4, 7, 7));
        surface.begin();
        painter.setTransform(KmTransform::fromTranslate(4, 4));
        painter.setClipRect(KmRectF(0, 0, 4, 4));
        painter.fillRect(KmRectF(0, 0, 4, 4), halfBlue);
        surface.end();
    }
    // Translucent paint over a cleared area keeps its own alpha: no red from before shows
    // through, and the second frame's item went where the first one's did.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool dirty = x >= 4 && x <= 7 && y >= 4 && y <= 7;
            const KmColor pixel = pixelAt(surface, x, y);
            if (dirty) {
                EXPECT_EQ(pixel.alpha(), 128) << x << ", " << y;
                EXPECT_EQ(pixel.red(), 0) << x << ", " << y;
            } else {
                EXPECT_EQ(pixel, KmColor(255, 0, 0, 255)) << x << ", " << y;
            }
        }
    }
}

// What copyFrom copies of a source whose every pixel differs, onto a target that starts with
// one colour: the pixels of the rectangle cut to the surfaces, alpha and all, and nothing else.
struct CopyCase {
    const char* name;
    KmRect rect;
    // The part expected to change (inclusive edges), or an invalid rectangle for none.
    KmRect changed;
};

void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KmDibSurfaceCopyTest : public KmDibSurfaceTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(KmDibSurfaceCopyTest, CopiesThePixelsOfTheRectangleCutToTheSurface)
{
    const CopyCase& c = GetParam();
    KmDibSurface source;
    source.resize(9, 7);
    KmDibSurface target;
    target.resize(9, 7);
    source.begin();
    target.begin();
    {
        KmPainter painter(&target);
        painter.fillRect(KmRectF(0, 0, 9, 7), KmColor(1, 2, 3, 4));
    }
    target.end();
    source.end();
    GdiFlush();
    // Every pixel of the source its own value, translucent ones included.
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x)
            source.bits()[(6 - y) * 9 + x] = (uint32_t(20 + x * 20) << 24) | uint32_t(y << 16) | uint32_t(x);
    }
    const uint32_t before = pixel(target, 0, 0);
    ASSERT_TRUE(target.copyFrom(source, c.rect));
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool inside = c.changed.isValid() && x >= c.changed.left() && x <= c.changed.right()
                && y >= c.changed.top() && y <= c.changed.bottom();
            EXPECT_EQ(inside ? pixel(source, x, y) : before, pixel(target, x, y)) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, KmDibSurfaceCopyTest,
    ::testing::Values(CopyCase{"Inside", KmRect::fromEdges(2, 1, 5, 3), KmRect::fromEdges(2, 1, 5, 3)},
                      CopyCase{"OnePixel", KmRect::fromEdges(8, 6, 8, 6), KmRect::fromEdges(8, 6, 8, 6)},
                      CopyCase{"Whole", KmRect::fromEdges(0, 0, 8, 6), KmRect::fromEdges(0, 0, 8, 6)},
                      CopyCase{"ReachingOutTopLeft", KmRect::fromEdges(-5, -3, 1, 2), KmRect::fromEdges(0, 0, 1, 2)},
                      CopyCase{"ReachingOutBottomRight", KmRect::fromEdges(6, 4, 40, 40), KmRect::fromEdges(6, 4, 8, 6)},
                      CopyCase{"WhollyOutside", KmRect::fromEdges(20, 20, 30, 30), KmRect()},
                      CopyCase{"Empty", KmRect(), KmRect()}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST_F(KmDibSurfaceTest, CopyBetweenSurfacesOfDifferentSizesCopiesNothing)
{
    KmDibSurface source;
    source.resize(9, 7);
    KmDibSurface target;
    target.resize(9, 8);
    KmDibSurface none;
    target.begin();
    target.end();
    EXPECT_FALSE(target.copyFrom(source, KmRect::fromEdges(0, 0, 3, 3)));
    EXPECT_FALSE(target.copyFrom(none, KmRect::fromEdges(0, 0, 3, 3)));
    EXPECT_FALSE(none.copyFrom(source, KmRect::fromEdges(0, 0, 3, 3)));
    EXPECT_EQ(0u, pixel(target, 1, 1));
}

namespace {

struct MoveCase {
    const char* name;
    KmRect target;
    KmPoint offset;
    bool moves;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name << ": target (" << c.target.left() << ", " << c.target.top() << ")-(" << c.target.right() << ", "
        << c.target.bottom() << ") by (" << c.offset.x() << ", " << c.offset.y() << ")";
}

class KmDibSurfaceMoveTest : public KmDibSurfaceTest, public ::testing::WithParamInterface<MoveCase> {};

// A pattern in which every pixel differs from every other.
uint32_t patternAt(int x, int y)
{
    return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
}

} // namespace

// Every pixel of the target takes the pixel the offset names, also where source and target
// overlap (moving down or right reads rows and columns the move is about to overwrite), and
// nothing outside the target changes.
TEST_P(KmDibSurfaceMoveTest, MovesThePixelsFromTheTargetLessTheOffset)
{
    const MoveCase& c = GetParam();
    const int width = 40;
    const int height = 30;
    KmDibSurface surface;
    surface.resize(width, height);
    ASSERT_NE(surface.bits(), nullptr);
    GdiFlush();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.bits()[(height - 1 - y) * width + x] = patternAt(x, y);

    EXPECT_EQ(surface.movePixels(c.target, c.offset), c.moves);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool moved = c.moves && c.target.contains(KmPoint(x, y));
            const uint32_t expected = moved ? patternAt(x - c.offset.x(), y - c.offset.y()) : patternAt(x, y);
            ASSERT_EQ(pixel(surface, x, y), expected) << "pixel (" << x << ", " << y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, KmDibSurfaceMoveTest,
    ::testing::Values(MoveCase{"down", KmRect(5, 9, 20, 15), KmPoint(0, 4), true},
                      MoveCase{"up", KmRect(5, 2, 20, 15), KmPoint(0, -4), true},
                      MoveCase{"right", KmRect(9, 3, 20, 10), KmPoint(6, 0), true},
                      MoveCase{"left", KmRect(2, 3, 20, 10), KmPoint(-6, 0), true},
                      MoveCase{"diagonal", KmRect(10, 10, 12, 12), KmPoint(3, 5), true},
                      MoveCase{"byMoreThanItsHeight", KmRect(0, 20, 40, 5), KmPoint(0, 12), true},
                      MoveCase{"targetOutside", KmRect(30, 5, 20, 5), KmPoint(-2, 0), false},
                      MoveCase{"sourceOutside", KmRect(0, 0, 10, 10), KmPoint(0, 3), false},
                      MoveCase{"emptyTarget", KmRect(), KmPoint(0, 1), false},
                      MoveCase{"hugeOffset", KmRect(0, 0, 10, 10), KmPoint(-2147483647 - 1, 0), false}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(KmDibSurfaceTest, MoveWithoutASectionMovesNothing)
{
    KmDibSurface surface;
    EXPECT_FALSE(surface.movePixels(KmRect(0, 0, 2, 2), KmPoint(0, 1)));
}
