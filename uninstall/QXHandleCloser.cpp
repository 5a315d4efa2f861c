#include "uninstall/QXHandleCloser.h"

#include <process.h>

namespace {

// How often the closing thread looks again before it sleeps on its event; a removal hands
// handles over faster than that, so it never pays for a wake-up.
constexpr int kSpinsBeforeSleep = 4000;

} // namespace

QXHandleCloser::QXHandleCloser() : m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    if (!m_wake)
        return;
    const uintptr_t thread = _beginthreadex(nullptr, 64 * 1024, &QXHandleCloser::_threadMain, this,
                                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    m_thread.reset(reinterpret_cast<HANDLE>(thread));
}

QXHandleCloser::~QXHandleCloser()
{
    if (m_thread) {
        m_quit = true;
        SetEvent(m_wake.get());
        WaitForSingleObject(m_thread.get(), INFINITE);
    }
    // Whatever the thread left (none when it ran) is closed here.
    _closeWaiting();
}

void QXHandleCloser::close(KmScopedKernelHandle handle)
{
    if (!handle)
        return;
    if (!m_thread) {
        handle.reset();
        return;
    }
    const unsigned slot = m_handedOver.load(std::memory_order_relaxed);
    while (slot - m_closed.load(std::memory_order_acquire) >= kSlots)
        SwitchToThread();
    m_slots[slot % kSlots] = handle.release();
    m_handedOver.store(slot + 1, std::memory_order_seq_cst);
    if (m_asleep.load(std::memory_order_seq_cst))
        SetEvent(m_wake.get());
}

void QXHandleCloser::flush()
{
    while (m_thread && m_closed.load(std::memory_order_acquire) != m_handedOver.load(std::memory_order_relaxed)) {
        if (WaitForSingleObject(m_thread.get(), 0) != WAIT_TIMEOUT)
            break; // the thread is gone; the rest is closed here
        SwitchToThread();
    }
    _closeWaiting();
}

void QXHandleCloser::_closeWaiting()
{
    // Only when the closing thread does not run (never started, or ended).
    if (m_thread && WaitForSingleObject(m_thread.get(), 0) == WAIT_TIMEOUT)
        return;
    for (unsigned slot = m_closed.load(); slot != m_handedOver.load(); ++slot)
        CloseHandle(m_slots[slot % kSlots]);
    m_closed.store(m_handedOver.load());
}

unsigned __stdcall QXHandleCloser::_threadMain(void* parameter)
{
    auto* self = static_cast<QXHandleCloser*>(parameter);
    int idle = 0;
    for (;;) {
        const unsigned slot = self->m_closed.load(std::memory_order_relaxed);
        if (slot != self->m_handedOver.load(std::memory_order_acquire)) {
            CloseHandle(self->m_slots[slot % kSlots]);
            self->m_closed.store(slot + 1, std::memory_order_release);
            idle = 0;
            continue;
        }
        if (self->m_quit)
            return 0;
        if (++idle < kSpinsBeforeSleep) {
            SwitchToThread();
            continue;
        }
        // Asleep only with nothing handed over: a hand-over after the flag is set wakes it.
        self->m_asleep.store(true, std::memory_order_seq_cst);
        if (slot == self->m_handedOver.load(std::memory_order_seq_cst) && !self->m_quit)
            WaitForSingleObject(self->m_wake.get(), INFINITE);
        self->m_asleep.store(false, std::memory_order_seq_cst);
        idle = 0;
    }
}
