// Prints what frames of a scroll area cost, one `<name>: <value>` line per figure. The window
// is a real layered host window of 716 x 427 (the size of the product's progress window):
// a backdrop, a caption text and two push buttons, and a 260 x 300 scroll area at (24, 64)
// whose clipping content, an opaque white rectangle as a list's background, holds the rows,
// each a 20-pixel coloured strip with its number as text. A frame is what the product does for it: the change (the input event dispatched
// through the view, as the host window's adapter hands it over), the scene's update pass,
// which invalidates the native window, and the WM_PAINT that follows (sent at once with
// UpdateWindow), in which the host repaints the invalidated part and pushes its buffer.
//
//   wheel-step-ms               one wheel notch (delta 120) on the area with 10,000 rows
//   full-repaint-ms             the whole window invalidated and repainted, 10,000 rows
//   wheel-step-vs-full          the two above: the goal is at most 0.25
//   wheel-step-ms-100           one wheel notch with 100 rows
//   wheel-step-10000-vs-100     a notch with 10,000 rows against one with 100
//   drag-frame-ms-10000         one frame of dragging the thumb by a pixel, 10,000 rows
//   drag-frame-ms-100           the same with 100 rows
//   drag-frame-10000-vs-100     the two above: the goal is at most 1.5
//   *-area                      the pixels each kind of frame invalidated, per frame
//
// The two sides of each ratio alternate run after run; the ratio is the median of the per-run
// ratios, the times the medians per frame.
//
//   tools/wine-run --root build/win32/wine build/win32/bin/scroll_bench.exe

#include "bench/BenchTiming.h"
#include "gui/app/KmApplication.h"
#include "gui/app/KmColor.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmFrameWindow.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsRectItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/widgets/KmScrollArea.h"
#include "gui/widgets/KmScrollBar.h"
#include "gui/window/KmWindow.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using benchtiming::median;
using benchtiming::now;

constexpr int kRuns = 9;
constexpr int kFrames = 20;
constexpr DWORD kFrameGapMs = 16;
constexpr int kRowHeight = 20;

void pump(unsigned ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    MSG message;
    do {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(2);
    } while (GetTickCount64() < end);
}

// The window under measurement.
class ListWindow : public KmFrameWindow {
public:
    explicit ListWindow(int rows)
        : KmFrameWindow(nullptr, true)
    {
        setObjectName(KmString(L"scrollBench"));
        setGeometry(0, 0, 716, 427);
        KmGraphicsRectItem* backdrop = new KmGraphicsRectItem(this);
        backdrop->anchors()->setFill(this);
        KmGraphicsSimpleTextItem* caption = new KmGraphicsSimpleTextItem(this);
        caption->setText(KmString(L"Scroll bench"));
        caption->setPixelSize(16);
        caption->setPos(24, 24);
        for (int i = 0; i < 2; ++i) {
            KmPushButton* button = new KmPushButton(this);
            button->centerText();
            button->setText(KmString(i ? L"Cancel" : L"OK"));
            button->setPos(420 + 120 * i, 370);
        }
        area = new KmScrollArea(this);
        area->setGeometry(KmRectF(24, 64, 260, 300));
        // An opaque list background, as lists have: the area scrolls it by moving its pixels.
        KmGraphicsRectItem* content = new KmGraphicsRectItem(area);
        content->setFlag(ClipsChildren, true);
        for (int i = 0; i < rows; ++i) {
            KmGraphicsRectItem* row = new KmGraphicsRectItem(content);
            row->setGeometry(KmRectF(0, i * kRowHeight, 240, kRowHeight));
            KmGraphicsSimpleTextItem* text = new KmGraphicsSimpleTextItem(row);
            text->setText(KmString(std::to_wstring(i).c_str()));
            text->setPixelSize(12);
            text->setColor(i & 1 ? KmColor(40, 40, 40, 255) : KmColor(0, 90, 160, 255));
            text->setPos(6, 3);
        }
        content->resize(240, double(rows) * kRowHeight);
        area->setContent(content);
    }

    KmScrollArea* area = nullptr;
};

struct Target {
    ListWindow* window = nullptr;
    HWND hwnd = nullptr;
    KmGraphicsScene* scene = nullptr;
};

// The change, the update pass and the paint it asked for; the seconds taken, and the
// invalidated area added to `*area`.
template <typename Change>
double frame(const Target& target, Change change, double* area)
{
    Sleep(kFrameGapMs);
    const double start = now();
    change();
    target.scene->runUpdatePass();
    RECT update = {0, 0, 0, 0};
    if (GetUpdateRect(target.hwnd, &update, FALSE))
        *area += double(update.right - update.left) * double(update.bottom - update.top);
    UpdateWindow(target.hwnd);
    return now() - start;
}

// A mouse event at `scene` (scene coordinates) through the view, as the adapter sends it.
template <typename Event>
void sendMouse(KmGraphicsView* view, const KmPointF& scene, const KmPoint& delta = KmPoint())
{
    const KmPointF inViewport = view->mapSceneToViewport(scene);
    const KmPoint point(int(std::floor(inViewport.x() + 0.5)), int(std::floor(inViewport.y() + 0.5)));
    Event event;
    event.setClientPos(point);
    event.setViewportPos(point);
    event.setButton(KmMouseEvent::LeftButton);
    if constexpr (std::is_same<Event, KmMouseMoveEvent>::value) {
        event.setButton(KmMouseEvent::NoButton);
        event.setMoveDelta(delta);
    }
    view->sendEvent(&event);
}

double wheelSteps(const Target& target, int* direction, double* area)
{
    KmScrollBar* bar = target.window->area->verticalBar();
    double total = 0;
    for (int i = 0; i < kFrames; ++i) {
        if (bar->value() >= 1)
            *direction = 1;
        else if (bar->value() <= 0)
            *direction = -1;
        total += frame(
            target,
            [&] {
                KmMouseWheelEvent wheel;
                wheel.setDelta(120 * *direction);
                target.window->view()->sendEvent(&wheel);
            },
            area);
    }
    return total / kFrames;
}

double fullRepaints(const Target& target, double* area)
{
    double total = 0;
    for (int i = 0; i < kFrames; ++i)
        total += frame(
            target, [&] { target.window->window()->invalidate(KmRect()); }, area);
    return total / kFrames;
}

// Frames of a drag of the thumb, one pixel each, down and back up within the track. The
// press stays down from one call to the next.
double dragFrames(const Target& target, KmPointF* pointer, int* direction, double* area)
{
    KmScrollBar* bar = target.window->area->verticalBar();
    KmGraphicsView* view = target.window->view();
    double total = 0;
    for (int i = 0; i < kFrames; ++i) {
        if (bar->value() >= 1)
            *direction = -1;
        else if (bar->value() <= 0)
            *direction = 1;
        total += frame(
            target,
            [&] {
                *pointer = KmPointF(pointer->x(), pointer->y() + *direction);
                sendMouse<KmMouseMoveEvent>(view, *pointer, KmPoint(0, *direction));
            },
            area);
    }
    return total / kFrames;
}

Target targetOf(ListWindow* window)
{
    Target target;
    target.window = window;
    target.hwnd = window->nativeHandle();
    target.scene = window->scene();
    return target;
}

bool showWindow(ListWindow* window)
{
    window->show(SW_SHOWNOACTIVATE);
    pump(300);
    return window->nativeHandle() && IsWindowVisible(window->nativeHandle()) && window->area->verticalBar()
        && window->area->verticalBar()->isVisible();
}

// Presses the thumb of `window` at its centre; returns where the pointer is (scene).
KmPointF pressThumb(ListWindow* window)
{
    KmPushButton* thumb = window->area->verticalBar()->thumb();
    const KmPointF centre = thumb->mapToScene(KmPointF(thumb->width() / 2, thumb->height() / 2));
    sendMouse<KmMouseMoveEvent>(window->view(), centre);
    sendMouse<KmMouseDownEvent>(window->view(), centre);
    return centre;
}

} // namespace

int wmain()
{
    KmApplication application;
    ListWindow* large = new ListWindow(10000);
    ListWindow* small = new ListWindow(100);
    if (!showWindow(large) || !showWindow(small)) {
        std::fwprintf(stderr, L"scroll_bench: the windows did not come up with their bars\n");
        return 1;
    }
    const Target big = targetOf(large);
    const Target little = targetOf(small);

    // The wheel goes to the focus item: the area hands its focus to its bar.
    large->scene()->setFocusItem(large->area, 0);
    small->scene()->setFocusItem(small->area, 0);
    std::vector<double> wheel, full, wheelRatios, wheelLittle, wheelCountRatios;
    double wheelArea = 0, fullArea = 0, wheelLittleArea = 0;
    int wheelDirection = -1, wheelLittleDirection = -1;
    for (int run = 0; run < kRuns; ++run) {
        const double step = wheelSteps(big, &wheelDirection, &wheelArea);
        const double whole = fullRepaints(big, &fullArea);
        const double stepLittle = wheelSteps(little, &wheelLittleDirection, &wheelLittleArea);
        wheel.push_back(step);
        full.push_back(whole);
        wheelRatios.push_back(whole > 0 ? step / whole : 0);
        wheelLittle.push_back(stepLittle);
        wheelCountRatios.push_back(stepLittle > 0 ? step / stepLittle : 0);
    }

    KmPointF bigPointer = pressThumb(large);
    KmPointF littlePointer = pressThumb(small);
    std::vector<double> dragBig, dragLittle, dragRatios;
    double dragBigArea = 0, dragLittleArea = 0;
    int bigDirection = 1, littleDirection = 1;
    for (int run = 0; run < kRuns; ++run) {
        const double a = dragFrames(big, &bigPointer, &bigDirection, &dragBigArea);
        const double b = dragFrames(little, &littlePointer, &littleDirection, &dragLittleArea);
        dragBig.push_back(a);
        dragLittle.push_back(b);
        dragRatios.push_back(b > 0 ? a / b : 0);
    }
    sendMouse<KmMouseUpEvent>(large->view(), bigPointer);
    sendMouse<KmMouseUpEvent>(small->view(), littlePointer);

    const double frames = double(kRuns) * kFrames;
    std::wprintf(L"wheel-step-ms: %.3f\n", median(wheel) * 1e3);
    std::wprintf(L"full-repaint-ms: %.3f\n", median(full) * 1e3);
    std::wprintf(L"wheel-step-vs-full: %.3f\n", median(wheelRatios));
    std::wprintf(L"wheel-step-area: %.0f\n", wheelArea / frames);
    std::wprintf(L"wheel-step-ms-100: %.3f\n", median(wheelLittle) * 1e3);
    std::wprintf(L"wheel-step-10000-vs-100: %.3f\n", median(wheelCountRatios));
    std::wprintf(L"full-repaint-area: %.0f\n", fullArea / frames);
    std::wprintf(L"drag-frame-ms-10000: %.3f\n", median(dragBig) * 1e3);
    std::wprintf(L"drag-frame-ms-100: %.3f\n", median(dragLittle) * 1e3);
    std::wprintf(L"drag-frame-10000-vs-100: %.3f\n", median(dragRatios));
    std::wprintf(L"drag-frame-area-10000: %.0f\n", dragBigArea / frames);
    std::wprintf(L"drag-frame-area-100: %.0f\n", dragLittleArea / frames);
    std::fflush(stdout);
    delete large;
    delete small;
    pump(100);
    return 0;
}
