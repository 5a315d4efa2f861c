/*
 * Sorts the events reaching an item into one virtual per event class, so that a derived handler
 * overrides just what it cares about. handleEvent looks the class up in a table and calls the
 * matching method last. The defaults answer hover and focus changes by updating the item and leave
 * the other kinds alone.
 */
#include "gui/event/KmDefaultItemEventHandler.h"

#include "gui/event/KmEventVirtualTable.h"
#include "gui/event/KmHoverEvent.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmSceneDragEvent.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmGraphicsItem.h"

KM_DEFINE_CLASS(KmDefaultItemEventHandler, KmItemEventHandler, kmTag("DIEH"))
KM_REGISTER_CLASS(KmDefaultItemEventHandler)

KmDefaultItemEventHandler::KmDefaultItemEventHandler(KmGraphicsItem* item)
    : KmItemEventHandler(item)
{
}

KmDefaultItemEventHandler::~KmDefaultItemEventHandler() = default;

void KmDefaultItemEventHandler::handleEvent(KmSceneEvent* event)
{
    if (!event || event->isAccepted())
        return;
    using Table = KmEventVirtualTable<KmDefaultItemEventHandler>;
    using Self = KmDefaultItemEventHandler;
    // Built on the first call and shared by all handlers of this type. An event class without an
    // entry finds no call, and the event passes through untouched.
    static const Table table{
        Table::entry<KmMouseDownEvent, &Self::mouseDown>(),
        Table::entry<KmMouseUpEvent, &Self::mouseUp>(),
        Table::entry<KmMouseWheelEvent, &Self::mouseWheel>(),
        Table::entry<KmMouseMoveEvent, &Self::mouseMove>(),
        Table::entry<KmMouseDbClickEvent, &Self::mouseDbClick>(),
        Table::entry<KmMouseClickedEvent, &Self::mouseClicked>(),
        Table::entry<KmKeyDownEvent, &Self::keyDown>(),
        Table::entry<KmKeyUpEvent, &Self::keyUp>(),
        Table::entry<KmCharEvent, &Self::charEvent>(),
        Table::entry<KmHoverEnterEvent, &Self::hoverEnter>(),
        Table::entry<KmHoverLeaveEvent, &Self::hoverLeave>(),
        Table::entry<KmFocusInEvent, &Self::focusIn>(),
        Table::entry<KmFocusOutEvent, &Self::focusOut>(),
        Table::entry<KmDragStartEvent, &Self::dragStart>(),
        Table::entry<KmDragMoveEvent, &Self::dragMove>(),
        Table::entry<KmDragEndEvent, &Self::dragEnd>(),
    };
    // The call is the last thing done: the virtual may delete this handler.
    if (Table::Call call = table.find(event->eventType()))
        call(this, event);
}

// The empty bodies do not accept the event; an override that wants handlers like this one to skip
// it afterwards has to accept it itself.
void KmDefaultItemEventHandler::mouseDown(KmMouseDownEvent*) {}
void KmDefaultItemEventHandler::mouseUp(KmMouseUpEvent*) {}
void KmDefaultItemEventHandler::mouseWheel(KmMouseWheelEvent*) {}
void KmDefaultItemEventHandler::mouseMove(KmMouseMoveEvent*) {}
void KmDefaultItemEventHandler::mouseDbClick(KmMouseDbClickEvent*) {}
void KmDefaultItemEventHandler::mouseClicked(KmMouseClickedEvent*) {}
void KmDefaultItemEventHandler::keyDown(KmKeyDownEvent*) {}
void KmDefaultItemEventHandler::keyUp(KmKeyUpEvent*) {}
void KmDefaultItemEventHandler::charEvent(KmCharEvent*) {}

void KmDefaultItemEventHandler::hoverEnter(KmHoverEnterEvent*)
{
    // The item may be null, as the constructor allows, and then there is nothing to repaint. The
    // event is left unaccepted.
    if (KmGraphicsItem* owner = item())
        owner->update();
}

void KmDefaultItemEventHandler::hoverLeave(KmHoverLeaveEvent*)
{
    if (KmGraphicsItem* owner = item())
        owner->update();
}

void KmDefaultItemEventHandler::focusIn(KmFocusInEvent*)
{
    if (KmGraphicsItem* owner = item())
        owner->update();
}

void KmDefaultItemEventHandler::focusOut(KmFocusOutEvent*)
{
    if (KmGraphicsItem* owner = item())
        owner->update();
}

// On a press over a movable item the default scene handler takes the item to drag from the start
// event's acceptor; this empty body accepts nothing.
void KmDefaultItemEventHandler::dragStart(KmDragStartEvent*) {}
void KmDefaultItemEventHandler::dragMove(KmDragMoveEvent*) {}
void KmDefaultItemEventHandler::dragEnd(KmDragEndEvent*) {}
