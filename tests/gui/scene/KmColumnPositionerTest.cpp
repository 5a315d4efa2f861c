/*
 * Checks that a column stacks its children downwards with the spacing between them, and that it
 * lays them out again by itself when a child is added or resized. The second test adds anchors, so
 * one resize must reach the sibling through both the anchors and the column.
 */
#include "gui/scene/KmColumnPositioner.h"

#include <gtest/gtest.h>

#include "gui/scene/KmAnchors.h"

namespace {

KmGraphicsItem* addChild(KmGraphicsItem* parent, double width, double height)
{
    KmGraphicsItem* child = new KmGraphicsItem(parent);
    child->resize(width, height);
    return child;
}

TEST(KmColumnPositionerTest, PlacesChildrenTopToBottom)
{
    KmColumnPositioner column;
    column.setSpacing(5);
    KmGraphicsItem* a = addChild(&column, 40, 20);
    KmGraphicsItem* b = addChild(&column, 60, 10);
    EXPECT_DOUBLE_EQ(a->y(), 0);
    // The first height plus the spacing gives 20 + 5 = 25. The column then ends at 25 + 10 = 35
    // and is as wide as its widest child, 60.
    EXPECT_DOUBLE_EQ(b->y(), 25);
    EXPECT_EQ(column.rect().size(), KmSizeF(60, 35));
    // The column places along y only, so an x set by hand stays.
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
    // With no spacing set, b lands at the new height, 30, and its anchors stretch it to 80.
    a->resize(80, 30);
    EXPECT_DOUBLE_EQ(b->width(), 80);
    EXPECT_DOUBLE_EQ(b->y(), 30);
}

} // namespace
