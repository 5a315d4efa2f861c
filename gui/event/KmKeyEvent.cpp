#include "gui/event/KmKeyEvent.h"

#include <windows.h>

#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsScene.h"

KM_DEFINE_CLASS(KmKeyEvent, KmSceneEvent, 0)
KM_DEFINE_CLASS(KmKeyDownEvent, KmKeyEvent, 0)
KM_DEFINE_CLASS(KmKeyUpEvent, KmKeyEvent, 0)
KM_DEFINE_CLASS(KmCharEvent, KmSceneEvent, 0)
KM_REGISTER_CLASS(KmKeyEvent)
KM_REGISTER_CLASS(KmKeyDownEvent)
KM_REGISTER_CLASS(KmKeyUpEvent)
KM_REGISTER_CLASS(KmCharEvent)

namespace {

bool keyIsDown(int virtualKey)
{
    return (static_cast<unsigned short>(GetKeyState(virtualKey)) & 0xFF00) != 0;
}

// Key and character events share their road: the key grabber, the item addressed, the focus
// item.
KmGraphicsItem* keyTarget(KmGraphicsScene* scene, KmGraphicsItem* explicitTarget)
{
    if (!scene)
        return explicitTarget;
    if (KmGraphicsItem* grabber = scene->role(KmGraphicsScene::KeyGrabberRole))
        return grabber;
    if (explicitTarget)
        return explicitTarget;
    return scene->focusItem();
}

// The key grabber takes keys whether or not it has the focus: a modal panel keeps every key
// even after a click inside it moved the focus.
bool keyAccepts(KmGraphicsItem* item)
{
    if (!item)
        return false;
    if (item->hasFocus())
        return true;
    KmGraphicsScene* scene = item->scene();
    return scene
        && (scene->mouseGrabberItem() == item || scene->role(KmGraphicsScene::KeyGrabberRole) == item);
}

} // namespace

KmKeyEvent::KmKeyEvent(std::uint32_t virtualKey, std::uint32_t keyData)
    : m_virtualKey(virtualKey)
    , m_keyData(keyData)
    , m_modifierFlags(currentModifierFlags())
{
}

KmKeyEvent::~KmKeyEvent() = default;
KmKeyDownEvent::~KmKeyDownEvent() = default;
KmKeyUpEvent::~KmKeyUpEvent() = default;
KmCharEvent::~KmCharEvent() = default;

bool KmKeyEvent::isModifierKeyDown(std::uint32_t mask)
{
    switch (mask) {
    case kShiftMask:
        return keyIsDown(VK_SHIFT);
    case kControlMask:
        return keyIsDown(VK_CONTROL);
    case kAltMask:
        return keyIsDown(VK_MENU);
    default:
        return false;
    }
}

std::uint8_t KmKeyEvent::currentModifierFlags()
{
    std::uint8_t flags = 0;
    if (keyIsDown(VK_SHIFT))
        flags |= ShiftModifier;
    if (keyIsDown(VK_CONTROL))
        flags |= ControlModifier;
    if (keyIsDown(VK_MENU))
        flags |= AltModifier;
    return flags;
}

KmGraphicsItem* KmKeyEvent::resolveTarget(KmGraphicsScene* scene)
{
    return keyTarget(scene, target());
}

bool KmKeyEvent::acceptsItem(KmGraphicsItem* item)
{
    return keyAccepts(item);
}

KmGraphicsItem* KmCharEvent::resolveTarget(KmGraphicsScene* scene)
{
    return keyTarget(scene, target());
}

bool KmCharEvent::acceptsItem(KmGraphicsItem* item)
{
    return keyAccepts(item);
}
