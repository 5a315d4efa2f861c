#include "gui/event/KmMessageTranslator.h"

#include "EventTestSupport.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmPaintEvent.h"
#include "gui/event/KmUpdateHoverEvent.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/scene/KmViewEventHandler.h"

#include <ostream>

namespace {

using Kind = KmMessageTranslator::Kind;
using State = KmMessageTranslator::State;

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::None: return "None";
    case Kind::WindowMessage: return "WindowMessage";
    case Kind::MouseDown: return "MouseDown";
    case Kind::MouseUp: return "MouseUp";
    case Kind::MouseDbClick: return "MouseDbClick";
    case Kind::MouseMove: return "MouseMove";
    case Kind::MouseWheel: return "MouseWheel";
    case Kind::NcToClient: return "NcToClient";
    case Kind::KeyDown: return "KeyDown";
    case Kind::KeyUp: return "KeyUp";
    case Kind::Char: return "Char";
    case Kind::Command: return "Command";
    case Kind::SysCommand: return "SysCommand";
    case Kind::NcHitTest: return "NcHitTest";
    case Kind::Resize: return "Resize";
    case Kind::WindowMove: return "WindowMove";
    case Kind::EraseBkgnd: return "EraseBkgnd";
    }
    return "?";
}

// "MouseDown/1/nc" per step.
std::vector<std::string> describe(const KmMessageTranslator::Route& route)
{
    std::vector<std::string> steps;
    for (int i = 0; i < route.count; ++i) {
        const KmMessageTranslator::Step& step = route.steps[i];
        std::string text = kindName(step.kind);
        if (step.button)
            text += "/" + std::to_string(step.button);
        if (step.nonClient)
            text += "/nc";
        steps.push_back(text);
    }
    return steps;
}

struct RouteCase {
    const char* name;
    UINT message;
    State state;
    std::vector<std::string> steps;
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

State pending(bool left, bool right, bool inNonClient = false)
{
    State state;
    state.pendingNcLeftPress = left;
    state.pendingNcRightPress = right;
    state.mouseInNonClient = inNonClient;
    return state;
}

class KmMessageTranslatorRoutesTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(KmMessageTranslatorRoutesTest, BecomeTheseEvents)
{
    const RouteCase& c = GetParam();
    EXPECT_EQ(describe(KmMessageTranslator::route(c.message, c.state)), c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KmMessageTranslatorRoutesTest,
    ::testing::Values(
        RouteCase{"user", WM_USER, State(), {"WindowMessage"}},
        RouteCase{"app", WM_APP + 7, State(), {"WindowMessage"}},
        // The engine's messages are user messages, whatever else their number might mean.
        RouteCase{"engine", WM_USER + 200, State(), {"WindowMessage"}},
        RouteCase{"left_down", WM_LBUTTONDOWN, State(), {"MouseDown/1"}},
        RouteCase{"right_down", WM_RBUTTONDOWN, State(), {"MouseDown/2"}},
        RouteCase{"middle_down", WM_MBUTTONDOWN, State(), {"MouseDown/4"}},
        RouteCase{"left_up", WM_LBUTTONUP, State(), {"MouseUp/1"}},
        RouteCase{"right_up", WM_RBUTTONUP, State(), {"MouseUp/2"}},
        RouteCase{"middle_up", WM_MBUTTONUP, State(), {"MouseUp/4"}},
        RouteCase{"left_double", WM_LBUTTONDBLCLK, State(), {"MouseDbClick/1", "MouseDown/1"}},
        RouteCase{"right_double", WM_RBUTTONDBLCLK, State(), {"MouseDown/2"}},
        RouteCase{"middle_double", WM_MBUTTONDBLCLK, State(), {"MouseDbClick/4"}},
        RouteCase{"move", WM_MOUSEMOVE, State(), {"MouseMove"}},
        RouteCase{"move_back_from_frame", WM_MOUSEMOVE, pending(false, false, true), {"NcToClient", "MouseMove"}},
        RouteCase{"wheel", WM_MOUSEWHEEL, State(), {"MouseWheel"}},
        RouteCase{"nc_left_down", WM_NCLBUTTONDOWN, State(), {"MouseDown/1/nc"}},
        RouteCase{"nc_right_down", WM_NCRBUTTONDOWN, State(), {"MouseDown/2/nc"}},
        RouteCase{"nc_left_up", WM_NCLBUTTONUP, State(), {"MouseUp/1/nc"}},
        RouteCase{"nc_right_up", WM_NCRBUTTONUP, State(), {"MouseUp/2/nc"}},
        RouteCase{"nc_left_double", WM_NCLBUTTONDBLCLK, State(), {"MouseDbClick/1/nc", "MouseDown/1/nc"}},
        RouteCase{"nc_right_double", WM_NCRBUTTONDBLCLK, State(), {"MouseDbClick/2/nc"}},
        RouteCase{"nc_move", WM_NCMOUSEMOVE, State(), {"MouseMove/nc"}},
        RouteCase{"nc_move_after_left_press", WM_NCMOUSEMOVE, pending(true, false), {"MouseUp/1/nc"}},
        RouteCase{"nc_move_after_right_press", WM_NCMOUSEMOVE, pending(false, true), {"MouseUp/2/nc"}},
        RouteCase{"nc_move_after_both_presses", WM_NCMOUSEMOVE, pending(true, true), {"MouseUp/1/nc"}},
        RouteCase{"key_down", WM_KEYDOWN, State(), {"KeyDown"}},
        RouteCase{"sys_key_down", WM_SYSKEYDOWN, State(), {"KeyDown"}},
        RouteCase{"key_up", WM_KEYUP, State(), {"KeyUp"}},
        RouteCase{"sys_key_up", WM_SYSKEYUP, State(), {"KeyUp"}},
        RouteCase{"char", WM_CHAR, State(), {"Char"}},
        RouteCase{"command", WM_COMMAND, State(), {"Command"}},
        RouteCase{"sys_command", WM_SYSCOMMAND, State(), {"SysCommand"}},
        RouteCase{"hit_test", WM_NCHITTEST, State(), {"NcHitTest"}},
        RouteCase{"size", WM_SIZE, State(), {"Resize"}},
        RouteCase{"window_move", WM_MOVE, State(), {"WindowMove"}},
        RouteCase{"erase", WM_ERASEBKGND, State(), {"EraseBkgnd"}},
        RouteCase{"paint_is_the_hosts", WM_PAINT, State(), {}},
        RouteCase{"capture_changed", WM_CAPTURECHANGED, State(), {}}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

struct AdvanceCase {
    const char* name;
    State before;
    std::vector<UINT> messages;
    State after;
};

void PrintTo(const AdvanceCase& c, std::ostream* os)
{
    *os << c.name;
}

class KmMessageTranslatorStatesTest : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(KmMessageTranslatorStatesTest, RememberWhatTheNextMessagesNeed)
{
    const AdvanceCase& c = GetParam();
    State state = c.before;
    for (UINT message : c.messages)
        state = KmMessageTranslator::advance(message, state);
    EXPECT_EQ(state.pendingNcLeftPress, c.after.pendingNcLeftPress);
    EXPECT_EQ(state.pendingNcRightPress, c.after.pendingNcRightPress);
    EXPECT_EQ(state.mouseInNonClient, c.after.mouseInNonClient);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KmMessageTranslatorStatesTest,
    ::testing::Values(
        AdvanceCase{"nc_left_press", State(), {WM_NCLBUTTONDOWN}, pending(true, false)},
        AdvanceCase{"nc_left_double", State(), {WM_NCLBUTTONDBLCLK}, pending(true, false)},
        AdvanceCase{"nc_right_double_is_no_press", State(), {WM_NCRBUTTONDBLCLK}, State()},
        // The move that stands in for the release clears the press, once.
        AdvanceCase{"release_by_move", State(), {WM_NCLBUTTONDOWN, WM_NCMOUSEMOVE}, pending(false, false, true)},
        AdvanceCase{"left_first", State(), {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMOUSEMOVE},
                    pending(false, true, true)},
        // A release that did arrive leaves nothing for a later move to release again.
        AdvanceCase{"real_release", State(), {WM_NCLBUTTONDOWN, WM_NCLBUTTONUP}, State()},
        AdvanceCase{"right_release", State(), {WM_NCRBUTTONDOWN, WM_NCRBUTTONUP}, State()},
        AdvanceCase{"back_in_client", pending(false, false, true), {WM_MOUSEMOVE}, State()},
        AdvanceCase{"client_messages_keep_it", pending(true, false, true), {WM_LBUTTONDOWN, WM_KEYDOWN},
                    pending(true, false, true)}),
    [](const ::testing::TestParamInfo<AdvanceCase>& info) { return std::string(info.param.name); });

// ---- Translating into dispatched events --------------------------------------------------

// The last event of each kind the view's handler saw, copied.
struct Seen {
    std::vector<std::string> classes;
    KmMouseEvent mouse;
    KmMouseMoveEvent move;
    KmMouseWheelEvent wheel;
    std::uint32_t key = 0;
    std::uint32_t keyData = 0;
    std::uint32_t charCode = 0;
    KmSizeF clientSize;
    int sizeType = -1;
    KmRect geometry;
    std::uint32_t message = 0;
};

Seen& seen()
{
    static Seen instance;
    return instance;
}

void record(KmGraphicsView*, KmSceneEvent* event)
{
    seen().classes.push_back(eventName(event->eventType()));
    if (auto* mouse = kmCast<KmMouseEvent>(event))
        seen().mouse = *mouse;
    if (auto* move = kmCast<KmMouseMoveEvent>(event))
        seen().move = *move;
    if (auto* wheel = kmCast<KmMouseWheelEvent>(event))
        seen().wheel = *wheel;
    if (auto* key = kmCast<KmKeyEvent>(event)) {
        seen().key = key->virtualKey();
        seen().keyData = key->keyData();
    }
    if (auto* typed = kmCast<KmCharEvent>(event))
        seen().charCode = typed->charCode();
    if (auto* resize = kmCast<KmResizeEvent>(event)) {
        seen().clientSize = resize->clientSize();
        seen().sizeType = resize->sizeType();
    }
    if (auto* moved = kmCast<KmMoveEvent>(event))
        seen().geometry = moved->geometry();
    if (auto* user = kmCast<KmWindowEvent>(event)) {
        seen().message = user->message();
        if (user->message() == WM_USER + 1) {
            user->setResult(42);
            user->accept();
        }
    }
    if (auto* hit = kmCast<KmNcHitTestEvent>(event)) {
        if (hit->clientPos() == KmPoint(5, 5)) {
            hit->setResult(HTCLIENT);
            hit->accept();
        }
    }
}

class KmMessageTranslatorTest : public DispatchTest {
protected:
    void SetUp() override
    {
        DispatchTest::SetUp();
        seen() = Seen();
        const KmMetaClass* classes[] = {
            KmMouseDownEvent::staticMetaObject(),   KmMouseUpEvent::staticMetaObject(),
            KmMouseDbClickEvent::staticMetaObject(), KmMouseMoveEvent::staticMetaObject(),
            KmMouseWheelEvent::staticMetaObject(),   KmMouseNcToClientEvent::staticMetaObject(),
            KmKeyDownEvent::staticMetaObject(),      KmKeyUpEvent::staticMetaObject(),
            KmCharEvent::staticMetaObject(),         KmResizeEvent::staticMetaObject(),
            KmMoveEvent::staticMetaObject(),         KmWindowEvent::staticMetaObject(),
            KmNcHitTestEvent::staticMetaObject(),    KmWinCommandEvent::staticMetaObject(),
            KmWinSysCommandEvent::staticMetaObject(), KmEraseBkgndEvent::staticMetaObject()};
        for (const KmMetaClass* type : classes)
            view->eventHandler()->setCallback(type, &record);
    }
};

TEST_F(KmMessageTranslatorTest, AClientPressCarriesItsCoordinatesThroughTheView)
{
    view->setGeometry(KmRectF(10, 20, 100, 100));
    view->setSceneRect(KmRectF(0, 0, 200, 200));
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    ASSERT_EQ(seen().classes, Lines({"MouseDown"}));
    EXPECT_EQ(seen().mouse.clientPos(), KmPoint(30, 40));
    EXPECT_EQ(seen().mouse.screenPos(), KmPoint(30, 40)) << "no native window: screen is client";
    EXPECT_EQ(seen().mouse.viewportPos(), KmPoint(20, 20));
    EXPECT_EQ(seen().mouse.button(), 1);
    EXPECT_FALSE(seen().mouse.isNonClient());
    EXPECT_EQ(seen().mouse.view(), view);
}

TEST_F(KmMessageTranslatorTest, NegativeCoordinatesAreSignedHalves)
{
    send(WM_MOUSEMOVE, 0, MAKELPARAM(-5, -300));
    EXPECT_EQ(seen().move.clientPos(), KmPoint(-5, -300));
}

TEST_F(KmMessageTranslatorTest, MovesCarryTheDeltaFromTheLastMouseEvent)
{
    send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(seen().move.moveDelta(), KmPoint(0, 0)) << "the first mouse event has no delta";
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 15));
    send(WM_MOUSEMOVE, 0, MAKELPARAM(20, 13));
    EXPECT_EQ(seen().move.moveDelta(), KmPoint(8, -2));
    ASSERT_NE(translator->lastMouseEvent(), nullptr);
    EXPECT_EQ(translator->lastMouseEvent()->viewportPos(), KmPoint(20, 13));
}

TEST_F(KmMessageTranslatorTest, DoubleClicksAndNonClientReleasesComeAsTheMappingSays)
{
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 1));
    send(WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(1, 1));
    send(WM_MBUTTONDBLCLK, MK_MBUTTON, MAKELPARAM(1, 1));
    EXPECT_EQ(seen().classes, Lines({"MouseDbClick", "MouseDown", "MouseDown", "MouseDbClick"}));
    seen().classes.clear();
    send(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(50, 5));
    EXPECT_TRUE(seen().mouse.isNonClient());
    EXPECT_EQ(seen().mouse.hitTestCode(), std::uint32_t(HTCAPTION));
    send(WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(60, 5));
    send(WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(61, 5));
    send(WM_MOUSEMOVE, 0, MAKELPARAM(61, 30));
    send(WM_MOUSEMOVE, 0, MAKELPARAM(61, 31));
    EXPECT_EQ(seen().classes, Lines({"MouseDown", "MouseUp", "MouseMove", "MouseNcToClient", "MouseMove", "MouseMove"}))
        << "one release stands in for the swallowed one; one return to the client area";
}

TEST_F(KmMessageTranslatorTest, WheelKeysAndCharactersCarryTheirParameters)
{
    send(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-240)), MAKELPARAM(7, 8));
    EXPECT_EQ(seen().wheel.delta(), -240);
    EXPECT_EQ(seen().wheel.keyState(), std::uint32_t(MK_CONTROL));
    EXPECT_EQ(seen().wheel.screenPos(), KmPoint(7, 8));
    send(WM_KEYDOWN, 'A', 0x001E0001);
    EXPECT_EQ(seen().key, std::uint32_t('A'));
    EXPECT_EQ(seen().keyData, 0x001E0001u);
    send(WM_CHAR, 0x4E2D, 1);
    EXPECT_EQ(seen().charCode, 0x4E2Du);
}

TEST_F(KmMessageTranslatorTest, WindowNotificationsCarryTheirParameters)
{
    send(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480));
    EXPECT_EQ(seen().sizeType, SIZE_MAXIMIZED);
    EXPECT_TRUE(seen().clientSize == KmSizeF(640, 480));
    send(WM_MOVE, 0, MAKELPARAM(-32000, -32000));
    EXPECT_EQ(seen().geometry.left(), -32000);
    EXPECT_EQ(seen().geometry.top(), -32000);
}

TEST_F(KmMessageTranslatorTest, HandlersDecideTheResultOfUserMessagesAndHitTests)
{
    KmMessageTranslator::Outcome taken = send(WM_USER + 1, 0, 0);
    EXPECT_TRUE(taken.accepted);
    EXPECT_EQ(taken.result, 42);
    KmMessageTranslator::Outcome left = send(WM_USER + 2, 0, 0);
    EXPECT_FALSE(left.accepted) << "an unaccepted user message goes on to default processing";
    EXPECT_EQ(seen().message, std::uint32_t(WM_USER + 2));
    EXPECT_EQ(send(WM_NCHITTEST, 0, MAKELPARAM(50, 50)).result, HTCAPTION) << "by default the window drags";
    EXPECT_EQ(send(WM_NCHITTEST, 0, MAKELPARAM(5, 5)).result, HTCLIENT);
    KmMessageTranslator alone(nullptr);
    EXPECT_EQ(alone.translate(WM_NCHITTEST, 0, MAKELPARAM(5, 5)).result, HTCAPTION) << "no view: caption";
    EXPECT_FALSE(alone.translate(WM_LBUTTONDOWN, 0, 0).dispatched);
}

class KmMessageTranslatorDispatchTest : public DispatchTest {};

TEST_F(KmMessageTranslatorDispatchTest, ForgedMessagesAreOnlyNumbers)
{
    // Parameters from another process (or from nowhere) are never taken for pointers; a long
    // run of random messages over a small tree of widgets leaves the scene consistent.
    KmGraphicsItem* panel = widget("panel", nullptr, 0, 0, 200, 200, KmGraphicsItem::TabMovesFocus);
    widget("button", panel, 10, 10, 50, 20);
    widget("handle", panel, 100, 100, 50, 50, KmGraphicsItem::Movable);
    const UINT messages[] = {WM_MOUSEMOVE,   WM_LBUTTONDOWN, WM_LBUTTONUP,     WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                             WM_RBUTTONUP,   WM_MOUSEWHEEL,  WM_NCLBUTTONDOWN, WM_NCMOUSEMOVE,   WM_NCHITTEST,
                             WM_KEYDOWN,     WM_CHAR,        WM_SIZE,          WM_MOVE,          WM_COMMAND,
                             WM_SYSCOMMAND,  WM_USER + 200,  WM_ERASEBKGND,    WM_NCRBUTTONDOWN, WM_MBUTTONDBLCLK};
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (int i = 0; i < 5000; ++i) {
        const UINT message = messages[next() % (sizeof messages / sizeof messages[0])];
        // Mostly points near the items, sometimes anything at all.
        const std::uint32_t raw = next();
        const LPARAM lParam = (raw & 1) ? LPARAM(raw) : MAKELPARAM(next() % 260, next() % 260);
        send(message, WPARAM(next()), lParam);
    }
    for (int role = 0; role < KmGraphicsScene::RoleCount; ++role) {
        KmGraphicsItem* holder = scene->role(role);
        if (holder) {
            EXPECT_EQ(holder->scene(), scene) << role;
        }
    }
    EXPECT_LE(scene->mouseGrabbers().size(), 1u);
}

} // namespace
