#pragma once

#include <cstddef>
#include <cstdlib>

#include "gui/core/KmMemPool.h"

// A standard allocator over the memory pool, for the standard containers the library keeps
// (registry maps, guard tables, connection lists), so that their nodes come from the pool
// like every other library allocation.
//
// The standard containers cannot be told that an allocation failed without an exception,
// and the library uses none; a container node that cannot be had therefore ends the
// process. The pool falls back to the general heap before that happens, so this is reached
// only when the whole address space is exhausted. Where a failure must be reported instead,
// KmMap serves (the rule is written down in KmMap.h).
template <class T>
class KmPoolAllocator {
public:
    using value_type = T;

    KmPoolAllocator() noexcept = default;
    template <class U>
    KmPoolAllocator(const KmPoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        void* memory = mp_alloc(count * sizeof(T));
        if (!memory)
            std::abort();
        return static_cast<T*>(memory);
    }

    void deallocate(T* pointer, std::size_t) noexcept { mp_free(pointer); }

    template <class U>
    bool operator==(const KmPoolAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const KmPoolAllocator<U>&) const noexcept { return false; }
};
