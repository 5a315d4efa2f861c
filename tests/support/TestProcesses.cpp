#include "tests/support/TestProcesses.h"

#include "uninstall/QXPaths.h"

#include <windows.h>

#include <cwctype>

namespace testprocs {

KmScopedKernelHandle startWithCommandLine(const std::wstring& exe, const std::wstring& commandLine,
                                          const std::wstring& currentFolder)
{
    std::wstring buffer = commandLine;
    buffer.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(exe.c_str(), &buffer[0], nullptr, nullptr, FALSE, 0, nullptr,
                        currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup, &info))
        return KmScopedKernelHandle();
    CloseHandle(info.hThread);
    return KmScopedKernelHandle(info.hProcess);
}

KmScopedKernelHandle start(const std::wstring& exe, const std::wstring& arguments, const std::wstring& currentFolder)
{
    return startWithCommandLine(exe, L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments),
                                currentFolder);
}

int run(const std::wstring& exe, const std::wstring& arguments, unsigned timeoutMs, const std::wstring& currentFolder)
{
    KmScopedKernelHandle process = start(exe, arguments, currentFolder);
    if (!process.isValid())
        return -1;
    if (WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 5000);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

bool isRunning(const KmScopedKernelHandle& process)
{
    return process.isValid() && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

std::vector<ProcessInfo> snapshot()
{
    std::vector<ProcessInfo> result;
    forEachProcess([&](const QXProcessEntry& process) {
        result.push_back(ProcessInfo{process.id(), process.exePath()});
        return true;
    });
    return result;
}

std::vector<ProcessInfo> processesBelow(const std::wstring& prefix)
{
    std::vector<ProcessInfo> result;
    for (const ProcessInfo& info : snapshot()) {
        // Drops empty and shorter paths, which also keeps the index below in range.
        if (info.exePath.size() < prefix.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < prefix.size() && same; ++i)
            same = towlower(info.exePath[i]) == towlower(prefix[i]);
        if (same)
            result.push_back(info);
    }
    return result;
}

bool waitUntil(const std::function<bool()>& done, unsigned timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (done())
            return true;
        // One last check, so a condition met during the final sleep still counts.
        if (GetTickCount64() >= end)
            return done();
        Sleep(20);
    }
}

void terminateBelow(const std::wstring& prefix)
{
    for (const ProcessInfo& info : processesBelow(prefix)) {
        KmScopedKernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, info.id));
        if (!process.isValid())
            continue;
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 5000);
    }
}

} // namespace testprocs
