/* Keeps a Wine desktop alive between test programs: one hidden window and a message loop,
   ended from outside when the session goes down. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmd, int show)
{
    (void)prev; (void)cmd; (void)show;
    WNDCLASSA cls = {0};
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = instance;
    cls.lpszClassName = "QXTestKeepAlive";
    RegisterClassA(&cls);
    CreateWindowA("QXTestKeepAlive", "", WS_POPUP, 0, 0, 1, 1, NULL, NULL, instance, NULL);
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
