#include "tests/e2e/UninstallerWindows.h"

#include "tests/support/LogWatch.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/TestSuites.h"

#include <cstdlib>

namespace uninstallerwindows {
namespace {

struct Search {
    std::vector<unsigned long> pids;
    std::vector<Window> found;
};

BOOL CALLBACK collect(HWND hwnd, LPARAM lParam)
{
    Search* search = reinterpret_cast<Search*>(lParam);
    wchar_t name[64] = {};
    if (!GetClassNameW(hwnd, name, 64) || wcscmp(name, L"DUI_HOST_WINDOW") != 0)
        return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    for (unsigned long wanted : search->pids) {
        if (wanted != pid)
            continue;
        Window window;
        window.hwnd = hwnd;
        window.pid = pid;
        GetWindowRect(hwnd, &window.rect);
        window.visible = IsWindowVisible(hwnd) != FALSE;
        search->found.push_back(window);
    }
    return TRUE;
}

std::vector<Window> ofAll(const std::vector<unsigned long>& pids)
{
    Search search;
    search.pids = pids;
    if (!pids.empty())
        EnumWindows(&collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

template <class Find>
Window waitFor(Find find, int width, int height, unsigned timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    do {
        for (const Window& window : find()) {
            if (window.visible && (width == 0 || (window.width() == width && window.height() == height)))
                return window;
        }
        Sleep(20);
    } while (GetTickCount64() < end);
    return Window();
}

} // namespace

std::vector<Window> of(unsigned long pid)
{
    return ofAll({pid});
}

std::vector<Window> below(const std::wstring& prefix)
{
    std::vector<unsigned long> pids;
    for (const testprocs::ProcessInfo& process : testprocs::processesBelow(prefix))
        pids.push_back(process.id);
    return ofAll(pids);
}

Window waitVisible(unsigned long pid, int width, int height, unsigned timeoutMs)
{
    testsuite::requireDisplay("waits for a window of the uninstaller");
    return waitFor([pid] { return of(pid); }, width, height, timeoutMs);
}

Window waitVisibleBelow(const std::wstring& prefix, int width, int height, unsigned timeoutMs)
{
    testsuite::requireDisplay("waits for a window of the uninstaller");
    return waitFor([&prefix] { return below(prefix); }, width, height, timeoutMs);
}

RECT workAreaOf(HWND hwnd)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

bool isCentred(const Window& window)
{
    const RECT area = workAreaOf(window.hwnd);
    const int expectedX = (area.left + area.right) / 2 - window.width() / 2;
    const int expectedY = (area.top + area.bottom) / 2 - window.height() / 2;
    return std::abs(window.rect.left - expectedX) <= 1 && std::abs(window.rect.top - expectedY) <= 1;
}

int runClosingItsWindow(const std::wstring& exe, const std::wstring& arguments, Shows shows)
{
    LogWatch watch(testfiles::uninstallLogPath());
    KmScopedKernelHandle process = testprocs::start(exe, arguments);
    if (!process.isValid())
        return -1;
    if (shows != Shows::Nothing) {
        const bool prompt = shows == Shows::Prompt;
        const Window window = waitVisible(GetProcessId(process.get()), prompt ? 297 : 716, prompt ? 187 : 427);
        if (!window.hwnd) {
            TerminateProcess(process.get(), 1);
            return -1;
        }
        // The progress window refuses to close until the removal is done.
        if (!prompt && !testprocs::waitUntil([&] { return watch.contains(L"Clean finish, stop timer."); }, 60000)) {
            TerminateProcess(process.get(), 1);
            return -1;
        }
        PostMessageW(window.hwnd, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

} // namespace uninstallerwindows
