#include "gui/widgets/KmPushButtonEventHandler.h"

#include <windows.h>

#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/window/KmItemClick.h"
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

namespace {

// Bit 30 of a key message's lParam: the key was already down (an auto-repeat).
constexpr std::uint32_t kKeyWasDown = 1u << 30;

} // namespace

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

void KmPushButtonEventHandler::keyDown(KmKeyDownEvent* event)
{
    if (event->virtualKey() != VK_SPACE || event->hasModifier(KmKeyEvent::ControlModifier)
        || event->hasModifier(KmKeyEvent::AltModifier) || !kmCast<KmPushButton>(item())) {
        KmWidgetEventHandler::keyDown(event);
        return;
    }
    event->accept();
    if (event->keyData() & kKeyWasDown)
        return;
    // The click's slots may delete the button and this handler with it: nothing is touched
    // after it.
    KmItemClick::send(item());
}
