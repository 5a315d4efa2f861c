#include "gui/window/KmHostWindow.h"

#include <algorithm>
#include <vector>

#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/window/KmWindow.h"

namespace {

const wchar_t kClassName[] = L"DUI_HOST_WINDOW";

// Guards the class registration and the hand-over of a window being created to its host:
// windows may be created on more than one thread.
class HandOverLock {
public:
    HandOverLock() { EnterCriticalSection(section()); }
    ~HandOverLock() { LeaveCriticalSection(section()); }
    HandOverLock(const HandOverLock&) = delete;
    HandOverLock& operator=(const HandOverLock&) = delete;

private:
    static CRITICAL_SECTION* section()
    {
        // Initialised on first use; function statics are initialised once even when threads
        // race to them.
        static struct Section {
            Section() { InitializeCriticalSection(&value); }
            CRITICAL_SECTION value;
        } instance;
        return &instance.value;
    }
};

ATOM g_classAtom = 0;
volatile long g_instances = 0;

// Hosts whose CreateWindowExW runs on some thread and whose window has not had its first
// message yet. Each thread creates one window at a time.
struct PendingHost {
    DWORD threadId;
    KmHostWindow* host;
};
std::vector<PendingHost, KmPoolAllocator<PendingHost>>& pendingHosts()
{
    static std::vector<PendingHost, KmPoolAllocator<PendingHost>> hosts;
    return hosts;
}

KmHostWindow* takePendingHost()
{
    HandOverLock lock;
    auto& hosts = pendingHosts();
    const DWORD thread = GetCurrentThreadId();
    for (auto it = hosts.begin(); it != hosts.end(); ++it) {
        if (it->threadId == thread) {
            KmHostWindow* host = it->host;
            hosts.erase(it);
            return host;
        }
    }
    return nullptr;
}

void setPendingHost(KmHostWindow* host)
{
    HandOverLock lock;
    auto& hosts = pendingHosts();
    const DWORD thread = GetCurrentThreadId();
    hosts.erase(std::remove_if(hosts.begin(), hosts.end(), [thread](const PendingHost& p) { return p.threadId == thread; }),
                hosts.end());
    if (host)
        hosts.push_back({thread, host});
}

// Lifecycle messages that only DestroyWindow and CreateWindowExW may deliver.
bool isLifecycleMessage(UINT message)
{
    return message == WM_NCCREATE || message == WM_CREATE || message == WM_DESTROY || message == WM_NCDESTROY;
}

// Messages the system only ever sends to a window of ours, never posts: one that comes
// through the queue was posted by someone pretending. (No timer is ever set on a host window,
// and drops are not accepted, so those never come through the queue legitimately either; a
// forged WM_TIMER would even have DispatchMessage call its lParam.)
bool isOnlyEverSent(UINT message)
{
    switch (message) {
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_GETOBJECT:
    case WM_SIZE:
    case WM_MOVE:
    case WM_CAPTURECHANGED:
    case WM_TIMER:
    case WM_DROPFILES:
    // WM_DPICHANGED: its lParam points to a rectangle on the sender's stack.
    case 0x02E0:
        return true;
    default:
        return false;
    }
}

// Neutralises those messages when they are posted to a host window, before the message loop
// dispatches them. Installed once per GUI thread and kept for the thread's life.
LRESULT CALLBACK getMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && lParam) {
        MSG* message = reinterpret_cast<MSG*>(lParam);
        if (isOnlyEverSent(message->message) && message->hwnd && g_classAtom
            && GetClassLongPtrW(message->hwnd, GCW_ATOM) == g_classAtom) {
            message->message = WM_NULL;
            message->wParam = 0;
            message->lParam = 0;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void ensureMessageHook()
{
    static thread_local HHOOK hook = nullptr;
    if (hook)
        return;
    hook = SetWindowsHookExW(WH_GETMESSAGE, getMessageHook, nullptr, GetCurrentThreadId());
    if (!hook)
        KmDebugMessage(0) << "KmHostWindow: SetWindowsHookExW failed, error" << static_cast<unsigned long>(GetLastError());
}

} // namespace

const wchar_t* KmHostWindow::className()
{
    return kClassName;
}

KmHostWindow::KmHostWindow(KmWindow* window)
    : m_window(window)
{
    InterlockedIncrement(&g_instances);
}

KmHostWindow::~KmHostWindow()
{
    InterlockedDecrement(&g_instances);
}

int KmHostWindow::instanceCount()
{
    return static_cast<int>(InterlockedCompareExchange(&g_instances, 0, 0));
}

void KmHostWindow::detachWindow()
{
    m_window = nullptr;
    m_adapter.attach(nullptr, nullptr);
}

void KmHostWindow::dispose()
{
    if (m_state == Unbound && m_nesting == 0)
        delete this;
}

KmHostWindow* KmHostWindow::fromHandle(HWND hwnd)
{
    if (!hwnd || !g_classAtom || GetClassLongPtrW(hwnd, GCW_ATOM) != g_classAtom)
        return nullptr;
    KmHostWindow* host = reinterpret_cast<KmHostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return host && !host->isDead() ? host : nullptr;
}

bool KmHostWindow::create()
{
    if (m_state != Unbound)
        return m_state == Alive;
    {
        HandOverLock lock;
        if (!g_classAtom) {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
            windowClass.lpfnWndProc = &KmHostWindow::windowProc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            windowClass.lpszClassName = kClassName;
            g_classAtom = RegisterClassExW(&windowClass);
            if (!g_classAtom) {
                KmDebugMessage(0) << "KmHostWindow: RegisterClassExW failed, error"
                                  << static_cast<unsigned long>(GetLastError());
                return false;
            }
        }
    }
    ensureMessageHook();

    setPendingHost(this);
    const HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_APPWINDOW, kClassName, L"",
                                      WS_POPUP | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    // A window that never got a message leaves its host pending; no other window may take it.
    setPendingHost(nullptr);
    if (!hwnd) {
        KmDebugMessage(0) << "KmHostWindow: CreateWindowExW failed, error" << static_cast<unsigned long>(GetLastError());
        return false;
    }
    return m_state == Alive;
}

void KmHostWindow::bind(HWND hwnd)
{
    m_hwnd = hwnd;
    m_state = Alive;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_adapter.setHost(this, hwnd);
}

LRESULT CALLBACK KmHostWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    KmHostWindow* host = reinterpret_cast<KmHostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!host) {
        // The window's first message (WM_GETMINMAXINFO or WM_NCCREATE): it belongs to the
        // host whose CreateWindowExW runs on this thread.
        host = takePendingHost();
        if (!host)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        host->bind(hwnd);
    }
    if (host->m_hwnd != hwnd)
        return DefWindowProcW(hwnd, message, wParam, lParam);

    ++host->m_nesting;
    const LRESULT result = host->handleMessage(message, wParam, lParam);
    // The host may have been marked dead by a message nested in this one; it goes once no
    // message of its window is on the stack any more.
    if (--host->m_nesting == 0 && host->m_state == Dead)
        delete host;
    return result;
}

LRESULT KmHostWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (isLifecycleMessage(message) && InSendMessage()) {
        // Sent from another thread or process: the real ones come from DestroyWindow and
        // CreateWindowExW on this thread.
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        m_created.emit(this);
        return 0;
    case WM_DESTROY:
        if (m_state == Alive) {
            m_state = Dying;
            m_destroyed.emit(this);
        }
        return 1;
    case WM_NCDESTROY: {
        if (m_state == Dead)
            break;
        m_state = Dying;
        m_finalDestroyed.emit(this);
        // No message may find this host any more; the ones still on the stack finish with
        // default processing.
        m_state = Dead;
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        m_window = nullptr;
        m_adapter.attach(nullptr, nullptr);
        break;
    }
    default:
        if (m_state != Dead) {
            LRESULT result = 0;
            if (m_adapter.processMessage(message, wParam, lParam, &result))
                return result;
        }
        break;
    }
    return DefWindowProcW(m_hwnd, message, wParam, lParam);
}
