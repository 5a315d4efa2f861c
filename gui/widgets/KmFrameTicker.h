#pragma once

#include <climits>

#include "gui/app/KmTimer.h"
#include "gui/core/KmMap.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmSlotReceiver.h"

class KmGraphicsFrameItem;

// The one clock behind every animated skin image (multi-frame PNG or GIF). It keeps, per frame
// item, the milliseconds left until the item shows its next frame, and one timer whose
// interval is the smallest of them, so many animated skins cost one timer. The timer is
// restarted only when that interval changes.
//
// On each tick every entry is reduced by the interval; the items whose time is up advance
// (KmGraphicsFrameItem::advanceFrame), which schedules them again with their next frame's
// delay. The interval is then recomputed.
//
// One process-wide instance, made on first use and kept until the process ends. Frame items
// leave it when they are destroyed. GUI thread only.
class KmFrameTicker : public KmSlotReceiver, public KmPoolAllocated {
public:
    // The interval with nothing scheduled; the timer does not run then.
    static constexpr int kIdleInterval = INT_MAX;

    static KmFrameTicker* instance();
    // The instance if it exists; never makes one (for destructors).
    static KmFrameTicker* existing();

    KmFrameTicker();
    ~KmFrameTicker() override;

    // The item's next frame is due in `delay` milliseconds; a delay below 1 takes the item out.
    void schedule(KmGraphicsFrameItem* item, int delay);
    void unschedule(KmGraphicsFrameItem* item) { schedule(item, 0); }
    bool isScheduled(KmGraphicsFrameItem* item) const;
    // Milliseconds left for `item`; 0 when it is not scheduled.
    int remaining(KmGraphicsFrameItem* item) const;
    int count() const { return m_entries.count(); }

    // The smallest positive remaining time, kIdleInterval with none; 0 before the first
    // scheduling.
    int interval() const { return m_interval; }
    const KmTimer& timer() const { return m_timer; }

    // One timer tick; public so that tests can drive the clock without waiting for it.
    void tick();

private:
    KmFrameTicker(const KmFrameTicker&) = delete;
    KmFrameTicker& operator=(const KmFrameTicker&) = delete;

    void recomputeInterval();

    KmMap<KmGraphicsFrameItem*, int> m_entries;
    KmTimer m_timer;
    int m_interval = 0;
    // Set while tick runs: the items it advances schedule themselves again, and the interval
    // is recomputed once at the end instead of after each of them.
    bool m_ticking = false;
};
