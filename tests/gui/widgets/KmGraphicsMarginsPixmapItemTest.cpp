#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"

#include <string>

#include "WidgetTestSupport.h"
#include "gui/scene/KmGraphicsScene.h"

using namespace widgettest;

namespace {

const KmColor kRed(255, 0, 0, 255);
const KmColor kGreen(0, 160, 0, 255);
const KmColor kYellow(255, 255, 0, 255);
const KmColor kBlue(0, 0, 255, 255);

// 7 x 4: two red columns, a centre of two green columns and one yellow, two blue columns.
// With margins (2, 0, 2, 0) the yellow column is the source centre's last one.
KmColor stripeAt(int x, int)
{
    if (x < 2)
        return kRed;
    if (x < 4)
        return kGreen;
    if (x == 4)
        return kYellow;
    return kBlue;
}

class KmGraphicsMarginsPixmapItemTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        storeResource("dll:///test/stripes.png", makePng(7, 4, stripeAt));
    }

    // A top-level nine-patch item at the origin of a fresh scene, `width` wide.
    KmGraphicsMarginsPixmapItem* makeItem(int width)
    {
        KmGraphicsMarginsPixmapItem* item = new KmGraphicsMarginsPixmapItem(nullptr, &m_scene);
        item->setPixmap("dll:///test/stripes.png");
        item->setMargins(2, 0, 2, 0);
        item->setRect(KmRectF(0, 0, width, 4));
        return item;
    }

    KmGraphicsScene m_scene;
};

} // namespace

TEST_F(KmGraphicsMarginsPixmapItemTest, SetPixmapResizesToTheImage)
{
    KmGraphicsMarginsPixmapItem item;
    item.setPos(3, 4);
    item.setPixmap("dll:///test/stripes.png");
    EXPECT_EQ(item.geometry(), KmRectF(3, 4, 7, 4));
    EXPECT_TRUE(item.drawCenter());

    item.setPixmap("dll:///test/missing.png");
    EXPECT_TRUE(item.pixmap().isNull());
    EXPECT_EQ(item.rect(), KmRectF(0, 0, 0, 0));
}

TEST_F(KmGraphicsMarginsPixmapItemTest, ItemOfTheImagesSizeDrawsTheImageOnce)
{
    KmGraphicsMarginsPixmapItem* item = makeItem(7);
    KmImageSurface surface(10, 4);
    paintScene(&m_scene, &surface);
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(pixelAt(surface, x, 2), stripeAt(x, 2)) << x;
    EXPECT_EQ(pixelAt(surface, 7, 2).alpha(), 0);
    delete item;
}

TEST_F(KmGraphicsMarginsPixmapItemTest, OnePixelWiderStretchesACentreOneColumnNarrower)
{
    KmGraphicsMarginsPixmapItem* item = makeItem(8);
    KmImageSurface surface(10, 4);
    paintScene(&m_scene, &surface);
    for (int y = 0; y < 4; ++y) {
        // The edges are copied as they are, the left at the left and the right at the right.
        EXPECT_EQ(pixelAt(surface, 0, y), kRed);
        EXPECT_EQ(pixelAt(surface, 1, y), kRed);
        EXPECT_EQ(pixelAt(surface, 6, y), kBlue);
        EXPECT_EQ(pixelAt(surface, 7, y), kBlue);
        // The centre is stretched from the two green columns. The filter still reads one
        // column beyond them at the centre's right end; that is the left-out yellow column,
        // so nothing of the blue border reaches the centre.
        for (int x = 2; x < 5; ++x)
            EXPECT_EQ(pixelAt(surface, x, y), kGreen) << x << ", " << y;
        const KmColor last = pixelAt(surface, 5, y);
        EXPECT_EQ(last.blue(), 0) << "border colour in the centre at row " << y;
        EXPECT_EQ(last.alpha(), 255);
        EXPECT_GT(last.green(), 100);
    }
    EXPECT_EQ(pixelAt(surface, 8, 2).alpha(), 0);
    delete item;
}

TEST_F(KmGraphicsMarginsPixmapItemTest, WithoutCentreOnlyTheFrameIsDrawn)
{
    KmGraphicsMarginsPixmapItem* item = makeItem(12);
    item->setDrawCenter(false);
    KmImageSurface surface(12, 4);
    paintScene(&m_scene, &surface);
    EXPECT_EQ(pixelAt(surface, 1, 1), kRed);
    EXPECT_EQ(pixelAt(surface, 10, 1), kBlue);
    EXPECT_TRUE(isTransparent(surface, KmRect(2, 0, 8, 4)));
    delete item;
}

TEST_F(KmGraphicsMarginsPixmapItemTest, MarginsWiderThanTheItemStayInsideTheItem)
{
    storeResource("dll:///test/wide.png", solidPng(40, 8, kGreen));
    KmGraphicsMarginsPixmapItem* item = new KmGraphicsMarginsPixmapItem(nullptr, &m_scene);
    item->setPixmap("dll:///test/wide.png");
    item->setMargins(15, 2, 15, 2);
    item->setGeometry(KmRectF(10, 10, 12, 8));
    KmImageSurface surface(40, 30);
    paintScene(&m_scene, &surface);
    // The 15-pixel corners are cut at the item's 12 x 8 pixels.
    EXPECT_EQ(pixelAt(surface, 10, 10), kGreen);
    EXPECT_EQ(pixelAt(surface, 21, 17), kGreen);
    EXPECT_TRUE(isTransparent(surface, KmRect(0, 0, 40, 10)));
    EXPECT_TRUE(isTransparent(surface, KmRect(0, 18, 40, 12)));
    EXPECT_TRUE(isTransparent(surface, KmRect(0, 10, 10, 8)));
    EXPECT_TRUE(isTransparent(surface, KmRect(22, 10, 18, 8)));

    // Negative margins count as none.
    item->setMargins(-4, -4, -4, -4);
    KmImageSurface negative(40, 30);
    paintScene(&m_scene, &negative);
    EXPECT_EQ(pixelAt(negative, 15, 14), kGreen);
    EXPECT_TRUE(isTransparent(negative, KmRect(0, 0, 40, 10)));
    EXPECT_TRUE(isTransparent(negative, KmRect(22, 10, 18, 8)));
    delete item;
}

TEST_F(KmGraphicsMarginsPixmapItemTest, WithoutMarginsTheWholeImageIsStretched)
{
    KmGraphicsMarginsPixmapItem* item = makeItem(14);
    item->setMargins(0, 0, 0, 0);
    KmImageSurface surface(14, 4);
    paintScene(&m_scene, &surface);
    // Twice as wide: every source column covers two target columns.
    EXPECT_EQ(pixelAt(surface, 0, 1), kRed);
    EXPECT_EQ(pixelAt(surface, 5, 1), kGreen);
    EXPECT_EQ(pixelAt(surface, 13, 1), kBlue);
    delete item;
}

struct EmptyCase {
    const char* name;
    const char* key;
    KmRectF rect;
};

void PrintTo(const EmptyCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmGraphicsMarginsPixmapItemEmptyTest : public KmGraphicsMarginsPixmapItemTest,
                                         public ::testing::WithParamInterface<EmptyCase> {
};

TEST_P(KmGraphicsMarginsPixmapItemEmptyTest, DrawsNothing)
{
    KmGraphicsMarginsPixmapItem* item = new KmGraphicsMarginsPixmapItem(nullptr, &m_scene);
    item->setPixmap(GetParam().key);
    item->setMargins(2, 0, 2, 0);
    item->setRect(GetParam().rect);
    KmImageSurface surface(12, 6);
    paintScene(&m_scene, &surface);
    EXPECT_TRUE(isTransparent(surface, KmRect(0, 0, 12, 6)));
    delete item;
}

INSTANTIATE_TEST_SUITE_P(Cases, KmGraphicsMarginsPixmapItemEmptyTest,
                         ::testing::Values(EmptyCase{"NullImage", "dll:///test/missing.png", KmRectF(0, 0, 10, 4)},
                                           EmptyCase{"ZeroWidth", "dll:///test/stripes.png", KmRectF(0, 0, 0, 4)},
                                           EmptyCase{"ZeroHeight", "dll:///test/stripes.png", KmRectF(0, 0, 10, 0)},
                                           EmptyCase{"NegativeWidth", "dll:///test/stripes.png", KmRectF(0, 0, -5, 4)}),
                         [](const ::testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.name); });

// The uninstaller's text buttons draw their skins with margins (15, 0, 15, 0) at a size a
// little below the image's: the rounded ends must come out exactly as drawn, only the flat
// middle is squeezed.
struct SkinCase {
    const char* key;
    int width;
    int height;
};

void PrintTo(const SkinCase& c, std::ostream* out)
{
    *out << c.key << " at " << c.width << "x" << c.height;
}

class KmGraphicsMarginsPixmapItemSkinTest : public KmGraphicsMarginsPixmapItemTest,
                                        public ::testing::WithParamInterface<SkinCase> {
protected:
    void SetUp() override
    {
        KmGraphicsMarginsPixmapItemTest::SetUp();
        useUninstallerSkin();
    }
};

TEST_P(KmGraphicsMarginsPixmapItemSkinTest, ButtonEndsKeepTheirPixels)
{
    const SkinCase& c = GetParam();
    KmGraphicsMarginsPixmapItem* item = new KmGraphicsMarginsPixmapItem(nullptr, &m_scene);
    item->setPixmap(c.key);
    ASSERT_FALSE(item->pixmap().isNull());
    const KmImage image = item->pixmap();
    ASSERT_EQ(image.height(), c.height);
    item->setMargins(15, 0, 15, 0);
    item->setRect(KmRectF(0, 0, c.width, c.height));

    KmImageSurface surface(c.width + 4, c.height);
    paintScene(&m_scene, &surface);
    const int shift = image.width() - c.width;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < 15; ++x) {
            const KmColor left = pixelAt(image.bitmap(), x, y);
            const KmColor right = pixelAt(image.bitmap(), image.width() - 15 + x, y);
            EXPECT_TRUE(isNear(pixelAt(surface, x, y), left, 1)) << "left end " << x << ", " << y;
            EXPECT_TRUE(isNear(pixelAt(surface, c.width - 15 + x, y), right, 1)) << "right end " << x << ", " << y;
        }
        // The flat middle stays opaque where the image's middle is.
        const int middle = c.width / 2;
        EXPECT_EQ(pixelAt(surface, middle, y).alpha(), pixelAt(image.bitmap(), middle + shift / 2, y).alpha())
            << "middle row " << y;
        // And it is flat from end to end: no seam where it meets an end (a stretched part
        // that blends its edge with what lies outside it shows as a line down the button).
        const KmColor flat = pixelAt(image.bitmap(), image.width() / 2, y);
        for (int x = 15; x < c.width - 15; ++x)
            EXPECT_TRUE(isNear(pixelAt(surface, x, y), flat, 2)) << "middle " << x << ", " << y;
    }
    EXPECT_TRUE(isTransparent(surface, KmRect(c.width, 0, 4, c.height)));
    delete item;
}

INSTANTIATE_TEST_SUITE_P(UninstallerButtons, KmGraphicsMarginsPixmapItemSkinTest,
                         ::testing::Values(SkinCase{"uninstall:button_normal.png", 67, 30},
                                           SkinCase{"uninstall:button_click.png", 67, 30},
                                           SkinCase{"uninstall:cancel_normal.png", 67, 29},
                                           SkinCase{"uninstall:cancel_hover.png", 67, 29},
                                           SkinCase{"uninstall:button_mid_normal.png", 128, 41},
                                           SkinCase{"uninstall:button_mid_down.png", 128, 41}));
