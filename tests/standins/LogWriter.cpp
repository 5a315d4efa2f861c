// Writes numbered lines through the uninstaller's log code, so that tests can run several
// writers on one log file at once.
//
//   logwriter.exe <log folder> <file name> <tag> <count>
//
// Line i reads "<tag> <i>" (i from 0). The writer waits for the named event
// "QXLogWriterGo" (when it exists) before it starts, so that several writers start together.
#include "uninstall/SetupLog.h"

#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 5)
        return 2;
    SetupLog log(argv[1]);
    log.setFileName(argv[2]);
    const std::wstring tag = argv[3];
    const int count = _wtoi(argv[4]);
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, L"QXLogWriterGo");
    if (go) {
        WaitForSingleObject(go, 30000);
        CloseHandle(go);
    }
    for (int i = 0; i < count; ++i)
        log.writeLine(tag + L" " + std::to_wstring(i));
    return 0;
}
