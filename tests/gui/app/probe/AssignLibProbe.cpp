// Prints the default aliases as this program sees them from wherever it was copied to, one
// "name=text" line each in UTF-8, for the tests of the defaults' folder rules.
#include "gui/app/KmAssignLib.h"
#include "gui/core/KmByteArray.h"

#include <windows.h>

int main()
{
    KmAssignLib* lib = KmAssignLib::instance();
    lib->installDefaults();
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    for (const char* name : {"home", "bin", "root", "kmgui"}) {
        KmString line(name);
        line.append(L'=');
        if (lib->hasAlias(KmString(name)))
            line.append(lib->alias(KmString(name)));
        else
            line.append(KmString("<none>"));
        line.append(L'\n');
        const KmByteArray bytes = line.toUtf8();
        DWORD written = 0;
        WriteFile(out, bytes.constData(), static_cast<DWORD>(bytes.length()), &written, nullptr);
    }
    return 0;
}
