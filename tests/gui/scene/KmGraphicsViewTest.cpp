#include "gui/scene/KmGraphicsView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/PaintTestSupport.h"
#include "SceneTestSupport.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmRegion.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmGraphicsScene.h"
#include "tests/support/DebugCapture.h"

using coretest::DebugCapture;
using scenetest::ColorItem;
using scenetest::RecordingWindow;
using scenetest::sameColor;

namespace {

const KmColor kRed(255, 0, 0, 255);
const KmColor kGreen(0, 255, 0, 255);
const KmColor kBlue(0, 0, 255, 255);
const KmColor kClear(0, 0, 0, 0);

// A scene shown 1:1 in a 100 x 100 recording window, painted like the host paints.
class KmGraphicsViewPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGdiplusForTests();
        view = new KmGraphicsView(&scene, nullptr, &window);
        view->syncGeometry();
    }
    void TearDown() override
    {
        delete view;
        for (KmGraphicsItem* item : owned)
            delete item;
        ColorItem::paintLog = nullptr;
    }
    ColorItem* item(const KmRectF& geometry, const KmColor& color, KmGraphicsItem* parent = nullptr)
    {
        ColorItem* made = new ColorItem(parent, parent ? nullptr : &scene, color);
        made->setGeometry(geometry);
        if (!parent)
            owned.push_back(made);
        return made;
    }
    // The update pass and the repaint the window would get from it.
    void nextFrame()
    {
        scene.runUpdatePass();
        window.paintPending();
    }
    void firstFrame()
    {
        scene.runUpdatePass();
        window.clearInvalidations();
        window.paint();
    }

    KmGraphicsScene scene;
    RecordingWindow window{100, 100};
    KmGraphicsView* view = nullptr;
    std::vector<KmGraphicsItem*> owned;
};

TEST_F(KmGraphicsViewPaintTest, MoveLeavesTheOldPlaceTransparentIncludingChildrenOutsideTheParent)
{
    ColorItem* parent = item(KmRectF(10, 10, 20, 20), kRed);
    item(KmRectF(25, 25, 20, 20), kBlue, parent); // scene 35..55, outside the parent
    firstFrame();
    ASSERT_TRUE(sameColor(window.pixel(15, 15), kRed));
    ASSERT_TRUE(sameColor(window.pixel(50, 50), kBlue));

    parent->setPos(50, 0);
    nextFrame();

    EXPECT_EQ(window.pixel(15, 15).alpha(), 0);
    EXPECT_EQ(window.pixel(50, 50).alpha(), 0); // where the child was
    EXPECT_TRUE(sameColor(window.pixel(55, 5), kRed));
    EXPECT_TRUE(sameColor(window.pixel(80, 30), kBlue));
}

TEST_F(KmGraphicsViewPaintTest, RemovedAndDeletedItemsLeaveTheScreen)
{
    ColorItem* removed = item(KmRectF(0, 0, 20, 20), kRed);
    ColorItem* deleted = item(KmRectF(50, 50, 20, 20), kBlue);
    owned.pop_back();
    firstFrame();
    scene.removeItem(removed);
    delete deleted;
    nextFrame();
    EXPECT_EQ(window.pixel(10, 10).alpha(), 0);
    EXPECT_EQ(window.pixel(60, 60).alpha(), 0);
}

TEST_F(KmGraphicsViewPaintTest, SecondFrameStartsWithACleanTransformAndClip)
{
    item(KmRectF(10, 10, 40, 40), kRed);
    firstFrame();
    // A frame whose painter was used before the view got it (by the host, or an earlier
    // user of the device) and left a transform and a clip behind.
    window.invalidate(KmRect());
    window.buffer().begin();
    {
        KmPainter painter(&window.buffer());
        KmTransform shifted;
        shifted.translate(30, 30);
        painter.setTransform(shifted);
        painter.setClipRect(KmRectF(0, 0, 5, 5));
        view->drawViewPort(&painter, KmRectF());
    }
    window.buffer().end();
    EXPECT_TRUE(sameColor(window.pixel(12, 12), kRed));
    EXPECT_TRUE(sameColor(window.pixel(48, 48), kRed));
    EXPECT_EQ(window.pixel(60, 60).alpha(), 0); // not drawn shifted

    // And the next frame, from a fresh begin, paints the same.
    window.invalidate(KmRect());
    window.paint();
    EXPECT_TRUE(sameColor(window.pixel(12, 12), kRed));
    EXPECT_TRUE(sameColor(window.pixel(48, 48), kRed));
    EXPECT_EQ(window.pixel(60, 60).alpha(), 0);
}

TEST_F(KmGraphicsViewPaintTest, FractionalDirtyRectangleRepaintsEveryPixelItTouches)
{
    ColorItem* square = item(KmRectF(0, 0, 40, 40), kRed);
    firstFrame();
    square->setColor(kGreen);
    square->update(KmRectF(10.4, 10.4, 10.4, 10.4)); // touches pixels 10 to 20
    nextFrame();
    ASSERT_EQ(window.invalidations().size(), 1u);
    EXPECT_EQ(window.invalidations().front(), KmRect::fromEdges(10, 10, 20, 20));
    EXPECT_TRUE(sameColor(window.pixel(10, 10), kGreen));
    EXPECT_TRUE(sameColor(window.pixel(20, 20), kGreen));
    EXPECT_TRUE(sameColor(window.pixel(20, 10), kGreen));
    EXPECT_TRUE(sameColor(window.pixel(21, 21), kRed));
    EXPECT_TRUE(sameColor(window.pixel(9, 9), kRed));
}

// An item that knows what a change of its rectangle touches has only that repainted, also
// where it reaches the old rectangle's place; without such an area the old and the new areas
// are repainted as for any change of the rectangle.
TEST_F(KmGraphicsViewPaintTest, RectChangeRepaintsOnlyTheAreaTheItemNames)
{
    ColorItem* bar = item(KmRectF(10, 10, 40, 20), kRed);
    firstFrame();
    bar->setRectRepainting(KmRectF(0, 0, 50, 20), KmRectF(35, 0, 15, 20));
    nextFrame();
    EXPECT_EQ(bar->geometry(), KmRectF(10, 10, 50, 20));
    ASSERT_EQ(window.invalidations().size(), 1u);
    EXPECT_EQ(window.invalidations().front(), KmRect(45, 10, 15, 20));
    EXPECT_TRUE(sameColor(window.pixel(59, 29), kRed));
    EXPECT_TRUE(sameColor(window.pixel(60, 29), kClear));

    window.clearInvalidations();
    bar->setRectRepainting(KmRectF(0, 0, 30, 20), KmRectF(25, 0, 25, 20));
    nextFrame();
    ASSERT_EQ(window.invalidations().size(), 1u);
    EXPECT_EQ(window.invalidations().front(), KmRect(35, 10, 25, 20));
    EXPECT_TRUE(sameColor(window.pixel(39, 15), kRed));
    EXPECT_TRUE(sameColor(window.pixel(40, 15), kClear));
    EXPECT_TRUE(sameColor(window.pixel(59, 29), kClear));

    window.clearInvalidations();
    bar->setRectRepainting(KmRectF(0, 0, 60, 20), KmRectF());
    nextFrame();
    ASSERT_EQ(window.invalidations().size(), 1u);
    EXPECT_EQ(window.invalidations().front(), KmRect(10, 10, 60, 20));
    EXPECT_TRUE(sameColor(window.pixel(69, 29), kRed));
}

TEST(KmGraphicsViewTest, CoveringRectRoundsOutward)
{
    EXPECT_EQ(KmGraphicsView::coveringRect(KmRectF(10.4, 10.4, 10.4, 10.4)), KmRect::fromEdges(10, 10, 20, 20));
    EXPECT_EQ(KmGraphicsView::coveringRect(KmRectF(10, 10, 10, 10)), KmRect(10, 10, 10, 10));
    EXPECT_EQ(KmGraphicsView::coveringRect(KmRectF(-0.5, -1.5, 1, 1)), KmRect::fromEdges(-1, -2, 0, -1));
    EXPECT_TRUE(KmGraphicsView::coveringRect(KmRectF(3, 3, 0, 5)).isNull());
}

TEST_F(KmGraphicsViewPaintTest, UpdateWhollyOutsideTheViewReachesNoWindow)
{
    ColorItem* distant = item(KmRectF(500, 500, 20, 20), kRed);
    firstFrame();
    distant->setPos(600, 600);
    scene.runUpdatePass();
    EXPECT_TRUE(window.invalidations().empty());
    EXPECT_TRUE(view->pendingUpdate().isNull());
}

// A long list moved inside a 100 x 100 view (as a scroll area moves its content): the
// repaint covers the view only, so only the rows the view shows are painted.
TEST_F(KmGraphicsViewPaintTest, UpdateReachingPastTheViewIsCutToTheView)
{
    ColorItem* list = item(KmRectF(10, 0, 40, 4000), kRed);
    for (int row = 0; row < 200; ++row)
        item(KmRectF(0, row * 20, 40, 20), kGreen, list);
    firstFrame();
    std::vector<KmGraphicsItem*> painted;
    ColorItem::paintLog = &painted;
    list->setPos(10, -1000);
    nextFrame();
    ASSERT_EQ(window.invalidations().size(), 1u);
    EXPECT_EQ(window.invalidations().front(), KmRect::fromEdges(10, 0, 49, 99));
    // The list itself and the five rows from 50 to 54 (y 0 to 99 of the view).
    EXPECT_EQ(painted.size(), 6u);
}

// Every pixel of the window as ARGB, for comparing a frame with a full repaint.
std::vector<std::uint32_t> windowPixels(RecordingWindow& window)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const KmColor c = window.pixel(x, y);
            pixels.push_back(std::uint32_t(c.alpha()) << 24 | std::uint32_t(c.red()) << 16
                             | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()));
        }
    return pixels;
}

// A long list inside two clipping ancestors (an area 30 px wide inside a frame 40 px high):
// moving it, or changing one of its rows, repaints only what both ancestors show, and the
// frame is the picture a full repaint draws.
TEST_F(KmGraphicsViewPaintTest, ChangeInsideClippingAncestorsRepaintsOnlyWhatTheyShow)
{
    view->setBackgroundColor(KmColor(255, 255, 255, 255));
    ColorItem* frame = item(KmRectF(5, 20, 90, 40), kBlue);
    frame->setFlag(KmGraphicsItem::ClipsChildren);
    ColorItem* area = item(KmRectF(10, -10, 30, 200), kClear, frame);
    area->setFlag(KmGraphicsItem::ClipsChildren);
    ColorItem* list = item(KmRectF(-5, 0, 60, 4000), kRed, area);
    std::vector<ColorItem*> rows;
    for (int row = 0; row < 200; ++row)
        rows.push_back(item(KmRectF(2, row * 20, 50, 10), row % 2 ? kGreen : kBlue, list));
    firstFrame();
    // Window pixels both ancestors show: x 15..44 (the area), y 20..59 (the frame).
    const KmRect shown = KmRect::fromEdges(15, 20, 44, 59);

    list->setPos(-3, -37);
    scene.runUpdatePass();
    ASSERT_EQ(window.invalidations().size(), 1u);
    EXPECT_EQ(window.invalidations().front(), shown);
    window.paintPending();
    const std::vector<std::uint32_t> moved = windowPixels(window);
    window.paint();
    EXPECT_EQ(moved, windowPixels(window));

    // A row far below what the area shows changes: nothing is repainted at all.
    window.clearInvalidations();
    rows[150]->setColor(kRed);
    rows[150]->update();
    rows[150]->update(KmRectF(0, 0, 5, 5));
    scene.runUpdatePass();
    EXPECT_TRUE(window.invalidations().empty());

    // A row reaching past the area's right edge and the frame's bottom edge repaints only
    // its part both show: the row lies at scene x 14..63, y 53..62.
    rows[4]->setColor(kRed);
    rows[4]->update();
    scene.runUpdatePass();
    ASSERT_EQ(window.invalidations().size(), 1u);
    EXPECT_EQ(window.invalidations().front(), KmRect::fromEdges(15, 53, 44, 59));
    window.paintPending();
    const std::vector<std::uint32_t> changed = windowPixels(window);
    window.paint();
    EXPECT_EQ(changed, windowPixels(window));
}

// An ancestor that clips to a shape does not cut the repaint: the shape alone says what
// shows, and it may reach past the ancestor's bounding rectangle.
TEST_F(KmGraphicsViewPaintTest, AncestorClippingToAShapeDoesNotCutTheRepaint)
{
    ColorItem* area = item(KmRectF(10, 10, 20, 20), kClear);
    area->setFlag(KmGraphicsItem::ClipsChildren);
    const KmRegion shape = KmRegion::fromRoundedRect(KmRect(0, 0, 60, 60), 0, 0);
    area->setShape(&shape);
    ColorItem* child = item(KmRectF(0, 0, 50, 50), kRed, area);
    firstFrame();
    child->setColor(kGreen);
    child->update();
    scene.runUpdatePass();
    ASSERT_EQ(window.invalidations().size(), 1u);
    EXPECT_EQ(window.invalidations().front(), KmRect::fromEdges(10, 10, 59, 59));
}

TEST_F(KmGraphicsViewPaintTest, UpdatesInTwoCornersInvalidateOneCoveringRectangle)
{
    ColorItem* a = item(KmRectF(0, 0, 10, 10), kRed);
    ColorItem* b = item(KmRectF(90, 90, 10, 10), kRed);
    firstFrame();
    a->update();
    b->update();
    scene.runUpdatePass();
    ASSERT_EQ(window.invalidations().size(), 1u);
    EXPECT_EQ(window.invalidations().front(), KmRect(0, 0, 100, 100));
}

TEST_F(KmGraphicsViewPaintTest, PaintOfPartOfThePendingRectangleRepaintsAllOfItOnce)
{
    ColorItem* square = item(KmRectF(10, 10, 21, 21), kRed);
    firstFrame();
    square->setColor(kGreen);
    square->update();
    scene.runUpdatePass();
    ASSERT_EQ(view->pendingUpdate(), KmRect::fromEdges(10, 10, 30, 30));
    DebugCapture debug;

    window.paint(KmRectF(12, 12, 5, 5));

    ASSERT_EQ(debug.count(), 1);
    EXPECT_EQ(debug.texts().front(),
              L"KmGraphicsView::drawViewPort hi jack upateRect: ( 12, 12, 16, 16) to ( 10, 10, 30, 30)\n ");
    EXPECT_TRUE(sameColor(window.pixel(29, 29), kGreen));
    EXPECT_TRUE(view->pendingUpdate().isNull());
    window.paint(KmRectF(12, 12, 5, 5));
    EXPECT_EQ(debug.count(), 1);
}

TEST_F(KmGraphicsViewPaintTest, ClipsChildrenCutsAtTheBoundingRectangleOrTheShape)
{
    ColorItem* parent = item(KmRectF(10, 10, 20, 20), kClear);
    parent->setFlag(KmGraphicsItem::ClipsChildren);
    item(KmRectF(0, 0, 40, 40), kRed, parent);
    firstFrame();
    EXPECT_TRUE(sameColor(window.pixel(25, 25), kRed));
    EXPECT_EQ(window.pixel(35, 35).alpha(), 0);

    const KmRegion shape = KmRegion::fromRoundedRect(KmRect(0, 0, 8, 8), 0, 0);
    parent->setShape(&shape);
    window.invalidate(KmRect());
    window.paint();
    EXPECT_TRUE(sameColor(window.pixel(13, 13), kRed));
    EXPECT_EQ(window.pixel(25, 25).alpha(), 0);
}

TEST_F(KmGraphicsViewPaintTest, HiddenAndTransparentSubtreesAreNotPainted)
{
    std::vector<KmGraphicsItem*> painted;
    ColorItem::paintLog = &painted;
    ColorItem* hidden = item(KmRectF(0, 0, 10, 10), kRed);
    item(KmRectF(0, 0, 5, 5), kRed, hidden);
    hidden->setVisible(false);
    ColorItem* clear = item(KmRectF(20, 20, 10, 10), kRed);
    ColorItem* inside = item(KmRectF(0, 0, 5, 5), kRed, clear);
    clear->setOpacity(0);
    ColorItem* disabledTop = item(KmRectF(40, 40, 10, 10), kRed);
    disabledTop->setEnabled(false);
    ColorItem* shown = item(KmRectF(60, 60, 10, 10), kRed);
    firstFrame();
    EXPECT_EQ(painted, (std::vector<KmGraphicsItem*>{shown}));
    (void)inside;
}

namespace {

// A colour item that says it paints its rectangle opaquely while its colour is opaque.
class OpaqueColorItem : public ColorItem {
public:
    OpaqueColorItem(KmGraphicsItem* parent, const KmColor& color)
        : ColorItem(parent, nullptr, color)
        , m_opaque(color.alpha() == 255)
    {
    }
    KmRectF opaqueArea() const override { return m_opaque ? rect() : KmRectF(); }

private:
    bool m_opaque;
};

} // namespace

// Siblings under one that covers the whole repaint opaquely are not painted; where the cover
// leaves part of the repaint, is drawn at less than full opacity or through the disabled
// look's layer, they are.
TEST_F(KmGraphicsViewPaintTest, SiblingsUnderAnOpaqueCoverOfTheWholeRepaintAreLeftOut)
{
    std::vector<KmGraphicsItem*> painted;
    ColorItem* parent = item(KmRectF(0, 0, 100, 100), KmColor(0, 0, 0, 0));
    ColorItem* under = item(KmRectF(0, 0, 100, 100), kRed, parent);
    OpaqueColorItem* cover = new OpaqueColorItem(parent, kBlue);
    cover->setGeometry(KmRectF(10, 10, 60, 60));
    ColorItem* over = item(KmRectF(30, 30, 5, 5), kRed, parent);
    firstFrame();

    ColorItem::paintLog = &painted;
    window.paint(KmRectF(20, 20, 30, 30)); // inside the cover
    EXPECT_EQ(painted, (std::vector<KmGraphicsItem*>{parent, cover, over}));
    EXPECT_TRUE(sameColor(window.pixel(25, 25), kBlue));
    EXPECT_TRUE(sameColor(window.pixel(31, 31), kRed));

    painted.clear();
    window.paint(KmRectF(60, 60, 20, 20)); // reaches past the cover
    EXPECT_EQ(painted, (std::vector<KmGraphicsItem*>{parent, under, cover}));
    EXPECT_TRUE(sameColor(window.pixel(65, 65), kBlue));
    EXPECT_TRUE(sameColor(window.pixel(75, 75), kRed));

    // Past the cover along one side only: the siblings under it paint in that band, which
    // holds every pixel the cover leaves, and nowhere else.
    painted.clear();
    KmRectF underClip;
    under->onPaint = [&](ColorItem*, KmPainter* painter) { underClip = painter->clipBoundingRect(); };
    window.paint(KmRectF(20, 20, 60, 30));
    under->onPaint = nullptr;
    EXPECT_EQ(painted, (std::vector<KmGraphicsItem*>{parent, under, cover, over}));
    EXPECT_EQ(underClip, KmRectF(70, 20, 10, 30));
    EXPECT_TRUE(sameColor(window.pixel(25, 25), kBlue));
    EXPECT_TRUE(sameColor(window.pixel(69, 49), kBlue));
    EXPECT_TRUE(sameColor(window.pixel(70, 20), kRed));
    EXPECT_TRUE(sameColor(window.pixel(79, 49), kRed));

    for (int way = 0; way < 2; ++way) {
        cover->setOpacity(way == 0 ? 0.5 : 1.0);
        cover->setEnabled(way == 0);
        painted.clear();
        window.paint(KmRectF(20, 20, 10, 10));
        EXPECT_NE(std::find(painted.begin(), painted.end(), under), painted.end()) << "way " << way;
    }
    // Red shows through the half-strong blue.
    cover->setEnabled(true);
    cover->setOpacity(0.5);
    window.paint(KmRectF(20, 20, 10, 10));
    EXPECT_GT(window.pixel(25, 25).red(), 0);
}

// Rows of a list far from the repaint are left out before they are looked at one by one, by
// their rectangles and their children's: a child reaching from such a row into the repaint
// still paints.
TEST_F(KmGraphicsViewPaintTest, ARowOutsideTheRepaintStillPaintsAChildReachingIntoIt)
{
    ColorItem* list = item(KmRectF(0, 0, 100, 100), KmColor(0, 0, 0, 0));
    std::vector<ColorItem*> rows;
    for (int i = 0; i < 10; ++i) {
        ColorItem* row = item(KmRectF(0, i * 10, 100, 10), KmColor(0, 0, 0, 0), list);
        item(KmRectF(2, 2, 6, 6), kRed, row);
        rows.push_back(row);
    }
    // A child reaching far below its row, into the repaint.
    ColorItem* reaching = item(KmRectF(50, 60, 10, 10), kBlue, rows[1]);
    firstFrame();
    std::vector<KmGraphicsItem*> painted;
    ColorItem::paintLog = &painted;
    window.paint(KmRectF(0, 70, 100, 10));
    // The second row itself lies outside: only its reaching child paints.
    EXPECT_EQ(painted, (std::vector<KmGraphicsItem*>{list, reaching, rows[7], rows[7]->childItems()[0]}));
    EXPECT_TRUE(sameColor(window.pixel(55, 75), kBlue));
    EXPECT_TRUE(sameColor(window.pixel(4, 74), kRed));
}

TEST_F(KmGraphicsViewPaintTest, DisabledChildIsPaintedThroughALayer)
{
    ColorItem* top = item(KmRectF(0, 0, 50, 50), kClear);
    ColorItem* child = item(KmRectF(10, 10, 10, 10), kRed, top);
    child->setEnabled(false);
    firstFrame();
    EXPECT_TRUE(ColorItem::lastPaintHadOption);
    EXPECT_TRUE(sameColor(window.pixel(15, 15), kRed));
}

// Opacity read from a non-premultiplied surface, where alpha is the coverage itself.
TEST_F(KmGraphicsViewPaintTest, NestedOpacitiesMultiply)
{
    ColorItem* parent = item(KmRectF(0, 0, 60, 60), kClear);
    parent->setOpacity(0.5);
    ColorItem* child = item(KmRectF(10, 10, 20, 20), kRed, parent);
    child->setOpacity(0.5);
    ColorItem* full = item(KmRectF(70, 70, 20, 20), kRed);
    (void)full;
    scene.runUpdatePass();
    KmImageSurface surface(100, 100);
    {
        KmPainter painter(&surface);
        view->drawViewPort(&painter, KmRectF());
    }
    EXPECT_NEAR(pixelAt(surface, 20, 20).alpha(), 64, 2);
    EXPECT_EQ(pixelAt(surface, 20, 20).red(), 255);
    EXPECT_EQ(pixelAt(surface, 80, 80).alpha(), 255);

    parent->setOpacity(0);
    std::vector<KmGraphicsItem*> painted;
    ColorItem::paintLog = &painted;
    KmImageSurface second(100, 100);
    {
        KmPainter painter(&second);
        view->drawViewPort(&painter, KmRectF());
    }
    EXPECT_EQ(pixelAt(second, 20, 20).alpha(), 0);
    EXPECT_EQ(painted, (std::vector<KmGraphicsItem*>{full}));
}

// ---- Paints that change the scene ----------------------------------------------------------

TEST_F(KmGraphicsViewPaintTest, PaintThatDeletesALaterItemSkipsIt)
{
    std::vector<KmGraphicsItem*> painted;
    ColorItem::paintLog = &painted;
    ColorItem* a = item(KmRectF(0, 0, 10, 10), kRed);
    ColorItem* b = item(KmRectF(20, 0, 10, 10), kRed);
    ColorItem* c = item(KmRectF(40, 0, 10, 10), kRed);
    item(KmRectF(0, 0, 5, 5), kRed, c);
    owned.pop_back();
    a->onPaint = [&](ColorItem*, KmPainter*) {
        if (c) {
            KmGraphicsItem* doomed = c;
            c = nullptr;
            delete doomed;
        }
    };
    firstFrame();
    EXPECT_EQ(painted, (std::vector<KmGraphicsItem*>{a, b}));
}

TEST_F(KmGraphicsViewPaintTest, PaintThatDeletesItsOwnItemEndsThatSubtree)
{
    std::vector<KmGraphicsItem*> painted;
    ColorItem::paintLog = &painted;
    ColorItem* a = item(KmRectF(0, 0, 10, 10), kRed);
    item(KmRectF(0, 0, 5, 5), kRed, a);
    owned.pop_back();
    ColorItem* b = item(KmRectF(20, 0, 10, 10), kRed);
    a->onPaint = [](ColorItem* self, KmPainter*) { delete self; };
    firstFrame();
    EXPECT_EQ(painted, (std::vector<KmGraphicsItem*>{a, b}));
    // Its area is repainted next.
    EXPECT_TRUE(scene.isUpdatePending());
    nextFrame();
    EXPECT_EQ(window.pixel(5, 5).alpha(), 0);
}

TEST_F(KmGraphicsViewPaintTest, PaintThatRestacksOrUpdatesFinishesThePlannedFrame)
{
    std::vector<KmGraphicsItem*> painted;
    ColorItem::paintLog = &painted;
    ColorItem* a = item(KmRectF(0, 0, 10, 10), kRed);
    ColorItem* b = item(KmRectF(0, 0, 10, 10), kGreen);
    ColorItem* c = item(KmRectF(0, 0, 10, 10), kBlue);
    bool once = true;
    a->onPaint = [&](ColorItem* self, KmPainter*) {
        if (!once)
            return;
        once = false;
        self->setZValue(10); // on top from the next frame on
        c->setZValue(-10);
        b->update();
    };
    firstFrame();
    EXPECT_EQ(painted, (std::vector<KmGraphicsItem*>{a, b, c}));
    EXPECT_TRUE(sameColor(window.pixel(5, 5), kBlue));
    painted.clear();
    nextFrame();
    EXPECT_EQ(painted, (std::vector<KmGraphicsItem*>{c, b, a}));
    EXPECT_TRUE(sameColor(window.pixel(5, 5), kRed));
}

TEST(KmGraphicsViewTest, PaintThatDeletesTheSceneEndsTheFrame)
{
    ensureGdiplusForTests();
    RecordingWindow window(50, 50);
    KmGraphicsScene* scene = new KmGraphicsScene;
    scene->setFlag(KmGraphicsScene::DeletesTopLevelItems);
    KmGraphicsView view(scene, nullptr, &window);
    view.syncGeometry();
    std::vector<KmGraphicsItem*> painted;
    ColorItem::paintLog = &painted;
    ColorItem* a = new ColorItem(nullptr, scene, kRed);
    a->setGeometry(KmRectF(0, 0, 10, 10));
    ColorItem* b = new ColorItem(nullptr, scene, kRed);
    b->setGeometry(KmRectF(0, 0, 10, 10));
    a->onPaint = [&](ColorItem*, KmPainter*) { delete scene; };
    window.paint();
    ColorItem::paintLog = nullptr;
    EXPECT_EQ(painted, (std::vector<KmGraphicsItem*>{a}));
    EXPECT_EQ(view.scene(), nullptr);
    // The painter's saved states were balanced: a new frame paints normally.
    window.buffer().begin();
    EXPECT_TRUE(window.buffer().savedStates().empty());
    window.buffer().end();
}

// ---- Transforms and mappings ---------------------------------------------------------------

struct AspectCase {
    const char* name;
    int mode;
    double sx;
    double sy;
};

void PrintTo(const AspectCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmGraphicsViewAspectRatioTest : public ::testing::TestWithParam<AspectCase> {};

TEST_P(KmGraphicsViewAspectRatioTest, ScalesTheSceneRectangleIntoTheGeometry)
{
    KmGraphicsView view;
    view.setAspectRatioMode(GetParam().mode);
    view.setGeometry(KmRectF(0, 0, 200, 100));
    view.setSceneRect(KmRectF(0, 0, 400, 400));
    const KmPointF p = view.mapSceneToViewport(KmPointF(400, 400));
    EXPECT_DOUBLE_EQ(p.x(), 400 * GetParam().sx);
    EXPECT_DOUBLE_EQ(p.y(), 400 * GetParam().sy);
    EXPECT_EQ(view.mapViewportToScene(KmPointF(p)), KmPointF(400, 400));
}

INSTANTIATE_TEST_SUITE_P(View, KmGraphicsViewAspectRatioTest,
                         ::testing::Values(AspectCase{"Ignore", 0, 0.5, 0.25}, AspectCase{"Keep", 1, 0.25, 0.25},
                                           AspectCase{"KeepByExpanding", 2, 0.5, 0.5}),
                         [](const ::testing::TestParamInfo<AspectCase>& info) { return std::string(info.param.name); });

TEST(KmGraphicsViewTest, RectangleWithoutAreaChangesNoTransform)
{
    const KmRectF cases[][2] = {
        {KmRectF(0, 0, 0, 100), KmRectF(0, 0, 400, 400)},
        {KmRectF(0, 0, 200, 100), KmRectF(0, 0, 400, 0)},
        {KmRectF(0, 0, 200, 100), KmRectF(0, 0, 0, 400)},
    };
    for (const auto& c : cases) {
        KmGraphicsView view;
        view.setGeometry(c[0]);
        view.setSceneRect(c[1]);
        EXPECT_TRUE(view.flags() & KmGraphicsView::ViewportToSceneIsIdentity);
        const KmPointF p = view.mapSceneToViewport(KmPointF(10, 10));
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
    }
}

TEST(KmGraphicsViewTest, GeometryOffsetMapsWindowToScene)
{
    KmGraphicsView view;
    view.setGeometry(KmRectF(10, 20, 100, 100));
    view.setSceneRect(KmRectF(0, 0, 100, 100));
    EXPECT_EQ(view.mapWindowToViewport(KmPoint(15, 25)), KmPoint(5, 5));
    EXPECT_EQ(view.mapViewportToWindow(KmPointF(5, 5)), KmPointF(15, 25));
    EXPECT_EQ(view.sceneToWindow().map(KmPointF(0, 0)), KmPointF(10, 20));
}

TEST(KmGraphicsViewTest, ScreenMappingGoesThroughTheWindow)
{
    RecordingWindow window(100, 100);
    KmGraphicsView view(nullptr, nullptr, &window);
    view.setGeometry(KmRectF(10, 10, 50, 50));
    view.setSceneRect(KmRectF(0, 0, 50, 50));
    KmPoint point(1015, 2015);
    ASSERT_TRUE(view.mapScreenToViewport(&point));
    EXPECT_EQ(point, KmPoint(5, 5));
    ASSERT_TRUE(view.mapViewportToScreen(&point));
    EXPECT_EQ(point, KmPoint(1015, 2015));
    KmGraphicsView alone;
    EXPECT_FALSE(alone.mapScreenToViewport(&point));
}

// ---- Windows ---------------------------------------------------------------------------------

KmViewWindow* makeRecordingWindow()
{
    return new RecordingWindow(80, 60);
}

TEST(KmGraphicsViewTest, ShowMakesAndOwnsAWindowAndTakesItsSize)
{
    const KmViewWindow::Factory previous = KmViewWindow::setFactory(&makeRecordingWindow);
    const int destroyedBefore = RecordingWindow::destroyedCount;
    {
        KmGraphicsView view;
        view.show(1, KmRect(0, 0, 80, 60));
        ASSERT_NE(view.window(), nullptr);
        EXPECT_TRUE(view.flags() & KmGraphicsView::OwnsWindow);
        EXPECT_EQ(static_cast<RecordingWindow*>(view.window())->showCount(), 1);
        EXPECT_EQ(view.geometry(), KmRectF(0, 0, 80, 60));
        EXPECT_EQ(view.sceneRect(), KmRectF(0, 0, 80, 60));

        RecordingWindow mine(10, 10);
        view.setWindow(&mine); // the made one is deleted, this one is not owned
        EXPECT_EQ(RecordingWindow::destroyedCount, destroyedBefore + 1);
        EXPECT_FALSE(view.flags() & KmGraphicsView::OwnsWindow);
        EXPECT_EQ(mine.view(), &view);
        view.setWindow(nullptr);
        EXPECT_EQ(mine.view(), nullptr);
        view.show(1, KmRect());
    }
    // The second made window died with the view.
    EXPECT_EQ(RecordingWindow::destroyedCount, destroyedBefore + 3);
    KmViewWindow::setFactory(previous);
}

TEST(KmGraphicsViewTest, ShowWithoutAWindowLayerMakesNothing)
{
    const KmViewWindow::Factory previous = KmViewWindow::setFactory(nullptr);
    DebugCapture debug;
    KmGraphicsView view;
    view.show(1, KmRect());
    EXPECT_EQ(view.window(), nullptr);
    EXPECT_EQ(debug.count(), 1);
    KmViewWindow::setFactory(previous);
}

} // namespace

// A window at 144 DPI: its client area is device pixels, the scene shows it in logical ones,
// and every mapping goes through the scale both ways.
TEST(KmGraphicsViewScaleTest, ScaleMakesTheSceneTheLogicalSizeOfTheWindow)
{
    KmGraphicsView view;
    view.setGeometry(KmRectF(0, 0, 446, 281));
    view.setSceneRect(KmRectF(0, 0, 446, 281));
    view.setScale(1.5);
    EXPECT_DOUBLE_EQ(1.5, view.scale());
    EXPECT_DOUBLE_EQ(446 / 1.5, view.sceneRect().width());
    EXPECT_DOUBLE_EQ(281 / 1.5, view.sceneRect().height());
    const KmPointF scene = view.mapViewportToScene(view.mapWindowToViewport(KmPointF(150, 75)));
    EXPECT_NEAR(100, scene.x(), 1e-9);
    EXPECT_NEAR(50, scene.y(), 1e-9);
    const KmRectF window = view.sceneToWindow().map(KmRectF(62, 116, 67, 30));
    EXPECT_NEAR(93, window.x(), 1e-9);
    EXPECT_NEAR(174, window.y(), 1e-9);
    EXPECT_NEAR(100.5, window.width(), 1e-9);
    EXPECT_NEAR(45, window.height(), 1e-9);
    // Back at 1 the scene is the window again; scales that are no scale are ignored.
    view.setScale(0);
    view.setScale(-2);
    EXPECT_DOUBLE_EQ(1.5, view.scale());
    view.setScale(1.0);
    EXPECT_DOUBLE_EQ(446, view.sceneRect().width());
}

// At a display scale a translucent item's layer is made in device pixels on the device's own
// grid: it covers exactly the pixels the item covers when opaque, at its opacity, rather than
// a layer of its logical size stretched (and blurred) by the scale.
TEST_F(KmGraphicsViewPaintTest, TranslucentItemAtAScaleCoversThePixelsItCoversWhenOpaque)
{
    view->setScale(1.5);
    ColorItem* square = item(KmRectF(1, 1, 5, 3), kBlue);
    firstFrame();
    bool covered[20][20] = {};
    int count = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            count += (covered[y][x] = window.pixel(x, y).alpha() > 0);
    ASSERT_GT(count, 20);
    square->setOpacity(0.5);
    scene.runUpdatePass();
    window.clearInvalidations();
    window.paint();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const int alpha = window.pixel(x, y).alpha();
            if (covered[y][x])
                EXPECT_NEAR(128, alpha, 8) << x << ", " << y;
            else
                EXPECT_EQ(0, alpha) << x << ", " << y;
        }
    }
}
