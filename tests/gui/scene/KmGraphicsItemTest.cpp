/*
 * Exercises items alone and in trees: what they announce when they change, how parent links,
 * stacking and focus proxies are kept, and what their destruction tells others. RecordingItem and
 * RecordingListener log the calls they get, and the tests set an item up first and then count what
 * one change adds to the logs. Several tests delete an item while a listener, proxy, animation or
 * handler still refers to it, and check that both sides have let go. DebugCapture shows whether a
 * refused call also left a message. The last test runs a very deep tree on a small stack.
 */
#include "gui/scene/KmGraphicsItem.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmItemAnimation.h"
#include "gui/scene/KmItemChangeListener.h"
#include "gui/scene/KmItemEventHandler.h"
#include "tests/support/DebugCapture.h"

using coretest::DebugCapture;
using scenetest::toWide;

namespace {

// Counts what an item tells about itself: its own change hooks and its listeners' calls.
class RecordingItem : public KmGraphicsItem {
public:
    using KmGraphicsItem::KmGraphicsItem;
    // Logs the code, then hands the value to the base and returns the base's answer, so recording
    // does not alter the change.
    KmVariant itemChange(int change, const KmVariant& value) override
    {
        changes.push_back(change);
        return KmGraphicsItem::itemChange(change, value);
    }
    // Keeps a log of its own, apart from that of itemChange, so a test can check that both hooks
    // ran equally often.
    void itemChanged(int change, const KmVariant& newValue, const KmVariant& oldValue) override
    {
        changed.push_back(change);
        KmGraphicsItem::itemChanged(change, newValue, oldValue);
    }
    int countChanged(int code) const { return int(std::count(changed.begin(), changed.end(), code)); }
    int countChange(int code) const { return int(std::count(changes.begin(), changes.end(), code)); }
    std::vector<int> changes;
    std::vector<int> changed;
};

// Logs the mask of each call and, for geometry, the latest pair of rectangles. The hook runs last,
// so the listener's own records are complete even if the hook deletes the item or unwatches
// another listener.
class RecordingListener : public KmItemChangeListener {
public:
    explicit RecordingListener(std::uint32_t mask = Geometry | Visibility | Destroyed | Position)
        : KmItemChangeListener(mask)
    {
    }
    // Lets go of the items here, while this class's overrides and counters still exist. From the
    // base's destructor a virtual call would no longer reach them.
    ~RecordingListener() override { unwatchAll(); }
    void itemChanged(std::uint32_t mask, KmGraphicsItem* item, const KmVariant& newValue,
                     const KmVariant& oldValue) override
    {
        masks.push_back(mask);
        // The mask is compared as a whole value, here and in count. A call that carried two bits
        // at once would be logged under the combined value and counted for neither.
        if (mask == Geometry) {
            newGeometry = newValue.toRectF();
            oldGeometry = oldValue.toRectF();
        }
        // An empty std::function throws when called, so a listener without a hook must skip this.
        if (onChange)
            onChange(item);
    }
    void attached(KmGraphicsItem*) override { ++attachedCount; }
    void detached(KmGraphicsItem*) override { ++detachedCount; }
    int count(std::uint32_t mask) const { return int(std::count(masks.begin(), masks.end(), mask)); }

    std::vector<std::uint32_t> masks;
    KmRectF newGeometry;
    KmRectF oldGeometry;
    int attachedCount = 0;
    int detachedCount = 0;
    // Optional hook, run for every notification and not just for geometry. It is called for the
    // item's destruction too, so a hook that deletes the item has to ask isBeingDestroyed first.
    std::function<void(KmGraphicsItem*)> onChange;
};

// ---- Geometry notifications --------------------------------------------------------------

struct GeometryCase {
    const char* name;
    // The single operation under test, applied to an item that stands at (10, 20) with size 30 by
    // 40.
    std::function<void(KmGraphicsItem&)> change;
    int geometryNotifications; // listener mask 1
    int geometryChanges;       // itemChanged 14
    int positionNotifications; // listener mask 32
    int positionChanges;       // itemChanged 0
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failing case would show the bytes of the struct instead of its name.
void PrintTo(const GeometryCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmGraphicsItemGeometryNotificationTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(KmGraphicsItemGeometryNotificationTest, SendsTheExactNotifications)
{
    const GeometryCase& c = GetParam();
    RecordingItem item;
    // Placed before the listener watches, so the listener never hears of this set-up. The item's
    // own hooks did log it, which is why both logs are cleared before the change.
    item.setGeometry(KmRectF(10, 20, 30, 40));
    RecordingListener listener;
    listener.watch(&item);
    item.changed.clear();
    item.changes.clear();

    c.change(item);

    EXPECT_EQ(listener.count(KmItemChangeListener::Geometry), c.geometryNotifications);
    EXPECT_EQ(item.countChanged(KmGraphicsItem::GeometryChange), c.geometryChanges);
    EXPECT_EQ(item.countChange(KmGraphicsItem::GeometryChange), c.geometryChanges);
    EXPECT_EQ(listener.count(KmItemChangeListener::Position), c.positionNotifications);
    EXPECT_EQ(item.countChanged(KmGraphicsItem::PositionChange), c.positionChanges);
    // The rectangles are compared only where exactly one notification is expected. The listener
    // keeps just the last pair, and where none came its fields still hold default rectangles.
    if (c.geometryNotifications == 1) {
        EXPECT_EQ(listener.oldGeometry, KmRectF(10, 20, 30, 40));
        EXPECT_EQ(listener.newGeometry, item.geometry());
    }
}

// The four numbers follow the order of the struct's fields. Setting the geometry the item already
// has still counts as one geometry change, with no position change, while setRect with an equal
// rectangle announces nothing. A shift of 1e-13 is within the tolerance and counts as no move. A
// pure resize leaves both position counts at 0, and a call that moves and resizes is announced
// once, not twice.
INSTANTIATE_TEST_SUITE_P(
    Item, KmGraphicsItemGeometryNotificationTest,
    ::testing::Values(
        GeometryCase{"SetPosMoves", [](KmGraphicsItem& i) { i.setPos(11, 20); }, 1, 1, 1, 1},
        GeometryCase{"SetPosWithinTolerance", [](KmGraphicsItem& i) { i.setPos(10 + 1e-13, 20); }, 0, 0, 0, 0},
        GeometryCase{"SetXMoves", [](KmGraphicsItem& i) { i.setX(0); }, 1, 1, 1, 1},
        GeometryCase{"SetRectResizes", [](KmGraphicsItem& i) { i.setRect(KmRectF(0, 0, 31, 40)); }, 1, 1, 0, 0},
        GeometryCase{"SetRectSame", [](KmGraphicsItem& i) { i.setRect(KmRectF(0, 0, 30, 40)); }, 0, 0, 0, 0},
        GeometryCase{"SetGeometryMovesAndResizes",
                     [](KmGraphicsItem& i) { i.setGeometry(KmRectF(1, 2, 3, 4)); }, 1, 1, 1, 1},
        GeometryCase{"SetGeometrySame", [](KmGraphicsItem& i) { i.setGeometry(KmRectF(10, 20, 30, 40)); }, 1, 1, 0, 0},
        GeometryCase{"SetGeometryResizesOnly",
                     [](KmGraphicsItem& i) { i.setGeometry(KmRectF(10, 20, 5, 5)); }, 1, 1, 0, 0},
        GeometryCase{"SetWidth", [](KmGraphicsItem& i) { i.setWidth(99); }, 1, 1, 0, 0},
        GeometryCase{"Resize", [](KmGraphicsItem& i) { i.resize(1, 1); }, 1, 1, 0, 0}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

TEST(KmGraphicsItemTest, SetPosWithinToleranceRequestsNoUpdate)
{
    KmGraphicsScene scene;
    KmGraphicsItem* item = new KmGraphicsItem(nullptr, &scene);
    item->setGeometry(KmRectF(0, 0, 10, 10));
    // Joining the scene and taking a size may have asked for updates. They are run off here, so
    // the pending flag read below can come only from setPos.
    scene.runUpdatePass();
    item->setPos(KmPointF(1e-13, 0));
    EXPECT_FALSE(scene.isUpdatePending());
    delete item;
}

TEST(KmGraphicsItemTest, ListenerThatDeletesTheItemEndsTheChange)
{
    KmGraphicsItem* item = new KmGraphicsItem;
    RecordingListener first;
    RecordingListener second;
    first.watch(item);
    second.watch(item);
    // Deleting the item notifies this same listener again, so the hook runs nested inside itself.
    // The isBeingDestroyed test stops the inner call from deleting the item a second time.
    first.onChange = [&](KmGraphicsItem* changed) {
        if (!changed->isBeingDestroyed())
            delete changed;
    };
    item->setPos(5, 5); // must return without touching the deleted item
    // Both listeners must have dropped the item, or their destructors would reach for it when the
    // test ends.
    EXPECT_EQ(first.watchedItems().size(), 0u);
    EXPECT_EQ(second.watchedItems().size(), 0u);
    // The second listener was told about the destruction, not about the move.
    EXPECT_EQ(second.count(KmItemChangeListener::Geometry), 0);
    EXPECT_EQ(second.count(KmItemChangeListener::Destroyed), 1);
}

TEST(KmGraphicsItemTest, DestroyedItemCannotBeHeldByWhatItsDestructionCallsOut)
{
    KmGraphicsItem* item = new KmGraphicsItem;
    RecordingListener listener;
    listener.watch(item);
    bool heldNull = false;
    // Runs while the item is being destroyed. A weak pointer made at that moment must read null at
    // once, so that code called from the destruction cannot keep a pointer that seems usable.
    listener.onChange = [&](KmGraphicsItem* dying) {
        KmWeakPtr<KmRttiObject> held(dying);
        heldNull = held.isNull();
    };
    delete item;
    EXPECT_EQ(listener.count(KmItemChangeListener::Destroyed), 1);
    // The flag starts false, so this also fails if the hook never ran.
    EXPECT_TRUE(heldNull);
}

TEST(KmGraphicsItemTest, ListenerRemovedDuringNotificationIsNotCalled)
{
    KmGraphicsItem item;
    RecordingListener first;
    RecordingListener second;
    first.watch(&item);
    second.watch(&item);
    // The first listener was attached first and is told first, so the second is unwatched within
    // the same round, before its turn. The round must notice this and not call it from an older
    // list.
    first.onChange = [&](KmGraphicsItem* changed) { second.unwatch(changed); };
    item.setPos(1, 1);
    EXPECT_EQ(second.count(KmItemChangeListener::Geometry), 0);
    // Unwatching tells the listener that it was detached, even in the middle of a notification.
    EXPECT_EQ(second.detachedCount, 1);
    item.setPos(2, 2);
    EXPECT_EQ(second.count(KmItemChangeListener::Geometry), 0);
    EXPECT_EQ(first.count(KmItemChangeListener::Geometry), 2);
}

TEST(KmGraphicsItemTest, BoundingRectFallsBackToRectWithoutArea)
{
    KmGraphicsItem item;
    item.setRect(KmRectF(0, 0, 10, 20));
    // A height of 0 gives the rectangle no area, so the item answers with its rect instead. The
    // next call, with height 40, takes effect.
    item.setBoundingRect(KmRectF(-5, -5, 30, 0));
    EXPECT_EQ(item.boundingRect(), KmRectF(0, 0, 10, 20));
    item.setBoundingRect(KmRectF(-5, -5, 30, 40));
    EXPECT_EQ(item.boundingRect(), KmRectF(-5, -5, 30, 40));
}

TEST(KmGraphicsItemTest, ItemPathJoinsNamesFromTheTop)
{
    KmGraphicsItem button;
    button.setName("pushButton");
    KmGraphicsItem* icon = new KmGraphicsItem(&button);
    icon->setName("icon");
    EXPECT_EQ(toWide(icon->itemPath()), L"pushButton.icon");
    EXPECT_EQ(toWide(button.itemPath()), L"pushButton");
}

TEST(KmGraphicsItemTest, OpacityIsANamedProperty)
{
    KmGraphicsItem item;
    item.setProperty("opacity", KmVariant(0.25));
    EXPECT_DOUBLE_EQ(item.opacity(), 0.25);
    EXPECT_DOUBLE_EQ(item.property("opacity").toDouble(), 0.25);
    // A name that the item has no accessor for is stored and read back, whereas "opacity" reaches
    // the same value as opacity().
    item.setProperty("custom", KmVariant(7));
    EXPECT_TRUE(item.hasProperty("custom"));
    EXPECT_EQ(item.property("custom").toInt(), 7);
}

TEST(KmGraphicsItemTest, SerialFindsLiveItemsOnly)
{
    KmGraphicsItem* item = new KmGraphicsItem;
    // The number is kept because it can still be looked up after the delete, when the pointer may
    // no longer be used.
    const int serial = item->serial();
    EXPECT_EQ(KmGraphicsItem::itemBySerial(serial), item);
    delete item;
    EXPECT_EQ(KmGraphicsItem::itemBySerial(serial), nullptr);
}

// ---- Tree ------------------------------------------------------------------------------

TEST(KmGraphicsItemTest, SceneTransformFollowsTheParentChain)
{
    KmGraphicsItem top;
    top.setPos(100, 50);
    KmGraphicsItem* child = new KmGraphicsItem(&top);
    child->setPos(10, 5);
    KmGraphicsItem* grandchild = new KmGraphicsItem(child);
    grandchild->setPos(1, 2);
    // Positions add up along the chain: 100 + 10 + 1 = 111 and 50 + 5 + 2 = 57.
    EXPECT_EQ(grandchild->mapToScene(KmPointF(0, 0)), KmPointF(111, 57));
    // Only the top moves, after the grandchild's place was already asked for. An answer remembered
    // from before would still be (111, 57), where 0 + 10 + 1 = 11 and 0 + 5 + 2 = 7 are due.
    top.setPos(0, 0);
    EXPECT_EQ(grandchild->mapToScene(KmPointF(0, 0)), KmPointF(11, 7));
    EXPECT_EQ(grandchild->mapFromScene(KmPointF(11, 7)), KmPoint(0, 0));
    EXPECT_EQ(grandchild->depth(), 2);
    EXPECT_EQ(grandchild->topLevelItem(), &top);
}

TEST(KmGraphicsItemTest, ChildrenBoundingRectUnitesDescendants)
{
    KmGraphicsItem top;
    KmGraphicsItem* a = new KmGraphicsItem(&top);
    a->setGeometry(KmRectF(10, 10, 10, 10));
    KmGraphicsItem* b = new KmGraphicsItem(a);
    b->setGeometry(KmRectF(20, 0, 5, 5)); // sticks out of a: 30..35 in top's coordinates
    // In x, a spans 10 to 20 and b reaches 35, which makes a width of 25. In y, b spans 10 to 15
    // and stays inside a's 10 to 20.
    EXPECT_EQ(top.childrenBoundingRect(), KmRectF(10, 10, 25, 10));
    // Now b starts at 10 - 20 = -10, so the union runs from -10 to a's right edge at 20, a width
    // of 30. The earlier answer must not be reused.
    b->setX(-20);
    EXPECT_EQ(top.childrenBoundingRect(), KmRectF(-10, 10, 30, 10));
}

struct DescendantCase {
    const char* name;
    int newParentDepth; // 1 = child, 2 = grandchild of the item being moved
};

void PrintTo(const DescendantCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmGraphicsItemRefusedParentTest : public ::testing::TestWithParam<DescendantCase> {};

// Hanging an item below its own descendant would close a loop in which parent walks never end and
// the tree has no top. The call must be refused and leave every link, depth and transform as it
// was.
TEST_P(KmGraphicsItemRefusedParentTest, DescendantIsRefusedAsTheNewParent)
{
    DebugCapture debug;
    KmGraphicsItem* root = new KmGraphicsItem;
    root->setName("root");
    KmGraphicsItem* child = new KmGraphicsItem(root);
    KmGraphicsItem* grandchild = new KmGraphicsItem(child);
    // Depth 1 tries the direct child, which a check of the immediate parent would catch. Depth 2
    // needs a walk up the whole chain.
    KmGraphicsItem* newParent = GetParam().newParentDepth == 1 ? child : grandchild;

    root->setParentItem(newParent);

    EXPECT_EQ(root->parentItem(), nullptr);
    EXPECT_EQ(root->childItems().size(), 1u);
    // The child still holds the grandchild and nothing more, and the grandchild still holds
    // nothing. A half-done move would show here as an extra entry.
    EXPECT_EQ(newParent->childItems().size(), GetParam().newParentDepth == 1 ? 1u : 0u);
    EXPECT_EQ(grandchild->topLevelItem(), root);
    EXPECT_EQ(grandchild->depth(), 2);
    EXPECT_EQ(grandchild->mapToScene(KmPointF(1, 1)), KmPointF(1, 1));
    // The refusal is reported once, unlike the call with the item itself in the next test, which
    // passes silently.
    EXPECT_EQ(debug.count(), 1);
    delete root; // exactly once each
}

INSTANTIATE_TEST_SUITE_P(Item, KmGraphicsItemRefusedParentTest,
                         ::testing::Values(DescendantCase{"Child", 1}, DescendantCase{"Grandchild", 2}),
                         [](const ::testing::TestParamInfo<DescendantCase>& info) { return std::string(info.param.name); });

TEST(KmGraphicsItemTest, SetParentItemToItselfDoesNothing)
{
    DebugCapture debug;
    KmGraphicsItem item;
    item.setParentItem(&item);
    EXPECT_EQ(item.parentItem(), nullptr);
    EXPECT_EQ(debug.count(), 0);
}

TEST(KmGraphicsItemTest, LosingTheParentMovesTheSubtreeInTheScene)
{
    KmGraphicsScene scene;
    KmGraphicsItem* parent = new KmGraphicsItem(nullptr, &scene);
    parent->setPos(100, 100);
    KmGraphicsItem* child = new KmGraphicsItem(parent);
    child->setPos(10, 10);
    KmGraphicsItem* grandchild = new KmGraphicsItem(child);
    grandchild->setPos(1, 1);
    ASSERT_EQ(grandchild->mapToScene(KmPointF(0, 0)), KmPointF(111, 111)); // caches filled

    child->setParentItem(nullptr);

    // The child keeps its own position, (10, 10), and the lost parent's (100, 100) is not added to
    // make up for it. The grandchild follows with 10 + 1 = 11, so the reset must reach the whole
    // subtree.
    EXPECT_EQ(child->mapToScene(KmPointF(0, 0)), KmPointF(10, 10));
    EXPECT_EQ(grandchild->mapToScene(KmPointF(0, 0)), KmPointF(11, 11));
    // A top-level item now, and still in the scene.
    EXPECT_EQ(child->scene(), &scene);
    EXPECT_EQ(grandchild->scene(), &scene);
    const KmGraphicsScene::ItemList& tops = scene.topLevelItems();
    EXPECT_NE(std::find(tops.begin(), tops.end(), child), tops.end());
    // The child is now the top at depth 0, so the grandchild went from 2 to 1.
    EXPECT_EQ(grandchild->depth(), 1);
    // No parent deletes the child any more, so it needs a delete of its own.
    delete child;
    delete parent;
}

TEST(KmGraphicsItemTest, ReparentingIntoAnotherSceneMovesTheSubtree)
{
    KmGraphicsScene first;
    KmGraphicsScene second;
    KmGraphicsItem* oldTop = new KmGraphicsItem(nullptr, &first);
    KmGraphicsItem* moved = new KmGraphicsItem(oldTop);
    KmGraphicsItem* movedChild = new KmGraphicsItem(moved);
    KmGraphicsItem* newTop = new KmGraphicsItem(nullptr, &second);

    moved->setParentItem(newTop);

    EXPECT_EQ(moved->scene(), &second);
    EXPECT_EQ(movedChild->scene(), &second);
    // Only the old top is left here. The second scene counts its own top, the moved item and that
    // item's child.
    EXPECT_EQ(first.itemCount(), 1);
    EXPECT_EQ(second.itemCount(), 3);
    const KmGraphicsScene::ItemList all = second.items();
    EXPECT_NE(std::find(all.begin(), all.end(), movedChild), all.end());
    EXPECT_EQ(oldTop->childItems().size(), 0u);
    // Takes the moved item and its child along, as they belong to this tree now.
    delete newTop;
    delete oldTop;
}

TEST(KmGraphicsItemTest, ParentWithoutSceneTakesTheItemOutOfItsScene)
{
    KmGraphicsScene scene;
    KmGraphicsItem* item = new KmGraphicsItem(nullptr, &scene);
    // Declared after the scene and so destroyed before it. It becomes the parent of the heap item
    // below and deletes it, so the test needs no delete.
    KmGraphicsItem outside;
    item->setParentItem(&outside);
    EXPECT_EQ(item->scene(), nullptr);
    EXPECT_EQ(scene.itemCount(), 0);
}

// ---- Stacking order -----------------------------------------------------------------------

std::vector<KmGraphicsItem*> sortedChildren(KmGraphicsItem& parent)
{
    // Sorting is asked for first, because the list is read right after and has to show the
    // stacking order. The result is a copy, lowest item first, which later changes to the tree do
    // not touch.
    parent.ensureChildrenSorted();
    return std::vector<KmGraphicsItem*>(parent.childItems().begin(), parent.childItems().end());
}

TEST(KmGraphicsItemTest, EqualZKeepsInsertionOrder)
{
    KmGraphicsItem parent;
    KmGraphicsItem* a = new KmGraphicsItem(&parent);
    KmGraphicsItem* b = new KmGraphicsItem(&parent);
    EXPECT_EQ(sortedChildren(parent), (std::vector<KmGraphicsItem*>{a, b}));
    // Raising a puts it last, which is on top. Before that both had the same z and stood in the
    // order they were added.
    a->setZValue(1);
    EXPECT_EQ(sortedChildren(parent), (std::vector<KmGraphicsItem*>{b, a}));
    EXPECT_TRUE(KmGraphicsItem::stackingLess(b, a));
    EXPECT_FALSE(KmGraphicsItem::stackingLess(a, b));
    EXPECT_TRUE(KmGraphicsItem::stackingLess(&parent, b)); // an ancestor is below
}

TEST(KmGraphicsItemTest, ReAddedChildIsAboveItsEqualZSiblings)
{
    // After sorting, the last child (a, z 1) holds the smallest index, so "last index + 1"
    // would put b back below c.
    KmGraphicsItem parent;
    KmGraphicsItem* a = new KmGraphicsItem(&parent);
    KmGraphicsItem* b = new KmGraphicsItem(&parent);
    KmGraphicsItem* c = new KmGraphicsItem(&parent);
    a->setZValue(1);
    ASSERT_EQ(sortedChildren(parent), (std::vector<KmGraphicsItem*>{b, c, a}));

    // Taking b out and adding it again has to place it above c, which has an equal z. It stays
    // below a, whose z of 1 outranks any insertion order.
    b->setParentItem(nullptr);
    b->setParentItem(&parent);

    EXPECT_EQ(sortedChildren(parent), (std::vector<KmGraphicsItem*>{c, b, a}));
}

TEST(KmGraphicsItemTest, FuzzyEqualZValuesSortAsOneTieWhateverTheirCount)
{
    // 1, 1 + 0.6e-12 and 1 + 1.2e-12: neighbours are equal within the tolerance, the ends are
    // not. Handed to std::sort as a comparison this is no ordering at all; here the chain is
    // one tie, so insertion order decides. Enough children for the sort's fast paths.
    const double values[3] = {1.0 + 1.2e-12, 1.0 + 0.6e-12, 1.0};
    // A fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(7);
    KmGraphicsItem parent;
    // Doubles as the expected result: if all thousand children form one tie, sorting must leave
    // this order untouched.
    std::vector<KmGraphicsItem*> inserted;
    for (int i = 0; i < 1000; ++i) {
        KmGraphicsItem* child = new KmGraphicsItem(&parent);
        child->setZValue(values[random() % 3]);
        inserted.push_back(child);
    }
    // Every value occurs, so the chain links them all.
    EXPECT_EQ(sortedChildren(parent), inserted);
}

TEST(KmGraphicsItemTest, ClearlyDifferentZValuesSortByValue)
{
    KmGraphicsItem parent;
    std::vector<KmGraphicsItem*> children;
    const double values[] = {3, -1, 2, -1, 0.5};
    for (double z : values) {
        children.push_back(new KmGraphicsItem(&parent));
        children.back()->setZValue(z);
    }
    // The two children with z -1 keep their insertion order, index 1 before index 3. Then come
    // 0.5, 2 and 3.
    EXPECT_EQ(sortedChildren(parent),
              (std::vector<KmGraphicsItem*>{children[1], children[3], children[4], children[2], children[0]}));
}

TEST(KmGraphicsItemTest, TopLevelZChangeRestacksTheScene)
{
    KmGraphicsScene scene;
    KmGraphicsItem* low = new KmGraphicsItem(nullptr, &scene);
    KmGraphicsItem* high = new KmGraphicsItem(nullptr, &scene);
    // The scene lists its top-level items from the topmost down, so with equal z the one added
    // later comes first.
    ASSERT_EQ(scene.topLevelItems().front(), high);
    low->setZValue(5);
    // The list was already read once, so the new z has to make it sort again.
    EXPECT_EQ(scene.topLevelItems().front(), low);
    delete low;
    delete high;
}

// ---- Focus proxies -------------------------------------------------------------------------

TEST(KmGraphicsItemTest, DeletingAUserLeavesItsProxysUserList)
{
    KmGraphicsItem* a = new KmGraphicsItem;
    KmGraphicsItem* b = new KmGraphicsItem;
    // Sets both directions: a knows its proxy, and b lists a among its users. Either item may be
    // deleted first, so each must be able to undo the link.
    a->setFocusProxy(b);
    ASSERT_EQ(b->focusProxyUsers().size(), 1u);
    delete a;
    EXPECT_TRUE(b->focusProxyUsers().empty());
    delete b; // writes into nothing freed
}

TEST(KmGraphicsItemTest, ChangingTheProxyKeepsUserListsExact)
{
    KmGraphicsItem a, b, c;
    a.setFocusProxy(&b);
    // The change has two halves, leaving b's list and joining c's. If the first were missed, b
    // would go on listing an item that no longer uses it.
    a.setFocusProxy(&c);
    EXPECT_TRUE(b.focusProxyUsers().empty());
    ASSERT_EQ(c.focusProxyUsers().size(), 1u);
    EXPECT_EQ(c.focusProxyUsers().front(), &a);
    a.setFocusProxy(nullptr);
    EXPECT_TRUE(c.focusProxyUsers().empty());
}

TEST(KmGraphicsItemTest, DestroyedProxyLeavesItsUsersWithoutOne)
{
    KmGraphicsItem a;
    KmGraphicsItem* proxy = new KmGraphicsItem;
    a.setFocusProxy(proxy);
    delete proxy;
    // Without a proxy the chain ends at the item itself, so focusProxyEnd never gives null here.
    EXPECT_EQ(a.focusProxy(), nullptr);
    EXPECT_EQ(a.focusProxyEnd(), &a);
}

struct ProxyLoopCase {
    const char* name;
    int chainLength; // items 0 .. n-1, each the proxy of the one before; then the last gets item k
    // Index of the item that the last one is told to use as its proxy.
    int target;
};

void PrintTo(const ProxyLoopCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmGraphicsItemProxyLoopTest : public ::testing::TestWithParam<ProxyLoopCase> {};

// In each case the last link would lead back into the chain. With 4 items and target 1 the chain
// is 0, 1, 2, 3, and item 3 is told to use item 1, which would leave a loop that does not include
// item 0. With 1 item nothing is linked beforehand, and the item is told to use itself.
TEST_P(KmGraphicsItemProxyLoopTest, ProxyThatWouldLoopIsRefused)
{
    const ProxyLoopCase& c = GetParam();
    DebugCapture debug;
    std::vector<std::unique_ptr<KmGraphicsItem>> items;
    for (int i = 0; i < c.chainLength; ++i)
        items.emplace_back(new KmGraphicsItem);
    for (int i = 0; i + 1 < c.chainLength; ++i)
        items[i]->setFocusProxy(items[i + 1].get());
    KmGraphicsItem* last = items.back().get();
    // The last item has no proxy yet, so this is null, and the refused call must keep it so.
    KmGraphicsItem* before = last->focusProxy();

    last->setFocusProxy(items[c.target].get());

    EXPECT_EQ(last->focusProxy(), before);
    EXPECT_EQ(debug.count(), 1);
    EXPECT_EQ(items.front()->focusProxyEnd(), last); // ends, and where it did
}

INSTANTIATE_TEST_SUITE_P(Item, KmGraphicsItemProxyLoopTest,
                         ::testing::Values(ProxyLoopCase{"Self", 1, 0}, ProxyLoopCase{"TwoItems", 2, 0},
                                           ProxyLoopCase{"ThreeItems", 3, 0}, ProxyLoopCase{"BackToMiddle", 4, 1}),
                         [](const ::testing::TestParamInfo<ProxyLoopCase>& info) { return std::string(info.param.name); });

// ---- Destruction -----------------------------------------------------------------------

class TrackingAnimation : public KmItemAnimation {
public:
    // The three overrides only note what the item tells the animation, so the test can read how
    // often each call came and which item is the current target.
    void attachedToItem(KmGraphicsItem* item) override { target = item; }
    void detachedFromItem(KmGraphicsItem*) override { target = nullptr; ++detached; }
    void stopForItem(KmGraphicsItem*) override { ++stopped; }
    KmGraphicsItem* target = nullptr;
    int stopped = 0;
    int detached = 0;
};

TEST(KmGraphicsItemTest, DestructionStopsAndDetachesAnimations)
{
    TrackingAnimation animation;
    KmGraphicsItem* item = new KmGraphicsItem;
    item->attachAnimation(&animation);
    // Attached twice on purpose: the second call must add no entry, or the animation would be
    // stopped and detached twice when the item goes.
    item->attachAnimation(&animation);
    EXPECT_EQ(item->animations().size(), 1u);
    EXPECT_EQ(animation.target, item);
    delete item;
    EXPECT_EQ(animation.stopped, 1);
    EXPECT_EQ(animation.detached, 1);
    EXPECT_EQ(animation.target, nullptr);
}

TEST(KmGraphicsItemTest, DestructionDeletesChildrenLastFirstAndDetachesListeners)
{
    std::vector<int> order;
    class Noting : public KmGraphicsItem {
    public:
        // The destructor body logs the id before the base's destructor deletes the children, so a
        // parent's id stands before those of its children.
        Noting(KmGraphicsItem* parent, std::vector<int>* log, int id) : KmGraphicsItem(parent), m_log(log), m_id(id) {}
        ~Noting() override { m_log->push_back(m_id); }
        std::vector<int>* m_log;
        int m_id;
    };
    KmGraphicsItem* root = new KmGraphicsItem;
    new Noting(root, &order, 1);
    Noting* second = new Noting(root, &order, 2);
    new Noting(second, &order, 3);
    RecordingListener listener;
    listener.watch(second);
    delete root;
    // The root deletes its children from the last to the first. Item 2 logs itself and then its
    // child 3 goes, and item 1 follows, hence 2, 3, 1.
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(listener.count(KmItemChangeListener::Destroyed), 1);
    EXPECT_EQ(listener.detachedCount, 1);
    // The listener outlives the tree, so it must not be left watching an item that went with it.
    EXPECT_TRUE(listener.watchedItems().empty());
}

TEST(KmGraphicsItemTest, HandlerLearnsTheEnabledState)
{
    KmGraphicsItem item;
    // Disabled before there is a handler, so no later change can tell the handler: setEventHandler
    // itself has to pass the state on.
    item.setEnabled(false);
    KmItemEventHandler* handler = new KmItemEventHandler;
    item.setEventHandler(handler);
    EXPECT_EQ(handler->item(), &item);
    EXPECT_FALSE(handler->isEnabled());
    item.setEnabled(true);
    EXPECT_TRUE(handler->isEnabled());
}

// A handler that, from inside its own handling, replaces itself or deletes its item, and
// then still writes to its own fields, as handler code after such a call does.
class SelfEndingHandler : public KmItemEventHandler {
public:
    explicit SelfEndingHandler(bool deleteItem) : m_deleteItem(deleteItem) {}
    void handleEvent(KmSceneEvent*) override
    {
        // Fetched before the ending, because the handler has no item once it was replaced or its
        // item was deleted.
        KmGraphicsItem* owner = item();
        if (m_deleteItem)
            delete owner;
        else
            owner->setEventHandler(new KmItemEventHandler);
        finished = true; // this handler must still exist here
    }
    // Read by the test after the event, so it must lie in an object that is still alive at that
    // time.
    bool finished = false;

private:
    bool m_deleteItem;
};

class KmGraphicsItemHandlerEndingTest : public ::testing::TestWithParam<bool> {};

TEST_P(KmGraphicsItemHandlerEndingTest, HandlerOutlivesItsOwnHandlingAndGoesAfterIt)
{
    const bool deleteItem = GetParam();
    KmGraphicsItem* item = new KmGraphicsItem;
    SelfEndingHandler* handler = new SelfEndingHandler(deleteItem);
    item->setEventHandler(handler);
    // The weak pointers tell whether the handler and the item are alive without touching either of
    // them.
    KmWeakPtr<KmRttiObject> held(handler);
    KmWeakPtr<KmRttiObject> heldItem(item);
    KmFocusInEvent event;
    handler->deliver(&event);
    // An ASSERT and not an EXPECT, because the next lines read the handler, and if it were gone
    // they would read freed memory.
    ASSERT_FALSE(held.isNull());
    EXPECT_TRUE(handler->finished);
    EXPECT_EQ(handler->item(), nullptr); // it lost its owner
    // The item goes at once when the handler deletes it. Only the handler, whose code was still
    // running, is put off.
    EXPECT_EQ(heldItem.isNull(), deleteItem);
    // Carries out the deletion that was put off while the handler was at work. After this the
    // handler must be gone.
    KmDeferredDelete::instance()->process();
    EXPECT_TRUE(held.isNull());
    // In the other case the item died during the event, and its pointer must not be used.
    if (!deleteItem) {
        EXPECT_NE(item->eventHandler(), nullptr);
        delete item;
    }
}

INSTANTIATE_TEST_SUITE_P(Item, KmGraphicsItemHandlerEndingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ItemDeleted" : "HandlerReplaced");
                         });

TEST(KmGraphicsItemTest, IdleHandlerIsDeletedAtOnce)
{
    KmGraphicsItem item;
    KmItemEventHandler* first = new KmItemEventHandler;
    item.setEventHandler(first);
    KmWeakPtr<KmRttiObject> held(first);
    // Nothing is being handled, so the old handler can go during this call and no deferred
    // deletion has to be processed first.
    item.setEventHandler(new KmItemEventHandler);
    EXPECT_TRUE(held.isNull());
}

// A chain deeper than any stack would take recursively, worked on by a thread whose stack is
// small: every walk up or down the tree, and the destruction, must use work lists.
DWORD WINAPI deepChainThread(void* parameter)
{
    // Left at 0 if the thread ends early, 1 if every answer was right, and 2 if the walks finished
    // with a wrong answer.
    int* result = static_cast<int*>(parameter);
    const int depth = 20000;
    KmGraphicsItem* root = new KmGraphicsItem;
    KmGraphicsItem* leaf = root;
    for (int i = 1; i < depth; ++i) {
        leaf = new KmGraphicsItem(leaf);
        leaf->setGeometry(KmRectF(1, 0, 2, 2));
    }
    // There are 19999 items below the root, each 1 further right than its parent, so the leaf lies
    // at x 19999. Their union runs from 1 to 19999 + 2 = 20001, a width of 20000. No item has a
    // name, so the path consists of the 19999 separators alone.
    const bool ok = leaf->depth() == depth - 1 && leaf->topLevelItem() == root
        && leaf->mapToScene(KmPointF(0, 0)) == KmPointF(depth - 1, 0)
        && root->childrenBoundingRect() == KmRectF(1, 0, depth, 2) && leaf->itemPath().length() == depth - 1;
    // Moves the whole chain after the leaf's place was asked for once: 19999 + 5 = 20004, which is
    // depth + 4.
    root->setPos(5, 0);
    const bool moved = leaf->mapToScene(KmPointF(0, 0)) == KmPointF(depth + 4, 0);
    // Destroys the whole chain on this thread, so the small stack limits the destruction as well
    // as the walks.
    delete root;
    *result = ok && moved ? 1 : 2;
    return 0;
}

TEST(KmGraphicsItemTest, DeepTreesNeedNoDeepStack)
{
    int result = 0;
    // The flag makes the 256 KB the reserved size, the limit the stack can grow to. Without it the
    // number would be the initial commit only, and the executable's larger default could hide a
    // recursion.
    HANDLE thread = CreateThread(nullptr, 256 * 1024, &deepChainThread, &result, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 0u); // a stack overflow ends the thread with an exception code
    EXPECT_EQ(result, 1);
}

} // namespace
