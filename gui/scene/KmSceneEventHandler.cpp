/*
 * Passes the scene to the callback template as its owner and registers the class under
 * KmEventHandler.
 */
#include "gui/scene/KmSceneEventHandler.h"

KM_DEFINE_CLASS(KmSceneEventHandler, KmEventHandler, kmTag("SEHR"))
KM_REGISTER_CLASS(KmSceneEventHandler)

KmSceneEventHandler::KmSceneEventHandler(KmGraphicsScene* scene)
    : KmCallbackEventHandler<KmGraphicsScene>(scene)
{
}

KmSceneEventHandler::~KmSceneEventHandler() = default;
