// Prints what the scene graph costs as it grows, one `<name>: <value>` line per figure.
// Each ratio is measured side by side: the two cases are built once and then timed in
// alternation, run after run, and the figure is the median of the per-run ratios (the times
// printed are the medians of each case), so a machine whose load changes during the run
// moves both sides alike.
//
//   hit-test-1000-vs-bare        uncached itemsAt over 1,000 items / a bare loop of the same
//                                1,000 rectangle tests (KmRectF::contains over an array);
//                                also against the comparisons written out inline
//   hit-test-cached-speedup      uncached itemsAt / itemsAt answered from the cache
//   small-repaint-1000-vs-10     a 20 x 20 repaint, 1,000-item scene / 10-item scene
//   small-vs-full-repaint        that 20 x 20 repaint / a repaint of the whole window
//   move-1000-vs-100             moving every child once plus one update pass, 1,000 / 100
//   column-add-1000-vs-100       adding the children to a column one by one, 1,000 / 100
//   resize-anchored-1000-vs-100  resizing a parent whose children are anchored to it,
//                                1,000 / 100
//
// Moves and resizes run while another timer lives, as in the program: with none, stopping
// the scene's update timer makes the timer service destroy its window and starting it makes
// a new one, which under Wine costs milliseconds per pass (printed on its own).

#include "bench/BenchTiming.h"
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
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using benchtiming::median;
using benchtiming::now;

constexpr int kRuns = 9;
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;



// One case of a comparison: `prepare` runs untimed before each run, `work` is timed.
struct Case {
    Case(int count, std::function<void()> timed, std::function<void()> untimed = nullptr)
        : iterations(count)
        , work(std::move(timed))
        , prepare(std::move(untimed))
    {
    }
    int iterations;
    std::function<void()> work;
    std::function<void()> prepare;
};

double timeOnce(const Case& c)
{
    if (c.prepare)
        c.prepare();
    const double start = now();
    for (int i = 0; i < c.iterations; ++i)
        c.work();
    return (now() - start) / c.iterations;
}

struct Pair {
    double a;     // median seconds per iteration of the first case
    double b;     // of the second
    double ratio; // median of the per-run ratios a / b
};

Pair measurePair(const Case& first, const Case& second)
{
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        a.push_back(timeOnce(first));
        b.push_back(timeOnce(second));
        ratios.push_back(a.back() / b.back());
    }
    return {median(a), median(b), median(ratios)};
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

// A scene of `count` 20 x 20 children of one root, in rows of 40 (the grid fits 800 x 500),
// shown 1:1 by a view in an 800 x 600 window whose first frame has been painted.
struct Grid {
    explicit Grid(int count)
    {
        root = new KmGraphicsItem(nullptr, &scene);
        root->setGeometry(KmRectF(0, 0, kWindowWidth, kWindowHeight));
        root->setFlag(KmGraphicsItem::HasNoContents);
        for (int i = 0; i < count; ++i) {
            FilledItem* item = new FilledItem(root);
            item->setGeometry(KmRectF((i % 40) * 20, (i / 40) * 20, 20, 20));
        }
        view.reset(new KmGraphicsView(&scene, nullptr, &window));
        view->syncGeometry();
        scene.runUpdatePass();
        buffer.resize(kWindowWidth, kWindowHeight);
        paint(KmRectF());
    }
    ~Grid()
    {
        view.reset();
        delete root;
    }
    // One frame as the host paints it: `rect` in window pixels, null for everything.
    void paint(const KmRectF& rect)
    {
        buffer.begin();
        {
            KmPainter painter(&buffer);
            view->drawViewPort(&painter, rect);
        }
        buffer.end();
        GdiFlush();
    }

    KmGraphicsScene scene;
    KmGraphicsItem* root = nullptr;
    CountingWindow window;
    std::unique_ptr<KmGraphicsView> view;
    KmDibSurface buffer;
};

void hitTests()
{
    Grid grid(1000);
    KmGraphicsScene& scene = grid.scene;
    std::vector<KmRectF> rects;
    for (KmGraphicsItem* child : grid.root->childItems())
        rects.push_back(child->sceneBoundingRect());
    std::mt19937 random(1);
    std::vector<KmPointF> points;
    for (int i = 0; i < 256; ++i)
        points.emplace_back(double(random() % 800) + 0.5, double(random() % 500) + 0.5);
    std::size_t next = 0;
    std::vector<const KmRectF*> hits;

    const Case uncached{2000, [&] {
                            scene.invalidateItemsAtCache();
                            g_sink = g_sink + int(scene.itemsAt(points[next++ % points.size()]).size());
                        }};
    // The bare loop: the same 1,000 scene rectangles in one array, each asked contains().
    const Case bare{2000, [&] {
                        const KmPointF& point = points[next++ % points.size()];
                        hits.clear();
                        for (const KmRectF& rect : rects) {
                            if (rect.contains(point))
                                hits.push_back(&rect);
                        }
                        g_sink = g_sink + int(hits.size());
                    }};
    // A harder floor: the comparisons written out, no call at all.
    const Case compare{2000, [&] {
                           const KmPointF& point = points[next++ % points.size()];
                           hits.clear();
                           for (const KmRectF& rect : rects) {
                               if (point.x() >= rect.left() && point.x() <= rect.right()
                                   && point.y() >= rect.top() && point.y() <= rect.bottom())
                                   hits.push_back(&rect);
                           }
                           g_sink = g_sink + int(hits.size());
                       }};
    const KmPointF resting = points[0];
    const Case cached{20000, [&] { g_sink = g_sink + int(scene.itemsAt(resting).size()); },
                      [&] { scene.itemsAt(resting); }};

    const Pair vsBare = measurePair(uncached, bare);
    const Pair vsCompare = measurePair(uncached, compare);
    const Pair vsCached = measurePair(uncached, cached);
    std::wprintf(L"hit-test-uncached-1000-us: %.2f\n", vsBare.a * 1e6);
    std::wprintf(L"hit-test-bare-1000-us: %.2f\n", vsBare.b * 1e6);
    std::wprintf(L"hit-test-inline-compare-1000-us: %.2f\n", vsCompare.b * 1e6);
    std::wprintf(L"hit-test-cached-us: %.3f\n", vsCached.b * 1e6);
    std::wprintf(L"hit-test-1000-vs-bare: %.2f\n", vsBare.ratio);
    std::wprintf(L"hit-test-1000-vs-inline-compare: %.2f\n", vsCompare.ratio);
    std::wprintf(L"hit-test-cached-speedup: %.0f\n", vsCached.ratio);
}

void repaints()
{
    Grid thousand(1000);
    Grid ten(10);
    // Over the first two items of the first row, which both scenes have.
    const KmRectF small(5, 0, 20, 20);
    const Pair sizes = measurePair({400, [&] { thousand.paint(small); }}, {400, [&] { ten.paint(small); }});
    const Pair parts = measurePair({400, [&] { thousand.paint(small); }}, {5, [&] { thousand.paint(KmRectF()); }});
    std::wprintf(L"small-repaint-1000-us: %.1f\n", sizes.a * 1e6);
    std::wprintf(L"small-repaint-10-us: %.1f\n", sizes.b * 1e6);
    std::wprintf(L"full-repaint-1000-ms: %.2f\n", parts.b * 1e3);
    std::wprintf(L"small-repaint-1000-vs-10: %.2f\n", sizes.ratio);
    std::wprintf(L"small-vs-full-repaint: %.4f\n", parts.ratio);
}

// Every child moves by one pixel (back and forth), then the update pass hands the dirty
// area to the view.
Case moveCase(Grid& grid, double& step)
{
    return {50, [&grid, &step] {
                for (KmGraphicsItem* child : grid.root->childItems())
                    child->setPos(child->x() + step, child->y());
                grid.scene.runUpdatePass();
                step = -step;
            }};
}

void moves()
{
    // One pass after one move, with no other timer in the process.
    std::unique_ptr<Grid> lone(new Grid(1));
    double x = 0;
    KmGraphicsItem* only = lone->root->childItems().front();
    std::vector<double> loneRuns;
    for (int run = 0; run < kRuns; ++run) {
        loneRuns.push_back(timeOnce({20, [&] {
                                         x = 1 - x;
                                         only->setX(x);
                                         lone->scene.runUpdatePass();
                                     }}));
    }
    lone.reset();

    KmTimer other;
    other.start(1000000);
    Grid thousand(1000);
    Grid hundred(100);
    double stepA = 1;
    double stepB = 1;
    const Pair pair = measurePair(moveCase(thousand, stepA), moveCase(hundred, stepB));
    std::wprintf(L"update-pass-without-other-timers-ms: %.3f\n", median(loneRuns) * 1e3);
    std::wprintf(L"move-1000-ms: %.3f\n", pair.a * 1e3);
    std::wprintf(L"move-100-ms: %.3f\n", pair.b * 1e3);
    std::wprintf(L"move-1000-vs-100: %.2f\n", pair.ratio);
}

// A new column, then `count` children (made and sized beforehand) given to it one by one.
struct ColumnAdd {
    ColumnAdd(KmGraphicsScene* scene, int count) : m_scene(scene), m_count(count) {}
    ~ColumnAdd() { delete m_column; }
    Case asCase()
    {
        return {1,
                [this] {
                    for (KmGraphicsItem* child : m_children)
                        child->setParentItem(m_column);
                },
                [this] {
                    delete m_column;
                    m_column = new KmColumnPositioner(nullptr, m_scene);
                    m_children.clear();
                    for (int i = 0; i < m_count; ++i) {
                        KmGraphicsItem* child = new KmGraphicsItem;
                        child->resize(100, 20);
                        m_children.push_back(child);
                    }
                }};
    }
    KmGraphicsScene* m_scene;
    int m_count;
    KmColumnPositioner* m_column = nullptr;
    std::vector<KmGraphicsItem*> m_children;
};

void columns()
{
    KmGraphicsScene scene;
    ColumnAdd thousand(&scene, 1000);
    ColumnAdd hundred(&scene, 100);
    const Pair pair = measurePair(thousand.asCase(), hundred.asCase());
    std::wprintf(L"column-add-1000-ms: %.2f\n", pair.a * 1e3);
    std::wprintf(L"column-add-100-ms: %.3f\n", pair.b * 1e3);
    std::wprintf(L"column-add-1000-vs-100: %.1f\n", pair.ratio);
}

// A parent whose `count` children keep 5 pixels from its left and right edges.
struct Anchored {
    explicit Anchored(int count)
    {
        parent = new KmGraphicsItem(nullptr, &scene);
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
    }
    ~Anchored() { delete parent; }
    Case asCase()
    {
        return {50, [this] {
                    width = width == 400 ? 401 : 400;
                    parent->setWidth(width);
                    scene.runUpdatePass();
                }};
    }
    KmGraphicsScene scene;
    KmGraphicsItem* parent = nullptr;
    double width = 400;
};

void anchoredResizes()
{
    KmTimer other;
    other.start(1000000);
    Anchored thousand(1000);
    Anchored hundred(100);
    const Pair pair = measurePair(thousand.asCase(), hundred.asCase());
    std::wprintf(L"resize-anchored-1000-ms: %.3f\n", pair.a * 1e3);
    std::wprintf(L"resize-anchored-100-ms: %.3f\n", pair.b * 1e3);
    std::wprintf(L"resize-anchored-1000-vs-100: %.2f\n", pair.ratio);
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
