#pragma once

#include <windows.h>

#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmSignal.h"
#include "gui/window/KmWindowAdapter.h"

class KmWindow;

// The native window object behind a KmWindow: the HWND, the window procedure that routes
// the window's messages to this object, and the adapter that turns them into events and
// presents the back buffer.
//
// Lifetime. Messages nest: a click handler may close the window, so WM_DESTROY and
// WM_NCDESTROY arrive while the WM_LBUTTONUP that closed it is still on the stack, and that
// frame goes on afterwards (it releases the capture, returns to default processing). The
// host therefore counts the messages it is inside of; WM_NCDESTROY only marks it dead, and
// the host deletes itself when the outermost message returns. Once dead it dispatches
// nothing more, and every message left goes to default processing.
//
// Forged messages. Any process on the desktop can post or send a window WM_DESTROY or
// WM_NCDESTROY (they carry no pointers, so the system lets them through); believed, they
// would make the host drop its window while the window lives on. The real ones are always
// sent by DestroyWindow on the window's own thread, never posted and never sent from another
// thread: the host ignores lifecycle messages sent from another thread, and a message hook
// on each GUI thread neutralises posted ones (and posted copies of the other messages the
// system only ever sends, such as WM_SIZE and WM_CAPTURECHANGED) before they are dispatched.
//
// Signals (argument: the host): created (WM_CREATE), destroyed (WM_DESTROY), finalDestroyed
// (WM_NCDESTROY, before the host is marked dead for good). The KmWindow connects to them.
class KmHostWindow : public KmPoolAllocated {
public:
    // The window class shared by all host windows.
    static const wchar_t* className();

    explicit KmHostWindow(KmWindow* window);

    // Creates the native window (hidden, no size yet). False when the class could not be
    // registered or CreateWindowExW failed; a host whose creation failed after its window
    // had received messages is dead and goes away by itself (its finalDestroyed came).
    bool create();

    // The window handle while the native window is alive; null before create and once dead.
    HWND hwnd() const { return m_state == Alive || m_state == Dying ? m_hwnd : nullptr; }
    bool isAlive() const { return m_state == Alive; }
    // WM_DESTROY or WM_NCDESTROY came.
    bool isGoingAway() const { return m_state == Dying || m_state == Dead; }
    bool isDead() const { return m_state == Dead; }
    // How many of this window's messages are on the stack now.
    int nesting() const { return m_nesting; }

    KmWindow* window() const { return m_window; }
    // Forgets the window: the KmWindow is being destroyed, or has dropped this host.
    void detachWindow();
    KmWindowAdapter& adapter() { return m_adapter; }

    KmSignal<KmHostWindow*>& created() { return m_created; }
    KmSignal<KmHostWindow*>& destroyed() { return m_destroyed; }
    KmSignal<KmHostWindow*>& finalDestroyed() { return m_finalDestroyed; }

    // The host of one of our windows, or null (another class, or a dead host).
    static KmHostWindow* fromHandle(HWND hwnd);

    // How many hosts exist in the process (a host outlives its native window until the last
    // of the window's messages has returned).
    static int instanceCount();

    // Deletes a host that never received a message (its creation failed before any, or it
    // was never created). Any other host deletes itself; this does nothing for one.
    void dispose();

private:
    enum State { Unbound, Alive, Dying, Dead };

    ~KmHostWindow();
    KmHostWindow(const KmHostWindow&) = delete;
    KmHostWindow& operator=(const KmHostWindow&) = delete;

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void bind(HWND hwnd);

    HWND m_hwnd = nullptr;
    State m_state = Unbound;
    int m_nesting = 0;
    KmWindow* m_window;
    KmSignal<KmHostWindow*> m_created;
    KmSignal<KmHostWindow*> m_destroyed;
    KmSignal<KmHostWindow*> m_finalDestroyed;
    KmWindowAdapter m_adapter;
};
