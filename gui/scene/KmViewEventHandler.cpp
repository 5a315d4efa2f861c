/*
 * Hands the view to the callback template as owner and registers under KmEventHandler.
 */
#include "gui/scene/KmViewEventHandler.h"

KM_DEFINE_CLASS(KmViewEventHandler, KmEventHandler, kmTag("VEHR"))
KM_REGISTER_CLASS(KmViewEventHandler)

KmViewEventHandler::KmViewEventHandler(KmGraphicsView* view)
    : KmCallbackEventHandler<KmGraphicsView>(view)
{
}

KmViewEventHandler::~KmViewEventHandler() = default;
