/*
 * Starts a child process with its output redirected into a pipe and returns its exit code, the
 * output bytes and, when acting as its debugger, the debug strings it sent. The steps depend on
 * their order: the parent drops its write end once the child runs, debug events are served until
 * the child exits, and the pipe is drained before the wait for the exit code. Handles sit in an
 * owning wrapper, so early returns close them too.
 */
#pragma once

// Helpers shared by the gui/core tests: starting the probe program as a child process.
#include <windows.h>

#include <string>
#include <vector>

namespace coretest {

// Full path of km_core_probe.exe, which the build puts beside the test program.
inline std::wstring probePath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring result(path);
    // Keeps the folder with its separator: C:\t\a.exe becomes C:\t\. With no separator, npos + 1
    // wraps to 0 and the bare program name remains.
    result.erase(result.find_last_of(L"\\/") + 1);
    return result + L"km_core_probe.exe";
}

// Owns one Win32 handle. Copying is disabled because two owners would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : m_h(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_h; }
    void reset(HANDLE h = nullptr)
    {
        // Win32 calls report failure with either value, so both count as holding nothing.
        if (m_h && m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = h;
    }

private:
    HANDLE m_h;
};

struct ProbeResult {
    // Check this first: exitCode is also 0 when the process did not start.
    bool started = false;
    DWORD exitCode = 0;
    std::string output;                    // standard output, as bytes
    std::vector<std::string> debugStrings; // OutputDebugString texts, when run under a debugger
};

// Runs the probe with `arguments` (appended to its quoted path) and waits for it. With
// `asDebugger` the test process debugs it and collects its debug strings.
inline ProbeResult runProbe(const std::wstring& arguments, bool asDebugger = false)
{
    ProbeResult result;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readRaw = nullptr;
    HANDLE writeRaw = nullptr;
    if (!CreatePipe(&readRaw, &writeRaw, &inherit, 0))
        return result;
    Handle readEnd(readRaw);
    Handle writeEnd(writeRaw);
    // The child needs just the write end, so the read end is taken out of inheritance.
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.get();
    // Standard error shares the pipe, so the output holds both streams.
    startup.hStdError = writeEnd.get();
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // CreateProcessW may modify the command line in place, so it needs a writable buffer.
    std::wstring commandLine = L"\"" + probePath() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const DWORD flags = asDebugger ? DEBUG_ONLY_THIS_PROCESS : 0;
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process))
        return result;
    result.started = true;
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);
    // ReadFile reports the end once no write handle is left; keeping this one open would block the
    // read loop below.
    writeEnd.reset();

    if (asDebugger) {
        for (;;) {
            DEBUG_EVENT event{};
            if (!WaitForDebugEvent(&event, 30000))
                break;
            DWORD status = DBG_CONTINUE;
            if (event.dwDebugEventCode == OUTPUT_DEBUG_STRING_EVENT) {
                const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
                // The length is taken in characters: 5 wide ones need 10 bytes.
                const std::size_t unit = info.fUnicode ? 2 : 1;
                std::vector<char> raw(info.nDebugStringLength * unit);
                SIZE_T read = 0;
                ReadProcessMemory(process.hProcess, info.lpDebugStringData, raw.data(), raw.size(), &read);
                std::string text;
                for (std::size_t i = 0; i + unit <= read; i += unit) {
                    // Wide units are joined low byte first, 41 00 giving 0x0041; the masks stop
                    // sign extension of char.
                    const unsigned c = unit == 2 ? unsigned(raw[i] & 0xFF) | (unsigned(raw[i + 1] & 0xFF) << 8)
                                                 : unsigned(raw[i] & 0xFF);
                    if (c == 0)
                        break;
                    text.push_back(static_cast<char>(c));
                }
                result.debugStrings.push_back(text);
            } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT
                       && event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
                // Leaves the exception to the child's own handlers. Breakpoints are continued, as
                // a debugged process raises one while starting.
                status = DBG_EXCEPTION_NOT_HANDLED;
            } else if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
                if (event.u.CreateProcessInfo.hFile)
                    CloseHandle(event.u.CreateProcessInfo.hFile);
            } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
                if (event.u.LoadDll.hFile)
                    CloseHandle(event.u.LoadDll.hFile);
            }
            // The exit event must be continued as well, so the loop ends after ContinueDebugEvent.
            const bool exited = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
            if (exited)
                break;
        }
    }

    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0)
        result.output.append(buffer, got);
    WaitForSingleObject(process.hProcess, 30000);
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    return result;
}

} // namespace coretest
