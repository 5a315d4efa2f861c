// A part of an image alike in every column (or every row), stretched along that axis, is drawn
// from one strip of fixed length instead of a filtered copy per target size. It must show what
// GDI+'s filtered stretch shows: the reference is the same stretch drawn straight through
// GDI+ with the painter's settings (filter, mirrored edges).
#include "gui/app/KmPainter.h"

#include "tests/support/PaintTestSupport.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmRenderSettings.h"
#include "gui/app/KmTransform.h"
#include "tests/support/KmTestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

const KmColor kBackground(40, 90, 160, 200);

// Every row its own translucent colour, the same along the row: alike in every column.
KmColor rowColour(int, int y)
{
    return KmColor(uint8_t(30 + y * 27), uint8_t(200 - y * 13), uint8_t(90 + y * 31), uint8_t(70 + y * 21));
}

KmColor columnColour(int x, int y)
{
    return rowColour(y, x);
}

// Alike in every column but one, in one row: no strip may stand in for it.
KmColor rowColourButOne(int x, int y)
{
    if (x == 5 && y == 3)
        return KmColor(255, 0, 0, 255);
    return rowColour(x, y);
}

enum class Pattern { Columns, Rows, ColumnsButOne };

struct StretchCase {
    const char* name;
    Pattern pattern;
    int imageWidth;
    int imageHeight;
    // The part drawn, in image pixels.
    int sourceX;
    int sourceY;
    int sourceWidth;
    int sourceHeight;
    // The target, in the painter's coordinates.
    int width;
    int height;
    double dx; // a whole-pixel move of the world transform
    double dy;
    double scale; // 1: no display scale
    // The strip may stand in: the painter keeps no filtered copy at the target's own size.
    bool strip;
};

void PrintTo(const StretchCase& c, std::ostream* os)
{
    *os << c.name << ": part (" << c.sourceX << ", " << c.sourceY << ", " << c.sourceWidth << " x " << c.sourceHeight
        << ") of " << c.imageWidth << " x " << c.imageHeight << " into " << c.width << " x " << c.height
        << " moved by (" << c.dx << ", " << c.dy << ") at scale " << c.scale;
}

KmColor patternAt(Pattern pattern, int x, int y)
{
    switch (pattern) {
    case Pattern::Rows: return columnColour(x, y);
    case Pattern::ColumnsButOne: return rowColourButOne(x, y);
    default: return rowColour(x, y);
    }
}

void fillBackground(KmImageSurface& surface)
{
    KmPainter painter(&surface);
    painter.clearRect(KmRect());
    painter.fillRect(KmRectF(0, 0, surface.width(), surface.height()), kBackground);
}

int channelDifference(const KmColor& a, const KmColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                     std::abs(a.alpha() - b.alpha())});
}

class KmPainterUniformStretchTest : public ::testing::TestWithParam<StretchCase> {
protected:
    void SetUp() override { ensureGdiplusForTests(); }
};

// GDI+'s filter gives a line of alike pixels the same value wherever it lies along the
// stretch, so the strip matches it exactly: no tolerance.
TEST_P(KmPainterUniformStretchTest, ShowsWhatTheFilteredStretchShows)
{
    const StretchCase& c = GetParam();
    const KmImage image
        = KmImage::fromData(makePng(c.imageWidth, c.imageHeight, [&](int x, int y) { return patternAt(c.pattern, x, y); }));
    ASSERT_FALSE(image.isNull());
    constexpr int kX = 3;
    constexpr int kY = 2;
    const int surfaceWidth = int((kX + c.width + 4) * c.scale + c.dx) + 4;
    const int surfaceHeight = int((kY + c.height + 4) * c.scale + c.dy) + 4;
    // Under a display scale the painter puts each edge on the device pixel it falls on
    // (halves up).
    const auto edge = [](double value) { return std::floor(value + 0.5); };
    const double deviceX = edge(kX * c.scale + c.dx);
    const double deviceY = edge(kY * c.scale + c.dy);
    const double deviceWidth = edge((kX + c.width) * c.scale + c.dx) - deviceX;
    const double deviceHeight = edge((kY + c.height) * c.scale + c.dy) - deviceY;

    // The reference: the stretch filtered by GDI+ itself at the target's device size, with
    // the filter and mirrored edges the painter uses for every filtered stretch, written as
    // the filter gives it and then blended one to one at the target's place (the painter's
    // filtered copy, made afresh).
    KmImageSurface expected(surfaceWidth, surfaceHeight);
    fillBackground(expected);
    {
        const int width = int(deviceWidth + 0.5);
        const int height = int(deviceHeight + 0.5);
        Gdiplus::Bitmap filtered(width, height, PixelFormat32bppARGB);
        {
            Gdiplus::Graphics graphics(&filtered);
            KmRenderSettings::instance().apply(&graphics);
            graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
            Gdiplus::ImageAttributes attributes;
            attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
            ASSERT_EQ(graphics.DrawImage(image.bitmap(),
                                         Gdiplus::RectF(0, 0, Gdiplus::REAL(width), Gdiplus::REAL(height)),
                                         Gdiplus::REAL(c.sourceX), Gdiplus::REAL(c.sourceY),
                                         Gdiplus::REAL(c.sourceWidth), Gdiplus::REAL(c.sourceHeight),
                                         Gdiplus::UnitPixel, &attributes),
                      Gdiplus::Ok);
        }
        Gdiplus::Graphics graphics(expected.bitmap());
        ASSERT_EQ(graphics.DrawImage(&filtered, Gdiplus::Rect(int(deviceX), int(deviceY), width, height), 0, 0, width,
                                     height, Gdiplus::UnitPixel),
                  Gdiplus::Ok);
    }

    KmImageSurface painted(surfaceWidth, surfaceHeight);
    fillBackground(painted);
    {
        KmPainter painter(&painted);
        KmTransform transform;
        transform.translate(c.dx, c.dy);
        transform.scale(c.scale, c.scale);
        painter.setTransform(transform);
        painter.drawImage(KmRectF(kX, kY, c.width, c.height), image,
                          KmRectF(c.sourceX, c.sourceY, c.sourceWidth, c.sourceHeight));
    }

    int mismatches = 0;
    int worst = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) {
            const KmColor a = pixelAt(painted, x, y);
            const KmColor b = pixelAt(expected, x, y);
            const int difference = channelDifference(a, b);
            worst = std::max(worst, difference);
            if (difference > 0 && ++mismatches <= 5)
                ADD_FAILURE() << x << ", " << y << ": " << ::testing::PrintToString(a) << " instead of "
                              << ::testing::PrintToString(b);
        }
    EXPECT_EQ(mismatches, 0) << "largest difference " << worst;

    KmImageData::ScaledCopyKey key;
    key.sourceX = Gdiplus::REAL(c.sourceX);
    key.sourceY = Gdiplus::REAL(c.sourceY);
    key.sourceWidth = Gdiplus::REAL(c.sourceWidth);
    key.sourceHeight = Gdiplus::REAL(c.sourceHeight);
    key.width = int(deviceWidth + 0.5);
    key.height = int(deviceHeight + 0.5);
    if (c.strip)
        EXPECT_EQ(image.data()->scaledCopy(key), nullptr) << "a filtered copy at the target's own size was kept";
    else
        EXPECT_NE(image.data()->scaledCopy(key), nullptr) << "the stretch was not filtered at its size";
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, KmPainterUniformStretchTest,
    ::testing::Values(
        // Longer than one strip, so that the strip is copied more than once and cut.
        StretchCase{"columns-wider", Pattern::Columns, 12, 8, 0, 0, 12, 8, 600, 8, 0, 0, 1, true},
        StretchCase{"columns-narrower", Pattern::Columns, 12, 8, 0, 0, 12, 8, 5, 8, 0, 0, 1, true},
        StretchCase{"columns-wider-and-taller", Pattern::Columns, 12, 8, 0, 0, 12, 8, 300, 13, 0, 0, 1, true},
        StretchCase{"columns-part-moved", Pattern::Columns, 20, 9, 3, 1, 10, 7, 280, 7, 4, -1, 1, true},
        StretchCase{"columns-one-pixel-wider", Pattern::Columns, 12, 8, 0, 0, 12, 8, 13, 8, 0, 0, 1, true},
        StretchCase{"columns-at-scale", Pattern::Columns, 12, 8, 0, 0, 12, 8, 200, 8, 0, 0, 1.5, true},
        StretchCase{"rows-taller", Pattern::Rows, 8, 12, 0, 0, 8, 12, 8, 300, 0, 0, 1, true},
        StretchCase{"rows-taller-and-wider", Pattern::Rows, 8, 12, 0, 0, 8, 12, 11, 270, 2, 3, 1, true},
        StretchCase{"columns-but-one-wider", Pattern::ColumnsButOne, 12, 8, 0, 0, 12, 8, 300, 8, 0, 0, 1, false}),
    [](const ::testing::TestParamInfo<StretchCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// The property is read from the pixels, per part: a part that reaches the odd pixel is not
// alike, the rest of the image is, and an empty or outside part never is.
TEST(KmPainterUniformStretchDetectionTest, AnswersPerPartFromThePixels)
{
    ensureGdiplusForTests();
    const KmImage image = KmImage::fromData(makePng(12, 8, rowColourButOne));
    ASSERT_FALSE(image.isNull());
    KmImageData* data = image.data();
    EXPECT_FALSE(data->isUniform(0, 0, 12, 8, KmImageData::UniformColumns));
    EXPECT_TRUE(data->isUniform(6, 0, 6, 8, KmImageData::UniformColumns));
    EXPECT_TRUE(data->isUniform(0, 4, 12, 4, KmImageData::UniformColumns));
    EXPECT_FALSE(data->isUniform(0, 0, 12, 8, KmImageData::UniformRows));
    EXPECT_TRUE(data->isUniform(0, 0, 12, 1, KmImageData::UniformRows));
    EXPECT_FALSE(data->isUniform(0, 0, 0, 8, KmImageData::UniformColumns));
    EXPECT_FALSE(data->isUniform(20, 0, 4, 8, KmImageData::UniformColumns));
    // Asked again (now from the kept answers), and after more parts than are kept.
    EXPECT_FALSE(data->isUniform(0, 0, 12, 8, KmImageData::UniformColumns));
    for (int x = 6; x < 12; ++x)
        EXPECT_TRUE(data->isUniform(x, 0, 12 - x, 8, KmImageData::UniformColumns)) << x;
    EXPECT_FALSE(data->isUniform(0, 0, 12, 8, KmImageData::UniformColumns));
    EXPECT_FALSE(data->isUniform(5, 3, 2, 1, KmImageData::UniformColumns));
}

} // namespace
