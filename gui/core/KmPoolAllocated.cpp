/*
 * Routes new and delete of derived classes to mp_alloc and mp_free.
 */
#include "gui/core/KmPoolAllocated.h"

#include "gui/core/KmMemPool.h"

void* KmPoolAllocated::operator new(std::size_t size) noexcept
{
    return mp_alloc(size);
}

void KmPoolAllocated::operator delete(void* pointer) noexcept
{
    mp_free(pointer);
}
