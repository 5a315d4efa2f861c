/*
 * Gives a widget its default look and behaviour. The constructor makes a background child and an
 * event handler that is pointed at it; later calls look that handler up, or swap it while its
 * background and signals carry over. Whether a press drags the window is settled separately, by a
 * walk up the parents.
 */
#include "gui/widgets/KmWidgetItem.h"

#include "gui/event/KmWidgetEventHandler.h"
#include "gui/scene/KmAnchors.h"
#include "gui/widgets/KmGraphicsFrameItem.h"

KM_DEFINE_CLASS(KmWidgetItem, KmGraphicsItem, kmTag("WTIM"))
KM_REGISTER_CLASS(KmWidgetItem)

KmWidgetItem::KmWidgetItem(KmGraphicsItem* parent)
    : KmGraphicsItem(parent)
{
    setFlags(flags() | Focusable | AcceptsHover | StopsFocusSearch | StopsMouseSearch | ChildrenInsideBounds
             | HasNoContents | WidgetMarker);
    setFocusPolicy(ClickFocus);
    setAcceptedMouseButtons(1);

    KmGraphicsFrameItem* background = new KmGraphicsFrameItem(this);
    if (background) {
        background->setName(KmString("background"));
        if (KmAnchors* anchors = background->anchors())
            anchors->setFill(this);
        m_background = background;
    }
    if (KmWidgetEventHandler* handler = new KmWidgetEventHandler(this)) {
        handler->setFrameItem(background, background);
        setEventHandler(handler);
    }
}

KmWidgetItem::~KmWidgetItem()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
}

// A button with 0 inside a title bar with 1 gives false, as the button decides first; a label with
// -1 in the same bar passes the question up and gives true.
bool KmWidgetItem::dragsWindow(const KmGraphicsItem* item)
{
    for (; item; item = item->parentItem()) {
        const KmWidgetItem* widget = kmCast<KmWidgetItem>(item);
        if (!widget)
            continue;
        if (widget->windowDrag() == DragsWindow)
            return true;
        if (widget->windowDrag() == NoWindowDrag)
            return false;
    }
    return false;
}

KmWidgetEventHandler* KmWidgetItem::widgetEventHandler() const
{
    return kmCast<KmWidgetEventHandler>(eventHandler());
}

void KmWidgetItem::setWidgetEventHandler(KmWidgetEventHandler* handler)
{
    if (!handler || handler == eventHandler())
        return;
    // The takeover comes before setEventHandler(), which disposes of the previous handler. If that
    // was no widget handler there are no signals to carry, and only the background is handed over.
    if (KmWidgetEventHandler* previous = widgetEventHandler())
        handler->takeOver(previous);
    else if (KmGraphicsFrameItem* frame = m_background.data())
        handler->setFrameItem(frame, frame);
    setEventHandler(handler);
}

KmEventSignalDispatch* KmWidgetItem::eventSignals()
{
    KmWidgetEventHandler* handler = widgetEventHandler();
    return handler ? handler->signalDispatch() : nullptr;
}
