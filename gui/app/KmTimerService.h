#pragma once

#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmScopedHandle.h"

#include <windows.h>

#include <map>

class KmTimer;

// The one hidden native window that receives the Win32 timer messages of every KmTimer and
// turns each into the timer's timeout signal. The window ("KmTimerServiceWindow", a pop-up
// that is never shown) is made when the first timer starts and kept for the service's life.
//
// One process-wide instance, created on first use; GUI thread only.
class KmTimerService : public KmPoolAllocated {
public:
    static KmTimerService* instance();
    // The service if it exists; never creates it (for destructors at exit).
    static KmTimerService* existing();

    KmTimerService();
    ~KmTimerService();

    // Starts a Win32 timer for `timer` and returns its id (the one WM_TIMER carries), or -1
    // when Windows refused it.
    // Ids count up from 1 and skip those in use, so an id is only reused after its timer has
    // stopped and the counter has come round.
    int setTimer(KmTimer* timer, int interval);
    // Stops the timer of the id; the window stays.
    void killTimer(int id);

    HWND window() const { return m_window.get(); }
    int timerCount() const { return static_cast<int>(m_timers.size()); }
    int nextId() const { return m_nextId; }

private:
    KmTimerService(const KmTimerService&) = delete;
    KmTimerService& operator=(const KmTimerService&) = delete;

    bool createWindow();
    void timerFired(int id);
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    KmScopedWindow m_window;
    std::map<int, KmTimer*, std::less<int>, KmPoolAllocator<std::pair<const int, KmTimer*>>> m_timers;
    int m_nextId = 1;
};
