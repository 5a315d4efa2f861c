#pragma once

#include "gui/core/KmWeakPtr.h"

// Tells whether an object survived a call out. Made on the stack before a call that may
// delete the object (a signal, a handler, a dispatched event, a window message, a COM call),
// asked after it; once it reads false, the caller touches nothing of the object any more:
//     const KmLifeGuard self(this);
//     sendEvent(item, &event);
//     if (!self)
//         return; // deleted by a handler: `this` is gone
// Made for null, it reads false from the start. GUI thread only, like the weak pointer it
// holds.
class KmLifeGuard {
public:
    explicit KmLifeGuard(KmRttiObject* object)
        : m_object(object)
    {
    }

    bool isAlive() const { return !m_object.isNull(); }
    explicit operator bool() const { return isAlive(); }

private:
    KmLifeGuard(const KmLifeGuard&) = delete;
    KmLifeGuard& operator=(const KmLifeGuard&) = delete;

    KmWeakPtrBase m_object;
};
