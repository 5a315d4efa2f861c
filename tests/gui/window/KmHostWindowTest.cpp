// The host window and its adapter with real native windows: the window class and styles,
// the application's window set, the life of the host object, forged messages from another
// process, lost mouse capture, system keys and COM.

#include "WindowTestSupport.h"

#include <objbase.h>

#include <cmath>

#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/event/KmDefaultSceneEventHandler.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/window/KmComApartment.h"
#include "gui/window/KmCursorManager.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmWindow.h"
#include "gui/window/KmWindowAdapter.h"
#include "tests/support/TestSuites.h"

using namespace windowtest;

QX_SUITE(KmHostWindowTest, DISPLAY);

// Cases of the native host window under the frame window.
class KmHostWindowTest : public WindowTest {};

TEST_F(KmHostWindowTest, NativeWindowIsABorderlessLayeredPopupOfTheHostClass)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    EXPECT_STREQ(className, L"DUI_HOST_WINDOW");
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_APPWINDOW), WS_EX_LAYERED | WS_EX_APPWINDOW);
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
              LONG(WS_POPUP | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCL_STYLE) & 0xB, 0xB);
    // The class cursor is gone, so the items' cursor is not reset on every move.
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_HCURSOR), 0);
    // The whole window is client area, painted by the scene.
    RECT client;
    GetClientRect(hwnd, &client);
    const RECT outer = windowRect(hwnd);
    EXPECT_EQ(client.right, outer.right - outer.left);
    EXPECT_EQ(client.bottom, outer.bottom - outer.top);
    // Titled and sized from the frame window, centred on the work area.
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    EXPECT_STREQ(title, L"Km test window");
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(outer.right - outer.left, 320);
    EXPECT_EQ(outer.bottom - outer.top, 200);
    EXPECT_EQ(outer.left, (work.left + work.right) / 2 - 160);
    EXPECT_EQ(outer.top, (work.top + work.bottom) / 2 - 100);
    delete window;
}

TEST_F(KmHostWindowTest, CentringKeepsTheWindowInsideTheWorkArea)
{
    const KmRect area = KmRect::fromEdges(0, 0, 1279, 999);
    const struct {
        int width, height, x, y;
    } cases[] = {
        {320, 200, 480, 400}, {297, 187, 492, 407}, {1280, 1000, 0, 0}, {1500, 1200, 0, 0}, {1, 1, 640, 500},
    };
    for (const auto& c : cases) {
        const KmPoint p = KmWindow::centeredPosition(area, KmSize(c.width, c.height));
        EXPECT_EQ(p, KmPoint(c.x, c.y)) << c.width << " x " << c.height;
    }
    // A work area that does not start at the origin (a taskbar on the left).
    EXPECT_EQ(KmWindow::centeredPosition(KmRect::fromEdges(100, 0, 1279, 999), KmSize(320, 200)), KmPoint(530, 400));
}

TEST_F(KmHostWindowTest, TheApplicationKnowsTheWindowWhileItExistsAndQuitsWhenTheLastGoes)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    EXPECT_TRUE(m_app->hasWindow(hwnd));
    realinput::takeQuitSeen();
    window->close();
    EXPECT_FALSE(m_app->hasWindow(hwnd));
    realinput::settle(50);
    EXPECT_TRUE(realinput::takeQuitSeen());
    // Shown again, it gets a new native window that the application knows.
    window->show();
    const HWND again = window->nativeHandle();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(m_app->hasWindow(again));
    EXPECT_TRUE(window->isVisible());
    // Deleting the frame window takes its native window with it, and the application hears.
    delete window;
    EXPECT_FALSE(IsWindow(again));
    EXPECT_FALSE(m_app->hasWindow(again));
    EXPECT_EQ(KmHostWindow::instanceCount(), 0);
}

TEST_F(KmHostWindowTest, ClosingTwiceDeletesTheWindowOnce)
{
    TestWindow* window = new TestWindow;
    window->setAttribute(KmFrameWindow::AttrDeleteOnClose, true);
    KmWeakPtr<KmRttiObject> guard(static_cast<KmWidgetItem*>(window));
    showAndSettle(window);
    KmWindow* native = window->window();
    window->close();
    window->close();
    EXPECT_EQ(native->finalDestroyed().liveConnectionCount(), 0);
    EXPECT_FALSE(guard.isNull());
    EXPECT_TRUE(realinput::waitFor([&] { return guard.isNull(); }));
}

TEST_F(KmHostWindowTest, ForgedMessagesFromAnotherProcessAreNeverTrusted)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const RECT before = windowRect(hwnd);
    // Garbage parameters of every kind: pointers, handles and ids that are not ours.
    const struct {
        const char* what;
        bool post;
        UINT message;
        unsigned long wParam, lParam;
    } forged[] = {
        {"posted WM_NCDESTROY", true, WM_NCDESTROY, 0, 0},
        {"posted WM_DESTROY", true, WM_DESTROY, 0, 0},
        {"sent WM_NCDESTROY", false, WM_NCDESTROY, 0, 0},
        {"sent WM_DESTROY", false, WM_DESTROY, 0, 0},
        {"posted WM_DROPFILES with a stranger's handle", true, WM_DROPFILES, 0x00badf00, 0},
        {"posted WM_TIMER with a code address", true, WM_TIMER, 1, 0x12345678},
        {"posted WM_SIZE maximised to 65535 x 65535", true, WM_SIZE, SIZE_MAXIMIZED, 0xffffffff},
        {"posted WM_MOVE far away", true, WM_MOVE, 0, 0x7fff7fff},
        {"posted WM_CAPTURECHANGED", true, WM_CAPTURECHANGED, 0, 0x00001234},
        {"posted WM_GETOBJECT", true, WM_GETOBJECT, 0xffffffff, 0xfffffffc},
        {"sent WM_GETOBJECT for another object", false, WM_GETOBJECT, 0, 0xfffffff0},
        {"sent WM_NCHITTEST far outside", false, WM_NCHITTEST, 0, 0x80008000},
        {"posted user message 1225", true, WM_USER + 201, 0xffffffff, 0xdeadbeef},
        {"posted user message 1227", true, WM_USER + 203, 0, 0xdeadbeef},
        {"posted accessible-action message", true, KmWindowAdapter::actionMessage(), 0xdead, 0xbeef},
        {"posted WM_MOUSEMOVE far outside", true, WM_MOUSEMOVE, 0, 0x80008000},
    };
    for (const auto& f : forged) {
        const bool delivered = f.post ? accessprobe::postFromOtherProcess(hwnd, f.message, f.wParam, f.lParam)
                                      : accessprobe::sendFromOtherProcess(hwnd, f.message, f.wParam, f.lParam);
        EXPECT_TRUE(delivered) << f.what;
        realinput::settle(30);
        EXPECT_TRUE(IsWindow(hwnd)) << f.what;
        EXPECT_EQ(window->nativeHandle(), hwnd) << f.what;
        EXPECT_TRUE(m_app->hasWindow(hwnd)) << f.what;
    }
    realinput::settle(100);
    EXPECT_EQ(KmHostWindow::instanceCount(), 1);
    const RECT after = windowRect(hwnd);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(window->geometry(), KmRect::fromEdges(before.left, before.top, before.right - 1, before.bottom - 1));
    EXPECT_TRUE(window->border()->isVisible());
    EXPECT_EQ(window->firstClicks + window->secondClicks, 0);
    // And the window still reads and clicks as ever.
    const accessprobe::Item first = item(L"firstButton");
    EXPECT_EQ(first.width, int(window->first->width()));
    if (realinput::unavailableReason().empty()) {
        ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
        EXPECT_TRUE(realinput::waitFor([&] { return window->firstClicks == 1; }));
    }
    delete window;
}

TEST_F(KmHostWindowTest, ASizeMessageSentByAnotherProgramWithAWrongSizeChangesNothing)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const RECT before = windowRect(hwnd);
    const KmRect geometry = window->geometry();
    KmGraphicsView* view = window->view();
    ASSERT_NE(view, nullptr);
    const KmRectF viewArea = view->geometry();
    ASSERT_GT(viewArea.width(), 0);
    const struct {
        const char* what;
        unsigned long wParam, lParam;
    } forged[] = {
        {"restored at 0 x 0", SIZE_RESTORED, 0},
        {"restored at 5 x 7", SIZE_RESTORED, MAKELPARAM(5, 7)},
        {"restored at 65535 x 65535", SIZE_RESTORED, 0xffffffff},
        {"maximised at 0 x 0", SIZE_MAXIMIZED, 0},
        {"minimised", SIZE_MINIMIZED, 0},
        {"an unknown kind", 77, MAKELPARAM(100, 100)},
    };
    for (const auto& f : forged) {
        ASSERT_TRUE(accessprobe::sendFromOtherProcess(hwnd, WM_SIZE, f.wParam, f.lParam)) << f.what;
        EXPECT_EQ(view->geometry(), viewArea) << f.what;
        EXPECT_EQ(window->geometry(), geometry) << f.what;
        EXPECT_TRUE(window->border()->isVisible()) << f.what << ": laid out as maximised";
    }
    const RECT after = windowRect(hwnd);
    EXPECT_TRUE(EqualRect(&before, &after));
    // Still clicks, as a screen reader and as a user would.
    const accessprobe::Item second = item(L"secondButton");
    EXPECT_EQ(second.width, int(window->second->width()));
    if (realinput::unavailableReason().empty()) {
        ASSERT_TRUE(realinput::click(second.centreX(), second.centreY()));
        EXPECT_TRUE(realinput::waitFor([&] { return window->secondClicks == 1; }));
        // Off the button before the window goes: Wine keeps the last pixel it saw the pointer
        // at, and a later test's move onto this button would otherwise be no move.
        realinput::moveTo(windowRect(hwnd).left + 24, windowRect(hwnd).top + 24);
        realinput::settle(100);
    }
    delete window;
}

namespace {

// Deletes its window when the window receives a user message, from inside that message.
struct DeleteOnMessage : KmSlotReceiver {
    TestWindow* window = nullptr;
    unsigned message = 0;
    int seen = 0;
    void onWindowEvent(KmGraphicsItem*, KmEvent* event)
    {
        KmWindowEvent* windowEvent = static_cast<KmWindowEvent*>(event);
        if (windowEvent->message() != message)
            return;
        ++seen;
        delete window;
        window = nullptr;
    }
};

} // namespace

TEST_F(KmHostWindowTest, AWindowDeletedByItsOwnUserMessageGoesSafely)
{
    DeleteOnMessage receiver;
    receiver.window = new TestWindow;
    receiver.message = WM_APP + 7;
    receiver.window->eventSignals()->connect(KmWindowEvent::staticMetaObject(), &receiver, &DeleteOnMessage::onWindowEvent);
    showAndSettle(receiver.window);
    const HWND hwnd = receiver.window->nativeHandle();
    // Sent: the whole deletion runs inside SendMessage, under the message that triggered it.
    EXPECT_EQ(SendMessageW(hwnd, WM_APP + 7, 0, 0), 0);
    EXPECT_EQ(receiver.seen, 1);
    EXPECT_EQ(receiver.window, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(KmHostWindow::instanceCount(), 0);
    // Posted to a window already gone: nothing.
    PostMessageW(hwnd, WM_APP + 7, 0, 0);
    realinput::settle(50);
    EXPECT_EQ(receiver.seen, 1);
}

TEST_F(KmHostWindowTest, LosingTheCaptureMidPressReleasesTheGrabAndThePressedLook)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::moveTo(first.centreX(), first.centreY()));
    ASSERT_TRUE(realinput::press());
    ASSERT_TRUE(realinput::waitFor([&] { return window->first->background()->isPressed(); }));
    KmGraphicsScene* scene = window->KmGraphicsItem::scene();
    ASSERT_EQ(scene->mouseGrabberItem(), window->first);
    ASSERT_EQ(GetCapture(), window->nativeHandle());

    // Another window of the thread takes the mouse (a menu, a dialog would).
    const HWND thief = CreateWindowExW(0, L"STATIC", L"thief", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(thief, nullptr);
    SetCapture(thief);
    EXPECT_FALSE(window->first->background()->isPressed());
    EXPECT_EQ(scene->mouseGrabberItem(), nullptr);
    EXPECT_EQ(scene->role(KmGraphicsScene::PressItemRole), nullptr);
    ReleaseCapture();
    DestroyWindow(thief);

    ASSERT_TRUE(realinput::release());
    realinput::settle(300);
    EXPECT_EQ(window->firstClicks, 0);
    // The next press and release click as if the lost one had never been.
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return window->firstClicks == 1; }));
    delete window;
}

TEST_F(KmHostWindowTest, UnacceptedSystemKeysReachDefaultProcessingAndOrdinaryKeysDoNot)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    // Alt+F4 as the system delivers it: default processing turns it into SC_CLOSE and
    // WM_CLOSE, and the window's close request runs.
    SendMessageW(hwnd, WM_SYSKEYDOWN, VK_F4, 0x203e0001);
    // Default processing posts the SC_CLOSE.
    realinput::settle(100);
    EXPECT_EQ(window->closeRequests, 1);
    EXPECT_FALSE(IsWindow(hwnd));
    // Plain keys are the window's own: F4 without Alt closes nothing.
    window->show();
    const HWND again = window->nativeHandle();
    SendMessageW(again, WM_KEYDOWN, VK_F4, 0x003e0001);
    realinput::settle(100);
    EXPECT_EQ(window->closeRequests, 1);
    EXPECT_TRUE(IsWindow(again));
    delete window;
}

TEST_F(KmHostWindowTest, MaximisedSizeOverhangsTheWorkAreaByTwoPixels)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    MINMAXINFO info{};
    SendMessageW(window->nativeHandle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxSize.x, work.right - work.left + 4);
    EXPECT_EQ(info.ptMaxSize.y, work.bottom - work.top + 4);
    EXPECT_EQ(info.ptMaxTrackSize.x, work.right - work.left + 4);
    EXPECT_EQ(info.ptMaxPosition.x, work.left - 2);
    EXPECT_EQ(info.ptMaxPosition.y, work.top - 2);
    delete window;
}

TEST_F(KmHostWindowTest, ComStaysInitialisedOnTheGuiThreadAfterTheWindowsAreGone)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    EXPECT_TRUE(KmComApartment::isEntered());
    delete window;
    // Still in the apartment: a second initialisation only counts up (S_FALSE).
    const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(again, S_FALSE);
    if (SUCCEEDED(again))
        CoUninitialize();
}

// Moves the pointer away from `window` and waits until every hover fade is over, so that
// nothing changes by itself; false when a fade did not end.
bool pointerAwayAndFadesOver(TestWindow* window)
{
    const RECT outer = windowRect(window->nativeHandle());
    if (realinput::unavailableReason().empty())
        realinput::moveTo(outer.right + 50, outer.bottom + 50);
    else
        SetCursorPos(outer.right + 50, outer.bottom + 50);
    // Leaving is noticed by polling (Wine: within a few hundred milliseconds), then the hover
    // image fades out for 380 ms.
    const auto faded = [](KmPushButton* button) {
        KmGraphicsMarginsPixmapItem* hover = button->background()->stateItem(KmGraphicsFrameItem::HoverState);
        return !hover || !hover->isVisible() || hover->opacity() == 0;
    };
    const bool over = realinput::waitFor([&] { return faded(window->first) && faded(window->second); });
    realinput::settle(100);
    return over;
}

// The view repaints all it asked for even when the paint that comes covers less of it (part
// of the window was validated in between: any program can validate any window). The extra
// part must be cleared too, or the shadow and the corners are blended over themselves.
TEST_F(KmHostWindowTest, APaintOfPartOfWhatTheViewAskedForClearsAllThatItRepaints)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    EXPECT_TRUE(pointerAwayAndFadesOver(window));
    const KmDibSurface& buffer = window->window()->host()->adapter().backBuffer();
    ASSERT_EQ(buffer.width(), 320);
    ASSERT_EQ(buffer.height(), 200);
    const std::uint32_t* bits = buffer.bits();
    ASSERT_NE(bits, nullptr);
    const std::vector<std::uint32_t> before(bits, bits + 320 * 200);

    // The top left corner: shadow, rounded corner and background, all translucent somewhere.
    KmGraphicsView* view = window->view();
    ASSERT_NE(view, nullptr);
    std::vector<KmRectF, KmPoolAllocator<KmRectF>> rects;
    rects.push_back(KmRectF(0, 0, 60, 60));
    view->updateScene(rects);
    ASSERT_FALSE(view->pendingUpdate().isEmpty());
    const RECT validated = {0, 0, 30, 60};
    ValidateRect(window->nativeHandle(), &validated);
    realinput::settle(100);
    EXPECT_TRUE(view->pendingUpdate().isEmpty()) << "the rest of the update was not painted";

    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i)
        differing += before[i] != bits[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
    delete window;
}

TEST_F(KmHostWindowTest, ABackBufferPaintClearsOnlyWhatItRepaints)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    EXPECT_TRUE(pointerAwayAndFadesOver(window));
    const KmWindowAdapter& adapter = window->window()->host()->adapter();
    const KmDibSurface& buffer = adapter.backBuffer();
    ASSERT_EQ(buffer.width(), 320);
    ASSERT_EQ(buffer.height(), 200);
    const std::uint32_t* bits = buffer.bits();
    ASSERT_NE(bits, nullptr);
    // A repaint asked for by someone else (another program may invalidate any window) is
    // exact: the pixels are what they were, not blended over themselves.
    std::vector<std::uint32_t> first(bits, bits + 320 * 200);
    RedrawWindow(window->nativeHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    realinput::settle(50);
    std::vector<std::uint32_t> second(bits, bits + 320 * 200);
    int differing = 0;
    for (size_t i = 0; i < first.size(); ++i)
        differing += first[i] != second[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
    delete window;
}

// A paint with nothing invalidated (one a program asks for with RDW_INTERNALPAINT, as the
// window itself does to push pixels it moved) repaints nothing: painted as a whole over the
// uncleared buffer, the shadow and the corners would be blended over themselves.
TEST_F(KmHostWindowTest, APaintWithNothingInvalidatedLeavesThePictureAsItIs)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    EXPECT_TRUE(pointerAwayAndFadesOver(window));
    // Without the static layer, whose copy would overwrite the old picture wherever it lies.
    ASSERT_NE(window->view(), nullptr);
    window->view()->setCachesStaticLayer(false);
    RedrawWindow(window->nativeHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    realinput::settle(50);
    const KmDibSurface& buffer = window->window()->host()->adapter().backBuffer();
    ASSERT_EQ(buffer.width(), 320);
    ASSERT_EQ(buffer.height(), 200);
    const std::uint32_t* bits = buffer.bits();
    ASSERT_NE(bits, nullptr);
    const std::vector<std::uint32_t> before(bits, bits + 320 * 200);
    RedrawWindow(window->nativeHandle(), nullptr, nullptr, RDW_INTERNALPAINT | RDW_UPDATENOW);
    realinput::settle(50);
    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i)
        differing += before[i] != bits[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
    delete window;
}

// WM_DPICHANGED is believed only for a DPI the system now gives the window: a copy claiming
// another DPI, even sent on the window's own thread with a real rectangle, moves, resizes and
// rescales nothing; nor does one claiming the DPI the window already has.
TEST_F(KmHostWindowTest, DpiChangesTheSystemDidNotMakeChangeNothing)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const RECT before = windowRect(hwnd);
    const double scaleBefore = window->view()->scale();
    KmWindow* host = window->window();
    ASSERT_NE(host, nullptr);
    const int dpi = host->dpi();
    EXPECT_DOUBLE_EQ(scaleBefore, dpi / 96.0);
    constexpr UINT kDpiChanged = 0x02E0;
    RECT suggested = {10, 10, 10 + 2 * (before.right - before.left), 10 + 2 * (before.bottom - before.top)};
    const WPARAM claims[] = {MAKEWPARAM(dpi * 2, dpi * 2), MAKEWPARAM(dpi, dpi), MAKEWPARAM(dpi * 2, dpi)};
    for (WPARAM claim : claims) {
        SendMessageW(hwnd, kDpiChanged, claim, reinterpret_cast<LPARAM>(&suggested));
        realinput::settle(50);
        const RECT after = windowRect(hwnd);
        EXPECT_TRUE(EqualRect(&before, &after)) << "claim " << LOWORD(claim) << ", " << HIWORD(claim);
        EXPECT_DOUBLE_EQ(scaleBefore, window->view()->scale());
        EXPECT_EQ(dpi, host->dpi());
    }
    delete window;
}

// At a display scale of 1.5 (as after the system reported 144 DPI) the frame window's native
// window is its logical size times the scale, its layers keep the logical size, and its
// resize borders are 4 logical pixels wide in device pixels (6).
TEST_F(KmHostWindowTest, FrameWindowAtAScaleIsItsLogicalSizeInDevicePixels)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    KmWindow* host = window->window();
    ASSERT_NE(host, nullptr);
    const HWND hwnd = window->nativeHandle();
    const int base = host->dpi();
    host->setDpi(base * 3 / 2);
    window->setGeometry(window->geometry());
    realinput::settle(100);
    const double scale = base * 1.5 / 96.0;
    const RECT outer = windowRect(hwnd);
    EXPECT_EQ(int(std::floor(320 * scale + 0.5)), outer.right - outer.left);
    EXPECT_EQ(int(std::floor(200 * scale + 0.5)), outer.bottom - outer.top);
    EXPECT_EQ(320, window->geometry().width());
    EXPECT_EQ(200, window->geometry().height());
    ASSERT_NE(window->fullContentLayer(), nullptr);
    EXPECT_NEAR(320, window->fullContentLayer()->rect().width(), 0.5);
    EXPECT_NEAR(200, window->fullContentLayer()->rect().height(), 0.5);
    // Five device pixels in from the left edge, half way down: a resize border at 1.5 (6
    // pixels), not at 1 (4).
    const int border = int(std::floor(4 * scale + 0.5));
    const LPARAM inBorder = MAKELPARAM(outer.left + border - 1, (outer.top + outer.bottom) / 2);
    EXPECT_EQ(HTLEFT, SendMessageW(hwnd, WM_NCHITTEST, 0, inBorder));
    const LPARAM pastBorder = MAKELPARAM(outer.left + border, (outer.top + outer.bottom) / 2);
    EXPECT_NE(HTLEFT, SendMessageW(hwnd, WM_NCHITTEST, 0, pastBorder));
    host->setDpi(base);
    delete window;
}
