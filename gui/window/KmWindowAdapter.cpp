#include "gui/window/KmWindowAdapter.h"

#include "gui/app/KmDisplayScale.h"
#include "gui/app/KmPainter.h"
#include "gui/event/KmDefaultSceneEventHandler.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmPaintEvent.h"
#include "gui/event/KmUpdateHoverEvent.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/window/KmAccessible.h"
#include "gui/window/KmAccessibleBridge.h"
#include "gui/window/KmAccessibleInterface.h"
#include "gui/window/KmComApartment.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmWindow.h"

KM_DEFINE_CLASS(KmWindowAdapter, KmRttiObject, kmTag("WAER"))

namespace {

bool readsLayered(HWND hwnd)
{
    return hwnd && (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

KmPoint cursorInClient(HWND hwnd)
{
    POINT point = {0, 0};
    GetCursorPos(&point);
    ScreenToClient(hwnd, &point);
    return KmPoint(point.x, point.y);
}

// WM_DPICHANGED, which older headers lack.
constexpr UINT kDpiChangedMessage = 0x02E0;

// The largest window side believed in a suggested rectangle: larger than any screen, small
// enough that the back buffer's size cannot overflow.
constexpr LONG kMaxWindowSide = 16384;

LPARAM clientLParam(const KmPoint& point)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(point.x())), static_cast<WORD>(static_cast<short>(point.y())));
}

} // namespace

KmWindowAdapter::KmWindowAdapter()
{
    // Accessibility clients reach the window's objects through COM on this thread.
    KmComApartment::ensureForCurrentThread();
}

KmWindowAdapter::~KmWindowAdapter() = default;

UINT KmWindowAdapter::actionMessage()
{
    static const UINT message = RegisterWindowMessageW(L"KmWindowAdapter.AccessibleAction");
    return message;
}

void KmWindowAdapter::setHost(KmHostWindow* host, HWND hwnd)
{
    m_host = host;
    m_hwnd = hwnd;
    m_translator.setWindowHandle(hwnd);
}

void KmWindowAdapter::attach(KmWindow* window, KmGraphicsView* view)
{
    m_window.reset(window);
    m_translator.setView(view);
    m_attached = window != nullptr;
    m_layered = readsLayered(m_hwnd);
}

void KmWindowAdapter::setView(KmGraphicsView* view)
{
    m_translator.setView(view);
}

KmGraphicsView* KmWindowAdapter::view() const
{
    return m_translator.view();
}

KmWindow* KmWindowAdapter::window() const
{
    return static_cast<KmWindow*>(m_window.object());
}

bool KmWindowAdapter::canDispatch() const
{
    return m_host && !m_host->isDead() && view();
}

KmMessageTranslator::Outcome KmWindowAdapter::translate(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!canDispatch())
        return KmMessageTranslator::Outcome();
    return m_translator.translate(message, wParam, lParam);
}

void KmWindowAdapter::onShow(int showCommand)
{
    if (canDispatch()) {
        KmWinOnShowEvent event;
        event.setHwnd(m_hwnd);
        event.setWindow(window());
        event.setShown(showCommand);
        // The handlers may delete the view or the window; this adapter lives on with its host.
        view()->sendEvent(&event);
    }
    m_layered = readsLayered(m_hwnd);
}

void KmWindowAdapter::invalidate(const KmRect& rect)
{
    if (!m_hwnd || (m_host && m_host->isGoingAway()))
        return;
    // The part is cleared when it is painted (present), whoever asked for the paint.
    if (rect.isValid()) {
        const RECT area = {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
        InvalidateRect(m_hwnd, &area, TRUE);
    } else {
        InvalidateRect(m_hwnd, nullptr, TRUE);
    }
}

bool KmWindowAdapter::movePixels(const KmRect& target, const KmPoint& offset)
{
    // A window that is not layered draws its buffer through the paint's device context, which
    // the system clips to what was invalidated: moved pixels elsewhere would never show.
    if (!m_hwnd || !m_host || m_host->isGoingAway() || !m_layered || IsIconic(m_hwnd) || m_pushWhole
        || target.isEmpty())
        return false;
    RECT windowRect = {0, 0, 0, 0};
    if (!GetWindowRect(m_hwnd, &windowRect) || m_backBuffer.width() != windowRect.right - windowRect.left
        || m_backBuffer.height() != windowRect.bottom - windowRect.top || scale() != m_pushedScale)
        return false;
    // What still waits for a paint at the source is stale there, and the move takes it to the
    // target: that part waits for a paint at the target too. Read before the pixels move, so
    // that a failure leaves everything as it was.
    KmScopedRegion waiting(CreateRectRgn(0, 0, 0, 0));
    KmScopedRegion source(CreateRectRgn(target.left() - offset.x(), target.top() - offset.y(),
                                        target.right() + 1 - offset.x(), target.bottom() + 1 - offset.y()));
    KmScopedRegion destination(CreateRectRgn(target.left(), target.top(), target.right() + 1, target.bottom() + 1));
    if (!waiting || !source || !destination)
        return false;
    const int kind = GetUpdateRgn(m_hwnd, waiting.get(), FALSE);
    if (kind == ERROR)
        return false;
    if (!m_backBuffer.movePixels(target, offset))
        return false;
    // The screen shows the buffer only once it is pushed, which a paint does: one is asked for
    // even when nothing else waits (the paint then pushes the moved part alone).
    m_moved = m_moved.isValid() ? m_moved.united(target) : target;
    if (kind == NULLREGION)
        RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INTERNALPAINT);
    if (kind != NULLREGION && CombineRgn(waiting.get(), waiting.get(), source.get(), RGN_AND) != NULLREGION) {
        OffsetRgn(waiting.get(), offset.x(), offset.y());
        if (CombineRgn(waiting.get(), waiting.get(), destination.get(), RGN_AND) != NULLREGION)
            InvalidateRgn(m_hwnd, waiting.get(), TRUE);
    }
    return true;
}

double KmWindowAdapter::scale() const
{
    const KmWindow* owner = window();
    return owner ? owner->scale() : 1.0;
}

void KmWindowAdapter::present(HDC dc, const PAINTSTRUCT* paint)
{
    // A minimised window shows nothing of its buffer, and its window rectangle is not its
    // size: the buffer keeps the picture for the restore.
    if (!m_hwnd || !m_host || m_host->isGoingAway() || IsIconic(m_hwnd))
        return;
    RECT windowRect = {0, 0, 0, 0};
    GetWindowRect(m_hwnd, &windowRect);
    const int width = windowRect.right - windowRect.left;
    const int height = windowRect.bottom - windowRect.top;
    // The buffer follows WM_SIZE; a window sized before it had one gets it here, and then
    // everything is painted.
    bool whole = !paint;
    if (width > 0 && height > 0 && (m_backBuffer.width() != width || m_backBuffer.height() != height)) {
        m_backBuffer.resize(width, height);
        m_pushWhole = true;
        whole = true;
    }
    // Another scale is another picture: all of it is painted and pushed.
    const double windowScale = scale();
    if (windowScale != m_pushedScale) {
        m_pushWhole = true;
        whole = true;
    }

    HDC screen = nullptr;
    const bool ownDc = m_layered || !dc;
    if (ownDc)
        screen = GetDC(m_hwnd);
    HDC target = ownDc ? screen : dc;

    KmRect cleared;
    m_backBuffer.begin();
    {
        KmPainter painter(&m_backBuffer);
        KmRectF update;
        if (!whole) {
            const RECT& r = paint->rcPaint;
            cleared = KmRect::fromEdges(r.left, r.top, r.right - 1, r.bottom - 1);
            // The view repaints everything it has asked for, also when the paint that came
            // covers only part of it (the rest was validated meanwhile, by anyone): all of it
            // is cleared and painted now.
            const KmGraphicsView* painted = canDispatch() ? view() : nullptr;
            if (painted && !painted->pendingUpdate().isEmpty())
                cleared = cleared.isValid() ? cleared.united(painted->pendingUpdate()) : painted->pendingUpdate();
            if (cleared.isValid())
                update = KmRectF(cleared);
        }
        // The scene blends onto the buffer: the part about to be painted starts transparent,
        // so no frame is ever blended over the one before (a repaint asked for by anyone,
        // another process included, stays exact).
        if (whole || cleared.isValid())
            painter.clearRect(whole ? KmRect() : cleared);
        // A paint with nothing to repaint (one asked for only to push moved pixels, or a
        // WM_PAINT posted by anyone) paints nothing: the view would take an empty update for
        // the whole window and blend it over the uncleared picture.
        if (canDispatch() && (whole || cleared.isValid())) {
            // Nothing is drawn outside what is cleared, which is all the push below carries.
            painter.save();
            if (!whole)
                painter.setClipRect(update, KmPainter::ReplaceClip);
            KmPaintEvent event(window(), update, &painter);
            view()->sendEvent(&event);
            painter.restore();
        }
    }
    if (m_host->isGoingAway()) {
        m_backBuffer.end();
        if (screen)
            ReleaseDC(m_hwnd, screen);
        return;
    }
    // GDI+ may still hold drawing back; the push reads the section through GDI.
    m_backBuffer.end();
    if (m_layered) {
        // Pixels moved inside the buffer since the last push are not on the screen yet.
        const KmRect dirty = m_moved.isValid() ? (cleared.isValid() ? cleared.united(m_moved) : m_moved) : cleared;
        if (m_pushWhole || whole)
            pushLayered(target, windowRect, KmRect());
        else if (dirty.isValid())
            pushLayered(target, windowRect, dirty);
        else
            m_lastPushed = KmRect();
        m_moved = KmRect();
    } else if (target) {
        BitBlt(target, 0, 0, m_backBuffer.width(), m_backBuffer.height(), m_backBuffer.dc(), 0, 0, SRCCOPY);
    }
    if (screen)
        ReleaseDC(m_hwnd, screen);
}

void KmWindowAdapter::pushLayered(HDC target, const RECT& windowRect, const KmRect& dirty)
{
    m_lastPushed = KmRect();
    POINT topLeft = {windowRect.left, windowRect.top};
    SIZE size = {m_backBuffer.width(), m_backBuffer.height()};
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const KmRect all = KmRect::fromEdges(0, 0, size.cx - 1, size.cy - 1);
    const KmRect part = dirty.isValid() ? dirty.intersected(all) : KmRect();
    if (part.isValid() && part != all) {
        // The system takes the part from the buffer and keeps the rest of the window's
        // picture; a dirty rectangle outside the window or the source makes the call fail,
        // hence the clamp above.
        const RECT area = {part.left(), part.top(), part.right() + 1, part.bottom() + 1};
        UPDATELAYEREDWINDOWINFO info{};
        info.cbSize = sizeof info;
        info.hdcDst = target;
        info.pptDst = &topLeft;
        info.psize = &size;
        info.hdcSrc = m_backBuffer.dc();
        info.pptSrc = &origin;
        info.crKey = 0;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        info.prcDirty = &area;
        if (UpdateLayeredWindowIndirect(m_hwnd, &info)) {
            m_lastPushed = part;
            return;
        }
    }
    // Everything: the first frame, a new buffer or scale, or a part the system refused.
    if (UpdateLayeredWindow(m_hwnd, target, &topLeft, &size, m_backBuffer.dc(), &origin, 0, &blend, ULW_ALPHA)) {
        m_lastPushed = all;
        m_pushWhole = false;
        m_pushedScale = scale();
    }
}

void KmWindowAdapter::fillMinMaxInfo(MINMAXINFO* info) const
{
    RECT work = {0, 0, 0, 0};
    if (!info || !SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        return;
    // A maximised window overhangs the work area by 2 pixels on every side, which hides the
    // drawn resize border.
    const LONG width = work.right - work.left;
    const LONG height = work.bottom - work.top;
    info->ptMaxSize.x = width + 4;
    info->ptMaxSize.y = height + 4;
    info->ptMaxTrackSize.x = width + 4;
    info->ptMaxTrackSize.y = height + 4;
    info->ptMaxPosition.x = work.left - 2;
    info->ptMaxPosition.y = work.top - 2;
}

void KmWindowAdapter::trackMouseLeave(bool nonClient)
{
    bool& armed = nonClient ? m_trackingNcLeave : m_trackingLeave;
    if (armed)
        return;
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE | (nonClient ? TME_NONCLIENT : 0);
    track.hwndTrack = m_hwnd;
    armed = TrackMouseEvent(&track) != FALSE;
}

void KmWindowAdapter::onMouseLeave()
{
    // Moving between the client part (buttons) and the non-client part (the draggable
    // background) of this window leaves one and enters the other; only leaving the window
    // itself ends the hover. Transparent pixels of a layered window are not the window's, so
    // the pointer over them has left it.
    POINT point = {0, 0};
    GetCursorPos(&point);
    if (WindowFromPoint(point) == m_hwnd || GetCapture() == m_hwnd)
        return;
    // A move to where the pointer is now, outside the window: hover tracking finds nothing
    // there and ends every hover.
    translate(WM_MOUSEMOVE, 0, clientLParam(cursorInClient(m_hwnd)));
}

void KmWindowAdapter::onCaptureChanged(HWND newCapture)
{
    if (!m_ownsCapture || newCapture == m_hwnd)
        return;
    m_ownsCapture = false;
    if (!canDispatch())
        return;
    KmGraphicsView* target = view();
    KmGraphicsScene* scene = target->scene();
    KmDefaultSceneEventHandler* handler =
        scene ? kmCast<KmDefaultSceneEventHandler>(scene->eventHandler()) : nullptr;
    if (!handler || !handler->isPressActive())
        return;
    // The press will never see its release (another window took the mouse, a menu or a
    // dialog opened): end it now, as a release would, without a click, so that the grab
    // goes and the pressed look with it.
    KmMouseUpEvent release;
    const KmPoint client = cursorInClient(m_hwnd);
    POINT screen = {0, 0};
    GetCursorPos(&screen);
    release.setScreenPos(KmPoint(screen.x, screen.y));
    release.setClientPos(client);
    release.setViewportPos(target->mapWindowToViewport(client));
    release.setButton(KmMouseEvent::LeftButton);
    release.setView(target);
    KmWeakPtr<KmRttiObject> viewGuard(target);
    if (!handler->finishStalePress(&release) || !viewGuard || !canDispatch())
        return;
    // Hover stood still while the grab lasted; it looks again where the pointer is.
    KmUpdateHoverEvent update(&release);
    target->sendEvent(&update);
}

void KmWindowAdapter::postAction(KmGraphicsItem* item, int action)
{
    if (!item || !m_hwnd || !m_host || m_host->isGoingAway())
        return;
    m_pendingActions.push_back({KmWeakPtr<KmRttiObject>(item), action});
    if (m_pendingActions.size() == 1)
        PostMessageW(m_hwnd, actionMessage(), 0, 0);
}

void KmWindowAdapter::runActions()
{
    // The message only says "look at the queue": its parameters are never read, so a forged
    // one does nothing but run what this window queued itself.
    auto pending = std::move(m_pendingActions);
    m_pendingActions.clear();
    for (const PendingAction& entry : pending) {
        if (!canDispatch())
            return;
        const KmAccessiblePtr target = KmAccessible::accessibleFor(entry.item.object());
        if (!target)
            continue;
        // The action may close the window; the host outlives this message, so its state can
        // still be read before the next one.
        target->performAction(entry.action);
    }
}

bool KmWindowAdapter::getObject(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (!canDispatch())
        return false;
    return KmAccessibleBridge::answerGetObject(m_hwnd, view(), wParam, lParam, result);
}

void KmWindowAdapter::onDpiChanged(WPARAM wParam, LPARAM lParam)
{
    // Believed only when it reports the DPI the system now gives the window, and that DPI is
    // a change: a forged copy (any process can send one) then changes nothing at all.
    KmWindow* owner = window();
    if (!m_hwnd || !owner || !m_host || m_host->isGoingAway())
        return;
    const int dpi = KmDisplayScale::dpiForWindow(m_hwnd);
    const int oldDpi = owner->dpi();
    if (int(HIWORD(wParam)) != dpi || int(LOWORD(wParam)) != dpi || dpi == oldDpi)
        return;
    RECT current = {0, 0, 0, 0};
    GetWindowRect(m_hwnd, &current);
    // The system's suggested rectangle lies on the sending thread's stack. The system sends
    // from this thread, inside the move or the settings change that caused it; a message
    // sent from another thread or process carries a pointer into someone else's memory and
    // is never read (posted copies are neutralised by the host's message hook before they
    // get here). Without a rectangle to trust, the window keeps its centre and scales its size.
    RECT target = current;
    const LONG oldWidth = current.right - current.left;
    const LONG oldHeight = current.bottom - current.top;
    const LONG scaledWidth = LONG((long long)oldWidth * dpi / oldDpi);
    const LONG scaledHeight = LONG((long long)oldHeight * dpi / oldDpi);
    target.left = current.left + (oldWidth - scaledWidth) / 2;
    target.top = current.top + (oldHeight - scaledHeight) / 2;
    target.right = target.left + scaledWidth;
    target.bottom = target.top + scaledHeight;
    if (lParam && !InSendMessage())
        target = *reinterpret_cast<const RECT*>(lParam);
    const LONG width = target.right - target.left;
    const LONG height = target.bottom - target.top;

    KmWeakPtr<KmRttiObject> guard(owner);
    owner->setDpi(dpi);
    if (!guard || m_host->isGoingAway())
        return;
    const bool resized = width > 0 && height > 0 && width <= kMaxWindowSide && height <= kMaxWindowSide
        && (width != oldWidth || height != oldHeight);
    if (resized) {
        // The size change lays the scene out again at the new scale (WM_SIZE).
        SetWindowPos(m_hwnd, nullptr, target.left, target.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        // The same device size is another logical size now: the scene is laid out again.
        RECT client = {0, 0, 0, 0};
        GetClientRect(m_hwnd, &client);
        const WPARAM type = IsZoomed(m_hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        translate(WM_SIZE, type, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    }
    if (m_host->isGoingAway())
        return;
    // Everything is drawn again at the new scale, also when the size did not change.
    invalidate(KmRect());
}

bool KmWindowAdapter::processMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    if (message == actionMessage()) {
        runActions();
        return true;
    }
    if (message >= WM_USER) {
        const KmMessageTranslator::Outcome outcome = translate(message, wParam, lParam);
        if (!outcome.accepted)
            return false;
        *result = outcome.result;
        return true;
    }

    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_LBUTTONDBLCLK:
        // The capture first, so that the release reaches this window wherever it happens.
        SetCapture(m_hwnd);
        m_ownsCapture = GetCapture() == m_hwnd;
        translate(message, wParam, lParam);
        return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        translate(message, wParam, lParam);
        // The click may have closed the window; the capture is the thread's and is let go
        // all the same, but nothing of this adapter's dispatch state is used after.
        if (GetCapture() == m_hwnd) {
            m_ownsCapture = false;
            ReleaseCapture();
        }
        return true;
    case WM_MOUSEMOVE:
        trackMouseLeave(false);
        translate(message, wParam, lParam);
        return true;
    case WM_MOUSEWHEEL:
    case WM_MBUTTONDBLCLK:
        translate(message, wParam, lParam);
        return true;
    case WM_NCMOUSEMOVE:
        trackMouseLeave(true);
        translate(message, wParam, lParam);
        return false;
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK:
        // Default processing follows: the system's move and size loops, the system menu.
        translate(message, wParam, lParam);
        return false;
    case WM_MOUSELEAVE:
        m_trackingLeave = false;
        onMouseLeave();
        return true;
    case WM_NCMOUSELEAVE:
        m_trackingNcLeave = false;
        onMouseLeave();
        return true;
    case WM_NCHITTEST: {
        // Without a view, or when the point cannot be mapped, the whole window drags.
        const KmMessageTranslator::Outcome outcome = translate(message, wParam, lParam);
        *result = outcome.dispatched ? outcome.result : HTCAPTION;
        return true;
    }
    case WM_SIZE: {
        RECT client = {0, 0, 0, 0};
        GetClientRect(m_hwnd, &client);
        // A minimised window has no client area; the buffer keeps the picture it had, so
        // the restored window shows it at once and no empty frame is ever pushed.
        const bool minimised = wParam == SIZE_MINIMIZED;
        if (!minimised) {
            const int width = client.right - client.left;
            const int height = client.bottom - client.top;
            if (width != m_backBuffer.width() || height != m_backBuffer.height())
                m_pushWhole = true;
            m_backBuffer.resize(width, height);
        }
        translate(message, wParam, lParam);
        if (!minimised)
            present(nullptr, nullptr);
        return false;
    }
    case WM_MOVE:
        translate(message, wParam, lParam);
        return true;
    case WM_PAINT: {
        RECT update = {0, 0, 0, 0};
        const BOOL hasUpdate = GetUpdateRect(m_hwnd, &update, TRUE);
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(m_hwnd, &paint);
        if (hasUpdate)
            paint.rcPaint = update;
        present(dc, &paint);
        EndPaint(m_hwnd, &paint);
        return true;
    }
    case WM_ERASEBKGND:
        translate(message, wParam, lParam);
        *result = 1;
        return true;
    case WM_GETMINMAXINFO:
        // The system copies this structure for senders in other processes; it is ours.
        fillMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        translate(message, wParam, lParam);
        return true;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        // System keys nobody takes get default processing: Alt+F4 closes the window (through
        // SC_CLOSE and WM_CLOSE), Alt+Space opens the system menu.
        const KmMessageTranslator::Outcome outcome = translate(message, wParam, lParam);
        return outcome.accepted;
    }
    case WM_COMMAND:
    case WM_SYSCOMMAND: {
        // Any program may send SC_MAXIMIZE, and default processing maximises whatever the
        // window's style says: a window without a maximise box (a fixed-size one) refuses it.
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MAXIMIZE
            && !(GetWindowLongW(m_hwnd, GWL_STYLE) & WS_MAXIMIZEBOX)) {
            *result = 0;
            return true;
        }
        const KmMessageTranslator::Outcome outcome = translate(message, wParam, lParam);
        if (!outcome.accepted)
            return false;
        *result = outcome.result;
        return true;
    }
    case WM_CLOSE: {
        // Alt+F4, the taskbar and other programs ask through WM_CLOSE. Whoever owns the
        // window may take the request (close its own way, or refuse); otherwise the system
        // destroys the window.
        KmWindow* owner = window();
        if (!owner || (m_host && m_host->isGoingAway()))
            return false;
        bool handled = false;
        owner->closeRequested().emit(owner, &handled);
        return handled;
    }
    case WM_GETOBJECT:
        return getObject(wParam, lParam, result);
    case kDpiChangedMessage:
        onDpiChanged(wParam, lParam);
        return true;
    case WM_DROPFILES:
        // Drops are not accepted (DragAcceptFiles is never called), so one arriving is
        // forged and its handle is not ours to free.
        return true;
    case WM_CAPTURECHANGED:
        onCaptureChanged(reinterpret_cast<HWND>(lParam));
        return true;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        // The whole window rectangle is client area, and no native frame is ever painted.
        return true;
    case WM_TIMER:
    case WM_MOUSEHOVER:
        return true;
    default:
        return false;
    }
}
