#include "gui/event/KmHoverEvent.h"

#include "gui/scene/KmGraphicsItem.h"

KM_DEFINE_CLASS(KmHoverEvent, KmSceneEvent, 0)
KM_DEFINE_CLASS(KmHoverEnterEvent, KmHoverEvent, 0)
KM_DEFINE_CLASS(KmHoverGainEvent, KmHoverEvent, 0)
KM_DEFINE_CLASS(KmHoverLeaveEvent, KmHoverEvent, 0)
KM_REGISTER_CLASS(KmHoverEvent)
KM_REGISTER_CLASS(KmHoverEnterEvent)
KM_REGISTER_CLASS(KmHoverGainEvent)
KM_REGISTER_CLASS(KmHoverLeaveEvent)

KmHoverEvent::~KmHoverEvent() = default;
KmHoverEnterEvent::~KmHoverEnterEvent() = default;
KmHoverLeaveEvent::~KmHoverLeaveEvent() = default;
KmHoverGainEvent::~KmHoverGainEvent() = default;

bool KmHoverEvent::acceptsItem(KmGraphicsItem* item)
{
    return item && item->testFlag(KmGraphicsItem::AcceptsHover);
}
