#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"

class KmObject;

// The process-wide table from each KmObject that has tracked pointers to the addresses of
// those pointer variables. An object gets an entry only while a variable is registered for
// it; destroying the object nulls every registered variable and drops the entry.
//
// GUI thread only; no lock.
class KmTrackedPtrTable : public KmPoolAllocated {
public:
    static KmTrackedPtrTable* instance();
    static KmTrackedPtrTable* existing();

    // Puts `variable` in the first empty slot of its object's list, or appends it.
    bool add(const KmObject* object, KmObject** variable);
    // Empties the slot that holds `variable` in `object`'s list.
    void remove(const KmObject* object, KmObject** variable);
    // Sets every variable registered for `object` to null and drops its entry.
    void objectDestroyed(const KmObject* object);

    // Inspection: registered variables of `object`, and objects with an entry.
    int trackedCount(const KmObject* object) const;
    int objectCount() const { return int(m_entries.size()); }

    KmTrackedPtrTable();
    ~KmTrackedPtrTable() = default;

private:
    KmTrackedPtrTable(const KmTrackedPtrTable&) = delete;
    KmTrackedPtrTable& operator=(const KmTrackedPtrTable&) = delete;

    using Slots = std::vector<KmObject**, KmPoolAllocator<KmObject**>>;
    using Entries = std::unordered_map<const KmObject*, Slots, std::hash<const KmObject*>,
                                       std::equal_to<const KmObject*>,
                                       KmPoolAllocator<std::pair<const KmObject* const, Slots>>>;
    Entries m_entries;
};
