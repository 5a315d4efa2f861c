#include "gui/event/KmDefaultItemEventHandler.h"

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
    // Each branch ends with its call: the virtual may delete this handler.
    const KmMetaClass* type = event->eventType();
    if (type == KmMouseDownEvent::staticMetaObject())
        mouseDown(static_cast<KmMouseDownEvent*>(event));
    else if (type == KmMouseUpEvent::staticMetaObject())
        mouseUp(static_cast<KmMouseUpEvent*>(event));
    else if (type == KmMouseWheelEvent::staticMetaObject())
        mouseWheel(static_cast<KmMouseWheelEvent*>(event));
    else if (type == KmMouseMoveEvent::staticMetaObject())
        mouseMove(static_cast<KmMouseMoveEvent*>(event));
    else if (type == KmMouseDbClickEvent::staticMetaObject())
        mouseDbClick(static_cast<KmMouseDbClickEvent*>(event));
    else if (type == KmMouseClickedEvent::staticMetaObject())
        mouseClicked(static_cast<KmMouseClickedEvent*>(event));
    else if (type == KmKeyDownEvent::staticMetaObject())
        keyDown(static_cast<KmKeyDownEvent*>(event));
    else if (type == KmKeyUpEvent::staticMetaObject())
        keyUp(static_cast<KmKeyUpEvent*>(event));
    else if (type == KmCharEvent::staticMetaObject())
        charEvent(static_cast<KmCharEvent*>(event));
    else if (type == KmHoverEnterEvent::staticMetaObject())
        hoverEnter(static_cast<KmHoverEnterEvent*>(event));
    else if (type == KmHoverLeaveEvent::staticMetaObject())
        hoverLeave(static_cast<KmHoverLeaveEvent*>(event));
    else if (type == KmFocusInEvent::staticMetaObject())
        focusIn(static_cast<KmFocusInEvent*>(event));
    else if (type == KmFocusOutEvent::staticMetaObject())
        focusOut(static_cast<KmFocusOutEvent*>(event));
    else if (type == KmDragStartEvent::staticMetaObject())
        dragStart(static_cast<KmDragStartEvent*>(event));
    else if (type == KmDragMoveEvent::staticMetaObject())
        dragMove(static_cast<KmDragMoveEvent*>(event));
    else if (type == KmDragEndEvent::staticMetaObject())
        dragEnd(static_cast<KmDragEndEvent*>(event));
}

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

void KmDefaultItemEventHandler::dragStart(KmDragStartEvent*) {}
void KmDefaultItemEventHandler::dragMove(KmDragMoveEvent*) {}
void KmDefaultItemEventHandler::dragEnd(KmDragEndEvent*) {}
