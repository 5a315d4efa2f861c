// Starts one program and times it from just before CreateProcessW until a point the user
// would notice, printing one `<name>: <seconds>` line per figure:
//
//   launch_timer exit EXE [ARGS...]
//       until the program has exited (`exit:`).
//   launch_timer window WIDTH HEIGHT EXE [ARGS...]
//       until the program shows a visible top-level window of WIDTH x HEIGHT (`window:`);
//       then the window is sent WM_CLOSE, as another program would close it, and the timer
//       waits (untimed) for the program to end.
//   launch_timer spawn EXE [ARGS...]
//       until a visible top-level window of any size comes up that belongs to the program
//       or to a process started after it (`window:`): an NSIS uninstaller copies itself to
//       the temporary folder, starts the copy and ends, and the copy shows the window. The
//       window is then closed as above and its process awaited; its exit code is not judged
//       (an NSIS uninstaller closed on its confirm page says it was cancelled). The memory
//       figure is that of the window's process.
//   launch_timer log LOG TEXT WIDTH HEIGHT EXE [ARGS...]
//       until a line containing TEXT appears in the UTF-16LE log file LOG (`log:`), also
//       noting when the WIDTH x HEIGHT window became visible (`window:`); then the window
//       is closed as above.
//
// `--expect CODE` before the mode names the exit code the program ends with when it has gone
// well (0 without it): the uninstaller's prompt closed like its Cancel ends with 1602.
//
// A WIDTH and HEIGHT of 0 take the program's first visible top-level window of any size
// (another maker's dialog, whose size depends on its fonts).
//
// Every mode also prints `peak-private-bytes:`, the most private memory the program held up
// to the point timed (up to the window's close in the window and log modes), as another
// process sees it: the process's own peak (PeakPagefileUsage, the peak private commit) and
// what was sampled at every poll (PrivateUsage and PagefileUsage; under Wine PrivateUsage
// reads 0 and PagefileUsage is what moves), whichever is largest.
//
// Our host windows are layered: their picture is pushed with UpdateLayeredWindow when the
// window is sized, before ShowWindow, so a visible window of the right size already shows
// its first frame. (The hidden windows a program makes for timers and the like are never
// visible, so only the program's own windows count.)
//
// The exit code is 0 when the point was reached and the program then ended with exit code
// 0, or with N after a leading `--exit-code=N` (uninstall.exe whose prompt is closed says it
// was cancelled, 1602); 1 for bad arguments, 2 when the program could not be started, 3 when the point was not
// reached in time (or the program ended before it), 4 when the program did not end or ended
// with another exit code.
#include "bench/BenchTiming.h"
#include "gui/core/KmScopedHandle.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using benchtiming::now;

constexpr ULONGLONG kTimeoutMs = 120000;
// Short enough to cost little resolution, long enough to leave the Wine server to the
// program being timed.
constexpr DWORD kPollMs = 2;


// One argument quoted the way CommandLineToArgvW and the C runtime split it again.
std::wstring quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

struct Found {
    DWORD pid = 0;
    int width = 0;
    int height = 0;
    HWND hwnd = nullptr;
    // Spawn mode: also windows of processes made after `startedAt` that were not visible
    // before the start.
    bool anyNewProcess = false;
    ULONGLONG startedAt = 0;
    const std::vector<HWND>* before = nullptr;
    DWORD windowPid = 0;
};

ULONGLONG fileTimeNow()
{
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

bool madeAfter(DWORD pid, ULONGLONG startedAt)
{
    KmScopedKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    FILETIME created, exitedAt, kernel, user;
    if (!process || !GetProcessTimes(process.get(), &created, &exitedAt, &kernel, &user))
        return false;
    // Creation times are kept at the clock's resolution, which may round below our own start.
    constexpr ULONGLONG kSlack = 200000; // 20 ms in 100 ns units
    return ((ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime) + kSlack >= startedAt;
}

BOOL CALLBACK listVisible(HWND hwnd, LPARAM lParam)
{
    if (IsWindowVisible(hwnd))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

BOOL CALLBACK findHostWindow(HWND hwnd, LPARAM lParam)
{
    Found* found = reinterpret_cast<Found*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (!IsWindowVisible(hwnd))
        return TRUE;
    if (pid != found->pid) {
        if (!found->anyNewProcess || !found->before
            || std::find(found->before->begin(), found->before->end(), hwnd) != found->before->end()
            || !madeAfter(pid, found->startedAt))
            return TRUE;
    }
    RECT rect;
    if (!GetWindowRect(hwnd, &rect))
        return TRUE;
    const bool anySize = found->width == 0 && found->height == 0;
    if (!anySize && (rect.right - rect.left != found->width || rect.bottom - rect.top != found->height))
        return TRUE;
    found->hwnd = hwnd;
    found->windowPid = pid;
    return FALSE;
}

HWND visibleWindow(DWORD pid, int width, int height)
{
    Found found;
    found.pid = pid;
    found.width = width;
    found.height = height;
    EnumWindows(&findHostWindow, reinterpret_cast<LPARAM>(&found));
    return found.hwnd;
}

// Follows a log file from where it ended when the watch began, reading only what was
// appended since the last look; a file that became shorter was emptied and is read again
// from its start.
class LogTail {
public:
    LogTail(std::wstring path, const std::wstring& text) : m_path(std::move(path))
    {
        m_pattern.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
        m_offset = size();
    }

    bool seen()
    {
        KmScopedKernelHandle file(CreateFileW(m_path.c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file)
            return false;
        LARGE_INTEGER length;
        if (!GetFileSizeEx(file.get(), &length))
            return false;
        if (length.QuadPart < m_offset) {
            m_offset = 0;
            m_text.clear();
        }
        if (length.QuadPart == m_offset)
            return false;
        LARGE_INTEGER at;
        at.QuadPart = m_offset;
        if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN))
            return false;
        char chunk[65536];
        DWORD read = 0;
        while (ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
            m_offset += read;
            m_text.append(chunk, read);
        }
        // The pattern may straddle what was read before and what came now.
        const size_t from = m_searched > m_pattern.size() ? m_searched - m_pattern.size() : 0;
        const bool found = m_text.find(m_pattern, from) != std::string::npos;
        m_searched = m_text.size();
        return found;
    }

private:
    long long size() const
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(m_path.c_str(), GetFileExInfoStandard, &data))
            return 0;
        return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    std::wstring m_path;
    std::string m_pattern;
    std::string m_text;
    long long m_offset = 0;
    size_t m_searched = 0;
};

// The largest private memory seen of one process, sampled from outside.
class MemoryPeak {
public:
    explicit MemoryPeak(HANDLE process) : m_process(process) {}
    // From now on the figure is another process's (sampled from here on, and its own peak).
    void follow(HANDLE process)
    {
        m_process = process;
        m_peak = 0;
    }

    void sample()
    {
        PROCESS_MEMORY_COUNTERS_EX counters = {};
        counters.cb = sizeof counters;
        if (!GetProcessMemoryInfo(m_process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
            return;
        m_peak = std::max({m_peak, SIZE_T(counters.PeakPagefileUsage), SIZE_T(counters.PagefileUsage),
                           SIZE_T(counters.PrivateUsage)});
    }
    SIZE_T peak() const { return m_peak; }

private:
    HANDLE m_process;
    SIZE_T m_peak = 0;
};

bool exited(HANDLE process)
{
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// Closes the window, lets the program end and says whether it ended well. The memory peak is
// sampled once more and printed first.
int closeAndWait(HANDLE process, HWND window, MemoryPeak* memory, DWORD expectedCode)
{
    memory->sample();
    std::wprintf(L"peak-private-bytes: %lu\n", static_cast<unsigned long>(memory->peak()));
    std::fflush(stdout);
    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        std::fwprintf(stderr, L"launch_timer: the program did not end after its window was closed\n");
        return 4;
    }
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    if (code != expectedCode) {
        std::fwprintf(stderr, L"launch_timer: the program ended with exit code %lu\n", code);
        return 4;
    }
    return 0;
}

int usage()
{
    std::fwprintf(stderr, L"usage: launch_timer exit EXE [ARGS...]\n"
                          L"       launch_timer [--exit-code=N] window WIDTH HEIGHT EXE [ARGS...]\n"
                          L"       launch_timer spawn EXE [ARGS...]\n"
                          L"       launch_timer log LOG TEXT WIDTH HEIGHT EXE [ARGS...]\n");
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    DWORD expectedCode = 0;
    if (argc > 1 && std::wcsncmp(argv[1], L"--exit-code=", 12) == 0) {
        expectedCode = static_cast<DWORD>(std::wcstoul(argv[1] + 12, nullptr, 10));
        --argc;
        ++argv;
    }
    if (argc < 3)
        return usage();
    const std::wstring mode = argv[1];
    int first = 0;
    if (mode == L"exit")
        first = 2;
    else if (mode == L"window")
        first = 4;
    else if (mode == L"spawn")
        first = 2;
    else if (mode == L"log")
        first = 6;
    else
        return usage();
    if (argc <= first)
        return usage();
    const int width = mode == L"window" ? _wtoi(argv[2]) : mode == L"log" ? _wtoi(argv[4]) : 0;
    const int height = mode == L"window" ? _wtoi(argv[3]) : mode == L"log" ? _wtoi(argv[5]) : 0;

    std::wstring commandLine;
    for (int i = first; i < argc; ++i) {
        if (!commandLine.empty())
            commandLine.push_back(L' ');
        commandLine += quoted(argv[i]);
    }
    LogTail* tail = nullptr;
    LogTail logTail(mode == L"log" ? argv[2] : L"", mode == L"log" ? argv[3] : L"");
    if (mode == L"log")
        tail = &logTail;

    const bool spawn = mode == L"spawn";
    std::vector<HWND> before;
    if (spawn)
        EnumWindows(&listVisible, reinterpret_cast<LPARAM>(&before));
    const ULONGLONG startedAt = fileTimeNow();

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    const double start = now();
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::fwprintf(stderr, L"launch_timer: cannot start %ls (error %lu)\n", commandLine.c_str(), GetLastError());
        return 2;
    }
    KmScopedKernelHandle process(info.hProcess);
    KmScopedKernelHandle thread(info.hThread);
    MemoryPeak memory(process.get());

    if (mode == L"exit") {
        WaitForSingleObject(process.get(), INFINITE);
        const double end = now();
        std::wprintf(L"exit: %.4f\n", end - start);
        return closeAndWait(process.get(), nullptr, &memory, expectedCode);
    }

    const ULONGLONG deadline = GetTickCount64() + kTimeoutMs;
    HWND window = nullptr;
    double windowAt = 0;
    double logAt = 0;
    KmScopedKernelHandle windowProcess;
    for (;;) {
        memory.sample();
        if (!window && spawn) {
            Found found;
            found.pid = info.dwProcessId;
            found.anyNewProcess = true;
            found.startedAt = startedAt;
            found.before = &before;
            EnumWindows(&findHostWindow, reinterpret_cast<LPARAM>(&found));
            if (found.hwnd) {
                windowAt = now();
                window = found.hwnd;
                if (found.windowPid != info.dwProcessId) {
                    windowProcess.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE,
                                                    FALSE, found.windowPid));
                    if (windowProcess)
                        memory.follow(windowProcess.get());
                }
            }
        } else if (!window) {
            window = visibleWindow(info.dwProcessId, width, height);
            if (window)
                windowAt = now();
        }
        if (window && !tail)
            break;
        if (tail && tail->seen()) {
            logAt = now();
            if (!window)
                window = visibleWindow(info.dwProcessId, width, height);
            break;
        }
        if ((!spawn && exited(process.get())) || GetTickCount64() > deadline) {
            std::fwprintf(stderr, L"launch_timer: %ls never came\n", tail ? L"the log line" : L"the window");
            TerminateProcess(process.get(), 1);
            return 3;
        }
        Sleep(kPollMs);
    }
    if (window)
        std::wprintf(L"window: %.4f\n", windowAt - start);
    if (tail)
        std::wprintf(L"log: %.4f\n", logAt - start);
    std::fflush(stdout);
    if (!window) {
        std::fwprintf(stderr, L"launch_timer: no visible %d x %d window\n", width, height);
        TerminateProcess(process.get(), 1);
        return 3;
    }
    if (spawn) {
        memory.sample();
        std::wprintf(L"peak-private-bytes: %lu\n", static_cast<unsigned long>(memory.peak()));
        std::fflush(stdout);
        PostMessageW(window, WM_CLOSE, 0, 0);
        const HANDLE waited = windowProcess ? windowProcess.get() : process.get();
        if (WaitForSingleObject(waited, 60000) != WAIT_OBJECT_0 || WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
            std::fwprintf(stderr, L"launch_timer: the program did not end after its window was closed\n");
            return 4;
        }
        return 0;
    }
    return closeAndWait(process.get(), window, &memory, expectedCode);
}
