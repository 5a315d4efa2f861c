#include "gui/event/KmMessageTranslator.h"

#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmPaintEvent.h"
#include "gui/event/KmUpdateHoverEvent.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/scene/KmViewWindow.h"

namespace {

KmMessageTranslator::Route routeOf(KmMessageTranslator::Kind kind, int button = 0, bool nonClient = false)
{
    KmMessageTranslator::Route route;
    route.steps[0].kind = kind;
    route.steps[0].button = button;
    route.steps[0].nonClient = nonClient;
    route.count = 1;
    return route;
}

KmMessageTranslator::Route routeOf(KmMessageTranslator::Kind first, KmMessageTranslator::Kind second, int button,
                                   bool nonClient)
{
    KmMessageTranslator::Route route = routeOf(first, button, nonClient);
    route.steps[1] = route.steps[0];
    route.steps[1].kind = second;
    route.count = 2;
    return route;
}

// Mouse messages whose lParam is in screen coordinates.
bool hasScreenCoordinates(UINT message)
{
    return message == WM_MOUSEWHEEL || (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

} // namespace

KmMessageTranslator::Route KmMessageTranslator::route(UINT message, const State& state)
{
    using K = Kind;
    if (message >= WM_USER)
        return routeOf(K::WindowMessage);
    switch (message) {
    case WM_LBUTTONDOWN:
        return routeOf(K::MouseDown, KmMouseEvent::LeftButton);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        // A right double-click is a second right press; it never makes a double-click event.
        return routeOf(K::MouseDown, KmMouseEvent::RightButton);
    case WM_MBUTTONDOWN:
        return routeOf(K::MouseDown, KmMouseEvent::MiddleButton);
    case WM_LBUTTONUP:
        return routeOf(K::MouseUp, KmMouseEvent::LeftButton);
    case WM_RBUTTONUP:
        return routeOf(K::MouseUp, KmMouseEvent::RightButton);
    case WM_MBUTTONUP:
        return routeOf(K::MouseUp, KmMouseEvent::MiddleButton);
    case WM_LBUTTONDBLCLK:
        return routeOf(K::MouseDbClick, K::MouseDown, KmMouseEvent::LeftButton, false);
    case WM_MBUTTONDBLCLK:
        return routeOf(K::MouseDbClick, KmMouseEvent::MiddleButton);
    case WM_MOUSEMOVE:
        if (state.mouseInNonClient)
            return routeOf(K::NcToClient, K::MouseMove, KmMouseEvent::NoButton, false);
        return routeOf(K::MouseMove);
    case WM_MOUSEWHEEL:
        return routeOf(K::MouseWheel);
    case WM_NCLBUTTONDOWN:
        return routeOf(K::MouseDown, KmMouseEvent::LeftButton, true);
    case WM_NCRBUTTONDOWN:
        return routeOf(K::MouseDown, KmMouseEvent::RightButton, true);
    case WM_NCLBUTTONUP:
        return routeOf(K::MouseUp, KmMouseEvent::LeftButton, true);
    case WM_NCRBUTTONUP:
        return routeOf(K::MouseUp, KmMouseEvent::RightButton, true);
    case WM_NCLBUTTONDBLCLK:
        return routeOf(K::MouseDbClick, K::MouseDown, KmMouseEvent::LeftButton, true);
    case WM_NCRBUTTONDBLCLK:
        return routeOf(K::MouseDbClick, KmMouseEvent::RightButton, true);
    case WM_NCMOUSEMOVE:
        // The system's move loop swallows the release of a non-client press; the first
        // non-client move after it stands in for that release, the left one first.
        if (state.pendingNcLeftPress)
            return routeOf(K::MouseUp, KmMouseEvent::LeftButton, true);
        if (state.pendingNcRightPress)
            return routeOf(K::MouseUp, KmMouseEvent::RightButton, true);
        return routeOf(K::MouseMove, KmMouseEvent::NoButton, true);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return routeOf(K::KeyDown);
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return routeOf(K::KeyUp);
    case WM_CHAR:
        return routeOf(K::Char);
    case WM_COMMAND:
        return routeOf(K::Command);
    case WM_SYSCOMMAND:
        return routeOf(K::SysCommand);
    case WM_NCHITTEST:
        return routeOf(K::NcHitTest);
    case WM_SIZE:
        return routeOf(K::Resize);
    case WM_MOVE:
        return routeOf(K::WindowMove);
    case WM_ERASEBKGND:
        return routeOf(K::EraseBkgnd);
    default:
        return Route();
    }
}

KmMessageTranslator::State KmMessageTranslator::advance(UINT message, const State& state)
{
    State next = state;
    switch (message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        next.pendingNcLeftPress = true;
        break;
    case WM_NCRBUTTONDOWN:
        next.pendingNcRightPress = true;
        break;
    // A release that does arrive ends its press: the next move must not release it again.
    case WM_NCLBUTTONUP:
        next.pendingNcLeftPress = false;
        break;
    case WM_NCRBUTTONUP:
        next.pendingNcRightPress = false;
        break;
    case WM_NCMOUSEMOVE:
        next.mouseInNonClient = true;
        if (state.pendingNcLeftPress)
            next.pendingNcLeftPress = false;
        else if (state.pendingNcRightPress)
            next.pendingNcRightPress = false;
        break;
    case WM_MOUSEMOVE:
        next.mouseInNonClient = false;
        break;
    default:
        break;
    }
    return next;
}

KmPoint KmMessageTranslator::pointFromLParam(LPARAM lParam)
{
    const DWORD bits = static_cast<DWORD>(lParam);
    return KmPoint(static_cast<short>(LOWORD(bits)), static_cast<short>(HIWORD(bits)));
}

KmMessageTranslator::KmMessageTranslator(KmGraphicsView* view, HWND window)
    : m_view(view)
    , m_window(window)
{
}

KmMessageTranslator::~KmMessageTranslator()
{
    delete m_lastMouseEvent;
}

void KmMessageTranslator::setView(KmGraphicsView* view)
{
    m_view.reset(view);
}

KmGraphicsView* KmMessageTranslator::view() const
{
    return static_cast<KmGraphicsView*>(m_view.object());
}

bool KmMessageTranslator::clientToScreen(KmPoint* point) const
{
    if (m_window) {
        POINT p = {point->x(), point->y()};
        if (!ClientToScreen(m_window, &p))
            return false;
        *point = KmPoint(p.x, p.y);
        return true;
    }
    KmGraphicsView* target = view();
    if (target && target->window())
        return target->window()->mapToScreen(point);
    return true;
}

bool KmMessageTranslator::screenToClient(KmPoint* point) const
{
    if (m_window) {
        POINT p = {point->x(), point->y()};
        if (!ScreenToClient(m_window, &p))
            return false;
        *point = KmPoint(p.x, p.y);
        return true;
    }
    KmGraphicsView* target = view();
    if (target && target->window())
        return target->window()->mapFromScreen(point);
    return true;
}

RECT KmMessageTranslator::windowRect() const
{
    RECT rect = {0, 0, 0, 0};
    if (m_window && GetWindowRect(m_window, &rect))
        return rect;
    KmGraphicsView* target = view();
    if (target && target->window()) {
        const KmSize size = target->window()->clientSize();
        KmPoint origin(0, 0);
        target->window()->mapToScreen(&origin);
        rect = {origin.x(), origin.y(), origin.x() + size.width(), origin.y() + size.height()};
    }
    return rect;
}

void KmMessageTranslator::fillMouseEvent(KmMouseEvent* event, const Step& step, UINT message, WPARAM wParam,
                                         LPARAM lParam) const
{
    const KmPoint fromMessage = pointFromLParam(lParam);
    KmPoint screen = fromMessage;
    KmPoint client = fromMessage;
    if (hasScreenCoordinates(message))
        screenToClient(&client);
    else
        clientToScreen(&screen);
    event->setScreenPos(screen);
    event->setClientPos(client);
    KmGraphicsView* target = view();
    event->setViewportPos(target ? target->mapWindowToViewport(client) : client);
    event->setButton(step.button);
    if (step.nonClient) {
        event->setNonClient(true);
        event->setHitTestCode(static_cast<std::uint32_t>(wParam));
    }
}

void KmMessageTranslator::rememberMouseEvent(const KmMouseEvent& event)
{
    // The same class is overwritten in place, so a stream of moves allocates nothing.
    if (m_lastMouseEvent && m_lastMouseEvent->eventType() == event.eventType()) {
        *m_lastMouseEvent = event;
        return;
    }
    delete m_lastMouseEvent;
    m_lastMouseEvent = nullptr;
    const KmMetaClass* type = event.eventType();
    KmMouseEvent* copy = nullptr;
    if (type == KmMouseMoveEvent::staticMetaObject())
        copy = new KmMouseMoveEvent(static_cast<const KmMouseMoveEvent&>(event));
    else if (type == KmMouseDownEvent::staticMetaObject())
        copy = new KmMouseDownEvent(static_cast<const KmMouseDownEvent&>(event));
    else if (type == KmMouseUpEvent::staticMetaObject())
        copy = new KmMouseUpEvent(static_cast<const KmMouseUpEvent&>(event));
    else if (type == KmMouseDbClickEvent::staticMetaObject())
        copy = new KmMouseDbClickEvent(static_cast<const KmMouseDbClickEvent&>(event));
    else if (type == KmMouseWheelEvent::staticMetaObject())
        copy = new KmMouseWheelEvent(static_cast<const KmMouseWheelEvent&>(event));
    else
        copy = new KmMouseEvent(event);
    m_lastMouseEvent = copy;
}

bool KmMessageTranslator::send(KmSceneEvent* event, Outcome* outcome)
{
    KmGraphicsView* target = view();
    if (!target)
        return false;
    outcome->dispatched = true;
    // The view may be gone when this returns.
    outcome->accepted = target->sendEvent(event);
    return true;
}

bool KmMessageTranslator::dispatchStep(const Step& step, UINT message, WPARAM wParam, LPARAM lParam, Outcome* outcome)
{
    const std::uint32_t w = static_cast<std::uint32_t>(wParam);
    const std::uint32_t l = static_cast<std::uint32_t>(lParam);
    switch (step.kind) {
    case Kind::None:
        return false;
    case Kind::WindowMessage: {
        KmWindowEvent event(m_window, message, w, l);
        if (!send(&event, outcome))
            return false;
        if (outcome->accepted)
            outcome->result = event.result();
        return true;
    }
    case Kind::MouseDown: {
        KmMouseDownEvent event;
        fillMouseEvent(&event, step, message, wParam, lParam);
        rememberMouseEvent(event);
        return send(&event, outcome);
    }
    case Kind::MouseUp: {
        KmMouseUpEvent event;
        fillMouseEvent(&event, step, message, wParam, lParam);
        rememberMouseEvent(event);
        return send(&event, outcome);
    }
    case Kind::MouseDbClick: {
        KmMouseDbClickEvent event;
        fillMouseEvent(&event, step, message, wParam, lParam);
        rememberMouseEvent(event);
        return send(&event, outcome);
    }
    case Kind::MouseMove: {
        KmMouseMoveEvent event;
        fillMouseEvent(&event, step, message, wParam, lParam);
        if (m_lastMouseEvent)
            event.setMoveDelta(event.viewportPos() - m_lastMouseEvent->viewportPos());
        rememberMouseEvent(event);
        return send(&event, outcome);
    }
    case Kind::MouseWheel: {
        KmMouseWheelEvent event;
        fillMouseEvent(&event, step, message, wParam, lParam);
        event.setKeyState(LOWORD(w));
        event.setDelta(static_cast<short>(HIWORD(w)));
        rememberMouseEvent(event);
        return send(&event, outcome);
    }
    case Kind::NcToClient: {
        KmMouseNcToClientEvent event;
        return send(&event, outcome);
    }
    case Kind::KeyDown: {
        KmKeyDownEvent event(w, l);
        return send(&event, outcome);
    }
    case Kind::KeyUp: {
        KmKeyUpEvent event(w, l);
        return send(&event, outcome);
    }
    case Kind::Char: {
        KmCharEvent event(w, l);
        return send(&event, outcome);
    }
    case Kind::Command:
    case Kind::SysCommand: {
        KmWinCommandEvent command(w, l);
        KmWinSysCommandEvent sysCommand(w, l);
        KmWinCommandEventBase& event = step.kind == Kind::Command
            ? static_cast<KmWinCommandEventBase&>(command)
            : static_cast<KmWinCommandEventBase&>(sysCommand);
        if (!send(&event, outcome))
            return false;
        if (outcome->accepted)
            outcome->result = event.result();
        return true;
    }
    case Kind::NcHitTest: {
        KmPoint client = pointFromLParam(lParam);
        const KmPoint screen = client;
        if (!view() || !screenToClient(&client))
            return false;
        const RECT rect = windowRect();
        KmNcHitTestEvent event;
        event.setHwnd(m_window);
        event.setWindowRect(KmRect::fromEdges(rect.left, rect.top, rect.right - 1, rect.bottom - 1));
        event.setScreenPos(screen);
        event.setClientPos(client);
        event.setViewportPos(view()->mapWindowToViewport(client));
        event.setResult(HTCAPTION);
        if (!send(&event, outcome))
            return false;
        outcome->result = event.result();
        return true;
    }
    case Kind::Resize: {
        const RECT rect = windowRect();
        KmResizeEvent event;
        event.setHwnd(m_window);
        // Any program may send WM_SIZE with any parameters: the size and its kind are taken
        // from the window itself, which is what the message reports on anyway. (Without a
        // native window there is nothing to ask, and nobody else to send it.)
        RECT client = {0, 0, 0, 0};
        if (m_window && GetClientRect(m_window, &client)) {
            event.setSizeType(IsIconic(m_window) ? SIZE_MINIMIZED : IsZoomed(m_window) ? SIZE_MAXIMIZED : SIZE_RESTORED);
            event.setClientSize(KmSizeF(client.right - client.left, client.bottom - client.top));
        } else {
            event.setSizeType(static_cast<int>(w));
            event.setClientSize(KmSizeF(LOWORD(l), HIWORD(l)));
        }
        event.setWindowRect(KmRect::fromEdges(rect.left, rect.top, rect.right - 1, rect.bottom - 1));
        event.setWindowSize(KmSizeF(rect.right - rect.left, rect.bottom - rect.top));
        return send(&event, outcome);
    }
    case Kind::WindowMove: {
        const RECT rect = windowRect();
        const KmPoint topLeft = pointFromLParam(lParam);
        KmMoveEvent event;
        event.setGeometry(KmRect(topLeft.x(), topLeft.y(), rect.right - rect.left, rect.bottom - rect.top));
        return send(&event, outcome);
    }
    case Kind::EraseBkgnd: {
        KmEraseBkgndEvent event;
        return send(&event, outcome);
    }
    }
    return false;
}

KmMessageTranslator::Outcome KmMessageTranslator::translate(UINT message, WPARAM wParam, LPARAM lParam)
{
    Outcome outcome;
    // By default every point of the window drags it, also without a view; only handlers
    // make parts of it client area.
    if (message == WM_NCHITTEST)
        outcome.result = HTCAPTION;
    const Route steps = route(message, m_state);
    m_state = advance(message, m_state);
    for (int i = 0; i < steps.count; ++i) {
        if (!view())
            break;
        if (!dispatchStep(steps.steps[i], message, wParam, lParam, &outcome))
            break;
    }
    return outcome;
}
