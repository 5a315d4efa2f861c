#include "EventTestSupport.h"

#include <cstring>

// In a unit of their own: the compiler must not pair these operators up with the pool's
// across a call it can see into.

void* PoisonedItem::operator new(std::size_t size) noexcept
{
    return KmPoolAllocated::operator new(size);
}

void PoisonedItem::operator delete(void* memory) noexcept
{
    if (memory)
        memset(memory, 0xDD, sizeof(KmGraphicsItem));
    KmPoolAllocated::operator delete(memory);
}
