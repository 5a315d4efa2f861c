/*
 * Checks that a row places its children left to right, each after the widths and spacing of those
 * before it. The tests parent items to a row, change their size, visibility or parent, and read
 * the positions straight afterwards, without asking for a layout. The row must therefore follow
 * each change by itself.
 */
#include "gui/scene/KmRowPositioner.h"

#include <gtest/gtest.h>

namespace {

// The child joins the row before it gets its size, so the row has to react to the resize as well
// as to the new child. A test that takes a child out of the row must delete it itself.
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
    // Spacing goes only between children: 3 * 40 + 2 * 10 = 140.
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
    // The hidden child gives up its spacing too: c moves to 40 + 10 = 50 and the row ends at 50 +
    // 40 = 90.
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
    // If the empty child still took its spacing, c would be at 60.
    EXPECT_DOUBLE_EQ(c->x(), 50);
}

TEST(KmRowPositionerTest, ResizingAChildMovesTheFollowingOnes)
{
    KmRowPositioner row;
    KmGraphicsItem* a = addChild(&row, 40, 20);
    KmGraphicsItem* b = addChild(&row, 40, 20);
    KmGraphicsItem* c = addChild(&row, 40, 20);
    a->setWidth(10);
    EXPECT_DOUBLE_EQ(b->x(), 10);
    // With no spacing set, c follows at 10 + 40 = 50.
    EXPECT_DOUBLE_EQ(c->x(), 50);
    b->setHeight(35);
    // The row is as high as its tallest child.
    EXPECT_DOUBLE_EQ(row.height(), 35);
}

TEST(KmRowPositionerTest, NeverChangesAChildsY)
{
    KmRowPositioner row;
    KmGraphicsItem* a = addChild(&row, 40, 20);
    a->setY(7);
    // Adding a second child makes the row place its children again after y was set.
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
    // b has no parent any more, so the test owns it.
    delete b;
}

TEST(KmRowPositionerTest, ChildOrderIsInsertionNotZ)
{
    KmRowPositioner row;
    KmGraphicsItem* a = addChild(&row, 40, 20);
    KmGraphicsItem* b = addChild(&row, 40, 20);
    a->setZValue(5);
    row.ensureChildrenSorted();
    // The new width makes the row place its children again after the sort. In z order b would come
    // first, putting a at 41.
    b->setWidth(41);
    EXPECT_DOUBLE_EQ(a->x(), 0);
    EXPECT_DOUBLE_EQ(b->x(), 40);
}

} // namespace
