#include "gui/scene/KmBasePositioner.h"

#include <gtest/gtest.h>

#include <string>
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

// A positioner with nothing to lay out is 0 x 0, whatever its spacing and however it came to
// be empty: never had children, every child hidden, the last child gone.
struct EmptyCase {
    const char* name;
    bool column;
    int children;  // made 40 x 20 each, then
    bool hideAll;  // hidden, or
    bool deleteAll; // deleted
};

void PrintTo(const EmptyCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmBasePositionerEmptyTest : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(KmBasePositionerEmptyTest, IsZeroByZero)
{
    const EmptyCase& c = GetParam();
    KmRowPositioner row;
    KmColumnPositioner column;
    KmBasePositioner* positioner = c.column ? static_cast<KmBasePositioner*>(&column) : &row;
    positioner->setSpacing(10);
    std::vector<KmGraphicsItem*> children;
    for (int i = 0; i < c.children; ++i)
        children.push_back(addChild(positioner, 40, 20));
    if (c.children > 0) {
        ASSERT_GT(positioner->width(), 0);
    }
    for (KmGraphicsItem* child : children) {
        if (c.hideAll)
            child->setVisible(false);
        if (c.deleteAll)
            delete child;
    }
    EXPECT_EQ(positioner->rect().size(), KmSizeF(0, 0));
    // And with spacing changed while empty.
    positioner->setSpacing(7);
    EXPECT_EQ(positioner->rect().size(), KmSizeF(0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Positioners, KmBasePositionerEmptyTest,
    ::testing::Values(EmptyCase{"RowNeverFilled", false, 0, false, false},
                      EmptyCase{"ColumnNeverFilled", true, 0, false, false},
                      EmptyCase{"RowAllHidden", false, 2, true, false},
                      EmptyCase{"ColumnAllHidden", true, 2, true, false},
                      EmptyCase{"RowAllDeleted", false, 2, false, true},
                      EmptyCase{"ColumnAllDeleted", true, 2, false, true}),
    [](const ::testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.name); });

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
