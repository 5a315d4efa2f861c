#pragma once

#include <windows.h>

// Owner of a native window made by the library for its own use (the timer window): the window
// is destroyed with its owner, so no path can leave it behind.
class KmWindowHandle
{
public:
    KmWindowHandle() = default;
    explicit KmWindowHandle(HWND handle) : m_handle(handle) {}
    ~KmWindowHandle() { reset(); }

    KmWindowHandle(const KmWindowHandle&) = delete;
    KmWindowHandle& operator=(const KmWindowHandle&) = delete;

    HWND get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    // Destroys the window held (if any) and holds `handle` instead.
    void reset(HWND handle = nullptr)
    {
        // Forget the old handle before destroying it: the window procedure may look at the
        // owner while WM_DESTROY is delivered.
        const HWND old = m_handle;
        m_handle = handle;
        if (old)
            DestroyWindow(old);
    }

private:
    HWND m_handle = nullptr;
};
