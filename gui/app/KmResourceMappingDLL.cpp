/*
 * Defines a mapping that adds no lookup to its base.
 */
#include "gui/app/KmResourceMappingDLL.h"

KM_DEFINE_CLASS(KmResourceMappingDLL, KmResourceMapping, kmTag("RMLL"))

KmResourceMappingDLL::KmResourceMappingDLL() = default;

KmResourceMappingDLL::~KmResourceMappingDLL() = default;
