#include "gui/core/KmMetaClass.h"

#include <new>
#include <windows.h>

#include "gui/core/KmClassRegistry.h"
#include "gui/core/KmMemPool.h"

namespace {

// Counter for classes declared with tag 0 (the event classes): their tags are small
// integers in the order their records are first built. Constant-initialised, so records
// built by static constructors see it ready.
volatile LONG s_tagCounter = 0;

} // namespace

KmMetaClass::KmMetaClass(const KmString& name, std::uint32_t tag, Factory factory,
                         const KmMetaClass* base, int instanceSize)
    : m_name(name)
    , m_base(base)
    , m_tag(tag)
    , m_factory(factory)
    , m_instanceSize(instanceSize)
{
}

const KmMetaClass* KmMetaClass::build(const char* name, std::uint32_t tag, Factory factory,
                                      const KmMetaClass* base, int instanceSize)
{
    // Records are never destroyed, so they come from the general heap rather than the pool.
    KmMetaClass* record = new (std::nothrow) KmMetaClass(KmString(name), tag, factory, base, instanceSize);
    if (!record)
        return nullptr;
    if (record->m_tag == 0)
        record->m_tag = std::uint32_t(InterlockedIncrement(&s_tagCounter));
    if (KmClassRegistry* registry = KmClassRegistry::instance()) {
        if (!registry->findClassByTag(record->m_tag))
            registry->registerClass(record, record->m_name, record->m_tag);
    }
    return record;
}

std::uint32_t KmMetaClass::lastCounterTag()
{
    return std::uint32_t(InterlockedCompareExchange(&s_tagCounter, 0, 0));
}

KmRttiObject* KmMetaClass::create() const
{
    return m_factory ? m_factory() : nullptr;
}

void* KmMetaClass::allocate() const
{
    return mp_alloc(std::size_t(m_instanceSize));
}

void KmMetaClass::deallocate(void* memory) const
{
    mp_free(memory);
}

bool KmMetaClass::inheritsFrom(const KmMetaClass* other) const
{
    if (!other)
        return false;
    for (const KmMetaClass* record = this; record; record = record->m_base) {
        if (record == other)
            return true;
    }
    return false;
}
