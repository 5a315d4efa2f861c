#pragma once

#include <windows.h>

// Display scale: how many device pixels one logical pixel takes on a screen. Windows gives
// a DPI per window (per monitor, for a per-monitor aware process); 96 DPI is scale 1, 144 is
// 1.5, 192 is 2. Scenes, anchors and widgets lay out in logical pixels; the view maps them to
// the device pixels of the window's back buffer, its hit test and its native size.
//
// The newer DPI functions are loaded at run time: GetDpiForWindow exists from Windows 10
// 1607 on, GetDpiForMonitor (shcore.dll) from Windows 8.1; before that every window has the
// system DPI of the screen's device context.
class KmDisplayScale {
public:
    static constexpr int kBaseDpi = 96;
    // DPIs outside this range are not believed (a broken driver, a forged value): they are
    // taken as the nearest bound.
    static constexpr int kMinDpi = 48;
    static constexpr int kMaxDpi = 960;

    // The system DPI, read once per process (it is fixed for the process's life).
    static int systemDpi();
    // The DPI `window` is shown at; the system DPI when the system cannot say.
    static int dpiForWindow(HWND window);
    // `dpi` / 96, after clamping to the believable range.
    static double scaleForDpi(int dpi);
    static double systemScale() { return scaleForDpi(systemDpi()); }
    static int clampDpi(int dpi);

    // A logical length in device pixels, rounded to the nearest (halves up): 187 at 1.5 is
    // 281. For every scale of at least 1, toLogicalRounded(toDevice(n)) gives n back.
    static int toDevice(int logical, double scale);
    static double toLogical(int device, double scale) { return device / scale; }
    static int toLogicalRounded(int device, double scale);
};
