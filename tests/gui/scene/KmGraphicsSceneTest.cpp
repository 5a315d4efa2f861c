/*
 * Exercises a scene together with what hangs on it: collecting updates and passing them to a view,
 * finding items at a point through a cache, painting, mouse grabs, focus and Tab order, and
 * observers. Most tests build a small tree, run off the updates that building it caused, make one
 * change and check the outcome. A scene deletes its top-level items only when a flag says so, so
 * the tests delete most trees themselves. The observer tests delete an item or the scene from
 * inside a notification, with guarded memory where a later use of freed objects must show.
 */
#include "gui/scene/KmGraphicsScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TestMessageLoop.h"
#include "tests/support/PaintTestSupport.h"
#include "SceneTestSupport.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmTimer.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmGraphicsSceneIndex.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmSceneObserver.h"
#include "tests/support/GuardedHeap.h"
#include "gui/core/KmWeakPtr.h"

using scenetest::ColorItem;
using scenetest::RecordingRouter;
using scenetest::RecordingWindow;

namespace {

// Makes an item that belongs to the caller, or to the parent if there is one. With a parent the
// scene argument is not used, since the child joins through its parent, and the geometry is in the
// parent's coordinates.
KmGraphicsItem* makeItem(KmGraphicsScene* scene, KmGraphicsItem* parent, const KmRectF& geometry)
{
    KmGraphicsItem* item = new KmGraphicsItem(parent, parent ? nullptr : scene);
    item->setGeometry(geometry);
    return item;
}

// ---- Updates -------------------------------------------------------------------------------

TEST(KmGraphicsSceneTest, UpdatesOfOneFrameArriveTogetherAfterTheInterval)
{
    KmGraphicsScene scene;
    // Gives the scene an area that holds both of the updates below.
    makeItem(&scene, nullptr, KmRectF(0, 0, 500, 500));
    RecordingWindow window(600, 600);
    KmGraphicsView view(&scene, nullptr, &window);
    view.syncGeometry();
    // Building the scene and the view asks for updates of its own. They are run and painted off,
    // and the log is emptied, so what follows stems from the two small updates alone.
    scene.runUpdatePass();
    window.paintPending(); // the host paints what was invalidated, which ends the pending update
    window.clearInvalidations();

    scene.update(KmRectF(10, 10, 5, 5));
    scene.update(KmRectF(400, 400, 5, 5));
    // The scene keeps the two distant areas apart. They are joined only on the way to the window.
    EXPECT_EQ(scene.dirtyRects().size(), 2u);
    EXPECT_TRUE(window.invalidations().empty()); // not before the timer fires

    // The timer needs a running message loop. The wait ends with the first invalidation, or after
    // 2000 ms as a failure.
    EXPECT_TRUE(runMessageLoopUntil([&] { return !window.invalidations().empty(); }, 2000));
    ASSERT_EQ(window.invalidations().size(), 1u);
    // The edges name the last pixel covered: 400 + 5 = 405, so the union of both areas ends at
    // 404.
    EXPECT_EQ(window.invalidations().front(), KmRect::fromEdges(10, 10, 404, 404));
    EXPECT_TRUE(scene.dirtyRects().empty());
    EXPECT_FALSE(scene.isUpdatePending());
}

// Holds a scene whose only item covers 100 by 50, shown in a view of 600 by 600. Updates can thus
// cover the whole scene rectangle while most of the window lies outside it.
class KmGraphicsSceneWholeUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        item = makeItem(&scene, nullptr, KmRectF(0, 0, 100, 50));
        view.setGeometry(KmRectF(0, 0, 600, 600));
        // The view shows more than the item's area, so an invalidation beyond the scene's present
        // rectangle can reach the window too.
        view.setSceneRect(KmRectF(0, 0, 600, 600));
        // Runs off the updates of the set-up and empties the log, so each test sees only its own.
        scene.runUpdatePass();
        window.paintPending();
        window.clearInvalidations();
    }
    void TearDown() override { delete item; }
    // The view is given the addresses of the scene and the window, so both are declared before it:
    // they are built earlier and destroyed later.
    KmGraphicsScene scene;
    RecordingWindow window{600, 600};
    KmGraphicsView view{&scene, nullptr, &window};
    KmGraphicsItem* item = nullptr;
};

TEST_F(KmGraphicsSceneWholeUpdateTest, UpdatesInsideAWholeSceneUpdateBecomeOneSceneRectangle)
{
    // The first and third areas lie inside the second, which equals the whole scene rectangle. One
    // comes before it and one after it, so neither order may leave an extra rectangle.
    scene.update(KmRectF(20, 20, 5, 5));
    scene.update(KmRectF(0, 0, 100, 50));
    scene.update(KmRectF(90, 40, 10, 10));
    scene.runUpdatePass();
    ASSERT_EQ(window.invalidations().size(), 1u);
    EXPECT_EQ(window.invalidations().front(), KmRect(0, 0, 100, 50));
}

TEST_F(KmGraphicsSceneWholeUpdateTest, AreaOutsideTheSceneAsItIsNowIsKept)
{
    // The item moves: its old place lies outside the scene rectangle of the new position,
    // and the new area covers that whole rectangle.
    item->setPos(200, 200);
    scene.runUpdatePass();
    ASSERT_EQ(window.invalidations().size(), 1u);
    // The old place covers pixels 0 to 99 by 0 to 49, the new one 200 to 299 by 200 to 249. If the
    // update were cut to the scene rectangle of the new position, the item's old picture would
    // stay on the screen.
    EXPECT_EQ(window.invalidations().front(), KmRect::fromEdges(0, 0, 299, 249));
}

TEST(KmGraphicsSceneTest, EmptyUpdateIsIgnored)
{
    KmGraphicsScene scene;
    // A width of 0 leaves no area to paint, so not even the timer is started.
    scene.update(KmRectF(5, 5, 0, 10));
    EXPECT_FALSE(scene.isUpdatePending());
}

// A removed or deleted item leaves the screen; one removed by the scene's own destruction
// asks for nothing.
struct RemovalCase {
    const char* name;
    bool deleteIt;
    // The item is hidden before the removal. It then has nothing on the screen, so no repaint is
    // expected.
    bool hidden;
    bool expectRepaint;
};

void PrintTo(const RemovalCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmGraphicsSceneRemovalRepaintTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(KmGraphicsSceneRemovalRepaintTest, RemovalRepaintsTheAreaOfTheSubtree)
{
    const RemovalCase& c = GetParam();
    KmGraphicsScene scene;
    makeItem(&scene, nullptr, KmRectF(0, 0, 300, 300)); // keeps the scene rectangle large
    KmGraphicsItem* item = makeItem(&scene, nullptr, KmRectF(10, 10, 20, 20));
    makeItem(&scene, item, KmRectF(50, 50, 10, 10)); // sticks out: 60..70
    // Hiding the item hides its child along with it, so in that case the whole subtree leaves
    // nothing to repaint.
    item->setVisible(!c.hidden);
    scene.runUpdatePass();
    // Checked so that the dirty areas read below can come only from the removal.
    ASSERT_FALSE(scene.isUpdatePending());

    if (c.deleteIt)
        delete item;
    else
        scene.removeItem(item);

    if (!c.expectRepaint) {
        EXPECT_TRUE(scene.dirtyRects().empty());
    } else {
        // The scene may report the area in several pieces, so they are united first. The test asks
        // for containment, not equality, since repainting more than needed is allowed.
        KmRectF united;
        for (const KmRectF& r : scene.dirtyRects())
            united = united.united(r);
        // The item spans 10 to 30, and its child starts at 10 + 50 = 60 and ends at 70, so the
        // area to cover runs from 10 to 70 both ways.
        EXPECT_TRUE(united.contains(KmRectF(10, 10, 60, 60))) << ::testing::PrintToString(united);
    }
    // A removed item stays alive with its subtree and belongs to no scene, so the test has to
    // delete it.
    if (!c.deleteIt)
        delete item;
}

INSTANTIATE_TEST_SUITE_P(Scene, KmGraphicsSceneRemovalRepaintTest,
                         ::testing::Values(RemovalCase{"Removed", false, false, true},
                                           RemovalCase{"Deleted", true, false, true},
                                           RemovalCase{"HiddenRemoved", false, true, false}),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

TEST(KmGraphicsSceneTest, DestroyedSceneDeletesItsTopLevelItemsWhenToldAndDetachesViews)
{
    RecordingWindow window(100, 100);
    // These are declared outside the inner block, so they can be looked at after both scenes are
    // gone.
    KmGraphicsView* view = nullptr;
    KmWeakPtr<KmRttiObject> owned;
    KmGraphicsItem* kept = nullptr;
    {
        KmGraphicsScene scene;
        scene.setFlag(KmGraphicsScene::DeletesTopLevelItems);
        owned = makeItem(&scene, nullptr, KmRectF(0, 0, 50, 50));
        // A child of the owned item, which goes with its parent and needs no delete here.
        makeItem(&scene, static_cast<KmGraphicsItem*>(owned.object()), KmRectF(0, 0, 5, 5));
        view = new KmGraphicsView(&scene, nullptr, &window);
        // Has no deleting flag, so its item must survive it. Being declared later, this scene is
        // destroyed first.
        KmGraphicsScene other;
        kept = makeItem(&other, nullptr, KmRectF(0, 0, 50, 50));
    }
    // Read through a weak pointer, because the scene has deleted the item by now.
    EXPECT_TRUE(owned.isNull());
    // The view outlives its scene and must have dropped the pointer, or its own destruction would
    // use a dead scene.
    EXPECT_EQ(view->scene(), nullptr);
    EXPECT_EQ(kept->scene(), nullptr); // removed, not deleted
    delete kept;
    delete view;
}

// ---- Items at a point ------------------------------------------------------------------------

struct CacheCase {
    const char* name;
    // Changes the scene after `itemsAt` answered once at (15, 15); `under` is the item that
    // lies under the point afterwards (or not), `extra` a second item set up hidden there.
    std::function<void(KmGraphicsScene&, KmGraphicsItem* under, KmGraphicsItem* extra)> change;
    // Whether each of the two items must be among the answer for (15, 15) once the change was
    // made.
    bool underFound;
    bool extraFound;
};

void PrintTo(const CacheCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmGraphicsSceneItemsAtCacheTest : public ::testing::TestWithParam<CacheCase> {};

// Asks once to fill the cache, makes a change and asks again. The second answer is checked against
// the expected flags and then against the answer given after the cache was thrown away, which also
// covers the order and any other items.
TEST_P(KmGraphicsSceneItemsAtCacheTest, EveryChangeThatAltersTheAnswerIsSeen)
{
    const CacheCase& c = GetParam();
    KmGraphicsScene scene;
    KmGraphicsItem* under = makeItem(&scene, nullptr, KmRectF(10, 10, 10, 10));
    KmGraphicsItem* extra = makeItem(&scene, nullptr, KmRectF(100, 100, 10, 10));
    // Hidden and far from the point, so the extra item is not in the first answer.
    extra->setVisible(false);
    scene.itemsAt(KmPointF(15, 15)); // fills the cache

    c.change(scene, under, extra);

    const KmGraphicsScene::ItemList found = scene.itemsAt(KmPointF(15, 15));
    EXPECT_EQ(std::find(found.begin(), found.end(), under) != found.end(), c.underFound);
    EXPECT_EQ(std::find(found.begin(), found.end(), extra) != found.end(), c.extraFound);
    // The same answer as an uncached question.
    scene.invalidateItemsAtCache();
    EXPECT_EQ(scene.itemsAt(KmPointF(15, 15)), found);
    delete under;
    delete extra;
}

// Each case makes one kind of change that must drop the cached answer. Cases that need preparing
// ask itemsAt again once they are ready, so the cache is full when the last step comes and only
// that step is put to the test.
INSTANTIATE_TEST_SUITE_P(
    Scene, KmGraphicsSceneItemsAtCacheTest,
    ::testing::Values(
        CacheCase{"Nothing", [](KmGraphicsScene&, KmGraphicsItem*, KmGraphicsItem*) {}, true, false},
        CacheCase{"ItemShown",
                  [](KmGraphicsScene&, KmGraphicsItem*, KmGraphicsItem* e) {
                      // Moved while hidden, then shown. At (10, 10) with size 10 by 10 it covers
                      // the point.
                      e->setPos(10, 10);
                      e->setVisible(true);
                  },
                  true, true},
        CacheCase{"ItemHidden", [](KmGraphicsScene&, KmGraphicsItem* u, KmGraphicsItem*) { u->setVisible(false); },
                  false, false},
        CacheCase{"ItemMovedAway", [](KmGraphicsScene&, KmGraphicsItem* u, KmGraphicsItem*) { u->setPos(50, 50); },
                  false, false},
        CacheCase{"ItemResizedAway",
                  [](KmGraphicsScene&, KmGraphicsItem* u, KmGraphicsItem*) { u->setRect(KmRectF(0, 0, 2, 2)); },
                  false, false},
        CacheCase{"ParentMovedAway",
                  [](KmGraphicsScene& s, KmGraphicsItem* u, KmGraphicsItem*) {
                      // A holder at the origin leaves the item's place in the scene unchanged, so
                      // it is still found until the holder moves.
                      KmGraphicsItem* holder = makeItem(&s, nullptr, KmRectF(0, 0, 1, 1));
                      u->setParentItem(holder);
                      s.itemsAt(KmPointF(15, 15));
                      holder->setPos(200, 0); // moves u away through its parent
                  },
                  false, false},
        CacheCase{"ItemAdded",
                  [](KmGraphicsScene& s, KmGraphicsItem*, KmGraphicsItem* e) {
                      // Prepared outside the scene, so the moving and showing cannot reach the
                      // scene's cache. Only the addItem at the end can.
                      s.removeItem(e);
                      e->setPos(10, 10);
                      e->setVisible(true);
                      s.itemsAt(KmPointF(15, 15));
                      s.addItem(e);
                  },
                  true, true},
        CacheCase{"ItemRemoved", [](KmGraphicsScene& s, KmGraphicsItem* u, KmGraphicsItem*) { s.removeItem(u); },
                  false, false},
        CacheCase{"ClipsChildrenSet",
                  [](KmGraphicsScene& s, KmGraphicsItem* u, KmGraphicsItem*) {
                      // The point lies outside this 5 by 5 parent, but a parent cuts its children
                      // off only once the flag is set.
                      KmGraphicsItem* clipper = makeItem(&s, nullptr, KmRectF(0, 0, 5, 5));
                      u->setParentItem(clipper);
                      u->setPos(10, 10);
                      s.itemsAt(KmPointF(15, 15));
                      clipper->setFlag(KmGraphicsItem::ClipsChildren);
                  },
                  false, false}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

TEST(KmGraphicsSceneTest, ZChangeReordersTheCachedAnswer)
{
    KmGraphicsScene scene;
    KmGraphicsItem* a = makeItem(&scene, nullptr, KmRectF(0, 0, 10, 10));
    KmGraphicsItem* b = makeItem(&scene, nullptr, KmRectF(0, 0, 10, 10));
    // The answer lists the topmost item first, and with equal z that is the one added later.
    ASSERT_EQ(scene.itemsAt(KmPointF(5, 5)).front(), b);
    // The set of items under the point stays the same and only their order changes, yet the cached
    // list must not be used again.
    a->setZValue(1);
    EXPECT_EQ(scene.itemsAt(KmPointF(5, 5)).front(), a);
    delete a;
    delete b;
}

TEST(KmGraphicsSceneTest, ChildOutsideAClippingParentIsNotFound)
{
    KmGraphicsScene scene;
    KmGraphicsItem* parent = makeItem(&scene, nullptr, KmRectF(0, 0, 10, 10));
    KmGraphicsItem* child = makeItem(&scene, parent, KmRectF(5, 5, 20, 20));
    // Only the child, which spans 5 to 25, covers this point. The parent ends at 10.
    EXPECT_EQ(scene.itemsAt(KmPointF(20, 20)).size(), 1u);
    parent->setFlag(KmGraphicsItem::ClipsChildren);
    EXPECT_TRUE(scene.itemsAt(KmPointF(20, 20)).empty());
    const KmGraphicsScene::ItemList inside = scene.itemsAt(KmPointF(7, 7));
    // Inside the parent both are found, the child first because a child lies above its parent.
    EXPECT_EQ(inside, (KmGraphicsScene::ItemList{child, parent}));
    delete parent;
}

TEST(KmGraphicsSceneTest, RemovingAChildTakesItFromItsParent)
{
    KmGraphicsScene scene;
    KmGraphicsItem* parent = makeItem(&scene, nullptr, KmRectF(0, 0, 10, 10));
    KmGraphicsItem* child = makeItem(&scene, parent, KmRectF(0, 0, 5, 5));
    KmGraphicsItem* grandchild = makeItem(&scene, child, KmRectF(0, 0, 5, 5));
    // Leaving the scene has to cut the link to the parent as well, or the item would still hang in
    // a tree whose other items stay in the scene.
    scene.removeItem(child);
    EXPECT_EQ(child->parentItem(), nullptr);
    EXPECT_EQ(child->scene(), nullptr);
    EXPECT_EQ(grandchild->scene(), nullptr);
    EXPECT_EQ(grandchild->parentItem(), child); // the subtree stays together
    EXPECT_TRUE(parent->childItems().empty());
    EXPECT_EQ(scene.itemCount(), 1);
    // The child left its parent, so deleting the parent no longer takes it along, and both need a
    // delete.
    delete child;
    delete parent;
}

// Random trees: what is painted first is found last, and both follow the stacking order.
TEST(KmGraphicsSceneTest, PaintOrderIsTheReverseOfItemsAtAndTheStackingOrder)
{
    // GDI+ has to be started before the surface and the painter are made.
    ensureGdiplusForTests();
    // Each seed gives a repeatable tree, and the seed is part of every message so a failing one
    // can be run alone.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        KmGraphicsScene scene;
        std::vector<KmGraphicsItem*> all;
        std::vector<KmGraphicsItem*> tops;
        for (int i = 0; i < 60; ++i) {
            // About one item in four becomes a top-level item. The others go below any item made
            // so far, so the trees differ in depth and breadth.
            KmGraphicsItem* parent = all.empty() || random() % 4 == 0 ? nullptr : all[random() % all.size()];
            ColorItem* item = new ColorItem(parent, parent ? nullptr : &scene);
            // Every item covers (50, 50) in the scene, wherever its parent is.
            const KmPointF parentOrigin = parent ? parent->mapToScene(KmPointF(0, 0)) : KmPointF(0, 0);
            // The parent's origin is subtracted because geometry is relative to the parent. If the
            // parent starts at (40, 40) the child gets (0, 0), and both cover 40 to 60 in the
            // scene.
            item->setGeometry(KmRectF(40 - parentOrigin.x(), 40 - parentOrigin.y(), 20, 20));
            // With only three base values many siblings tie. The added 1e-13 is meant to count as
            // equal, so insertion order must decide there, in the painting as in the search.
            item->setZValue(double(int(random() % 3)) + (random() % 2 ? 1e-13 : 0));
            all.push_back(item);
            if (!parent)
                tops.push_back(item);
        }
        // Restack some after the fact.
        for (int i = 0; i < 10; ++i)
            all[random() % all.size()]->setZValue(double(int(random() % 3)));

        std::vector<KmGraphicsItem*> painted;
        // While this is set, each ColorItem that is painted is logged in the vector.
        ColorItem::paintLog = &painted;
        KmImageSurface surface(100, 100);
        {
            KmPainter painter(&surface);
            scene.drawItems(&painter, KmTransform(), KmRectF(0, 0, 100, 100));
        }
        // Reset before the vector goes out of scope, as the pointer is shared by all ColorItems
        // and would be left dangling.
        ColorItem::paintLog = nullptr;

        // The search lists from the top down and painting goes from the bottom up, so one is
        // reversed before they are compared.
        KmGraphicsScene::ItemList found = scene.itemsAt(KmPointF(50, 50));
        std::reverse(found.begin(), found.end());
        const KmGraphicsScene::ItemList stacked = scene.index()->items(KmGraphicsSceneIndex::AscendingOrder);

        // Stops at a wrong count, since an item that was left out or painted twice makes the
        // comparisons below pointless.
        ASSERT_EQ(painted.size(), all.size()) << "seed " << seed;
        EXPECT_EQ(std::vector<KmGraphicsItem*>(found.begin(), found.end()), painted) << "seed " << seed;
        EXPECT_EQ(std::vector<KmGraphicsItem*>(stacked.begin(), stacked.end()), painted) << "seed " << seed;
        // Comparing neighbours ties the painting order to stackingLess, the pairwise rule, and not
        // just to the two lists.
        for (std::size_t i = 0; i + 1 < painted.size(); ++i)
            EXPECT_TRUE(KmGraphicsItem::stackingLess(painted[i], painted[i + 1])) << "seed " << seed << " at " << i;
        // Only the top-level items are deleted here, as each takes its subtree along.
        for (KmGraphicsItem* top : tops)
            delete top;
    }
}

// A chain far deeper than a recursion could take on the main thread's stack: adding,
// hit testing, painting, removing and deleting it all walk work lists.
TEST(KmGraphicsSceneTest, DeepChainIsAddedFoundPaintedAndRemoved)
{
    ensureGdiplusForTests();
    const int depth = 50000;
    // Built outside any scene, so the one addItem below has to walk all 50000 items at once.
    KmGraphicsItem* root = new KmGraphicsItem;
    root->setGeometry(KmRectF(0, 0, 10, 10));
    KmGraphicsItem* leaf = root;
    for (int i = 1; i < depth; ++i) {
        leaf = new KmGraphicsItem(leaf);
        leaf->setGeometry(KmRectF(0, 0, 10, 10));
    }
    KmGraphicsScene scene;
    scene.addItem(root);
    EXPECT_EQ(scene.itemCount(), depth);
    const KmGraphicsScene::ItemList found = scene.itemsAt(KmPointF(5, 5));
    ASSERT_EQ(found.size(), std::size_t(depth));
    // Every item covers the point, so the whole chain is found, and the deepest item is on top.
    EXPECT_EQ(found.front(), leaf);
    KmImageSurface surface(20, 20);
    {
        KmPainter painter(&surface);
        scene.drawItems(&painter, KmTransform(), KmRectF(0, 0, 20, 20));
    }
    scene.removeItem(root);
    EXPECT_EQ(scene.itemCount(), 0);
    EXPECT_EQ(leaf->scene(), nullptr);
    // Added again so that the delete has to take a full chain out of a living scene. The earlier
    // removal left nothing for it to do.
    scene.addItem(root);
    delete root;
    EXPECT_EQ(scene.itemCount(), 0);
}

// ---- Mouse grabs -----------------------------------------------------------------------------

TEST(KmGraphicsSceneTest, ExplicitGrabReplacesAnImplicitOne)
{
    KmGraphicsScene scene;
    // Declared after the scene, so the items are destroyed first and leave a scene that still
    // exists.
    KmGraphicsItem a(nullptr, &scene), b(nullptr, &scene);
    // The second argument marks the grab as implicit. Such a grab is dropped when another item
    // grabs explicitly, and does not stay on the stack below it.
    scene.grabMouse(&a, true);
    scene.grabMouse(&b, false);
    EXPECT_EQ(scene.mouseGrabbers(), (KmGraphicsScene::ItemList{&b}));
    EXPECT_FALSE(scene.testFlag(KmGraphicsScene::TopGrabImplicit));
}

TEST(KmGraphicsSceneTest, UngrabbingFromTheMiddleUngrabsEverythingAbove)
{
    KmGraphicsScene scene;
    KmGraphicsItem a(nullptr, &scene), b(nullptr, &scene), c(nullptr, &scene);
    scene.grabMouse(&a, false);
    scene.grabMouse(&b, false);
    scene.grabMouse(&c, false);
    // The stack is a, b, c from the bottom. Letting go of b takes c with it, since c grabbed on
    // top of b, and leaves a.
    scene.ungrabMouse(&b);
    EXPECT_EQ(scene.mouseGrabbers(), (KmGraphicsScene::ItemList{&a}));
    scene.grabMouse(&b, true);
    // Popping ends the top grab, so b becomes the last grabber and a, next on the stack, is the
    // current one again.
    scene.popMouseGrab();
    EXPECT_EQ(scene.lastMouseGrabber(), &b);
    EXPECT_EQ(scene.mouseGrabberItem(), &a);
}

TEST(KmGraphicsSceneTest, DeletedGrabberLeavesTheStack)
{
    KmGraphicsScene scene;
    KmGraphicsItem a(nullptr, &scene);
    KmGraphicsItem* b = new KmGraphicsItem(nullptr, &scene);
    scene.grabMouse(&a, false);
    scene.grabMouse(b, false);
    // Deleted without letting go first. The scene has to take it off the stack, or the current
    // grabber would be a freed item.
    delete b;
    EXPECT_EQ(scene.mouseGrabberItem(), &a);
}

// ---- Focus -----------------------------------------------------------------------------------

class KmGraphicsSceneFocusTest : public ::testing::Test {
protected:
    // Makes a top-level item that can take the focus. It belongs to the test, which deletes it.
    // The default policy makes it a Tab stop only.
    KmGraphicsItem* focusable(KmGraphicsScene* s, std::uint32_t policy = KmGraphicsItem::TabFocus)
    {
        KmGraphicsItem* item = new KmGraphicsItem(nullptr, s);
        item->setFlag(KmGraphicsItem::Focusable);
        item->setFocusPolicy(policy);
        return item;
    }
    // Records the events sent to items. It is declared before the scene, so it exists for the
    // scene's whole life.
    RecordingRouter router;
    KmGraphicsScene scene;
};

TEST_F(KmGraphicsSceneFocusTest, DisabledItemClearsTheFocus)
{
    KmGraphicsItem* a = focusable(&scene);
    KmGraphicsItem* b = focusable(&scene);
    scene.setFocusItem(a, KmFocusEvent::MouseFocusReason);
    // Drops the focus-in event of the set-up, so the records below show only what the second call
    // sends.
    router.clear();
    b->setEnabled(false);
    // A disabled item cannot take the focus, but asking for it still takes the focus from the old
    // one. So a gets one focus-out event and b gets none.
    scene.setFocusItem(b, KmFocusEvent::MouseFocusReason);
    EXPECT_EQ(scene.focusItem(), nullptr);
    EXPECT_FALSE(scene.hasFocus());
    ASSERT_EQ(router.records().size(), 1u);
    EXPECT_EQ(router.records()[0].eventClass, KmFocusOutEvent::staticMetaObject());
    EXPECT_EQ(router.records()[0].target, a);
    // The scene still remembers who had the focus last, even though nobody has it now.
    EXPECT_EQ(scene.role(KmGraphicsScene::LastFocusItemRole), a);
    delete a;
    delete b;
}

TEST_F(KmGraphicsSceneFocusTest, FocusGoesToTheEndOfTheProxyChain)
{
    KmGraphicsItem* a = new KmGraphicsItem(nullptr, &scene);
    KmGraphicsItem* b = new KmGraphicsItem(nullptr, &scene);
    KmGraphicsItem* c = focusable(&scene);
    a->setFocusProxy(b);
    b->setFocusProxy(c);
    scene.setFocusItem(a, KmFocusEvent::TabFocusReason);
    EXPECT_EQ(scene.focusItem(), c);
    // One event only, sent to the end of the chain with the reason that was given for the first
    // item. The items passed on the way get none.
    ASSERT_EQ(router.records().size(), 1u);
    EXPECT_EQ(router.records()[0].eventClass, KmFocusInEvent::staticMetaObject());
    EXPECT_EQ(router.records()[0].reason, int(KmFocusEvent::TabFocusReason));
    // An item also reports focus when its direct proxy has it, but this looks one step along the
    // chain, not to its end.
    EXPECT_TRUE(b->hasFocus());
    EXPECT_FALSE(a->hasFocus()); // a's proxy is b, not c
    delete a;
    delete b;
    delete c;
}

TEST_F(KmGraphicsSceneFocusTest, TabWithNothingFocusedGoesToTheFirstFocusableItem)
{
    KmGraphicsItem* plain = new KmGraphicsItem(nullptr, &scene);
    KmGraphicsItem* first = focusable(&scene);
    KmGraphicsItem* second = focusable(&scene);
    // The first item is not focusable, so the chain starts at the one after it.
    EXPECT_EQ(scene.role(KmGraphicsScene::TabChainStartRole), first);
    EXPECT_TRUE(scene.focusNextPrevChild(true));
    EXPECT_EQ(scene.focusItem(), first);
    // On to the next focusable item, and round again.
    EXPECT_TRUE(scene.focusNextPrevChild(true));
    EXPECT_EQ(scene.focusItem(), second);
    EXPECT_TRUE(scene.focusNextPrevChild(true));
    EXPECT_EQ(scene.focusItem(), first);
    delete plain;
    delete first;
    delete second;
}

TEST_F(KmGraphicsSceneFocusTest, TabPassesOverAnItemWhoseProxyHasTheFocusAlready)
{
    // As a scroll bar is built: the bar takes focus by click only, its thumb is a Tab stop
    // that hands its focus to the bar.
    KmGraphicsItem* before = focusable(&scene);
    KmGraphicsItem* bar = focusable(&scene, KmGraphicsItem::ClickFocus);
    KmGraphicsItem* thumb = focusable(&scene);
    thumb->setParentItem(bar);
    thumb->setFocusProxy(bar);
    KmGraphicsItem* after = focusable(&scene);
    scene.setFocusItem(before, KmFocusEvent::TabFocusReason);
    // The bar itself is no Tab stop. Tab arrives at the thumb, the bar's child, and the thumb's
    // proxy hands the focus to the bar.
    EXPECT_TRUE(scene.focusNextPrevChild(true));
    EXPECT_EQ(scene.focusItem(), bar);
    // The thumb would give the focus to the bar again: Tab goes on past it.
    EXPECT_TRUE(scene.focusNextPrevChild(true));
    EXPECT_EQ(scene.focusItem(), after);
    // Going back from the last item, Tab meets the thumb first and again ends up on the bar. The
    // step after that must leave both behind and not stop at the thumb.
    EXPECT_TRUE(scene.focusNextPrevChild(false));
    EXPECT_EQ(scene.focusItem(), bar);
    EXPECT_TRUE(scene.focusNextPrevChild(false));
    EXPECT_EQ(scene.focusItem(), before);
    delete before;
    // The thumb is the bar's child, so it has to go first. Deleting the bar first would take it
    // along, and this would be a second delete.
    delete thumb;
    delete bar;
    delete after;
}

// A window as the uninstaller's are built: a top-level frame (focusable by click only) with
// a content item holding OK and Cancel, a hidden and a disabled button between them, a
// label that takes no focus, and a second top-level tree with one more button.
class KmGraphicsSceneTabOrderTest : public KmGraphicsSceneFocusTest {
protected:
    void SetUp() override
    {
        // The frame can hold the focus after a click but is no Tab stop, so the Tab walks below
        // must pass over it.
        frame = new KmGraphicsItem(nullptr, &scene);
        frame->setFlag(KmGraphicsItem::Focusable);
        frame->setFocusPolicy(KmGraphicsItem::ClickFocus);
        KmGraphicsItem* content = new KmGraphicsItem(frame);
        // The buttons are made in the order Tab is expected to follow: ok, hidden, disabled, then
        // the label, then cancel.
        ok = button(content, "ok");
        hidden = button(content, "hidden");
        hidden->setVisible(false);
        disabled = button(content, "disabled");
        disabled->setEnabled(false);
        new KmGraphicsItem(content); // a label
        cancel = button(content, "cancel");
        // Stacked below OK: stacking plays no part in the order.
        cancel->setZValue(-1);
        // A second top-level tree, to show that Tab goes on from one tree into the next.
        KmGraphicsItem* other = new KmGraphicsItem(nullptr, &scene);
        help = button(other, "help");
    }
    // Makes a Tab stop below the given parent, through which it joins the scene and by which it is
    // deleted.
    KmGraphicsItem* button(KmGraphicsItem* parent, const char* name)
    {
        KmGraphicsItem* item = new KmGraphicsItem(parent);
        item->setName(KmString(name));
        item->setFlag(KmGraphicsItem::Focusable);
        item->setFocusPolicy(KmGraphicsItem::TabFocus | KmGraphicsItem::ClickFocus);
        return item;
    }
    // Presses Tab, or Shift+Tab if next is false, the given number of times and returns the focus
    // item after each step. Each step must report that the key was taken, so this does not suit a
    // test where Tab has nowhere to go.
    std::vector<KmGraphicsItem*> walk(bool next, int steps)
    {
        std::vector<KmGraphicsItem*> seen;
        for (int i = 0; i < steps; ++i) {
            EXPECT_TRUE(scene.focusNextPrevChild(next)) << i;
            seen.push_back(scene.focusItem());
        }
        return seen;
    }
    void TearDown() override
    {
        // The focus is given up first, so none of the items deleted below still holds it.
        scene.clearFocus();
        // Deleting an item changes the list, so the front is read anew each round in place of
        // looping over it. The deletion must remove the item from the list, or this would never
        // end.
        while (!scene.topLevelItems().empty())
            delete scene.topLevelItems().front();
    }
    KmGraphicsItem* frame = nullptr;
    KmGraphicsItem* ok = nullptr;
    KmGraphicsItem* hidden = nullptr;
    KmGraphicsItem* disabled = nullptr;
    KmGraphicsItem* cancel = nullptr;
    KmGraphicsItem* help = nullptr;
};

TEST_F(KmGraphicsSceneTabOrderTest, TabGoesThroughEveryFocusableItemInOrderAndWraps)
{
    scene.setFocusItem(ok, KmFocusEvent::MouseFocusReason);
    // From ok the walk passes the hidden and disabled buttons and the label to reach cancel, then
    // help in the second tree. It wraps past the click-only frame to ok and starts again.
    EXPECT_EQ(walk(true, 4), (std::vector<KmGraphicsItem*>{cancel, help, ok, cancel}));
}

TEST_F(KmGraphicsSceneTabOrderTest, ShiftTabGoesBackwardsAndWraps)
{
    scene.setFocusItem(ok, KmFocusEvent::MouseFocusReason);
    // The same ring the other way round: before ok there is no Tab stop, so the first step wraps
    // to help.
    EXPECT_EQ(walk(false, 4), (std::vector<KmGraphicsItem*>{help, cancel, ok, help}));
}

TEST_F(KmGraphicsSceneTabOrderTest, FromAnItemThatTakesNoTabFocusTabStillMovesOn)
{
    // The frame itself has the focus (a click on its background).
    scene.setFocusItem(frame, KmFocusEvent::MouseFocusReason);
    // The frame has a place in the order although Tab never stops at it, so the step can start
    // there and finds ok next.
    EXPECT_EQ(walk(true, 1), std::vector<KmGraphicsItem*>{ok});
    // The focus is set on the frame again, because the first walk moved it to ok.
    scene.setFocusItem(frame, KmFocusEvent::MouseFocusReason);
    // Nothing stands before the frame, so going back wraps to the last stop of the second tree.
    EXPECT_EQ(walk(false, 1), std::vector<KmGraphicsItem*>{help});
}

TEST_F(KmGraphicsSceneTabOrderTest, ShownAndEnabledAgainTheyTakeTheirPlace)
{
    hidden->setVisible(true);
    disabled->setEnabled(true);
    scene.setFocusItem(ok, KmFocusEvent::MouseFocusReason);
    // Both buttons come between ok and cancel, where they were created. Their state is looked at
    // during the walk, so showing them later does not send them to the end.
    EXPECT_EQ(walk(true, 4), (std::vector<KmGraphicsItem*>{hidden, disabled, cancel, help}));
}

TEST_F(KmGraphicsSceneTabOrderTest, TheOnlyFocusableItemKeepsTheFocusAndTabIsNotTaken)
{
    // With these two out of the way and the others hidden or disabled already, ok is the only Tab
    // stop left.
    cancel->setEnabled(false);
    help->setVisible(false);
    scene.setFocusItem(ok, KmFocusEvent::MouseFocusReason);
    // A full round leads back to ok itself, which is no move. The call answers false so the caller
    // knows that Tab was not used, and the focus stays where it is.
    EXPECT_FALSE(scene.focusNextPrevChild(true));
    EXPECT_FALSE(scene.focusNextPrevChild(false));
    EXPECT_EQ(scene.focusItem(), ok);
}

TEST_F(KmGraphicsSceneTabOrderTest, ShiftTabWithNothingFocusedGoesToTheLastFocusableItem)
{
    // No item was given the focus, so a backward step starts from the end of the order.
    EXPECT_EQ(walk(false, 1), std::vector<KmGraphicsItem*>{help});
}

TEST_F(KmGraphicsSceneFocusTest, ItemMadeFocusableAfterJoiningStartsTheTabChain)
{
    // A widget is added to its scene by the item base's constructor, before the widget's
    // own constructor makes it Focusable.
    class Widget : public KmGraphicsItem {
    public:
        explicit Widget(KmGraphicsItem* parent) : KmGraphicsItem(parent)
        {
            // By now the base's constructor has added the item to the scene as one that takes no
            // focus. Setting the flag has to bring it into the Tab chain afterwards.
            setFlag(Focusable);
            setFocusPolicy(TabFocus | ClickFocus);
        }
    };
    KmGraphicsItem* window = new KmGraphicsItem(nullptr, &scene);
    Widget* button = new Widget(window);
    Widget* other = new Widget(window);
    // The first widget stays the start, although the second one became focusable after it.
    EXPECT_EQ(scene.role(KmGraphicsScene::TabChainStartRole), button);
    EXPECT_TRUE(scene.focusNextPrevChild(true));
    EXPECT_EQ(scene.focusItem(), button);
    (void)other;
    delete window;
}

TEST_F(KmGraphicsSceneFocusTest, RemovedFocusItemLeavesNoFocus)
{
    KmGraphicsItem* a = focusable(&scene);
    scene.setFocusItem(a, KmFocusEvent::MouseFocusReason);
    delete a;
    EXPECT_EQ(scene.focusItem(), nullptr);
    EXPECT_FALSE(scene.hasFocus());
    // It was the only focusable item, so the start of the Tab chain must be cleared too and not
    // left pointing to freed memory.
    EXPECT_EQ(scene.role(KmGraphicsScene::TabChainStartRole), nullptr);
}

TEST_F(KmGraphicsSceneFocusTest, HandlerThatDeletesTheNewItemOnFocusOutIsSurvived)
{
    KmGraphicsItem* a = focusable(&scene);
    KmGraphicsItem* b = focusable(&scene);
    scene.setFocusItem(a, KmFocusEvent::MouseFocusReason);
    // Runs in the middle of setFocusItem: the old item has been told that it loses the focus, and
    // the new one is deleted before it gets it. The scene must look again before it goes on with
    // the new item.
    router.onEvent = [&](KmSceneEvent* event) {
        if (event->eventType() == KmFocusOutEvent::staticMetaObject() && b) {
            KmGraphicsItem* doomed = b;
            // Cleared before the delete, so that an event sent by the deletion cannot delete the
            // item again.
            b = nullptr;
            delete doomed;
        }
    };
    // Taken beforehand because the hook sets b to null during the call.
    KmGraphicsItem* target = b;
    scene.setFocusItem(target, KmFocusEvent::MouseFocusReason);
    EXPECT_EQ(scene.focusItem(), nullptr);
    // The hook refers to locals of this test, while the router lives on until the fixture is
    // destroyed, so the hook is removed before they go.
    router.onEvent = nullptr;
    delete a;
}

// ---- Observers -------------------------------------------------------------------------------

TEST(KmGraphicsSceneTest, ObserversSeeItemsComeAndGoInOrder)
{
    class Log : public KmSceneObserver {
    public:
        void sceneChanged(int code, KmGraphicsScene*, KmGraphicsItem*) override { codes.push_back(code); }
        std::vector<int> codes;
    } log;
    KmGraphicsScene scene;
    scene.addObserver(&log);
    KmGraphicsItem* item = new KmGraphicsItem(nullptr, &scene);
    delete item;
    // One log covers both halves, the constructor that joins the scene and the delete that leaves
    // it, so the exact order of the notifications is fixed here.
    EXPECT_EQ(log.codes, (std::vector<int>{0, 4, 1, 2, 3, 5}));
    scene.removeObserver(&log);
    // Removing the observer also clears its own pointer to the scene.
    EXPECT_EQ(log.scene(), nullptr);
}

struct ObserverDeletionCase {
    const char* name;
    int code;       // the notification on which the observer deletes the item
    bool byRemoval; // the walk is a removal (else an addition)
};

void PrintTo(const ObserverDeletionCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmGraphicsSceneObserverDeletionTest : public ::testing::TestWithParam<ObserverDeletionCase> {};

TEST_P(KmGraphicsSceneObserverDeletionTest, ItemDeletedByAnObserverEndsItsPartOfTheWalk)
{
    const ObserverDeletionCase& c = GetParam();
    // Static because a local class cannot use the automatic variables of the function around it.
    // Each case sets both values again before its walk.
    static KmGraphicsItem* victim = nullptr;
    static int victimCode = -1;
    class Deleter : public KmSceneObserver {
    public:
        void sceneChanged(int code, KmGraphicsScene*, KmGraphicsItem* item) override
        {
            if (code == victimCode && item == victim) {
                // Cleared before the delete, since deleting an item of the scene can bring further
                // notifications that must not match again. The test also reads it to see that the
                // deletion took place.
                victim = nullptr;
                delete item;
            }
        }
    } deleter;
    KmGraphicsScene scene;
    scene.addObserver(&deleter);
    // The tree is a top item with two children, the first of which has a child of its own. The
    // first child is the victim, so the walk must skip its subtree and still go on to the last
    // item.
    KmGraphicsItem* top = new KmGraphicsItem;
    KmGraphicsItem* middle = new KmGraphicsItem(top);
    new KmGraphicsItem(middle);
    KmGraphicsItem* last = new KmGraphicsItem(top);
    // For a removal the tree has to join first. The victim is still null at this point, so the
    // observer stays idle.
    if (c.byRemoval)
        scene.addItem(top);
    victim = middle;
    victimCode = c.code;
    if (c.byRemoval)
        scene.removeItem(top);
    else
        scene.addItem(top);
    EXPECT_EQ(victim, nullptr); // it was deleted
    ASSERT_EQ(top->childItems().size(), 1u);
    EXPECT_EQ(top->childItems().front(), last);
    // After an addition the top and the last item are left. The victim and its child must not be
    // counted, whichever notification the deletion came on.
    EXPECT_EQ(scene.itemCount(), c.byRemoval ? 0 : 2);
    EXPECT_EQ(last->scene(), c.byRemoval ? nullptr : &scene);
    scene.removeObserver(&deleter);
    delete top;
}

INSTANTIATE_TEST_SUITE_P(
    Scene, KmGraphicsSceneObserverDeletionTest,
    ::testing::Values(ObserverDeletionCase{"AboutToBeAdded", KmSceneObserver::ItemAboutToBeAdded, false},
                      ObserverDeletionCase{"Added", KmSceneObserver::ItemAdded, false},
                      ObserverDeletionCase{"AboutToBeRemoved", KmSceneObserver::ItemAboutToBeRemoved, true},
                      ObserverDeletionCase{"Removed", KmSceneObserver::ItemRemoved, true}),
    [](const ::testing::TestParamInfo<ObserverDeletionCase>& info) { return std::string(info.param.name); });

// A scene and items on pages of their own that are decommitted when they are freed, so that
// any use of them after an observer deleted them crashes the test.
class GuardedScene : public KmGraphicsScene {
public:
    // Being noexcept, it makes a failed allocation turn into a null result of the new expression,
    // with no constructor run on it.
    static void* operator new(std::size_t size) noexcept { return guardedheap::allocate(size); }
    static void operator delete(void* memory) noexcept { guardedheap::release(memory); }
};

class GuardedItem : public KmGraphicsItem {
public:
    using KmGraphicsItem::KmGraphicsItem;
    static void* operator new(std::size_t size) noexcept { return guardedheap::allocate(size); }
    // Used even when the item is deleted through a base pointer, because the virtual destructor
    // selects the operator delete of the actual class. Classes derived from this one inherit both
    // operators.
    static void operator delete(void* memory) noexcept { guardedheap::release(memory); }
};

struct SceneDeletionCase {
    const char* name;
    int code;            // the notification on which the observer deletes the scene
    bool byRemoval;      // the walk is a removal (else an addition)
    bool deletesItems;   // the scene deletes its top-level items when it goes
    bool itemsGo;        // and the tree had joined it, so it goes with the scene
};

void PrintTo(const SceneDeletionCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmGraphicsSceneDeletionTest : public ::testing::TestWithParam<SceneDeletionCase> {};

// The observer deletes the scene in the middle of addItem or removeItem. The call must return
// without using the scene again, and the tree must be left either whole and without a scene, or
// deleted together with the scene.
TEST_P(KmGraphicsSceneDeletionTest, AnObserverThatDeletesTheSceneEndsTheWalk)
{
    const SceneDeletionCase& c = GetParam();
    static KmGraphicsScene* doomed = nullptr;
    static KmGraphicsItem* trigger = nullptr;
    static int triggerCode = -1;
    class Deleter : public KmSceneObserver {
    public:
        void sceneChanged(int code, KmGraphicsScene* scene, KmGraphicsItem* item) override
        {
            ++seen;
            if (code == triggerCode && item == trigger && scene == doomed) {
                // Cleared before the delete, because the scene's destruction can notify this
                // observer again, and that must not delete the scene twice.
                doomed = nullptr;
                delete scene;
            }
        }
        // Counts how often the observer is told that its scene let go of it. Exactly once is
        // expected, from the scene's destruction.
        void sceneDetached(KmGraphicsScene*) override { ++detached; }
        int seen = 0;
        int detached = 0;
    } deleter;
    KmGraphicsScene* scene = new GuardedScene;
    if (c.deletesItems)
        scene->setFlag(KmGraphicsScene::DeletesTopLevelItems);
    KmGraphicsItem* top = new GuardedItem;
    KmGraphicsItem* middle = new GuardedItem(top);
    KmGraphicsItem* leaf = new GuardedItem(middle);
    KmGraphicsItem* last = new GuardedItem(top);
    // Tells whether the top item went with the scene, without reading the item itself.
    KmWeakPtr<KmRttiObject> topWatch(top);
    if (c.byRemoval)
        scene->addItem(top);
    // Added after the set-up, so a tree that joined beforehand caused no calls here.
    scene->addObserver(&deleter);
    doomed = scene;
    // The top-level notifications name the top item, the others the middle one.
    trigger = (c.code == KmSceneObserver::TopLevelItemAdded || c.code == KmSceneObserver::TopLevelItemRemoved)
        ? top : middle;
    // Set last, together with the trigger item, so that the observer acts only on the one call
    // below.
    triggerCode = c.code;
    if (c.byRemoval)
        scene->removeItem(top);
    else
        scene->addItem(top);
    // If the notification never came, the scene would still be alive and the checks below would
    // mean nothing, so the test stops.
    ASSERT_EQ(doomed, nullptr) << "the observer deleted the scene";
    EXPECT_EQ(deleter.detached, 1);
    EXPECT_EQ(deleter.scene(), nullptr);
    // The whole tree is gone in this case, so none of the item pointers may be used any more.
    if (c.itemsGo) {
        EXPECT_TRUE(topWatch.isNull()) << "the scene took its top-level item with it";
        return;
    }
    ASSERT_FALSE(topWatch.isNull());
    for (KmGraphicsItem* each : {top, middle, leaf, last})
        EXPECT_EQ(each->scene(), nullptr);
    // The tree is whole and works without a scene.
    ASSERT_EQ(top->childItems().size(), 2u);
    // Moving an item makes it look for its scene. If a stale pointer were left, this would reach
    // the decommitted pages and crash.
    last->setX(5);
    delete top;
}

TEST(KmGraphicsSceneTest, AnObserverThatDeletesTheSceneWhenATopLevelItemGetsAParentIsSurvived)
{
    static KmGraphicsScene* doomed = nullptr;
    class Deleter : public KmSceneObserver {
    public:
        void sceneChanged(int code, KmGraphicsScene* scene, KmGraphicsItem*) override
        {
            // No check of the item is needed, as only one item of this scene is at the top level.
            if (code == TopLevelItemRemoved && scene == doomed) {
                doomed = nullptr;
                delete scene;
            }
        }
    } deleter;
    KmGraphicsScene* scene = new GuardedScene;
    KmGraphicsItem* top = new GuardedItem(nullptr, scene);
    KmGraphicsItem* child = new GuardedItem(top);
    // Never in a scene, so the move below takes the item out of its scene and into none.
    KmGraphicsItem* outsider = new GuardedItem;
    scene->addObserver(&deleter);
    doomed = scene;
    // Into a tree that is in no scene: the item leaves the scene's top level, which deletes it.
    top->setParentItem(outsider);
    ASSERT_EQ(doomed, nullptr);
    EXPECT_EQ(top->scene(), nullptr);
    // The child hears of the loss as well, although only its parent was moved.
    EXPECT_EQ(child->scene(), nullptr);
    // The change of parent has to be completed even though the scene died halfway through it.
    EXPECT_EQ(top->parentItem(), outsider);
    ASSERT_EQ(outsider->childItems().size(), 1u);
    delete outsider;
}

// The last four cases let the scene delete its top-level items. Whether the tree goes then depends
// on the moment: TopLevelItemAdded comes before the top item has joined, so the tree survives,
// while at ItemAdded for the middle item the top has joined already and is deleted with the scene.
// During a removal the top item still belongs to the scene while the middle one is being taken
// out.
INSTANTIATE_TEST_SUITE_P(
    Scene, KmGraphicsSceneDeletionTest,
    ::testing::Values(
        SceneDeletionCase{"AboutToBeAdded", KmSceneObserver::ItemAboutToBeAdded, false, false, false},
        SceneDeletionCase{"Added", KmSceneObserver::ItemAdded, false, false, false},
        SceneDeletionCase{"TopLevelAdded", KmSceneObserver::TopLevelItemAdded, false, false, false},
        SceneDeletionCase{"AboutToBeRemoved", KmSceneObserver::ItemAboutToBeRemoved, true, false, false},
        SceneDeletionCase{"Removed", KmSceneObserver::ItemRemoved, true, false, false},
        SceneDeletionCase{"TopLevelRemoved", KmSceneObserver::TopLevelItemRemoved, true, false, false},
        SceneDeletionCase{"AddedWithItsItems", KmSceneObserver::ItemAdded, false, true, true},
        SceneDeletionCase{"TopLevelAddedBeforeItJoined", KmSceneObserver::TopLevelItemAdded, false, true, false},
        SceneDeletionCase{"AboutToBeRemovedWithItsItems", KmSceneObserver::ItemAboutToBeRemoved, true, true, true},
        SceneDeletionCase{"RemovedWithItsItems", KmSceneObserver::ItemRemoved, true, true, true}),
    [](const ::testing::TestParamInfo<SceneDeletionCase>& info) { return std::string(info.param.name); });

} // namespace

// An item whose class's destructor marks it dying and then takes it out of its scene, as a
// window item does: weak pointers to it read null during the removal, yet no observer can
// delete it. An observer that deletes the scene meanwhile leaves the item's whole tree without
// a scene, so its destruction goes on without touching the freed scene.
TEST(KmGraphicsSceneTest, AnObserverThatDeletesTheSceneWhileADyingItemLeavesItIsSurvived)
{
    // Static for the sake of the local class below, which cannot use the function's automatic
    // variables.
    static KmGraphicsScene* doomed = nullptr;
    static KmGraphicsItem* trigger = nullptr;
    class Deleter : public KmSceneObserver {
    public:
        void sceneChanged(int code, KmGraphicsScene* scene, KmGraphicsItem* item) override
        {
            // Waits for the grandchild, so the scene goes when the removal of the dying item's
            // subtree is already under way.
            if (code == ItemAboutToBeRemoved && item == trigger && scene == doomed) {
                doomed = nullptr;
                delete scene;
            }
        }
    } deleter;
    class LeavingItem : public GuardedItem {
    public:
        using GuardedItem::GuardedItem;
        // Leaves the scene in the derived destructor, before the base's destructor starts to
        // delete the children, so the removal still walks the complete subtree.
        ~LeavingItem() override
        {
            markDying();
            // The scene pointer is null for an item that is in no scene, and then there is nothing
            // to leave.
            if (KmGraphicsScene* own = scene())
                own->removeItem(this);
        }
    };
    KmGraphicsScene* scene = new GuardedScene;
    KmGraphicsItem* top = new GuardedItem;
    KmGraphicsItem* leaving = new LeavingItem(top);
    KmGraphicsItem* grandchild = new GuardedItem(leaving);
    // The tree joins before the observer is added, so the observer sees the removal only.
    scene->addItem(top);
    scene->addObserver(&deleter);
    doomed = scene;
    trigger = grandchild;
    delete leaving; // the grandchild goes with it, after the scene
    EXPECT_EQ(doomed, nullptr) << "the observer deleted the scene";
    // The top item was not part of the removal. It lost its scene only because the scene was
    // deleted, and must not go on pointing to it.
    EXPECT_EQ(top->scene(), nullptr);
    // The dying item has left its parent's list too, so the delete below cannot reach it a second
    // time.
    EXPECT_TRUE(top->childItems().empty());
    delete top;
}
