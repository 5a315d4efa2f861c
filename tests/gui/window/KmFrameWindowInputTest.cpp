// The frame window under real mouse and keyboard input: clicks, presses that leave the
// button, hover, dragging the window by its background, minimising and restoring, keys.

#include "WindowTestSupport.h"

#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmWindow.h"
#include "tests/support/TestSuites.h"

using namespace windowtest;

QX_SUITE(KmFrameWindowInputTest, DISPLAY);

// Cases of the frame window under real mouse and keyboard input.
class KmFrameWindowInputTest : public WindowTest {};

namespace {

// A point of the backdrop, away from the buttons and the resize borders.
POINT backdropPoint(HWND hwnd)
{
    const RECT r = windowRect(hwnd);
    return POINT{r.left + 24, r.top + 24};
}

// A point on no window of ours.
POINT outside(HWND hwnd)
{
    const RECT r = windowRect(hwnd);
    return POINT{r.right + 60, r.bottom + 60};
}

// Leaves the pointer over the backdrop before the window goes. Wine only learns where the
// pointer is while it is over one of its windows; a test that ended on a button would leave
// that pixel as the last known position, and the next test's first move onto the same
// button would then be no move at all.
void parkOnBackdrop(HWND hwnd)
{
    if (!realinput::unavailableReason().empty())
        return;
    const POINT park = backdropPoint(hwnd);
    realinput::moveTo(park.x, park.y);
    realinput::settle(100);
}

double hoverOpacity(KmPushButton* button)
{
    KmGraphicsMarginsPixmapItem* hover = button->background()->stateItem(KmGraphicsFrameItem::HoverState);
    return hover && hover->isVisible() ? hover->opacity() : 0.0;
}

} // namespace

TEST_F(KmFrameWindowInputTest, ClickAtTheAccessibleCentreOfAButtonClicksItOnce)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_GT(first.width, 0);
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return window->firstClicks == 1; }));
    realinput::settle(200);
    EXPECT_EQ(window->firstClicks, 1);
    EXPECT_EQ(window->secondClicks, 0);
    // The press and the release both reached the button: its pressed look is gone again.
    EXPECT_FALSE(window->first->background()->isPressed());
    delete window;
}

namespace {

// Counts the user messages `message` that reach a window, after everything posted before them.
struct MessageMarker : KmSlotReceiver {
    unsigned message = 0;
    int seen = 0;
    void onWindowEvent(KmGraphicsItem*, KmEvent* event)
    {
        if (static_cast<KmWindowEvent*>(event)->message() == message)
            ++seen;
    }
};

} // namespace

TEST_F(KmFrameWindowInputTest, AReleasePostedByAnotherProgramAfterARealClickClicksNothing)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    MessageMarker marker;
    marker.message = WM_APP + 11;
    window->eventSignals()->connect(KmWindowEvent::staticMetaObject(), &marker, &MessageMarker::onWindowEvent);
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return window->firstClicks == 1; }));

    // Releases with no press before them, at the button's centre in client coordinates.
    const RECT r = windowRect(hwnd);
    const unsigned long at = MAKELPARAM(first.centreX() - r.left, first.centreY() - r.top);
    ASSERT_TRUE(accessprobe::postFromOtherProcess(hwnd, WM_LBUTTONUP, 0, at));
    ASSERT_TRUE(accessprobe::postFromOtherProcess(hwnd, WM_LBUTTONUP, MK_LBUTTON, at));
    ASSERT_TRUE(accessprobe::postFromOtherProcess(hwnd, WM_APP + 11, 0, 0));
    // Posted messages arrive in order: once the marker is in, so are the releases.
    ASSERT_TRUE(realinput::waitFor([&] { return marker.seen == 1; }));
    EXPECT_EQ(window->firstClicks, 1);
    EXPECT_EQ(window->secondClicks, 0);
    EXPECT_FALSE(window->first->background()->isPressed());
    // The button still clicks for a real press and release.
    realinput::settle(600); // apart from the first click, or the two make a double click
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return window->firstClicks == 2; }));
    parkOnBackdrop(window->nativeHandle());
    delete window;
}

TEST_F(KmFrameWindowInputTest, PressDragOffAndReleaseGivesNoClickAndTheNormalLook)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const RECT before = windowRect(window->nativeHandle());
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::moveTo(first.centreX(), first.centreY()));
    ASSERT_TRUE(realinput::press());
    EXPECT_TRUE(realinput::waitFor([&] { return window->first->background()->isPressed(); }));
    const POINT away = outside(window->nativeHandle());
    ASSERT_TRUE(realinput::moveTo(first.centreX() + 40, first.centreY() + 40));
    ASSERT_TRUE(realinput::moveTo(away.x, away.y));
    ASSERT_TRUE(realinput::release());
    EXPECT_TRUE(realinput::waitFor([&] { return !window->first->background()->isPressed(); }));
    realinput::settle(500);
    EXPECT_EQ(window->firstClicks, 0);
    EXPECT_FALSE(window->first->background()->isPressed());
    // The release outside ended the hover too, and the window did not move with the press.
    EXPECT_FALSE(window->first->background()->isHovered());
    const RECT after = windowRect(window->nativeHandle());
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    delete window;
}

TEST_F(KmFrameWindowInputTest, HoverFadesTheHoverImageInAndLeavingTheWindowFadesItOut)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const POINT away = outside(window->nativeHandle());
    const POINT background = backdropPoint(window->nativeHandle());
    const accessprobe::Item first = item(L"firstButton");
    // Over the window first, so that Wine's last known pointer position is not the button's
    // centre left by an earlier test (then the move onto it below would be no move).
    parkOnBackdrop(window->nativeHandle());
    ASSERT_TRUE(realinput::moveTo(away.x, away.y));
    realinput::settle(100);

    ASSERT_TRUE(realinput::moveTo(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return window->first->background()->isHovered(); }));
    EXPECT_TRUE(realinput::waitFor([&] { return hoverOpacity(window->first) > 0.99; }));

    // Onto the backdrop, which is the window's non-client (dragging) part.
    ASSERT_TRUE(realinput::moveTo(background.x, background.y));
    EXPECT_TRUE(realinput::waitFor([&] { return !window->first->background()->isHovered(); }));
    EXPECT_TRUE(realinput::waitFor([&] { return hoverOpacity(window->first) < 0.01; }));

    // Straight out of the window from the button: only the window's leave tells.
    ASSERT_TRUE(realinput::moveTo(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return window->first->background()->isHovered(); }));
    ASSERT_TRUE(realinput::moveTo(away.x, away.y));
    EXPECT_TRUE(realinput::waitFor([&] { return !window->first->background()->isHovered(); }));
    EXPECT_TRUE(realinput::waitFor([&] { return hoverOpacity(window->first) < 0.01; }));
    delete window;
}

namespace {

// Counts the mouse moves the thread takes out of its queue for one window.
class MoveCounter {
public:
    explicit MoveCounter(HWND hwnd)
    {
        s_hwnd = hwnd;
        s_moves = 0;
        m_hook = SetWindowsHookExW(WH_GETMESSAGE, &MoveCounter::hook, nullptr, GetCurrentThreadId());
    }
    ~MoveCounter()
    {
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
    }
    MoveCounter(const MoveCounter&) = delete;
    MoveCounter& operator=(const MoveCounter&) = delete;
    int moves() const { return s_moves; }

private:
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE && message && message->hwnd == s_hwnd
            && (message->message == WM_MOUSEMOVE || message->message == WM_NCMOUSEMOVE))
            ++s_moves;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static HWND s_hwnd;
    static int s_moves;
    HHOOK m_hook = nullptr;
};

HWND MoveCounter::s_hwnd = nullptr;
int MoveCounter::s_moves = 0;

} // namespace

TEST_F(KmFrameWindowInputTest, ComingStraightBackOntoAButtonAfterLeavingFromItHoversAtOnce)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const POINT away = outside(hwnd);
    const accessprobe::Item first = item(L"firstButton");
    const accessprobe::Item second = item(L"secondButton");
    parkOnBackdrop(hwnd);
    ASSERT_TRUE(realinput::moveTo(away.x, away.y));
    realinput::settle(100);
    MoveCounter counter(hwnd);
    // Each round: onto a button, straight out of the window from it, and straight back with
    // one move, which shows the hover at once; onto the same button at another point, onto
    // the other button, and onto the very pixel it left from.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(realinput::moveTo(first.centreX(), first.centreY()));
        ASSERT_TRUE(realinput::waitFor([&] { return window->first->background()->isHovered(); })) << round;
        ASSERT_TRUE(realinput::moveTo(away.x, away.y));
        ASSERT_TRUE(realinput::waitFor([&] { return !window->first->background()->isHovered(); })) << round;
        realinput::settle(100);
        KmPushButton* target = round == 1 ? window->second : window->first;
        const int x = round == 0 ? first.centreX() + 4 : round == 1 ? second.centreX() : first.centreX();
        const int y = round == 0 ? first.centreY() + 2 : round == 1 ? second.centreY() : first.centreY();
        const int movesBefore = counter.moves();
        ASSERT_TRUE(realinput::moveTo(x, y));
        const bool hovered = realinput::waitFor([&] { return target->background()->isHovered(); }, 1500);
        if (!hovered && round == 2 && counter.moves() == movesBefore)
            GTEST_SKIP() << "Wine: the pointer came back onto the pixel where the window last saw it, and no "
                            "mouse move reached the window at all (on Windows the return is a move like any other); "
                            "returns to other points hovered at once";
        EXPECT_TRUE(hovered) << round;
        ASSERT_TRUE(realinput::moveTo(away.x, away.y));
        ASSERT_TRUE(realinput::waitFor([&] { return !target->background()->isHovered(); })) << round;
        realinput::settle(100);
    }
    parkOnBackdrop(window->nativeHandle());
    delete window;
}

TEST_F(KmFrameWindowInputTest, DraggingTheBackgroundMovesTheWindowAndItsGeometry)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const RECT before = windowRect(hwnd);
    const POINT start = backdropPoint(hwnd);
    ASSERT_TRUE(realinput::drag(start.x, start.y, start.x + 60, start.y + 40));
    EXPECT_TRUE(realinput::waitFor([&] { return windowRect(hwnd).left == before.left + 60; }));
    realinput::settle(200);
    const RECT after = windowRect(hwnd);
    EXPECT_EQ(after.left, before.left + 60);
    EXPECT_EQ(after.top, before.top + 40);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(window->geometry(), KmRect::fromEdges(after.left, after.top, after.right - 1, after.bottom - 1));
    // The item itself never moves inside its scene.
    EXPECT_EQ(window->pos(), KmPointF(0, 0));
    EXPECT_EQ(window->firstClicks + window->secondClicks, 0);
    delete window;
}

TEST_F(KmFrameWindowInputTest, HitTestGivesResizeBordersCaptionAndClientByPart)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const RECT r = windowRect(hwnd);
    const KmRectF button = window->first->sceneBoundingRect();
    const struct {
        const char* where;
        LONG x, y;
        LRESULT code;
    } cases[] = {
        {"backdrop", r.left + 24, r.top + 24, HTCAPTION},
        {"button", r.left + LONG(button.x() + button.width() / 2), r.top + LONG(button.y() + button.height() / 2),
         HTCLIENT},
        {"left border", r.left + 3, r.top + 100, HTLEFT},
        {"top-left corner", r.left + 1, r.top + 1, HTTOPLEFT},
        {"top border", r.left + 100, r.top + 2, HTTOP},
        {"right border", r.right - 2, r.top + 100, HTRIGHT},
        {"bottom border", r.left + 100, r.bottom - 1, HTBOTTOM},
        {"bottom-right grip", r.right - 13, r.bottom - 13, HTBOTTOMRIGHT},
        {"shadow, no widget under it", r.left + 6, r.top + 100, HTCLIENT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.code) << c.where;
    }
    // Without the resize attribute the borders are plain window.
    window->setAttribute(KmFrameWindow::AttrResizable, false);
    window->show();
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(r.left + 100, r.top + 2)), HTCLIENT);
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
    delete window;
}

TEST_F(KmFrameWindowInputTest, MinimiseAndRestoreComeBackAtThePlaceAndSizeWithoutAResizeLoop)
{
    TestWindow* window = new TestWindow;
    window->resizeOnEveryResize = true;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const RECT before = windowRect(hwnd);
    const KmRect geometry = window->geometry();

    window->show(SW_SHOWMINIMIZED);
    realinput::settle(300);
    ASSERT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(window->geometry(), geometry);
    // Each resize event resizes the window again; a loop would keep them coming.
    const int afterMinimising = window->resizeEvents;
    realinput::settle(300);
    EXPECT_EQ(window->resizeEvents, afterMinimising);
    EXPECT_LT(afterMinimising, 6);

    ShowWindow(hwnd, SW_RESTORE);
    realinput::settle(200);
    EXPECT_FALSE(IsIconic(hwnd));
    RECT after = windowRect(hwnd);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(window->geometry(), geometry);

    // Shown again through the frame window while minimised: placed and centred as ever.
    window->show(SW_SHOWMINIMIZED);
    realinput::settle(200);
    window->show(SW_SHOWNORMAL);
    realinput::settle(200);
    after = windowRect(hwnd);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, 320);
    EXPECT_EQ(after.bottom - after.top, 200);
    delete window;
}

TEST_F(KmFrameWindowInputTest, AWindowDraggedAwayComesBackWhereItWasAfterMinimiseOrMaximiseButAHideAndShowCentresIt)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const RECT centred = windowRect(hwnd);
    const POINT start = backdropPoint(hwnd);
    ASSERT_TRUE(realinput::drag(start.x, start.y, start.x + 70, start.y + 50));
    ASSERT_TRUE(realinput::waitFor([&] { return windowRect(hwnd).left == centred.left + 70; }));
    realinput::settle(200);
    const RECT dragged = windowRect(hwnd);
    ASSERT_EQ(dragged.top, centred.top + 50);
    auto expectAt = [&](const RECT& expected, const char* when) {
        const RECT now = windowRect(hwnd);
        EXPECT_EQ(now.left, expected.left) << when;
        EXPECT_EQ(now.top, expected.top) << when;
        EXPECT_EQ(now.right, expected.right) << when;
        EXPECT_EQ(now.bottom, expected.bottom) << when;
    };

    window->show(SW_SHOWMINIMIZED);
    realinput::settle(200);
    ASSERT_TRUE(IsIconic(hwnd));
    window->show(SW_RESTORE);
    realinput::settle(200);
    EXPECT_FALSE(IsIconic(hwnd));
    expectAt(dragged, "restored from minimised");
    EXPECT_EQ(window->geometry(), KmRect::fromEdges(dragged.left, dragged.top, dragged.right - 1, dragged.bottom - 1));

    window->show(SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(hwnd));
    window->show(SW_RESTORE);
    realinput::settle(200);
    EXPECT_FALSE(IsZoomed(hwnd));
    expectAt(dragged, "restored from maximised");

    // A window that was hidden appears as a new one does: placed and centred.
    window->hide();
    realinput::settle(100);
    window->show();
    realinput::settle(200);
    expectAt(centred, "shown after a hide");
    delete window;
}

TEST_F(KmFrameWindowInputTest, GeometrySetWhileMinimisedIsWhereTheWindowIsRestored)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    window->show(SW_SHOWMINIMIZED);
    realinput::settle(200);
    ASSERT_TRUE(IsIconic(hwnd));
    window->setGeometry(100, 120, 300, 180);
    realinput::settle(100);
    // Still minimised: setting the geometry did not restore it.
    EXPECT_TRUE(IsIconic(hwnd));
    ShowWindow(hwnd, SW_RESTORE);
    realinput::settle(200);
    const RECT after = windowRect(hwnd);
    EXPECT_EQ(after.left, 100);
    EXPECT_EQ(after.top, 120);
    EXPECT_EQ(after.right - after.left, 300);
    EXPECT_EQ(after.bottom - after.top, 180);
    delete window;
}

TEST_F(KmFrameWindowInputTest, MaximisedWindowOverhangsTheWorkAreaWithoutShadowOrCorners)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    // Read as soon as ShowWindow returns: without a window manager, Wine later gives a
    // window presented with UpdateLayeredWindow its old size back (a plain layered window
    // does the same), which is Wine's X11 side and not what Windows does.
    ShowWindow(hwnd, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(hwnd));
    const RECT r = windowRect(hwnd);
    EXPECT_EQ(r.left, work.left - 2);
    EXPECT_EQ(r.top, work.top - 2);
    EXPECT_EQ(r.right, work.right + 2);
    EXPECT_EQ(r.bottom, work.bottom + 2);
    EXPECT_FALSE(window->border()->isVisible());
    EXPECT_FALSE(window->contentContainer()->testFlag(KmGraphicsItem::ClipsChildren));
    EXPECT_EQ(window->contentContainer()->rect().width(), r.right - r.left);
    // Only caption and client: no resize border on a maximised window.
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(r.left + 3, r.top + 100)), HTCAPTION);
    EXPECT_EQ(window->geometry(), KmRect::fromEdges(r.left, r.top, r.right - 1, r.bottom - 1));

    ShowWindow(hwnd, SW_RESTORE);
    realinput::settle(200);
    EXPECT_TRUE(window->border()->isVisible());
    EXPECT_TRUE(window->contentContainer()->testFlag(KmGraphicsItem::ClipsChildren));
    delete window;
}

TEST_F(KmFrameWindowInputTest, AMaximiseCommandFromAnotherProgramMaximisesOnlyAResizableWindow)
{
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    for (bool resizable : {true, false}) {
        for (bool post : {false, true}) {
            TestWindow* window = new TestWindow;
            window->setAttribute(KmFrameWindow::AttrResizable, resizable);
            showAndSettle(window);
            const HWND hwnd = window->nativeHandle();
            const RECT before = windowRect(hwnd);
            const KmRect geometry = window->geometry();
            bool zoomed = false;
            // Read at once: Wine without a window manager gives a layered window its old
            // size back a moment later.
            if (post) {
                ASSERT_TRUE(accessprobe::postFromOtherProcess(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0));
                realinput::waitFor([&] { return (zoomed = IsZoomed(hwnd) != FALSE); }, 1000);
            } else {
                ASSERT_TRUE(accessprobe::sendFromOtherProcess(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0));
                zoomed = IsZoomed(hwnd) != FALSE;
            }
            const std::string what = std::string(resizable ? "resizable" : "fixed-size") + (post ? ", posted" : ", sent");
            EXPECT_EQ(zoomed, resizable) << what;
            if (!resizable) {
                const RECT after = windowRect(hwnd);
                EXPECT_TRUE(EqualRect(&before, &after)) << what;
                EXPECT_EQ(window->geometry(), geometry) << what;
                EXPECT_TRUE(window->border()->isVisible()) << what << ": laid out as maximised";
            }
            delete window;
        }
    }
}

TEST_F(KmFrameWindowInputTest, AltF4GoesToDefaultProcessingAndClosesTheWindow)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    focus(window);
    ASSERT_TRUE(realinput::key("alt+F4"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->closeRequests == 1; }));
    EXPECT_TRUE(realinput::waitFor([&] { return !IsWindow(hwnd); }));
    EXPECT_EQ(window->nativeHandle(), nullptr);
    EXPECT_FALSE(window->isVisible());
    delete window;
}

TEST_F(KmFrameWindowInputTest, AWindowThatRefusesAltF4StaysOpen)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    window->closable = false;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    focus(window);
    ASSERT_TRUE(realinput::key("alt+F4"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->closeRequests == 1; }));
    realinput::settle(300);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // A program asking from outside is refused the same way.
    ASSERT_TRUE(accessprobe::postFromOtherProcess(hwnd, WM_CLOSE, 0, 0));
    EXPECT_TRUE(realinput::waitFor([&] { return window->closeRequests == 2; }));
    EXPECT_TRUE(IsWindow(hwnd));
    delete window;
}

TEST_F(KmFrameWindowInputTest, EnterPressesTheFocusedOrDefaultButtonAndEscTheCancelButton)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    window->setDefaultButton(window->first);
    window->setCancelButton(window->second);
    showAndSettle(window);
    focus(window);

    ASSERT_TRUE(realinput::key("Return"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->firstClicks == 1; }));
    ASSERT_TRUE(realinput::key("Escape"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->secondClicks == 1; }));

    // A click gives the second button the focus; Enter then presses it, not the default.
    const accessprobe::Item second = item(L"secondButton");
    ASSERT_TRUE(realinput::click(second.centreX(), second.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return window->secondClicks == 2; }));
    ASSERT_TRUE(window->second->hasFocus());
    ASSERT_TRUE(realinput::key("Return"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->secondClicks == 3; }));
    realinput::settle(100);
    EXPECT_EQ(window->firstClicks, 1);
    delete window;
}

TEST_F(KmFrameWindowInputTest, TabAndShiftTabMoveTheFocusFromButtonToButtonAndWrap)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    // A click on the backdrop focuses the window itself: Tab goes on to the first button.
    focus(window);
    ASSERT_TRUE(realinput::key("Tab"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->first->hasFocus(); })) << "from the window to its first button";
    // A click gives the first button the focus.
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return window->first->hasFocus(); }));

    ASSERT_TRUE(realinput::key("Tab"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->second->hasFocus(); })) << "on to the next button";
    EXPECT_TRUE(realinput::waitFor([&] { return window->second->background()->isFocused(); }));
    ASSERT_TRUE(realinput::key("Tab"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->first->hasFocus(); })) << "round to the first";
    ASSERT_TRUE(realinput::key("shift+Tab"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->second->hasFocus(); })) << "Shift+Tab goes back";
    // Enter presses the button Tab came to.
    ASSERT_TRUE(realinput::key("Return"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->secondClicks == 1; }));
    EXPECT_EQ(window->firstClicks, 1);
    parkOnBackdrop(window->nativeHandle());
    delete window;
}

// Space clicks the focused button once, as Enter does: a held Space repeats its key-down but
// clicks once, and a Space with Ctrl clicks nothing.
TEST_F(KmFrameWindowInputTest, SpaceClicksTheFocusedButtonOnce)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return window->firstClicks == 1 && window->first->hasFocus(); }));

    ASSERT_TRUE(realinput::key("space"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->firstClicks == 2; })) << "one Space, one click";

    // Held long enough for the keyboard's auto-repeat to send more key-downs.
    ASSERT_TRUE(realinput::xdotool("keydown space sleep 0.9 keyup space"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->firstClicks == 3; })) << "a held Space";
    realinput::settle(200);
    EXPECT_EQ(window->firstClicks, 3) << "a held Space clicks once";

    ASSERT_TRUE(realinput::key("ctrl+space"));
    realinput::settle(300);
    EXPECT_EQ(window->firstClicks, 3) << "Ctrl+Space";
    EXPECT_EQ(window->secondClicks, 0);
    parkOnBackdrop(window->nativeHandle());
    delete window;
}

TEST_F(KmFrameWindowInputTest, CloseFromInsideAClickKeepsTheHostUntilTheClickReturnsThenDeletesTheWindow)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    window->setAttribute(KmFrameWindow::AttrDeleteOnClose, true);
    KmWeakPtr<KmRttiObject> guard(static_cast<KmWidgetItem*>(window));
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    int hostsInsideTheClick = -1;
    bool nativeGoneInsideTheClick = false;
    window->onFirst = [&] {
        window->close();
        // The native window is gone, but the host is still on the stack: the release that
        // clicked has yet to let go of the capture and return.
        nativeGoneInsideTheClick = !IsWindow(hwnd);
        hostsInsideTheClick = KmHostWindow::instanceCount();
    };
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return guard.isNull(); }));
    EXPECT_TRUE(nativeGoneInsideTheClick);
    EXPECT_EQ(hostsInsideTheClick, 1);
    EXPECT_EQ(KmHostWindow::instanceCount(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(m_app->windowCount(), 0);
    if (!guard.isNull())
        delete window;
}

TEST_F(KmFrameWindowInputTest, DeletingTheWindowInsideItsOwnClickIsSafe)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    KmWeakPtr<KmRttiObject> guard(static_cast<KmWidgetItem*>(window));
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    window->onFirst = [&] { delete window; };
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return guard.isNull(); }));
    realinput::settle(200);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(KmHostWindow::instanceCount(), 0);
    EXPECT_EQ(m_app->windowCount(), 0);
    // The next window works as ever.
    TestWindow* next = new TestWindow;
    showAndSettle(next);
    const accessprobe::Item again = item(L"firstButton");
    ASSERT_TRUE(realinput::click(again.centreX(), again.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return next->firstClicks == 1; }));
    delete next;
}
