/*
 * Passes wheel turns and track presses on to the bar the handler is bound to, which turns them
 * into value changes. A press also gets the base handler's treatment afterwards; a wheel turn ends
 * here.
 */
#include "gui/widgets/KmScrollBarEventHandler.h"

#include "gui/core/KmLifeGuard.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/widgets/KmScrollBar.h"

KM_DEFINE_CLASS(KmScrollBarEventHandler, KmWidgetEventHandler, kmTag("SBEH"))
KM_REGISTER_CLASS(KmScrollBarEventHandler)

KmScrollBarEventHandler::KmScrollBarEventHandler(KmGraphicsItem* item)
    : KmWidgetEventHandler(item)
{
}

KmScrollBarEventHandler::~KmScrollBarEventHandler() = default;

void KmScrollBarEventHandler::mouseWheel(KmMouseWheelEvent* event)
{
    KmScrollBar* bar = kmCast<KmScrollBar>(item());
    // On any other item the event is left unaccepted.
    if (!bar)
        return;
    // Accepted first, so nothing is left to do after wheel(), whose reactions may delete this
    // handler.
    event->accept();
    bar->wheel(event->delta());
}

void KmScrollBarEventHandler::mouseDown(KmMouseDownEvent* event)
{
    KmScrollBar* bar = kmCast<KmScrollBar>(item());
    if (bar) {
        // The step moves the area's content, whose reactions may delete the bar and this
        // handler with it.
        const KmLifeGuard self(this);
        bar->pressTrack(bar->mapFromSceneF(KmPointF(event->scenePos())));
        if (!self)
            return;
    }
    KmWidgetEventHandler::mouseDown(event);
}
