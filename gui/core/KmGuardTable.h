#pragma once

#include <cstdint>
#include <vector>

#include "gui/core/KmMap.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"

class KmRttiObject;

// The block that the weak pointers to one object share: the object (null once it is gone)
// and the number of weak pointers holding the block.
struct KmGuardBlock {
    KmRttiObject* object;
    std::int32_t count;
};

// The process-wide table behind KmWeakPtr: a map from each live object that has weak
// pointers to its guard block, and a list of retired blocks (their object is gone or their
// last holder let go). Retired blocks without holders are reused for new objects and freed
// in batches once more of them pile up than the retirement threshold (at first 1000).
//
// GUI thread only; no lock.
class KmGuardTable : public KmPoolAllocated {
public:
    static constexpr int kMinimumThreshold = 1000;

    static KmGuardTable* instance();
    // The table if it exists; never builds one (for destructors).
    static KmGuardTable* existing();

    // The block of `object` with one more holder, made (or taken from the retired blocks)
    // when the object has none. Null for a null object or when memory is exhausted.
    KmGuardBlock* acquire(KmRttiObject* object);
    // One holder fewer; the last holder of a live object's block retires the block.
    void release(KmGuardBlock* block);
    // Called by KmRttiObject::markDying, first thing in a destructor: the object's block, if
    // any, is retired, and until objectDestroyed no new weak pointer to the object can be
    // made (acquire gives null). Calling it again changes nothing.
    void objectDying(const KmRttiObject* object);
    // Called by every library object's destructor: its block, if any, is retired, so that
    // the weak pointers holding it read null, and its dying mark is dropped (the address may
    // be a new object's next).
    void objectDestroyed(const KmRttiObject* object);

    // Inspection (diagnostics and tests).
    KmGuardBlock* blockOf(const KmRttiObject* object) const;
    int liveCount() const { return m_live.count(); }
    int retiredCount() const { return int(m_retired.size()); }
    int threshold() const { return m_threshold; }
    // Objects between markDying and the end of their destruction.
    int dyingCount() const { return m_dying.count(); }
    bool isDying(const KmRttiObject* object) const { return m_dying.contains(object); }

    KmGuardTable() = default;
    // Frees the retired blocks nobody holds; blocks still held are left to their holders,
    // which free them on release once the table is gone.
    ~KmGuardTable();

private:
    KmGuardTable(const KmGuardTable&) = delete;
    KmGuardTable& operator=(const KmGuardTable&) = delete;

    void retire(KmGuardBlock* block);
    void compact();

    KmMap<const KmRttiObject*, KmGuardBlock*> m_live;
    // Objects whose destruction has begun; almost always empty, so the checks of it in
    // acquire and objectDestroyed cost one comparison.
    KmMap<const KmRttiObject*, bool> m_dying;
    std::vector<KmGuardBlock*, KmPoolAllocator<KmGuardBlock*>> m_retired;
    int m_threshold = kMinimumThreshold;
};
