#pragma once

#include <windows.h>

#include "gui/core/KmPoint.h"
#include "gui/core/KmWeakPtr.h"

class KmGraphicsView;
class KmMouseEvent;
class KmSceneEvent;

// Turns the native messages of a view's window into events and sends them through the view,
// as the host window does with every message it receives. What a message becomes is a pure
// function of the message and of three remembered facts (route, advance); translate then
// builds the events with their window, viewport and scene coordinates and dispatches them
// in order.
//
// Coordinates come from the message (client pixels, or screen pixels for the wheel and the
// non-client messages) and are mapped the other way through the native window when one is
// given, else through the view's window, else taken as they are.
//
// Paint messages are not translated: painting needs the host's back buffer (the host builds
// KmPaintEvent itself). GUI thread only.
class KmMessageTranslator {
public:
    // What the translator remembers between messages.
    struct State {
        // A non-client press whose release the system's move loop may swallow; the next
        // non-client move stands in for it.
        bool pendingNcLeftPress = false;
        bool pendingNcRightPress = false;
        // The mouse was last seen over the non-client area.
        bool mouseInNonClient = false;
    };

    enum class Kind {
        None,
        WindowMessage,
        MouseDown,
        MouseUp,
        MouseDbClick,
        MouseMove,
        MouseWheel,
        NcToClient,
        KeyDown,
        KeyUp,
        Char,
        Command,
        SysCommand,
        NcHitTest,
        Resize,
        WindowMove,
        EraseBkgnd,
    };

    // One event a message becomes.
    struct Step {
        Kind kind = Kind::None;
        // 1 left, 2 right, 4 middle (mouse steps only).
        int button = 0;
        bool nonClient = false;
    };
    // The events of one message, in dispatch order.
    struct Route {
        Step steps[2];
        int count = 0;
    };

    // The events `message` becomes in `state`.
    static Route route(UINT message, const State& state);
    // The state after `message`.
    static State advance(UINT message, const State& state);
    // Coordinates of mouse messages: the signed 16-bit halves of lParam.
    static KmPoint pointFromLParam(LPARAM lParam);

    // What dispatching a message came to.
    struct Outcome {
        // At least one event was dispatched.
        bool dispatched = false;
        // The last event dispatched ended accepted.
        bool accepted = false;
        // The message's return value where an event decides it (user messages, commands,
        // hit tests); 0 otherwise.
        LRESULT result = 0;
    };

    // `view` is held weakly; `window` may be null (no native window: tests, or before the
    // window exists).
    explicit KmMessageTranslator(KmGraphicsView* view = nullptr, HWND window = nullptr);
    ~KmMessageTranslator();

    void setView(KmGraphicsView* view);
    KmGraphicsView* view() const;
    void setWindowHandle(HWND window) { m_window = window; }
    HWND windowHandle() const { return m_window; }

    // Builds and dispatches the events of one message. Handlers may delete the view (and
    // whoever owns this translator with it is expected to check): nothing more is sent then.
    Outcome translate(UINT message, WPARAM wParam, LPARAM lParam);

    const State& state() const { return m_state; }
    // A copy of the last mouse event dispatched (for move deltas), or null.
    const KmMouseEvent* lastMouseEvent() const { return m_lastMouseEvent; }

private:
    KmMessageTranslator(const KmMessageTranslator&) = delete;
    KmMessageTranslator& operator=(const KmMessageTranslator&) = delete;

    bool clientToScreen(KmPoint* point) const;
    bool screenToClient(KmPoint* point) const;
    RECT windowRect() const;
    // Fills the coordinates and fields of a mouse event from its message.
    void fillMouseEvent(KmMouseEvent* event, const Step& step, UINT message, WPARAM wParam, LPARAM lParam) const;
    void rememberMouseEvent(const KmMouseEvent& event);
    // Dispatches one step; false when the message yields no event after all.
    bool dispatchStep(const Step& step, UINT message, WPARAM wParam, LPARAM lParam, Outcome* outcome);
    bool send(KmSceneEvent* event, Outcome* outcome);

    KmWeakPtr<KmRttiObject> m_view;
    HWND m_window;
    State m_state;
    KmMouseEvent* m_lastMouseEvent = nullptr;
};
