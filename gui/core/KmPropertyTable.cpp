#include "gui/core/KmPropertyTable.h"

KmPropertyTable::~KmPropertyTable()
{
    for (auto& entry : m_accessors)
        delete entry.second;
}

bool KmPropertyTable::registerProperty(const KmString& name, KmPropertyAccessor* accessor)
{
    if (!accessor || m_accessors.find(name) != m_accessors.end()) {
        delete accessor;
        return false;
    }
    m_accessors.emplace(name, accessor);
    return true;
}

const KmPropertyAccessor* KmPropertyTable::accessor(const KmString& name) const
{
    auto found = m_accessors.find(name);
    return found == m_accessors.end() ? nullptr : found->second;
}

bool KmPropertyTable::beginRegistration()
{
    if (m_registered)
        return false;
    m_registered = true;
    return true;
}
