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
    // Called by every library object's destructor: its block, if any, is retired, so that
    // the weak pointers holding it read null.
    void objectDestroyed(const KmRttiObject* object);

    // Inspection (diagnostics and tests).
    KmGuardBlock* blockOf(const KmRttiObject* object) const;
    int liveCount() const { return m_live.count(); }
    int retiredCount() const { return int(m_retired.size()); }
    int threshold() const { return m_threshold; }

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
    std::vector<KmGuardBlock*, KmPoolAllocator<KmGuardBlock*>> m_retired;
    int m_threshold = kMinimumThreshold;
};
