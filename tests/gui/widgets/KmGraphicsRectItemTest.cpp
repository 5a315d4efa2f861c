#include "gui/widgets/KmGraphicsRectItem.h"

#include "WidgetTestSupport.h"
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
