/*
 * Checks how a pixmap item takes its size from its image and how it paints that image stretched,
 * shifted or absent. The fixture stores a two-colour 20 x 4 image before each test, and items find
 * it by its key. Sizing is read straight from the item; for painting, the item goes into a scene,
 * the scene is painted onto an in-memory surface and single pixels are compared. The last test
 * makes an item through its meta class record instead.
 */
#include "gui/widgets/KmGraphicsPixmapItem.h"

#include "WidgetTestSupport.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/widgets/KmGraphicsRectItem.h"

using namespace widgettest;

namespace {

class KmGraphicsPixmapItemTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Left half red, right half blue: a stretched draw keeps the halves apart. Enlarged
    // less than four times, so that Wine's GDI+ fills the outermost pixels too.
        storeResource("dll:///test/pixmap_halves.png", makePng(20, 4, [](int x, int) {
                          return x < 10 ? KmColor(255, 0, 0, 255) : KmColor(0, 0, 255, 255);
                      }));
    }
};

} // namespace

TEST_F(KmGraphicsPixmapItemTest, RectangleFollowsTheImage)
{
    KmGraphicsPixmapItem item;
    item.setPos(5, 7);
    item.setPixmap("dll:///test/pixmap_halves.png");
    EXPECT_EQ(item.rect(), KmRectF(0, 0, 20, 4));
    EXPECT_EQ(item.pos(), KmPointF(5, 7));

    // A null image takes the size with it: the 20 x 4 left by the first image must not linger.
    item.setPixmap(KmImage());
    EXPECT_TRUE(item.pixmap().isNull());
    EXPECT_EQ(item.rect(), KmRectF(0, 0, 0, 0));
}

TEST_F(KmGraphicsPixmapItemTest, KeyThatDoesNotResolveGivesNullImageAndNoSize)
{
    KmGraphicsPixmapItem item;
    item.setPixmap("dll:///test/no_such_image.png");
    EXPECT_TRUE(item.pixmap().isNull());
    EXPECT_TRUE(item.rect().isEmpty());
}

TEST_F(KmGraphicsPixmapItemTest, ImageIsStretchedToTheSizeAnchorsGive)
{
    KmGraphicsScene scene;
    // Declared after the scene, so it is destroyed first, while the scene it was put in still
    // exists.
    KmGraphicsRectItem window(nullptr, &scene);
    window.setColor(KmColor(0, 0, 0, 0));
    window.setGeometry(KmRectF(0, 0, 40, 10));
    KmGraphicsPixmapItem* background = new KmGraphicsPixmapItem(&window);
    background->setPixmap("dll:///test/pixmap_halves.png");
    // The image has already made the item 20 x 4; the fill has to replace that with the window's
    // 40 x 10.
    background->anchors()->setFill(&window);
    EXPECT_EQ(background->rect(), KmRectF(0, 0, 40, 10));

    KmImageSurface surface(40, 10);
    paintScene(&scene, &surface);
    // Twice the width moves the colour border from column 10 to column 20. Columns 18 and 22 stay
    // clear of it, because the filter may blend the two colours right at the border.
    EXPECT_EQ(pixelAt(surface, 1, 5), KmColor(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(surface, 18, 5), KmColor(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(surface, 22, 5), KmColor(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(surface, 39, 9), KmColor(0, 0, 255, 255));
}

TEST_F(KmGraphicsPixmapItemTest, OffsetMovesTheImageByWholePixels)
{
    KmGraphicsScene scene;
    KmGraphicsPixmapItem* item = new KmGraphicsPixmapItem(nullptr, &scene);
    item->setPixmap("dll:///test/pixmap_halves.png");
    item->setOffset(KmPointF(2.5, 1.4));

    KmImageSurface surface(30, 8);
    paintScene(&scene, &surface);
    // 2.5 rounds to 3 and 1.4 to 1; the image stays at its own size.
    EXPECT_EQ(pixelAt(surface, 2, 1).alpha(), 0);
    // The 20 x 4 image now covers columns 3 to 22 and rows 1 to 4.
    EXPECT_EQ(pixelAt(surface, 3, 1), KmColor(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(surface, 22, 4), KmColor(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(surface, 23, 4).alpha(), 0);
    EXPECT_EQ(pixelAt(surface, 3, 0).alpha(), 0);
    EXPECT_EQ(pixelAt(surface, 3, 5).alpha(), 0);
    delete item;
}

TEST_F(KmGraphicsPixmapItemTest, PanelWithoutImageDrawsNothing)
{
    KmGraphicsScene scene;
    KmGraphicsPixmapItem* panel = new KmGraphicsPixmapItem(nullptr, &scene);
    panel->setGeometry(KmRectF(0, 0, 8, 8));
    KmImageSurface surface(8, 8);
    paintScene(&scene, &surface);
    EXPECT_TRUE(isTransparent(surface, KmRect(0, 0, 8, 8)));
    delete panel;
}

TEST_F(KmGraphicsPixmapItemTest, MetaClassIsRegisteredWithItsTag)
{
    const KmMetaClass* record = KmGraphicsPixmapItem::staticMetaObject();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->tag(), kmTag("GPPM"));
    EXPECT_EQ(record->base(), KmGraphicsItem::staticMetaObject());
    KmRttiObject* made = record->create();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA(KmString("KmGraphicsItem")));
    delete made;
}
