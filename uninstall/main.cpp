#include <windows.h>

// Placeholder entry until the engine lands: ends at once, as a silent run would.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return 0;
}
