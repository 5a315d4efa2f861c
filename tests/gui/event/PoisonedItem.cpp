#include "EventTestSupport.h"

#include <cstring>

// Test items and handlers overwrite their memory when they are freed, so that a read of a
// deleted one finds garbage (and usually crashes) instead of its last values. In a unit of
// their own: the compiler must not pair these operators up with the pool's across a call it
// can see into.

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

void* LoggingItemHandler::operator new(std::size_t size) noexcept
{
    return KmPoolAllocated::operator new(size);
}

void LoggingItemHandler::operator delete(void* memory) noexcept
{
    if (memory)
        memset(memory, 0xDD, sizeof(KmDefaultItemEventHandler));
    KmPoolAllocated::operator delete(memory);
}

void* LoggingWidgetHandler::operator new(std::size_t size) noexcept
{
    return KmPoolAllocated::operator new(size);
}

void LoggingWidgetHandler::operator delete(void* memory) noexcept
{
    if (memory)
        memset(memory, 0xDD, sizeof(KmWidgetEventHandler));
    KmPoolAllocated::operator delete(memory);
}

void* PoisonedAnimation::operator new(std::size_t size) noexcept
{
    return KmPoolAllocated::operator new(size);
}

void PoisonedAnimation::operator delete(void* memory) noexcept
{
    if (memory)
        memset(memory, 0xDD, sizeof(KmPropertyAnimation));
    KmPoolAllocated::operator delete(memory);
}
