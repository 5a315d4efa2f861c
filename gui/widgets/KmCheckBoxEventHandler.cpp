#include "gui/widgets/KmCheckBoxEventHandler.h"

#include <windows.h>

#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/widgets/KmCheckBox.h"

KM_DEFINE_CLASS(KmCheckBoxEventHandler, KmPushButtonEventHandler, kmTag("CBER"))

namespace {

// Bit 30 of a key message's lParam: the key was already down (an auto-repeat).
constexpr std::uint32_t kKeyWasDown = 1u << 30;

} // namespace

KmCheckBoxEventHandler::KmCheckBoxEventHandler(KmGraphicsItem* item)
    : KmPushButtonEventHandler(item)
{
}

KmCheckBoxEventHandler::~KmCheckBoxEventHandler() = default;

void KmCheckBoxEventHandler::updateIcon()
{
    if (KmCheckBox* box = kmCast<KmCheckBox>(item()))
        box->updateIcon();
}

void KmCheckBoxEventHandler::mouseDown(KmMouseDownEvent* event)
{
    KmPushButtonEventHandler::mouseDown(event);
    updateIcon();
}

void KmCheckBoxEventHandler::mouseUp(KmMouseUpEvent* event)
{
    KmPushButtonEventHandler::mouseUp(event);
    updateIcon();
}

void KmCheckBoxEventHandler::mouseClicked(KmMouseClickedEvent* event)
{
    KmCheckBox* box = kmCast<KmCheckBox>(item());
    if (!box)
        return;
    event->accept();
    // The box's event handlers may delete the box and this handler with it.
    box->setChecked(!box->isChecked());
}

void KmCheckBoxEventHandler::keyDown(KmKeyDownEvent* event)
{
    KmCheckBox* box = kmCast<KmCheckBox>(item());
    if (!box || event->virtualKey() != VK_SPACE || (event->keyData() & kKeyWasDown))
        return;
    if (event->hasModifier(KmKeyEvent::ControlModifier) || event->hasModifier(KmKeyEvent::AltModifier))
        return;
    event->accept();
    // As a click: the box's event handlers may delete the box and this handler with it.
    box->setChecked(!box->isChecked());
}

void KmCheckBoxEventHandler::hoverEnter(KmHoverEnterEvent* event)
{
    KmPushButtonEventHandler::hoverEnter(event);
    updateIcon();
}

void KmCheckBoxEventHandler::hoverLeave(KmHoverLeaveEvent* event)
{
    KmPushButtonEventHandler::hoverLeave(event);
    updateIcon();
}

void KmCheckBoxEventHandler::focusIn(KmFocusInEvent* event)
{
    KmPushButtonEventHandler::focusIn(event);
    updateIcon();
}

void KmCheckBoxEventHandler::focusOut(KmFocusOutEvent* event)
{
    KmPushButtonEventHandler::focusOut(event);
    updateIcon();
}
