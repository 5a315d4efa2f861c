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
//   bar-step-vs-full-without-push, hover-frame-vs-full-without-push, prompt-hover-frame-vs-
//                           full-without-push  the same ratios with the time each frame spent
//                           inside the push (UpdateLayeredWindowIndirect and UpdateLayeredWindow,
//                           timed around the calls the host window makes) taken off both sides:
//                           what the product's own painting costs, apart from what the
//                           system's push costs; the push times per frame are printed too
//
// The two sides of each ratio alternate run after run; the ratio is the median of the
// per-run ratios, the times the medians per frame. The invalidated areas are printed too.
// The progress window's 300 ms timer is stopped, and the animation clock is driven by hand
// at its own 16 ms step (consistent timing), so that nothing changes between the frames
// measured.
//
// Every figure is measured twice: at 96 dpi in this process, then at 144 dpi in a second run
// of this program, printed with "-144dpi" after its name. Wine reads the system DPI from the
// current user's LogPixels once, when a process starts, so the bench sets that value for the
// second run and puts it back when the run ends. That changes the prefix's registry: run the
// bench in a Wine session of its own, never in one that tests use.
//
//   tools/wine-run --root build/win32/wine-paintbench build/win32/bin/window_paint_bench.exe [--no-static-layer]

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
#include <string>
#include <vector>

namespace {

using benchtiming::median;
using benchtiming::now;

constexpr int kRuns = 9;
constexpr int kFullFrames = 10;
constexpr int kSteps = 25;
constexpr DWORD kFrameGapMs = 16;

// Times the pushes the host windows make. The library reaches user32's two push calls through
// this program's import table; the bench points those two entries at wrappers that time the
// real calls, so that a frame's push can be told from the rest of the frame. Nothing else
// changes: the wrappers pass every argument and the result through.
namespace pushclock {

using IndirectPush = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
using WholePush = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

IndirectPush g_indirect = nullptr;
WholePush g_whole = nullptr;
double g_seconds = 0;

BOOL WINAPI timedIndirect(HWND window, const UPDATELAYEREDWINDOWINFO* info)
{
    const double start = now();
    const BOOL result = g_indirect(window, info);
    g_seconds += now() - start;
    return result;
}

BOOL WINAPI timedWhole(HWND window, HDC target, POINT* topLeft, SIZE* size, HDC source, POINT* origin, COLORREF key,
                       BLENDFUNCTION* blend, DWORD flags)
{
    const double start = now();
    const BOOL result = g_whole(window, target, topLeft, size, source, origin, key, blend, flags);
    g_seconds += now() - start;
    return result;
}

// Points the import-table entry that holds `original` at `replacement`; false when this
// program imports no such entry.
bool redirect(void* original, void* replacement)
{
    auto* base = reinterpret_cast<std::uint8_t*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;
    bool found = false;
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        for (auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk); entry->u1.Function != 0;
             ++entry) {
            if (reinterpret_cast<void*>(entry->u1.Function) != original)
                continue;
            DWORD oldProtection = 0;
            if (!VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, PAGE_READWRITE, &oldProtection))
                return false;
            entry->u1.Function = reinterpret_cast<decltype(entry->u1.Function)>(replacement);
            VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, oldProtection, &oldProtection);
            found = true;
        }
    }
    return found;
}

bool install()
{
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32)
        return false;
    g_indirect = reinterpret_cast<IndirectPush>(GetProcAddress(user32, "UpdateLayeredWindowIndirect"));
    g_whole = reinterpret_cast<WholePush>(GetProcAddress(user32, "UpdateLayeredWindow"));
    return g_indirect && g_whole && redirect(reinterpret_cast<void*>(g_indirect), reinterpret_cast<void*>(&timedIndirect))
        && redirect(reinterpret_cast<void*>(g_whole), reinterpret_cast<void*>(&timedWhole));
}

} // namespace pushclock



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
// The seconds the frames so far spent pushing (see pushclock).
double g_framePushSeconds = 0;

double frame(const Target& target, const std::function<void()>& change, double* area)
{
    // The product paints at most once per 16 ms (the scene gathers changes that long, and the
    // animation clock ticks at that rate); back to back, each push would also wait for the
    // display to take the one before.
    Sleep(kFrameGapMs);
    const double pushedBefore = pushclock::g_seconds;
    const double start = now();
    change();
    target.scene->runUpdatePass();
    RECT update = {0, 0, 0, 0};
    // Read before the paint validates it; costs a fraction of the frame and is the same for
    // both sides of a ratio.
    if (GetUpdateRect(target.hwnd, &update, FALSE))
        *area += double(update.right - update.left) * double(update.bottom - update.top);
    UpdateWindow(target.hwnd);
    const double taken = now() - start;
    g_framePushSeconds += pushclock::g_seconds - pushedBefore;
    return taken;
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
    // The push's share of each side (seconds per frame), and the ratio without it.
    std::vector<double> pushA;
    std::vector<double> pushB;
    std::vector<double> ratiosWithoutPush;
    void add(double first, double second)
    {
        a.push_back(first);
        b.push_back(second);
        ratios.push_back(second > 0 ? first / second : 0);
    }
    void addPushes(double firstPush, double secondPush)
    {
        const double first = a.back() - firstPush;
        const double second = b.back() - secondPush;
        pushA.push_back(firstPush);
        pushB.push_back(secondPush);
        ratiosWithoutPush.push_back(second > 0 ? first / second : 0);
    }
};

// Runs `measure` and returns the push seconds per frame it spent over `frames` frames.
template <typename Measure>
double pushPerFrame(int frames, Measure measure)
{
    const double before = g_framePushSeconds;
    measure();
    return frames > 0 ? (g_framePushSeconds - before) / frames : 0;
}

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
    if (!pushclock::install()) {
        std::fwprintf(stderr, L"window_paint_bench: could not time the pushes (no import of the two push calls)\n");
        return 1;
    }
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
        double stepPushes = 0;
        for (int i = 0; i < kSteps; ++i) {
            if (bar->value() + 0.01 > bar->maximum()) {
                // Back to empty, untimed: the next steps fill the bar again.
                progress->setProgressValue(0);
                removing.scene->runUpdatePass();
                UpdateWindow(removing.hwnd);
            }
            stepPushes += pushPerFrame(1, [&] {
                total += frame(removing, [&] { progress->setProgressValue(bar->value() + 0.01); }, &stepArea);
            });
            ++stepCount;
        }
        double full = 0;
        const double fullPush = pushPerFrame(kFullFrames, [&] { full = fullRepaints(removing, &stepFullArea); });
        stepFullCount += kFullFrames;
        steps.add(total / kSteps, full);
        steps.addPushes(stepPushes / kSteps, fullPush);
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
        const int framesBefore = hoverFrames;
        const double pushedBefore = g_framePushSeconds;
        const double fade = hoverFade(removing, progress->sureButton(), &hoverArea, &hoverFrames);
        const double fadePush = (g_framePushSeconds - pushedBefore) / std::max(1, hoverFrames - framesBefore);
        pump(20);
        double full = 0;
        const double fullPush = pushPerFrame(kFullFrames, [&] { full = fullRepaints(removing, &hoverFullArea); });
        hover.add(fade, full);
        hover.addPushes(fadePush, fullPush);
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
        const int framesBefore = promptFrames;
        const double pushedBefore = g_framePushSeconds;
        const double fade = hoverFade(asking, prompt->okButton(), &promptArea, &promptFrames);
        const double fadePush = (g_framePushSeconds - pushedBefore) / std::max(1, promptFrames - framesBefore);
        pump(20);
        double full = 0;
        const double fullPush = pushPerFrame(kFullFrames, [&] { full = fullRepaints(asking, &promptFullArea); });
        promptHover.add(fade, full);
        promptHover.addPushes(fadePush, fullPush);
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
    std::wprintf(L"progress-step-push-ms: %.3f\n", median(steps.pushA) * 1e3);
    std::wprintf(L"progress-full-repaint-push-ms: %.3f\n", median(steps.pushB) * 1e3);
    std::wprintf(L"hover-frame-push-ms: %.3f\n", median(hover.pushA) * 1e3);
    std::wprintf(L"done-full-repaint-push-ms: %.3f\n", median(hover.pushB) * 1e3);
    std::wprintf(L"prompt-hover-frame-push-ms: %.3f\n", median(promptHover.pushA) * 1e3);
    std::wprintf(L"prompt-full-repaint-push-ms: %.3f\n", median(promptHover.pushB) * 1e3);
    std::wprintf(L"bar-step-vs-full-without-push: %.3f\n", median(steps.ratiosWithoutPush));
    std::wprintf(L"hover-frame-vs-full-without-push: %.3f\n", median(hover.ratiosWithoutPush));
    std::wprintf(L"prompt-hover-frame-vs-full-without-push: %.3f\n", median(promptHover.ratiosWithoutPush));
    std::fflush(stdout);
    return 0;
}

constexpr DWORD kBaseDpi = 96;
constexpr DWORD kScaledDpi = 144;
constexpr wchar_t kChildOption[] = L"--child-at-dpi";

DWORD systemDpi()
{
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return DWORD(dpi);
}

// Sets the current user's LogPixels for the programs started from now on, and puts back what
// was there (or removes the value) when it goes. Wine reads the system DPI from it once, when
// a process starts; this is why the scaled run is a second process.
class ScopedLogPixels {
public:
    explicit ScopedLogPixels(DWORD dpi)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr)
            != ERROR_SUCCESS)
            return;
        m_key.reset(key);
        DWORD type = 0;
        DWORD size = sizeof m_old;
        m_hadOld = RegQueryValueExW(key, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&m_old), &size)
                == ERROR_SUCCESS
            && type == REG_DWORD;
        m_set = RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi)
            == ERROR_SUCCESS;
    }
    ~ScopedLogPixels()
    {
        if (!m_key)
            return;
        if (m_hadOld)
            RegSetValueExW(m_key.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_old), sizeof m_old);
        else
            RegDeleteValueW(m_key.get(), L"LogPixels");
    }
    ScopedLogPixels(const ScopedLogPixels&) = delete;
    ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;

    bool isSet() const { return m_set; }

private:
    KmScopedRegKey m_key;
    DWORD m_old = 0;
    bool m_hadOld = false;
    bool m_set = false;
};

// Prints one `<name>: <value>` line of the scaled run as `<name>-<dpi>dpi: <value>`.
void printScaledLine(const std::string& line, DWORD dpi)
{
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0)
        return;
    std::printf("%s-%ludpi%s\n", line.substr(0, colon).c_str(), static_cast<unsigned long>(dpi),
                line.substr(colon).c_str());
}

// Runs this program again at `dpi` and prints its figures with the DPI in their names.
int runScaled(DWORD dpi, bool staticLayer)
{
    const ScopedLogPixels logPixels(dpi);
    if (!logPixels.isSet()) {
        std::fwprintf(stderr, L"window_paint_bench: could not set LogPixels to %lu\n", static_cast<unsigned long>(dpi));
        return 1;
    }
    wchar_t self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        std::fwprintf(stderr, L"window_paint_bench: could not name its own program\n");
        return 1;
    }
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + kChildOption + L" " + std::to_wstring(dpi);
    if (!staticLayer)
        commandLine += L" --no-static-layer";

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    KmScopedKernelHandle readEnd;
    KmScopedKernelHandle writeEnd;
    {
        HANDLE reading = nullptr;
        HANDLE writing = nullptr;
        if (!CreatePipe(&reading, &writing, &inherit, 0)) {
            std::fwprintf(stderr, L"window_paint_bench: CreatePipe failed (%lu)\n", GetLastError());
            return 1;
        }
        readEnd.reset(reading);
        writeEnd.reset(writing);
    }
    // Only the writing end goes to the child; our reading end must not, or the pipe never
    // reports its end.
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(self, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
        std::fwprintf(stderr, L"window_paint_bench: could not start its run at %lu dpi (%lu)\n",
                      static_cast<unsigned long>(dpi), GetLastError());
        return 1;
    }
    const KmScopedKernelHandle process(started.hProcess);
    const KmScopedKernelHandle thread(started.hThread);
    writeEnd.reset();

    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        output.append(buffer, got);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.get(), &exitCode);

    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        printScaledLine(line, dpi);
        start = end + 1;
    }
    std::fflush(stdout);
    if (exitCode != 0)
        std::fwprintf(stderr, L"window_paint_bench: the run at %lu dpi failed (%lu)\n", static_cast<unsigned long>(dpi),
                      exitCode);
    return exitCode == 0 ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // --no-static-layer: every frame paints everything, as without the windows' cached layer.
    bool staticLayer = true;
    DWORD childDpi = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--no-static-layer") == 0)
            staticLayer = false;
        else if (std::wcscmp(argv[i], kChildOption) == 0 && i + 1 < argc)
            childDpi = DWORD(std::wcstoul(argv[++i], nullptr, 10));
    }
    // Each run checks that it got the DPI it is named after: a LogPixels left behind in the
    // prefix would otherwise give wrong figures under the right names.
    const DWORD expected = childDpi ? childDpi : kBaseDpi;
    if (systemDpi() != expected) {
        std::fwprintf(stderr, L"window_paint_bench: the system DPI is %lu, not %lu\n",
                      static_cast<unsigned long>(systemDpi()), static_cast<unsigned long>(expected));
        return 1;
    }
    if (childDpi)
        return run(staticLayer);
    const int result = run(staticLayer);
    if (result != 0)
        return result;
    return runScaled(kScaledDpi, staticLayer);
}
