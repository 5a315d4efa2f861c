#pragma once

#include <windows.h>

#include "gui/core/KmObject.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmSignal.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/core/KmString.h"
#include "gui/scene/KmViewWindow.h"

class KmGraphicsView;
class KmHostWindow;

// One native top-level window of the class "DUI_HOST_WINDOW", the window a view shows its
// scene in. It is made by the view the first time the view is shown (the window layer
// installs the factory), and the native window is created by the first `show`.
//
// The native window is a borderless layered pop-up whose whole rectangle is client area; the
// scene paints every pixel, its alpha included, into the back buffer of the window's
// KmHostWindow, which pushes it to the screen with UpdateLayeredWindow.
//
// Signals, each with the window as argument, in the order they come at the end:
//   created         the native window exists (the application has registered it);
//   destroyed       the native window is being destroyed (the application forgot it);
//   finalDestroyed  its last message: the window has dropped its host, and owners react
//                   (a frame window deletes itself here when it deletes on close);
//   closeRequested  the window was asked to close (WM_CLOSE: Alt+F4, the taskbar, another
//                   program); a slot that takes the request sets *handled, and the window is
//                   then left alone (the slot has closed it its own way, or refuses). With
//                   no slot taking it, the system destroys the window.
//
// Ownership: the window owns its host while the native window does not exist; once it
// exists, the host lives until the native window's last message has returned (it may be on
// the stack when its window is destroyed). The view that made the window deletes it.
// Destroying a window whose native window still exists destroys the native window.
//
// Coordinates: rectangles are screen pixels with inclusive right and bottom unless named
// client. GUI thread only (the thread that created the native window).
class KmWindow : public KmObject, public KmRttiObject, public KmSlotReceiver, public KmViewWindow {
    KM_OBJECT(KmWindow)

public:
    KmWindow();
    ~KmWindow() override;

    // ---- KmViewWindow --------------------------------------------------------------------
    void attachView(KmGraphicsView* view) override;
    void detachView(KmGraphicsView* view) override;
    // Creates the native window when there is none (placed on `rect` when that is valid),
    // tells the view the window is about to be shown (KmWinOnShowEvent), then ShowWindow.
    void show(int showCommand, const KmRect& rect) override;
    KmSize clientSize() const override;
    void invalidate(const KmRect& rect) override;
    bool movePixels(const KmRect& target, const KmPoint& offset) override;
    bool mapToScreen(KmPoint* point) const override;
    bool mapFromScreen(KmPoint* point) const override;

    // ---- The native window -----------------------------------------------------------------
    // Null before the first show and after the native window is gone.
    HWND nativeHandle() const;
    KmHostWindow* host() const { return m_host; }
    KmGraphicsView* view() const { return m_view; }

    // Stores the title and, with a native window, sets it (SetWindowTextW); a native window
    // made later gets it when it is created.
    void setTitle(const KmString& title);
    const KmString& title() const { return m_title; }
    // The big icon from the executable's icon resource `resourceId` (WM_SETICON).
    void setIcon(int resourceId);
    // Moves and sizes the native window to `rect` when it is elsewhere. While the window is
    // minimised only the place it is restored to changes, so that it is not restored by
    // this and never comes back at the minimised position.
    void setGeometry(const KmRect& rect);
    // The rectangle the window has when it is not minimised: its window rectangle, or while
    // minimised the place it will be restored to. Null without a native window.
    KmRect normalGeometry() const;
    // Centres the window without changing its size: on `reference` when that is given,
    // visible and not minimised, else on the work area of the nearest monitor, kept inside
    // that work area.
    void centerOn(KmWindow* reference);
    // DestroyWindow when the native window exists.
    void destroy();
    bool isMinimized() const;

    // The DPI the window is shown at (the system's until the native window exists) and its
    // display scale, DPI / 96. The view is told the scale whenever it changes.
    int dpi() const { return m_dpi; }
    double scale() const override;
    // A DPI change the system reported for the native window (WM_DPICHANGED).
    void setDpi(int dpi);

    KmSignal<KmWindow*>& created() { return m_created; }
    KmSignal<KmWindow*>& destroyed() { return m_destroyed; }
    KmSignal<KmWindow*>& finalDestroyed() { return m_finalDestroyed; }
    KmSignal<KmWindow*, bool*>& closeRequested() { return m_closeRequested; }

    // Where `window` of `size` is centred on `area` (halves truncated toward zero), then
    // pushed back inside `area` where it would pass its right or bottom edge, then its left
    // or top edge. Returns the new top-left.
    static KmPoint centeredPosition(const KmRect& area, const KmSize& size);

    // The factory the window layer installs for views (KmViewWindow::setFactory).
    static KmViewWindow* createForView();
    // `window` when it is a KmWindow (views may show their scenes in stand-ins), else null.
    static KmWindow* fromViewWindow(KmViewWindow* window);

private:
    friend class KmHostWindow;

    // Makes a host when there is none and creates its native window.
    bool ensureNativeWindow();
    // Moves the window without restoring a minimised one (SWP flags as for SetWindowPos).
    void placeWindow(const KmRect& rect, UINT flags);

    // Slots of the host's signals.
    void onHostCreated(KmHostWindow* host);
    void onHostDestroyed(KmHostWindow* host);
    void onHostFinalDestroyed(KmHostWindow* host);

    KmSignal<KmWindow*> m_created;
    KmSignal<KmWindow*> m_destroyed;
    KmSignal<KmWindow*> m_finalDestroyed;
    KmSignal<KmWindow*, bool*> m_closeRequested;
    KmHostWindow* m_host = nullptr;
    KmGraphicsView* m_view = nullptr;
    KmString m_title;
    int m_dpi;
};
