#include "uninstall/SharedSpinLock.h"

SharedSpinLock::~SharedSpinLock()
{
    if (m_owner)
        UnmapViewOfFile(const_cast<LONG*>(m_owner));
}

bool SharedSpinLock::open(const std::wstring& name)
{
    if (m_owner)
        return true;
    m_mapping.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str()));
    if (!m_mapping.isValid())
        return false;
    // A new page is zero-filled: the lock starts free.
    void* view = MapViewOfFile(m_mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(LONG));
    if (!view) {
        m_mapping.reset();
        return false;
    }
    m_owner = static_cast<volatile LONG*>(view);
    return true;
}

bool SharedSpinLock::lock(DWORD timeoutMs)
{
    if (!m_owner)
        return false;
    const LONG self = static_cast<LONG>(GetCurrentThreadId());
    ULONGLONG waitingSince = 0;
    ULONGLONG lastOwnerCheck = 0;
    for (unsigned attempt = 0;; ++attempt) {
        const LONG owner = InterlockedCompareExchange(m_owner, self, 0);
        if (owner == 0)
            return true;
        if (owner == self)
            return false; // not recursive: the caller already holds it and must not unlock twice
        if (attempt < 64) {
            YieldProcessor();
            continue;
        }
        if (timeoutMs == 0)
            return false;
        const ULONGLONG now = GetTickCount64();
        if (waitingSince == 0)
            waitingSince = lastOwnerCheck = now;
        if (now - lastOwnerCheck >= 50) {
            lastOwnerCheck = now;
            // The holder's thread ended without releasing the lock (its process was killed):
            // take the lock over from exactly that holder.
            if (!_isThreadAlive(static_cast<DWORD>(owner)) &&
                InterlockedCompareExchange(m_owner, self, owner) == owner)
                return true;
        }
        if (now - waitingSince >= timeoutMs)
            return false;
        Sleep(attempt < 256 ? 0 : 1);
    }
}

void SharedSpinLock::unlock()
{
    if (m_owner)
        InterlockedCompareExchange(m_owner, 0, static_cast<LONG>(GetCurrentThreadId()));
}

bool SharedSpinLock::_isThreadAlive(DWORD threadId)
{
    KmScopedKernelHandle thread(OpenThread(SYNCHRONIZE, FALSE, threadId));
    if (!thread.isValid())
        return GetLastError() == ERROR_ACCESS_DENIED; // exists, but not ours to open
    return WaitForSingleObject(thread.get(), 0) == WAIT_TIMEOUT;
}
