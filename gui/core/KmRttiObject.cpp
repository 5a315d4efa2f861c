#include "gui/core/KmRttiObject.h"

#include "gui/core/KmGuardTable.h"
#include "gui/core/KmSingleton.h"

const KmMetaClass* KmRttiObject::staticMetaObject()
{
    // The root of the class tree: the only record without a base.
    static const KmMetaClass* const record = KmMetaClass::build(
        "KmRttiObject", kmTag("KROT"), &KmRttiObject::createInstance, nullptr, int(sizeof(KmRttiObject)));
    return record;
}

const KmMetaClass* KmRttiObject::metaObject() const
{
    return staticMetaObject();
}

KmRttiObject* KmRttiObject::createInstance()
{
    void* memory = staticMetaObject()->allocate();
    return memory ? new (memory) KmRttiObject() : nullptr;
}

KmRttiObject::~KmRttiObject()
{
    // Only a table that exists can hold a block for this object; one that was never built
    // (or is gone at exit) has nothing to retire.
    if (KmGuardTable* table = KmGuardTable::existing())
        table->objectDestroyed(this);
}

void KmRttiObject::markDying()
{
    // The table is built if no weak pointer was ever made, because the destruction may make
    // the first one; at exit, once the table is gone, no weak pointer can be made at all.
    KmGuardTable* table = KmGuardTable::existing();
    if (!table && !KmSingleton<KmGuardTable>::hasEnded())
        table = KmGuardTable::instance();
    if (table)
        table->objectDying(this);
}

bool KmRttiObject::isA(const KmMetaClass* record) const
{
    const KmMetaClass* own = metaObject();
    return own && own->inheritsFrom(record);
}

bool KmRttiObject::isA(const KmString& className) const
{
    KmClassRegistry* registry = KmClassRegistry::instance();
    const KmMetaClass* record = registry ? registry->findClass(className) : nullptr;
    return record && isA(record);
}
