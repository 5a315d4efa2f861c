/*
 * Holds accessors by name and owns them from registration until the table is destroyed.
 */
#include "gui/core/KmPropertyTable.h"

KmPropertyTable::~KmPropertyTable()
{
    for (auto it = m_accessors.begin(); it != m_accessors.end(); ++it)
        delete it.value();
}

bool KmPropertyTable::registerProperty(const KmString& name, KmPropertyAccessor* accessor)
{
    // A duplicate name is caught before insert, so the accessor already entered stays and the new
    // one is deleted.
    if (!accessor || m_accessors.contains(name) || !m_accessors.insert(name, accessor)) {
        delete accessor;
        return false;
    }
    return true;
}

const KmPropertyAccessor* KmPropertyTable::accessor(const KmString& name) const
{
    return m_accessors.value(name, nullptr);
}

bool KmPropertyTable::beginRegistration()
{
    if (m_registered)
        return false;
    m_registered = true;
    return true;
}
