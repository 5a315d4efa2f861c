#pragma once

#include "gui/core/KmMap.h"
#include "gui/core/KmString.h"
#include "gui/core/KmVariant.h"

// The properties an object was given by name beyond those of its class's property table:
// an ordered map from name to value, held by each object that supports named properties.
class KmDynamicProperties {
public:
    // Stores `value` under `name`, replacing an earlier value. False only when memory ran
    // out, with nothing changed.
    bool set(const KmString& name, const KmVariant& value);
    // The value stored under `name`, or a null variant.
    KmVariant value(const KmString& name) const;
    bool contains(const KmString& name) const;
    // Forgets `name`; false when it was not there.
    bool remove(const KmString& name);
    int count() const { return m_values.count(); }

private:
    KmMap<KmString, KmVariant> m_values;
};
