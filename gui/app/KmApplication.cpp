#include "gui/app/KmApplication.h"

#include "gui/app/KmAssignLib.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmGdiplus.h"
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmGuardTable.h"
#include "gui/core/KmPaths.h"
#include "gui/core/KmSingleton.h"

namespace {

KmApplication* g_instance = nullptr;
// The thread that made the current application, for `quit` from other threads, which must
// not read g_instance while the GUI thread may be clearing it.
volatile LONG g_guiThreadId = 0;
// Set by `quit` (from any thread) before its quit message is posted, taken by the loop that
// receives a quit message: only such a one ends the loop.
volatile LONG g_quitRequested = 0;
volatile LONG g_quitCode = 0;

// Fixed and constant-initialised, so that hooks can be added from static constructors and the
// table never allocates; the library's process singletons are far fewer than this.
constexpr int kMaxTeardownHooks = 32;
void (*g_teardownHooks[kMaxTeardownHooks])() = {};
int g_teardownHookCount = 0;

} // namespace

KM_DEFINE_CLASS(KmApplication, KmRttiObject, kmTag("KAPP"))

KmApplication::KmApplication()
    : m_applicationDir(kmApplicationFolder())
{
    if (g_instance)
        KmDebugMessage(0) << "KmApplication: a second application object replaces the first";
    g_instance = this;

    m_moduleInstance = GetModuleHandleW(nullptr);
    m_threadId = GetCurrentThreadId();
    InterlockedExchange(&g_guiThreadId, static_cast<LONG>(m_threadId));
    // A thread gets its message queue on its first USER call; make sure it has one, so that a
    // quit message posted from another thread before the loop starts is not refused.
    MSG peek;
    PeekMessageW(&peek, nullptr, WM_USER, WM_USER, PM_NOREMOVE);

    KmAssignLib::instance()->installDefaults();

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    const Gdiplus::Status status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    if (status == Gdiplus::Ok)
        m_gdiplusToken = token;
    else
        KmDebugMessage(0) << "KmApplication: GdiplusStartup failed with status" << static_cast<int>(status);

    KmGuardTable::instance();
    KmDeferredDelete::instance();
}

KmApplication::~KmApplication()
{
    m_exiting = true;
    m_moduleInstance = nullptr;
    m_threadId = 0;

    // Each window unregisters itself when its native window is destroyed. One that does not
    // (or cannot be destroyed from here) is dropped anyway, so this always ends.
    while (!m_windows.empty()) {
        const HWND window = *m_windows.begin();
        DestroyWindow(window);
        m_windows.erase(window);
    }

    if (KmDeferredDelete* deferred = KmDeferredDelete::existing())
        deferred->flush();

    runTeardownHooks();
    if (m_gdiplusToken != 0) {
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
        m_gdiplusToken = 0;
    }

    if (KmAssignLib* aliases = KmSingleton<KmAssignLib>::existing())
        aliases->reset();

    if (g_instance == this) {
        g_instance = nullptr;
        InterlockedExchange(&g_guiThreadId, 0);
        // A quit asked of this application that no loop of it took goes with it: it must not
        // let a foreign quit message end a later application's loop.
        InterlockedExchange(&g_quitRequested, 0);
    }
}

bool KmApplication::addTeardownHook(void (*hook)())
{
    if (!hook)
        return false;
    for (int i = 0; i < g_teardownHookCount; ++i) {
        if (g_teardownHooks[i] == hook)
            return true;
    }
    if (g_teardownHookCount == kMaxTeardownHooks) {
        KmDebugMessage(0) << "KmApplication::addTeardownHook: more than" << kMaxTeardownHooks
                          << "hooks; this one will not run";
        return false;
    }
    g_teardownHooks[g_teardownHookCount++] = hook;
    return true;
}

void KmApplication::runTeardownHooks()
{
    int end = g_teardownHookCount;
    for (int i = end - 1; i >= 0; --i)
        g_teardownHooks[i]();
    // A hook may have touched a service that was made only now and added its hook: run those
    // too, so nothing made during the teardown outlives GDI+.
    while (g_teardownHookCount > end) {
        const int begin = end;
        end = g_teardownHookCount;
        for (int i = end - 1; i >= begin; --i)
            g_teardownHooks[i]();
    }
}

KmApplication* KmApplication::instance()
{
    return g_instance;
}

int KmApplication::exec()
{
    if (m_windows.empty())
        return 0;

    ++m_loopDepth;
    MSG message{};
    int code = 0;
    for (;;) {
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        if (result == -1)
            continue;
        if (result == 0) {
            if (InterlockedExchange(&g_quitRequested, 0) == 0) {
                KmDebugMessage(0) << "KmApplication::exec: a quit message nobody here asked for is ignored";
                continue;
            }
            code = static_cast<int>(InterlockedCompareExchange(&g_quitCode, 0, 0));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    --m_loopDepth;
    return code;
}

DWORD KmApplication::guiThreadId()
{
    return static_cast<DWORD>(InterlockedCompareExchange(&g_guiThreadId, 0, 0));
}

void KmApplication::quit(int code)
{
    InterlockedExchange(&g_quitCode, static_cast<LONG>(code));
    InterlockedExchange(&g_quitRequested, 1);
    const DWORD guiThread = static_cast<DWORD>(InterlockedCompareExchange(&g_guiThreadId, 0, 0));
    if (guiThread == 0 || guiThread == GetCurrentThreadId()) {
        PostQuitMessage(code);
        return;
    }
    // GetMessageW returns 0 for a posted WM_QUIT just as for one from PostQuitMessage.
    if (!PostThreadMessageW(guiThread, WM_QUIT, static_cast<WPARAM>(code), 0))
        KmDebugMessage(0) << "KmApplication::quit: PostThreadMessageW failed, error"
                          << static_cast<unsigned long>(GetLastError());
}

void KmApplication::registerWindow(HWND window)
{
    if (window)
        m_windows.insert(window);
}

void KmApplication::unregisterWindow(HWND window)
{
    // An unknown or already removed handle stops here, so it cannot post another quit message when
    // the set is empty.
    if (m_windows.erase(window) == 0)
        return;
    if (m_windows.empty() && !m_exiting)
        quit();
}
