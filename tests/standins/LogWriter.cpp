// Writes numbered lines through the uninstaller's log code, so that tests can run several
// writers on one log file at once.
//
//   logwriter.exe <log folder> <file name> <tag> <count>
//   logwriter.exe --hold <log file path>
//
// Line i reads "<tag> <i>" (i from 0). The writer waits for the named event
// "QXLogWriterGo" (when it exists) before it starts, so that several writers start together.
// With --hold it takes the lock that every writer of that log shares, sets the named event
// "QXLogWriterHolding" and keeps the lock until it is ended: a holder that has stalled.
#include "uninstall/SetupLog.h"
#include "uninstall/SharedSpinLock.h"

#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wstring(argv[1]) == L"--hold") {
        SharedSpinLock lock;
        if (!lock.open(SetupLog::lockNameFor(argv[2])) || !lock.lock())
            return 1;
        HANDLE holding = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"QXLogWriterHolding");
        if (holding)
            SetEvent(holding);
        for (;;)
            Sleep(INFINITE);
    }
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
