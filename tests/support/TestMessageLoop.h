#pragma once

#include <windows.h>

#include <functional>

// Runs the thread's real message loop (GetMessage-style dispatch of every message) until
// `done` holds or `timeoutMs` milliseconds have passed; returns whether `done` held. Timers,
// posted messages and window messages all arrive through it as they would in the program.
inline bool runMessageLoopUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Put it back for whoever is meant to see it.
                PostQuitMessage(static_cast<int>(message.wParam));
                return done();
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// Runs the loop for `ms` milliseconds whatever happens.
inline void runMessageLoopFor(DWORD ms)
{
    runMessageLoopUntil([] { return false; }, ms);
}

// Removes a quit message waiting in the thread's queue; returns whether there was one and
// its code through `code`.
inline bool takeQuitMessage(int* code = nullptr)
{
    MSG message;
    if (!PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        return false;
    if (code)
        *code = static_cast<int>(message.wParam);
    return true;
}
