// The view's static layer: which items it holds, and that frames painted through it equal
// frames painted without it, whatever changes in the scene (the layer's items, their
// ancestors, what is stacked below or between them, items leaving, the view's transform).
#include "gui/scene/KmGraphicsView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PaintTestSupport.h"
#include "SceneTestSupport.h"
#include "gui/app/KmRegion.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmPaintWalk.h"

using scenetest::ColorItem;
using scenetest::RecordingWindow;

namespace {

// Table-driven cases call KmPaintWalk::staticPrefix directly on small item trees, with no view and
// no painting, and compare what it returns with the expected indexes. The frame tests work on a
// fixture that puts two views on one scene and differ in what they check. The random one changes
// the scene step by step, runs an update pass, lets both windows paint what is pending and
// compares the buffers after each step. The last one detaches the second view and counts paint
// calls instead. staticLayerCompositions() and ColorItem::paintLog show whether the layer was
// reused or made again.
const std::uint32_t kCache = KmGraphicsItem::CacheAsBitmap;
const std::uint32_t kEmpty = KmGraphicsItem::HasNoContents;

// One item of a tree written as a table: its parent (an index into the table, -1 for a
// top-level item), flags, z, visibility, opacity and enabled state.
struct TreeItem {
    // Has to be smaller than the row's own index, because the test builds rows in order and looks
    // the parent up among the items already made.
    int parent;
    // Added to the flags the item already has, so a row can set flags but not clear any.
    std::uint32_t flags;
    double z;
    bool visible;
    double opacity;
    bool enabled;
};

// The name becomes part of the test name, so it has to be unique in the table and made of letters,
// digits and underscores only, as GoogleTest requires.
struct PrefixCase {
    const char* name;
    std::vector<TreeItem> items;
    // Indexes of the items the layer holds, bottom first.
    std::vector<int> cached;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PrefixCase. Failures then show the case's name rather than a dump of the struct.
void PrintTo(const PrefixCase& c, std::ostream* os)
{
    *os << c.name;
}

// The defaults describe an item that takes part in painting: shown, opaque and enabled. A row
// therefore spells out only what sets it apart.
TreeItem at(int parent, std::uint32_t flags, double z = 0, bool visible = true, double opacity = 1,
            bool enabled = true)
{
    return TreeItem{parent, flags, z, visible, opacity, enabled};
}

// To read a row, walk the tree bottom to top, each parent before its children, and stop at the
// first item that paints without kCache. In AnUnflaggedChildEndsTheLayerBeforeLaterSiblings item 0
// is taken, its child 1 paints unflagged and ends the walk, and item 2 is left out although
// flagged, which gives {0}. Top-level rows of one case need different z values, since the test
// sorts them by z alone.
const PrefixCase kPrefixCases[] = {
    {"FlaggedItemsBelowTheFirstUnflaggedOne",
     {at(-1, kCache), at(-1, kCache, 1), at(-1, 0, 2), at(-1, kCache, 3)},
     {0, 1}},
    {"NothingWhenTheBottomItemIsUnflagged", {at(-1, 0), at(-1, kCache, 1)}, {}},
    {"HiddenItemsDoNotEndTheLayer", {at(-1, kCache), at(-1, 0, 1, false), at(-1, kCache, 2)}, {0, 2}},
    {"TransparentItemsDoNotEndTheLayer",
     {at(-1, kCache), at(-1, 0, 1, true, 0.0), at(-1, kCache, 2)},
     {0, 2}},
    {"ItemsWithoutContentsDoNotEndTheLayer",
     {at(-1, kEmpty), at(0, kCache), at(0, kEmpty, 1), at(2, kCache)},
     {1, 3}},
    {"AnUnflaggedChildEndsTheLayerBeforeLaterSiblings", {at(-1, kCache), at(0, 0), at(-1, kCache, 1)}, {0}},
    {"ChildrenOfAHiddenParentAreLeftOut", {at(-1, kEmpty, 0, false), at(0, kCache), at(-1, kCache, 1)}, {2}},
    {"ADisabledTopLevelItemShowsNothing", {at(-1, kCache, 0, true, 1, false), at(-1, kCache, 1)}, {1}},
    {"StackingOrderDecidesNotInsertion", {at(-1, kCache, 2), at(-1, 0, 1), at(-1, kCache, 0)}, {2}},
    {"TranslucentFlaggedItemsAreHeld",
     {at(-1, kCache, 0, true, 0.5), at(-1, kCache, 1, true, 1, false)},
     {0}},
};

class KmGraphicsViewStaticLayerPrefixTest : public ::testing::TestWithParam<PrefixCase> {};

// Builds the tree from the table, hands the sorted top-level items to the walk and turns the
// returned pointers back into table indexes, so that a failure shows readable numbers.
TEST_P(KmGraphicsViewStaticLayerPrefixTest, HoldsTheFlaggedItemsBelowEverythingElseThatPaints)
{
    const PrefixCase& c = GetParam();
    KmGraphicsScene scene;
    std::vector<ColorItem*> items;
    for (const TreeItem& row : c.items) {
        ColorItem* parent = row.parent >= 0 ? items[std::size_t(row.parent)] : nullptr;
        // Only a top-level item is given the scene; a child is given its parent and a null scene.
        ColorItem* item = new ColorItem(parent, parent ? nullptr : &scene, KmColor(10, 20, 30, 255));
        item->setGeometry(KmRectF(0, 0, 10, 10));
        item->setFlags(item->flags() | row.flags);
        item->setZValue(row.z);
        item->setVisible(row.visible);
        item->setOpacity(row.opacity);
        item->setEnabled(row.enabled);
        items.push_back(item);
    }
    KmGraphicsItem::ItemList tops;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (c.items[i].parent < 0)
            tops.push_back(items[i]);
    }
    // staticPrefix gets the top-level items bottom first. The sort is not stable, so items of
    // equal z could come out in either order.
    std::sort(tops.begin(), tops.end(),
              [](KmGraphicsItem* a, KmGraphicsItem* b) { return a->zValue() < b->zValue(); });
    KmGraphicsItem::ItemList cached;
    KmGraphicsItem::ItemList watched;
    KmPaintWalk::staticPrefix(tops, &cached, &watched);
    std::vector<int> found;
    // A pointer that is not in the table maps to items.size(), an index no case expects, so a
    // stray item fails the comparison below.
    for (KmGraphicsItem* item : cached)
        found.push_back(int(std::find(items.begin(), items.end(), item) - items.begin()));
    EXPECT_EQ(c.cached, found);
    // Everything held is watched, and with it every ancestor.
    for (KmGraphicsItem* item : cached) {
        for (KmGraphicsItem* up = item; up; up = up->parentItem())
            EXPECT_NE(watched.end(), std::find(watched.begin(), watched.end(), up));
    }
    // Only top-level items are deleted directly; children go with their parents, and deleting them
    // here too would free them twice.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (c.items[i].parent < 0)
            delete items[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, KmGraphicsViewStaticLayerPrefixTest, ::testing::ValuesIn(kPrefixCases),
                         [](const ::testing::TestParamInfo<PrefixCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Frames through the layer against frames without it ----------------------------------

// Pixels of a window's buffer, top row first, as ARGB.
std::vector<std::uint32_t> pixelsOf(RecordingWindow& window, int width, int height)
{
    // The pixel at (x, y) lands at index y * width + x, which difference() relies on to get the
    // coordinates back.
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels.push_back(window.pixel(x, y).argb());
    }
    return pixels;
}

// A scene seen by two views the same size: one through its static layer, one without.
class KmGraphicsViewStaticLayerTest : public ::testing::TestWithParam<unsigned> {
protected:
    // Both windows use this one size. Buffers of different sizes could not be compared index by
    // index.
    static constexpr int kSize = 80;

    void SetUp() override
    {
        ensureGdiplusForTests();
        cachedView = new KmGraphicsView(&scene, nullptr, &cachedWindow);
        cachedView->syncGeometry();
        plainView = new KmGraphicsView(&scene, nullptr, &plainWindow);
        plainView->syncGeometry();
        // Only this view has the layer switched off; the other keeps the setting it was made with,
        // and the tests check that it does compose a layer.
        plainView->setCachesStaticLayer(false);
    }
    void TearDown() override
    {
        delete cachedView;
        delete plainView;
        // The log pointer is static and outlives the test, while the vector it points to may be
        // local to a test body. Left set, a later test's paints would write to a vector that is
        // gone.
        ColorItem::paintLog = nullptr;
    }

    void frame()
    {
        // One pass serves both windows, so they paint the same state of the scene. Only pending
        // areas are repainted, which lets pixels outside them show whether an earlier frame left
        // them right.
        scene.runUpdatePass();
        cachedWindow.paintPending();
        plainWindow.paintPending();
    }
    void wholeFrame()
    {
        scene.runUpdatePass();
        // paint() covers the whole window, so what the update pass made pending is dropped first
        // instead of being painted again by the next frame().
        cachedWindow.clearInvalidations();
        plainWindow.clearInvalidations();
        cachedWindow.paint();
        plainWindow.paint();
    }
    // Empty when both windows show the same; otherwise where they differ first.
    std::string difference()
    {
        const std::vector<std::uint32_t> a = pixelsOf(cachedWindow, kSize, kSize);
        const std::vector<std::uint32_t> b = pixelsOf(plainWindow, kSize, kSize);
        int count = 0;
        std::ostringstream first;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] == b[i])
                continue;
            // Counts every differing pixel but describes only the first. With a width of 80, index
            // 165 is reported as (5, 2). The coordinates are written before std::hex is set and so
            // stay decimal.
            if (count++ == 0)
                first << "first at (" << i % kSize << ", " << i / kSize << "): through the layer 0x"
                      << std::hex << a[i] << ", without 0x" << b[i];
        }
        if (count == 0)
            return std::string();
        return std::to_string(count) + " pixels differ; " + first.str();
    }

    KmGraphicsScene scene;
    RecordingWindow cachedWindow{kSize, kSize};
    RecordingWindow plainWindow{kSize, kSize};
    KmGraphicsView* cachedView = nullptr;
    KmGraphicsView* plainView = nullptr;
};

KmColor translucent(std::mt19937& random)
{
    // Alpha runs from 40 to 255: no colour is invisible, and an item painted twice over nearly
    // always shows as a different pixel. 255 itself is possible, so some items are opaque.
    return KmColor(std::uint8_t(random() & 0xFF), std::uint8_t(random() & 0xFF),
                   std::uint8_t(random() & 0xFF), std::uint8_t(40 + random() % 216));
}

// Makes 120 random changes to one scene and compares the two windows after each. It also counts
// how often a change above the layer left the composed layer in use, since equal pixels alone
// would not show that the layer saves any work.
TEST_P(KmGraphicsViewStaticLayerTest, FramesThroughTheLayerEqualFramesWithoutIt)
{
    std::mt19937 random(GetParam());
    // A root without contents over a clipping container, as the frame window has: below, two
    // flagged translucent items (a drawn-twice pixel would show); above, unflagged ones.
    KmGraphicsItem* root = new KmGraphicsItem(nullptr);
    root->setFlag(KmGraphicsItem::HasNoContents, true);
    root->setRect(KmRectF(0, 0, kSize, kSize));
    scene.addItem(root);
    ColorItem* shadow = new ColorItem(root, nullptr, translucent(random));
    shadow->setGeometry(KmRectF(2, 2, 70, 70));
    shadow->setFlag(KmGraphicsItem::CacheAsBitmap, true);
    shadow->setZValue(-1);
    KmGraphicsItem* container = new KmGraphicsItem(root);
    container->setFlag(KmGraphicsItem::HasNoContents, true);
    container->setGeometry(KmRectF(6, 6, 64, 64));
    container->setFlag(KmGraphicsItem::ClipsChildren, true);
    const KmRegion corners = KmRegion::fromRoundedRect(KmRect(0, 0, 64, 64), 9, 9);
    container->setShape(&corners);
    std::vector<ColorItem*> layer;
    std::vector<ColorItem*> above;
    for (int i = 0; i < 3; ++i) {
        ColorItem* item = new ColorItem(container, nullptr, translucent(random));
        // The three rectangles overlap, and the first starts at x -4, outside the container, so
        // the rounded clip has something to cut from the start.
        item->setGeometry(KmRectF(-4 + 9 * i, 3 * i, 50, 40));
        item->setFlag(KmGraphicsItem::CacheAsBitmap, true);
        item->setZValue(i);
        layer.push_back(item);
    }
    for (int i = 0; i < 3; ++i) {
        ColorItem* item = new ColorItem(container, nullptr, translucent(random));
        item->setGeometry(KmRectF(10 + 11 * i, 20 + 7 * i, 20, 16));
        item->setZValue(10 + i);
        above.push_back(item);
    }
    wholeFrame();
    ASSERT_EQ("", difference()) << "first frame";
    ASSERT_EQ(1, cachedView->staticLayerCompositions());

    std::vector<std::string> log;
    // Gives null for an empty list. The deleting step below leaves at least one item in each list,
    // so a step that picks an item finds one.
    auto anyOf = [&](std::vector<ColorItem*>& list) -> ColorItem* {
        return list.empty() ? nullptr : list[random() % list.size()];
    };
    int reused = 0;
    for (int step = 0; step < 120; ++step) {
        const int compositions = cachedView->staticLayerCompositions();
        // The bands of k are weights out of 100. The first two, 40 in 100, touch only items from
        // above, so reuse of the layer gets enough chances to be counted.
        const int k = int(random() % 100);
        // Items in above never carry CacheAsBitmap: flagged new items go to layer, and the flag is
        // toggled only there. Moving or recolouring one therefore does not alter an item the layer
        // holds.
        bool aboveOnly = false;
        std::ostringstream what;
        if (k < 25) {
            if (ColorItem* item = anyOf(above)) {
                item->setPos(KmPointF(double(random() % 60), double(random() % 60)));
                what << "move an upper item";
                aboveOnly = true;
            }
        } else if (k < 40) {
            if (ColorItem* item = anyOf(above)) {
                item->setColor(translucent(random));
                item->update();
                what << "recolour an upper item";
                aboveOnly = true;
            }
        } else if (k < 48) {
            if (ColorItem* item = anyOf(layer)) {
                item->setColor(translucent(random));
                item->update();
                what << "recolour a layer item";
            }
        } else if (k < 54) {
            if (ColorItem* item = anyOf(layer)) {
                // The conversion to double comes before the subtraction because random() is
                // unsigned: 3 - 10 would wrap to a huge number instead of giving -7. Positions run
                // from -10 to 29.
                item->setPos(KmPointF(double(random() % 40) - 10, double(random() % 40) - 10));
                what << "move a layer item";
            }
        } else if (k < 58) {
            container->setPos(KmPointF(double(random() % 12), double(random() % 12)));
            what << "move the container";
        } else if (k < 62) {
            // Gives 0, 1/3, 2/3 or 1, so both ends are reached: at 0 the shadow drops out of the
            // layer without ending it.
            shadow->setOpacity((random() % 4) / 3.0);
            what << "shadow opacity " << shadow->opacity();
        } else if (k < 66) {
            root->setOpacity((random() % 5) / 4.0);
            what << "root opacity " << root->opacity();
        } else if (k < 70) {
            container->setFlag(KmGraphicsItem::ClipsChildren,
                               !(container->flags() & KmGraphicsItem::ClipsChildren));
            what << "container clip toggled";
        } else if (k < 75) {
            // Stacked between the layer's items: what lies above it is no longer cached.
            if (ColorItem* item = anyOf(above)) {
                // The possible values are -0.5, 0.5, 1.5 and 2.5, around the first layer items at
                // 0, 1 and 2. At 1.5 the items at 0 and 1 can still be held, while the one at 2
                // now lies above an unflagged item and is painted directly.
                item->setZValue(double(random() % 4) - 0.5);
                what << "an upper item restacked to " << item->zValue();
            }
        } else if (k < 80) {
            // A new unflagged item at the very bottom, or a new flagged one on top of the layer.
            ColorItem* item = new ColorItem(container, nullptr, translucent(random));
            item->setGeometry(KmRectF(double(random() % 50), double(random() % 50), 25, 25));
            const bool flagged = random() % 2 == 0;
            item->setFlag(KmGraphicsItem::CacheAsBitmap, flagged);
            // At -5 the new item is below everything else in the container and leaves only the
            // shadow to the layer. At 2.5 it lies above the first three layer items and below the
            // upper ones, which start at 10.
            item->setZValue(flagged ? 2.5 : -5);
            (flagged ? layer : above).push_back(item);
            what << "new " << (flagged ? "flagged" : "unflagged") << " item";
        } else if (k < 85) {
            // Items leave; a new one may take the address of one that went.
            std::vector<ColorItem*>& list = random() % 2 ? layer : above;
            // The last item of a list stays, so later steps still have one to pick. The step then
            // changes nothing, but its frame is compared all the same.
            if (list.size() > 1) {
                const std::size_t i = random() % list.size();
                delete list[i];
                list.erase(list.begin() + std::ptrdiff_t(i));
                what << "an item deleted";
            }
        } else if (k < 90) {
            if (ColorItem* item = anyOf(layer)) {
                item->setVisible(!item->isVisible());
                what << "a layer item " << (item->isVisible() ? "shown" : "hidden");
            }
        } else if (k < 94) {
            if (ColorItem* item = anyOf(layer)) {
                // Without its flag the item stays in the layer list but ends the static layer at
                // its place in the stacking; toggled again, it can be held once more.
                item->setFlag(KmGraphicsItem::CacheAsBitmap,
                              !(item->flags() & KmGraphicsItem::CacheAsBitmap));
                item->update();
                what << "a layer item's flag toggled";
            }
        } else if (k < 97) {
            // Both views get the same background, or the comparison would fail for the test's own
            // doing. The windows are invalidated by hand because frame() paints only what is
            // pending.
            const KmColor background = random() % 2 ? translucent(random) : KmColor(0, 0, 0, 0);
            cachedView->setBackgroundColor(background);
            plainView->setBackgroundColor(background);
            cachedWindow.invalidate(KmRect());
            plainWindow.invalidate(KmRect());
            what << "view background";
        } else {
            const KmRectF shown(double(random() % 10), double(random() % 10), 70, 70);
            cachedView->setSceneRect(shown);
            plainView->setSceneRect(shown);
            cachedWindow.invalidate(KmRect());
            plainWindow.invalidate(KmRect());
            what << "scene rectangle moved";
        }
        log.push_back(what.str());
        frame();
        std::string steps;
        // Lists the last 12 steps at most: with 15 logged it starts at step 3. The size is tested
        // first because the subtraction is unsigned and would wrap for a shorter log.
        for (std::size_t i = log.size() > 12 ? log.size() - 12 : 0; i < log.size(); ++i)
            steps += " [" + std::to_string(i) + "] " + log[i] + ";";
        ASSERT_EQ("", difference()) << "seed " << GetParam() << ":" << steps;
        // The count was read before the change, so an equal one now means this frame was painted
        // from the layer already there.
        if (aboveOnly && cachedView->staticLayerCompositions() == compositions)
            ++reused;
    }
    // Changes above the layer leave it as it was (most of them; one may end the layer).
    EXPECT_GT(reused, 10);
    // Takes the whole tree with it, so the pointers left in layer and above must not be used after
    // this.
    delete root;
}

INSTANTIATE_TEST_SUITE_P(Seeds, KmGraphicsViewStaticLayerTest, ::testing::Values(1u, 2u, 3u, 99u, 2024u));

// Uses TEST_F on a parameterised fixture, so there is no seed and GetParam() must not be called
// here.
TEST_F(KmGraphicsViewStaticLayerTest, LayerItemsArePaintedOncePerComposition)
{
    std::vector<KmGraphicsItem*> painted;
    ColorItem::paintLog = &painted;
    ColorItem* bottom = new ColorItem(nullptr, &scene, KmColor(200, 0, 0, 128));
    bottom->setGeometry(KmRectF(0, 0, 60, 60));
    bottom->setFlag(KmGraphicsItem::CacheAsBitmap, true);
    ColorItem* top = new ColorItem(nullptr, &scene, KmColor(0, 0, 200, 128));
    top->setGeometry(KmRectF(10, 10, 20, 20));
    top->setZValue(1);
    // Both views would paint the same items into the one log and spoil the counts, so the second
    // view is taken off the scene.
    plainView->setScene(nullptr);
    wholeFrame();
    const auto countOf = [&](KmGraphicsItem* item) {
        return std::count(painted.begin(), painted.end(), item);
    };
    EXPECT_EQ(1, countOf(bottom));
    EXPECT_EQ(1, countOf(top));
    for (int i = 0; i < 5; ++i) {
        // Starts at 11 because the item is already at 10; each of the five steps is a real move
        // and so needs a repaint.
        top->setPos(KmPointF(11 + i, 10));
        frame();
    }
    // The bottom item's pixels under the moving one come from the layer.
    EXPECT_EQ(1, countOf(bottom));
    // One paint from the first frame and one for each of the five moves.
    EXPECT_EQ(6, countOf(top));
    bottom->update();
    frame();
    // A change to a held item makes the layer out of date, so it is composed again and the item
    // painted a second time.
    EXPECT_EQ(2, countOf(bottom));
    // Cleared here because painted is destroyed when the body ends, before TearDown runs.
    ColorItem::paintLog = nullptr;
    delete top;
    delete bottom;
}

} // namespace
