// Stands in for the product's QX.exe: does nothing and runs until it is ended, like a
// product sitting in the notification area.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    for (;;)
        Sleep(INFINITE);
}
