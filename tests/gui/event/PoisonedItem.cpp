#include "EventTestSupport.h"

#include "tests/support/GuardedHeap.h"

// Test items, handlers and animations live on pages of their own, which are decommitted when
// they are freed: any use of a deleted one (a call through its vtable, a read of a field) is
// an access violation at once, which fails the test, instead of reading whatever the freed
// memory happens to hold. In a unit of their own: the compiler must not pair these operators
// up with the pool's across a call it can see into.

void* PoisonedItem::operator new(std::size_t size) noexcept
{
    return guardedheap::allocate(size);
}

void PoisonedItem::operator delete(void* memory) noexcept
{
    guardedheap::release(memory);
}

void* LoggingItemHandler::operator new(std::size_t size) noexcept
{
    return guardedheap::allocate(size);
}

void LoggingItemHandler::operator delete(void* memory) noexcept
{
    guardedheap::release(memory);
}

void* LoggingWidgetHandler::operator new(std::size_t size) noexcept
{
    return guardedheap::allocate(size);
}

void LoggingWidgetHandler::operator delete(void* memory) noexcept
{
    guardedheap::release(memory);
}

void* PoisonedAnimation::operator new(std::size_t size) noexcept
{
    return guardedheap::allocate(size);
}

void PoisonedAnimation::operator delete(void* memory) noexcept
{
    guardedheap::release(memory);
}
