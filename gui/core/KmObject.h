#pragma once

#include <vector>

#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmString.h"

// Ownership base of the library's non-item objects (timers, the application, animations,
// views, windows, devices). An object owns its children: destroying it destroys them, in the
// order they were added, each after its own children. Pointers that may outlive an object
// are tracked (KmTrackedPtr) and set to null when it is destroyed.
//
// Classes that also have a meta-class put KmObject first and KmRttiObject second.
class KmObject : public KmPoolAllocated {
public:
    using ChildList = std::vector<KmObject*, KmPoolAllocator<KmObject*>>;

    explicit KmObject(KmObject* parent = nullptr);
    // Nulls the tracked pointers to this object, destroys the children, then leaves the
    // parent.
    virtual ~KmObject();

    KmObject* parent() const { return m_parent; }
    // Moves the object to `parent`'s children (appended last); null detaches it. Ignored
    // for the object itself or its current parent; refused (with a debug message) for one
    // of the object's own descendants, which would make the object own itself. The child
    // list grows through the aborting pool allocator.
    void setParent(KmObject* parent);
    // The owned children in the order they were added.
    const ChildList& children() const { return m_children; }

    // Registers `*variable`, which must hold a live object, so that it is set to null when
    // that object is destroyed. Returns false for a null variable or object. A registration
    // that silently failed would let its caller use a destroyed object, so the table grows
    // through the aborting pool allocator instead of reporting.
    static bool registerTrackedPointer(KmObject** variable);
    // Forgets the registration of `variable` for the object it holds (or held).
    static void unregisterTrackedPointer(KmObject** variable, const KmObject* object);

private:
    KmObject(const KmObject&) = delete;
    KmObject& operator=(const KmObject&) = delete;

    void removeChild(KmObject* child);

    KmObject* m_parent = nullptr;
    // Constructed empty and released with the object; kept for the object's own use.
    KmString m_name;
    ChildList m_children;
};
