#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The native windows of a running uninstaller, seen from the test process: the host windows
// (class "DUI_HOST_WINDOW") of a process, found by process id or by where its executable
// lies, as a screen reader or any other program on the desktop would find them.
namespace uninstallerwindows {

struct Window {
    HWND hwnd = nullptr;
    unsigned long pid = 0;
    RECT rect = {};
    bool visible = false;

    int width() const { return rect.right - rect.left; }
    int height() const { return rect.bottom - rect.top; }
};

// Every host window of process `pid`, hidden ones included.
std::vector<Window> of(unsigned long pid);
// Every host window of the processes whose executable lies below `prefix`.
std::vector<Window> below(const std::wstring& prefix);
// Waits until process `pid` has a visible host window of `width` x `height` (any size when
// 0) and returns it; an empty Window after `timeoutMs`.
Window waitVisible(unsigned long pid, int width, int height, unsigned timeoutMs = 20000);
// The same for any process whose executable lies below `prefix`.
Window waitVisibleBelow(const std::wstring& prefix, int width, int height, unsigned timeoutMs = 20000);

// The work area of the monitor the window is on, and whether the window is centred in it
// (within a pixel, as integer halves allow).
RECT workAreaOf(HWND hwnd);
bool isCentred(const Window& window);

// The window a run mode shows: none (the silent modes), the prompt (the interactive start),
// the progress window (the interactive removal).
enum class Shows { Nothing, Prompt, Progress };
// Starts `exe` with `arguments`, closes the window its mode shows as another program would
// (WM_CLOSE: the prompt at once, the progress window once it says the removal is done) and
// returns the exit code; -1 when the window or the end did not come in time.
int runClosingItsWindow(const std::wstring& exe, const std::wstring& arguments, Shows shows);

} // namespace uninstallerwindows
