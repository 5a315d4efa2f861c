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
// Connections never keep the receiver alive: when it is destroyed its block reads null, and
// signals skip the connection and prune it later.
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

private:
    KmReceiverLife* m_life;
};
