// Stands in for one of the product's helper programs (installstat.exe, qxrun.exe).
//
// It appends one UTF-8 line "<name>\t<its exact command line>\n" to the file named by the
// environment variable QX_STANDIN_RECORD, so that a test can see precisely what it was
// started with. When QX_STANDIN_HANG names it (a list such as "installstat,qxrun"), it then
// sleeps 15 s, longer than the uninstaller waits for it, or as many milliseconds as
// QX_STANDIN_HANG_MS says (a helper that is slow but ends in time).
#include "tests/support/TestText.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring variable(const wchar_t* name)
{
    wchar_t value[4096];
    const DWORD length = GetEnvironmentVariableW(name, value, 4096);
    if (length == 0 || length >= 4096)
        return std::wstring();
    return std::wstring(value, length);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring record = variable(L"QX_STANDIN_RECORD");
    if (!record.empty()) {
        HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            const std::string line = testtext::toUtf8(std::wstring(QX_HELPER_NAME) + L"\t" + GetCommandLineW()) + "\n";
            DWORD written = 0;
            WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(file);
        }
    }
    const std::wstring hang = L"," + variable(L"QX_STANDIN_HANG") + L",";
    if (hang.find(std::wstring(L",") + QX_HELPER_NAME + L",") != std::wstring::npos) {
        const std::wstring ms = variable(L"QX_STANDIN_HANG_MS");
        Sleep(ms.empty() ? 15000 : static_cast<DWORD>(wcstoul(ms.c_str(), nullptr, 10)));
    }
    return 0;
}
