#include "gui/app/KmResourceLib.h"

#include "gui/app/KmResourceMapping.h"
#include "gui/app/KmResourceMappingDLL.h"
#include "gui/app/KmResourceMappingFile.h"
#include "gui/app/KmUrl.h"
#include "gui/core/KmMetaClass.h"
#include "gui/core/KmSingleton.h"
#include "resources/KmEmbeddedTable.h"

KM_DEFINE_CLASS(KmResourceLib, KmRttiObject, kmTag("RLIB"))

KmResourceLib* KmResourceLib::instance()
{
    return KmSingleton<KmResourceLib>::instance();
}

KmResourceLib::KmResourceLib()
{
    registerMapping(KmString("dll"), KmResourceMappingDLL::staticMetaObject());
    registerMapping(KmString("file"), KmResourceMappingFile::staticMetaObject());
}

KmResourceLib::~KmResourceLib()
{
    for (auto& entry : m_mappings)
        delete entry.second;
    m_mappings.clear();
}

bool KmResourceLib::registerMapping(const KmString& scheme, const KmMetaClass* mappingClass)
{
    if (m_mappings.count(scheme) != 0 || !mappingClass
        || !mappingClass->inheritsFrom(KmResourceMapping::staticMetaObject()))
        return false;
    KmRttiObject* object = mappingClass->create();
    // The cast checks what create() really made. On failure the object has no other owner yet, so
    // it is deleted here.
    KmResourceMapping* made = kmCast<KmResourceMapping>(object);
    if (!made) {
        delete object;
        return false;
    }
    m_mappings.emplace(scheme, made);
    return true;
}

KmResourceMapping* KmResourceLib::mapping(const KmString& scheme) const
{
    const auto it = m_mappings.find(scheme);
    return it == m_mappings.end() ? nullptr : it->second;
}

KmByteArray KmResourceLib::read(const KmUrl& url) const
{
    const KmResourceMapping* found = mapping(url.scheme());
    return found ? found->read(url) : KmByteArray();
}

bool registerTable(int count, const char* const* names, const unsigned char* data, const int* sizes)
{
    KmResourceLib* lib = KmResourceLib::instance();
    const KmString scheme("dll");
    if (!lib->mapping(scheme))
        lib->registerMapping(scheme, KmResourceMappingDLL::staticMetaObject());
    KmResourceMappingDLL* dll = kmCast<KmResourceMappingDLL>(lib->mapping(scheme));
    if (!dll)
        return false;

    size_t offset = 0;
    for (int i = 0; i < count; ++i) {
        if (sizes[i] <= 0)
            continue;
        const KmUrl url(KmString("dll:///").append(KmString(names[i])));
        dll->write(url, KmByteArray(reinterpret_cast<const char*>(data + offset), sizes[i]));
        offset += static_cast<size_t>(sizes[i]);
    }
    return true;
}

bool registerTable(const KmEmbeddedTable& table)
{
    return registerTable(table.count, table.names, table.data, table.sizes);
}
