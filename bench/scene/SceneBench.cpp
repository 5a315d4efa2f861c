// Prints what the scene graph costs as it grows, one `<name>: <value>` line per figure. Each
// ratio is measured side by side in one run; times are medians of several runs.
//
//   hit-test-1000-vs-bare        uncached itemsAt over 1,000 items / a bare loop of the same
//                                1,000 rectangle tests (KmRectF::contains over an array);
//                                also against the comparisons written out inline
//   hit-test-cached-speedup      uncached itemsAt / itemsAt answered from the cache
//   small-repaint-1000-vs-10     a 20 x 20 repaint, 1,000-item scene / 10-item scene
//   small-vs-full-repaint        that 20 x 20 repaint / a repaint of the whole window
//   move-1000-vs-100             moving every child once plus one update pass, 1,000 / 100
//
// Moves and resizes run while another timer lives, as in the program: with none, stopping
// the scene's update timer makes the timer service destroy its window and starting it makes
// a new one, which under Wine costs milliseconds per pass (printed on its own).
//   column-add-1000-vs-100       adding the children to a column one by one, 1,000 / 100
//   resize-anchored-1000-vs-100  resizing a parent whose children are anchored to it,
//                                1,000 / 100

#include "gui/app/KmDibSurface.h"
#include "gui/app/KmGdiplus.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmTimer.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmColumnPositioner.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/scene/KmViewWindow.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;

double now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

// Median over kRuns of the time per iteration; `prepare` runs before each run, untimed.
double medianSeconds(int iterations, const std::function<void()>& work,
                     const std::function<void()>& prepare = nullptr)
{
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        if (prepare)
            prepare();
        const double start = now();
        for (int i = 0; i < iterations; ++i)
            work();
        runs.push_back((now() - start) / iterations);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

volatile int g_sink = 0;

// An item that fills its rectangle, as most skin items draw an image over their area.
class FilledItem : public KmGraphicsItem {
public:
    using KmGraphicsItem::KmGraphicsItem;
    void paint(KmPainter* painter, const KmItemPaintOption*) override
    {
        painter->fillRect(rect(), KmColor(40, 90, 160, 255));
    }
};

// The window side of a view, as cheap as it gets: it only counts invalidations.
class CountingWindow : public KmViewWindow {
public:
    void attachView(KmGraphicsView*) override {}
    void detachView(KmGraphicsView*) override {}
    void show(int, const KmRect&) override {}
    KmSize clientSize() const override { return KmSize(kWindowWidth, kWindowHeight); }
    void invalidate(const KmRect&) override { ++invalidations; }
    bool mapToScreen(KmPoint*) const override { return false; }
    bool mapFromScreen(KmPoint*) const override { return false; }
    int invalidations = 0;
};

// `count` 20 x 20 children of one root, in rows of 40 (the whole grid fits 800 x 500).
KmGraphicsItem* makeGrid(KmGraphicsScene* scene, int count)
{
    KmGraphicsItem* root = new KmGraphicsItem(nullptr, scene);
    root->setGeometry(KmRectF(0, 0, kWindowWidth, kWindowHeight));
    root->setFlag(KmGraphicsItem::HasNoContents);
    for (int i = 0; i < count; ++i) {
        FilledItem* item = new FilledItem(root);
        item->setGeometry(KmRectF((i % 40) * 20, (i / 40) * 20, 20, 20));
    }
    return root;
}

void hitTests()
{
    KmGraphicsScene scene;
    KmGraphicsItem* root = makeGrid(&scene, 1000);
    std::vector<KmRectF> rects;
    for (KmGraphicsItem* child : root->childItems())
        rects.push_back(child->sceneBoundingRect());
    std::mt19937 random(1);
    std::vector<KmPointF> points;
    for (int i = 0; i < 256; ++i)
        points.emplace_back(double(random() % 800) + 0.5, double(random() % 500) + 0.5);

    std::size_t next = 0;
    const double uncached = medianSeconds(2000, [&] {
        scene.invalidateItemsAtCache();
        g_sink = g_sink + int(scene.itemsAt(points[next++ % points.size()]).size());
    });
    next = 0;
    std::vector<const KmRectF*> hits;
    // The bare loop: the same 1,000 scene rectangles in one array, each asked contains().
    const double bare = medianSeconds(2000, [&] {
        const KmPointF& point = points[next++ % points.size()];
        hits.clear();
        for (const KmRectF& rect : rects) {
            if (rect.contains(point))
                hits.push_back(&rect);
        }
        g_sink = g_sink + int(hits.size());
    });
    next = 0;
    // A harder floor: the comparisons written out, no call at all.
    const double compare = medianSeconds(2000, [&] {
        const KmPointF& point = points[next++ % points.size()];
        hits.clear();
        for (const KmRectF& rect : rects) {
            if (point.x() >= rect.left() && point.x() <= rect.right() && point.y() >= rect.top()
                && point.y() <= rect.bottom())
                hits.push_back(&rect);
        }
        g_sink = g_sink + int(hits.size());
    });
    const KmPointF resting = points[0];
    scene.itemsAt(resting);
    const double cached = medianSeconds(20000, [&] { g_sink = g_sink + int(scene.itemsAt(resting).size()); });

    std::wprintf(L"hit-test-uncached-1000-us: %.2f\n", uncached * 1e6);
    std::wprintf(L"hit-test-bare-1000-us: %.2f\n", bare * 1e6);
    std::wprintf(L"hit-test-inline-compare-1000-us: %.2f\n", compare * 1e6);
    std::wprintf(L"hit-test-cached-us: %.3f\n", cached * 1e6);
    std::wprintf(L"hit-test-1000-vs-bare: %.2f\n", uncached / bare);
    std::wprintf(L"hit-test-1000-vs-inline-compare: %.2f\n", uncached / compare);
    std::wprintf(L"hit-test-cached-speedup: %.0f\n", uncached / cached);
    delete root;
}

// The seconds one repaint of `rect` takes (null: the whole window) on a back buffer like the
// host window's.
double repaintSeconds(int itemCount, const KmRectF& rect, int iterations)
{
    KmGraphicsScene scene;
    KmGraphicsItem* root = makeGrid(&scene, itemCount);
    CountingWindow window;
    KmGraphicsView view(&scene, nullptr, &window);
    view.syncGeometry();
    scene.runUpdatePass();
    KmDibSurface buffer;
    buffer.resize(kWindowWidth, kWindowHeight);
    // The host paints the pending first frame before any small repaint comes.
    buffer.begin();
    {
        KmPainter painter(&buffer);
        view.drawViewPort(&painter, KmRectF());
    }
    buffer.end();
    const double seconds = medianSeconds(iterations, [&] {
        buffer.begin();
        {
            KmPainter painter(&buffer);
            view.drawViewPort(&painter, rect);
        }
        buffer.end();
        GdiFlush();
    });
    delete root;
    return seconds;
}

void repaints()
{
    // Over the first two items of the first row, which both scenes have.
    const KmRectF small(5, 0, 20, 20);
    const double small1000 = repaintSeconds(1000, small, 400);
    const double small10 = repaintSeconds(10, small, 400);
    const double full1000 = repaintSeconds(1000, KmRectF(), 5);
    std::wprintf(L"small-repaint-1000-us: %.1f\n", small1000 * 1e6);
    std::wprintf(L"small-repaint-10-us: %.1f\n", small10 * 1e6);
    std::wprintf(L"full-repaint-1000-ms: %.2f\n", full1000 * 1e3);
    std::wprintf(L"small-repaint-1000-vs-10: %.2f\n", small1000 / small10);
    std::wprintf(L"small-vs-full-repaint: %.4f\n", small1000 / full1000);
}

double moveSeconds(int count)
{
    KmGraphicsScene scene;
    KmGraphicsItem* root = makeGrid(&scene, count);
    CountingWindow window;
    KmGraphicsView view(&scene, nullptr, &window);
    view.syncGeometry();
    scene.runUpdatePass();
    double step = 1;
    const double seconds = medianSeconds(50, [&] {
        for (KmGraphicsItem* child : root->childItems())
            child->setPos(child->x() + step, child->y());
        scene.runUpdatePass();
        step = -step;
    });
    delete root;
    return seconds;
}

// One update pass after one move, with no other timer in the process: the timer service
// then destroys its window when the scene's timer stops and makes a new one when it starts.
double lonePassSeconds()
{
    KmGraphicsScene scene;
    KmGraphicsItem* item = new KmGraphicsItem(nullptr, &scene);
    item->setGeometry(KmRectF(0, 0, 10, 10));
    scene.runUpdatePass();
    double x = 0;
    const double seconds = medianSeconds(20, [&] {
        x = 1 - x;
        item->setX(x);
        scene.runUpdatePass();
    });
    delete item;
    return seconds;
}

void moves()
{
    const double lone = lonePassSeconds();
    // The program always has other timers (the animation clock, deferred deletion), so the
    // timer service keeps its window; one long timer stands in for them here.
    KmTimer other;
    other.start(1000000);
    const double thousand = moveSeconds(1000);
    const double hundred = moveSeconds(100);
    std::wprintf(L"update-pass-without-other-timers-ms: %.3f\n", lone * 1e3);
    std::wprintf(L"move-1000-ms: %.3f\n", thousand * 1e3);
    std::wprintf(L"move-100-ms: %.3f\n", hundred * 1e3);
    std::wprintf(L"move-1000-vs-100: %.2f\n", thousand / hundred);
}

double columnAddSeconds(int count)
{
    KmGraphicsScene scene;
    KmColumnPositioner* column = nullptr;
    std::vector<KmGraphicsItem*> children;
    const double seconds = medianSeconds(
        1,
        [&] {
            for (KmGraphicsItem* child : children)
                child->setParentItem(column);
        },
        [&] {
            delete column;
            column = new KmColumnPositioner(nullptr, &scene);
            children.clear();
            for (int i = 0; i < count; ++i) {
                KmGraphicsItem* child = new KmGraphicsItem;
                child->resize(100, 20);
                children.push_back(child);
            }
        });
    delete column;
    return seconds;
}

void columns()
{
    const double thousand = columnAddSeconds(1000);
    const double hundred = columnAddSeconds(100);
    std::wprintf(L"column-add-1000-ms: %.2f\n", thousand * 1e3);
    std::wprintf(L"column-add-100-ms: %.3f\n", hundred * 1e3);
    std::wprintf(L"column-add-1000-vs-100: %.1f\n", thousand / hundred);
}

double anchoredResizeSeconds(int count)
{
    KmGraphicsScene scene;
    KmGraphicsItem* parent = new KmGraphicsItem(nullptr, &scene);
    parent->setGeometry(KmRectF(0, 0, 400, 400));
    for (int i = 0; i < count; ++i) {
        KmGraphicsItem* child = new KmGraphicsItem(parent);
        child->setGeometry(KmRectF(0, i % 400, 10, 1));
        KmAnchors* anchors = child->anchors();
        anchors->setLeftMargin(5);
        anchors->setRightMargin(5);
        anchors->setLeft(KmAnchorLine(parent, KmAnchorLine::Left));
        anchors->setRight(KmAnchorLine(parent, KmAnchorLine::Right));
    }
    scene.runUpdatePass();
    double width = 400;
    const double seconds = medianSeconds(50, [&] {
        width = width == 400 ? 401 : 400;
        parent->setWidth(width);
        scene.runUpdatePass();
    });
    delete parent;
    return seconds;
}

void anchoredResizes()
{
    KmTimer other;
    other.start(1000000);
    const double thousand = anchoredResizeSeconds(1000);
    const double hundred = anchoredResizeSeconds(100);
    std::wprintf(L"resize-anchored-1000-ms: %.3f\n", thousand * 1e3);
    std::wprintf(L"resize-anchored-100-ms: %.3f\n", hundred * 1e3);
    std::wprintf(L"resize-anchored-1000-vs-100: %.2f\n", thousand / hundred);
}

} // namespace

int wmain()
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        std::fwprintf(stderr, L"scene_bench: GDI+ did not start\n");
        return 1;
    }
    hitTests();
    repaints();
    moves();
    columns();
    anchoredResizes();
    std::fflush(stdout);
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
