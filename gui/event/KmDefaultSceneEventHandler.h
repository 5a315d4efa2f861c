#pragma once

#include <cstdint>

#include "gui/scene/KmSceneEventHandler.h"

class KmCharEvent;
class KmEventAcceptedEvent;
class KmHoverEnterEvent;
class KmHoverGainEvent;
class KmHoverLeaveEvent;
class KmKeyDownEvent;
class KmKeyUpEvent;
class KmMouseDownEvent;
class KmMouseEvent;
class KmMouseMoveEvent;
class KmMouseUpEvent;
class KmMouseWheelEvent;
class KmResizeEvent;

// The scene's handler: it turns presses and releases into clicks, gives a pressed item an
// implicit mouse grab (so that the release reaches it wherever it happens), and runs drags
// of Movable items with their start, move, end and drop events. It keeps its state in the
// scene's roles (press item, drag item, dragging item).
//
// A press always starts from a clean slate: the grabs, the drag and the pressed look left by
// a press whose release never came (the window lost the mouse capture) are finished first.
class KmDefaultSceneEventHandler : public KmSceneEventHandler {
    KM_OBJECT(KmDefaultSceneEventHandler)

public:
    explicit KmDefaultSceneEventHandler(KmGraphicsScene* scene = nullptr);
    ~KmDefaultSceneEventHandler() override;

    // Nothing for an accepted event; else the virtual of the event's class.
    void handleEvent(KmSceneEvent* event) override;

    // Implicit grabs given by presses and not yet released.
    int implicitGrabs() const { return m_implicitGrabs; }
    // Whether a press is waiting for its release.
    bool isPressActive() const { return m_pressActive; }

    // Ends a press whose release never came, as the release would have: the implicit grabs
    // go, a drag in progress ends, and the press item gets a release (so that it drops its
    // pressed look) without any click. Nothing when no press is waiting. The view's handler
    // runs this before it tracks hover and click focus for a new press. May delete anything;
    // returns false when this handler went with it.
    bool finishStalePress(KmMouseEvent* press);

protected:
    virtual void mouseDown(KmMouseDownEvent* event);
    virtual void mouseUp(KmMouseUpEvent* event);
    virtual void mouseWheel(KmMouseWheelEvent* event);
    virtual void mouseMove(KmMouseMoveEvent* event);
    virtual void keyDown(KmKeyDownEvent* event);
    virtual void keyUp(KmKeyUpEvent* event);
    virtual void charEvent(KmCharEvent* event);
    virtual void hoverEnter(KmHoverEnterEvent* event);
    virtual void hoverGain(KmHoverGainEvent* event);
    virtual void hoverLeave(KmHoverLeaveEvent* event);
    virtual void eventAccepted(KmEventAcceptedEvent* event);
    virtual void resize(KmResizeEvent* event);

private:
    // Pops the implicit grabs of earlier presses.
    void popImplicitGrabs();

    std::uint32_t m_reserved = 0;
    int m_implicitGrabs = 0;
    bool m_pressActive = false;
};
