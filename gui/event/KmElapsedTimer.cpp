#include "gui/event/KmElapsedTimer.h"

#include <windows.h>

namespace {

using TickCount64 = ULONGLONG(WINAPI*)();

// Looked up on the first reading; the GUI thread is the only reader.
bool g_lookedUp = false;
TickCount64 g_tickCount64 = nullptr;
DWORD g_lastTick32 = 0;
std::int64_t g_wraps = 0;

} // namespace

std::int64_t KmElapsedTimer::now()
{
    if (!g_lookedUp) {
        g_lookedUp = true;
        if (HMODULE kernel = GetModuleHandleW(L"kernel32"))
            g_tickCount64 = reinterpret_cast<TickCount64>(GetProcAddress(kernel, "GetTickCount64"));
    }
    if (g_tickCount64)
        return static_cast<std::int64_t>(g_tickCount64());
    const DWORD tick = GetTickCount();
    if (tick < g_lastTick32)
        ++g_wraps;
    g_lastTick32 = tick;
    return (g_wraps << 32) + static_cast<std::int64_t>(tick);
}
