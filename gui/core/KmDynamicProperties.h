#pragma once

#include <functional>
#include <map>

#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmString.h"
#include "gui/core/KmVariant.h"

// The properties an object was given by name beyond those of its class's property table:
// an ordered map from name to value, held by each object that supports named properties.
class KmDynamicProperties {
public:
    // Stores `value` under `name`, replacing an earlier value.
    void set(const KmString& name, const KmVariant& value);
    // The value stored under `name`, or a null variant.
    KmVariant value(const KmString& name) const;
    bool contains(const KmString& name) const;
    // Forgets `name`; false when it was not there.
    bool remove(const KmString& name);
    int count() const { return int(m_values.size()); }

private:
    using Map = std::map<KmString, KmVariant, std::less<KmString>,
                         KmPoolAllocator<std::pair<const KmString, KmVariant>>>;
    Map m_values;
};
