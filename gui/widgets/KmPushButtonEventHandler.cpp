#include "gui/widgets/KmPushButtonEventHandler.h"

#include "gui/event/KmMouseEvent.h"
// KmPushButton.h reads its weakly held parts inline.
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"

KM_DEFINE_CLASS(KmPushButtonEventHandler, KmWidgetEventHandler, kmTag("PBEH"))
KM_REGISTER_CLASS(KmPushButtonEventHandler)

KmPushButtonEventHandler::KmPushButtonEventHandler(KmGraphicsItem* item)
    : KmWidgetEventHandler(item)
{
}

KmPushButtonEventHandler::~KmPushButtonEventHandler() = default;

void KmPushButtonEventHandler::mouseDown(KmMouseDownEvent* event)
{
    if (KmPushButton* button = kmCast<KmPushButton>(item()))
        button->offsetContent(true);
    KmWidgetEventHandler::mouseDown(event);
}

void KmPushButtonEventHandler::mouseUp(KmMouseUpEvent* event)
{
    if (KmPushButton* button = kmCast<KmPushButton>(item()))
        button->offsetContent(false);
    KmWidgetEventHandler::mouseUp(event);
}
