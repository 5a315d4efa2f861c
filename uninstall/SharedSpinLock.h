#pragma once

#include "gui/core/KmScopedHandle.h"

#include <windows.h>

#include <string>

// A lock shared by every thread of every process that opens it by the same name, held for a
// few microseconds at a time. It lives in a named shared-memory page and is taken with an
// interlocked compare-and-exchange, so the common, uncontended case never enters the kernel
// (a named mutex costs two kernel calls per use, which the log would pay on every line).
//
// A holder that dies while holding it is detected by its thread identifier, and a waiter
// gives up after a time-out (two seconds unless told), so a dead or stuck holder can never
// block the others for good.
class SharedSpinLock {
public:
    SharedSpinLock() = default;
    ~SharedSpinLock();
    SharedSpinLock(const SharedSpinLock&) = delete;
    SharedSpinLock& operator=(const SharedSpinLock&) = delete;

    // Opens (or creates) the lock of that name; false when the shared page is unavailable,
    // and the lock then does nothing.
    bool open(const std::wstring& name);
    bool isOpen() const { return m_owner != nullptr; }

    static constexpr DWORD kDefaultTimeoutMs = 2000;

    // True when taken; false after `timeoutMs` (0: a few quick attempts, no waiting), or
    // when the lock is not open.
    bool lock(DWORD timeoutMs = kDefaultTimeoutMs);
    void unlock();

    // Holds the lock for one scope, when it can be had within the time-out.
    class Guard {
    public:
        explicit Guard(SharedSpinLock& lock, DWORD timeoutMs = kDefaultTimeoutMs)
            : m_lock(lock), m_locked(lock.lock(timeoutMs))
        {
        }
        ~Guard()
        {
            if (m_locked)
                m_lock.unlock();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        bool isLocked() const { return m_locked; }

    private:
        SharedSpinLock& m_lock;
        bool m_locked;
    };

private:
    static bool _isThreadAlive(DWORD threadId);

    KmScopedKernelHandle m_mapping;
    // The identifier of the thread holding the lock, 0 when free; inside the shared page.
    volatile LONG* m_owner = nullptr;
};
