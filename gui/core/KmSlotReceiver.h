#pragma once

#include <cstdint>

// The liveness block shared by a receiver and the connections to it: the receiver (null
// once it is destroyed) and a reference count (the receiver's own reference plus one per
// connection). The count changes atomically; whoever drops it to 0 frees the block.
struct KmReceiverLife {
    class KmSlotReceiver* volatile receiver;
    volatile long count;

    void addRef();
    void release();
};

// Base of every object that member functions of it can be connected to a signal (KmSignal).
// Connections never keep the receiver alive: when it is dying its block reads null, and
// signals skip the connection and prune it later.
//
// The dying rule. This destructor runs after every derived destructor, so on its own it
// would let a signal emitted from a derived destructor (or from code that destructor calls)
// still call slots of the half-destroyed receiver. A receiver class whose destructor calls
// out, or reaches code that may, therefore calls markReceiverDying() as the first statement
// of its destructor (next to KmRttiObject::markDying() when it is a described object too):
// from then on no slot of it is called and nothing can connect to it. It is idempotent, and
// this destructor still does it for classes that don't.
class KmSlotReceiver {
public:
    KmSlotReceiver();
    // A copy is a new receiver with a block of its own; connections stay with the original.
    KmSlotReceiver(const KmSlotReceiver&);
    KmSlotReceiver& operator=(const KmSlotReceiver&) { return *this; }
    virtual ~KmSlotReceiver();

    // The receiver's liveness block; null only when memory was exhausted at construction,
    // in which case nothing can connect to the receiver.
    KmReceiverLife* life() const { return m_life; }

protected:
    // Starts the receiver's dying (see the rule above): no slot of it is called from here on
    // and no connection to it can be made. Calling it again does nothing.
    void markReceiverDying();

private:
    KmReceiverLife* m_life;
};
