#pragma once

#include "gui/core/KmObject.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmString.h"

#include <windows.h>

#include <set>

// The library's application object, one at a time, made on the GUI thread's stack by the
// program's entry. Making it brings the library up (resource aliases, GDI+, weak references,
// deferred deletion); `exec` runs the thread's message loop while top-level windows exist; its
// destruction closes what is left and takes the library down again.
//
// The application keeps the set of live top-level native windows: a host window registers its
// handle when the native window is created and unregisters it when it is destroyed. The
// window that goes last ends the loop.
class KmApplication : public KmObject, public KmRttiObject {
    KM_OBJECT(KmApplication)

public:
    KmApplication();
    ~KmApplication() override;

    // The current application, or none.
    static KmApplication* instance();

    // Runs the message loop until the quit message that `quit` asked for arrives, and returns
    // its code. Returns 0 at once when no window is registered, so that a run without windows
    // needs no quit message. Any program on the desktop can post WM_QUIT to our windows or our
    // thread: a quit message nobody here asked for ends nothing (so a bare PostQuitMessage
    // does not end this loop either; call `quit`).
    int exec();
    // Asks the GUI thread's loop to end with `code`. On the GUI thread this is
    // PostQuitMessage(code); from any other thread the quit message is posted to the GUI
    // thread's queue, because a quit message posted to the calling thread would end no loop.
    // Without an application it is PostQuitMessage(code) on the calling thread.
    static void quit(int code = 0);
    // The thread of the current application, 0 without one. Any thread may ask.
    static DWORD guiThreadId();

    // Process singletons that hold GDI+ objects (the image cache, the font cache, the cursor
    // manager, the animation timer, the clipboard window, layer pools) join the application's
    // teardown with a hook: a function that releases those objects and leaves the singleton
    // usable, because the process may make another application later and the singleton then
    // fills up again.
    //
    // Every application destructor runs every hook once, after the remaining windows are
    // closed and deferred deletions are done (they may release images), and before GDI+ shuts
    // down, the hooks added last first (a service made later may use one made before it).
    // A hook stays registered for the rest of the process; adding the same function again
    // changes nothing. Returns false only when the hook table is full (a debug message says
    // so). GUI thread only; a hook may be added before any application exists.
    static bool addTeardownHook(void (*hook)());
    // Runs the hooks as the destructor does. For programs that run GDI+ themselves without an
    // application (test programs, benchmarks): they call it before their own GdiplusShutdown.
    static void runTeardownHooks();

    void registerWindow(HWND window);
    // Forgets the window; when it was the last one, posts a quit message with code 0.
    void unregisterWindow(HWND window);
    bool hasWindow(HWND window) const { return m_windows.count(window) != 0; }
    int windowCount() const { return static_cast<int>(m_windows.size()); }

    // The folder of the executable (kmApplicationFolder).
    const KmString& applicationDir() const { return m_applicationDir; }
    // Whether GDI+ came up; painting is impossible without it.
    bool hasGdiplus() const { return m_gdiplusToken != 0; }

private:
    KmApplication(const KmApplication&) = delete;
    KmApplication& operator=(const KmApplication&) = delete;

    std::set<HWND, std::less<HWND>, KmPoolAllocator<HWND>> m_windows;
    KmString m_applicationDir;
    // Set while the destructor closes the remaining windows: their going then posts no quit
    // message, which would otherwise wait in the thread's queue and end the next loop at once.
    bool m_exiting = false;
    HINSTANCE m_moduleInstance = nullptr;
    DWORD m_threadId = 0;
    int m_loopDepth = 0;
    ULONG_PTR m_gdiplusToken = 0;
};
