#include "gui/core/KmClassRegistry.h"

#include "gui/core/KmMetaClass.h"
#include "gui/core/KmSingleton.h"

KmClassRegistry* KmClassRegistry::instance()
{
    return KmSingleton<KmClassRegistry>::instance();
}

bool KmClassRegistry::hasClass(const KmString& name) const
{
    return m_byName.contains(name);
}

const KmMetaClass* KmClassRegistry::findClass(const KmString& name) const
{
    return m_byName.value(name, nullptr);
}

KmClassRegistry::ClassList KmClassRegistry::classes() const
{
    ClassList list;
    list.reserve(std::size_t(m_byName.count()));
    for (auto it = m_byName.begin(); it != m_byName.end(); ++it)
        list.push_back(it.value());
    return list;
}

const KmMetaClass* KmClassRegistry::findClassByTag(std::uint32_t tag) const
{
    return m_byTag.value(tag, nullptr);
}

bool KmClassRegistry::registerClass(const KmMetaClass* record, const KmString& name, std::uint32_t tag)
{
    if (!record || m_byName.contains(name) || m_byTag.contains(tag))
        return false;
    if (!m_byName.insert(name, record))
        return false;
    if (!m_byTag.insert(tag, record)) {
        m_byName.remove(name);
        return false;
    }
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
