/*
 * Checks font descriptions and text measuring: the process-wide default family and size, how new
 * descriptions take them over, which families can be created, and the box measured for a text. The
 * fixture saves the default before a test and puts it back afterwards, so tests that change it do
 * not affect those that read it. Measured sizes are compared with loose limits or with each other,
 * because exact metrics depend on the installed fonts.
 */
#include "gui/app/KmFont.h"

#include "tests/support/PaintTestSupport.h"

#include <gtest/gtest.h>

namespace {

class KmFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureGdiplusForTests();
        m_family = KmFont::defaultFont().family();
        m_size = KmFont::defaultFont().size();
    }
    // The default is process-wide; every test leaves it as it found it.
    void TearDown() override
    {
        KmFont::setDefaultFamily(m_family);
        KmFont::setDefaultSize(m_size);
    }

private:
    KmString m_family;
    double m_size = 0;
};

} // namespace

// Holds only while nothing earlier in the process has left a changed default behind, which is what
// the restore in TearDown is for.
TEST_F(KmFontTest, DefaultIsSimSunFourteenPixelsBlack)
{
    const KmFont &font = KmFont::defaultFont();
    EXPECT_EQ(font.family(), KmString("SimSun"));
    EXPECT_EQ(font.size(), 14.0);
    EXPECT_EQ(font.style(), KmFont::StyleRegular);
    EXPECT_EQ(font.color(), KmColor(0, 0, 0, 255));
}

TEST_F(KmFontTest, NewDescriptionsFollowTheDefault)
{
    KmFont::setDefaultFamily(KmString("Microsoft YaHei"));
    KmFont::setDefaultSize(12);
    const KmFont plain;
    EXPECT_EQ(plain.family(), KmString("Microsoft YaHei"));
    EXPECT_EQ(plain.size(), 12.0);
    // Naming a family replaces only that part; the size still comes from the default, 12 here.
    const KmFont named(KmString("Tahoma"));
    EXPECT_EQ(named.family(), KmString("Tahoma"));
    EXPECT_EQ(named.size(), 12.0);
}

struct FamilyCase {
    const char *family;
    bool creatable;
};

void PrintTo(const FamilyCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.family) << (c.creatable ? ", creatable" : ", not creatable");
}

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside KmFontTest.
class KmFontFamilyTest : public KmFontTest, public ::testing::WithParamInterface<FamilyCase>
{
};

TEST_P(KmFontFamilyTest, CanCreateOnlyExistingFamilies)
{
    EXPECT_EQ(KmFont::canCreate(KmFont(KmString(GetParam().family))), GetParam().creatable);
}

// An empty name counts as a missing family and is not taken as the default one. The creatable
// cases need both fonts installed.
INSTANTIATE_TEST_SUITE_P(Families, KmFontFamilyTest,
    ::testing::Values(FamilyCase{"Microsoft YaHei", true}, FamilyCase{"Tahoma", true},
        FamilyCase{"No Such Family QX", false}, FamilyCase{"", false}));

TEST_F(KmFontTest, MeasureGivesBoxOfTheText)
{
    KmFont font(KmString("Microsoft YaHei"));
    font.setSize(20);
    const KmRectF box = KmFont::measure(font, KmString(L"\x5378\x8F7D QX"));
    EXPECT_GE(box.x(), 0.0);
    EXPECT_GE(box.y(), 0.0);
    EXPECT_GT(box.width(), 20.0);
    EXPECT_GT(box.height(), 15.0);

    // Larger type measures larger.
    font.setSize(40);
    const KmRectF larger = KmFont::measure(font, KmString(L"\x5378\x8F7D QX"));
    EXPECT_GT(larger.width(), box.width());
    EXPECT_GT(larger.height(), box.height());
}

// GDI+ leaves trailing spaces out of a measured width unless the format asks for them, so without
// that flag both boxes would be equally wide.
TEST_F(KmFontTest, MeasureCountsTrailingSpaces)
{
    const KmFont font(KmString("Microsoft YaHei"));
    const KmRectF bare = KmFont::measure(font, KmString("ab"));
    const KmRectF spaced = KmFont::measure(font, KmString("ab   "));
    EXPECT_GT(spaced.width(), bare.width());
}

// Measuring does not switch to a fallback font: an unknown family gives a box of zeros.
TEST_F(KmFontTest, MeasureWithUnknownFamilyIsEmpty)
{
    const KmRectF box = KmFont::measure(KmFont(KmString("No Such Family QX")), KmString("text"));
    EXPECT_EQ(box.x(), 0.0);
    EXPECT_EQ(box.y(), 0.0);
    EXPECT_EQ(box.width(), 0.0);
    EXPECT_EQ(box.height(), 0.0);
}
