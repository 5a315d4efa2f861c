#include "gui/core/KmWeakPtr.h"

#include "gui/core/KmMemPool.h"

KmWeakPtrBase::KmWeakPtrBase(KmRttiObject* object)
{
    if (object) {
        if (KmGuardTable* table = KmGuardTable::instance())
            m_block = table->acquire(object);
    }
}

KmWeakPtrBase::KmWeakPtrBase(const KmWeakPtrBase& other)
{
    // A dead pointer copies as a null one: the copy does not hold the retired block.
    if (other.m_block && other.m_block->object) {
        m_block = other.m_block;
        ++m_block->count;
    }
}

KmWeakPtrBase& KmWeakPtrBase::operator=(const KmWeakPtrBase& other)
{
    if (other.m_block == m_block)
        return *this;
    // Take the new reference before letting go of the old one, so that assigning from a
    // pointer that shares nothing with ours never drops a block it still needs.
    KmGuardBlock* taken = nullptr;
    if (other.m_block && other.m_block->object) {
        taken = other.m_block;
        ++taken->count;
    }
    reset();
    m_block = taken;
    return *this;
}

KmWeakPtrBase::~KmWeakPtrBase()
{
    reset();
}

void KmWeakPtrBase::reset()
{
    KmGuardBlock* block = m_block;
    if (!block)
        return;
    m_block = nullptr;
    if (KmGuardTable* table = KmGuardTable::existing()) {
        table->release(block);
    } else if (--block->count == 0) {
        // The table is gone (process exit): nobody else can know this block any more.
        mp_free(block);
    }
}

void KmWeakPtrBase::reset(KmRttiObject* object)
{
    if (object && object == this->object())
        return;
    KmGuardBlock* taken = nullptr;
    if (object) {
        if (KmGuardTable* table = KmGuardTable::instance())
            taken = table->acquire(object);
    }
    reset();
    m_block = taken;
}
