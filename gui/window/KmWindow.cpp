#include "gui/window/KmWindow.h"

#include "gui/app/KmApplication.h"
#include "gui/app/KmDisplayScale.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/window/KmCursorManager.h"
#include "gui/window/KmHostWindow.h"

KM_DEFINE_CLASS(KmWindow, KmRttiObject, kmTag("WINW"))
KM_REGISTER_CLASS(KmWindow)

namespace {

// Views make their windows through the factory; the window layer is linked whole into every
// program, so this runs before main wherever views exist.
[[maybe_unused]] const bool g_factoryInstalled = (KmViewWindow::setFactory(&KmWindow::createForView), true);

RECT windowRect(HWND hwnd)
{
    RECT rect = {0, 0, 0, 0};
    if (hwnd)
        GetWindowRect(hwnd, &rect);
    return rect;
}

KmRect toKmRect(const RECT& rect)
{
    return KmRect::fromEdges(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
}

// The offset between screen coordinates and the workspace coordinates of the window
// placement of an application window (the work area's origin on its monitor).
POINT workspaceOffset(HWND hwnd)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    POINT offset = {0, 0};
    if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) {
        offset.x = info.rcWork.left - info.rcMonitor.left;
        offset.y = info.rcWork.top - info.rcMonitor.top;
    }
    return offset;
}

bool usesWorkspaceCoordinates(HWND hwnd)
{
    return (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0;
}

} // namespace

KmViewWindow* KmWindow::createForView()
{
    return new KmWindow;
}

KmWindow::KmWindow()
    : KmObject(nullptr)
    , m_dpi(KmDisplayScale::systemDpi())
{
}

double KmWindow::scale() const
{
    return KmDisplayScale::scaleForDpi(m_dpi);
}

void KmWindow::setDpi(int dpi)
{
    m_dpi = KmDisplayScale::clampDpi(dpi);
    if (m_view)
        m_view->setScale(scale());
}

KmWindow* KmWindow::fromViewWindow(KmViewWindow* window)
{
    return dynamic_cast<KmWindow*>(window);
}

KmWindow::~KmWindow()
{
    KmHostWindow* host = m_host;
    m_host = nullptr;
    if (!host)
        return;
    // The host forgets this object before its window goes, so that none of the messages of
    // the destruction reaches a window being destroyed; the application forgets the window
    // here, since the host's own notification will find no window to pass it on.
    host->detachWindow();
    host->created().disconnect(this);
    host->destroyed().disconnect(this);
    host->finalDestroyed().disconnect(this);
    if (host->isAlive()) {
        const HWND hwnd = host->hwnd();
        if (KmApplication* app = KmApplication::instance())
            app->unregisterWindow(hwnd);
        DestroyWindow(hwnd);
    } else {
        host->dispose();
    }
}

// ---- KmViewWindow ------------------------------------------------------------------------

void KmWindow::attachView(KmGraphicsView* view)
{
    m_view = view;
    if (view)
        view->setScale(scale());
    if (m_host)
        m_host->adapter().setView(view);
}

void KmWindow::detachView(KmGraphicsView* view)
{
    if (m_view != view)
        return;
    m_view = nullptr;
    if (m_host)
        m_host->adapter().setView(nullptr);
}

bool KmWindow::ensureNativeWindow()
{
    if (m_host && m_host->isAlive())
        return true;
    if (!m_host) {
        m_host = new KmHostWindow(this);
        if (!m_host)
            return false;
        m_host->created().connect(this, &KmWindow::onHostCreated);
        m_host->destroyed().connect(this, &KmWindow::onHostDestroyed);
        m_host->finalDestroyed().connect(this, &KmWindow::onHostFinalDestroyed);
    }
    const KmLifeGuard self(this);
    const bool made = m_host->create();
    if (!self)
        return false;
    if (!made || !m_host)
        return false;
    const HWND hwnd = m_host->hwnd();
    // The class cursor would be set again on every mouse move over the client area; without
    // it the cursor the items choose stays.
    SetClassLongPtrW(hwnd, GCLP_HCURSOR, 0);
    KmCursorManager::instance()->setCursor(KmCursorManager::Arrow);
    if (!m_title.isEmpty())
        SetWindowTextW(hwnd, m_title.constData());
    // A per-monitor aware window has the DPI of the monitor it was made on.
    setDpi(KmDisplayScale::dpiForWindow(hwnd));
    m_host->adapter().attach(this, m_view);
    return true;
}

void KmWindow::show(int showCommand, const KmRect& rect)
{
    const bool existed = m_host && m_host->isAlive();
    if (!ensureNativeWindow())
        return;
    const KmLifeGuard self(this);
    if (!existed && rect.isValid()) {
        setGeometry(rect);
        if (!self || !m_host)
            return;
    }
    m_host->adapter().onShow(showCommand);
    // Handlers of the show event may have deleted this window or destroyed the native one.
    if (!self || !m_host || !m_host->isAlive())
        return;
    ShowWindow(m_host->hwnd(), showCommand);
}

KmSize KmWindow::clientSize() const
{
    const HWND hwnd = nativeHandle();
    RECT rect = {0, 0, 0, 0};
    if (!hwnd || !GetClientRect(hwnd, &rect))
        return KmSize(0, 0);
    return KmSize(rect.right - rect.left, rect.bottom - rect.top);
}

void KmWindow::invalidate(const KmRect& rect)
{
    if (m_host && m_host->isAlive())
        m_host->adapter().invalidate(rect);
}

bool KmWindow::movePixels(const KmRect& target, const KmPoint& offset)
{
    return m_host && m_host->isAlive() && m_host->adapter().movePixels(target, offset);
}

bool KmWindow::mapToScreen(KmPoint* point) const
{
    const HWND hwnd = nativeHandle();
    if (!hwnd || !point)
        return false;
    POINT p = {point->x(), point->y()};
    if (!ClientToScreen(hwnd, &p))
        return false;
    *point = KmPoint(p.x, p.y);
    return true;
}

bool KmWindow::mapFromScreen(KmPoint* point) const
{
    const HWND hwnd = nativeHandle();
    if (!hwnd || !point)
        return false;
    POINT p = {point->x(), point->y()};
    if (!ScreenToClient(hwnd, &p))
        return false;
    *point = KmPoint(p.x, p.y);
    return true;
}

// ---- The native window ---------------------------------------------------------------------

HWND KmWindow::nativeHandle() const
{
    return m_host && m_host->isAlive() ? m_host->hwnd() : nullptr;
}

bool KmWindow::isMinimized() const
{
    const HWND hwnd = nativeHandle();
    return hwnd && IsIconic(hwnd);
}

void KmWindow::setTitle(const KmString& title)
{
    m_title = title;
    if (const HWND hwnd = nativeHandle())
        SetWindowTextW(hwnd, m_title.constData());
}

void KmWindow::setIcon(int resourceId)
{
    const HWND hwnd = nativeHandle();
    if (!hwnd)
        return;
    // Icons loaded by LoadIconW are shared: they are never destroyed.
    const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId));
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

KmRect KmWindow::normalGeometry() const
{
    const HWND hwnd = nativeHandle();
    if (!hwnd)
        return KmRect();
    if (!IsIconic(hwnd))
        return toKmRect(windowRect(hwnd));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(hwnd, &placement))
        return KmRect();
    RECT normal = placement.rcNormalPosition;
    if (usesWorkspaceCoordinates(hwnd)) {
        const POINT offset = workspaceOffset(hwnd);
        OffsetRect(&normal, offset.x, offset.y);
    }
    return toKmRect(normal);
}

void KmWindow::placeWindow(const KmRect& rect, UINT flags)
{
    const HWND hwnd = nativeHandle();
    if (!hwnd)
        return;
    if (!IsIconic(hwnd)) {
        SetWindowPos(hwnd, HWND_TOP, rect.left(), rect.top(), rect.width(), rect.height(), flags);
        return;
    }
    // A minimised window keeps its minimised place; what changes is where it is restored.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(hwnd, &placement))
        return;
    RECT normal = {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    const RECT& old = placement.rcNormalPosition;
    if (usesWorkspaceCoordinates(hwnd)) {
        const POINT offset = workspaceOffset(hwnd);
        OffsetRect(&normal, -offset.x, -offset.y);
    }
    if (flags & SWP_NOSIZE) {
        normal.right = normal.left + (old.right - old.left);
        normal.bottom = normal.top + (old.bottom - old.top);
    }
    if (EqualRect(&normal, &old))
        return;
    placement.rcNormalPosition = normal;
    placement.flags = 0;
    placement.showCmd = IsWindowVisible(hwnd) ? SW_SHOWMINNOACTIVE : SW_HIDE;
    SetWindowPlacement(hwnd, &placement);
}

void KmWindow::setGeometry(const KmRect& rect)
{
    if (!nativeHandle() || !rect.isValid())
        return;
    if (rect == normalGeometry())
        return;
    placeWindow(rect, 0);
}

KmPoint KmWindow::centeredPosition(const KmRect& area, const KmSize& size)
{
    int x = (area.left() + area.right() + 1) / 2 - size.width() / 2;
    int y = (area.top() + area.bottom() + 1) / 2 - size.height() / 2;
    if (x + size.width() - 1 > area.right())
        x = area.right() - size.width() + 1;
    if (y + size.height() - 1 > area.bottom())
        y = area.bottom() - size.height() + 1;
    if (x < area.left())
        x = area.left();
    if (y < area.top())
        y = area.top();
    return KmPoint(x, y);
}

void KmWindow::centerOn(KmWindow* reference)
{
    const HWND hwnd = nativeHandle();
    if (!hwnd)
        return;
    const KmRect current = normalGeometry();
    if (!current.isValid())
        return;

    KmRect area;
    HWND referenceHandle = reference ? reference->nativeHandle() : GetWindow(hwnd, GW_OWNER);
    if (referenceHandle && IsWindowVisible(referenceHandle) && !IsIconic(referenceHandle)) {
        area = toKmRect(windowRect(referenceHandle));
    } else {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info))
            return;
        area = toKmRect(info.rcWork);
    }
    const KmPoint topLeft = centeredPosition(area, current.size());
    placeWindow(KmRect(topLeft, current.size()), SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void KmWindow::destroy()
{
    if (const HWND hwnd = nativeHandle())
        DestroyWindow(hwnd);
}

// ---- Host notifications ----------------------------------------------------------------------

void KmWindow::onHostCreated(KmHostWindow* host)
{
    if (host != m_host)
        return;
    if (KmApplication* app = KmApplication::instance())
        app->registerWindow(host->hwnd());
    m_created.emit(this);
}

void KmWindow::onHostDestroyed(KmHostWindow* host)
{
    if (host != m_host)
        return;
    const HWND hwnd = host->hwnd();
    m_destroyed.emit(this);
    // A slot may have deleted this object; the application forgets the window all the same.
    if (KmApplication* app = KmApplication::instance())
        app->unregisterWindow(hwnd);
}

void KmWindow::onHostFinalDestroyed(KmHostWindow* host)
{
    if (host != m_host)
        return;
    // The window drops its host first, so that a slot deleting this object or showing it
    // again never reaches a host that is going away.
    host->detachWindow();
    m_host = nullptr;
    m_finalDestroyed.emit(this);
}
