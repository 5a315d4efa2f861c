#pragma once

#include "gui/core/KmObject.h"

// A pointer variable to a KmObject that is set to null when the object is destroyed.
// Code that calls out while its own object may be deleted keeps one on the stack:
//     KmTrackedPtr<KmAbstractAnimation> self(this);
//     notifyStateChanged();   // may delete this
//     if (!self)
//         return;              // destroyed: touch nothing of this
// Not copyable: each variable is registered by its address.
template <class T>
class KmTrackedPtr {
public:
    explicit KmTrackedPtr(T* object = nullptr) { reset(object); }
    ~KmTrackedPtr() { release(); }

    void reset(T* object)
    {
        release();
        m_object = object;
        if (m_object && !KmObject::registerTrackedPointer(&m_object))
            m_object = nullptr;
    }

    T* data() const { return static_cast<T*>(m_object); }
    T* operator->() const { return data(); }
    explicit operator bool() const { return m_object != nullptr; }

private:
    KmTrackedPtr(const KmTrackedPtr&) = delete;
    KmTrackedPtr& operator=(const KmTrackedPtr&) = delete;

    void release()
    {
        if (m_object)
            KmObject::unregisterTrackedPointer(&m_object, m_object);
        m_object = nullptr;
    }

    KmObject* m_object = nullptr;
};
