#pragma once

#include "gui/app/KmTimer.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/core/KmWeakPtr.h"

#include <vector>

// Deletes library objects once control is back in the message loop, so that an object can
// ask for its own deletion from inside one of its handlers. Objects are queued by weak
// pointer: one destroyed before its turn (or queued twice) is simply skipped.
//
// One process-wide instance, created on first use (the application makes it); GUI thread only.
class KmDeferredDelete : public KmSlotReceiver, public KmPoolAllocated {
public:
    static KmDeferredDelete* instance();
    static KmDeferredDelete* existing();

    KmDeferredDelete();
    ~KmDeferredDelete() override;

    // Queues the object for deletion at the next processing step (about 16 ms from now).
    void deleteLater(KmRttiObject* object);
    // Deletes every queued object that still exists, in queue order; objects queued by those
    // deletions wait for the next step. The timer stops when nothing is left queued.
    void process();
    // Stops the timer and processes until the queue stays empty (application exit).
    void flush();

    int pendingCount() const { return static_cast<int>(m_queue.size()); }
    const KmTimer& timer() const { return m_timer; }

private:
    using Queue = std::vector<KmWeakPtr<KmRttiObject>, KmPoolAllocator<KmWeakPtr<KmRttiObject>>>;

    Queue m_queue;
    KmTimer m_timer;
};
