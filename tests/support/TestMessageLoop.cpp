#include "tests/support/TestMessageLoop.h"

namespace {

// The pump runs on the thread of the windows under test; each thread has its own queue and
// so its own remembered quit.
thread_local bool t_quitSeen = false;
thread_local int t_quitCode = 0;

void remember(const MSG& message)
{
    t_quitSeen = true;
    t_quitCode = static_cast<int>(message.wParam);
}

} // namespace

void runMessageLoopOnce(DWORD ms)
{
    // MWMO_INPUTAVAILABLE: messages already seen by an earlier peek also end the wait.
    MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            remember(message);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool runMessageLoopUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    while (!done()) {
        const ULONGLONG elapsed = GetTickCount64() - start;
        if (elapsed >= timeoutMs)
            return done();
        const ULONGLONG left = timeoutMs - elapsed;
        runMessageLoopOnce(static_cast<DWORD>(left < 10 ? left : 10));
    }
    return true;
}

void runMessageLoopFor(DWORD ms)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        const ULONGLONG elapsed = GetTickCount64() - start;
        if (elapsed >= ms)
            break;
        const ULONGLONG left = ms - elapsed;
        runMessageLoopOnce(static_cast<DWORD>(left < 10 ? left : 10));
    }
}

bool takeQuitMessage(int* code)
{
    MSG message;
    if (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        remember(message);
    const bool seen = t_quitSeen;
    if (seen && code)
        *code = t_quitCode;
    t_quitSeen = false;
    return seen;
}

bool quitMessageSeen()
{
    MSG message;
    if (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        remember(message);
    return t_quitSeen;
}
