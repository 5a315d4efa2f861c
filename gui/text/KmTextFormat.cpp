#include "gui/text/KmTextFormat.h"

KM_DEFINE_CLASS(KmTextFormat, KmRttiObject, kmTag("TFAT"))
KM_REGISTER_CLASS(KmTextFormat)
