#pragma once

#include "gui/core/KmScopedHandle.h"

#include <windows.h>

#include <atomic>

// Closes handles on a thread of its own, one after the other in the order they were handed
// over. A file opened with delete-on-close is deleted when its handle is closed, and that
// close costs as much as the open: with the closes on a second thread, the next file is
// opened while the last one is being deleted, yet the files still go in their order.
//
// One thread hands handles over (`close`, `flush`); the closing thread only closes them.
// When no thread can be started, handles are closed at once on the caller's thread.
class QXHandleCloser {
public:
    QXHandleCloser();
    // Closes whatever is still waiting, then ends the thread.
    ~QXHandleCloser();
    QXHandleCloser(const QXHandleCloser&) = delete;
    QXHandleCloser& operator=(const QXHandleCloser&) = delete;

    // Takes `handle` over and closes it soon.
    void close(KmScopedKernelHandle handle);
    // Returns once every handle handed over has been closed (before a folder is removed,
    // its files must be gone).
    void flush();

private:
    static unsigned __stdcall _threadMain(void* self);
    void _closeWaiting();

    static constexpr unsigned kSlots = 256;
    HANDLE m_slots[kSlots] = {};
    std::atomic<unsigned> m_handedOver{0}; // written by the handing thread only
    std::atomic<unsigned> m_closed{0};     // written by the closing thread only
    std::atomic<bool> m_asleep{false};
    std::atomic<bool> m_quit{false};
    KmScopedKernelHandle m_wake;
    KmScopedKernelHandle m_thread;
};
