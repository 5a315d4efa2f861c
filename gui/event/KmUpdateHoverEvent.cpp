/*
 * Registers two scene event classes with the class macros and defines their destructors, with no
 * other logic.
 */
#include "gui/event/KmUpdateHoverEvent.h"

KM_DEFINE_CLASS(KmUpdateHoverEvent, KmSceneEvent, 0)
KM_DEFINE_CLASS(KmMouseNcToClientEvent, KmSceneEvent, 0)
KM_REGISTER_CLASS(KmUpdateHoverEvent)
KM_REGISTER_CLASS(KmMouseNcToClientEvent)

KmUpdateHoverEvent::~KmUpdateHoverEvent() = default;
KmMouseNcToClientEvent::~KmMouseNcToClientEvent() = default;
