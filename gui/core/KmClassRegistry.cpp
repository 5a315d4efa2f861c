#include "gui/core/KmClassRegistry.h"

#include "gui/core/KmMetaClass.h"
#include "gui/core/KmSingleton.h"

KmClassRegistry* KmClassRegistry::instance()
{
    return KmSingleton<KmClassRegistry>::instance();
}

bool KmClassRegistry::hasClass(const KmString& name) const
{
    return m_byName.find(name) != m_byName.end();
}

const KmMetaClass* KmClassRegistry::findClass(const KmString& name) const
{
    auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

const KmMetaClass* KmClassRegistry::findClassByTag(std::uint32_t tag) const
{
    auto found = m_byTag.find(tag);
    return found == m_byTag.end() ? nullptr : found->second;
}

bool KmClassRegistry::registerClass(const KmMetaClass* record, const KmString& name, std::uint32_t tag)
{
    if (!record || m_byName.find(name) != m_byName.end() || m_byTag.find(tag) != m_byTag.end())
        return false;
    m_byName.emplace(name, record);
    m_byTag.emplace(tag, record);
    return true;
}

bool KmClassRegistry::registerAtStartup(const char* name, const KmMetaClass* (*accessor)())
{
    KmClassRegistry* registry = instance();
    if (!registry)
        return false;
    KmString key(name);
    if (!registry->hasClass(key)) {
        // The accessor enters the record as it builds it; registering again covers a record
        // that was built before the registry knew the name (it then changes nothing).
        if (const KmMetaClass* record = accessor())
            registry->registerClass(record, key, record->tag());
    }
    return true;
}
