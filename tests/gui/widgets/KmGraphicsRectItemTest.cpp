/*
 * Checks the fill of a rectangle item: its default and changed colour, the area it reports as
 * opaque, and that clipping leaves the visible pixels unchanged. The first tests paint through a
 * scene and read pixels back, while the opacity test only asks the item. The last one calls the
 * item's paint() itself, so that it can choose the painter's transform and clip.
 */
#include "gui/widgets/KmGraphicsRectItem.h"

#include "WidgetTestSupport.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmTransform.h"
#include "gui/scene/KmGraphicsScene.h"

using namespace widgettest;

using KmGraphicsRectItemTest = WidgetTest;

TEST_F(KmGraphicsRectItemTest, FillsItsRectangleOpaqueWhiteByDefault)
{
    KmGraphicsScene scene;
    KmGraphicsRectItem* item = new KmGraphicsRectItem(nullptr, &scene);
    item->setGeometry(KmRectF(2, 3, 4, 5));
    EXPECT_EQ(item->color(), KmColor(255, 255, 255, 255));

    KmImageSurface surface(10, 10);
    paintScene(&scene, &surface);
    // At (2, 3) with size 4 x 5 the fill covers columns 2 to 5 and rows 3 to 7, so column 6 and
    // row 8 are the first ones outside.
    EXPECT_EQ(pixelAt(surface, 2, 3), KmColor(255, 255, 255, 255));
    EXPECT_EQ(pixelAt(surface, 5, 7), KmColor(255, 255, 255, 255));
    EXPECT_EQ(pixelAt(surface, 6, 7).alpha(), 0);
    EXPECT_EQ(pixelAt(surface, 5, 8).alpha(), 0);
    EXPECT_EQ(pixelAt(surface, 1, 3).alpha(), 0);
    delete item;
}

TEST_F(KmGraphicsRectItemTest, ColourCanBeChanged)
{
    KmGraphicsScene scene;
    KmGraphicsRectItem* item = new KmGraphicsRectItem(nullptr, &scene);
    item->setGeometry(KmRectF(0, 0, 4, 4));
    item->setColor(KmColor(10, 20, 30, 255));

    KmImageSurface surface(4, 4);
    paintScene(&scene, &surface);
    EXPECT_EQ(pixelAt(surface, 1, 1), KmColor(10, 20, 30, 255));
    delete item;
}

TEST_F(KmGraphicsRectItemTest, IsOpaqueWhereItFillsWhileItsColourIsOpaque)
{
    KmGraphicsRectItem item;
    item.setGeometry(KmRectF(1.5, 2, 30, 40));
    EXPECT_EQ(item.opaqueArea(), item.rect());
    // A bounding rectangle cuts the fill, and so what is opaque.
    item.setBoundingRect(KmRectF(0, 10, 20, 100));
    // The 30 x 40 fill and the bounding rectangle share columns 0 to 20 and rows 10 to 40, hence
    // 20 x 30.
    EXPECT_EQ(item.opaqueArea(), KmRectF(0, 10, 20, 30));
    // One step below full alpha is enough to leave no opaque area at all.
    item.setColor(KmColor(10, 20, 30, 254));
    EXPECT_TRUE(item.opaqueArea().isEmpty());
}

// A rectangle far taller than what is painted of it is filled only where the clip lets it
// show; the pixels there are those of the whole fill, fractional edges and a display scale
// included.
TEST_F(KmGraphicsRectItemTest, AClippedFillOfAHugeRectangleHasTheWholeFillsPixels)
{
    KmGraphicsRectItem item;
    item.setColor(KmColor(40, 90, 200, 255));
    item.setRect(KmRectF(3.25, -50000.5, 20.5, 100000.25));
    for (double scale : {1.0, 1.5, 2.0}) {
        const KmRectF clip(2, 10, 12.5, 7.5);
        KmImageSurface whole(60, 60);
        KmImageSurface part(60, 60);
        // Both surfaces get the same transform and item; only the clip differs, so any difference
        // in pixels comes from it.
        for (KmImageSurface* surface : {&whole, &part}) {
            KmPainter painter(surface);
            painter.setTransform(KmTransform(scale, 0, 0, scale, 0, 0));
            if (surface == &part)
                painter.setClipRect(clip, KmPainter::ReplaceClip);
            item.paint(&painter, nullptr);
        }
        whole.end();
        part.end();
        // Only pixels wholly inside the scaled clip are compared. At scale 1.5 its right edge is
        // 14.5 * 1.5 = 21.75, so column 21 is partly covered and 20 is the last one taken.
        const KmRect pixels = KmRect::fromEdges(int(clip.left() * scale), int(clip.top() * scale),
                                                int(clip.right() * scale) - 1, int(clip.bottom() * scale) - 1);
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                ASSERT_EQ(pixelAt(part, x, y), pixelAt(whole, x, y)) << "scale " << scale << " at " << x << ", " << y;
    }
}
