#include "gui/text/edit/KmClipboard.h"

#include "gui/app/KmApplication.h"
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmSingleton.h"

#include <cstring>
#include <cwchar>

namespace {

// Another program holds the clipboard open only for a moment while it copies; a few short
// tries ride that out without keeping our GUI thread away from its messages for long.
const int kOpenTries = 5;
const DWORD kOpenPauseMs = 10;

void releaseClipboardWindow()
{
    if (KmClipboard* clipboard = KmSingleton<KmClipboard>::existing())
        clipboard->releaseWindow();
}

// Closes the clipboard when the scope that opened it ends, on every path.
class ClipboardCloser {
public:
    ClipboardCloser() = default;
    ~ClipboardCloser() { CloseClipboard(); }
    ClipboardCloser(const ClipboardCloser&) = delete;
    ClipboardCloser& operator=(const ClipboardCloser&) = delete;
};

// Unlocks a locked global block when the scope ends.
class GlobalLocker {
public:
    explicit GlobalLocker(HGLOBAL block) : m_block(block), m_data(block ? GlobalLock(block) : nullptr) {}
    ~GlobalLocker()
    {
        if (m_data)
            GlobalUnlock(m_block);
    }
    GlobalLocker(const GlobalLocker&) = delete;
    GlobalLocker& operator=(const GlobalLocker&) = delete;
    void* data() const { return m_data; }

private:
    HGLOBAL m_block;
    void* m_data;
};

bool isHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Reads UTF-16 text from a block of `bytes` bytes: up to the first NUL, the block's end or
// `maxUnits` units, whichever comes first, without ending on half a pair.
KmString unicodeFrom(const void* data, SIZE_T bytes, int maxUnits)
{
    const wchar_t* units = static_cast<const wchar_t*>(data);
    SIZE_T limit = bytes / sizeof(wchar_t);
    if (maxUnits >= 0 && static_cast<SIZE_T>(maxUnits) < limit)
        limit = static_cast<SIZE_T>(maxUnits);
    if (limit > 0x7FFFFFF0u)
        limit = 0x7FFFFFF0u;
    SIZE_T length = 0;
    while (length < limit && units[length] != 0)
        ++length;
    // A pair cut by the limit (and not by the text's own end) loses its first half too.
    if (length > 0 && length == limit && isHighSurrogate(units[length - 1]))
        --length;
    return KmString(units, static_cast<int>(length));
}

KmString ansiFrom(const void* data, SIZE_T bytes, int maxUnits)
{
    const char* text = static_cast<const char*>(data);
    SIZE_T limit = bytes;
    // An ANSI character decodes to one UTF-16 unit, so no more bytes than units are needed;
    // a double-byte code page may need two bytes for one unit.
    if (maxUnits >= 0 && static_cast<SIZE_T>(maxUnits) * 2 < limit)
        limit = static_cast<SIZE_T>(maxUnits) * 2;
    if (limit > 0x7FFFFFF0u)
        limit = 0x7FFFFFF0u;
    const void* end = std::memchr(text, 0, limit);
    const SIZE_T length = end ? static_cast<SIZE_T>(static_cast<const char*>(end) - text) : limit;
    KmString decoded(text, static_cast<int>(length));
    if (maxUnits >= 0 && decoded.length() > maxUnits) {
        int keep = maxUnits;
        if (keep > 0 && isHighSurrogate(decoded.at(keep - 1)))
            --keep;
        decoded = decoded.left(keep);
    }
    return decoded;
}

} // namespace

KmClipboard* KmClipboard::instance()
{
    return KmSingleton<KmClipboard>::instance();
}

KmClipboard::KmClipboard() = default;

KmClipboard::~KmClipboard()
{
    releaseWindow();
}

bool KmClipboard::onOwnThread() const
{
    if (!m_window)
        return true;
    if (GetWindowThreadProcessId(m_window.get(), nullptr) == GetCurrentThreadId())
        return true;
    KmDebugMessage(0) << "KmClipboard: used from a thread other than the one that owns its window";
    return false;
}

bool KmClipboard::ensureWindow()
{
    if (m_window)
        return true;
    const DWORD guiThread = KmApplication::guiThreadId();
    if (guiThread != 0 && guiThread != GetCurrentThreadId()) {
        KmDebugMessage(0) << "KmClipboard: the clipboard window is made on the GUI thread only";
        return false;
    }
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        KmDebugMessage(0) << "KmClipboard: CreateWindowExW failed, error" << static_cast<unsigned long>(GetLastError());
        return false;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_staticProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KmClipboard::windowProc)));
    m_window.reset(window);
    m_changeCount = 0;
    m_listening = AddClipboardFormatListener(window) != FALSE;
    if (!m_listening)
        KmDebugMessage(0) << "KmClipboard: AddClipboardFormatListener failed, error"
                          << static_cast<unsigned long>(GetLastError());
    KmApplication::addTeardownHook(&releaseClipboardWindow);
    return true;
}

HWND KmClipboard::window()
{
    if (!onOwnThread())
        return nullptr;
    ensureWindow();
    return m_window.get();
}

void KmClipboard::releaseWindow()
{
    if (!m_window)
        return;
    if (m_listening)
        RemoveClipboardFormatListener(m_window.get());
    m_listening = false;
    m_window.reset();
}

bool KmClipboard::open()
{
    const HWND owner = window();
    if (!owner)
        return false;
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
        if (OpenClipboard(owner))
            return true;
        if (attempt + 1 < kOpenTries)
            Sleep(kOpenPauseMs);
    }
    return false;
}

KmString KmClipboard::clipboardText(int maxUnits)
{
    if (maxUnits == 0)
        return KmString();
    const bool unicode = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    if (!unicode && !IsClipboardFormatAvailable(CF_TEXT))
        return KmString();
    if (!open())
        return KmString();
    ClipboardCloser closer;
    // The data belongs to the clipboard and to whichever program put it there: it is read
    // only within the block's own size.
    const HANDLE data = GetClipboardData(unicode ? CF_UNICODETEXT : CF_TEXT);
    if (!data)
        return KmString();
    const SIZE_T bytes = GlobalSize(data);
    GlobalLocker locked(data);
    if (!locked.data() || bytes == 0)
        return KmString();
    return unicode ? unicodeFrom(locked.data(), bytes, maxUnits) : ansiFrom(locked.data(), bytes, maxUnits);
}

bool KmClipboard::setClipboardText(const KmString& text)
{
    // The block is made before the clipboard is opened, so the clipboard stays open for as
    // short a time as possible and a failed allocation never empties it.
    KmScopedGlobal block;
    if (!text.isEmpty()) {
        const SIZE_T bytes = (static_cast<SIZE_T>(text.length()) + 1) * sizeof(wchar_t);
        block.reset(GlobalAlloc(GMEM_MOVEABLE, bytes));
        if (!block) {
            KmDebugMessage(0) << "KmClipboard: GlobalAlloc failed for" << static_cast<unsigned long>(bytes) << "bytes";
            return false;
        }
        GlobalLocker locked(block.get());
        if (!locked.data())
            return false;
        std::memcpy(locked.data(), text.constData(), bytes - sizeof(wchar_t));
        static_cast<wchar_t*>(locked.data())[text.length()] = 0;
    }
    if (!open())
        return false;
    ClipboardCloser closer;
    if (!EmptyClipboard())
        return false;
    if (!block)
        return true;
    if (!SetClipboardData(CF_UNICODETEXT, block.get()))
        return false; // the block is still ours and the holder frees it
    // The system owns the block now.
    block.release();
    return true;
}

LRESULT CALLBACK KmClipboard::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    KmClipboard* self = reinterpret_cast<KmClipboard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_CLIPBOARDUPDATE) {
        // Only counted: the handling stays short, since the program that changed the
        // clipboard may be waiting for it.
        if (self && self->m_window.get() == window)
            ++self->m_changeCount;
        return 0;
    }
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    const WNDPROC base = self ? self->m_staticProc : nullptr;
    if (base)
        return CallWindowProcW(base, window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}
