/*
 * Keeps, for each object, a list of the addresses of pointer variables, and writes null through
 * them when the object goes. Variables come in through add, leave through remove, and
 * objectDestroyed ends the list. Since it writes through stored addresses, a variable must be
 * removed before it ceases to exist.
 */
#include "gui/core/KmTrackedPtrTable.h"

#include "gui/core/KmSingleton.h"

namespace {

// Few objects have tracked pointers at any time (an animation guards itself during one
// call), so a small table that grows by the standard policy is plenty.
constexpr std::size_t kInitialBuckets = 32;

} // namespace

KmTrackedPtrTable* KmTrackedPtrTable::instance()
{
    return KmSingleton<KmTrackedPtrTable>::instance();
}

KmTrackedPtrTable* KmTrackedPtrTable::existing()
{
    return KmSingleton<KmTrackedPtrTable>::existing();
}

KmTrackedPtrTable::KmTrackedPtrTable()
    : m_entries(kInitialBuckets)
{
}

bool KmTrackedPtrTable::add(const KmObject* object, KmObject** variable)
{
    if (!object || !variable)
        return false;
    Slots& slots = m_entries[object];
    for (KmObject**& slot : slots) {
        if (!slot) {
            slot = variable;
            return true;
        }
    }
    slots.push_back(variable);
    return true;
}

// Only the slot is emptied. The entry stays for later add calls, and objectCount still counts it,
// until objectDestroyed erases it.
void KmTrackedPtrTable::remove(const KmObject* object, KmObject** variable)
{
    auto found = m_entries.find(object);
    if (found == m_entries.end())
        return;
    for (KmObject**& slot : found->second) {
        if (slot == variable) {
            slot = nullptr;
            return;
        }
    }
}

void KmTrackedPtrTable::objectDestroyed(const KmObject* object)
{
    auto found = m_entries.find(object);
    if (found == m_entries.end())
        return;
    for (KmObject** slot : found->second) {
        if (slot)
            *slot = nullptr;
    }
    // Erased last, because the loop walks a vector that lives inside this entry.
    m_entries.erase(found);
}

int KmTrackedPtrTable::trackedCount(const KmObject* object) const
{
    auto found = m_entries.find(object);
    if (found == m_entries.end())
        return 0;
    int count = 0;
    for (KmObject** slot : found->second)
        count += slot ? 1 : 0;
    return count;
}
