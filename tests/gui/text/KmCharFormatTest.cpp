/*
 * Checks that a character format measures text as its font does and draws it in the font's colour
 * at the place asked for. Measurements are compared with KmFont::measure() or with each other.
 * Drawings go onto a small surface, which inkOf() then scans for pixels that are not transparent.
 * Exact glyph shapes depend on the font, so the drawing checks use bounds and not exact pixels.
 */
#include "gui/text/KmCharFormat.h"

#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"
#include "tests/support/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class KmCharFormatTest : public ::testing::Test {
protected:
    void SetUp() override { ensureGdiplusForTests(); }

    // The ink of a drawing: pixels that are not transparent, and their bounding box.
    struct Ink {
        int count = 0;
        // The start values lie beyond any real column, so the first ink pixel replaces both. On a
        // blank surface they stay as they are, and count is 0.
        int left = 1 << 30;
        int right = -1;
        bool colored = false; // some pixel has the font's colour in its red channel
    };

    static Ink inkOf(const KmImageSurface& surface, int width, int height)
    {
        Ink ink;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const KmColor pixel = pixelAt(surface, x, y);
                if (pixel.alpha() == 0)
                    continue;
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                // The limits leave room for blended edge pixels. One matching pixel is enough.
                if (pixel.red() > 200 && pixel.green() < 60)
                    ink.colored = true;
            }
        }
        return ink;
    }
};

} // namespace

TEST_F(KmCharFormatTest, StartsFromTheDefaultFontAndMeasuresAsTheFontDoes)
{
    const KmCharFormat format;
    EXPECT_EQ(format.font().family(), KmFont::defaultFont().family());
    EXPECT_EQ(format.font().size(), KmFont::defaultFont().size());
    const KmString text(L"Measure me");
    const KmRectF box = KmFont::measure(format.font(), text);
    // Without this, two empty sizes would pass the comparison below.
    ASSERT_GT(box.width(), 0.0);
    EXPECT_EQ(format.measure(text), KmSizeF(box.width(), box.height()));
    EXPECT_EQ(format.measureChars(text.constData(), 4), format.measure(KmString(L"Meas")));
    EXPECT_EQ(format.measureChar(L'W'), format.measure(KmString(L"W")));
    // A null pointer measures as empty text, whatever the count says.
    EXPECT_EQ(format.measureChars(nullptr, 3), format.measure(KmString()));
}

TEST_F(KmCharFormatTest, ANewFontGivesANewRevisionAndNewMeasurements)
{
    KmCharFormat format;
    const KmCharFormat other;
    // Both formats have the same default font, so equal fonts do not mean equal revisions.
    EXPECT_NE(format.revision(), other.revision());
    const unsigned before = format.revision();
    // Measured before the font changes, so a measurement kept from the old font would fail the
    // last check.
    const KmSizeF small = format.measure(KmString(L"abc"));
    KmFont font = format.font();
    font.setSize(font.size() * 2);
    format.setFont(font);
    EXPECT_NE(format.revision(), before);
    // Text widths need not scale exactly with the font size, so 1.5 is asked for and not 2.
    EXPECT_GT(format.measure(KmString(L"abc")).width(), small.width() * 1.5);
}

TEST_F(KmCharFormatTest, DrawsInTheFontsColourInsideTheRectangleAndNothingIntoAnEmptyOne)
{
    KmFont font;
    font.setColor(KmColor(255, 0, 0, 255));
    const KmCharFormat format(font);
    const KmString text(L"WWWW");
    {
        KmImageSurface surface(200, 40);
        KmPainter painter(&surface);
        format.draw(painter, KmRectF(60, 5, 120, 30), text);
        // Drawing has to be ended before the pixels are read.
        surface.end();
        const Ink ink = inkOf(surface, 200, 40);
        EXPECT_GT(ink.count, 20);
        EXPECT_TRUE(ink.colored);
        EXPECT_GE(ink.left, 60);
    }
    {
        KmImageSurface surface(200, 40);
        KmPainter painter(&surface);
        // Three cases that must draw nothing: a rectangle without width, null text with a count,
        // and real text with a count of 0. They share one surface, so a single ink count covers
        // them all.
        format.draw(painter, KmRectF(60, 5, 0, 30), text);
        format.drawChars(painter, KmPointF(10, 5), nullptr, 4);
        format.drawChars(painter, KmPointF(10, 5), text.constData(), 0);
        surface.end();
        EXPECT_EQ(inkOf(surface, 200, 40).count, 0);
    }
}

TEST_F(KmCharFormatTest, DrawCharsPutsTheUnitsAtThePositionInTheirMeasuredSize)
{
    KmFont font;
    font.setColor(KmColor(255, 0, 0, 255));
    const KmCharFormat format(font);
    const KmString text(L"WWW");
    const double width = format.measure(text).width();
    KmImageSurface surface(200, 40);
    KmPainter painter(&surface);
    format.drawChars(painter, KmPointF(50, 5), text.constData(), text.length());
    format.drawChar(painter, KmPointF(150, 5), L'W');
    surface.end();
    const Ink ink = inkOf(surface, 200, 40);
    EXPECT_TRUE(ink.colored);
    EXPECT_GE(ink.left, 50);
    // The ink must start within the first of the three equal units: with a width of 36, between 50
    // and 62.
    EXPECT_LE(ink.left, 50 + width / 3);
    // This ink comes from the single W drawn at 150.
    EXPECT_GE(ink.right, 150);
    // The three units stand on one line within their measured width: a smaller rectangle
    // would wrap or cut them.
    const Ink middle = [&] {
        // The three units are drawn again alone, since the W at 150 would otherwise set the right
        // edge.
        KmImageSurface only(200, 40);
        KmPainter p(&only);
        format.drawChars(p, KmPointF(50, 5), text.constData(), text.length());
        only.end();
        return inkOf(only, 200, 40);
    }();
    EXPECT_LE(middle.right, 50 + width);
    // With a width of 36 the ink must end between 71.6 and 86. If the units had wrapped one to a
    // line, it would end near 62.
    EXPECT_GE(middle.right, 50 + width * 0.6);
}
