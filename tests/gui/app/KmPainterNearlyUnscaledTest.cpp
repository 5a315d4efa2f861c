// An image stretched by at most one device pixel each way is drawn without a filter: the image
// at its natural size with its last column and row repeated. Where the image is smooth near
// its middle (the windows' backgrounds), that is within one unit per channel of what GDI+'s
// filter gives; on any image it is exactly the repeated edge, and it keeps no filtered copy.
#include "gui/app/KmPainter.h"

#include "tests/support/PaintTestSupport.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmRenderSettings.h"
#include "gui/app/KmTransform.h"
#include "resources/KmEmbeddedTable.h"
#include "tests/support/KmTestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <ostream>
#include <string>

namespace {

const KmColor kBackground(40, 90, 160, 200);

// Translucent and different in every pixel, so that a pixel copied from the wrong place or
// blended with a neighbour shows.
KmColor patterned(int x, int y)
{
    return KmColor(uint8_t(x * 19 + 7), uint8_t(y * 23 + 11), uint8_t(90 + x * 3 + y * 5),
                   uint8_t(60 + ((x * 31 + y * 17) % 190)));
}

void fillBackground(KmImageSurface& surface)
{
    KmPainter painter(&surface);
    painter.clearRect(KmRect());
    painter.fillRect(KmRectF(0, 0, surface.width(), surface.height()), kBackground);
}

// An entry of one of the embedded tables as an image: the product's own artwork.
KmImage embeddedImage(const KmEmbeddedTable& table, const char* name)
{
    size_t offset = 0;
    for (int i = 0; i < table.count; ++i) {
        if (std::strcmp(table.names[i], name) == 0)
            return KmImage::fromData(KmByteArray(reinterpret_cast<const char*>(table.data + offset), table.sizes[i]));
        offset += size_t(table.sizes[i]);
    }
    return KmImage();
}

int channelDifference(const KmColor& a, const KmColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                     std::abs(a.alpha() - b.alpha())});
}

struct StretchCase {
    const char* name;
    int extraWidth;
    int extraHeight;
    double dx; // a whole-pixel move of the world transform
    double dy;
};

void PrintTo(const StretchCase& c, std::ostream* os)
{
    *os << c.name << " (+" << c.extraWidth << ", +" << c.extraHeight << ") moved by (" << c.dx << ", " << c.dy << ")";
}

class KmPainterNearlyUnscaledTest : public ::testing::TestWithParam<StretchCase> {
protected:
    void SetUp() override { ensureGdiplusForTests(); }
};

TEST_P(KmPainterNearlyUnscaledTest, RepeatsTheLastColumnAndRowWithoutFilteringOrKeptCopy)
{
    const StretchCase& c = GetParam();
    constexpr int kWidth = 10;
    constexpr int kHeight = 8;
    const KmImage image = KmImage::fromData(makePng(kWidth, kHeight, patterned));
    ASSERT_FALSE(image.isNull());
    constexpr int kX = 5;
    constexpr int kY = 4;
    const int width = kWidth + c.extraWidth;
    const int height = kHeight + c.extraHeight;

    KmImageSurface expected(24, 20);
    fillBackground(expected);
    {
        // The reference needs no stretching: a picture made with the edge already repeated,
        // copied one to one.
        const KmImage repeated = KmImage::fromData(makePng(width, height, [](int x, int y) {
            return patterned(std::min(x, kWidth - 1), std::min(y, kHeight - 1));
        }));
        ASSERT_FALSE(repeated.isNull());
        KmPainter painter(&expected);
        painter.drawImage(kX + c.dx, kY + c.dy, width, height, repeated);
    }

    KmImageSurface painted(24, 20);
    fillBackground(painted);
    {
        KmPainter painter(&painted);
        KmTransform move;
        move.translate(c.dx, c.dy);
        painter.setTransform(move);
        painter.drawImage(kX, kY, width, height, image);
    }

    int mismatches = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) {
            const KmColor a = pixelAt(painted, x, y);
            const KmColor b = pixelAt(expected, x, y);
            if (a != b && ++mismatches <= 5)
                ADD_FAILURE() << x << ", " << y << ": " << ::testing::PrintToString(a) << " instead of "
                              << ::testing::PrintToString(b);
        }
    EXPECT_EQ(mismatches, 0);

    // Nothing filtered, so nothing kept with the image.
    KmImageData::ScaledCopyKey key;
    key.sourceWidth = kWidth;
    key.sourceHeight = kHeight;
    key.width = width;
    key.height = height;
    EXPECT_EQ(image.data()->scaledCopy(key), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Stretches, KmPainterNearlyUnscaledTest,
                         ::testing::Values(StretchCase{"both", 1, 1, 0, 0}, StretchCase{"wider", 1, 0, 0, 0},
                                           StretchCase{"taller", 0, 1, 0, 0}, StretchCase{"both-moved", 1, 1, 3, -2}),
                         [](const ::testing::TestParamInfo<StretchCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Two pixels more, a fractional place or a zoom are real stretches: they still go through the
// filter (and the kept filtered copy where the target lies on whole pixels).
TEST(KmPainterNearlyUnscaledLimitTest, LargerOrFractionalStretchesAreStillFiltered)
{
    ensureGdiplusForTests();
    const KmImage image = KmImage::fromData(makePng(10, 8, patterned));
    ASSERT_FALSE(image.isNull());
    KmImageSurface surface(40, 40);
    KmPainter painter(&surface);
    painter.drawImage(2, 2, 12, 9, image);
    KmImageData::ScaledCopyKey key;
    key.sourceWidth = 10;
    key.sourceHeight = 8;
    key.width = 12;
    key.height = 9;
    EXPECT_NE(image.data()->scaledCopy(key), nullptr) << "a two-pixel stretch is filtered";

    // A one-pixel stretch at half a pixel: no whole-pixel copy can stand in for it. The
    // pixel straddling the image's right edge blends image and background.
    fillBackground(surface);
    painter.drawImage(2.5, 2, 11, 8, image);
    const KmColor edge = pixelAt(surface, 13, 5);
    EXPECT_NE(edge, kBackground);
    EXPECT_NE(edge, patterned(9, 3));
}

struct ArtworkCase {
    const char* name;
    int extraWidth;
    int extraHeight;
};

void PrintTo(const ArtworkCase& c, std::ostream* os)
{
    *os << c.name << " (+" << c.extraWidth << ", +" << c.extraHeight << ")";
}

class KmPainterNearlyUnscaledArtworkTest : public ::testing::TestWithParam<ArtworkCase> {
protected:
    void SetUp() override { ensureGdiplusForTests(); }
};

// The two window backgrounds, drawn one pixel larger than their images as the windows draw
// them, against the filtered stretch GDI+ gives. The filter moves every feature by up to a
// pixel and blends it with its neighbour, the copy keeps it sharp where it is: wherever the
// image is flat round a pixel (its 3 x 3 neighbourhood within one unit) the two agree within
// one unit per channel; at the features themselves (the caption band's lower edge, the title
// line) they differ by the contrast of that edge, and the test says how many pixels that is.
TEST_P(KmPainterNearlyUnscaledArtworkTest, WindowBackgroundLooksAsTheFilteredStretchWhereFlat)
{
    const ArtworkCase& c = GetParam();
    const KmImage image = embeddedImage(qxUninstallTable, c.name);
    ASSERT_FALSE(image.isNull()) << c.name;
    const int width = image.width() + c.extraWidth;
    const int height = image.height() + c.extraHeight;
    KmImageSurface source(image.width(), image.height());
    {
        KmPainter painter(&source);
        painter.clearRect(KmRect());
        painter.drawImage(0, 0, image.width(), image.height(), image);
    }
    const auto flatAround = [&](int x, int y) {
        const KmColor centre = pixelAt(source, std::min(x, image.width() - 1), std::min(y, image.height() - 1));
        for (int v = std::max(0, y - 1); v <= std::min(image.height() - 1, y + 1); ++v)
            for (int u = std::max(0, x - 1); u <= std::min(image.width() - 1, x + 1); ++u)
                if (channelDifference(pixelAt(source, u, v), centre) > 1)
                    return false;
        return true;
    };

    KmImageSurface reference(width, height);
    fillBackground(reference);
    {
        Gdiplus::Graphics* g = reference.graphics();
        ASSERT_NE(g, nullptr);
        KmRenderSettings::instance().apply(g);
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        g->DrawImage(image.bitmap(), Gdiplus::RectF(0, 0, Gdiplus::REAL(width), Gdiplus::REAL(height)), 0, 0,
                     Gdiplus::REAL(image.width()), Gdiplus::REAL(image.height()), Gdiplus::UnitPixel, &attributes);
        g->Flush(Gdiplus::FlushIntentionSync);
    }
    KmImageSurface painted(width, height);
    fillBackground(painted);
    {
        KmPainter painter(&painted);
        painter.drawImage(0, 0, width, height, image);
    }

    int worst = 0;
    int mismatches = 0;
    int atFeatures = 0;
    int worstAtFeatures = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int difference = channelDifference(pixelAt(painted, x, y), pixelAt(reference, x, y));
            if (!flatAround(x, y)) {
                atFeatures += difference > 1;
                worstAtFeatures = std::max(worstAtFeatures, difference);
                continue;
            }
            worst = std::max(worst, difference);
            if (difference > 1 && ++mismatches <= 5)
                ADD_FAILURE() << x << ", " << y << ": " << ::testing::PrintToString(pixelAt(painted, x, y))
                              << " instead of " << ::testing::PrintToString(pixelAt(reference, x, y));
        }
    EXPECT_EQ(mismatches, 0) << "largest difference where flat " << worst;
    std::cout << c.name << ": " << atFeatures << " of " << width * height
              << " pixels at features differ by more than 1 (at most " << worstAtFeatures << ")" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, KmPainterNearlyUnscaledArtworkTest,
                         ::testing::Values(ArtworkCase{"res/prompt_bk.png", 1, 1},
                                           ArtworkCase{"res/background.png", 0, 1}),
                         [](const ::testing::TestParamInfo<ArtworkCase>& info) {
                             std::string name = info.param.name;
                             name = name.substr(name.find('/') + 1);
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

} // namespace
