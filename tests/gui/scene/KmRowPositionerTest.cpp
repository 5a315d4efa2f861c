#include "gui/scene/KmBasePositioner.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/scene/KmAnchors.h"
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

TEST(KmRowPositionerTest, PlacesChildrenWithSpacingAndTakesTheRowsSize)
{
    KmRowPositioner row;
    row.setSpacing(10);
    KmGraphicsItem* a = addChild(&row, 40, 20);
    KmGraphicsItem* b = addChild(&row, 40, 20);
    KmGraphicsItem* c = addChild(&row, 40, 20);
    EXPECT_DOUBLE_EQ(a->x(), 0);
    EXPECT_DOUBLE_EQ(b->x(), 50);
    EXPECT_DOUBLE_EQ(c->x(), 100);
    EXPECT_EQ(row.rect().size(), KmSizeF(140, 20));
    EXPECT_TRUE(row.testFlag(KmGraphicsItem::HasNoContents));
}

TEST(KmRowPositionerTest, HiddenChildIsSkippedUntilShown)
{
    KmRowPositioner row;
    row.setSpacing(10);
    KmGraphicsItem* a = addChild(&row, 40, 20);
    KmGraphicsItem* b = addChild(&row, 40, 20);
    KmGraphicsItem* c = addChild(&row, 40, 20);
    b->setVisible(false);
    EXPECT_DOUBLE_EQ(a->x(), 0);
    EXPECT_DOUBLE_EQ(c->x(), 50);
    EXPECT_DOUBLE_EQ(row.width(), 90);
    b->setVisible(true);
    EXPECT_DOUBLE_EQ(c->x(), 100);
    EXPECT_DOUBLE_EQ(row.width(), 140);
}

TEST(KmRowPositionerTest, ChildWithoutWidthCountsAsHidden)
{
    KmRowPositioner row;
    row.setSpacing(10);
    addChild(&row, 40, 20);
    addChild(&row, 0, 20);
    KmGraphicsItem* c = addChild(&row, 40, 20);
    EXPECT_DOUBLE_EQ(c->x(), 50);
}

TEST(KmRowPositionerTest, EmptyRowIsMinusOneSpacingWide)
{
    KmRowPositioner row;
    row.setSpacing(10);
    EXPECT_DOUBLE_EQ(row.width(), -10);
    EXPECT_DOUBLE_EQ(row.height(), 0);
}

TEST(KmRowPositionerTest, ResizingAChildMovesTheFollowingOnes)
{
    KmRowPositioner row;
    KmGraphicsItem* a = addChild(&row, 40, 20);
    KmGraphicsItem* b = addChild(&row, 40, 20);
    KmGraphicsItem* c = addChild(&row, 40, 20);
    a->setWidth(10);
    EXPECT_DOUBLE_EQ(b->x(), 10);
    EXPECT_DOUBLE_EQ(c->x(), 50);
    b->setHeight(35);
    EXPECT_DOUBLE_EQ(row.height(), 35);
}

TEST(KmRowPositionerTest, NeverChangesAChildsY)
{
    KmRowPositioner row;
    KmGraphicsItem* a = addChild(&row, 40, 20);
    a->setY(7);
    addChild(&row, 40, 20);
    EXPECT_DOUBLE_EQ(a->y(), 7);
}

TEST(KmRowPositionerTest, RemovedAndDeletedChildrenCloseTheGap)
{
    KmRowPositioner row;
    KmGraphicsItem* a = addChild(&row, 40, 20);
    KmGraphicsItem* b = addChild(&row, 30, 20);
    KmGraphicsItem* c = addChild(&row, 20, 20);
    delete a;
    EXPECT_DOUBLE_EQ(b->x(), 0);
    EXPECT_DOUBLE_EQ(c->x(), 30);
    b->setParentItem(nullptr);
    EXPECT_DOUBLE_EQ(c->x(), 0);
    EXPECT_DOUBLE_EQ(row.width(), 20);
    EXPECT_EQ(row.positionedItems().size(), 1u);
    // b no longer reports to the row.
    b->setWidth(100);
    EXPECT_DOUBLE_EQ(c->x(), 0);
    delete b;
}

TEST(KmRowPositionerTest, ChildOrderIsInsertionNotZ)
{
    KmRowPositioner row;
    KmGraphicsItem* a = addChild(&row, 40, 20);
    KmGraphicsItem* b = addChild(&row, 40, 20);
    a->setZValue(5);
    row.ensureChildrenSorted();
    b->setWidth(41);
    EXPECT_DOUBLE_EQ(a->x(), 0);
    EXPECT_DOUBLE_EQ(b->x(), 40);
}

TEST(KmColumnPositionerTest, PlacesChildrenTopToBottom)
{
    KmColumnPositioner column;
    column.setSpacing(5);
    KmGraphicsItem* a = addChild(&column, 40, 20);
    KmGraphicsItem* b = addChild(&column, 60, 10);
    EXPECT_DOUBLE_EQ(a->y(), 0);
    EXPECT_DOUBLE_EQ(b->y(), 25);
    EXPECT_EQ(column.rect().size(), KmSizeF(60, 35));
    a->setX(3);
    EXPECT_DOUBLE_EQ(a->x(), 3);
}

TEST(KmColumnPositionerTest, AnchoredChildKeepsFollowingItsWidth)
{
    // A child whose width follows a sibling stays laid out by the column.
    KmColumnPositioner column;
    KmGraphicsItem* a = addChild(&column, 40, 20);
    KmGraphicsItem* b = addChild(&column, 10, 10);
    b->anchors()->setLeft(KmAnchorLine(a, KmAnchorLine::Left));
    b->anchors()->setRight(KmAnchorLine(a, KmAnchorLine::Right));
    a->resize(80, 30);
    EXPECT_DOUBLE_EQ(b->width(), 80);
    EXPECT_DOUBLE_EQ(b->y(), 30);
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
