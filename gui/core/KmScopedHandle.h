#pragma once

#include <windows.h>
#include <objbase.h>

// One owner for every kind of Win32 handle the library and the engine hold, so that no early
// return can leak one and every holder has the same idea of "empty".
//
// A holder is parameterised by a traits type that names the handle type, the value the holder
// stores when it owns nothing (`empty()`), the other values the API returns for failure
// (`isValid` is false for those too: CreateFileW fails with INVALID_HANDLE_VALUE where
// OpenProcess fails with null), and the function that frees a valid handle. A failure value
// handed to a holder is stored as `empty()`, so `get()` of an empty holder always returns the
// same value whichever API produced the failure.
//
// Holders move but never copy. `receive()` serves the APIs that return a handle through an out
// parameter; it frees what the holder owned first.
template <typename Traits>
class KmScopedHandle {
public:
    using Handle = typename Traits::Handle;

    KmScopedHandle() noexcept = default;
    explicit KmScopedHandle(Handle handle) noexcept : m_handle(normalised(handle)) {}
    ~KmScopedHandle() { reset(); }

    KmScopedHandle(const KmScopedHandle&) = delete;
    KmScopedHandle& operator=(const KmScopedHandle&) = delete;
    KmScopedHandle(KmScopedHandle&& other) noexcept : m_handle(other.release()) {}
    KmScopedHandle& operator=(KmScopedHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    Handle get() const noexcept { return m_handle; }
    bool isValid() const noexcept { return Traits::isValid(m_handle); }
    explicit operator bool() const noexcept { return isValid(); }

    // Frees the handle held (if any) and holds `handle` instead. The holder forgets the old
    // handle before freeing it, because freeing may call back into code that looks at the
    // holder (DestroyWindow sends WM_DESTROY to the window's own procedure).
    void reset(Handle handle = Traits::empty()) noexcept
    {
        const Handle old = m_handle;
        m_handle = normalised(handle);
        if (Traits::isValid(old))
            Traits::close(old);
    }

    // Gives the handle up without freeing it.
    Handle release() noexcept
    {
        const Handle handle = m_handle;
        m_handle = Traits::empty();
        return handle;
    }

    // For an API's out parameter: frees what is held and returns the place to write to.
    Handle* receive() noexcept
    {
        reset();
        return &m_handle;
    }

private:
    static Handle normalised(Handle handle) noexcept
    {
        return Traits::isValid(handle) ? handle : Traits::empty();
    }

    Handle m_handle = Traits::empty();
};

// Kernel objects: files, processes, threads, snapshots, events, mappings, mutexes. Both null
// and INVALID_HANDLE_VALUE mean "nothing held", because the API uses either for failure.
struct KmKernelHandleTraits {
    using Handle = HANDLE;
    static constexpr Handle empty() noexcept { return nullptr; }
    static bool isValid(Handle handle) noexcept
    {
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }
    static void close(Handle handle) noexcept { CloseHandle(handle); }
};

// A FindFirstFileW/FindFirstFileExW search.
struct KmFindHandleTraits {
    using Handle = HANDLE;
    static constexpr Handle empty() noexcept { return nullptr; }
    static bool isValid(Handle handle) noexcept
    {
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }
    static void close(Handle handle) noexcept { FindClose(handle); }
};

struct KmRegKeyTraits {
    using Handle = HKEY;
    static constexpr Handle empty() noexcept { return nullptr; }
    static bool isValid(Handle key) noexcept { return key != nullptr; }
    static void close(Handle key) noexcept { RegCloseKey(key); }
};

// GDI objects that DeleteObject frees (bitmaps, regions, fonts, brushes, pens).
template <typename GdiHandle>
struct KmGdiObjectTraits {
    using Handle = GdiHandle;
    static constexpr Handle empty() noexcept { return nullptr; }
    static bool isValid(Handle handle) noexcept { return handle != nullptr; }
    static void close(Handle handle) noexcept { DeleteObject(handle); }
};

// A device context made by CreateCompatibleDC or CreateDCW (never one from GetDC).
struct KmMemoryDcTraits {
    using Handle = HDC;
    static constexpr Handle empty() noexcept { return nullptr; }
    static bool isValid(Handle dc) noexcept { return dc != nullptr; }
    static void close(Handle dc) noexcept { DeleteDC(dc); }
};

// A window the holder's owner created for its own use.
struct KmWindowTraits {
    using Handle = HWND;
    static constexpr Handle empty() noexcept { return nullptr; }
    static bool isValid(Handle window) noexcept { return window != nullptr; }
    static void close(Handle window) noexcept { DestroyWindow(window); }
};

// Memory the shell or COM allocated for the caller (item identifier lists, known-folder paths).
template <typename Pointer>
struct KmCoTaskMemTraits {
    using Handle = Pointer;
    static constexpr Handle empty() noexcept { return nullptr; }
    static bool isValid(Handle memory) noexcept { return memory != nullptr; }
    static void close(Handle memory) noexcept { CoTaskMemFree(const_cast<void*>(static_cast<const void*>(memory))); }
};

// A global memory block (clipboard data, memory streams) that the holder still owns.
struct KmGlobalMemoryTraits {
    using Handle = HGLOBAL;
    static constexpr Handle empty() noexcept { return nullptr; }
    static bool isValid(Handle memory) noexcept { return memory != nullptr; }
    static void close(Handle memory) noexcept { GlobalFree(memory); }
};

// Memory the system allocated with LocalAlloc for the caller (security descriptors made from
// their text form, formatted messages).
struct KmLocalMemoryTraits {
    using Handle = HLOCAL;
    static constexpr Handle empty() noexcept { return nullptr; }
    static bool isValid(Handle memory) noexcept { return memory != nullptr; }
    static void close(Handle memory) noexcept { LocalFree(memory); }
};

using KmScopedKernelHandle = KmScopedHandle<KmKernelHandleTraits>;
using KmScopedFindHandle = KmScopedHandle<KmFindHandleTraits>;
using KmScopedRegKey = KmScopedHandle<KmRegKeyTraits>;
using KmScopedBitmap = KmScopedHandle<KmGdiObjectTraits<HBITMAP>>;
using KmScopedRegion = KmScopedHandle<KmGdiObjectTraits<HRGN>>;
using KmScopedFont = KmScopedHandle<KmGdiObjectTraits<HFONT>>;
using KmScopedMemoryDc = KmScopedHandle<KmMemoryDcTraits>;
using KmScopedWindow = KmScopedHandle<KmWindowTraits>;
using KmScopedGlobal = KmScopedHandle<KmGlobalMemoryTraits>;
using KmScopedLocal = KmScopedHandle<KmLocalMemoryTraits>;
template <typename Pointer>
using KmScopedCoTaskMem = KmScopedHandle<KmCoTaskMemTraits<Pointer>>;

// Selects a GDI object into a device context for one scope and puts the previous object back
// when the scope ends, so that a device context is never destroyed or reused with our object
// still selected into it.
class KmSelectGuard {
public:
    KmSelectGuard(HDC dc, HGDIOBJ object) noexcept
        : m_dc(dc), m_previous(dc && object ? SelectObject(dc, object) : nullptr)
    {
    }
    ~KmSelectGuard()
    {
        if (m_previous && m_previous != HGDI_ERROR)
            SelectObject(m_dc, m_previous);
    }
    KmSelectGuard(const KmSelectGuard&) = delete;
    KmSelectGuard& operator=(const KmSelectGuard&) = delete;

    // False when the selection failed (no device context, no object, or SelectObject refused).
    bool isSelected() const noexcept { return m_previous && m_previous != HGDI_ERROR; }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};
