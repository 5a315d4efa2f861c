/*
 * Finds the DPI a window is shown at and converts lengths between logical and device pixels. A
 * window's DPI comes from the per-window function, else the per-monitor one, else the system DPI,
 * and each answer goes through clampDpi, so a scale lies between 0.5 and 10. The system DPI and
 * both function pointers are looked up once and kept in static locals.
 */
#include "gui/app/KmDisplayScale.h"

#include "gui/core/KmMath.h"

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// MDT_EFFECTIVE_DPI of shellscalingapi.h: the DPI the monitor's scale setting gives.
constexpr int kEffectiveDpi = 0;

GetDpiForWindowFn getDpiForWindow()
{
    // A failed lookup is kept as null too, so the caller tests the pointer before using it.
    static const GetDpiForWindowFn function = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return function;
}

GetDpiForMonitorFn getDpiForMonitor()
{
    // shcore.dll is a system DLL; it is loaded from the system folder only, never from the
    // folder the (elevated) executable was started from.
    static const GetDpiForMonitorFn function = [] {
        // The module is never freed, because the cached pointer must stay callable until the
        // process ends.
        HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    return function;
}

} // namespace

int KmDisplayScale::clampDpi(int dpi)
{
    // Zero or less counts as no answer and gives 96, while 30 gives 48 and 2000 gives 960.
    if (dpi < kMinDpi)
        return dpi <= 0 ? kBaseDpi : kMinDpi;
    return dpi > kMaxDpi ? kMaxDpi : dpi;
}

int KmDisplayScale::systemDpi()
{
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
        if (screen)
            ReleaseDC(nullptr, screen);
        return clampDpi(value);
    }();
    return dpi;
}

int KmDisplayScale::dpiForWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return systemDpi();
    if (GetDpiForWindowFn function = getDpiForWindow()) {
        const UINT dpi = function(window);
        if (dpi != 0)
            return clampDpi(int(dpi));
    }
    if (GetDpiForMonitorFn function = getDpiForMonitor()) {
        UINT x = 0;
        UINT y = 0;
        if (SUCCEEDED(function(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y)) && y != 0)
            return clampDpi(int(y));
    }
    return systemDpi();
}

double KmDisplayScale::scaleForDpi(int dpi)
{
    return double(clampDpi(dpi)) / kBaseDpi;
}

int KmDisplayScale::toDevice(int logical, double scale)
{
    return kmRound(logical * scale);
}

int KmDisplayScale::toLogicalRounded(int device, double scale)
{
    // 281 at 1.5 is 187.33, which gives back 187.
    return kmRound(device / scale);
}
