/*
 * Counts down the milliseconds left for each scheduled item and advances those that reach zero.
 * schedule edits the countdowns, tick consumes them, and both end in recomputeInterval, which sets
 * the timer. During a tick, m_ticking makes schedule leave the timer alone.
 */
#include "gui/widgets/KmFrameTicker.h"

#include <vector>

#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmSingleton.h"
#include "gui/widgets/KmGraphicsFrameItem.h"

KmFrameTicker* KmFrameTicker::instance()
{
    return KmSingleton<KmFrameTicker>::instance();
}

KmFrameTicker* KmFrameTicker::existing()
{
    return KmSingleton<KmFrameTicker>::existing();
}

KmFrameTicker::KmFrameTicker()
{
    m_timer.timeout().connect(this, &KmFrameTicker::tick);
}

KmFrameTicker::~KmFrameTicker() = default;

void KmFrameTicker::schedule(KmGraphicsFrameItem* item, int delay)
{
    if (!item)
        return;
    if (delay >= 1) {
        if (int* entry = m_entries.find(item))
            *entry = delay;
        else if (!m_entries.insert(item, delay))
            return;
    } else if (!m_entries.remove(item)) {
        return;
    }
    // A delay no shorter than the interval can wait for the next tick: with 40 running, 100
    // changes nothing now. A removal always gets here, its delay being below any interval, and 0
    // covers the first scheduling.
    if (!m_ticking && (delay < m_interval || m_interval == 0))
        recomputeInterval();
}

bool KmFrameTicker::isScheduled(KmGraphicsFrameItem* item) const
{
    return m_entries.contains(item);
}

int KmFrameTicker::remaining(KmGraphicsFrameItem* item) const
{
    return m_entries.value(item, 0);
}

void KmFrameTicker::recomputeInterval()
{
    int smallest = kIdleInterval;
    for (auto entry : m_entries) {
        if (entry.value > 0 && entry.value < smallest)
            smallest = entry.value;
    }
    // Restarting at an equal interval would begin the wait anew and delay the items already
    // counting.
    if (smallest == m_interval)
        return;
    m_interval = smallest;
    if (m_interval == kIdleInterval)
        m_timer.stop();
    else
        m_timer.start(m_interval);
}

void KmFrameTicker::tick()
{
    if (m_ticking)
        return;
    m_ticking = true;
    // Due items are collected first because advanceFrame can change m_entries, which must not
    // happen while it is being walked.
    std::vector<KmGraphicsFrameItem*, KmPoolAllocator<KmGraphicsFrameItem*>> due;
    for (auto entry : m_entries) {
        if (entry.value <= 0)
            continue;
        // With 40 and 100 left and an interval of 40, this leaves 0 and 60: only the first is due.
        entry.value -= m_interval;
        if (entry.value <= 0)
            due.push_back(entry.key);
    }
    for (KmGraphicsFrameItem* key : due) {
        // An earlier item's frame change may have destroyed this one, which took it out.
        const int* entry = m_entries.find(key);
        if (!entry || *entry > 0)
            continue;
        key->advanceFrame();
        // An item whose image stopped being animated does not schedule itself again; it
        // would otherwise stay here for ever at no time left.
        entry = m_entries.find(key);
        if (entry && *entry <= 0)
            m_entries.remove(key);
    }
    m_ticking = false;
    recomputeInterval();
}
