#pragma once

#include <cstdint>

#include <windows.h>

#include "gui/core/KmRect.h"
#include "gui/core/KmSizeF.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmSceneEvent.h"

// Notifications about the host window itself: size, position, showing, commands and raw
// user messages. They go to the item they are addressed to, else to the scene's root window
// item when that is a frame window; any other scene leaves them to the view and scene
// handlers.
class KmWinEventBase : public KmSceneEvent {
    KM_OBJECT(KmWinEventBase)

public:
    KmWinEventBase() = default;
    ~KmWinEventBase() override;

    KmGraphicsItem* resolveTarget(KmGraphicsScene* scene) override;
};

// WM_SIZE. It tunnels: the item phase walks down from the target into its children.
class KmResizeEvent : public KmWinEventBase {
    KM_OBJECT(KmResizeEvent)

public:
    KmResizeEvent();
    ~KmResizeEvent() override;

    HWND hwnd() const { return m_hwnd; }
    void setHwnd(HWND hwnd) { m_hwnd = hwnd; }
    // The WM_SIZE wParam (SIZE_RESTORED to SIZE_MAXHIDE).
    int sizeType() const { return m_sizeType; }
    void setSizeType(int type) { m_sizeType = type; }
    // The window rectangle's size, and the client size from lParam.
    const KmSizeF& windowSize() const { return m_windowSize; }
    void setWindowSize(const KmSizeF& size) { m_windowSize = size; }
    const KmSizeF& clientSize() const { return m_clientSize; }
    void setClientSize(const KmSizeF& size) { m_clientSize = size; }
    const KmRect& windowRect() const { return m_windowRect; }
    void setWindowRect(const KmRect& rect) { m_windowRect = rect; }

    // Visible items only.
    bool acceptsItem(KmGraphicsItem* item) override;

private:
    HWND m_hwnd = nullptr;
    int m_sizeType = 0;
    KmSizeF m_windowSize;
    KmSizeF m_clientSize;
    KmRect m_windowRect;
};

// WM_MOVE.
class KmMoveEvent : public KmWinEventBase {
    KM_OBJECT(KmMoveEvent)

public:
    KmMoveEvent() = default;
    ~KmMoveEvent() override;

    // Left and top from the message, width and height of the window rectangle; the null
    // rectangle when unknown.
    const KmRect& geometry() const { return m_geometry; }
    void setGeometry(const KmRect& geometry) { m_geometry = geometry; }

private:
    KmRect m_geometry;
};

// The window is about to be shown with a ShowWindow command.
class KmWinOnShowEvent : public KmWinEventBase {
    KM_OBJECT(KmWinOnShowEvent)

public:
    KmWinOnShowEvent() = default;
    ~KmWinOnShowEvent() override;

    HWND hwnd() const { return m_hwnd; }
    void setHwnd(HWND hwnd) { m_hwnd = hwnd; }
    // The host window (a KmWindow of the window layer), weakly.
    KmRttiObject* window() const { return m_window.object(); }
    void setWindow(KmRttiObject* window) { m_window.reset(window); }
    int shown() const { return m_shown; }
    void setShown(int command) { m_shown = command; }

private:
    HWND m_hwnd = nullptr;
    KmWeakPtr<KmRttiObject> m_window;
    int m_shown = SW_SHOWNORMAL;
};

// Any message from WM_USER up, offered to the handlers before the window's own handling.
// A handler that accepts it gives the message's return value in `result`.
class KmWindowEvent : public KmWinEventBase {
    KM_OBJECT(KmWindowEvent)

public:
    KmWindowEvent() = default;
    KmWindowEvent(HWND hwnd, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
        : m_hwnd(hwnd)
        , m_message(message)
        , m_wParam(wParam)
        , m_lParam(lParam)
    {
    }
    ~KmWindowEvent() override;

    HWND hwnd() const { return m_hwnd; }
    void setHwnd(HWND hwnd) { m_hwnd = hwnd; }
    std::uint32_t message() const { return m_message; }
    std::uint32_t wParam() const { return m_wParam; }
    std::uint32_t lParam() const { return m_lParam; }
    void setMessage(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
    {
        m_message = message;
        m_wParam = wParam;
        m_lParam = lParam;
    }
    int result() const { return m_result; }
    void setResult(int result) { m_result = result; }

private:
    HWND m_hwnd = nullptr;
    std::uint32_t m_message = 0;
    std::uint32_t m_wParam = 0;
    std::uint32_t m_lParam = 0;
    int m_result = 0;
};

// WM_COMMAND and WM_SYSCOMMAND: handled only when a handler accepts, with `result` as the
// message's return value; otherwise the window's default processing runs (minimise,
// maximise and the system menu keep working that way).
class KmWinCommandEventBase : public KmWinEventBase {
    KM_OBJECT(KmWinCommandEventBase)

public:
    KmWinCommandEventBase() = default;
    KmWinCommandEventBase(std::uint32_t wParam, std::uint32_t lParam) : m_wParam(wParam), m_lParam(lParam) {}
    ~KmWinCommandEventBase() override;

    std::uint32_t wParam() const { return m_wParam; }
    void setWParam(std::uint32_t value) { m_wParam = value; }
    std::uint32_t lParam() const { return m_lParam; }
    void setLParam(std::uint32_t value) { m_lParam = value; }
    int result() const { return m_result; }
    void setResult(int result) { m_result = result; }

private:
    std::uint32_t m_wParam = 0;
    std::uint32_t m_lParam = 0;
    int m_result = 1;
    std::uint32_t m_reserved = 0;
};

class KmWinCommandEvent : public KmWinCommandEventBase {
    KM_OBJECT(KmWinCommandEvent)
public:
    KmWinCommandEvent() = default;
    KmWinCommandEvent(std::uint32_t wParam, std::uint32_t lParam) : KmWinCommandEventBase(wParam, lParam) {}
    ~KmWinCommandEvent() override;
};

class KmWinSysCommandEvent : public KmWinCommandEventBase {
    KM_OBJECT(KmWinSysCommandEvent)
public:
    KmWinSysCommandEvent() = default;
    KmWinSysCommandEvent(std::uint32_t wParam, std::uint32_t lParam) : KmWinCommandEventBase(wParam, lParam) {}
    ~KmWinSysCommandEvent() override;
};

// A window notification that carries its window handle.
class KmWinEvent : public KmWinEventBase {
    KM_OBJECT(KmWinEvent)

public:
    KmWinEvent() = default;
    ~KmWinEvent() override;

    HWND hwnd() const { return m_hwnd; }
    void setHwnd(HWND hwnd) { m_hwnd = hwnd; }

private:
    HWND m_hwnd = nullptr;
};

// WM_NCHITTEST: which part of the window is at a screen point. The host presets `result` to
// HTCAPTION (the whole window drags); the widget under the point may answer otherwise.
class KmNcHitTestEvent : public KmWinEvent {
    KM_OBJECT(KmNcHitTestEvent)

public:
    KmNcHitTestEvent() = default;
    ~KmNcHitTestEvent() override;

    const KmRect& windowRect() const { return m_windowRect; }
    void setWindowRect(const KmRect& rect) { m_windowRect = rect; }
    const KmPoint& screenPos() const { return m_screenPos; }
    void setScreenPos(const KmPoint& pos) { m_screenPos = pos; }
    const KmPoint& clientPos() const { return m_clientPos; }
    void setClientPos(const KmPoint& pos) { m_clientPos = pos; }
    const KmPoint& viewportPos() const { return m_viewportPos; }
    void setViewportPos(const KmPoint& pos) { m_viewportPos = pos; }
    const KmPoint& scenePos() const { return m_scenePos; }
    void setScenePos(const KmPoint& pos) { m_scenePos = pos; }
    const KmPoint& itemPos() const { return m_itemPos; }
    void setItemPos(const KmPoint& pos) { m_itemPos = pos; }
    // A Win32 hit-test code (HTCLIENT 1 by default).
    int result() const { return m_result; }
    void setResult(int result) { m_result = result; }
    bool isResolved() const { return m_resolved; }
    void setResolved(bool resolved) { m_resolved = resolved; }

    // As for mouse events: scenePos from viewportPos, itemPos from scenePos.
    void mapToScene(KmGraphicsView* view) override;
    void mapToItem(KmGraphicsItem* item) override;
    // The target set; else (once) the topmost widget at scenePos, with the mouse search's
    // stop rule.
    KmGraphicsItem* resolveTarget(KmGraphicsScene* scene) override;
    // Widget items only.
    bool acceptsItem(KmGraphicsItem* item) override;

private:
    KmRect m_windowRect;
    KmPoint m_screenPos;
    KmPoint m_clientPos;
    KmPoint m_viewportPos;
    KmPoint m_scenePos;
    KmPoint m_itemPos;
    int m_result = HTCLIENT;
    bool m_resolved = false;
};
