#include "gui/scene/KmBasePositioner.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/scene/KmColumnPositioner.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmRowPositioner.h"

namespace {

KmGraphicsItem* addChild(KmGraphicsItem* parent, double width, double height)
{
    KmGraphicsItem* child = new KmGraphicsItem(parent);
    child->resize(width, height);
    return child;
}

// Counts every notification of the children it watches; deleting the positioner must have
// left them all before the item base deletes the children.
TEST(KmBasePositionerTest, DestroyedPositionerLeavesItsChildrenFirst)
{
    KmGraphicsScene scene;
    KmColumnPositioner* column = new KmColumnPositioner(nullptr, &scene);
    std::vector<KmGraphicsItem*> children;
    for (int i = 0; i < 5; ++i)
        children.push_back(addChild(column, 10, 10));
    ASSERT_EQ(column->watchedItems().size(), 5u);
    delete column; // the children's destruction would otherwise notify a dead listener
    EXPECT_EQ(scene.itemCount(), 0);
}

TEST(KmBasePositionerTest, ChildDeletedFromALayoutCallbackEndsThatPass)
{
    class Deleting : public KmGraphicsItem {
    public:
        using KmGraphicsItem::KmGraphicsItem;
        KmGraphicsItem* victim = nullptr;
        KmVariant itemChange(int change, const KmVariant& value) override
        {
            if (change == GeometryChange && victim) {
                KmGraphicsItem* doomed = victim;
                victim = nullptr;
                delete doomed;
            }
            return KmGraphicsItem::itemChange(change, value);
        }
    };
    KmRowPositioner row;
    KmGraphicsItem* a = addChild(&row, 40, 20);
    Deleting* b = new Deleting(&row);
    b->resize(10, 10);
    KmGraphicsItem* c = addChild(&row, 30, 20);
    KmGraphicsItem* d = addChild(&row, 20, 20);
    b->victim = c;
    a->setWidth(50); // moving b deletes c in the middle of the pass
    EXPECT_DOUBLE_EQ(b->x(), 50);
    EXPECT_DOUBLE_EQ(d->x(), 60);
    EXPECT_EQ(row.positionedItems().size(), 3u);
}

} // namespace
