// Prints what the edit box costs per frame, one `<name>: <value>` line per figure. A window
// of 360 x 220 with three edit boxes and a push button is shown in a real layered host window;
// a frame is what the program does for it: the change (a WM_CHAR sent to the window, which
// reaches the focused edit as it does from the keyboard, or one tick of the caret blink), the
// scene's update pass, and the WM_PAINT that follows (sent at once with UpdateWindow), which
// repaints the invalidated part of the back buffer and pushes it.
//
//   typing-10000-vs-10      typing one character at the end of a 10,000-unit text / at the
//                           end of a 10-unit one (each followed, untimed, by a Backspace)
//   blink-frame-vs-full     one caret blink frame / a full repaint of the window
//   push-floor-vs-full      a frame that repaints one transparent pixel, so that little more
//                           than the push of the buffer to the screen is left / a full repaint
//   blink-over-floor-vs-full  (blink frame - push floor) / (full repaint - push floor): what
//                           the blink itself costs against what a full repaint costs
//   typing-10000, typing-10, blink-frame, full-repaint, push-floor   the medians in ms
//
// The two sides of each ratio alternate run after run; the ratio is the median of the
// per-run ratios.
//
//   tools/wine-run --root build/win32/wine build/win32/bin/edit_bench.exe

#include "bench/BenchTiming.h"
#include "gui/app/KmApplication.h"
#include "gui/core/KmString.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/text/KmTextDocument.h"
#include "gui/text/edit/KmInputFocusPainter.h"
#include "gui/text/edit/KmSimpleEdit.h"
#include "gui/widgets/KmFrameWindow.h"
// KmPushButton reads its icon and label inline.
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using benchtiming::median;
using benchtiming::now;

constexpr int kRuns = 9;
constexpr int kFrames = 20;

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

struct Bench {
    KmFrameWindow* window = nullptr;
    HWND hwnd = nullptr;
    KmGraphicsScene* scene = nullptr;
    KmSimpleEdit* longEdit = nullptr;
    KmSimpleEdit* shortEdit = nullptr;

    double frame(const std::function<void()>& change)
    {
        Sleep(16);
        const double start = now();
        change();
        scene->runUpdatePass();
        UpdateWindow(hwnd);
        return now() - start;
    }

    void focus(KmSimpleEdit* edit)
    {
        scene->setFocus(0);
        scene->setFocusItem(edit, 0);
        scene->runUpdatePass();
        UpdateWindow(hwnd);
    }

    // One typed character at the end of `edit`, timed; then a Backspace, untimed.
    double typing(KmSimpleEdit* edit)
    {
        focus(edit);
        const double seconds = frame([&] { SendMessageW(hwnd, WM_CHAR, L'x', 1); });
        SendMessageW(hwnd, WM_CHAR, 8, 1);
        scene->runUpdatePass();
        UpdateWindow(hwnd);
        return seconds;
    }
};

std::vector<double> series(int frames, const std::function<double()>& one)
{
    std::vector<double> times;
    for (int i = 0; i < frames; ++i)
        times.push_back(one());
    return times;
}

} // namespace

int wmain()
{
    KmApplication app;
    Bench bench;
    bench.window = new KmFrameWindow(nullptr, true);
    bench.window->setGeometry(0, 0, 360, 220);
    bench.longEdit = new KmSimpleEdit(bench.window);
    bench.longEdit->setPos(20, 40);
    bench.longEdit->resize(200, 23);
    KmString longText;
    for (int i = 0; i < 10000; ++i)
        longText.append(static_cast<wchar_t>(L'a' + i % 26));
    bench.longEdit->setText(longText);
    bench.shortEdit = new KmSimpleEdit(bench.window);
    bench.shortEdit->setPos(20, 80);
    bench.shortEdit->resize(200, 23);
    bench.shortEdit->setText(KmString(L"abcdefghij"));
    KmSimpleEdit* third = new KmSimpleEdit(bench.window);
    third->setPos(20, 120);
    third->resize(200, 23);
    third->setText(KmString(L"卸载 QX"));
    KmPushButton* button = new KmPushButton(bench.window);
    button->centerText();
    button->setText(KmString(L"OK"));
    button->setPos(240, 40);
    bench.window->show();
    pump(300);
    bench.hwnd = bench.window->nativeHandle();
    bench.scene = bench.window->scene();
    if (!bench.hwnd || !bench.scene || bench.longEdit->document()->length() != 10000) {
        std::printf("error: the window did not come up\n");
        return 1;
    }
    KmInputFocusPainter* painter = KmInputFocusPainter::instance();

    std::vector<double> typingRatios;
    std::vector<double> blinkRatios;
    std::vector<double> longTimes;
    std::vector<double> shortTimes;
    std::vector<double> blinkTimes;
    std::vector<double> fullTimes;
    std::vector<double> floorTimes;
    std::vector<double> floorRatios;
    std::vector<double> overFloorRatios;
    for (int run = 0; run < kRuns; ++run) {
        const double longTyping = median(series(kFrames, [&] { return bench.typing(bench.longEdit); }));
        const double shortTyping = median(series(kFrames, [&] { return bench.typing(bench.shortEdit); }));
        bench.focus(bench.shortEdit);
        const double blink = median(series(kFrames, [&] { return bench.frame([&] { painter->tick(); }); }));
        const double full = median(series(kFrames, [&] {
            return bench.frame([&] { InvalidateRect(bench.hwnd, nullptr, FALSE); });
        }));
        const RECT corner = {0, 0, 1, 1};
        const double floor = median(series(kFrames, [&] {
            return bench.frame([&] { InvalidateRect(bench.hwnd, &corner, FALSE); });
        }));
        floorTimes.push_back(floor);
        floorRatios.push_back(floor / full);
        overFloorRatios.push_back((blink - floor) / (full - floor));
        typingRatios.push_back(longTyping / shortTyping);
        blinkRatios.push_back(blink / full);
        longTimes.push_back(longTyping);
        shortTimes.push_back(shortTyping);
        blinkTimes.push_back(blink);
        fullTimes.push_back(full);
    }
    std::printf("typing-10000-vs-10: %.3f\n", median(typingRatios));
    std::printf("blink-frame-vs-full: %.3f\n", median(blinkRatios));
    std::printf("push-floor-vs-full: %.3f\n", median(floorRatios));
    std::printf("blink-over-floor-vs-full: %.3f\n", median(overFloorRatios));
    std::printf("typing-10000: %.3f\n", median(longTimes) * 1000);
    std::printf("typing-10: %.3f\n", median(shortTimes) * 1000);
    std::printf("blink-frame: %.3f\n", median(blinkTimes) * 1000);
    std::printf("full-repaint: %.3f\n", median(fullTimes) * 1000);
    std::printf("push-floor: %.3f\n", median(floorTimes) * 1000);
    delete bench.window;
    return 0;
}
