// Prints what one frame of the uninstaller's two windows costs, one `<name>: <value>` line
// per figure. The windows are the product's own: made by the UI adapter through their
// meta-classes and shown in real layered host windows, with the product's default font. A
// frame is what the product does for it: the change itself (the bar's new value, or one
// clock tick of a hover fade), the scene's update pass, which hands the dirty rectangle to
// the view and so invalidates the native window, and the WM_PAINT that follows (sent at
// once with UpdateWindow instead of waiting for the message loop), in which the host window
// clears and repaints the invalidated part of its back buffer and pushes the whole buffer
// with UpdateLayeredWindowIndirect (the repainted part as its dirty rectangle).
//
//   progress-step-vs-full   one step of the progress window's bar (+1 %, as its timer tick
//                           does; every position from empty to full) / a full repaint of
//                           the window (the whole window invalidated)
//   hover-frame-vs-full     one frame of the hover fade of the done state's OK button (the
//                           fade in and then out, every frame) / that window's full repaint
//   prompt-hover-frame-vs-full  the same for the prompt window's OK button
//   push-floor-vs-full      a frame that repaints one transparent pixel, so that little
//                           more than the push of the whole buffer is left / a full repaint
//   full-repaint-vs-floor   a full repaint of the progress window / the floor of any frame of
//                           that size: a plain layered window of 716 x 427 whose 32-bit buffer
//                           is filled with memset and pushed with UpdateLayeredWindow, nothing
//                           else (no scene, no GDI+, no WM_PAINT)
//   bar-step-vs-full, hover-frame-vs-full  the two goals' names for progress-step-vs-full and
//                           the done state's hover-frame-vs-full
//
// The two sides of each ratio alternate run after run; the ratio is the median of the
// per-run ratios, the times the medians per frame. The invalidated areas are printed too.
// The progress window's 300 ms timer is stopped, and the animation clock is driven by hand
// at its own 16 ms step (consistent timing), so that nothing changes between the frames
// measured.
//
//   tools/wine-run --root build/win32/wine build/win32/bin/window_paint_bench.exe [--no-static-layer]

#include "bench/BenchTiming.h"
#include "gui/app/KmApplication.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmTimer.h"
#include "gui/core/KmScopedHandle.h"
#include "gui/event/KmAnimationTimer.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmProgressBar.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/window/KmWindow.h"
#include "uninstall/QXMainWindow.h"
#include "uninstall/QXPromptWindow.h"
#include "uninstall/QXUninstallUI.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <vector>

namespace {

using benchtiming::median;
using benchtiming::now;

constexpr int kRuns = 9;
constexpr int kFullFrames = 10;
constexpr int kSteps = 25;
constexpr DWORD kFrameGapMs = 16;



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

// One window under measurement: its native handle and its scene.
struct Target {
    KmFrameWindow* window = nullptr;
    HWND hwnd = nullptr;
    KmGraphicsScene* scene = nullptr;
};

// Runs the product's frame after `change`: the update pass, then the paint it asked for.
// Returns the seconds taken and adds the invalidated area to `*area`.
double frame(const Target& target, const std::function<void()>& change, double* area)
{
    // The product paints at most once per 16 ms (the scene gathers changes that long, and the
    // animation clock ticks at that rate); back to back, each push would also wait for the
    // display to take the one before.
    Sleep(kFrameGapMs);
    const double start = now();
    change();
    target.scene->runUpdatePass();
    RECT update = {0, 0, 0, 0};
    // Read before the paint validates it; costs a fraction of the frame and is the same for
    // both sides of a ratio.
    if (GetUpdateRect(target.hwnd, &update, FALSE))
        *area += double(update.right - update.left) * double(update.bottom - update.top);
    UpdateWindow(target.hwnd);
    return now() - start;
}

// The whole window invalidated and repainted, as after a resize or a state change that
// covers it.
double fullRepaints(const Target& target, double* area)
{
    double total = 0;
    for (int i = 0; i < kFullFrames; ++i)
        total += frame(target, [&] { target.window->window()->invalidate(KmRect()); }, area);
    return total / kFullFrames;
}

// A frame that repaints one pixel of the shadow's transparent corner: nearly nothing is
// painted and the whole buffer is pushed, which every frame costs at least.
double floorFrames(const Target& target, double* area)
{
    double total = 0;
    for (int i = 0; i < kFullFrames; ++i)
        total += frame(target, [&] { target.window->window()->invalidate(KmRect(0, 0, 1, 1)); }, area);
    return total / kFullFrames;
}

// One fade in and one fade out of the button's hover image, every frame timed; returns the
// mean seconds per frame and counts the frames.
double hoverFade(const Target& target, KmPushButton* button, double* area, int* frames)
{
    KmAnimationTimer* clock = KmAnimationTimer::instance();
    KmGraphicsFrameItem* face = button ? button->background() : nullptr;
    if (!clock || !face)
        return 0;
    double total = 0;
    int count = 0;
    for (bool on : {true, false}) {
        face->setHovered(on);
        // The fade joins the clock on its first tick; it ends when no animation runs.
        bool first = true;
        while (first || clock->runningLeafAnimations() > 0) {
            first = false;
            total += frame(target, [&] { clock->driverTick(); }, area);
            ++count;
            if (count > 200)
                break;
        }
    }
    *frames += count;
    return count ? total / count : 0;
}

LRESULT CALLBACK floorWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The floor of a frame: a layered window of the same size whose whole 32-bit buffer is
// written with memset and pushed with UpdateLayeredWindow, as the host pushes its buffer.
class FloorWindow {
public:
    FloorWindow(int width, int height)
        : m_width(width)
        , m_height(height)
    {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &floorWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QX_BENCH_FLOOR_WINDOW";
        RegisterClassExW(&windowClass);
        m_window.reset(CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"floor", WS_POPUP,
                                       0, 0, width, height, nullptr, nullptr, windowClass.hInstance, nullptr));
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc.reset(CreateCompatibleDC(nullptr));
        m_section.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0));
        if (m_dc && m_section)
            m_old = SelectObject(m_dc.get(), m_section.get());
        if (isReady()) {
            push(0x40);
            ShowWindow(m_window.get(), SW_SHOWNOACTIVATE);
        }
    }
    ~FloorWindow()
    {
        if (m_dc && m_old)
            SelectObject(m_dc.get(), m_old);
    }
    FloorWindow(const FloorWindow&) = delete;
    FloorWindow& operator=(const FloorWindow&) = delete;

    bool isReady() const { return m_window && m_dc && m_section && m_bits; }

    // One frame: the buffer written through, then pushed whole.
    void push(int value)
    {
        std::memset(m_bits, value, size_t(m_width) * size_t(m_height) * 4);
        POINT topLeft = {0, 0};
        SIZE size = {m_width, m_height};
        POINT origin = {0, 0};
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UpdateLayeredWindow(m_window.get(), nullptr, &topLeft, &size, m_dc.get(), &origin, 0, &blend, ULW_ALPHA);
    }

private:
    int m_width;
    int m_height;
    KmScopedWindow m_window;
    KmScopedMemoryDc m_dc;
    KmScopedBitmap m_section;
    void* m_bits = nullptr;
    HGDIOBJ m_old = nullptr;
};

// Floor frames spaced as the product's frames are; returns the mean seconds per frame.
double floorPushes(FloorWindow& floor)
{
    double total = 0;
    for (int i = 0; i < kFullFrames; ++i) {
        Sleep(kFrameGapMs);
        const double start = now();
        floor.push(i & 1 ? 0x20 : 0x30);
        total += now() - start;
    }
    return total / kFullFrames;
}

struct Figures {
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> ratios;
    void add(double first, double second)
    {
        a.push_back(first);
        b.push_back(second);
        ratios.push_back(second > 0 ? first / second : 0);
    }
};

Target targetOf(KmFrameWindow* window)
{
    Target target;
    target.window = window;
    target.hwnd = window ? window->nativeHandle() : nullptr;
    target.scene = window ? window->scene() : nullptr;
    return target;
}

int run(bool staticLayer)
{
    KmApplication application;
    // As the entry sets it up: the windows are designed for this family.
    const KmFont font(KmString("Microsoft YaHei"));
    if (KmFont::canCreate(font)) {
        KmFont::setDefaultFamily(KmString("Microsoft YaHei"));
        KmFont::setDefaultSize(14);
    }
    KmAnimationTimer::instance()->setConsistentTiming(true);

    QXUninstallUI ui;
    ui.showProgress();
    QXMainWindow* progress = ui.progress();
    if (!progress || !progress->nativeHandle() || !progress->progressBar()) {
        std::fwprintf(stderr, L"window_paint_bench: the progress window did not come up\n");
        return 1;
    }
    progress->timer()->stop();
    progress->view()->setCachesStaticLayer(staticLayer);
    pump(300);
    const Target removing = targetOf(progress);

    RECT progressRect = {};
    GetWindowRect(removing.hwnd, &progressRect);
    FloorWindow floorWindow(progressRect.right - progressRect.left, progressRect.bottom - progressRect.top);
    if (!floorWindow.isReady()) {
        std::fwprintf(stderr, L"window_paint_bench: the floor window did not come up\n");
        return 1;
    }
    pump(100);

    // Progress steps against full repaints, while the removal "runs".
    Figures steps;
    Figures floors;
    Figures pushFloor;
    double floorArea = 0;
    double stepArea = 0;
    double stepFullArea = 0;
    int stepCount = 0;
    int stepFullCount = 0;
    KmProgressBar* bar = progress->progressBar();
    for (int run = 0; run < kRuns; ++run) {
        double total = 0;
        for (int i = 0; i < kSteps; ++i) {
            if (bar->value() + 0.01 > bar->maximum()) {
                // Back to empty, untimed: the next steps fill the bar again.
                progress->setProgressValue(0);
                removing.scene->runUpdatePass();
                UpdateWindow(removing.hwnd);
            }
            total += frame(removing, [&] { progress->setProgressValue(bar->value() + 0.01); }, &stepArea);
            ++stepCount;
        }
        const double full = fullRepaints(removing, &stepFullArea);
        stepFullCount += kFullFrames;
        steps.add(total / kSteps, full);
        floors.add(floorFrames(removing, &floorArea), full);
        pushFloor.add(full, floorPushes(floorWindow));
    }

    // The done state, reached the product's way: the adapter posts the end of the removal.
    ui.postFinished();
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (!progress->isDone() && GetTickCount64() < deadline)
        pump(20);
    if (!progress->isDone() || !progress->sureButton()) {
        std::fwprintf(stderr, L"window_paint_bench: the progress window did not reach its done state\n");
        return 1;
    }
    pump(300);
    Figures hover;
    double hoverArea = 0;
    double hoverFullArea = 0;
    int hoverFrames = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double fade = hoverFade(removing, progress->sureButton(), &hoverArea, &hoverFrames);
        pump(20);
        hover.add(fade, fullRepaints(removing, &hoverFullArea));
    }

    // The prompt window's OK button.
    ui.showPrompt();
    QXPromptWindow* prompt = ui.prompt();
    if (!prompt || !prompt->nativeHandle() || !prompt->okButton()) {
        std::fwprintf(stderr, L"window_paint_bench: the prompt window did not come up\n");
        return 1;
    }
    pump(300);
    prompt->view()->setCachesStaticLayer(staticLayer);
    const Target asking = targetOf(prompt);
    Figures promptHover;
    double promptArea = 0;
    double promptFullArea = 0;
    int promptFrames = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double fade = hoverFade(asking, prompt->okButton(), &promptArea, &promptFrames);
        pump(20);
        promptHover.add(fade, fullRepaints(asking, &promptFullArea));
    }

    std::wprintf(L"progress-step-ms: %.3f\n", median(steps.a) * 1e3);
    std::wprintf(L"progress-full-repaint-ms: %.3f\n", median(steps.b) * 1e3);
    std::wprintf(L"progress-step-area-px: %.0f\n", stepArea / std::max(1, stepCount));
    std::wprintf(L"progress-full-area-px: %.0f\n", stepFullArea / std::max(1, stepFullCount));
    std::wprintf(L"push-floor-frame-ms: %.3f\n", median(floors.a) * 1e3);
    std::wprintf(L"push-floor-area-px: %.0f\n", floorArea / std::max(1, kRuns * kFullFrames));
    std::wprintf(L"hover-frame-ms: %.3f\n", median(hover.a) * 1e3);
    std::wprintf(L"done-full-repaint-ms: %.3f\n", median(hover.b) * 1e3);
    std::wprintf(L"hover-frame-area-px: %.0f\n", hoverArea / std::max(1, hoverFrames));
    std::wprintf(L"hover-frames-per-fade-cycle: %d\n", hoverFrames / kRuns);
    std::wprintf(L"prompt-hover-frame-ms: %.3f\n", median(promptHover.a) * 1e3);
    std::wprintf(L"prompt-full-repaint-ms: %.3f\n", median(promptHover.b) * 1e3);
    std::wprintf(L"prompt-hover-frame-area-px: %.0f\n", promptArea / std::max(1, promptFrames));
    std::wprintf(L"floor-memset-push-ms: %.3f\n", median(pushFloor.b) * 1e3);
    std::wprintf(L"push-floor-vs-full: %.3f\n", median(floors.ratios));
    std::wprintf(L"full-repaint-vs-floor: %.3f\n", median(pushFloor.ratios));
    std::wprintf(L"bar-step-vs-full: %.3f\n", median(steps.ratios));
    std::wprintf(L"progress-step-vs-full: %.3f\n", median(steps.ratios));
    std::wprintf(L"hover-frame-vs-full: %.3f\n", median(hover.ratios));
    std::wprintf(L"prompt-hover-frame-vs-full: %.3f\n", median(promptHover.ratios));
    std::fflush(stdout);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // --no-static-layer: every frame paints everything, as without the windows' cached layer.
    bool staticLayer = true;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--no-static-layer") == 0)
            staticLayer = false;
    }
    const int result = run(staticLayer);
    return result;
}
