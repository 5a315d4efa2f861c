#include "gui/event/KmEventAcceptedEvent.h"

KM_DEFINE_CLASS(KmEventAcceptedEvent, KmSceneEvent, 0)
KM_REGISTER_CLASS(KmEventAcceptedEvent)

KmEventAcceptedEvent::~KmEventAcceptedEvent() = default;

bool KmEventAcceptedEvent::acceptsItem(KmGraphicsItem*)
{
    return false;
}
