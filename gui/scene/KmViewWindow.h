#pragma once

#include "gui/core/KmPoint.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmSize.h"

class KmGraphicsView;

// The native window a view shows its scene in, as the view sees it: invalidate a part of
// the client area, the client size, and screen mapping. The host window of the window layer
// implements it; tests use a recording stand-in that paints into an off-screen buffer.
//
// All rectangles and points are in window client pixels (rectangles with inclusive right and
// bottom) unless named screen.
class KmViewWindow {
public:
    using Factory = KmViewWindow* (*)();

    // Deleted by the view that created it (KmGraphicsView::show), or by its own owner.
    virtual ~KmViewWindow();

    // The view now shows its scene in this window / no longer does.
    virtual void attachView(KmGraphicsView* view) = 0;
    virtual void detachView(KmGraphicsView* view) = 0;
    // Creates the native window when there is none, then shows it with the ShowWindow
    // command on `rect` (screen pixels).
    virtual void show(int showCommand, const KmRect& rect) = 0;
    // The client area's size; (0, 0) without a native window.
    virtual KmSize clientSize() const = 0;
    // Asks for `rect` to be repainted; an empty rectangle asks for the whole window. The part
    // of the back buffer asked for is cleared to transparent first, so a repaint never
    // blends over the previous frame.
    virtual void invalidate(const KmRect& rect) = 0;
    // Moves the pixels of the window's kept picture (its back buffer) that lie at `target`
    // less `offset` to `target`, with every part of them still waiting to be repainted:
    // scrolling, for a caller whose scene now shows there what was shown at the source, moved.
    // False, with nothing moved, for a window that keeps no picture between paints or whose
    // picture is about to be painted anew as a whole; the caller then asks for a repaint.
    virtual bool movePixels(const KmRect& target, const KmPoint& offset);
    // Client to screen and back; false (point unchanged) without a native window.
    virtual bool mapToScreen(KmPoint* point) const = 0;
    virtual bool mapFromScreen(KmPoint* point) const = 0;
    // Device pixels per client pixel: the window's DPI / 96. Back buffers, the layers cached
    // for them and the rectangles pushed to the screen are in device pixels, and a change of
    // this value makes all of them anew. Every reader of the window's scale asks here.
    virtual double scale() const { return 1.0; }

    // The function that makes the window a view creates when it is first shown; the window
    // layer installs it. Returns the previous one.
    static Factory setFactory(Factory factory);
    // A new window from the installed factory, or null without one.
    static KmViewWindow* create();

protected:
    KmViewWindow() = default;

private:
    KmViewWindow(const KmViewWindow&) = delete;
    KmViewWindow& operator=(const KmViewWindow&) = delete;
};
