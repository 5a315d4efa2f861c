#include "gui/app/KmApplication.h"
#include "gui/app/KmFont.h"
#include "uninstall/QXFolderGuard.h"
#include "uninstall/QXUninstallControl.h"
#include "uninstall/SetupLog.h"

#include <windows.h>

#include <cstdlib>

// The standard library's default std::terminate handler prints the name of the uncaught
// exception's type before it aborts, and with it links the C++ name demangler and a printf
// (about 70 KB, a tenth of the executable). This program has no console for the message to
// go to and throws nothing itself, so the executable brings its own handler, which only
// aborts, as the default one does after its message; the static link then leaves the
// library's out.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
    logSetFileName(L"unistV2.log");
    logPrint(L"\r\n\r\nUninstall start, command line is %s", commandLine ? commandLine : L"");
    // Every mode checks a folder before it removes or relocates anything; the system and
    // user folders it is checked against are found meanwhile.
    QXFolderGuard::prepare();

    int result = 0;
    {
        KmApplication application;
        // The product's windows are designed for "Microsoft YaHei" at 14 pixels; where that
        // family is not installed the library's own default stays.
        const KmFont font(KmString("Microsoft YaHei"));
        if (KmFont::canCreate(font)) {
            KmFont::setDefaultFamily(KmString("Microsoft YaHei"));
            KmFont::setDefaultSize(14);
        }
        {
            QXUninstallControl control;
            control.uninstall();
            // Without a window (the silent modes) the loop does not run at all; with windows
            // it ends when the last one goes.
            application.exec();
            // The exit code tells what the run came to; the loop's own code is always 0.
            result = control.finish();
            // Leaving this scope destroys the control, which joins the worker threads; then the
            // font description goes, and last the application takes the library down.
        }
    }
    return result;
}
