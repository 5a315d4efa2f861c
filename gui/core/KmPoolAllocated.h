#pragma once

#include <cstddef>

// Base of every library object that lives on the heap: `new` and `delete` of such an object
// go through the memory pool, so an object takes exactly one block of its class's size.
//
// Allocation never throws: a failed allocation makes the new-expression yield null and no
// constructor runs. Callers of `new` on library classes test the result.
//
// A class may inherit this base through more than one path (a KmObject part and a
// KmRttiObject part); the operators are static, so name lookup finds the same functions on
// every path and is not ambiguous.
class KmPoolAllocated {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer) noexcept;
    // Placement forms, so that a factory can construct into memory its meta-class allocated.
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
    // Arrays of library objects are not used; they would bypass the meta-class sizes.
    static void* operator new[](std::size_t) = delete;
    static void operator delete[](void*) = delete;

protected:
    KmPoolAllocated() = default;
    ~KmPoolAllocated() = default;
};
