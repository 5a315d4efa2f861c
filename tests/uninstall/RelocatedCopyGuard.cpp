// Tests of the relocation copy the running executable, which here is this test program, and
// start the copy with the removal options. That copy must not run the tests (some of which
// remove folders): before anything else it appends "uninstall_tests\t<tick count>\t<its
// command line>\n" to the file named by QX_STANDIN_RECORD, as the stand-in helpers do, and
// exits.
#include "uninstall/QXCommandLine.h"

#include <windows.h>

#include <string>

namespace {

bool leaveIfRelocatedCopy()
{
    const QXCommandLine commandLine(GetCommandLineW());
    if (!commandLine.hasOption(L"-delete") && !commandLine.hasOption(L"-silencedelete"))
        return false;
    const DWORD started = GetTickCount();
    wchar_t record[4096];
    const DWORD length = GetEnvironmentVariableW(L"QX_STANDIN_RECORD", record, 4096);
    if (length > 0 && length < 4096) {
        HANDLE file = CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            const std::wstring line = L"uninstall_tests\t" + std::to_wstring(started) + L"\t" + GetCommandLineW() + L"\n";
            const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                                 nullptr, nullptr);
            std::string bytes(size, '\0');
            WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &bytes[0], size, nullptr, nullptr);
            DWORD written = 0;
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(file);
        }
    }
    ExitProcess(0);
    return true;
}

const bool g_relocatedCopyLeft = leaveIfRelocatedCopy();

} // namespace
