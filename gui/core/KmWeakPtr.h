#pragma once

#include "gui/core/KmGuardTable.h"
#include "gui/core/KmRttiObject.h"

// A pointer that does not keep its library object alive and reads null once the object is
// dying (KmRttiObject::markDying, at the latest in its last destructor). All weak pointers to
// one object share one guard block of KmGuardTable.
//
// Copying a weak pointer whose object is gone gives a null one. GUI thread only.
class KmWeakPtrBase {
public:
    KmWeakPtrBase() = default;
    explicit KmWeakPtrBase(KmRttiObject* object);
    KmWeakPtrBase(const KmWeakPtrBase& other);
    KmWeakPtrBase& operator=(const KmWeakPtrBase& other);
    ~KmWeakPtrBase();

    // The object, or null once it is destroyed (or when the pointer was never set).
    KmRttiObject* object() const { return m_block ? m_block->object : nullptr; }
    bool isNull() const { return object() == nullptr; }
    // Lets go of the object; the pointer reads null.
    void reset();
    // Points at another object (null clears).
    void reset(KmRttiObject* object);

private:
    KmGuardBlock* m_block = nullptr;
};

template <class T>
class KmWeakPtr : public KmWeakPtrBase {
public:
    KmWeakPtr() = default;
    KmWeakPtr(T* object) : KmWeakPtrBase(object) {}
    KmWeakPtr& operator=(T* object)
    {
        reset(object);
        return *this;
    }

    T* data() const { return static_cast<T*>(object()); }
    T* operator->() const { return data(); }
    T& operator*() const { return *data(); }
    explicit operator bool() const { return !isNull(); }
};
