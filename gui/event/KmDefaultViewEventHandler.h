#pragma once

#include "gui/core/KmSlotReceiver.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmSceneObserver.h"
#include "gui/scene/KmViewEventHandler.h"

class KmCharEvent;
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
class KmPaintEvent;
class KmResizeEvent;
class KmUpdateHoverEvent;

// The view's handler: it tracks which items the mouse is over and sends them hover enter
// and leave events, gives the focus to the item clicked, moves the focus with Tab and
// Shift+Tab, paints the scene and follows the window's size.
//
// Hover is a stack of the items from a top-level item down to the innermost hovered one
// (every item of that chain, though only AcceptsHover items hear of it). The handler
// observes the view's scene, so that items leaving the scene leave the stack at once; it
// follows the view to another scene.
//
// Hover events go out through the view, one at a time; a hover handler may delete any item,
// the view or this handler, and the tracking stops at once when something it needs is gone.
class KmDefaultViewEventHandler : public KmViewEventHandler, public KmSlotReceiver, public KmSceneObserver {
    KM_OBJECT(KmDefaultViewEventHandler)

public:
    explicit KmDefaultViewEventHandler(KmGraphicsView* view = nullptr);
    // Leaves the observed scene.
    ~KmDefaultViewEventHandler() override;

    // Nothing for an accepted event; else the virtual of the event's class.
    void handleEvent(KmSceneEvent* event) override;

    // The last answer of the scene's items-at-point for the mouse (topmost first), emptied
    // at every mouse event.
    const KmGraphicsItem::ItemList& itemsUnderMouse() const { return m_itemsUnderMouse; }
    // Outermost first.
    const KmGraphicsItem::ItemList& hoverStack() const { return m_hoverStack; }

    // Observes the view's current scene (and no other); the hover state of a scene left
    // behind is dropped. Runs before every event and when the view changes its scene.
    void syncScene();

    // Items about to leave the scene leave the hover state.
    void sceneChanged(int code, KmGraphicsScene* scene, KmGraphicsItem* item) override;
    void sceneDetached(KmGraphicsScene* scene) override;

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
    virtual void resize(KmResizeEvent* event);
    virtual void paint(KmPaintEvent* event);
    virtual void updateHover(KmUpdateHoverEvent* event);

    // Hover tracking at the mouse event's position (nothing while an item grabs the mouse).
    // False when this handler was deleted meanwhile.
    bool trackHover(KmMouseEvent* event);

private:
    // The scene shown, when this handler observes it.
    KmGraphicsScene* trackedScene() const;
    // Pops hover entries down to `anchor` (all of them for null), innermost first, each
    // AcceptsHover item hearing a leave. False when this handler went meanwhile.
    bool popHoverAbove(KmGraphicsItem* anchor);
    // Sends an enter or leave to `item` through the view. False when this handler went.
    bool sendHover(KmGraphicsItem* item, bool enter);
    void updateHoverRole();
    static void removeFrom(KmGraphicsItem::ItemList& list, KmGraphicsItem* item);

    KmGraphicsItem::ItemList m_itemsUnderMouse;
    KmGraphicsItem::ItemList m_hoverStack;
};
