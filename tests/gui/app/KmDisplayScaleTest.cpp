// Display scale: logical to device pixels and back, image variants for the scale, and the
// painter drawing under a display scale on whole device pixels from the 2x variant.
#include "gui/app/KmDisplayScale.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmResourceLib.h"
#include "gui/app/KmTransform.h"
#include "tests/support/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

TEST(KmDisplayScaleTest, DeviceSizesComeBackAsTheLogicalOnes)
{
    const double scales[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
    for (double scale : scales) {
        for (int logical = 0; logical <= 2000; ++logical)
            ASSERT_EQ(logical, KmDisplayScale::toLogicalRounded(KmDisplayScale::toDevice(logical, scale), scale))
                << logical << " at " << scale;
    }
    // Halves go up: the prompt's 297 x 187 is 446 x 281 at 144 DPI.
    EXPECT_EQ(446, KmDisplayScale::toDevice(297, 1.5));
    EXPECT_EQ(281, KmDisplayScale::toDevice(187, 1.5));
}

struct DpiCase {
    const char* name;
    int dpi;
    int clamped;
};

void PrintTo(const DpiCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.dpi << " -> " << c.clamped << ")";
}

class KmDisplayScaleDpiTest : public ::testing::TestWithParam<DpiCase> {};

TEST_P(KmDisplayScaleDpiTest, UnbelievableDpisAreTakenAsTheNearestBound)
{
    EXPECT_EQ(GetParam().clamped, KmDisplayScale::clampDpi(GetParam().dpi));
    EXPECT_DOUBLE_EQ(GetParam().clamped / 96.0, KmDisplayScale::scaleForDpi(GetParam().dpi));
}

INSTANTIATE_TEST_SUITE_P(Dpis, KmDisplayScaleDpiTest,
                         ::testing::Values(DpiCase{"Base", 96, 96}, DpiCase{"OneAndAHalf", 144, 144},
                                           DpiCase{"Double", 192, 192}, DpiCase{"None", 0, 96},
                                           DpiCase{"Negative", -5, 96}, DpiCase{"Tiny", 1, 48},
                                           DpiCase{"Huge", 65535, 960}),
                         [](const ::testing::TestParamInfo<DpiCase>& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    const wchar_t* key;
    const wchar_t* variant;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmDisplayScaleImageVariantKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KmDisplayScaleImageVariantKeyTest, VariantKeyHasTheSuffixBeforeTheExtension)
{
    EXPECT_TRUE(KmImage::doubleSizeKey(KmString(GetParam().key)) == KmString(GetParam().variant));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KmDisplayScaleImageVariantKeyTest,
    ::testing::Values(KeyCase{"Alias", L"uninstall:button_normal.png", L"uninstall:button_normal@2x.png"},
                      KeyCase{"Url", L"dll:///res/background.png", L"dll:///res/background@2x.png"},
                      KeyCase{"DotInFolder", L"C:/skins.v2/close", L"C:/skins.v2/close@2x"},
                      KeyCase{"NoExtension", L"kmgui:shadow", L"kmgui:shadow@2x"},
                      KeyCase{"TwoDots", L"dll:///a/b.c.png", L"dll:///a/b.c@2x.png"},
                      KeyCase{"Empty", L"", L""}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A table of test images: "scaletest/pair.png" (4 x 4 red) with its variant (8 x 8 blue), and
// "scaletest/single.png" (4 x 4 green) without one.
class KmDisplayScaleImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureGdiplusForTests();
        s_pair = makePng(4, 4, [](int, int) { return KmColor(255, 0, 0, 255); });
        s_pair2x = makePng(8, 8, [](int, int) { return KmColor(0, 0, 255, 255); });
        s_single = makePng(4, 4, [](int, int) { return KmColor(0, 255, 0, 255); });
        s_frame = makePng(9, 9, [](int, int) { return KmColor(255, 255, 255, 255); });
        s_frame2x = makePng(18, 18, [](int, int) { return KmColor(255, 255, 255, 255); });
        s_edged = makePng(9, 9, [](int, int y) { return y == 8 ? KmColor(255, 0, 0, 255) : KmColor(255, 255, 255, 255); });
        s_edged2x = makePng(18, 18,
                            [](int, int y) { return y >= 16 ? KmColor(255, 0, 0, 255) : KmColor(255, 255, 255, 255); });
        static const char* const names[] = {"scaletest/pair.png",  "scaletest/pair@2x.png",  "scaletest/single.png",
                                            "scaletest/frame.png", "scaletest/frame@2x.png", "scaletest/edged.png",
                                            "scaletest/edged@2x.png"};
        const KmByteArray* parts[] = {&s_pair, &s_pair2x, &s_single, &s_frame, &s_frame2x, &s_edged, &s_edged2x};
        static std::vector<unsigned char> data;
        static int sizes[7];
        for (int i = 0; i < 7; ++i) {
            sizes[i] = parts[i]->size();
            data.insert(data.end(), parts[i]->constData(), parts[i]->constData() + parts[i]->size());
        }
        registerTable(7, names, data.data(), sizes);
    }

    static KmByteArray s_pair, s_pair2x, s_single, s_frame, s_frame2x, s_edged, s_edged2x;
};

KmByteArray KmDisplayScaleImageTest::s_edged;
KmByteArray KmDisplayScaleImageTest::s_edged2x;

KmByteArray KmDisplayScaleImageTest::s_pair;
KmByteArray KmDisplayScaleImageTest::s_pair2x;
KmByteArray KmDisplayScaleImageTest::s_single;
KmByteArray KmDisplayScaleImageTest::s_frame;
KmByteArray KmDisplayScaleImageTest::s_frame2x;

TEST_F(KmDisplayScaleImageTest, ScaleAboveOneTakesTheDoubleSizeVariant)
{
    const KmImage image("dll:///scaletest/pair.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.id(), image.forScale(1.0).id());
    EXPECT_EQ(image.id(), image.forScale(0.5).id());
    for (double scale : {1.25, 1.5, 2.0, 3.0}) {
        const KmImage variant = image.forScale(scale);
        EXPECT_EQ(KmSize(8, 8), variant.size()) << scale;
        EXPECT_NE(image.id(), variant.id()) << scale;
    }
    // The 1x image keeps its own size for layouts.
    EXPECT_EQ(KmSize(4, 4), image.size());
}

TEST_F(KmDisplayScaleImageTest, MissingVariantFallsBackToTheImageItself)
{
    const KmImage image("dll:///scaletest/single.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.id(), image.forScale(2.0).id());
    EXPECT_EQ(image.id(), image.forScale(1.5).id());
}

// Under a world transform of 1.5 the 4 x 4 image at (1, 1) covers device pixels 2 to 7 (1.5
// to 7.5 rounded to whole pixels), opaque to its edges, in the variant's colour.
TEST_F(KmDisplayScaleImageTest, ImageIsDrawnFromItsVariantOnWholeDevicePixels)
{
    KmImageSurface surface(12, 12);
    {
        KmPainter painter(&surface);
        KmTransform scale;
        scale.scale(1.5, 1.5);
        painter.setTransform(scale);
        painter.drawImage(1, 1, 4, 4, KmImage("dll:///scaletest/pair.png"));
    }
    surface.end();
    const KmColor blue(0, 0, 255, 255);
    const KmColor clear(0, 0, 0, 0);
    for (int i = 2; i <= 7; ++i) {
        EXPECT_EQ(blue, pixelAt(surface, i, 2)) << i;
        EXPECT_EQ(blue, pixelAt(surface, i, 7)) << i;
        EXPECT_EQ(blue, pixelAt(surface, 2, i)) << i;
        EXPECT_EQ(blue, pixelAt(surface, 7, i)) << i;
    }
    EXPECT_EQ(clear.alpha(), pixelAt(surface, 1, 4).alpha());
    EXPECT_EQ(clear.alpha(), pixelAt(surface, 8, 4).alpha());
    EXPECT_EQ(clear.alpha(), pixelAt(surface, 4, 1).alpha());
    EXPECT_EQ(clear.alpha(), pixelAt(surface, 4, 8).alpha());
}

TEST_F(KmDisplayScaleImageTest, ImageWithoutVariantIsDrawnFromItselfFiltered)
{
    KmImageSurface surface(12, 12);
    {
        KmPainter painter(&surface);
        KmTransform scale;
        scale.scale(2, 2);
        painter.setTransform(scale);
        painter.drawImage(1, 1, 4, 4, KmImage("dll:///scaletest/single.png"));
    }
    surface.end();
    EXPECT_EQ(KmColor(0, 255, 0, 255), pixelAt(surface, 5, 5));
    EXPECT_EQ(KmColor(0, 255, 0, 255), pixelAt(surface, 2, 2));
    EXPECT_EQ(0, pixelAt(surface, 1, 1).alpha());
}

// A nine-patch under a display scale whose margins fall on half device pixels (3 x 1.5) has
// no seam between its parts: every pixel of its frame is opaque, and nothing lies outside.
TEST_F(KmDisplayScaleImageTest, NinePatchAtAScaleHasNoSeams)
{
    const double scales[] = {1.25, 1.5, 1.75, 2.0};
    for (double factor : scales) {
        KmImageSurface surface(40, 40);
        {
            KmPainter painter(&surface);
            KmTransform scale;
            scale.scale(factor, factor);
            painter.setTransform(scale);
            painter.drawBorderImage(KmRect::fromEdges(1, 1, 14, 12), KmImage("dll:///scaletest/frame.png"), 3, 3, 3,
                                    3);
        }
        surface.end();
        const int left = int(factor * 1 + 0.5);
        const int top = int(factor * 1 + 0.5);
        const int right = int(factor * 15 + 0.5);
        const int bottom = int(factor * 13 + 0.5);
        const int innerLeft = int(factor * 4 + 0.5);
        const int innerTop = int(factor * 4 + 0.5);
        const int innerRight = int(factor * 12 + 0.5);
        const int innerBottom = int(factor * 10 + 0.5);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inFrame = x >= left && x < right && y >= top && y < bottom
                    && !(x >= innerLeft && x < innerRight && y >= innerTop && y < innerBottom);
                const int alpha = pixelAt(surface, x, y).alpha();
                if (inFrame)
                    ASSERT_EQ(255, alpha) << "seam at " << x << ", " << y << " at " << factor;
                else
                    ASSERT_EQ(0, alpha) << "outside the frame at " << x << ", " << y << " at " << factor;
            }
        }
    }
}

// A skin as tall as its item keeps its last row at a scale where the item's height on the
// device (9 x 1.5 from 1.5 to 15: 13 pixels) is not the image's own height rounded (14): the
// ends, drawn from the scaled image, end with its bottom row as the centre does.
TEST_F(KmDisplayScaleImageTest, SkinAsTallAsItsItemKeepsItsLastRowAtAScale)
{
    KmImageSurface surface(40, 40);
    {
        KmPainter painter(&surface);
        KmTransform scale;
        scale.scale(1.5, 1.5);
        painter.setTransform(scale);
        painter.drawBorderImage(KmRect(1, 1, 14, 9), KmImage("dll:///scaletest/edged.png"), 3, 0, 3, 0);
    }
    surface.end();
    // The left end covers device columns 2 to 5, the right end 18 to 22.
    for (int x : {2, 3, 4, 5, 18, 19, 20, 21, 22}) {
        const KmColor bottom = pixelAt(surface, x, 14);
        EXPECT_GT(bottom.red(), 200) << x;
        EXPECT_LT(bottom.green(), 128) << "the last row is cut off at " << x;
        EXPECT_EQ(0, pixelAt(surface, x, 15).alpha()) << x;
    }
}

// Text under a display scale is laid out at its size times the scale: at 2 its glyphs are
// twice as tall as at 1.
TEST_F(KmDisplayScaleImageTest, TextUnderAScaleIsDrawnAtItsSizeTimesTheScale)
{
    const auto inkHeight = [](double factor) {
        KmImageSurface surface(200, 80);
        {
            KmPainter painter(&surface);
            KmTransform scale;
            scale.scale(factor, factor);
            painter.setTransform(scale);
            KmFont font;
            font.setSize(14);
            font.setColor(KmColor(255, 255, 255, 255));
            painter.drawText(KmRectF(2, 2, 90, 30), KmString(L"\x786E\x5B9A"), font);
        }
        surface.end();
        int first = -1;
        int last = -1;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (pixelAt(surface, x, y).alpha() > 128) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
            }
        }
        return first < 0 ? 0 : last - first + 1;
    };
    const int single = inkHeight(1.0);
    const int twice = inkHeight(2.0);
    ASSERT_GT(single, 5);
    EXPECT_NEAR(2.0 * single, twice, 2.0);
}

// A line in a box measured for it at the logical size is drawn whole under a display scale:
// no character dropped and nothing broken onto a second line, whatever the fitting of its
// glyphs to the device grid adds. The reference is the same line at the same scale in a box
// far wider than it.
struct TextFitCase {
    const wchar_t* text;
    double pixelSize;
    double scale;
    int alignment;
};

void PrintTo(const TextFitCase& c, std::ostream* os)
{
    std::wstring text(c.text);
    *os << "{text of " << text.size() << " units at " << c.pixelSize << " px, scale " << c.scale << ", alignment " << c.alignment << "}";
}

class KmDisplayScaleTextFitTest : public ::testing::TestWithParam<TextFitCase> {};

struct InkBox {
    int left = -1, top = -1, right = -1, bottom = -1;
    int width() const { return left < 0 ? 0 : right - left + 1; }
    int height() const { return top < 0 ? 0 : bottom - top + 1; }
};

InkBox drawnInk(const KmString& text, const KmFont& font, double scale, const KmRectF& box, int alignment)
{
    KmImageSurface surface(900, 160);
    {
        KmPainter painter(&surface);
        KmTransform transform;
        transform.scale(scale, scale);
        painter.setTransform(transform);
        painter.drawText(box, text, font, alignment);
    }
    surface.end();
    InkBox ink;
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 900; ++x) {
            if (pixelAt(surface, x, y).alpha() <= 64)
                continue;
            if (ink.left < 0 || x < ink.left)
                ink.left = x;
            if (x > ink.right)
                ink.right = x;
            if (ink.top < 0)
                ink.top = y;
            ink.bottom = y;
        }
    }
    return ink;
}

TEST_P(KmDisplayScaleTextFitTest, LineMeasuredForItsBoxIsDrawnWholeAtTheScale)
{
    const TextFitCase& c = GetParam();
    const KmString text(c.text);
    KmFont font;
    font.setSize(c.pixelSize);
    font.setColor(KmColor(255, 255, 255, 255));
    const KmRectF measured = KmFont::measure(font, text);
    ASSERT_GT(measured.width(), 0.0);
    const KmRectF fitted(4, 4, measured.width() + 0.01, measured.height());
    const KmRectF roomy(4, 4, 560, measured.height());

    const InkBox inFitted = drawnInk(text, font, c.scale, fitted, c.alignment);
    const InkBox inRoomy = drawnInk(text, font, c.scale, roomy, KmPainter::AlignNear);
    ASSERT_GT(inRoomy.width(), 0);
    // Same ink: as wide (nothing dropped) and as tall (no second line).
    EXPECT_NEAR(inFitted.width(), inRoomy.width(), 1);
    EXPECT_NEAR(inFitted.height(), inRoomy.height(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KmDisplayScaleTextFitTest,
    ::testing::Values(TextFitCase{L"Disabled", 12, 1.5, KmPainter::AlignCenter},
                      TextFitCase{L"Disabled", 14, 1.25, KmPainter::AlignNear},
                      TextFitCase{L"Open the message box", 12, 1.5, KmPainter::AlignCenter},
                      TextFitCase{L"Open the message box", 14, 2.0, KmPainter::AlignNear},
                      TextFitCase{L"no answer yet", 14, 1.5, KmPainter::AlignNear},
                      TextFitCase{L"A label sized by its text", 14, 1.75, KmPainter::AlignFar},
                      TextFitCase{L"Small text, 11 px", 11, 1.5, KmPainter::AlignNear},
                      TextFitCase{L"\x786E\x5B9A\x5378\x8F7D QX \x5417", 14, 1.5, KmPainter::AlignCenter}));

} // namespace
