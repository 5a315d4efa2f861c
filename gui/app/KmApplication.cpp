/*
 * Brings up the process-wide services a GUI run needs, pumps the thread's messages and takes the
 * services down again in dependent order. The constructor publishes the object through g_instance,
 * then installs the aliases and starts GDI+. Windows enter and leave a shared set of handles, and
 * the removal that empties it posts the quit message that ends `exec`. The destructor closes
 * windows and flushes deferred deletions and cached images before it stops GDI+.
 */
#include "gui/app/KmApplication.h"

#include "gui/app/KmAssignLib.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmImageCache.h"
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmGuardTable.h"
#include "gui/core/KmSingleton.h"

// GDI+ needs the COM stream declarations that WIN32_LEAN_AND_MEAN leaves out of windows.h.
#include <objidl.h>
#include <gdiplus.h>

namespace {

KmApplication* g_instance = nullptr;

KmString executableFolder()
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A path that does not fit is cut short and reported with the full buffer size, so that length
    // counts as failure too.
    if (length == 0 || length >= MAX_PATH)
        return KmString();
    KmString path(buffer, static_cast<int>(length));
    const int slash = path.lastIndexOf(L'/', -1);
    const int backslash = path.lastIndexOf(L'\\', -1);
    // The later separator wins: in "C:\a/b.exe" they sit at 2 and 4, which gives "C:\a".
    const int cut = slash > backslash ? slash : backslash;
    return cut < 0 ? path : path.left(cut);
}

// Cached images hold GDI+ bitmaps, which must be released while GDI+ still runs.
void flushImageCacheBeforeGdiplusShutdown()
{
    if (KmImageCache* cache = KmImageCache::instance())
        cache->flush();
}

} // namespace

KM_DEFINE_CLASS(KmApplication, KmRttiObject, kmTag("KAPP"))

KmApplication::KmApplication()
    : m_applicationDir(executableFolder())
{
    if (g_instance)
        KmDebugMessage(0) << "KmApplication: a second application object replaces the first";
    g_instance = this;

    m_moduleInstance = GetModuleHandleW(nullptr);
    m_threadId = GetCurrentThreadId();

    KmAssignLib::instance()->installDefaults();

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    const Gdiplus::Status status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    if (status == Gdiplus::Ok)
        m_gdiplusToken = token;
    else
        KmDebugMessage(0) << "KmApplication: GdiplusStartup failed with status"
                          << static_cast<int>(status);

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
        // The handle is copied because DestroyWindow may lead to unregisterWindow, which removes
        // the element. The erase below then finds nothing and does no harm.
        const HWND window = *m_windows.begin();
        DestroyWindow(window);
        m_windows.erase(window);
    }

    if (KmDeferredDelete* deferred = KmDeferredDelete::existing())
        deferred->flush();

    flushImageCacheBeforeGdiplusShutdown();
    if (m_gdiplusToken != 0) {
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
        m_gdiplusToken = 0;
    }

    if (KmAssignLib* aliases = KmSingleton<KmAssignLib>::existing())
        aliases->reset();

    // A newer application object may have taken over the pointer, and must keep it.
    if (g_instance == this)
        g_instance = nullptr;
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
        // GetMessageW reports an error as -1, which a plain truth test would take for a message to
        // dispatch.
        if (result == -1)
            continue;
        if (result == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    --m_loopDepth;
    return code;
}

void KmApplication::quit()
{
    PostQuitMessage(0);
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
