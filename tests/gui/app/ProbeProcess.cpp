#include "ProbeProcess.h"

#include "gui/core/KmScopedHandle.h"

bool runAndCapture(const std::wstring& program, std::string& output, DWORD* exitCode)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    KmScopedKernelHandle readEnd;
    KmScopedKernelHandle writeEnd;
    if (!CreatePipe(readEnd.receive(), writeEnd.receive(), &inherit, 0))
        return false;
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = writeEnd.get();
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION started{};
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &started))
        return false;
    KmScopedKernelHandle process(started.hProcess);
    KmScopedKernelHandle thread(started.hThread);
    // Our copy of the write end must go, or the read below never sees the end of the output.
    writeEnd.reset();
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(readEnd.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        output.append(buffer, got);
    WaitForSingleObject(process.get(), 30000);
    if (exitCode && !GetExitCodeProcess(process.get(), exitCode))
        *exitCode = STILL_ACTIVE;
    return true;
}
