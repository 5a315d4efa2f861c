#include "gui/app/KmTimerService.h"

#include "gui/app/KmTimer.h"
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmSingleton.h"

#include <climits>

namespace {

const wchar_t kWindowClass[] = L"KmTimerServiceWindow";

} // namespace

KmTimerService* KmTimerService::instance()
{
    return KmSingleton<KmTimerService>::instance();
}

KmTimerService* KmTimerService::existing()
{
    return KmSingleton<KmTimerService>::existing();
}

KmTimerService::KmTimerService() = default;

KmTimerService::~KmTimerService()
{
    // Destroying the window kills its timers; the timers that still point here learn of it
    // through `existing` reading null.
    m_timers.clear();
    m_window.reset();
}

bool KmTimerService::createWindow()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existingClass{};
    existingClass.cbSize = sizeof existingClass;
    if (!GetClassInfoExW(instance, kWindowClass, &existingClass)) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        windowClass.lpfnWndProc = &KmTimerService::windowProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = kWindowClass;
        if (!RegisterClassExW(&windowClass)) {
            KmDebugMessage(0) << "KmTimerService: RegisterClassExW failed, error"
                              << static_cast<unsigned long>(GetLastError());
            return false;
        }
    }
    const HWND window = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                        instance, this);
    if (!window) {
        KmDebugMessage(0) << "KmTimerService: CreateWindowExW failed, error"
                          << static_cast<unsigned long>(GetLastError());
        return false;
    }
    m_window.reset(window);
    return true;
}

int KmTimerService::setTimer(KmTimer* timer, int interval)
{
    if (!m_window && !createWindow())
        return -1;

    while (m_timers.count(m_nextId) != 0)
        m_nextId = m_nextId == INT_MAX ? 1 : m_nextId + 1;
    const int id = m_nextId;
    m_nextId = m_nextId == INT_MAX ? 1 : m_nextId + 1;

    const UINT_PTR result = SetTimer(m_window.get(), static_cast<UINT_PTR>(id), static_cast<UINT>(interval),
                                     nullptr);
    if (result == 0) {
        KmDebugMessage(0) << "KmTimerService: SetTimer failed, error"
                          << static_cast<unsigned long>(GetLastError());
        return -1;
    }
    // With a window, SetTimer's result only says whether it worked (documented as "a nonzero
    // integer", not the id); WM_TIMER carries the id we asked for, so that is the key.
    m_timers[id] = timer;
    return id;
}

void KmTimerService::killTimer(int id)
{
    if (m_timers.erase(id) == 0)
        return;
    // The window stays when the last timer stops: a timer that is started and stopped over
    // and over (the scene's repaint coalescing) would otherwise pay for a new native window
    // each time.
    KillTimer(m_window.get(), static_cast<UINT_PTR>(id));
}

void KmTimerService::timerFired(int id)
{
    const auto it = m_timers.find(id);
    // A tick already queued when its timer stopped arrives after the fact: ignore it.
    if (it == m_timers.end())
        return;
    // A slot may stop or destroy the timer, or destroy this window; nothing is touched after.
    it->second->timeout().emit();
}

LRESULT CALLBACK KmTimerService::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_TIMER:
        if (auto* service = reinterpret_cast<KmTimerService*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            service->timerFired(static_cast<int>(wParam));
        return 0;
    // The service outlives its window (its destructor destroys it), so the pointer needs no
    // clearing; and any program may send these two, which must not silence every timer.
    case WM_DESTROY:
    case WM_NCDESTROY: return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}
