#pragma once

#include "gui/app/KmResourceMapping.h"

// The "dll" scheme: the image tables compiled into the executable, copied into the store by
// `registerTable` and kept for the whole run.
class KmResourceMappingDLL : public KmResourceMapping {
    KM_OBJECT(KmResourceMappingDLL)

public:
    KmResourceMappingDLL();
    ~KmResourceMappingDLL() override;
};
