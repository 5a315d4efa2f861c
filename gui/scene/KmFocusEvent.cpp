/*
 * Registers the focus event classes and restricts the items they accept to those that can take
 * focus.
 */
#include "gui/scene/KmFocusEvent.h"

#include "gui/scene/KmGraphicsItem.h"

KM_DEFINE_CLASS(KmFocusEvent, KmSceneEvent, 0)
KM_DEFINE_CLASS(KmFocusInEvent, KmFocusEvent, 0)
KM_DEFINE_CLASS(KmFocusOutEvent, KmFocusEvent, 0)
KM_DEFINE_CLASS(KmFocusGainEvent, KmFocusEvent, 0)
KM_REGISTER_CLASS(KmFocusEvent)
KM_REGISTER_CLASS(KmFocusInEvent)
KM_REGISTER_CLASS(KmFocusOutEvent)
KM_REGISTER_CLASS(KmFocusGainEvent)

KmFocusEvent::~KmFocusEvent() = default;
KmFocusInEvent::~KmFocusInEvent() = default;
KmFocusOutEvent::~KmFocusOutEvent() = default;
KmFocusGainEvent::~KmFocusGainEvent() = default;

bool KmFocusEvent::acceptsItem(KmGraphicsItem* item)
{
    // The in, out and gain events inherit this test; a null item is refused before its flag is
    // read.
    return item && item->testFlag(KmGraphicsItem::Focusable);
}
