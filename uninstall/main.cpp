#include "uninstall/QXUninstallControl.h"
#include "uninstall/SetupLog.h"

#include <windows.h>

namespace {

// The thread's message loop, until the first quit message; returns that message's code.
// The GUI library's application object takes this over once it exists.
int runMessageLoop()
{
    MSG message;
    for (;;) {
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        if (result == 0)
            return static_cast<int>(message.wParam);
        if (result == -1)
            return 0;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
    logSetFileName(L"unistV2.log");
    logPrint(L"\r\n\r\nUninstall start, command line is %s", commandLine ? commandLine : L"");

    int result = 0;
    {
        QXUninstallControl control;
        control.uninstall();
        result = runMessageLoop();
        // Leaving this scope destroys the control, which joins the worker threads.
    }
    return result;
}
