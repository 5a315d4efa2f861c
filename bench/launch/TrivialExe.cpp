// The floor for starting a Windows GUI program: a program of the GUI subsystem, linked as
// ours are, that returns at once. Its launch-to-exit time is what every process start costs
// before any code of its own runs.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return 0;
}
