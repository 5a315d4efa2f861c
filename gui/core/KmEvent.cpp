/*
 * Defines the class record of KmEvent, with KmRttiObject as base.
 */
#include "gui/core/KmEvent.h"

KM_DEFINE_CLASS(KmEvent, KmRttiObject, 0)
