#pragma once

#include "gui/core/KmVariant.h"

class KmRttiObject;

// The one way this layer puts an object pointer (an item, a parent) into a KmVariant. A
// pointer to a class that is only forward-declared where the variant is built would
// otherwise pick the bool constructor and silently become `true`.
inline KmVariant kmObjectVariant(KmRttiObject* object)
{
    KmVariant value;
    value.setObject(object);
    return value;
}
