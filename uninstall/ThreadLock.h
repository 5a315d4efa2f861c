#pragma once

#include <windows.h>

// A lock between the threads of this process, for state that a few threads touch for a
// moment at a time. It is a slim reader/writer lock taken exclusively: it needs no handle
// and no clean-up, and it cannot fail, so unlike std::mutex it has no error to report and
// brings no exception type into the program. Like std::mutex it is not recursive: a thread
// that takes it twice waits for itself.
class ThreadLock {
public:
    ThreadLock() = default;
    ThreadLock(const ThreadLock&) = delete;
    ThreadLock& operator=(const ThreadLock&) = delete;

    void lock() { AcquireSRWLockExclusive(&m_lock); }
    void unlock() { ReleaseSRWLockExclusive(&m_lock); }

    // Holds the lock for one scope.
    class Guard {
    public:
        explicit Guard(ThreadLock& lock) : m_lock(lock) { m_lock.lock(); }
        ~Guard() { m_lock.unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        ThreadLock& m_lock;
    };

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
};
