/*
 * Checks that a simple text item measures its text, draws it inside that rectangle and treats its
 * size as pixels whatever the density of the surface. Most tests follow one path: the fixture
 * makes an item with a fixed font family, the test sets size, colour and text, the scene is
 * painted onto a transparent surface, and the inked pixels are counted and bounded. The
 * parameterised test at the end repeats this at two densities and draws the same text in points as
 * a control.
 */
#include "gui/widgets/KmGraphicsSimpleTextItem.h"

#include <algorithm>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "gui/app/KmPainter.h"
#include "gui/scene/KmGraphicsScene.h"

using namespace widgettest;

namespace {

// The text the uninstaller's prompt asks with.
const wchar_t kQuestion[] = L"\x786E\x5B9A\x5378\x8F7DQX\x5417\xFF1F";

// What a drawing left on a surface: how many pixels are not fully transparent, the strongest alpha
// among them and the smallest rectangle around them. The bounds mean something only when count is
// not zero, so tests check the count first.
struct Ink {
    int count = 0;
    int maxAlpha = 0;
    KmRect bounds;
};

Ink inkOf(const KmImageSurface& surface)
{
    Ink ink;
    // The edges start inverted, the low ones past the far side and the high ones at -1, so the
    // first inked pixel sets all four.
    int left = surface.width(), top = surface.height(), right = -1, bottom = -1;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const int alpha = pixelAt(surface, x, y).alpha();
            if (alpha == 0)
                continue;
            ++ink.count;
            ink.maxAlpha = std::max(ink.maxAlpha, alpha);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Without ink the edges are still inverted, so the bounds are left as default-constructed.
    if (ink.count)
        ink.bounds = KmRect::fromEdges(left, top, right, bottom);
    return ink;
}

class KmGraphicsSimpleTextItemTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        m_font.setFamily(KmString("Microsoft YaHei"));
        // A fatal failure here makes googletest skip the test body, so no test measures a
        // substitute font by mistake.
        ASSERT_TRUE(KmFont::canCreate(m_font)) << "the test prefix maps Microsoft YaHei to WenQuanYi Micro Hei";
    }

    // The tests delete the item themselves, before the scene goes out of scope.
    KmGraphicsSimpleTextItem* makeItem(KmGraphicsScene* scene)
    {
        KmGraphicsSimpleTextItem* item = new KmGraphicsSimpleTextItem(nullptr, scene);
        item->setFont(m_font);
        return item;
    }

    KmFont m_font;
};

} // namespace

TEST_F(KmGraphicsSimpleTextItemTest, StartsWithTheDefaultFont)
{
    KmGraphicsSimpleTextItem item;
    EXPECT_EQ(item.font().family(), KmFont::defaultFont().family());
    EXPECT_EQ(item.pixelSize(), KmFont::defaultFont().size());
    EXPECT_EQ(item.alignment(), 0);
    EXPECT_TRUE(item.text().isEmpty());
}

TEST_F(KmGraphicsSimpleTextItemTest, RectangleIsTheMeasuredText)
{
    KmGraphicsScene scene;
    KmGraphicsSimpleTextItem* item = makeItem(&scene);
    item->setPixelSize(14);
    item->setText(KmString(kQuestion));
    // The expected size is measured from a copy of the font, independently of the item, and the
    // fixture's own font keeps its size.
    KmFont expected = m_font;
    expected.setSize(14);
    EXPECT_EQ(item->rect(), KmFont::measure(expected, KmString(kQuestion)));
    EXPECT_GT(item->width(), 50.0);
    delete item;
}

TEST_F(KmGraphicsSimpleTextItemTest, SizeFollowsTextAndPixelSizeButNotColour)
{
    KmGraphicsScene scene;
    KmGraphicsSimpleTextItem* item = makeItem(&scene);
    item->setPixelSize(12);
    item->setText(KmString("OK"));
    const KmRectF small = item->rect();

    item->setText(KmString("OK OK"));
    const KmRectF longer = item->rect();
    EXPECT_GT(longer.width(), small.width());

    item->setPixelSize(24);
    const KmRectF larger = item->rect();
    EXPECT_GT(larger.width(), longer.width());
    EXPECT_GT(larger.height(), longer.height());

    item->setColor(KmColor(189, 189, 189, 255));
    EXPECT_EQ(item->rect(), larger);
    EXPECT_EQ(item->color(), KmColor(189, 189, 189, 255));

    // Trailing spaces count.
    item->setText(KmString("OK OK   "));
    // Only three spaces were added at an unchanged size of 24, so the extra width can come from
    // nothing else.
    EXPECT_GT(item->width(), larger.width());
    delete item;
}

TEST_F(KmGraphicsSimpleTextItemTest, TextIsDrawnInsideItsRectangleAtItsSize)
{
    // Each round of the loop stores the ink height for one size and the checks after it compare
    // the two. If size 12 inks 11 rows, size 24 may ink 19 to 25.
    int inkHeights[2] = {0, 0};
    const int sizes[2] = {12, 24};
    for (int i = 0; i < 2; ++i) {
        KmGraphicsScene scene;
        KmGraphicsSimpleTextItem* item = makeItem(&scene);
        item->setPos(10, 10);
        item->setPixelSize(sizes[i]);
        item->setColor(KmColor(189, 189, 189, 255));
        item->setText(KmString(kQuestion));
        KmImageSurface surface(300, 80);
        paintScene(&scene, &surface);
        const Ink ink = inkOf(surface);
        ASSERT_GT(ink.count, 20) << "size " << sizes[i];
        // Opaque text is drawn with alpha 254, as the painter does.
        EXPECT_EQ(ink.maxAlpha, 254);
        // The scene rectangle includes the item's position, so it is in surface pixels like the
        // ink bounds. The right and bottom edges get one pixel of slack, the left and top none.
        const KmRect box = item->sceneBoundingRect().toRect();
        EXPECT_GE(ink.bounds.left(), box.left()) << "size " << sizes[i];
        EXPECT_GE(ink.bounds.top(), box.top()) << "size " << sizes[i];
        EXPECT_LE(ink.bounds.right(), box.right() + 1) << "size " << sizes[i];
        EXPECT_LE(ink.bounds.bottom(), box.bottom() + 1) << "size " << sizes[i];
        inkHeights[i] = ink.bounds.height();
        delete item;
    }
    // Glyphs of twice the pixel size ink about twice the height (hinting moves a pixel or two).
    EXPECT_GE(inkHeights[1], inkHeights[0] * 2 - 3);
    EXPECT_LE(inkHeights[1], inkHeights[0] * 2 + 3);
    // The 12-pixel text really is about 12 pixels high.
    EXPECT_GE(inkHeights[0], 8);
    EXPECT_LE(inkHeights[0], 14);
}

TEST_F(KmGraphicsSimpleTextItemTest, ColourChangesTheInkOnly)
{
    KmGraphicsScene scene;
    KmGraphicsSimpleTextItem* item = makeItem(&scene);
    item->setPixelSize(20);
    item->setText(KmString("QX"));
    item->setColor(KmColor(39, 39, 43, 255));
    KmImageSurface surface(100, 40);
    paintScene(&scene, &surface);
    // Looks for the first nearly solid pixel and stops there. Faint edge pixels are passed over,
    // and the expected colour borrows the pixel's own alpha, so only red, green and blue are
    // really compared.
    bool found = false;
    for (int y = 0; y < 40 && !found; ++y)
        for (int x = 0; x < 100 && !found; ++x) {
            const KmColor c = pixelAt(surface, x, y);
            if (c.alpha() > 200) {
                found = true;
                EXPECT_TRUE(isNear(c, KmColor(39, 39, 43, c.alpha()), 2)) << x << ", " << y;
            }
        }
    // Without this the test would pass when no solid pixel was drawn at all.
    EXPECT_TRUE(found);
    delete item;
}

TEST_F(KmGraphicsSimpleTextItemTest, EmptyTextDrawsNothing)
{
    KmGraphicsScene scene;
    KmGraphicsSimpleTextItem* item = makeItem(&scene);
    item->setText(KmString(""));
    KmImageSurface surface(40, 40);
    paintScene(&scene, &surface);
    EXPECT_EQ(inkOf(surface).count, 0);
    delete item;
}

TEST_F(KmGraphicsSimpleTextItemTest, CentredAlignmentCentresInTheRectangle)
{
    KmGraphicsScene scene;
    KmGraphicsSimpleTextItem* item = makeItem(&scene);
    item->setPixelSize(16);
    item->setText(KmString("X"));
    item->setAlignment(KmPainter::AlignCenter);
    // A wider rectangle than the text: the ink lands around its middle.
    item->setRect(KmRectF(0, 0, 100, 40));
    KmImageSurface surface(100, 40);
    paintScene(&scene, &surface);
    const Ink ink = inkOf(surface);
    ASSERT_GT(ink.count, 0);
    // The midpoint of the inked columns: ink from 45 to 53 gives 49, within 4 of the centre. Only
    // the horizontal direction is checked.
    const int middle = (ink.bounds.left() + ink.bounds.right()) / 2;
    EXPECT_NEAR(middle, 50, 4);
    delete item;
}

namespace {

// A text of the uninstaller's windows at the pixel size it is shown with.
struct DpiTextCase {
    const char* name;
    const wchar_t* text;
    double pixelSize;
};

// Lets googletest print a case readably. It is found through the argument's namespace, so it has
// to stay in the same one as DpiTextCase.
void PrintTo(const DpiTextCase& c, std::ostream* out)
{
    *out << c.name << " at " << c.pixelSize << " px";
}

class KmGraphicsSimpleTextItemDpiTest : public KmGraphicsSimpleTextItemTest,
                                    public ::testing::WithParamInterface<DpiTextCase> {
protected:
    // A surface whose drawing context works at `dpi` dots per inch, as one made for a screen
    // of that density does.
    static void beginAt(KmImageSurface& surface, float dpi)
    {
        // The resolution is set before begin() because a GDI+ drawing context takes its density
        // from the bitmap when it is created.
        surface.bitmap()->SetResolution(dpi, dpi);
        surface.begin();
    }
};

} // namespace

// Sizes are pixel sizes: the same text takes the same pixels at 96 and at 144 dots per inch
// (a size taken for points, or measured in the device's units, would grow by half at 144).
TEST_P(KmGraphicsSimpleTextItemDpiTest, TextTakesTheSamePixelsAt96And144Dpi)
{
    const DpiTextCase& c = GetParam();
    const float dpis[2] = {96.0f, 144.0f};
    Ink inks[2];
    std::vector<KmColor> pixels[2];
    KmRectF rects[2];
    for (int i = 0; i < 2; ++i) {
        KmGraphicsScene scene;
        KmGraphicsSimpleTextItem* item = makeItem(&scene);
        item->setPos(10, 10);
        item->setPixelSize(c.pixelSize);
        item->setColor(KmColor(189, 189, 189, 255));
        item->setText(KmString(c.text));
        KmImageSurface surface(360, 60);
        beginAt(surface, dpis[i]);
        // If both surfaces worked at one density, the comparisons below would pass without testing
        // anything.
        ASSERT_EQ(surface.graphics()->GetDpiY(), dpis[i]);
        paintScene(&scene, &surface);
        inks[i] = inkOf(surface);
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                pixels[i].push_back(pixelAt(surface, x, y));
        rects[i] = item->sceneBoundingRect();
        delete item;
    }
    // Two blank surfaces would also be equal, so there must be ink before the comparison counts.
    ASSERT_GT(inks[0].count, 10);
    EXPECT_EQ(inks[0].bounds, inks[1].bounds);
    EXPECT_EQ(inks[0].bounds.height(), inks[1].bounds.height());
    EXPECT_EQ(inks[0].count, inks[1].count);
    // Compares all 360 x 60 pixels in row order, so glyphs with equal bounds and equal ink count
    // but different shading still fail.
    EXPECT_TRUE(pixels[0] == pixels[1]) << "the glyphs differ";
    // The item's rectangle is measured once, whatever the surface, and holds the ink at both.
    EXPECT_EQ(rects[0], rects[1]);
    const KmRect box = rects[0].toRect();
    for (const Ink& ink : inks) {
        EXPECT_GE(ink.bounds.top(), box.top());
        EXPECT_LE(ink.bounds.bottom(), box.bottom() + 1);
    }
    // The surfaces do draw at their densities: the same family in points (three quarters of
    // the pixel size, which is the same size at 96) inks half as high again at 144.
    int pointInk[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        KmImageSurface surface(360, 90);
        beginAt(surface, dpis[i]);
        Gdiplus::FontFamily family(L"Microsoft YaHei");
        // A point is 1/72 inch: 14 pixels become 10.5 points, which is 10.5 * 96 / 72 = 14 pixels
        // at 96 dots per inch and 21 at 144.
        Gdiplus::Font points(&family, Gdiplus::REAL(c.pixelSize * 0.75), Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, 189, 189, 189));
        surface.graphics()->DrawString(c.text, -1, &points, Gdiplus::PointF(10, 10), &brush);
        pointInk[i] = inkOf(surface).bounds.height();
    }
    EXPECT_NEAR(pointInk[0], inks[0].bounds.height(), 1);
    // An ink height of 14 rows has to become about 21. The tolerance covers hinting and rounding,
    // yet a height that stayed at 14 would fail.
    EXPECT_NEAR(pointInk[1], pointInk[0] * 1.5, 2.5);
}

// The last argument turns each case's name into the end of its test's name, so names must be
// unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    WindowTexts, KmGraphicsSimpleTextItemDpiTest,
    ::testing::Values(DpiTextCase{"PromptQuestion", kQuestion, 14}, DpiTextCase{"PromptButton", L"\x53D6\x6D88", 12},
                      DpiTextCase{"ProgressMessage", L"QX\x6B63\x5728\x79BB\x4F60\x8FDC\x53BB...", 18},
                      DpiTextCase{"ProgressFarewell", L"\x5E38\x56DE\x5BB6\x770B\x770B!", 18},
                      DpiTextCase{"ProgressButton", L"\x786E\x5B9A", 16}),
    [](const ::testing::TestParamInfo<DpiTextCase>& info) { return std::string(info.param.name); });
