/*
 * Forwards named property access to one map, which settles replacement and missing names.
 */
#include "gui/core/KmDynamicProperties.h"

bool KmDynamicProperties::set(const KmString& name, const KmVariant& value)
{
    // A null result from insert means nothing was stored.
    return m_values.insert(name, value) != nullptr;
}

KmVariant KmDynamicProperties::value(const KmString& name) const
{
    return m_values.value(name);
}

bool KmDynamicProperties::contains(const KmString& name) const
{
    return m_values.contains(name);
}

bool KmDynamicProperties::remove(const KmString& name)
{
    return m_values.remove(name);
}
