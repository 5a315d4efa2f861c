#include "gui/core/KmGuardTable.h"

#include <algorithm>

#include "gui/core/KmMemPool.h"
#include "gui/core/KmSingleton.h"

KmGuardTable* KmGuardTable::instance()
{
    return KmSingleton<KmGuardTable>::instance();
}

KmGuardTable* KmGuardTable::existing()
{
    return KmSingleton<KmGuardTable>::existing();
}

KmGuardTable::~KmGuardTable()
{
    for (KmGuardBlock* block : m_retired) {
        if (block->count == 0)
            mp_free(block);
    }
    // Weak pointers that outlive the table (static objects destroyed after it at exit) read
    // null rather than an object nobody tracks any more.
    for (auto it = m_live.begin(); it != m_live.end(); ++it)
        it.value()->object = nullptr;
}

KmGuardBlock* KmGuardTable::acquire(KmRttiObject* object)
{
    if (!object || (!m_dying.isEmpty() && m_dying.contains(object)))
        return nullptr;
    KmGuardBlock* block = m_live.value(object, nullptr);
    if (!block) {
        bool reused = false;
        for (auto it = m_retired.rbegin(); it != m_retired.rend(); ++it) {
            if ((*it)->count == 0) {
                block = *it;
                m_retired.erase(std::next(it).base());
                reused = true;
                break;
            }
        }
        if (!block) {
            block = static_cast<KmGuardBlock*>(mp_alloc(sizeof(KmGuardBlock)));
            if (!block)
                return nullptr;
            block->count = 0;
        }
        if (!m_live.insert(object, block)) {
            // No memory for the map entry: the block goes back where it came from.
            if (reused)
                m_retired.push_back(block);
            else
                mp_free(block);
            return nullptr;
        }
        block->object = object;
    }
    ++block->count;
    return block;
}

void KmGuardTable::release(KmGuardBlock* block)
{
    if (!block)
        return;
    // If the object is already gone, the block is in the retired list and needs no second
    // retirement.
    if (--block->count == 0 && block->object)
        retire(block);
}

void KmGuardTable::objectDying(const KmRttiObject* object)
{
    if (!object || m_dying.contains(object))
        return;
    if (KmGuardBlock* block = m_live.value(object, nullptr))
        retire(block);
    // Without memory for the mark, weak pointers made later in the destruction read the
    // object until the base destructor retires their block: the behaviour of a class that
    // never marks itself.
    m_dying.insert(object, true);
}

void KmGuardTable::objectDestroyed(const KmRttiObject* object)
{
    if (!m_dying.isEmpty())
        m_dying.remove(object);
    if (KmGuardBlock* block = m_live.value(object, nullptr))
        retire(block);
}

KmGuardBlock* KmGuardTable::blockOf(const KmRttiObject* object) const
{
    return m_live.value(object, nullptr);
}

void KmGuardTable::retire(KmGuardBlock* block)
{
    // The key is saved before the pointer is cleared, because the map removal needs it. compact()
    // comes last since it may free this very block.
    const KmRttiObject* object = block->object;
    block->object = nullptr;
    m_retired.push_back(block);
    m_live.remove(object);
    compact();
}

void KmGuardTable::compact()
{
    if (int(m_retired.size()) <= m_threshold)
        return;
    // One pass that keeps the blocks still held, in their order, and frees the others.
    int freed = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_retired.size(); ++i) {
        if (m_retired[i]->count == 0) {
            mp_free(m_retired[i]);
            ++freed;
        } else {
            m_retired[kept++] = m_retired[i];
        }
    }
    m_retired.resize(kept);
    // With 1001 retired and 300 still held, 701 are freed and the threshold stays 1000. If all are
    // held it doubles to 2000, which spares the next retirements a fruitless scan.
    if (freed > 0)
        m_threshold = std::max(kMinimumThreshold, int(m_retired.size()));
    else
        m_threshold *= 2;
}
