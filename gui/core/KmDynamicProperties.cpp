#include "gui/core/KmDynamicProperties.h"

void KmDynamicProperties::set(const KmString& name, const KmVariant& value)
{
    auto found = m_values.find(name);
    if (found != m_values.end())
        found->second = value;
    else
        m_values.emplace(name, value);
}

KmVariant KmDynamicProperties::value(const KmString& name) const
{
    auto found = m_values.find(name);
    return found == m_values.end() ? KmVariant() : found->second;
}

bool KmDynamicProperties::contains(const KmString& name) const
{
    return m_values.find(name) != m_values.end();
}

bool KmDynamicProperties::remove(const KmString& name)
{
    return m_values.erase(name) > 0;
}
