// The floor for showing a layered window at all: GDI+ started as our application starts it,
// one 297 x 187 layered pop-up window (the prompt's size) made centred, filled with one
// opaque colour in a 32-bit buffer, pushed with UpdateLayeredWindow and shown; then a message
// loop until the window is closed. Nothing is decoded, laid out or drawn with GDI+.
#include "gui/app/KmGdiplus.h"
#include "gui/core/KmScopedHandle.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kWidth = 297;
constexpr int kHeight = 187;

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return 1;

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"BARE_LAYERED_WINDOW";
    RegisterClassExW(&windowClass);

    RECT work = {0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    POINT topLeft = {(work.left + work.right) / 2 - kWidth / 2, (work.top + work.bottom) / 2 - kHeight / 2};
    const HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_APPWINDOW, windowClass.lpszClassName, L"bare",
                                      WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, topLeft.x, topLeft.y, kWidth,
                                      kHeight, nullptr, nullptr, instance, nullptr);
    int result = 1;
    if (hwnd) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        KmScopedMemoryDc memory(CreateCompatibleDC(nullptr));
        KmScopedBitmap section(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (memory && section && bits) {
            std::uint32_t* pixels = static_cast<std::uint32_t*>(bits);
            std::fill(pixels, pixels + kWidth * kHeight, 0xFF555555u);
            const HGDIOBJ old = SelectObject(memory.get(), section.get());
            SIZE size = {kWidth, kHeight};
            POINT origin = {0, 0};
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            UpdateLayeredWindow(hwnd, nullptr, &topLeft, &size, memory.get(), &origin, 0, &blend, ULW_ALPHA);
            SelectObject(memory.get(), old);
            ShowWindow(hwnd, SW_SHOWNORMAL);
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            result = 0;
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return result;
}
