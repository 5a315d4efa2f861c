#pragma once

#include "gui/scene/KmItemEventHandler.h"

class KmCharEvent;
class KmDragEndEvent;
class KmDragMoveEvent;
class KmDragStartEvent;
class KmFocusInEvent;
class KmFocusOutEvent;
class KmHoverEnterEvent;
class KmHoverLeaveEvent;
class KmKeyDownEvent;
class KmKeyUpEvent;
class KmMouseClickedEvent;
class KmMouseDbClickEvent;
class KmMouseDownEvent;
class KmMouseMoveEvent;
class KmMouseUpEvent;
class KmMouseWheelEvent;

// An item handler that splits events into one virtual per kind, chosen by the event's exact
// class. Hover and focus changes repaint the item; everything else does nothing here.
//
// Every virtual may delete the handler (an item that replaces its own handler) or the item;
// the handler touches nothing of itself after calling one.
class KmDefaultItemEventHandler : public KmItemEventHandler {
    KM_OBJECT(KmDefaultItemEventHandler)

public:
    explicit KmDefaultItemEventHandler(KmGraphicsItem* item = nullptr);
    ~KmDefaultItemEventHandler() override;

    // Nothing for an accepted event; else the virtual of the event's class.
    void handleEvent(KmSceneEvent* event) override;

protected:
    virtual void mouseDown(KmMouseDownEvent* event);
    virtual void mouseUp(KmMouseUpEvent* event);
    virtual void mouseWheel(KmMouseWheelEvent* event);
    virtual void mouseMove(KmMouseMoveEvent* event);
    virtual void mouseDbClick(KmMouseDbClickEvent* event);
    virtual void mouseClicked(KmMouseClickedEvent* event);
    virtual void keyDown(KmKeyDownEvent* event);
    virtual void keyUp(KmKeyUpEvent* event);
    virtual void charEvent(KmCharEvent* event);
    virtual void hoverEnter(KmHoverEnterEvent* event);
    virtual void hoverLeave(KmHoverLeaveEvent* event);
    virtual void focusIn(KmFocusInEvent* event);
    virtual void focusOut(KmFocusOutEvent* event);
    virtual void dragStart(KmDragStartEvent* event);
    virtual void dragMove(KmDragMoveEvent* event);
    virtual void dragEnd(KmDragEndEvent* event);
};
