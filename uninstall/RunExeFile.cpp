#include "uninstall/RunExeFile.h"

#include "gui/core/KmScopedHandle.h"
#include "uninstall/SetupLog.h"

#include <cwchar>

void runExeFile(const std::wstring& exePath, const std::wstring& parameters, WaitForExit wait,
                DWORD creationFlags)
{
    // CreateProcessW may write into the command line, so it gets its own buffer; the
    // parameter texts of this program are far shorter than it.
    wchar_t commandLine[4096];
    wcsncpy(commandLine, parameters.c_str(), 4095);
    commandLine[4095] = L'\0';

    logPrint(L"runExeFile, CreateProcess %s, params is %s, isWait: %d .", exePath.c_str(),
             commandLine, wait == WaitForExit::Yes ? 1 : 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(exePath.c_str(), commandLine, nullptr, nullptr, FALSE, creationFlags,
                        nullptr, nullptr, &startup, &process)) {
        logPrint(L"runExeFile,Error in CreateProcess %s, last error is %d.", exePath.c_str(),
                 static_cast<int>(GetLastError()));
        return;
    }
    KmScopedKernelHandle processHandle(process.hProcess);
    KmScopedKernelHandle threadHandle(process.hThread);
    if (wait == WaitForExit::Yes && WaitForSingleObject(processHandle.get(), 10000) == WAIT_TIMEOUT)
        logPrint(L"runExeFile, WaitForSingleObject timeout.");
}
