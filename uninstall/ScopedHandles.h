#pragma once

#include <windows.h>
#include <shlobj.h>

// Small owners for the Win32 resources the engine holds, so that no early return can leak
// one. Each closes its resource once, in its destructor, and cannot be copied.

// A kernel handle (file, process, thread, snapshot, mutex). Both null and
// INVALID_HANDLE_VALUE mean "nothing held", because the API uses either for failure.
class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : m_handle(handle) {}
    ~ScopedHandle() { reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : m_handle(other.release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    HANDLE get() const { return m_handle; }
    bool isValid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE release()
    {
        HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle;
    }
    void reset(HANDLE handle = nullptr)
    {
        if (isValid())
            CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle = nullptr;
};

// A FindFirstFileW search, closed with FindClose.
class ScopedFindHandle {
public:
    explicit ScopedFindHandle(HANDLE handle) : m_handle(handle) {}
    ~ScopedFindHandle()
    {
        if (isValid())
            FindClose(m_handle);
    }
    ScopedFindHandle(const ScopedFindHandle&) = delete;
    ScopedFindHandle& operator=(const ScopedFindHandle&) = delete;

    HANDLE get() const { return m_handle; }
    bool isValid() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// An open registry key, closed with RegCloseKey.
class ScopedRegKey {
public:
    ScopedRegKey() = default;
    ~ScopedRegKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    ScopedRegKey(const ScopedRegKey&) = delete;
    ScopedRegKey& operator=(const ScopedRegKey&) = delete;

    HKEY get() const { return m_key; }
    // For the API's out parameter; the key must be empty when this is called.
    HKEY* receive() { return &m_key; }

private:
    HKEY m_key = nullptr;
};

// A shell item identifier list, freed with CoTaskMemFree.
class ScopedPidl {
public:
    ScopedPidl() = default;
    ~ScopedPidl() { CoTaskMemFree(m_pidl); }
    ScopedPidl(const ScopedPidl&) = delete;
    ScopedPidl& operator=(const ScopedPidl&) = delete;

    PIDLIST_ABSOLUTE get() const { return m_pidl; }
    PIDLIST_ABSOLUTE* receive() { return &m_pidl; }

private:
    PIDLIST_ABSOLUTE m_pidl = nullptr;
};
