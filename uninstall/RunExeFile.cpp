#include "uninstall/RunExeFile.h"

#include "gui/core/KmScopedHandle.h"
#include "uninstall/SetupLog.h"

#include <vector>

namespace {

// CreateProcessW may write into the command line, so it gets its own buffer, as long as the
// parameter text; false (and logged) when the system would refuse a line that long.
bool commandLineBuffer(const std::wstring& exePath, const std::wstring& parameters,
                       std::vector<wchar_t>* buffer)
{
    if (parameters.size() > kLongestCommandLine) {
        logPrint(L"runExeFile, the command line of %s is %d characters long, more than the system passes; "
                 L"nothing is started.",
                 exePath.c_str(), static_cast<int>(parameters.size()));
        return false;
    }
    buffer->assign(parameters.begin(), parameters.end());
    buffer->push_back(L'\0');
    return true;
}

} // namespace

void runExeFile(const std::wstring& exePath, const std::wstring& parameters, WaitForExit wait,
                DWORD creationFlags)
{
    std::vector<wchar_t> commandLine;
    if (!commandLineBuffer(exePath, parameters, &commandLine))
        return;

    logPrint(L"runExeFile, CreateProcess %s, params is %s, isWait: %d .", exePath.c_str(), commandLine.data(),
             wait == WaitForExit::Yes ? 1 : 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags, nullptr,
                        nullptr, &startup, &process)) {
        logPrint(L"runExeFile,Error in CreateProcess %s, last error is %d.", exePath.c_str(),
                 static_cast<int>(GetLastError()));
        return;
    }
    KmScopedKernelHandle processHandle(process.hProcess);
    KmScopedKernelHandle threadHandle(process.hThread);
    if (wait == WaitForExit::Yes && WaitForSingleObject(processHandle.get(), 10000) == WAIT_TIMEOUT)
        logPrint(L"runExeFile, WaitForSingleObject timeout.");
}

bool runHeldExeFile(const std::wstring& exePath, const std::wstring& parameters, HANDLE inherited,
                    const std::function<bool(HANDLE process, DWORD processId)>& beforeResume)
{
    std::vector<wchar_t> commandLine;
    if (!commandLineBuffer(exePath, parameters, &commandLine))
        return false;
    logPrint(L"runExeFile, CreateProcess %s, params is %s, isWait: %d .", exePath.c_str(), commandLine.data(),
             0);

    // Only the one handle is inherited, whatever else of this process is inheritable.
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    std::vector<BYTE> attributes;
    DWORD flags = CREATE_SUSPENDED;
    if (inherited) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
        if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)
            || !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                          sizeof inherited, nullptr, nullptr)) {
            logPrint(L"runExeFile,Error in CreateProcess %s, last error is %d.", exePath.c_str(),
                     static_cast<int>(GetLastError()));
            return false;
        }
        startup.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION process = {};
    const BOOL created = CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr,
                                        inherited ? TRUE : FALSE, flags, nullptr, nullptr,
                                        &startup.StartupInfo, &process);
    const DWORD error = GetLastError();
    if (startup.lpAttributeList)
        DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!created) {
        logPrint(L"runExeFile,Error in CreateProcess %s, last error is %d.", exePath.c_str(),
                 static_cast<int>(error));
        return false;
    }
    KmScopedKernelHandle processHandle(process.hProcess);
    KmScopedKernelHandle threadHandle(process.hThread);
    if (!beforeResume(processHandle.get(), process.dwProcessId)) {
        TerminateProcess(processHandle.get(), ERROR_INSTALL_FAILURE);
        WaitForSingleObject(processHandle.get(), 5000);
        return false;
    }
    ResumeThread(threadHandle.get());
    return true;
}
