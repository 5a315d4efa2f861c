#pragma once

#include <windows.h>

// Owners of the GDI handles the paint surfaces and regions hold, so that no path can leak one.
// Each frees its handle with the function Windows pairs with the one that created it.
template <typename Handle, BOOL(WINAPI *Free)(Handle)>
class KmGdiHandle
{
public:
    KmGdiHandle() = default;
    explicit KmGdiHandle(Handle handle) : m_handle(handle) {}
    ~KmGdiHandle() { reset(); }

    KmGdiHandle(const KmGdiHandle &) = delete;
    KmGdiHandle &operator=(const KmGdiHandle &) = delete;
    KmGdiHandle(KmGdiHandle &&other) noexcept : m_handle(other.release()) {}
    KmGdiHandle &operator=(KmGdiHandle &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    Handle get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    void reset(Handle handle = nullptr)
    {
        if (m_handle)
            Free(m_handle);
        m_handle = handle;
    }
    Handle release()
    {
        Handle handle = m_handle;
        m_handle = nullptr;
        return handle;
    }

private:
    Handle m_handle = nullptr;
};

inline BOOL WINAPI kmDeleteBitmap(HBITMAP bitmap)
{
    return DeleteObject(bitmap);
}
inline BOOL WINAPI kmDeleteRegion(HRGN region)
{
    return DeleteObject(region);
}

using KmMemoryDC = KmGdiHandle<HDC, DeleteDC>;
using KmBitmapHandle = KmGdiHandle<HBITMAP, kmDeleteBitmap>;
using KmRegionHandle = KmGdiHandle<HRGN, kmDeleteRegion>;
