// Prints what animations and event dispatch cost in a scene of 1,000 items, one
// `<name>: <value>` line per figure. Each ratio is measured side by side: the two works
// alternate run by run, and the figure is the median of the runs' ratios (the build machine
// is shared, so a slow moment then slows both sides of one ratio alike).
//
//   animation-tick-1000-vs-direct        one clock tick driving 1,000 "opacity" animations /
//                                        1,000 direct setOpacity calls on the same items
//   mouse-move-dispatch-1000-vs-hit-test one synthesised WM_MOUSEMOVE through the view (target
//                                        search, hover bookkeeping with its enter and leave
//                                        events, handler calls) / the bare uncached itemsAt
//                                        of the same point in the same scene
//   handler-routing-ns                   one event handed to a default handler's handleEvent,
//                                        routed by its class to a virtual that does nothing
//                                        (the item handler's last kind, the drag end, and the
//                                        view handler's key down with nothing to do)
//
// The times printed beside them are the medians per tick, per 1,000 calls or per move.

#include "bench/BenchTiming.h"
#include "gui/app/KmTimer.h"
#include "gui/event/KmAnimationTimer.h"
#include "gui/event/KmDefaultItemEventHandler.h"
#include "gui/event/KmDefaultSceneEventHandler.h"
#include "gui/event/KmDefaultViewEventHandler.h"
#include "gui/event/KmMessageTranslator.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmPropertyAnimation.h"
#include "gui/event/KmSceneDragEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

using benchtiming::median;
using benchtiming::now;

constexpr int kRuns = 15;
constexpr int kItems = 1000;


double secondsPer(int iterations, const std::function<void()>& work)
{
    const double start = now();
    for (int i = 0; i < iterations; ++i)
        work();
    return (now() - start) / iterations;
}


struct Comparison {
    double measured;
    double floor;
    double ratio;
};

// Alternates the two works kRuns times; medians of each and of the per-run ratios.
Comparison compare(int iterations, const std::function<void()>& measured, const std::function<void()>& floor)
{
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        a.push_back(secondsPer(iterations, measured));
        b.push_back(secondsPer(iterations, floor));
        ratios.push_back(a.back() / b.back());
    }
    return Comparison{median(a), median(b), median(ratios)};
}

volatile std::size_t g_sink = 0;

// 1,000 items of 20 x 20 under one root, in rows of 40, each hoverable with the default
// item handler (hover repaints the item).
KmGraphicsItem* makeGrid(KmGraphicsScene* scene)
{
    KmGraphicsItem* root = new KmGraphicsItem(nullptr, scene);
    root->setGeometry(KmRectF(0, 0, 800, 600));
    root->setFlag(KmGraphicsItem::HasNoContents);
    for (int i = 0; i < kItems; ++i) {
        KmGraphicsItem* item = new KmGraphicsItem(root);
        item->setGeometry(KmRectF((i % 40) * 20, (i / 40) * 20, 20, 20));
        item->setFlag(KmGraphicsItem::AcceptsHover);
        item->setEventHandler(new KmDefaultItemEventHandler(item));
    }
    return root;
}

void animationTick()
{
    KmGraphicsScene scene;
    KmGraphicsItem* root = makeGrid(&scene);
    KmAnimationTimer* clock = KmAnimationTimer::instance();
    // Every tick advances 16 ms, whatever the machine does meanwhile.
    clock->setConsistentTiming(true);
    std::vector<KmPropertyAnimation*> animations;
    for (KmGraphicsItem* item : root->childItems()) {
        KmPropertyAnimation* animation = new KmPropertyAnimation(item, "opacity");
        // Long enough that no tick of the measurement reaches the end.
        animation->setDuration(100000000);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->start();
        animations.push_back(animation);
    }
    clock->startStopTick();

    double value = 0;
    const Comparison tick = compare(
        20, [clock] { clock->updateAnimationsTime(); },
        [&] {
            value += 1e-7;
            for (KmGraphicsItem* item : root->childItems())
                item->setOpacity(value);
        });
    std::printf("animation-tick-1000-us: %.1f\n", tick.measured * 1e6);
    std::printf("direct-setOpacity-1000-us: %.1f\n", tick.floor * 1e6);
    std::printf("animation-tick-1000-vs-direct: %.2f\n", tick.ratio);

    for (KmPropertyAnimation* animation : animations)
        delete animation;
    clock->setConsistentTiming(false);
    clock->stopAll();
}

void mouseMoves()
{
    KmGraphicsScene scene;
    makeGrid(&scene);
    KmGraphicsView view(&scene);
    view.setEventHandler(new KmDefaultViewEventHandler(&view));
    scene.setEventHandler(new KmDefaultSceneEventHandler(&scene));
    KmMessageTranslator translator(&view);

    // Points over different items, so that every move leaves one item and enters another.
    std::mt19937 random(7);
    std::vector<KmPoint> points;
    for (int i = 0; i < 256; ++i)
        points.emplace_back(int(random() % 800), int(random() % 500));

    std::size_t nextMove = 0;
    std::size_t nextTest = 0;
    const Comparison move = compare(
        500,
        [&] {
            const KmPoint& p = points[nextMove++ % points.size()];
            translator.translate(WM_MOUSEMOVE, 0, MAKELPARAM(p.x(), p.y()));
        },
        [&] {
            const KmPoint& p = points[nextTest++ % points.size()];
            scene.invalidateItemsAtCache();
            g_sink = g_sink + scene.itemsAt(p).size();
        });
    std::printf("mouse-move-dispatch-1000-us: %.1f\n", move.measured * 1e6);
    std::printf("hit-test-1000-us: %.1f\n", move.floor * 1e6);
    std::printf("mouse-move-dispatch-1000-vs-hit-test: %.2f\n", move.ratio);
}

// Class routing alone: the events go straight to handleEvent, so nothing but the choice of
// the virtual is measured (the virtuals reached here return at once).
void handlerRouting()
{
    constexpr int kCalls = 10000;
    KmGraphicsScene scene;
    KmGraphicsItem item(nullptr, &scene);
    KmDefaultItemEventHandler* itemHandler = new KmDefaultItemEventHandler(&item);
    item.setEventHandler(itemHandler);
    KmGraphicsView view(&scene);
    KmDefaultViewEventHandler* viewHandler = new KmDefaultViewEventHandler(&view);
    view.setEventHandler(viewHandler);
    KmDragEndEvent dragEnd;
    KmKeyDownEvent keyDown;
    std::vector<double> itemTimes;
    std::vector<double> viewTimes;
    for (int run = 0; run < kRuns; ++run) {
        itemTimes.push_back(secondsPer(kCalls, [&] { itemHandler->handleEvent(&dragEnd); }));
        viewTimes.push_back(secondsPer(kCalls, [&] { viewHandler->handleEvent(&keyDown); }));
    }
    std::printf("item-handler-routing-ns: %.1f\n", median(itemTimes) * 1e9);
    std::printf("view-handler-routing-ns: %.1f\n", median(viewTimes) * 1e9);
}

} // namespace

int wmain()
{
    // Another timer lives through the measurements, as in the program: the scene's update
    // timer then starts and stops without the timer service making a window each time.
    KmTimer keepAlive;
    keepAlive.start(60000);
    animationTick();
    mouseMoves();
    handlerRouting();
    std::fflush(stdout);
    return 0;
}
