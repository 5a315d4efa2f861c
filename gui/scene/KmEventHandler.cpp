#include "gui/scene/KmEventHandler.h"

KM_DEFINE_CLASS(KmEventHandler, KmRttiObject, kmTag("EHER"))
KM_REGISTER_CLASS(KmEventHandler)

KmEventHandler::~KmEventHandler() = default;

void KmEventHandler::handleEvent(KmSceneEvent*) {}
