#pragma once

#include <vector>

#include <windows.h>

#include "gui/app/KmDibSurface.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmMessageTranslator.h"

class KmGraphicsItem;
class KmGraphicsView;
class KmHostWindow;
class KmWindow;

// The part of every host window that turns its messages into library events and puts the
// scene on the screen.
//
// Messages become events through the event layer's translator (mouse, keys, hit tests, size,
// moves, commands, raw user messages) and go through the view's dispatch; this class adds
// the host's side of each: mouse capture, the back buffer, painting and presentation,
// accessibility, and what is handled or left to default processing.
//
// The back buffer is a 32-bit DIB section the size of the client area (which is the whole
// window). A paint first clears the part it repaints to transparent, because the scene
// paints with alpha blending and must not blend over the previous frame; then the view
// paints, and the part repainted is pushed with UpdateLayeredWindowIndirect and per-pixel
// alpha as its dirty rectangle (a window without WS_EX_LAYERED gets a BitBlt instead). The
// system keeps the rest of the window's picture from the pushes before, also while the window
// is hidden. The whole buffer is pushed on the first frame, after the buffer is made anew (a
// resize) and after a change of the window's scale, so the screen never keeps pixels of a
// buffer it no longer shows.
//
// Display scale: the buffer, hit tests and the window's size are device pixels; the view maps
// them to the scene's logical pixels with the window's scale. WM_DPICHANGED (the window went
// to a monitor of another DPI, or the user changed the scale) sets the new scale, takes the
// system's suggested rectangle, and so lays out and repaints everything.
//
// Untrusted input: other processes can post any message with any parameters. Nothing here
// dereferences a message parameter that the system does not marshal itself, except the
// rectangle of a WM_DPICHANGED that can only be the system's (see onDpiChanged); dropped files
// are not accepted (a forged WM_DROPFILES carries no handle of ours), and the deferred
// accessibility actions carry nothing in their parameters.
//
// The view and the window are held weakly: handlers may delete either during a message.
class KmWindowAdapter : public KmRttiObject {
    KM_OBJECT(KmWindowAdapter)

public:
    KmWindowAdapter();
    ~KmWindowAdapter() override;

    // Set by the host on the window's first message.
    void setHost(KmHostWindow* host, HWND hwnd);
    HWND hwnd() const { return m_hwnd; }

    // The window and view whose scene is shown; reads the layered style.
    void attach(KmWindow* window, KmGraphicsView* view);
    void setView(KmGraphicsView* view);
    KmGraphicsView* view() const;
    KmWindow* window() const;
    bool isAttached() const { return m_attached; }
    bool isLayered() const { return m_layered; }

    // Dispatches KmWinOnShowEvent (the window is about to get `showCommand`), then reads the
    // layered style again.
    void onShow(int showCommand);
    // Asks for `rect` (client pixels, inclusive) to be painted; an empty rectangle asks for
    // the whole window.
    void invalidate(const KmRect& rect);
    // Moves the back buffer's pixels at `target` less `offset` to `target` (client pixels,
    // inclusive), and the parts of them still waiting for a paint along with them. False when
    // the buffer is not the window's current picture (no buffer, another size or scale, a
    // whole repaint due, minimised) or a rectangle reaches outside it.
    bool movePixels(const KmRect& target, const KmPoint& offset);
    // Paints what `paint` names (everything without it) into the back buffer and pushes the
    // buffer to the screen; `dc` is the paint DC of WM_PAINT, or null.
    void present(HDC dc, const PAINTSTRUCT* paint);

    // The message map. Returns whether the message was handled, with its result; an
    // unhandled message goes to default processing.
    bool processMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Runs accessible `action` of `item` after the current message, from the window's own
    // queue: an accessibility client's call must return before anything it triggers can
    // close the window. The item is held weakly and skipped if it is gone by then.
    void postAction(KmGraphicsItem* item, int action);

    const KmDibSurface& backBuffer() const { return m_backBuffer; }
    // The part of the back buffer the last frame put on the screen (device pixels, inclusive
    // right and bottom): the whole buffer or what the frame repainted; empty when the frame
    // pushed nothing.
    const KmRect& lastPushed() const { return m_lastPushed; }
    const KmMessageTranslator& translator() const { return m_translator; }

    // The registered message that runs posted actions.
    static UINT actionMessage();

private:
    // The translator's events for one message; nothing once the host is dead or without a
    // view.
    KmMessageTranslator::Outcome translate(UINT message, WPARAM wParam, LPARAM lParam);
    bool canDispatch() const;
    void onCaptureChanged(HWND newCapture);
    void onMouseLeave();
    void trackMouseLeave(bool nonClient);
    void runActions();
    void fillMinMaxInfo(MINMAXINFO* info) const;
    bool getObject(WPARAM wParam, LPARAM lParam, LRESULT* result);
    void onDpiChanged(WPARAM wParam, LPARAM lParam);
    // Puts `dirty` of the back buffer (device pixels) on the layered window, which stays at
    // `windowRect`; the whole buffer when `dirty` is empty or the system refuses the part.
    void pushLayered(HDC target, const RECT& windowRect, const KmRect& dirty);
    double scale() const;

    HWND m_hwnd = nullptr;
    KmHostWindow* m_host = nullptr;
    bool m_attached = false;
    KmDibSurface m_backBuffer;
    KmWeakPtr<KmRttiObject> m_window;
    KmMessageTranslator m_translator;
    bool m_layered = false;
    // The next push must be the whole buffer: nothing of it is on the screen yet, or what is
    // there belongs to another buffer or scale.
    bool m_pushWhole = true;
    double m_pushedScale = 1.0;
    KmRect m_lastPushed;
    // The part of the buffer whose pixels movePixels moved since the last push.
    KmRect m_moved;
    // The adapter took the capture for a client press and has not let it go: a capture
    // change now means the press lost its release. (The system's move loop takes and
    // releases the capture on its own, which is no loss.)
    bool m_ownsCapture = false;
    // TrackMouseEvent is armed for the client area / the non-client area.
    bool m_trackingLeave = false;
    bool m_trackingNcLeave = false;
    struct PendingAction {
        KmWeakPtr<KmRttiObject> item;
        int action;
    };
    std::vector<PendingAction, KmPoolAllocator<PendingAction>> m_pendingActions;
};
