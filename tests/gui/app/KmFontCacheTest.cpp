/*
 * Exercises the shared cache of GDI+ fonts and string formats: which requests share an entry, how
 * failed lookups and sizes that are no numbers are handled, and how far the cache may grow. Most
 * checks ask the cache directly and compare the pointers it returns, since an equal pointer is
 * what shows reuse. Others go through KmFont and KmPainter and then look at the cache's count or
 * at the pixels drawn. The exact counts hold only because the fixture flushes the cache before a
 * test body runs.
 */
#include "gui/app/KmFontCache.h"

#include "tests/support/PaintTestSupport.h"
#include "gui/app/KmApplication.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The cache is process-wide; every test starts and ends with it empty.
class KmFontCacheTest : public ::testing::Test
{
protected:
    // GDI+ must be running before the cache can build fonts or formats, so it is started first.
    void SetUp() override
    {
        ensureGdiplusForTests();
        m_cache = KmFontCache::instance();
        ASSERT_NE(m_cache, nullptr);
        m_cache->flush();
    }
    void TearDown() override { m_cache->flush(); }

    static KmFont yaHei(double size, int style = KmFont::StyleRegular)
    {
        KmFont font(KmString("Microsoft YaHei"));
        font.setSize(size);
        font.setStyle(style);
        return font;
    }

    // Any alpha above zero counts, so the faint edge pixels of smoothed glyphs are included. The
    // count means something only on a surface that started fully transparent.
    static int inkedPixels(const KmImageSurface &surface)
    {
        int count = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (pixelAt(surface, x, y).alpha() != 0)
                    ++count;
        return count;
    }

    KmFontCache *m_cache = nullptr;
};

TEST_F(KmFontCacheTest, OneFontPerFamilySizeAndStyle)
{
    // Differs from yaHei(14) in colour alone, so both requests must end at one entry and the count
    // stays 1.
    KmFont red = yaHei(14);
    red.setColor(KmColor(255, 0, 0, 255));
    Gdiplus::Font *first = m_cache->drawingFont(yaHei(14));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_cache->drawingFont(red), first) << "the colour is the brush's, not the font's";
    EXPECT_EQ(m_cache->count(), 1);

    Gdiplus::Font *larger = m_cache->drawingFont(yaHei(16));
    Gdiplus::Font *bold = m_cache->drawingFont(yaHei(14, KmFont::StyleBold));
    EXPECT_NE(larger, first);
    EXPECT_NE(bold, first);
    EXPECT_EQ(larger->GetSize(), 16.0f);
    EXPECT_EQ(bold->GetStyle(), INT(Gdiplus::FontStyleBold));
    EXPECT_EQ(first->GetUnit(), Gdiplus::UnitPixel);
    // The entries are 14 regular, 16 regular and 14 bold; the request in red added none.
    EXPECT_EQ(m_cache->count(), 3);
}

TEST_F(KmFontCacheTest, AMissingFamilyIsLookedUpOnceAndDrawsWithTheFallback)
{
    KmFont missing(KmString("No Such Family QX"));
    missing.setSize(20);
    // exactFont reports a missing family as null and does not substitute another. Asking twice and
    // then through canCreate must still leave a single entry.
    EXPECT_EQ(m_cache->exactFont(missing), nullptr);
    EXPECT_EQ(m_cache->exactFont(missing), nullptr);
    EXPECT_FALSE(KmFont::canCreate(missing));
    EXPECT_EQ(m_cache->count(), 1) << "the failure is remembered";
    // Without a generic family there is nothing to fall back to, so only the checks above can run.
    if (!KmFont::genericSansSerif())
        GTEST_SKIP() << "GDI+ has no generic sans-serif family in this prefix (Tahoma missing)";
    Gdiplus::Font *fallback = m_cache->drawingFont(missing);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(m_cache->drawingFont(missing), fallback);
}

TEST_F(KmFontCacheTest, SizesThatAreNoNumbersAreRefusedAndLeaveTheCacheSound)
{
    // NaN compares false with everything, itself included, so as part of a lookup key it could
    // upset the search for ordinary sizes too. That is why size 12 is looked up twice after the
    // loop.
    for (double size : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_EQ(m_cache->exactFont(yaHei(size)), nullptr) << size;
        KmImageSurface surface(40, 20);
        // The painter is a temporary, gone at the end of this statement and so before the pixels
        // are counted.
        KmPainter(&surface).drawText(KmRectF(0, 0, 40, 20), KmString("QX"), yaHei(size));
        EXPECT_EQ(inkedPixels(surface), 0) << size;
    }
    // Lookups after the odd sizes still find what they ask for.
    Gdiplus::Font *twelve = m_cache->drawingFont(yaHei(12));
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ(twelve->GetSize(), 12.0f);
    EXPECT_EQ(m_cache->drawingFont(yaHei(12)), twelve);
}

TEST_F(KmFontCacheTest, FormatsCarryTheirAlignmentAndCountTrailingSpaces)
{
    // -1 asks for the format without an alignment of its own; it must be a different object from
    // the three aligned ones below.
    const Gdiplus::StringFormat *plain = m_cache->stringFormat(-1);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->GetFormatFlags() & Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    EXPECT_EQ(plain->GetAlignment(), Gdiplus::StringAlignmentNear);
    for (int alignment : {KmPainter::AlignNear, KmPainter::AlignCenter, KmPainter::AlignFar}) {
        const Gdiplus::StringFormat *format = m_cache->stringFormat(alignment);
        ASSERT_NE(format, nullptr);
        EXPECT_NE(format, plain);
        EXPECT_EQ(format, m_cache->stringFormat(alignment));
        // The cast relies on the painter's alignment constants having the same values as GDI+'s
        // near, center and far.
        EXPECT_EQ(format->GetAlignment(), Gdiplus::StringAlignment(alignment));
        EXPECT_EQ(format->GetLineAlignment(), Gdiplus::StringAlignment(alignment));
        EXPECT_TRUE(format->GetFormatFlags() & Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    }
    EXPECT_EQ(m_cache->stringFormat(7), plain) << "an unknown alignment keeps the generic format's";
}

TEST_F(KmFontCacheTest, ManySizesDoNotGrowItWithoutBound)
{
    // 200 different sizes against a limit of 64 means that not every font can stay cached, so a
    // pointer from an early lookup should not be relied on after many later ones. The lower bound
    // keeps an empty cache from passing.
    for (int size = 1; size <= 200; ++size)
        m_cache->drawingFont(yaHei(size));
    EXPECT_LE(m_cache->count(), 64);
    EXPECT_GE(m_cache->count(), 1);
    EXPECT_EQ(m_cache->drawingFont(yaHei(200))->GetSize(), 200.0f);
}

TEST_F(KmFontCacheTest, TextIsDrawnAndMeasuredAlikeBeforeAndAfterAFlush)
{
    const KmFont font = yaHei(20);
    const KmString text(L"\x5378\x8F7D QX");
    const KmRectF before = KmFont::measure(font, text);
    KmImageSurface first(160, 40);
    KmPainter(&first).drawText(KmRectF(0, 0, 160, 40), text, font);
    EXPECT_GT(m_cache->count(), 0);

    m_cache->flush();
    EXPECT_EQ(m_cache->count(), 0);
    const KmRectF after = KmFont::measure(font, text);
    KmImageSurface second(160, 40);
    KmPainter(&second).drawText(KmRectF(0, 0, 160, 40), text, font);

    // The lower limits here and on the ink count keep the equalities from passing on two empty
    // results.
    EXPECT_GT(before.width(), 20.0);
    EXPECT_EQ(after, before);
    EXPECT_GT(inkedPixels(first), 100);
    EXPECT_EQ(inkedPixels(second), inkedPixels(first));
}

// Fonts, formats and the measuring context are GDI+ objects and must be deleted before GDI+ shuts
// down. One of each is requested so that the application's destructor has all three kinds to deal
// with. The cache object itself outlives the application, since its count is read after the inner
// scope.
TEST_F(KmFontCacheTest, TheApplicationEmptiesItBeforeGdiplusGoes)
{
    {
        KmApplication app;
        ASSERT_NE(m_cache->drawingFont(yaHei(14)), nullptr);
        ASSERT_NE(m_cache->stringFormat(KmPainter::AlignCenter), nullptr);
        ASSERT_NE(m_cache->measuringContext(), nullptr);
    }
    EXPECT_EQ(m_cache->count(), 0);
}

} // namespace
